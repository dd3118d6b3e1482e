// The design-file S-function in models the harness compiles and runs: its
// ports shaped from the design file, and its steps on the example designs
// against model generation's model of the same file run directly, cycle by
// cycle.
#include "aux_fixture.h"
#include "generated_model.h"

#include <simulation/execution_model.h>
#include <testsupport/random.h>
#include <testsupport/tempdir.h>
#include <unitcore/boundary.h>
#include <unitcore/messages.h>

#include <gmpxx.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string designFile(const std::string& name) { return std::string(DESIGNS_DIR) + "/" + name; }

// One line of the harness's model text, ending in a newline so that further lines can be appended.
// The file name goes between single quotes as it is, so it must not contain one.
std::string fromFile(const std::string& file, const std::string& block = "top/F") {
    return "block " + block + " S-Function FunctionName='ipfilesim' Parameters={'" + file + "'}\n";
}

// Wraps the name in a std::string so that comparisons look at the text and not at the pointer.
std::string typeName(SimStruct* S, DTypeId id) { return ssGetDataTypeName(S, id); }

class Ipfilesim : public AuxHarness {};

// For the tests that look at ports, warnings and errors from sizing alone; they connect no
// stimulus and expect no steps.
const std::string kCompileOnly = "model top FixedStep=1\noption RunMode='compile'\n";

// ---------------------------------------------------------------- ports

TEST_F(Ipfilesim, InputsTakeTheWireTypesOfTheTopModel) {
    testsupport::TempDir dir;
    // The log must be open and logging on before the run, because the message is written while the
    // input ports are being shaped.
    ASSERT_TRUE(umbrel_open_log_file(dir.file("log")));
    mip_set_logging(true);
    auto m = build(kCompileOnly + fromFile(designFile("ports_in.xml")));
    m->run();
    // Logging ends and the file is closed before its content is compared below.
    mip_set_logging(false);
    umbrel_close_log_file();
    SimStruct* S = m->simStruct("top/F");
    ASSERT_EQ(3, ssGetNumInputPorts(S));
    EXPECT_EQ(0, ssGetNumOutputPorts(S));
    const struct {
        const char* type;
        int width;
    } rows[] = {{"sfix16_En8", 1}, {"uint8", 4}, {"single", 1}};
    // The middle row is the vector: its width of 4 is the number of elements, while the log line
    // further down gives the 8 bits of one element.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rows[k].type, typeName(S, ssGetInputPortDataType(S, k))) << "input " << k;
        EXPECT_EQ(rows[k].width, ssGetInputPortWidth(S, k)) << "input " << k;
        EXPECT_EQ(COMPLEX_NO, ssGetInputPortComplexSignal(S, k)) << "input " << k;
        EXPECT_TRUE(ssGetInputPortDirectFeedThrough(S, k)) << "input " << k;
    }
    // One line, for the vector: its port and its element's bits.
    EXPECT_EQ("Set port 1 to width 8\n", testsupport::readFile(dir.file("log")));
}

// Both sides of the block are checked, since inputs and outputs take their data type through the
// same shapeOf but are set by separate functions.
TEST_F(Ipfilesim, FloatsOtherThanSingleAreDouble) {
    auto m = build(kCompileOnly + fromFile(designFile("ports_out.xml")));
    m->run();
    SimStruct* S = m->simStruct("top/F");
    ASSERT_EQ(2, ssGetNumOutputPorts(S));
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(SS_DOUBLE, ssGetOutputPortDataType(S, k)) << "output " << k;  // 64 and 20 bits
        EXPECT_EQ(SS_DOUBLE, ssGetInputPortDataType(S, k)) << "input " << k;
    }
}

TEST_F(Ipfilesim, TheLastHdlRootShapesThePorts) {
    // The path as a Windows user writes it.
    std::string file = designFile("two_roots.xml");
    // Turns every separator into a backslash, which the block must turn back before it opens the
    // file. The absence of warnings at the end shows that it was found.
    std::replace(file.begin(), file.end(), '/', '\\');
    auto m = build(kCompileOnly + fromFile(file));
    m->run();
    SimStruct* S = m->simStruct("top/F");
    ASSERT_EQ(2, ssGetNumInputPorts(S));  // "beta", after "alpha"
    ASSERT_EQ(1, ssGetNumOutputPorts(S));
    EXPECT_EQ("sfix8_En2", typeName(S, ssGetInputPortDataType(S, 0)));
    EXPECT_EQ("ufix5", typeName(S, ssGetInputPortDataType(S, 1)));
    EXPECT_EQ("ufix5", typeName(S, ssGetOutputPortDataType(S, 0)));
    EXPECT_TRUE(host.warnings().empty());
}

// Separates two ways to end up without ports: a file that is read but has no HDL root, which is no
// cause for a warning, and a path that yields no design. The last row is a directory, where
// opening the stream may succeed and only reading fails, so the block has to look at the stream
// again after parsing.
TEST_F(Ipfilesim, NoTopModelOrNoFileGivesNoPorts) {
    const struct {
        std::string file;
        bool warned;
    } rows[] = {{designFile("no_root.xml"), false}, {designFile("absent.xml"), true}, {DESIGNS_DIR, true}};
    for (const auto& row : rows) {
        // The host outlives the loop's models, so the warnings of the previous row must go before
        // this one is judged.
        host.clearTranscript();
        auto m = build(kCompileOnly + fromFile(row.file));
        m->run();
        SimStruct* S = m->simStruct("top/F");
        EXPECT_EQ(0, ssGetNumInputPorts(S)) << row.file;
        EXPECT_EQ(0, ssGetNumOutputPorts(S)) << row.file;
        if (row.warned)
            EXPECT_EQ(std::vector<std::string>{"The design file '" + row.file + "' of 'top/F' cannot be read."},
                      host.warnings());
        else
            EXPECT_TRUE(host.warnings().empty()) << row.file;
    }
}

// A dialog value that is no text names no file: it is refused with the
// value, not taken for a file of no name.
TEST_F(Ipfilesim, ADesignFileGivenAsNoTextIsRefused) {
    // A number and a cell holding text both fail the character test in readDesign. The second
    // shows that text inside a cell does not count as text, and that the message names the kind of
    // value when it cannot show it.
    for (const auto& [value, shown] : {std::pair<const char*, const char*>{"42", "42"}, {"{'a.xml'}", "[cell]"}}) {
        auto m = build(kCompileOnly + "block top/F S-Function FunctionName='ipfilesim' Parameters={" + value + "}\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), std::string("top/F: Block 'top/F': its design file is ") + shown +
                                                  "; it takes the path of a design XML file as text.")
            << value;
        // The refusal comes before any attempt to open a file, so no second complaint follows.
        EXPECT_TRUE(host.warnings().empty()) << value;
    }
}

// The tests' stand-in for the control block names a design file it cannot
// read and why.
TEST_F(Ipfilesim, TheStandInNamesADesignFileItCannotRead) {
    for (const std::string& file : {std::string(""), designFile("absent.xml")}) {
        // The block itself names a readable design, so the error can only come from the control
        // row, whose file is the one under test.
        auto m = build("model top FixedStep=1 StopTime=1\n" + fromFile(designFile("mac.xml")) +
                       control("{'design','top/F','" + file + "','mac'}"));
        EXPECT_EQ(errorOf([&] { m->run(); }),
                  "top/Control: cannot read the design file '" + file + "': No such file or directory")
            << file;
    }
}

TEST_F(Ipfilesim, AnotherParameterCountReadsNothing) {
    // The absent file is the probe: if the block went on to read it in spite of the wrong
    // parameter count, there would be a warning. Sizing must return right after comparing the
    // counts, ahead of readDesign.
    auto m = build(kCompileOnly + "block top/F S-Function FunctionName='ipfilesim' Parameters={'" +
                   designFile("absent.xml") + "',1}\n");
    EXPECT_NE("", errorOf([&] { m->run(); }));
    EXPECT_TRUE(host.warnings().empty());  // the file was not even looked for
}

TEST_F(Ipfilesim, APortTooWideIsTheBlocksError) {
    auto m = build(kCompileOnly + fromFile(designFile("wide.xml")));
    // The expected text is composed from the message identifier and its arguments, so the test
    // pins which error is raised and with which values: 3000 bits against a limit of 2080. The
    // prefix is the path of the failing block.
    EXPECT_EQ("top/F: " +
                  FENBAException("OUTPUT_BITWIDTH_EXCEEDED", {{"block", "top/F"}, {"width", "3000"}, {"limit", "2080"}})
                      .getMessage(),
              errorOf([&] { m->run(); }));
}

// ---------------------------------------------------------------- steps

// The design model made by model generation in a context of the test's own
// and run directly: by its execution model's groups (on a page of its own)
// when it has one, else by its own Execute on bound buffers. One row of the
// outputs' stored integers per cycle, in decimal.
class DirectRun {
public:
    // Requires a design with one input unit and one output unit: with more, the loop would keep
    // the last of each and step would ignore the rest. The model is made before its boundary units
    // are asked for, and storage or buffers are set up before the first step.
    DirectRun(const std::string& file, const std::string& name) : mMade(generateModel(file, name)) {
        CModel& model = *mMade.model;
        model.Make("");
        for (CInOutBase* unit : model.getBoundaryUnits()) (unit->isInput() ? mIn : mOut) = unit;
        mInputs.assign(static_cast<size_t>(mIn->countBoundaryPorts()), 0);
        mOutputs.assign(static_cast<size_t>(mOut->countBoundaryPorts()), 0);
        mEngine = model.getExecutionModel();
        if (mEngine) {
            // A label of its own keeps this run's state apart from that of the block simulating
            // the same design.
            mEngine->initStorage("direct", simulation::ExecutionModel::getUniqueSimLabel());
        } else {
            model.Reset();
            // The model keeps these addresses, so the two vectors must not change size from here
            // on. Without an engine the units must be of the CGPBase kind, as there are no valid
            // and channel buffers here.
            static_cast<CGPBase*>(mIn)->SetValuePtr(mInputs.data());
            static_cast<CGPBase*>(mOut)->SetValuePtr(mOutputs.data());
        }
    }

    bool hasEngine() const { return mEngine != nullptr; }
    // The value the block is expected to write to its latency parameter.
    int latency() const { return mMade.model->inputToOutputLatency(true, nullptr); }
    int inputs() const { return static_cast<int>(mInputs.size()); }

    // Advances the model by one cycle and returns its outputs. State carries over from call to
    // call, so rows must be given in order and once each. A row must hold one value per input
    // port; a longer one would run past the bound buffer.
    std::vector<std::string> step(const std::vector<long>& inputs) {
        std::vector<std::string> shown;
        if (!mEngine) {
            std::copy(inputs.begin(), inputs.end(), mInputs.begin());
            // Execute reads mInputs and fills mOutputs through the addresses bound in the
            // constructor.
            mMade.model->Execute();
            for (const std::int64_t v : mOutputs) shown.push_back(std::to_string(v));
            return shown;
        }
        simulation::InOutLocations* in = mEngine->getInOut(mIn->getGroupName());
        simulation::InOutLocations* out = mEngine->getInOut(mOut->getGroupName());
        mpz_class v;
        for (size_t k = 0; k < inputs.size(); ++k) {
            v = inputs[k];
            mEngine->write(in, static_cast<std::uint32_t>(k), v.get_mpz_t());
        }
        // Same order as in the port maps: inputs written, input group executed, output group
        // executed, and only then outputs read.
        mEngine->executeSteps(in);
        mEngine->executeSteps(out);
        for (int k = 0; k < mOut->countBoundaryPorts(); ++k) {
            mEngine->read(out, static_cast<std::uint32_t>(k), v.get_mpz_t());
            const CFuncUnit::Port& port = mOut->getBoundaryPort(k);
            // A signed output is read as its bit pattern and needs its sign restored. At width 8
            // the value 251 has bit 7 set and becomes 251 - 256 = -5; 100 has it clear and stays.
            if (port.isSigned() && mpz_tstbit(v.get_mpz_t(), static_cast<mp_bitcnt_t>(port.getWidth() - 1)))
                v -= mpz_class(1) << port.getWidth();
            shown.push_back(v.get_str());
        }
        return shown;
    }

private:
    fsdk::ContextMgr mScope;  // first: the model is made in it
    // Owns the model that mIn, mOut and mEngine point into.
    GeneratedModel mMade;
    CInOutBase* mIn = nullptr;
    CInOutBase* mOut = nullptr;
    // Used only without an engine for values, but their sizes are set in both cases.
    std::vector<std::int64_t> mInputs, mOutputs;
    simulation::ExecutionModel* mEngine = nullptr;
};

// A design file and what the tests need to feed it. The three input vectors run in parallel, one
// entry per block input: "sfix8_En5" goes with 8 bits and signed. A mismatch would produce stimuli
// that do not fit the port's type.
struct Example {
    const char* file;
    const char* model;
    std::vector<std::string> inputTypes;  // Simulink names
    std::vector<int> inputBits;
    std::vector<bool> inputSigned;
    // Which of the two ways of stepping the design is meant to cover; checked against the model,
    // so that a change there does not silently leave one untested.
    bool hasEngine;
};

// Tests pick entries by index, the first for its two inputs and two outputs and the third for its
// three and three, so new examples belong at the end. The second is the one without an engine and
// takes the path through Execute.
const Example kExamples[] = {
    {"polynomial.xml", "top", {"sfix8_En5", "ufix6"}, {8, 6}, {true, false}, true},
    {"polynomial_notbitaccurate.xml", "top", {"sfix8_En5", "ufix6"}, {8, 6}, {true, false}, false},
    {"mac.xml", "mac", {"sfix8_En4", "sfix12_En10", "ufix8_En3"}, {8, 12, 8}, {true, true, false}, true},
};

constexpr int kSteps = 60;

// Stimuli of the input types, edge-biased: one row per step.
std::vector<std::vector<long>> stimuli(const Example& example, unsigned long seed) {
    // The same seed must give the same rows, because the direct run and the block are fed from one
    // table and failures should be repeatable.
    testsupport::RandomOperands random(seed);
    std::vector<std::vector<long>> rows(kSteps);
    mpz_class v;
    for (auto& row : rows)
        for (size_t k = 0; k < example.inputBits.size(); ++k) {
            const unsigned w = static_cast<unsigned>(example.inputBits[k]);
            random.signedOperand(v.get_mpz_t(), w);
            // Takes the signed value modulo 2^w, rounding down, so the result is never negative.
            // With w = 6, -1 becomes 63 and -32 becomes 32, while 5 stays 5; the edges of the
            // signed range land on useful unsigned patterns.
            if (!example.inputSigned[k]) mpz_fdiv_r_2exp(v.get_mpz_t(), v.get_mpz_t(), w);
            row.push_back(v.get_si());
        }
    return rows;
}

// ipfilesim fed by one stimulus per input, one recorder per output.
std::string exampleModel(const Example& example, const std::vector<std::vector<long>>& rows, int outputs,
                         const std::string& controlRows) {
    // With a fixed step of 1, times 0 to kSteps - 1 make kSteps steps: a stop time of 59 gives 60,
    // one for each stimulus row.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(kSteps - 1) + "\n" +
                       fromFile(designFile(example.file)) + "settable top/F latency\n";
    for (size_t k = 0; k < example.inputTypes.size(); ++k) {
        std::string stored;
        // Transposes the table: rows are cycles, but each stimulus block wants the whole sequence
        // of its one input.
        for (const auto& row : rows) stored += (stored.empty() ? "" : " ") + std::to_string(row[k]);
        const std::string name = "top/X" + std::to_string(k);
        // Ports count from 1 in the model text, hence k + 1 for stimulus k.
        text += "block " + name + " Stimulus OutType='" + example.inputTypes[k] + "' SampleTime=1 Stored=[" + stored +
                "]\nline " + name + ":1 -> top/F:" + std::to_string(k + 1) + "\n";
    }
    for (int k = 0; k < outputs; ++k) {
        const std::string name = "top/R" + std::to_string(k);
        text += "block " + name + " Recorder\nline top/F:" + std::to_string(k + 1) + " -> " + name + ":1\n";
    }
    // The control block comes last, which AModelWithoutAControlBlockIsTheBlocksError relies on
    // when it cuts the text off there.
    return text + AuxHarness::control(controlRows);
}

TEST_F(Ipfilesim, ExampleDesignsStepAsTheirModelsRunDirectly) {
    // Raised for each example, so the designs do not share one stimulus sequence.
    unsigned long seed = 11;
    for (const Example& example : kExamples) {
        SCOPED_TRACE(example.file);
        DirectRun direct(designFile(example.file), example.model);
        ASSERT_EQ(example.hasEngine, direct.hasEngine());
        const std::vector<std::vector<long>> rows = stimuli(example, seed++);
        std::vector<std::vector<std::string>> expected;
        // The direct run goes through all cycles before the block's model is built; its results
        // are the reference for the recorders.
        for (const auto& row : rows) expected.push_back(direct.step(row));
        const int outputs = static_cast<int>(expected.front().size());

        // The control row names the same file and model as the direct run, so both sides simulate
        // the same design.
        auto m = build(exampleModel(example, rows, outputs,
                                    "{'design','top/F','" + designFile(example.file) + "','" + example.model + "'}"));
        m->run();
        for (int k = 0; k < outputs; ++k) {
            const std::vector<slhost::RecordedSample>& recorded = m->recorded("top/R" + std::to_string(k));
            ASSERT_EQ(static_cast<size_t>(kSteps), recorded.size()) << "output " << k;
            for (int n = 0; n < kSteps; ++n)
                ASSERT_EQ(expected[static_cast<size_t>(n)][static_cast<size_t>(k)],
                          recorded[static_cast<size_t>(n)].stored.at(0))
                    << "output " << k << ", cycle " << n;
        }
        // Not just zeros: the design computes something from its inputs.
        EXPECT_NE(std::vector<std::string>(static_cast<size_t>(outputs), "0"), expected.back());
        // The latency once, at time 0.
        std::vector<std::string> latencies;
        // Collects every write to the parameter, not just the last one, so a block that set it on
        // each step would fail the comparison with a single entry.
        for (const slhost::ParamChange& change : m->setParamHistory())
            if (change.object == "top/F" && change.parameter == "latency") latencies.push_back(change.value);
        EXPECT_EQ(std::vector<std::string>{std::to_string(direct.latency())}, latencies);
    }
}

// The control object keeps the storage index of the run; without one the
// block's page starts afresh all the same.
TEST_F(Ipfilesim, WithoutAControlObjectTheBlockStillRuns) {
    const Example& example = kExamples[2];
    DirectRun direct(designFile(example.file), example.model);
    const std::vector<std::vector<long>> rows = stimuli(example, 3);
    auto m = build(
        exampleModel(example, rows, 3, "{'nocontrol'},{'design','top/F','" + designFile(example.file) + "','mac'}"));
    // All three outputs are wired to recorders, as the design has them, but only the first is
    // compared here.
    m->run();
    const std::vector<slhost::RecordedSample>& recorded = m->recorded("top/R0");
    // The direct model is stepped inside the loop, once per cycle and in order, so it stays level
    // with the recorded sample it is compared to.
    for (int n = 0; n < kSteps; ++n)
        ASSERT_EQ(direct.step(rows[static_cast<size_t>(n)])[0], recorded[static_cast<size_t>(n)].stored.at(0))
            << "cycle " << n;
}

TEST_F(Ipfilesim, BlocksWithoutTheirModelWriteNothing) {
    const Example& example = kExamples[0];
    // The control rows hold options but no design, so the block finds no model. Its ports still
    // come from the design file, which is why stimuli and recorders can be connected.
    auto m = build(exampleModel(example, stimuli(example, 5), 2, "{'options',100,'.',0,0}"));
    m->run();
    for (const slhost::RecordedSample& s : m->recorded("top/R0")) EXPECT_EQ("0", s.stored.at(0));
    // The step returns before it sets the latency, so the parameter must be untouched as well as
    // the outputs.
    EXPECT_TRUE(m->setParamHistory().empty());
}

TEST_F(Ipfilesim, AModelWithoutAControlBlockIsTheBlocksError) {
    const Example& example = kExamples[0];
    std::string text = exampleModel(example, stimuli(example, 5), 2, "");
    // Cuts the control block off the end of the text and leaves the rest of the model as in the
    // other tests.
    text = text.substr(0, text.find("block top/Control"));
    auto m = build(text);
    EXPECT_EQ("top/F: The block 'top/F' needs a control block in its model.", errorOf([&] { m->run(); }));
}

TEST_F(Ipfilesim, AModelOfAnotherInterfaceIsRefused) {
    const Example& example = kExamples[0];
    // The block's ports come from the polynomial design, its model from the other file. The port
    // counts are compared before any widths, so the message is about 2 and 2 against 3 and 3 and
    // not about a single port.
    auto m = build(
        exampleModel(example, stimuli(example, 5), 2, "{'design','top/F','" + designFile("mac.xml") + "','mac'}"));
    EXPECT_EQ(
        "top/F: The design file of 'top/F' does not describe the interface of its model 'mac': the block has "
        "2 inputs and 2 outputs, the model 3 and 3.",
        errorOf([&] { m->run(); }));
}

// With automatic test benches, every step leaves one record of each unit's
// group: the inputs as the stimuli gave them.
TEST_F(Ipfilesim, AutomaticTestBenchesRecordEveryStep) {
    testsupport::TempDir dir;
    const Example& example = kExamples[0];
    const std::vector<std::vector<long>> rows = stimuli(example, 9);
    auto m = build(exampleModel(
        example, rows, 2,
        "{'options',100,'" + dir.path() + "',1,0},{'design','top/F','" + designFile(example.file) + "','top'}"));
    m->run();
    std::string expected;
    // Builds the whole file: a line for each step, the inputs in port order, and a space after
    // each value including the last. The first step of a row starting -5, 63 would read "-5 63 "
    // before its line break.
    for (const auto& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            // Each value as one 32-bit word in decimal, as it was written.
            expected += std::to_string(row[k]) + " ";
        }
        expected += "\n";
    }
    // Compares the complete content, so a missing, doubled or reordered record fails as surely as
    // a wrong value. Each record is written by inputToEngine after the group has executed.
    EXPECT_EQ(expected, testsupport::readFile(dir.file("top_in.stm")));
}

}  // namespace
