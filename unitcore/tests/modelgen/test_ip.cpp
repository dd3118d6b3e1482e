// IP blocks through model generation: each becomes a black box on its typed
// ports, named after the IP model that checked its parameters, and its
// model generates HDL but refuses to run.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include "fsdk/ipblocks_names.h"
#include "modelgen_support.h"
#include "unitcore/blackbox.h"
#include "unitcore/ipblockmodels.h"
#include "unitcore/memorymap.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"
#include "unitcore/signalops.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// Model "top" at a clock of 200, its IP block fed from typed inputs of the
// model and shown on its outputs.
struct TopDesign {
    // Members are initialised in the order they are declared, so the builder has to stay first:
    // the model and both of its boundary blocks are created from `d` and `d.design`.
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block& in = *d.block(top, "in", A_INPUT_BLOCK);
    Block& out = *d.block(top, "out", A_OUTPUT_BLOCK);
    // The next free numbers of the model's own inputs and outputs. `feed` and `show` take them in
    // call order, so the order of those calls in a build function decides which number each signal
    // of the block has on the model.
    int inputs = 0, outputs = 0;

    TopDesign() { top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(200)); }

    // The key of one element of an indexed signal, a tuple of the signal's name and `k`. The mixer
    // and the NCO use such keys for their ports and wires, and in the HDL the element number ends
    // up in the port name, as in mixerPortReal_0.
    PureValueRef element(const StaticString& signal, int k) const {
        return PureTupleValue::get(signal.get(d.ctx), d.num(k), d.ctx);
    }
    void set(Block& b, const StaticString& name, const PureValueRef& value) { b.setParam(name.get(d.ctx), value); }
    // Integer arguments such as a stage count convert to double and arrive here too, so counts,
    // rates and factors are all stored as the same kind of number value.
    void set(Block& b, const StaticString& name, double value) { set(b, name, NumberValue::get(value, d.ctx)); }
    // Each call creates a new typed input on the model and wires it to the port `key` of the
    // block. The type given here is what fixes the port's width in the generated component, since
    // the block's ports get no type of their own.
    void feed(Block& b, const PureValueRef& key, const NumTypeSpec& type) {
        d.connect(d.typedInput(top, in, inputs++, type), b, key);
    }
    // The valid and channel controls of a block, the channel of `bits`.
    void feedControls(Block& b, int channelBits = 8) {
        // Fed before any data by the build functions, so valid is input 0 of the model, channel is
        // input 1 and data starts at input 2.
        feed(b, A_PORT_VALID.get(d.ctx), NumTypeSpec::ufixed(1, 0));
        feed(b, A_PORT_CHANNEL.get(d.ctx), NumTypeSpec::ufixed(channelBits, 0));
    }
    void show(Block& b, const PureValueRef& wire) { d.connect(d.wire(b, wire), out, d.num(outputs++)); }
    void showControls(Block& b) {
        show(b, A_WIRE_VALID.get(d.ctx));
        show(b, A_WIRE_CHANNEL.get(d.ctx));
    }
};

// The arguments are the bits before and after the point and the width is their sum, so sfix(2, 14)
// makes a 16-bit port and sfix(2, 10) a 12-bit one.
NumTypeSpec sfix(int intBits, int fracBits) { return NumTypeSpec::sfixed(intBits, fracBits); }

// Packs the sets as a tuple of tuples, one inner tuple for each set. Lengths are passed on as they
// come, which lets the refusal tests hand over sets that do not match each other. The NCO's phase
// words use the same packing.
PureValueRef coefficientSets(Context* ctx, const std::vector<std::vector<double>>& sets) {
    TupleValue::Elements outer;
    for (const auto& set : sets) {
        TupleValue::Elements inner;
        for (double c : set) inner.push_back(NumberValue::get(c, ctx));
        outer.push_back(TupleValue::get(inner, ctx));
    }
    return PureValueRef(TupleValue::get(outer, ctx));
}

// The IP blocks of the kit, each built in model "top" by `build`.
using Build = std::function<void(TopDesign&)>;

// The factor is output rate over input rate. A decimation by 4 is therefore 0.25 at an input rate
// of 200, and an interpolation by 4 is 4 at an input rate of 50, which brings the output to 50 * 4
// = 200, the clock of the model.
void cic(TopDesign& t, bool interpolating, double inputRate, double factor, int stages) {
    Block& b = *t.d.block(t.top, "cic", A_CIC_BLOCK);
    t.set(b, A_CIC_SCALE_TYPE, (interpolating ? A_CIC_SCALE_INTERP : A_CIC_SCALE_DECIM).get(t.d.ctx));
    t.set(b, A_CIC_INPUT_RATE, inputRate);
    t.set(b, A_CIC_RATE_FACTOR, factor);
    t.set(b, A_CIC_STAGE_COUNT, stages);
    t.set(b, A_CIC_CHANNEL_COUNT, 1);
    t.set(b, A_CIC_DELAY_COUNT, 1);
    t.feedControls(b);
    t.feed(b, t.d.num(0), sfix(2, 14));
    t.showControls(b);
    t.show(b, t.d.num(0));
}

void fir(TopDesign& t, const StaticString& shape, const std::vector<std::vector<double>>& coefficients) {
    Block& b = *t.d.block(t.top, "fir", A_FIR_BLOCK);
    t.set(b, A_FIR_CHANNEL_COUNT, 1);
    t.set(b, A_FIR_INPUT_RATE, 200);
    t.set(b, A_FIR_SHAPE_TYPE, shape.get(t.d.ctx));
    t.set(b, A_FIR_COEFS, coefficientSets(t.d.ctx, coefficients));
    // Eight bits with six after the point: the coefficients reach from -2 to 2 - 1/64. The taps of
    // the accepted rows lie inside that range, and the 2.5 of a refused row lies outside it.
    t.set(b, A_FIR_COEFS_TYPE, sfix(2, 6).toValue(t.d.ctx));
    t.feedControls(b);
    t.feed(b, t.d.num(0), sfix(2, 14));
    t.showControls(b);
    t.show(b, t.d.num(0));
}

// `complex` adds the quadrature input, which selects the other mixer model. Without `withSine` the
// sine port stays unconnected, and the refusal test counts on the mixer's outputs then having no
// type.
void mixer(TopDesign& t, bool complex, bool withSine) {
    Block& b = *t.d.block(t.top, "mix", A_MIXER_BLOCK);
    t.set(b, A_MIXER_INPUT_RATE, 200);
    t.set(b, A_MIXER_CHANNEL_COUNT, 1);
    t.set(b, A_MIXER_FREQ_COUNT, 1);
    t.feedControls(b);
    t.feed(b, t.element(A_MIXER_PORT_REAL, 0), sfix(2, 10));
    if (complex) t.feed(b, t.element(A_MIXER_PORT_QUAD, 0), sfix(2, 10));
    if (withSine) t.feed(b, t.element(A_MIXER_PORT_SIN, 0), sfix(1, 11));
    t.feed(b, t.element(A_MIXER_PORT_COS, 0), sfix(1, 11));
    t.showControls(b);
    t.show(b, t.element(A_MIXER_WIRE_REAL, 0));
    t.show(b, t.element(A_MIXER_WIRE_QUAD, 0));
}

void chanview(TopDesign& t, int channelBits, int views) {
    Block& b = *t.d.block(t.top, "view", A_CHANVIEW_BLOCK);
    t.set(b, A_CHANVIEW_INPUT_COUNT, 2);
    t.feedControls(b, channelBits);
    t.feed(b, t.d.num(0), sfix(4, 4));
    t.feed(b, t.d.num(1), sfix(4, 4));
    // The channel is an input only here, so just the valid wire is shown, followed by one data
    // output for each view. That is why the expected component has wireValid but no wireChannel.
    t.show(b, A_WIRE_VALID.get(t.d.ctx));
    for (int k = 0; k < views; ++k) t.show(b, t.d.num(k));
}

// The outer list of `words` holds banks and the inner lists the words of a bank. An empty list
// leaves the phase parameter unset altogether, which is a refusal case of its own rather than an
// empty table.
void nco(TopDesign& t, int accumBits, const NumTypeSpec& outType, const std::vector<std::vector<double>>& words) {
    Block& b = *t.d.block(t.top, "nco", A_NCO_BLOCK);
    t.set(b, A_NCO_ACCUM_BIT_COUNT, accumBits);
    t.set(b, A_NCO_OUTPUT_TYPE, outType.toValue(t.d.ctx));
    if (!words.empty()) t.set(b, A_NCO_PHASE_DATA, coefficientSets(t.d.ctx, words));
    // The clock divided by the words in the first bank: {5, 7} gives 200 / 2 = 100. The test for
    // an empty list also keeps `front()` from being called on an empty vector.
    t.set(b, A_NCO_OUTPUT_RATE, 200.0 / static_cast<double>(words.empty() ? 1 : words.front().size()));
    t.feedControls(b);
    t.feed(b, t.element(A_NCO_PORT_PHASE, 0), NumTypeSpec::ufixed(accumBits, 0));
    t.show(b, t.element(A_NCO_WIRE_SIN, 0));
}

// Returns null when the model holds no black box, so callers have to check the result. A second
// box is reported as a test failure but does not stop the search, and the last one found is
// returned.
CBlackBoxUnit* onlyBlackBox(CModel& model) {
    CBlackBoxUnit* found = nullptr;
    for (const auto& unit : model.getUnits())
        if (auto* box = dynamic_cast<CBlackBoxUnit*>(unit.get())) {
            EXPECT_EQ(nullptr, found) << "a second black box";
            found = box;
        }
    return found;
}

// A file that cannot be opened gives an empty string. The searches that follow then fail and print
// that empty text, so a missing file shows up as a failed expectation.
std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// GHDL's analysis of the model's VHDL, when ghdl is installed.
void expectAnalyses(const CModel& model, const std::string& label) {
#ifdef FENBA_GHDL
    // Run inside the model's directory because the file names are relative. The cells come before
    // the model's file, since GHDL analyses files in the order given and a design unit has to be
    // analysed before it is used.
    const testsupport::CommandResult result =
        testsupport::runIn(model.getModelDirectory(),
                           std::string(FENBA_GHDL) + " -a --std=08 fenba_cells.vhd " + model.get_name() + ".vhd");
    EXPECT_EQ(0, result.status) << label << ": " << result.output;
#else
    (void)model;
    (void)label;
#endif
}

// Runs `call` and gives back the key of the FENBAException it throws, or "none" when it returns
// normally, so a missing refusal shows up as a plain mismatch. `message` is written only on a
// refusal. Exceptions of other types pass through and fail the test.
template <class F>
std::string refusalKey(const F& call, std::string* message = nullptr) {
    try {
        call();
    } catch (const FENBAException& e) {
        if (message) *message = e.getMessage();
        return e.getKey();
    }
    return "none";
}

// Each row goes through the whole life of a model: generation, a check of the box and of the core
// model behind it, Make, refused Reset and Execute, and finally the HDL, whose component
// declaration is compared as text.
TEST(ModelGenIp, EachKindBecomesABlackBoxOfItsTypedPortsAndRefusesToRun) {
    struct Row {
        const char* label;
        Build build;
        // Tests the core with a dynamic_cast, so a class derived from the named one is accepted as
        // well; the FIR row relies on this by naming the base class CFIRBase.
        std::function<bool(const CModel*)> isCore;
        std::string component;
        std::vector<std::string> ports;  // after clock and reset, in order
    };
    // Ports in the kit's numbering of the block: numbered data first, then
    // the named signals in key order.
    const auto v = [](const std::string& name, const char* mode, int width) {
        // A port of one bit is a vector too: width 8 gives "(7 downto 0)" and width 1 gives "(0
        // downto 0)".
        return name + " : " + mode + " std_logic_vector(" + std::to_string(width - 1) + " downto 0)";
    };
    // Key order puts the channel before valid, the reverse of the order in which `feedControls`
    // connects them. The order expected in the component thus does not follow the order of the
    // connections.
    const std::vector<std::string> controlsIn = {v("portChannel", "in", 8), v("portValid", "in", 1)};
    const std::vector<std::string> controlsOut = {v("wireChannel", "out", 8), v("wireValid", "out", 1)};
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Numbered signals are named x and their number on both sides of a block. Output 0 meets the
    // name of input 0 and is expected as x0_2, while the viewer's third output has no input of
    // that number and keeps the plain x2.
    const std::vector<Row> rows = {
        // A decimation by 4 over 3 stages grows 16 bits by 3 log2 4.
        {"decimating cic", [](TopDesign& t) { cic(t, false, 200, 0.25, 3); },
         [](const CModel* m) { return dynamic_cast<const CDCIC*>(m) != nullptr; }, "top_cic",
         join({{v("x0", "in", 16)}, controlsIn, {v("x0_2", "out", 22)}, controlsOut})},
        // Interpolating by 4 over 3 stages: a gain of 4^3 / 4 = 2^4.
        {"interpolating cic", [](TopDesign& t) { cic(t, true, 50, 4, 3); },
         [](const CModel* m) { return dynamic_cast<const CICIC*>(m) != nullptr; }, "top_cic",
         join({{v("x0", "in", 16)}, controlsIn, {v("x0_2", "out", 20)}, controlsOut})},
        // Three taps add two bits to the products of 16 and 8 bits.
        {"fir",
         [](TopDesign& t) {
             // Both sets read the same from either end, as the symmetrical shape demands. The
             // expected output width is 16 + 8 = 24 bits for a product and 2 more for the sum of
             // three, giving 26.
             fir(t, A_FIR_SHAPE_SYMMETRICAL, {{0.25, 0.5, 0.25}, {-0.5, 1, -0.5}});
         },
         [](const CModel* m) { return dynamic_cast<const CFIRBase*>(m) != nullptr; }, "top_fir",
         join({{v("x0", "in", 16)}, controlsIn, {v("x0_2", "out", 26)}, controlsOut})},
        // Products of 12 by 12 bits.
        {"real mixer", [](TopDesign& t) { mixer(t, false, true); },
         [](const CModel* m) { return dynamic_cast<const CMixer*>(m) != nullptr; }, "top_mix",
         join({{v("mixerPortCos_0", "in", 12), v("mixerPortReal_0", "in", 12), v("mixerPortSin_0", "in", 12)},
               controlsIn,
               {v("mixerWireQuadrature_0", "out", 24), v("mixerWireReal_0", "out", 24)},
               controlsOut})},
        // The sum of two products takes a bit more.
        {"complex mixer", [](TopDesign& t) { mixer(t, true, true); },
         [](const CModel* m) { return dynamic_cast<const CMixerComplex*>(m) != nullptr; }, "top_mix",
         join({{v("mixerPortCos_0", "in", 12), v("mixerPortQuadrature_0", "in", 12), v("mixerPortReal_0", "in", 12),
                v("mixerPortSin_0", "in", 12)},
               controlsIn,
               {v("mixerWireQuadrature_0", "out", 25), v("mixerWireReal_0", "out", 25)},
               controlsOut})},
        // A channel of two bits: four channels, of which three are viewed.
        {"channel viewer",
         [](TopDesign& t) { chanview(t, 2, 3); },
         [](const CModel* m) { return dynamic_cast<const CChanView*>(m) != nullptr; },
         "top_view",
         {v("x0", "in", 8), v("x1", "in", 8), v("portChannel", "in", 2), v("portValid", "in", 1), v("x0_2", "out", 8),
          v("x1_2", "out", 8), v("x2", "out", 8), v("wireValid", "out", 1)}},
    };
    for (const Row& row : rows) {
        // A fresh design for each row: the port counters start from 0 again and the model can be
        // called "top" every time.
        TopDesign t;
        row.build(t);
        Generated generated(t.d.design);
        CModel& model = generated.model("top");
        CBlackBoxUnit* box = onlyBlackBox(model);
        ASSERT_NE(nullptr, box) << row.label;
        EXPECT_TRUE(row.isCore(box->getCoreModel())) << row.label;
        EXPECT_FALSE(model.isBitAccurate()) << row.label;

        // Has to stay in scope until the HDL has been read back, because the generated files are
        // written below this directory.
        testsupport::TempDir dir;
        model.setDestRootDirectory(dir.path());
        model.Make();
        // Make succeeds in spite of the box but leaves no execution model, and the refusals of
        // Reset and Execute below go with that.
        EXPECT_EQ(nullptr, model.getExecutionModel()) << row.label;
        std::string message;
        EXPECT_EQ("MODEL_HAS_BLACK_BOX", refusalKey([&] { model.Reset(); }, &message)) << row.label;
        EXPECT_NE(std::string::npos, message.find("'" + box->GetName() + "'")) << row.label << ": " << message;
        EXPECT_EQ("MODEL_HAS_BLACK_BOX", refusalKey([&] { model.Execute(); })) << row.label;

        // Comes after the refused Reset and Execute on purpose of the check: the refusals must
        // leave the model fit for generating its HDL.
        model.Generate();
        const std::string hdl = readFile(model.getModelDirectory() + "/top.vhd");
        std::string declaration = "  component " + row.component +
                                  " is\n    port (\n      clock : in std_logic;\n"
                                  "      areset : in std_logic";
        // The separator goes in front of each port because VHDL allows no semicolon after the last
        // one. The whole declaration is searched for as one string, so order, modes, widths and
        // layout all have to match.
        for (const std::string& port : row.ports) declaration += ";\n      " + port;
        declaration += ");\n  end component;\n";
        EXPECT_NE(std::string::npos, hdl.find(declaration)) << row.label << ":\n" << hdl;
        // Only the text after the instance's label is compared, so the label itself is free. The
        // first two associations must be the clock and the reset, ahead of the block's own ports.
        EXPECT_NE(std::string::npos, hdl.find(" : " + row.component +
                                              "\n    port map (\n      clock => clock,\n"
                                              "      areset => areset,\n"))
            << row.label << ":\n"
            << hdl;
        expectAnalyses(model, row.label);
    }
}

// A model with an IP block, used twice: each instance flattened into the
// user's netlist places a box of its own, of a component of its own.
TEST(ModelGenIp, EachInstanceOfAModelPlacesItsOwnBox) {
    TopDesign t;
    Model& sub = *Model::create(t.d.design, "sub");
    sub.setParam(A_SYNTH_CLOCK_FREQ.get(t.d.ctx), t.d.num(200));
    Block& subIn = *t.d.block(sub, "in", A_INPUT_BLOCK);
    Block& subOut = *t.d.block(sub, "out", A_OUTPUT_BLOCK);
    Block& filter = *t.d.block(sub, "fir", A_FIR_BLOCK);
    t.set(filter, A_FIR_CHANNEL_COUNT, 1);
    t.set(filter, A_FIR_INPUT_RATE, 200);
    t.set(filter, A_FIR_COEFS, coefficientSets(t.d.ctx, {{0.5, -0.25}}));
    // `ports` and `wires` run in parallel: input k of "sub" feeds ports[k] and wires[k] drives
    // output k of "sub". The instances in "top" can then connect by number alone, with 0 for
    // valid, 1 for channel and 2 for data.
    const std::vector<PureValueRef> ports = {A_PORT_VALID.get(t.d.ctx), A_PORT_CHANNEL.get(t.d.ctx), t.d.num(0)};
    const std::vector<PureValueRef> wires = {A_WIRE_VALID.get(t.d.ctx), A_WIRE_CHANNEL.get(t.d.ctx), t.d.num(0)};
    for (int k = 0; k < 3; ++k) {
        t.d.connect(t.d.wire(subIn, t.d.num(k)), filter, ports[static_cast<size_t>(k)]);
        t.d.connect(t.d.wire(filter, wires[static_cast<size_t>(k)]), subOut, t.d.num(k));
    }
    const std::vector<NumTypeSpec> types = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), sfix(2, 14)};
    std::vector<Wire*> inputs;
    // Created once and shared by both instances. Since the two filters get identical inputs and
    // parameters, only the fact that they are separate instances can give them separate
    // components.
    for (int k = 0; k < 3; ++k) inputs.push_back(&t.d.typedInput(t.top, t.in, k, types[static_cast<size_t>(k)]));
    for (int r = 0; r < 2; ++r) {
        Block& ref = *t.d.block(t.top, "ref" + std::to_string(r), A_MODEL_BLOCK);
        ref.setParam(A_MODEL_NODE.get(t.d.ctx), sub);
        for (int k = 0; k < 3; ++k) {
            t.d.connect(*inputs[static_cast<size_t>(k)], ref, t.d.num(k));
            // `show` keeps counting, so the first instance drives outputs 0 to 2 of the model and
            // the second drives 3 to 5.
            t.show(ref, t.d.num(k));
        }
    }
    Generated generated(t.d.design);
    CModel& model = generated.model("top");
    std::set<std::string> components;
    for (const auto& unit : model.getUnits())
        if (const auto* box = dynamic_cast<const CBlackBoxUnit*>(unit.get())) {
            EXPECT_NE(nullptr, dynamic_cast<const CFIRBase*>(box->getCoreModel()));
            // A set, so two boxes of one component would leave a single name here and fail the
            // comparison below.
            components.insert(box->getComponentName());
        }
    EXPECT_EQ((std::set<std::string>{"sub/fir", "sub/fir_1"}), components);

    testsupport::TempDir dir;
    model.setDestRootDirectory(dir.path());
    model.Make();
    model.Generate();
    const std::string hdl = readFile(model.getModelDirectory() + "/top.vhd");
    // In the VHDL the slash of the component name becomes an underscore: sub/fir_1 is declared as
    // sub_fir_1.
    for (const char* component : {"sub_fir", "sub_fir_1"})
        EXPECT_NE(std::string::npos, hdl.find(std::string("component ") + component + " is")) << hdl;
    expectAnalyses(model, "two instances");
}

// Inside a design a FIR's coefficients are ports of the block: its model
// occupies no window of the system bus.
TEST(ModelGenIp, AFilterInADesignTakesNoBusWindow) {
    TopDesign t;
    fir(t, A_FIR_SHAPE_ASYMMETRICAL, {{0.25, 0.5, -0.75, 1}});
    Generated generated(t.d.design);
    const auto* core = dynamic_cast<const CFIRBase*>(onlyBlackBox(generated.model("top"))->getCoreModel());
    ASSERT_NE(nullptr, core);
    MemoryMap map("bus", 16);
    // The map starts empty and only the filter's core is asked for entries, so any window found
    // afterwards would be the filter's.
    core->AddMemoryMapEntries(map);
    EXPECT_TRUE(map.GetEntries().empty());
}

// Each row spoils one parameter or connection. The refusal has to carry the right key, the quoted
// path of the block, and a text that points at the culprit, so that a user can find it in a large
// design.
TEST(ModelGenIp, UnusableParametersAreRefusedNamingTheBlock) {
    struct Row {
        const char* label;
        Build build;
        std::string key;
        std::string block;
        std::string detail;  // a text the message holds beside the block
    };
    const std::vector<Row> rows = {
        {"a cic without stages", [](TopDesign& t) { cic(t, false, 200, 0.25, 0); }, "MODELGEN_IP_BLOCK_REFUSED",
         "top/cic", "'nstages'"},
        {"a decimation that is no whole factor", [](TopDesign& t) { cic(t, false, 200, 0.3, 2); },
         "MODELGEN_IP_BLOCK_REFUSED", "top/cic", "'nRate'"},
        {"a symmetric fir with asymmetric taps",
         [](TopDesign& t) {
             // The outer taps differ, 0.25 against 0.125, so the list is not symmetric although
             // its length would suit the shape.
             fir(t, A_FIR_SHAPE_SYMMETRICAL, {{0.25, 0.5, 0.125}});
         },
         "MODELGEN_IP_BLOCK_REFUSED", "top/fir", "'coef'"},
        {"fir sets of different lengths",
         [](TopDesign& t) {
             fir(t, A_FIR_SHAPE_ASYMMETRICAL, {{0.25, 0.5}, {1}});
         },
         "MODELGEN_BAD_PARAMETER", "top/fir", "'firCoefs'"},
        {"a coefficient beyond its type", [](TopDesign& t) { fir(t, A_FIR_SHAPE_ASYMMETRICAL, {{2.5}}); },
         "MODELGEN_IP_BLOCK_REFUSED", "top/fir", "'coef'"},
        {"a mixer without its sine", [](TopDesign& t) { mixer(t, false, false); }, "MODELGEN_UNTYPED_SIGNAL", "top/mix",
         "mixerWireReal"},
        // One channel bit: two channels, and a third view.
        {"a viewer of more channels than there are", [](TopDesign& t) { chanview(t, 1, 3); },
         "MODELGEN_IP_BLOCK_REFUSED", "top/view", "'chan_vector'"},
        {"an nco of an unsigned output",
         [](TopDesign& t) {
             nco(t, 12, NumTypeSpec::ufixed(1, 15), {{5, 7}});
         },
         "MODELGEN_BAD_PARAMETER", "top/nco", "'ncoOutputType'"},
        {"an nco without phase data", [](TopDesign& t) { nco(t, 12, sfix(1, 15), {}); }, "MODELGEN_BAD_PARAMETER",
         "top/nco", "'ncoPhaseData'"},
        {"an nco word that is no whole number",
         [](TopDesign& t) {
             nco(t, 12, sfix(1, 15), {{5, 7.5}});
         },
         "MODELGEN_BAD_PARAMETER", "top/nco", "'ncoPhaseData'"},
        {"an nco word beyond the register",
         [](TopDesign& t) {
             // 16384 is 2^14, while a register of 12 bits ends at 4095.
             nco(t, 12, sfix(1, 15), {{16384, 7}});
         },
         "MODELGEN_BAD_PARAMETER", "top/nco", "'ncoPhaseData'"},
        {"nco banks of different sizes",
         [](TopDesign& t) {
             nco(t, 12, sfix(1, 15), {{5, 7}, {1}});
         },
         "MODELGEN_BAD_PARAMETER", "top/nco", "'ncoPhaseData'"},
        // A one-bit phase addresses a table of two entries.
        {"an nco of a one-bit accumulator", [](TopDesign& t) { nco(t, 1, sfix(1, 15), {{1}}); },
         "MODELGEN_BAD_PARAMETER", "top/nco", "'ncoAccumBitCount'"},
    };
    for (const Row& row : rows) {
        TopDesign t;
        row.build(t);
        std::string message;
        // The refusal comes out of the constructor of Generated, which is why building that object
        // is the whole of the call.
        EXPECT_EQ(row.key, refusalKey([&] { Generated generated(t.d.design); }, &message))
            << row.label << ": " << message;
        // The quotes are part of the search, so the path has to appear complete and not as the
        // start of a longer one.
        EXPECT_NE(std::string::npos, message.find("'" + row.block + "'")) << row.label << ": " << message;
        EXPECT_NE(std::string::npos, message.find(row.detail)) << row.label << ": " << message;
    }
}

// Boxes of one component share its declaration; an unconnected input takes
// zeros and an unconnected output stays open.
TEST(ModelGenIp, BoxesOfOneComponentShareItsDeclaration) {
    testsupport::TempDir dir;
    CModelOptions options(true);
    CModel model(&options, "pair");
    auto* in = new CGPIn(&model, "in", {{"x", 0}}, "pair/in");
    auto* out = new CGPOut(&model, "out", {{"y", 0}}, "pair/out");
    Signal* x = new Signal(Unsigned(4), new CNet(&model), "x", "");
    Signal* y = new Signal(Unsigned(4), new CNet(&model), "y", "");
    in->getOutPort(0).connect(x->net());
    out->getInPort(0).connect(y->net());
    const std::vector<std::string> ins = {"a", "b"}, outs = {"q", "spare"};
    auto* first = new CBlackBoxUnit(&model, "first", "core", ins, outs, nullptr);
    auto* second = new CBlackBoxUnit(&model, "second", "core", ins, outs, nullptr);
    Signal* between = new Signal(Unsigned(4), new CNet(&model), "between", "");
    for (CBlackBoxUnit* box : {first, second}) {
        // Types are set on the unconnected ports too. The width of the zeros written for an open
        // input can only come from its type, as there is no net to take it from.
        for (int i = 0; i < 2; ++i) box->getInPort(i).setType(Unsigned(4));
        for (int j = 0; j < 2; ++j) box->getOutPort(j).setType(Unsigned(j == 0 ? 4 : 2));
    }
    // The chain is x to `first`, on through `between` to input a of `second`, and out to y. Input
    // b of `first` and the output "spare" of both boxes are left without a net.
    first->getInPort(0).connect(x->net());
    first->getOutPort(0).connect(between->net());
    second->getInPort(0).connect(between->net());
    second->getInPort(1).connect(x->net());
    second->getOutPort(0).connect(y->net());
    EXPECT_FALSE(model.isBitAccurate());

    model.setDestRootDirectory(dir.path());
    model.Make();
    model.Generate();
    const std::string hdl = readFile(model.getModelDirectory() + "/pair.vhd");
    size_t declarations = 0;
    // Searching on from `at + 1` finds each occurrence once and ends at npos, so a component
    // declared for each box would count 2.
    for (size_t at = hdl.find("component core is"); at != std::string::npos; at = hdl.find("component core is", at + 1))
        ++declarations;
    EXPECT_EQ(1u, declarations) << hdl;
    EXPECT_NE(std::string::npos, hdl.find("first : core")) << hdl;
    EXPECT_NE(std::string::npos, hdl.find("second : core")) << hdl;
    // Four zeros for the four bits of the open input b of `first`; `second` has its b connected to
    // x.
    EXPECT_NE(std::string::npos, hdl.find("b => \"0000\"")) << hdl;
    EXPECT_NE(std::string::npos, hdl.find("spare => open")) << hdl;
    expectAnalyses(model, "pair");
}

TEST(ModelGenIp, BoxesOfOneComponentMustAgreeOnItsPorts) {
    testsupport::TempDir dir;
    CModelOptions options(true);
    CModel model(&options, "clash");
    // Two boxes, "box4" and "box5", name the same component "core" but give its port a different
    // width, so no single declaration could serve both.
    for (int width : {4, 5}) {
        auto* box = new CBlackBoxUnit(&model, "box" + std::to_string(width), "core", {"a"}, {}, nullptr);
        box->getInPort(0).setType(Unsigned(width));
    }
    model.setDestRootDirectory(dir.path());
    // Outside `refusalKey`, so Make has to accept the clash; only writing the HDL is expected to
    // refuse it.
    model.Make();
    std::string message;
    EXPECT_EQ("INTERNAL_ASSERTION", refusalKey([&] { model.Generate(); }, &message));
    EXPECT_NE(std::string::npos, message.find("'core' differ in their ports")) << message;
}

// Scheduling times a box's outputs as inputs of the model: what is computed
// from them lags as much as what is computed from the model's inputs.
TEST(ModelGenIp, ABoxsOutputsAreTimedAsInputsOfTheModel) {
    CModelOptions options(true);
    options.clockMHz = 1.0;
    options.splitOutputPorts = true;
    CModel model(&options, "timed");
    auto* in = new CGPIn(&model, "in", {{"x", 0}}, "timed/in");
    Signal* x = new Signal(Signed(16), new CNet(&model), "x", "");
    in->getOutPort(0).connect(x->net());
    in->getOutPort(0).setType(x->type());
    auto* box = new CBlackBoxUnit(&model, "box", "core", {"a"}, {"q"}, nullptr);
    Signal* q = new Signal(Signed(16), new CNet(&model), "q", "");
    box->getInPort(0).setType(x->type());
    box->getInPort(0).connect(x->net());
    box->getOutPort(0).setType(q->type());
    box->getOutPort(0).connect(q->net());
    const auto output = [&](const std::string& path, Signal* s) {
        auto* unit = new CGPOut(&model, path, {{"y", 0}}, path);
        unit->getInPort(0).connect(s->net());
        unit->getInPort(0).setType(s->type());
    };
    // The same multiplication on the same type both times, once on the model's input and once on
    // the box's output, so a difference in latency could only come from how the source is timed.
    output("timed/direct", mult(x, x));
    output("timed/behind", mult(q, q));
    model.Make();
    const int direct = model.inputToOutputLatency(true, "timed/direct");
    // Rules out that the equality below is met by two latencies of zero.
    EXPECT_GT(direct, 0);
    EXPECT_EQ(direct, model.inputToOutputLatency(true, "timed/behind"));
}

}  // namespace
