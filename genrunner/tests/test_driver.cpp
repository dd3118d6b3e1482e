// The generation driver's own steps: the synthesis marks, the pipeline, the
// ready check, the folding step's attribute checks and folding factors, and
// what it writes on request.
#include <genrunner/fsdk_generation.h>

#include <tdmshare/prepare/tdmshare_preparation.h>

#include <testsupport/tempdir.h>
#include <unitcore/features.h>
#include <unitcore/messages.h>

#include <algorithm>
#include <climits>
#include <functional>

#include "support/example_designs.h"

namespace foldertest {
namespace {

// The error f raises: its key, parameters and text as the user reads it;
// "" when none.
struct Raised {
    std::string first;
    FENBAException::Params second;
    std::string text;
};
// Lets tests compare an error as plain data instead of catching it themselves. Only FENBAException
// is turned into a result; another exception type passes through and fails the running test. An
// empty key in the result therefore means that f returned normally.
Raised raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const FENBAException& e) {
        return {e.getKey(), e.getParams(), e.getMessage()};
    }
    return {"", {}, ""};
}

// Covers three starting states. Model a has the device attribute as true and gains the internal
// root mark; b has it as the string "false" and c lacks it, and both start with an HDL root mark.
// The step must clear those old marks as well as set new ones, so an output mode left on a model
// without a device does not survive.
TEST(GenerationDriver, InternalRootsAreTheModelsWithADevice) {
    Kit kit;
    Model& a = kit.model("a");
    Model& b = kit.model("b");
    Model& c = kit.model("c");
    a[kit.key(A_SIMULINK_HAS_DEVICE_BLOCK)] = kit.key(A_TRUE);
    b[kit.key(A_SIMULINK_HAS_DEVICE_BLOCK)] = kit.str("false");
    b[kit.key(A_SYNTH_OUTPUT_MODE)] = kit.key(A_SYNTH_OUTPUT_HDL_ROOT);
    c[kit.key(A_SYNTH_OUTPUT_MODE)] = kit.key(A_SYNTH_OUTPUT_HDL_ROOT);
    fsdkGenerationSetSimulinkSynth(kit.design);
    EXPECT_EQ(a[kit.key(A_SYNTH_OUTPUT_MODE)], kit.key(A_SYNTH_OUTPUT_INTERNAL_ROOT));
    EXPECT_FALSE(b[kit.key(A_SYNTH_OUTPUT_MODE)].valid());
    EXPECT_FALSE(c[kit.key(A_SYNTH_OUTPUT_MODE)].valid());
}

// Compares the pass list with both switches on against the list with both off. The lists are
// pinned by length, by how often some passes occur and by a few positions, so adding, dropping or
// moving a pass may mean changing the numbers here.
TEST(GenerationDriver, ThePipelineByItsSwitches) {
    const auto count = [](const std::vector<std::string>& passes, const std::string& name) {
        return std::count(passes.begin(), passes.end(), name);
    };
    const std::vector<std::string> all = genrunner::generationPipeline(true, true);
    EXPECT_EQ(all.size(), 36u);
    EXPECT_EQ(count(all, "DeadModelPass"), 5);
    EXPECT_EQ(count(all, "BusModelSetupPass"), 2);
    EXPECT_EQ(count(all, "FuseFloatNegPass"), 2);
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
              (std::vector<std::string>{"CModelGenPass", "ConduitSetupPass", "HwTclGenPass"}));
    const std::vector<std::string> plain = genrunner::generationPipeline(false, false);
    // With 36 passes in the full list this gives 29. One of the seven is the second
    // BusModelSetupPass and two are the FuseFloatNegPass entries, which leaves four for the other
    // four names in the loop below.
    EXPECT_EQ(plain.size(), all.size() - 7);
    EXPECT_EQ(count(plain, "BusModelSetupPass"), 1);
    for (const char* gone : {"DecodeMagicBusWiringPass", "ElideFromGotoPass", "FuseFloatSplitPass", "FuseFloatNegPass",
                             "FuseFloatJoinPass"})
        EXPECT_EQ(count(plain, gone), 0) << gone;
    EXPECT_EQ(count(plain, "DecomposeFloatPass"), 1);
    // The folded hierarchy is flattened after the floating-point passes.
    const auto folded = std::find(plain.begin(), plain.end(), "FlattenFoldedPass");
    // An assertion that ends the test, because the next line steps back from this iterator and
    // reads through it. Since DecomposeFloatPass occurs once in this list, finding it directly
    // before the flattening fixes the order of the two.
    ASSERT_NE(folded, plain.end());
    EXPECT_EQ(*(folded - 1), "DecomposeFloatPass");
}

// The ready signal is fed into an adder together with a data wire, a use the driver must refuse.
// The error has to name the block by its readable name and to come before the design is altered.
TEST(GenerationDriver, AWronglyUsedReadyBlockStopsBeforeFolding) {
    Kit kit;
    Subsystem s = makeSubsystem(kit, 1, NumTypeSpec::sfixed(6, 6));
    Block& ready = kit.block(*s.filt, "ready", A_READY_BLOCK);
    Block& use = kit.block(*s.filt, "use", A_ADD_BLOCK);
    kit.connect(kit.out(ready), use, 0);
    kit.connect(*s.data[0], use, 1);
    s.result(kit, kit.out(use));
    finish(kit, s);
    // Taken after finish() has completed the design, so that a difference in the comparison at the
    // end can only come from the generation run.
    const std::string before = kit.xml();
    const auto e = raised([&] { runFsdkGeneration(kit.design); });
    EXPECT_EQ(e.first, "READYBLOCK_INCORRECT_USE");
    EXPECT_EQ(e.second.at("readyBlockHumanId"), "ready");
    EXPECT_EQ(kit.xml(), before);
}

// The factor is clock divided by sample rate, accepted when it lies close enough to a whole number
// from 1 to INT_MAX. So 3.999999999 and 4.000000001 both give 4, while 100/30 = 3.33 and 10/20 =
// 0.5 are refused. 1e-12 is also very close to a whole number, but that number is 0, which is no
// factor; 1e12 is whole but does not fit an int.
TEST(GenerationDriver, FoldingFactors) {
    struct Row {
        double clock, sample;
        bool whole;
        int factor;
    };
    const Row rows[] = {{100, 25, true, 4},        {3.999999999, 1, true, 4},
                        {4.000000001, 1, true, 4}, {100, 30, false, 0},
                        {10, 20, false, 0},        {1e12, 1, false, 0},
                        {1e-12, 1, false, 0},      {2147483647.0, 1, true, INT_MAX},
                        {2e9, 1, true, 2000000000}};
    for (const Row& row : rows) {
        int factor = 0;
        EXPECT_EQ(genrunner::foldingFactorOf(row.clock, row.sample, factor), row.whole)
            << row.clock << "/" << row.sample;
        // The factor is compared only for accepted ratios; nothing is expected of the output
        // argument when the function returns false.
        if (row.whole) {
            EXPECT_EQ(factor, row.factor) << row.clock << "/" << row.sample;
        }
    }
}

// The folding step on the FIR design with one attribute of the marked
// subsystem changed.
class FoldingStep : public ::testing::Test {
protected:
    // Builds a fresh design for every call, gives it valid folding settings (1600 / 25 = a factor
    // of 64, one channel), then applies the change, which may overwrite or remove any of them. The
    // old kit is destroyed before the new one is made; a plain assignment would have both alive
    // for a while. The result holds the error, if any, and the design stays in the fixture for
    // inspection.
    Raised fold(const std::function<void(Kit&, Model&)>& change) {
        kit.reset();  // its context first
        kit = std::make_unique<Kit>();
        // With a packet begin, which several channels need.
        buildFir(*kit, 2, true);
        Model& filt = kit->model("filt");
        filt[kit->key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(25.0, kit->ctx);
        filt[kit->key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(1600.0, kit->ctx);
        filt[kit->key(A_FOLDING_NUM_CHANNELS)] = kit->num(1);
        filt[kit->key(A_FOLDING_MAX_LATENCY)] = kit->num(1000);
        change(*kit, filt);
        return raised([&] { genrunner::DoFolding(kit->design); });
    }
    // The design of the latest fold() call, kept whether or not that call raised an error. The
    // next call destroys it, so references to its models have to be fetched again after each fold.
    std::unique_ptr<Kit> kit;
    testsupport::TempDir dir{true};
};

TEST_F(FoldingStep, BadFoldingAttributes) {
    // Both helpers return a change for fold(). The value is created inside the returned function,
    // since it must belong to the context of the kit that fold() has just built. The key is
    // captured by reference, so pass one of the named constants and not a temporary.
    const auto set = [](const StaticString& key, double value) {
        return [&key, value](Kit& k, Model& m) { m[k.key(key)] = NumberValue::get(value, k.ctx); };
    };
    // Assigning an empty reference takes the attribute away, which is a different case from
    // setting it to zero: the messages below then show "none" as the value.
    const auto remove = [](const StaticString& key) {
        return [&key](Kit& k, Model& m) { m[k.key(key)] = ValueRefBase<Value>(); };
    };
    struct Row {
        std::function<void(Kit&, Model&)> change;
        std::string key;
    };
    // Each row breaks one setting and leaves the others valid, so the expected key can only stem
    // from that one. Against the sample rate of 25, a clock of 1610 gives 64.4 and a clock of 10
    // gives 0.4, neither of them whole, while 1e30 is already refused as a clock out of range.
    const Row rows[] = {
        {remove(A_FOLDING_SAMPLE_RATE), "ALUFOLDING_SAMPLE_RATE_INVALID"},
        {set(A_FOLDING_SAMPLE_RATE, 0), "ALUFOLDING_SAMPLE_RATE_INVALID"},
        {set(A_FOLDING_SAMPLE_RATE, -25), "ALUFOLDING_SAMPLE_RATE_INVALID"},
        {[](Kit& k, Model& m) { m[k.key(A_FOLDING_SAMPLE_RATE)] = k.str("25"); }, "ALUFOLDING_SAMPLE_RATE_INVALID"},
        {set(A_FOLDING_NUM_CHANNELS, 0), "ALUFOLDING_NUM_CHANNELS_INVALID"},
        {set(A_FOLDING_NUM_CHANNELS, -2), "ALUFOLDING_NUM_CHANNELS_INVALID"},
        {set(A_FOLDING_NUM_CHANNELS, 2.5), "ALUFOLDING_NUM_CHANNELS_INVALID"},
        {set(A_FOLDING_NUM_CHANNELS, 4e9), "ALUFOLDING_NUM_CHANNELS_INVALID"},
        {remove(A_FOLDING_MAX_LATENCY), "ALUFOLDING_LATENCY_CONSTRAINT_INVALID"},
        {set(A_FOLDING_MAX_LATENCY, 2.5), "ALUFOLDING_LATENCY_CONSTRAINT_INVALID"},
        {remove(A_SYNTH_CLOCK_FREQ), "ALUFOLDING_CLOCK_RATE_INVALID"},
        {set(A_SYNTH_CLOCK_FREQ, 0), "ALUFOLDING_CLOCK_RATE_INVALID"},
        {set(A_SYNTH_CLOCK_FREQ, 1e30), "ALUFOLDING_CLOCK_RATE_INVALID"},
        {set(A_SYNTH_CLOCK_FREQ, 1610), "ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE"},
        {set(A_SYNTH_CLOCK_FREQ, 10), "ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE"},
        // A negative bound passes the driver; the folder finds no schedule.
        {set(A_FOLDING_MAX_LATENCY, -3), "ALUFOLDING_EXCEPTION"},
    };
    for (const Row& row : rows) {
        const Raised e = fold(row.change);
        EXPECT_EQ(e.first, row.key);
        // Every placeholder of the text filled.
        EXPECT_EQ(e.text.find('%'), std::string::npos) << e.text;
    }
    const auto e = fold(set(A_SYNTH_CLOCK_FREQ, 1610));
    EXPECT_EQ(e.second, (FENBAException::Params{{"block", "filt"}, {"clockRate", "1610.00"}, {"sampleRate", "25.00"}}));
    EXPECT_EQ(e.text,
              "Block 'filt': the system clock (1610.00 Hz) is not a whole multiple of the folding sample rate "
              "(25.00 Hz).");
    // The subsystem by its design path where it has one; a rate that is not
    // a number as the design holds it.
    const auto named = fold([](Kit& k, Model& m) {
        m[k.key(A_SIMULINK_PATH)] = k.str("top/filt");
        m[k.key(A_FOLDING_SAMPLE_RATE)] = NumberValue::get(-25.0, k.ctx);
    });
    EXPECT_EQ(named.text,
              "Block 'top/filt': the system clock (1600.00 Hz) and the folding sample rate (-25.00 Hz) must be "
              "positive.");
    const auto text = fold([](Kit& k, Model& m) { m[k.key(A_FOLDING_SAMPLE_RATE)] = k.str("fast"); });
    EXPECT_EQ(text.text,
              "Block 'filt': the system clock (1600.00 Hz) and the folding sample rate (fast Hz) must be positive.");
    const auto none = fold(remove(A_FOLDING_SAMPLE_RATE));
    EXPECT_EQ(none.second.at("sampleRate"), "none");
    // A clock out of range by its block and its value, with what is allowed.
    const std::pair<std::function<void(Kit&, Model&)>, std::string> clocks[] = {
        {remove(A_SYNTH_CLOCK_FREQ), "none"},
        {set(A_SYNTH_CLOCK_FREQ, -400), "-400.00"},
        {set(A_SYNTH_CLOCK_FREQ, 1e11), "100000000000.00"},
    };
    // The limit depends on the sample rate: at 25 Hz the highest clock is 2147483647 * 25 =
    // 53687091175 Hz. The 1e11 case would need a factor of 4000000000 and lies above it.
    for (const auto& [change, clock] : clocks)
        EXPECT_EQ(fold(change).text, "Block 'filt': the system clock (" + clock +
                                         " Hz) must be positive and at most 2147483647 times the folding sample "
                                         "rate (25.00 Hz).");
    // A count or a bound beyond what the folder takes, by the block and the
    // value given, with what is allowed.
    const std::pair<std::function<void(Kit&, Model&)>, std::string> counts[] = {
        {remove(A_FOLDING_NUM_CHANNELS), "none"},
        {set(A_FOLDING_NUM_CHANNELS, -2), "-2"},
        {set(A_FOLDING_NUM_CHANNELS, 2.5), "2.5"},
        {set(A_FOLDING_NUM_CHANNELS, 4294967297.0), "4294967297"},
    };
    // 4294967297 is 2^32 + 1, which would become a valid count of 1 if it were cut to 32 bits
    // before the check. The message must also show the number as given, without the two fixed
    // decimals that the rates have.
    for (const auto& [change, count] : counts)
        EXPECT_EQ(fold(change).text, "Block 'filt': the channel count of the folded subsystem (" + count +
                                         ") must be a whole number from 1 to 2147483647.");
    const std::pair<std::function<void(Kit&, Model&)>, std::string> latencies[] = {
        {remove(A_FOLDING_MAX_LATENCY), "none"},
        {set(A_FOLDING_MAX_LATENCY, 2.5), "2.5"},
        {set(A_FOLDING_MAX_LATENCY, -3e9), "-3000000000"},
    };
    // -3e9 lies below the smallest int and is stopped here by the driver, unlike the -3 in the
    // table above, which fits an int and gets as far as the folder.
    for (const auto& [change, bound] : latencies)
        EXPECT_EQ(fold(change).text, "Block 'filt': the latency constraint of the folded subsystem (" + bound +
                                         ") must be a whole number from -2147483648 to 2147483647.");
    EXPECT_EQ(fold(set(A_FOLDING_NUM_CHANNELS, 0)).second,
              (FENBAException::Params{{"block", "filt"}, {"channels", "0"}}));
    // The channel count is the subsystem's own setting: checked before the
    // preparation looks at the design (several channels need a packet
    // begin, which a design of one channel need not have).
    for (const double channels : {0.0, -1.0, 1.5}) {
        // Takes the packet begin off the input block, both the attribute and its wire, so the
        // design itself gives the preparation something to object to. Getting the channel count's
        // key nonetheless shows that the count is checked first.
        const auto count = fold([channels](Kit& k, Model& m) {
            m[k.key(A_FOLDING_NUM_CHANNELS)] = NumberValue::get(channels, k.ctx);
            Block& cin = *m.getBlock(k.str("cin"));
            cin[k.key(A_PORT_PACKET_BEGIN)] = ValueRefBase<Value>();
            delete cin.getWire(k.key(A_WIRE_PACKET_BEGIN));
        });
        EXPECT_EQ(count.first, "ALUFOLDING_NUM_CHANNELS_INVALID") << channels << ": " << count.text;
    }
    // The folder's message: its exception's text.
    EXPECT_NE(fold(set(A_FOLDING_MAX_LATENCY, -3)).second.at("exceptionMessage").find("latency constraint"),
              std::string::npos);
}

TEST_F(FoldingStep, FactorOnTheSubsystemAndItsAncestryAndTheClockOnRequest) {
    SetFeatureBoolean("FolderTesting", true);
    const auto e = fold([](Kit& k, Model& m) {
        // 1599.99999999 / 25 = 63.9999999996, which must be taken as 64. The same inexact clock
        // has to appear as a plain 1600 in the file read below.
        m[k.key(A_SYNTH_CLOCK_FREQ)] = NumberValue::get(1599.99999999, k.ctx);
        m[k.key(A_FOLDING_PAD_INPUTS)] = k.key(A_TRUE);
    });
    // Features are set outside the fixture and would otherwise carry over into later tests. fold()
    // returns the driver's errors instead of throwing them, so this line is reached even when
    // folding fails, and it stands before the checks.
    ClearFeatures();
    EXPECT_EQ(e.first, "");
    // The factor 64 on the folded (wide) model and every model above it.
    int marked = 0;
    for (const Model& model : kit->design) {
        const std::string name = model.getName()->toString();
        // The generated machine models are left out first, by name, so that the name test on the
        // next line cannot pick them up; the marks are expected only on the models around them.
        if (name.find("_folded") != std::string::npos) continue;
        if (name != "filt" && name != "top" && name.find("filt_coreOps") == std::string::npos) continue;
        EXPECT_EQ(model[kit->key(A_FOLDING_FOLDING_FACTOR)], kit->num(64)) << name;
        EXPECT_EQ(model[kit->key(A_FOLDING_PAD_INPUTS)], kit->key(A_TRUE)) << name;
        ++marked;
    }
    // Keeps the loop from passing without having checked anything: filt, top and two models with
    // filt_coreOps in their names must have been visited.
    EXPECT_EQ(marked, 4);
    EXPECT_EQ(testsupport::readFile("target_fmax"), "1600");
    // Without folding marks nothing is prepared.
    const auto unmarked = fold([](Kit& k, Model& m) { m[k.key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)] = k.key(A_FALSE); });
    EXPECT_EQ(unmarked.first, "");
    // The marked run above leaves models with this name in the design, so its absence shows that
    // the preparation was skipped altogether and did not merely end without an error.
    EXPECT_EQ(kit->design.getModel(kit->str("filt_coreOps")), nullptr);
}

// The FIR subsystem instantiated twice, each instance on inputs of its own:
// folded once, and both reference blocks name the one folded subsystem;
// also where the subsystem lies in a model that is itself instantiated
// twice. Instances that type the subsystem differently are refused, naming
// it and them, before anything changes.
TEST_F(FoldingStep, ASubsystemOfTwoInstancesIsFoldedOnceForBoth) {
    const NumTypeSpec narrower = NumTypeSpec::sfixed(4, 10);
    enum class Layout { Siblings, Nested };
    // Makes a change for fold() that adds a second instance, filtB, beside the existing filtRef.
    // The design text is written to the caller's string, which is captured by reference and must
    // outlive the fold() call.
    const auto twice = [](Layout layout, const NumTypeSpec* data, std::string& before) {
        return [=, &before](Kit& k, Model& filt) {
            Subsystem s;
            // The design is already finished at this point, so the parts that addInstance() works
            // from are gathered again from its models: the top, the model to instantiate and the
            // data wire of the input block.
            s.top = &k.model("top");
            s.filt = &filt;
            s.data = {filt.getBlock(k.str("cin"))->getWire(k.num(0))};
            if (layout == Layout::Nested) {
                // The first reference names a model that holds the subsystem.
                Model& outer = k.model("outer");
                Block& in = k.block(outer, "in", A_INPUT_BLOCK);
                Block& inner = k.block(outer, "inner", A_MODEL_BLOCK);
                inner.setParam(k.key(A_MODEL_NODE), filt);
                Block& out = k.block(outer, "out", A_OUTPUT_BLOCK);
                Block& first = *s.top->getBlock(k.str("filtRef"));
                // The new outer model copies the input and output counts of filtRef and passes
                // each one straight through to the inner reference. That lets filtRef be pointed
                // at outer below while its own wiring in top stays as it is.
                for (int n = 0; n < static_cast<int>(first.port_size()); ++n) k.connect(k.wire(in, k.num(n)), inner, n);
                for (int n = 0; n < static_cast<int>(first.size()); ++n) k.connect(k.wire(inner, k.num(n)), out, n);
                first.setParam(k.key(A_MODEL_NODE), outer);
                // Makes filtB an instance of outer too. The subsystem then has a single reference
                // block, inner, but is reached along two paths, top/filtRef/inner and
                // top/filtB/inner.
                s.filt = &outer;
            }
            addInstance(k, s, "filtB", data);
            // Taken last, with the second instance in place, so that the comparison for the
            // refused rows covers only what the driver does.
            before = k.xml();
        };
    };
    const struct {
        const char* name;
        Layout layout;
        const NumTypeSpec* data;
        std::string instances;  // refused: the instances the message names, in block order
    } rows[] = {
        {"siblings", Layout::Siblings, nullptr, ""},
        {"nested", Layout::Nested, nullptr, ""},
        {"siblings typed differently", Layout::Siblings, &narrower, "'top/filtB', 'top/filtRef'"},
        {"nested typed differently", Layout::Nested, &narrower, "'top/filtB/inner', 'top/filtRef/inner'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string before;
        const Raised e = fold(twice(row.layout, row.data, before));
        const Model& filt = kit->model("filt");
        // A row that lists instances expects a refusal. The design must then equal its earlier
        // text exactly, which means the instances are compared before any preparation writes to
        // the design.
        if (!row.instances.empty()) {
            EXPECT_EQ(e.first, "ALUFOLDING_SHARED_INSTANCES_DIFFER") << e.text;
            EXPECT_EQ(e.second, (FENBAException::Params{{"model", "filt"}, {"instances", row.instances}}));
            EXPECT_EQ(e.text.find('%'), std::string::npos) << e.text;
            EXPECT_EQ(kit->xml(), before);
            continue;
        }
        ASSERT_EQ(e.first, "") << e.text;
        // The model that the references in top should still name after folding: outer in the
        // nested layout, where filt is referenced one level further down, and filt itself
        // otherwise.
        const Model& named = row.layout == Layout::Nested ? kit->model("outer") : filt;
        for (const char* reference : {"filtRef", "filtB"})
            EXPECT_EQ(kit->model("top").getBlock(kit->str(reference))->getParam(kit->key(A_MODEL_NODE)), named.value())
                << reference;
        EXPECT_TRUE(valueAs<const NumberValue>(filt[kit->key(A_FOLDING_LATENCY)]).valid());
        // Counts the generated machines over the whole design. Folding once per instance would
        // give two, so exactly one shows that the instances share it; the same loop checks that no
        // _standIn model is left behind.
        int machines = 0;
        for (const Model& model : kit->design) {
            const std::string name = model.getName()->toString();
            EXPECT_EQ(name.find("_standIn"), std::string::npos) << name;
            if (name.find("_folded") != std::string::npos) ++machines;
        }
        EXPECT_EQ(machines, 1);
    }
}

}  // namespace
}  // namespace foldertest
