// The entity-based library as the framework sees it: its two models in
// order, a block simulated step by step through its own simulation library,
// and the refusals of libraries that cannot be used.
#include <blockdossier/ModelRegistry.h>

#include "ModelBlock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sstream>
#include <string>
#include <vector>

using namespace modeltest;

namespace {

std::string const kModels = MODEL_LIBRARY_DIR;

// The form picks one build of the test library: "complete" gives ENTITY_DIR followed by
// /test_entity_complete.so.
std::string entity(std::string const& form) { return std::string(ENTITY_DIR) + "/test_entity_" + form + ".so"; }

class EntityBased : public ::testing::Test {
protected:
    // The calls a simulation library logged since the last look.
    std::vector<std::string> calls(std::string const& form)
    {
        // RTLD_NOLOAD yields a handle only if the library is already in the process, so looking at
        // the log never loads it. A library that is not loaded gives an empty list.
        void* module = dlopen(entity(form).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!module)
            return {};
        auto log = reinterpret_cast<char const* (*)()>(dlsym(module, "entity_log"));
        auto clear = reinterpret_cast<void (*)()>(dlsym(module, "entity_clear_log"));
        std::vector<std::string> lines;
        // The stream copies the text, so clearing the log further down cannot disturb the lines
        // being read.
        std::istringstream in(log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        clear();
        // Gives back the reference taken by dlopen above, so that looking at the log does not
        // itself keep the library loaded.
        dlclose(module);
        return lines;
    }

    mexhost::Host host;
};

TEST_F(EntityBased, RegistersItsModelsInOrder)
{
    set_dll_path(kModels.c_str());
    ModelFactory* const external = create_model_factory("NorvaneEntityBased", "ExternalDLLSimulation");
    ASSERT_NE(external, nullptr);
    ASSERT_NE(create_model_factory("NorvaneEntityBased", "CannotSimulate"), nullptr);
    // The lookups above must come first: with RTLD_NOLOAD this succeeds only if they have brought
    // the library in.
    void* module = dlopen((kModels + "/NorvaneEntityBased.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    host.clearTranscript();
    // Runs the registration a second time. Each of its three calls reports a duplicate, and the
    // order of the messages shows the order of registration.
    reinterpret_cast<void (*)()>(dlsym(module, "initialise_library"))();
    EXPECT_EQ(host.transcript(), "Library NorvaneEntityBased already exists!\n"
                                 "ModelFactory NorvaneEntityBased/ExternalDLLSimulation already exists!\n"
                                 "ModelFactory NorvaneEntityBased/CannotSimulate already exists!\n");
    // The duplicate registration must not replace the first factory: the same pointer comes back.
    EXPECT_EQ(create_model_factory("NorvaneEntityBased", "ExternalDLLSimulation"), external);
    dlclose(module);
}

TEST_F(EntityBased, SimulatesTheBlockThroughItsLibrary)
{
    // The flag must change nothing but the printed notice, so both rounds expect the same values
    // and calls.
    for (bool cycleAccurate : {true, false}) {
        SCOPED_TRACE(cycleAccurate);
        host.clearTranscript();
        // Empties what an earlier round or test may have left in the log, which lives in the
        // library and not in the fixture.
        calls("complete");
        {
            ModelBlock b("NorvaneEntityBased", kModels, "ExternalDLLSimulation",
                         {fixed_port(true, 4, 4), fixed_port(false, 4, 2)},
                         {fixed_port(true, 6, 2), fixed_port(false, 4, 2)}, {}, "top/E");
            b.text("SimulationDLL", entity("complete")).flag("cycle_accuracy_required", cycleAccurate);
            Model& m = b.start();
            // The last pair holds the largest values of the two input formats, 7.9375 in signed
            // 4.4 and 15.75 in unsigned 4.2.
            double const x[] = {-1.5, 2.25, 7.9375};
            double const y[] = {3.25, 0.5, 15.75};
            for (int step = 0; step < 3; ++step) {
                *b.inputs[0] = x[step];
                *b.inputs[1] = y[step];
                PortValues const& out = m.outputs(b.inputs, b.outputs);
                // The signed sum in 6.2 (truncated, wrapped); the register holds last step's input.
                sc_fix sum(8, 6, sc_dt::SC_TRN, sc_dt::SC_WRAP);
                // In the last step 7.9375 + 15.75 = 23.6875, which truncates to 23.5 with two
                // fraction bits. The first two sums, 1.75 and 2.75, fit exactly.
                sum = sc_fxval(x[step]) + sc_fxval(y[step]);
                EXPECT_EQ(out[0]->toDouble(), sum.to_double()) << step;
                // Step 0 reads the register before any clock tick and expects 0; step 1 then
                // expects 3.25 and step 2 expects 0.5.
                EXPECT_EQ(out[1]->toDouble(), step == 0 ? 0.0 : y[step - 1]) << step;
                m.update(b.inputs);
            }
            std::vector<std::string> const log = calls("complete");
            // One initialize_model, then eight calls a step: two writes, delta, two reads, two
            // writes and clock_tick, 25 lines in all.
            ASSERT_EQ(log.size(), 1u + 3 * 8);
            EXPECT_EQ(log[0], "initialize_model");
            for (int step = 0; step < 3; ++step) {
                auto const at = log.begin() + 1 + 8 * step;
                // The expected text is made from numbers in the ports' own formats, so it has the
                // form the library logs with to_dec().
                sc_fix xv(8, 4, sc_dt::SC_TRN, sc_dt::SC_WRAP);
                sc_ufix yv(6, 4, sc_dt::SC_TRN, sc_dt::SC_WRAP);
                xv = x[step];
                yv = y[step];
                std::string const xs = xv.to_dec(), ys = yv.to_dec();
                // Every input written twice, with the same values.
                EXPECT_EQ(std::vector<std::string>(at, at + 8),
                          (std::vector<std::string>{"write_signed_input 0 " + xs, "write_unsigned_input 1 " + ys,
                                                    "delta", "read_signed_output 0", "read_unsigned_output 1",
                                                    "write_signed_input 0 " + xs, "write_unsigned_input 1 " + ys,
                                                    "clock_tick"}))
                    << step;
            }
        }
        // The inner scope has ended and destroyed the block, so exactly one delete_model must
        // follow. The library must still be loaded at this point, or calls() would return an empty
        // list.
        EXPECT_EQ(calls("complete"), std::vector<std::string>{"delete_model"});
        EXPECT_EQ(host.transcript(),
                  cycleAccurate ? "" : "top/E will be simulated bit-accurately, but not cycle-accurately.\n");
    }
}

TEST_F(EntityBased, ABlockWithoutOutputsStillEvaluates)
{
    ModelBlock b("NorvaneEntityBased", kModels, "ExternalDLLSimulation", {fixed_port(false, 4, 0)}, {}, {}, "top/E");
    b.text("SimulationDLL", entity("complete")).flag("cycle_accuracy_required", true);
    calls("complete");
    b.start().outputs(b.inputs, b.outputs);
    // With no outputs there is nothing to read, but the inputs are still written and delta still
    // runs. No clock_tick appears because update() is not called, and no delete_model because the
    // block is still alive.
    EXPECT_EQ(calls("complete"), (std::vector<std::string>{"initialize_model", "write_unsigned_input 0 0", "delta"}));
}

TEST_F(EntityBased, LibrariesThatCannotBeUsedAreRefused)
{
    struct Case {
        std::string path;
        std::string error;
    };
    // Relative to the test's working directory, which holds the entities.
    std::string const relative = "entities/test_entity_complete.so";
    // The first two cases stop at opposite ends of the symbol lookup: clock_tick is looked up
    // last, so the other seven names were found, while the decorated build already fails at the
    // first name.
    Case const cases[] = {
        {entity("without_clock_tick"), "Internal error: bit-accurate DLL missing function clock_tick for block top/E."},
        {entity("decorated"), "Internal error: bit-accurate DLL missing function initialize_model for block top/E."},
        {entity("absent"), "Internal error: bit-accurate DLL " + entity("absent") + " not found for block top/E."},
        // Never looked for in the working directory or the loader's path.
        {relative, "Internal error: bit-accurate DLL " + relative + " not found for block top/E."},
        {"./" + relative, "Internal error: bit-accurate DLL ./" + relative + " not found for block top/E."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        ModelBlock b("NorvaneEntityBased", kModels, "ExternalDLLSimulation", {}, {fixed_port(false, 4, 0)}, {},
                     "top/E");
        b.text("SimulationDLL", c.path).flag("cycle_accuracy_required", true);
        EXPECT_EQ(error_of([&] { b.start(); }), c.error);
    }
    EXPECT_EQ(calls("without_clock_tick"), std::vector<std::string>{}); // nothing was created in it

    // A floating-point output passes start(), which does not look at the ports. The refusal comes
    // from the first outputs(), and index 0 is reported as output 1.
    Port real;
    real.is_double = true;
    ModelBlock r("NorvaneEntityBased", kModels, "ExternalDLLSimulation", {}, {real}, {}, "top/E");
    r.text("SimulationDLL", entity("complete")).flag("cycle_accuracy_required", true);
    Model& m = r.start();
    EXPECT_EQ(error_of([&] { m.outputs(r.inputs, r.outputs); }),
              "Internal error: output 1 of the block holds no fixed-point value");

    ModelBlock none("NorvaneEntityBased", kModels, "CannotSimulate", {}, {}, {}, "top/N");
    // The error comes from create() itself, so no model is ever there to start.
    EXPECT_EQ(error_of([&] { none.create(); }),
              "Cannot create simulation model. More information may be available in the log.");
}

} // namespace
