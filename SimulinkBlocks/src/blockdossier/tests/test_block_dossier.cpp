// Block dossiers: port values made from port descriptions, port kinds,
// sample times, requests to the peer, and the registry by Simulink path.
#include <blockdossier/ModelRegistry.h>

#include "FakePeer.h"
#include "NoParameters.h"

#include "mexhost/host.hpp"
#include "mexhost/scope.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <typeinfo>

namespace {

// Exercises a BlockDossier through its public operations and fields. The port tests fill in
// descriptions by hand and examine the values, kinds and sample times that follow from them; the
// request tests link a FakePeer and a dossier in both directions and compare the peer's log. The
// remaining ones use block_factory and the model registry, which outlive a single test, so they
// work with paths and library names of their own. The fixture gives each test a fresh MATLAB host.
struct PortCase {
    char const* name;
    BlockDossier::PortInfo info;
    EPortType kind;
    std::type_info const* value_class; // null: no value
    // Total width and integer bits, so wl is bwl + bwr: 3 and 5 give 8 and 3. A wl of 0 skips the
    // width checks.
    int wl, iwl;
};

// The default modes 3 and 5 are wrapping and truncation. Fields not set here, such as the sample
// time and the name, keep the defaults of PortInfo.
BlockDossier::PortInfo port(int bwl, int bwr, bool is_signed, bool is_complex, bool is_double,
                            bool simulink_typed = false, int o_mode = 3, int q_mode = 5)
{
    BlockDossier::PortInfo p;
    p.bwl = bwl;
    p.bwr = bwr;
    p.is_signed = is_signed;
    p.is_complex = is_complex;
    p.is_double = is_double;
    p.simulink_typed = simulink_typed;
    p.overflow_mode = o_mode;
    p.quantisation_mode = q_mode;
    return p;
}

class Dossier : public ::testing::Test {
protected:
    mexhost::Host host;
};

} // namespace

TEST_F(Dossier, PortValuesFollowThePortDescriptions)
{
    std::vector<PortCase> const cases = {
        {"signed 8.0", port(8, 0, true, false, false), EPT_SIGNED, &typeid(FENB_Signed), 8, 8},
        {"unsigned 3.5", port(3, 5, false, false, false), EPT_UNSIGNED, &typeid(FENB_Unsigned), 8, 3},
        {"signed complex", port(2, 6, true, true, false), EPT_SIGNED_COMPLEX, &typeid(FENB_Signed_Complex), 8, 2},
        {"unsigned complex", port(4, 0, false, true, false), EPT_UNSIGNED_COMPLEX, &typeid(FENB_Unsigned_Complex), 4,
         4},
        {"double", port(0, 0, true, false, true), EPT_DOUBLE, &typeid(FENB_Double), 0, 0},
        {"complex double", port(0, 0, false, true, true), EPT_DOUBLE_COMPLEX, &typeid(FENB_Double_Complex), 0, 0},
        {"Simulink-typed", port(0, 0, false, false, false, true), EPT_UNSIGNED, nullptr, 0, 0},
    };
    // Making port values needs no peer, so none is given.
    BlockDossier d("top/b", nullptr);
    for (PortCase const& c : cases) {
        d.input_ports.push_back(c.info);
        d.output_ports.push_back(c.info);
        d.extra_ports.push_back(c.info);
    }
    // The same cases stand in all three lists, so index i means the same case whichever list is
    // read.
    for (InOut list : {INPORT, OUTPORT, EXTRAPORT}) {
        PortValues values;
        if (list == INPORT)
            d.add_input_port_types(values);
        else if (list == OUTPORT)
            d.add_output_port_types(values);
        else
            d.add_extra_port_types(values);
        ASSERT_EQ(values.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            PortCase const& c = cases[i];
            EPortType const kind = list == INPORT    ? d.get_input_port_type(static_cast<int>(i))
                                   : list == OUTPORT ? d.get_output_port_type(static_cast<int>(i))
                                                     : d.get_extra_port_type(static_cast<int>(i));
            EXPECT_EQ(kind, c.kind) << c.name;
            // A Simulink-typed port still takes up a place in the list, as a null, so that value
            // indexes match port indexes.
            if (!c.value_class) {
                EXPECT_EQ(values[i], nullptr) << c.name;
                continue;
            }
            ASSERT_NE(values[i], nullptr) << c.name;
            EXPECT_EQ(typeid(*values[i]), *c.value_class) << c.name;
            if (c.wl) {
                EXPECT_EQ(values[i]->getWidth(), c.wl) << c.name;
                EXPECT_EQ(values[i]->getBWL(), c.iwl) << c.name;
            }
            EXPECT_TRUE(values[i]->equals(0.0)) << c.name; // new values are zero
        }
        // The delete operations skip the null entry.
        d.delete_input_port_types(values);
    }
    // The size itself is the first index out of range; the extra ports are tried at the other end,
    // with -1.
    EXPECT_THROW(d.get_input_port_type(static_cast<int>(cases.size())), std::out_of_range);
    EXPECT_THROW(d.get_extra_port_type(-1), std::out_of_range);
}

TEST_F(Dossier, PortFormatAndModesReachTheValue)
{
    BlockDossier d("top/b", nullptr);
    // Output 0 is a signed 8-bit integer that wraps and truncates; output 1 is unsigned with 4
    // integer and 2 fraction bits, saturates and rounds.
    d.output_ports = {port(8, 0, true, false, false, false, 3, 5), port(4, 2, false, false, false, false, 0, 0)};
    PortValues values;
    d.add_output_port_types(values);
    *values[0] = 300.0; // wraps
    // 300 lies outside -128 to 127, and wrapping takes off 2^8: 300 - 256 = 44.
    EXPECT_EQ(values[0]->toDouble(), 44.0);
    *values[0] = 2.75; // truncates
    EXPECT_EQ(values[0]->toDouble(), 2.0);
    *values[1] = 100.0; // saturates at 15.75
    // Six unsigned bits hold at most 63 quarters, which is 15.75.
    EXPECT_EQ(values[1]->toDouble(), 15.75);
    *values[1] = 1.125; // rounds to 1.25
    // 1.125 is 4.5 quarters, a tie, and mode 0 takes ties upwards to 5 quarters.
    EXPECT_EQ(values[1]->toDouble(), 1.25);
    d.delete_output_port_types(values);
}

TEST_F(Dossier, ZeroWidthAndIncompletePortsAreRefused)
{
    BlockDossier d("top/b", nullptr);
    // The second port is neither double nor Simulink-typed, the two kinds for which a width of 0
    // is accepted.
    d.input_ports = {port(4, 0, false, false, false), port(0, 0, true, false, false)};
    PortValues values;
    try {
        d.add_input_port_types(values);
        // Reached only if nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the message is compared too.
        ADD_FAILURE();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Internal error: port must have non-zero width");
    }
    ASSERT_EQ(values.size(), 1u); // the values made before stay with the caller
    d.delete_input_port_types(values);

    // A port known only from its static description (-1, -1) fails in SystemC.
    d.input_ports = {port(-1, -1, true, false, false)};
    PortValues more;
    EXPECT_THROW(d.add_input_port_types(more), sc_core::sc_report);
    // The port that fails leaves no entry behind, not even a null.
    EXPECT_TRUE(more.empty());
}

TEST_F(Dossier, SampleTimeIsTheFirstPositiveOutputThenInputTime)
{
    BlockDossier d("top/b", nullptr);
    // setup records the counts but does not make the lists that long, so they are sized by hand
    // below.
    d.setup(0, 1, 2, 0, false);
    d.input_ports.resize(1);
    d.output_ports.resize(2);
    d.output_ports[1].sample_time = 0.5;
    d.input_ports[0].sample_time = 0.25;
    // Output 0 keeps its default time, which is not positive, so the search moves on to output 1.
    // The input's 0.25 is not reached.
    EXPECT_EQ(d.get_sample_time(), 0.5);
    d.output_ports[1].sample_time = -1;
    EXPECT_EQ(d.get_sample_time(), 0.25);
    d.input_ports[0].sample_time = 0;
    // Zero does not count as a sample time; -1 says that no port has one.
    EXPECT_EQ(d.get_sample_time(), -1);
    d.setup(0, 1, 3, 0, false); // more outputs counted than described
    // No described output has a positive time, so the search goes on to the third counted output
    // and fails there.
    EXPECT_THROW(d.get_sample_time(), std::out_of_range);
}

TEST_F(Dossier, PortSettersWriteTheirFieldsOnly)
{
    BlockDossier d("top/b", nullptr);
    d.setup(0, 1, 1, 1, true);
    FakePeer peer;
    peer.dossier = &d;
    d.peer = &peer;
    // This request brings the port lists to the counts given to setup. The peer has no
    // static_ports function, so it describes nothing and the setters below start from default
    // ports.
    d.load_static_port_information();
    ASSERT_EQ(d.extra_ports.size(), 1u);

    d.set_static_port(OUTPORT, 0, true, true, false, "y", 2.0, false, true);
    // A reference into the list, so the checks after set_port see the new contents. It holds as
    // long as output_ports is not resized.
    BlockDossier::PortInfo const& p = d.output_ports[0];
    EXPECT_TRUE(p.is_complex);
    EXPECT_TRUE(p.no_feedthrough);
    // A static description leaves the format at -1, unknown until set_port or set_port_format
    // gives it.
    EXPECT_EQ(p.bwl, -1);
    EXPECT_EQ(p.bwr, -1);
    EXPECT_EQ(p.name, "y");
    EXPECT_TRUE(p.logged);

    // Both flags are set to the opposite of what set_port is about to write, so the checks show
    // that it overwrites them.
    d.output_ports[0].type_set = true;
    d.output_ports[0].is_signed = true;
    d.set_port(OUTPORT, 0, 6, 2, false, "out", 0.5, 0, 4, false, false);
    EXPECT_EQ(p.bwl, 6);
    EXPECT_EQ(p.bwr, 2);
    EXPECT_FALSE(p.is_signed);
    EXPECT_EQ(p.overflow_mode, 0);
    EXPECT_EQ(p.quantisation_mode, 4);
    EXPECT_FALSE(p.type_set);
    EXPECT_TRUE(p.is_complex); // untouched by a complete description

    d.set_port_format(EXTRAPORT, 0, 3, 3, true, false);
    EXPECT_EQ(d.extra_ports[0].bwl, 3);
    EXPECT_TRUE(d.extra_ports[0].is_signed);
    // Any other list number is the extra ports.
    d.set_port_format(static_cast<InOut>(3), 0, 5, 0, false, false);
    EXPECT_EQ(d.extra_ports[0].bwl, 5);

    // Each list holds one port, so index 1 is already past the end.
    EXPECT_THROW(d.set_port(INPORT, 1, 1, 1, true, "x", 0, 3, 5, false, false), std::out_of_range);
    EXPECT_THROW(d.set_static_port(OUTPORT, -1, true, true, true, "x", 0, true, true), std::out_of_range);
    EXPECT_THROW(d.set_port_format(EXTRAPORT, 1, 1, 1, true, true), std::out_of_range);
    // The setters only write to the dossier; the one entry comes from the static request above.
    EXPECT_EQ(peer.log, (std::vector<std::string>{"static"}));
}

TEST_F(Dossier, ErrorTextIsClearedBySetupOnly)
{
    BlockDossier d("top/b", nullptr);
    d.set_error("bad block");
    EXPECT_EQ(d.get_error(), "bad block");
    // Empty text does not wipe out an error that was set earlier.
    d.set_error("");
    EXPECT_EQ(d.get_error(), "bad block");
    d.setup(2, 1, 1, 0, true);
    EXPECT_EQ(d.get_error(), "");
    EXPECT_TRUE(d.direct_feedthrough);
}

TEST_F(Dossier, RequestsGoToThePeer)
{
    BlockDossier d("top/b", nullptr);
    FakePeer peer;
    peer.dossier = &d;
    d.peer = &peer;
    // The first argument is the number of parameters and has to match the two names the peer hands
    // over, as these travel without a count.
    d.setup(2, 0, 0, 0, false);
    peer.parameter_names = {"gain", "use_aclr"};
    d.initialise_param_names();
    d.initialise_param_names(); // names known: no second request
    EXPECT_EQ(d.param_names, (std::vector<std::string>{"gain", "use_aclr"}));
    d.prepare_for_simulation(false);
    // With true the names are requested again although they are known, which is the second
    // "parameters" entry in the log below.
    d.prepare_for_simulation(true);
    EXPECT_TRUE(d.prepare_io_for_simulation());
    EXPECT_FALSE(d.prepare_log_files());
    EXPECT_TRUE(d.register_sample_time(0.5));
    d.output_simdata(1, 2);

    peer.dynamic["mode"] = "true";
    // get_dynamic_param reads only what is stored. It is has_dynamic_param that asks the peer, and
    // the peer stores the text before it answers.
    EXPECT_EQ(d.get_dynamic_param("mode"), ""); // never stored: empty text
    EXPECT_TRUE(d.has_dynamic_param("mode"));
    EXPECT_EQ(d.get_dynamic_param("mode"), "true");
    EXPECT_FALSE(d.has_dynamic_param("other"));
    d.store_dynamic_param("mode", "false");
    EXPECT_EQ(d.get_dynamic_param("mode"), "false");

    // The exact list also proves which calls made no request: the second initialise_param_names,
    // get_dynamic_param and store_dynamic_param.
    EXPECT_EQ(peer.log, (std::vector<std::string>{"parameters", "complete", "parameters", "complete", "io", "logs",
                                                  "sample 0.500000", "simdata 1.000000 2.000000", "dynamic mode",
                                                  "dynamic other"}));
}

TEST_F(Dossier, RequestsWithoutAPeerFailClearly)
{
    BlockDossier d("top/b", nullptr);
    try {
        d.prepare_for_simulation(false);
        ADD_FAILURE();
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Attempt to call a method on an object that has been garbage collected");
    }
    EXPECT_THROW(d.has_dynamic_param("x"), std::runtime_error);
}

TEST_F(Dossier, RegistryFindsRenamesAndRemovesByPath)
{
    EXPECT_EQ(block_factory.find_block("reg/none"), nullptr);
    BlockDossier* a = block_factory.get_block("reg/a", nullptr);
    // The address is made up and never followed; it only has to differ from null to show that an
    // existing dossier keeps its own peer.
    EXPECT_EQ(block_factory.get_block("reg/a", reinterpret_cast<jni_Block_c*>(8)), a);
    EXPECT_EQ(a->peer, nullptr); // the second peer is ignored
    EXPECT_EQ(block_factory.find_block("reg/a"), a);
    EXPECT_EQ(block_factory.find_block("reg/a", "ignored"), a);
    EXPECT_EQ(block_factory.find_block("reg/A"), nullptr); // case-sensitive

    // Renaming through the dossier changes both its own name and the path it is registered under.
    a->rename_block("reg/renamed");
    EXPECT_EQ(a->name, "reg/renamed");
    EXPECT_EQ(block_factory.find_block("reg/a"), nullptr);
    EXPECT_EQ(block_factory.find_block("reg/renamed"), a);

    BlockDossier* b = block_factory.get_block("reg/b", nullptr);
    block_factory.rename("reg/missing", "reg/b"); // an absent name moves "nothing" over b
    EXPECT_EQ(block_factory.find_block("reg/b"), nullptr);
    // The registry no longer leads to this dossier, so the test deletes it through the pointer it
    // kept.
    delete b;

    // remove drops the entry without freeing the dossier, which is why `a` is still deleted
    // afterwards.
    block_factory.remove("reg/renamed");
    EXPECT_EQ(block_factory.find_block("reg/renamed"), nullptr);
    delete a;
}

namespace {

class CountingModel : public Model {};

class FixedFactory : public ModelFactory {
public:
    Model* create(ParamMap&, BlockDossier* dossier) override
    {
        seen = dossier;
        return new CountingModel;
    }
    // The dossier passed to the latest create, kept to show that create_model hands on its own.
    BlockDossier* seen = nullptr;
};

} // namespace

TEST_F(Dossier, CreateModelAsksThePeerThenTheRegistry)
{
    // The registry is given a pointer to the factory and outlives this test, so the factory must
    // be static rather than a local object.
    static FixedFactory factory;
    ASSERT_TRUE(register_model_factory("InProcess", "Fixed", &factory));
    BlockDossier d("top/m", nullptr);
    FakePeer peer;
    peer.dossier = &d;
    d.peer = &peer;
    peer.library = "InProcess";
    peer.model = "Fixed";
    // The directory does not exist, yet creation succeeds: a model that is already registered
    // needs no library file.
    peer.directory = "/nonexistent";
    NoParameters params;
    std::unique_ptr<Model> model(d.create_model(params));
    EXPECT_NE(model, nullptr);
    EXPECT_EQ(factory.seen, &d);
    EXPECT_EQ(d.library_name, "InProcess");

    // A Java exception in the peer's answer reaches the caller.
    peer.java_exception = "java.lang.IllegalStateException: no model";
    try {
        // The peer is asked again on each creation, even though the library and model names are
        // already stored.
        d.create_model(params);
        ADD_FAILURE();
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Exception thrown by JniStubs : java.lang.IllegalStateException: no model");
    }
}

TEST_F(Dossier, MissingModelIsAMatlabError)
{
    BlockDossier d("top/m", nullptr);
    FakePeer peer;
    peer.dossier = &d;
    d.peer = &peer;
    peer.library = "InProcessMissing";
    peer.model = "Nothing";
    peer.directory = testing::TempDir();
    NoParameters params;
    // The failure is raised as a MATLAB error, so the call runs under runGuarded, which returns
    // the message.
    std::optional<std::string> error = mexhost::runGuarded("test", [&] { d.create_model(params); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "Model 'InProcessMissing':'Nothing' cannot be found");
    // The library that was not found is only reported in the MATLAB output; the error itself names
    // the model.
    EXPECT_NE(host.transcript().find("Can't find library InProcessMissing!\n"), std::string::npos);
}
