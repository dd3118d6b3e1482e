// The model-driving S-functions in models: sAnyModel running a storage model
// of the framework, what each drives into its model step by step, its logs
// and errors; sRateMix's hits in both tasking modes; sCapture's report.
#include "Formats.h"
#include "RecordedBlock.h"
#include "harness_fixture.h"

#include <testsupport/tempdir.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using blocktest::doublePort;
using blocktest::Mpz;
using blocktest::Port;
using blocktest::RecordedBlock;
using blocktest::simulinkPort;
using modeltest::fixed_port;

std::string const kTestModels = TEST_MODEL_DIR;

class ModelBlocks : public Harness {
protected:
    // Transcript lines of the test models' calls.
    std::vector<std::string> calls() const
    {
        // Comparing rfind(prefix, 0) with 0 is a starts-with test. Other transcript lines are
        // dropped and the order is kept, so a test can compare whole call sequences.
        std::vector<std::string> all;
        for (std::string const& l : lines(""))
            if (l.rfind("outputs ", 0) == 0 || l.rfind("update ", 0) == 0)
                all.push_back(l);
        return all;
    }
};

// A Simulink signal into a block value: stimulus, boundary block.
std::string source(std::string const& name, std::string const& stimulus)
{
    // For the name A this gives a stimulus top/SA, a boundary block top/A and the line joining
    // them. Each piece ends in a newline so that the caller can append more model text. The caller
    // also has to create the RecordedBlock for top/A.
    return "block top/S" + name + " Stimulus " + stimulus + "\n" + "block top/" + name +
           " S-Function FunctionName='sPerimeter' externalType='' iofile=''\n" + "line top/S" + name + ":1 -> top/" +
           name + ":1\n";
}

// no_feedthrough marks an input that the outputs call does not need; the Probe's second input uses
// it to show when such a value arrives.
Port ufix8(bool no_feedthrough = false)
{
    Port p = fixed_port(false, 8, 0);
    p.no_feedthrough = no_feedthrough;
    return p;
}

TEST_F(ModelBlocks, RunsAStorageModelThroughTheFramework)
{
    // A three-stage delay between two block-value formats, fed from a
    // Simulink fixed-point signal and read back as one.
    Port const f1 = fixed_port(true, 4, 4), f2 = fixed_port(true, 6, 2);
    testsupport::RandomOperands random(3);
    // Twenty signed 12-bit values, one for each step from 0 to the stop time 19, matching the
    // stimulus type sfix12_En4. Changing the count means changing StopTime too.
    std::vector<Mpz> const x = blocktest::operands(random, true, 12, 20);
    RecordedBlock in("top/In", {}, {simulinkPort()}, {f1});
    // The names pair by position with the Parameters list in the model text, so "pipeline" is the
    // 3 that the expected delay rests on. The last argument declares that the block has no
    // feedthrough: its output depends on earlier steps only.
    RecordedBlock delay("top/M", {"use_ena", "use_sclr", "use_init", "reset_value", "ClockPhase", "pipeline"}, {f1},
                        {f2}, {f1}, false);
    delay.model("NorvaneStorage", "Delay", MODEL_LIBRARY_DIR);
    RecordedBlock out("top/Out", {}, {f2}, {simulinkPort()});
    auto m = model("model top FixedStep=1 StopTime=19\n" +
                   source("In", "SampleTime=1 OutType='sfix12_En4' " + blocktest::storedCell(x)) +
                   "block top/M S-Function FunctionName='sAnyModel' Parameters={'off','off','off',0,'',3}\n"
                   "block top/Out S-Function FunctionName='sPerimeter' externalType='Simulink Fixed Point Type' "
                   "iofile=''\n"
                   "block top/R Recorder\n"
                   "line top/In:1 -> top/M:1\n"
                   "line top/M:1 -> top/Out:1\n"
                   "line top/Out:1 -> top/R:1\n");
    m->run();
    auto const& recorded = m->recorded("top/R");
    // Stops the test on a length mismatch, since the loop would otherwise index past the recorded
    // rows.
    ASSERT_EQ(recorded.size(), x.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        // Stays zero for steps 0 to 2, while the delay still holds its reset content. Step 3
        // expects x[0] and step 19 expects x[16], so the last three inputs never reach the
        // recorder.
        Mpz expected;
        // The two conversions follow the signal's path: into f1 at the boundary block, then into
        // f2 in the delay. Going to f2 in one step could give another result, because the first
        // conversion may already have changed the value.
        if (k >= 3)
            expected = blocktest::quantise(blocktest::quantise(x[k - 3], 4, f1), 4, f2);
        EXPECT_EQ(recorded[k].stored.at(0), blocktest::decimal(expected)) << "step " << k;
    }
}

TEST_F(ModelBlocks, FeedsTheModelAsItsRecordSays)
{
    struct Case {
        bool feedthrough;
        // With feedthrough, the first outputs call shows 1 0 0: input 2 already carries 10 but is
        // handed over only for the update, which shows 1 10 0. The next outputs call therefore
        // still sees the old 10, and its update brings 20. Without feedthrough, outputs receives
        // no inputs at all, while the updates are the same.
        std::vector<std::string> calls;
    };
    // Input 2 is needed by the update only; input 3 is not connected.
    Case const cases[] = {
        {true, {"outputs in=1 0 0 out=0", "update in=1 10 0", "outputs in=2 10 0 out=0", "update in=2 20 0"}},
        {false, {"outputs in=[] out=0", "update in=1 10 0", "outputs in=[] out=0", "update in=2 20 0"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.feedthrough);
        // The host lives for the whole test, so without this the second case would also find the
        // calls of the first.
        host.clearTranscript();
        RecordedBlock a("top/A", {}, {simulinkPort()}, {ufix8()});
        RecordedBlock b("top/B", {}, {simulinkPort()}, {ufix8()});
        // Three inputs are declared but the model text connects only two; the third reads as 0 in
        // each expected line.
        RecordedBlock probe("top/M", {}, {ufix8(), ufix8(true), ufix8()}, {ufix8()}, {}, c.feedthrough);
        probe.model("BlockSetTestModels", "Probe", kTestModels);
        model("model top FixedStep=1 StopTime=1\n" + source("A", "SampleTime=1 OutType='ufix8' Stored=[1 2]") +
              source("B", "SampleTime=1 OutType='ufix8' Stored=[10 20]") +
              "block top/M S-Function FunctionName='sAnyModel'\n"
              "block top/T Terminator\n"
              "line top/A:1 -> top/M:1\n"
              "line top/B:1 -> top/M:2\n"
              "line top/M:1 -> top/T:1\n")
            ->run();
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(ModelBlocks, LogsTheFlaggedOutputsToTheirFiles)
{
    // The block gets the bare name 'p.log' while the test looks for it in dir, so relative names
    // have to resolve there during the runs.
    testsupport::TempDir dir(true);
    struct Case {
        char const* logOutputs;
        // Logging needs both consents, the block's logOutputs parameter and the peer's
        // log_outputs; either one alone leaves no file.
        bool peerAgrees;
        // One run has steps 0, 1 and 2 and logs 1, 2, 3. The second run must append to the file,
        // which gives six lines; overwriting it would leave three.
        std::vector<std::string> lines; // of p.log after two runs
    };
    Case const cases[] = {
        {"on", true, {"1", "2", "3", "1", "2", "3"}},
        {"off", true, {}},
        {"on", false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.logOutputs) + (c.peerAgrees ? " agreed" : " refused"));
        // Clears what an earlier case wrote, as a leftover file would look like output in the
        // cases that expect none. Removing a file that does not exist is no error.
        std::filesystem::remove(dir.file("p.log"));
        for (int run = 0; run < 2; ++run) {
            Port logged = ufix8();
            logged.logged = true;
            // Two logged outputs, one file name: the second output has none.
            RecordedBlock probe("top/M", {"logOutputs", "logFile"}, {}, {logged, logged}, {}, false);
            probe.model("BlockSetTestModels", "Probe", kTestModels);
            probe.peer.log_outputs = c.peerAgrees;
            model("model top FixedStep=1 StopTime=2\n"
                  "block top/M S-Function FunctionName='sAnyModel' Parameters={'" +
                  std::string(c.logOutputs) +
                  "','p.log'}\n"
                  "block top/T1 Terminator\n"
                  "block top/T2 Terminator\n"
                  "line top/M:1 -> top/T1:1\n"
                  "line top/M:2 -> top/T2:1\n")
                ->run();
        }
        std::vector<std::string> read;
        std::ifstream log(dir.file("p.log"));
        // If the file does not exist the stream is in a failed state, the loop body never runs and
        // read stays empty, as the cases without logging expect.
        for (std::string line; std::getline(log, line);)
            read.push_back(line);
        EXPECT_EQ(read, c.lines);
        // Counting files catches two things the lines cannot: an empty log created with logging
        // off, and a second file made for the second output.
        int files = 0;
        for (auto const& entry : std::filesystem::directory_iterator(dir.path()))
            files += entry.is_regular_file();
        EXPECT_EQ(files, c.lines.empty() ? 0 : 1);
    }
}

TEST_F(ModelBlocks, ComplexDoublesKeepBothParts)
{
    // The source's two parameters are the real and imaginary parts, 1.5 and -2.25. They pass
    // through Echo before the Probe prints them, so both reading and writing of complex ports are
    // covered.
    RecordedBlock src("top/Src", {"re", "im"}, {}, {doublePort(true)}, {}, false);
    src.model("BlockSetTestModels", "ComplexSource", kTestModels);
    RecordedBlock echo("top/E", {}, {doublePort(true)}, {doublePort(true)});
    echo.model("BlockSetTestModels", "Echo", kTestModels);
    RecordedBlock probe("top/P", {}, {doublePort(true)}, {doublePort(true)});
    probe.model("BlockSetTestModels", "Probe", kTestModels);
    model("model top FixedStep=1 StopTime=0\n"
          "block top/Src S-Function FunctionName='sAnyModel' Parameters={1.5,-2.25}\n"
          "block top/E S-Function FunctionName='sAnyModel'\n"
          "block top/P S-Function FunctionName='sAnyModel'\n"
          "block top/T Terminator\n"
          "line top/Src:1 -> top/E:1\n"
          "line top/E:1 -> top/P:1\n"
          "line top/P:1 -> top/T:1\n")
        ->run();
    // The Probe's first call shows the pair it received, and its own output still at zero because
    // nothing has been published yet. Using at makes an empty transcript fail with an exception.
    EXPECT_EQ(calls().at(0), "outputs in=1.500000,-2.250000 out=0.000000,0.000000");
}

TEST_F(ModelBlocks, FailuresBecomeTheBlocksError)
{
    struct Case {
        char const* model;
        // Passed to the block as its fail_in parameter, which picks the call that throws. In the
        // "Absent" case no model is found, so there it only labels the trace.
        char const* failIn;
        std::string error;
    };
    Case const cases[] = {
        {"Thrower", "start", "top/M: the model failed in start"},
        {"Thrower", "outputs", "top/M: the model failed in outputs"},
        {"Thrower", "update", "top/M: the model failed in update"},
        {"Absent", "start", "top/M: Model 'BlockSetTestModels':'Absent' cannot be found"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.failIn);
        RecordedBlock thrower("top/M", {"fail_in"}, {}, {ufix8()}, {}, false);
        thrower.model("BlockSetTestModels", c.model, kTestModels);
        auto m = model("model top FixedStep=1 StopTime=2\n"
                       "block top/M S-Function FunctionName='sAnyModel' Parameters={'" +
                       std::string(c.failIn) +
                       "'}\n"
                       "block top/T Terminator\n"
                       "line top/M:1 -> top/T:1\n");
        // The complete text is compared, including the block path put in front of it. The model is
        // kept in m, not run as a temporary, because its SimStruct is inspected after the failure.
        EXPECT_EQ(errorOf([&] { m->run(); }), c.error);
        // Whatever the start made is released.
        SimStruct* S = m->simStruct("top/M");
        for (int e = 0; e < ssGetNumPWork(S); ++e)
            EXPECT_EQ(ssGetPWork(S)[e], nullptr) << "entry " << e;
    }
    {
        // A parameter the model reads but the block lacks.
        RecordedBlock delay("top/M", {"use_ena"}, {ufix8()}, {ufix8()}, {ufix8()}, false);
        // The record names use_ena only, so the read of use_sclr is the one that fails, and its
        // message has to come through as the block's error.
        delay.model("NorvaneStorage", "Delay", MODEL_LIBRARY_DIR);
        auto m = model("model top FixedStep=1 StopTime=1\n"
                       "block top/M S-Function FunctionName='sAnyModel' Parameters={'off'}\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), "top/M: Internal error: parameter 'use_sclr' does not exist");
    }
    {
        // The records of the blocks above went out of scope with their braces, so none is
        // registered for top/M any more.
        auto m = model("model top FixedStep=1 StopTime=1\n"
                       "block top/M S-Function FunctionName='sAnyModel'\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), "top/M: Internal error: no block record is registered for top/M");
    }
}

// Blocks without a record stop their sizes before declaring any work; a
// compile that fails after them terminates them all the same.
TEST_F(ModelBlocks, BlocksWithoutARecordTerminateCleanlyWhenTheCompileFails)
{
    // The compile is made to fail elsewhere: two Inports of top/S both claim port 1. The expected
    // error names top/S/I2, so the block without a record has not stopped the compile first.
    for (char const* sfunction : {"sAnyModel", "sRateMix", "sPerimeter", "sCapture"}) {
        SCOPED_TRACE(sfunction);
        auto m =
            model(std::string("model top FixedStep=1 StopTime=1\nblock top/M S-Function FunctionName='") + sfunction +
                  "'\nblock top/S SubSystem\nblock top/S/I1 Inport Port='1'\n"
                  "block top/S/I2 Inport Port='1'\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), "top/S/I2: Port 1 is not one of 1 to 2 or is taken");
        // Destroys the model while the trace still names the S-function, so trouble in tearing it
        // down is reported against the right one.
        m.reset();
    }
}

TEST_F(ModelBlocks, SimulinkTypedPortsAreRefusedAtStart)
{
    // The framework makes no value for a Simulink-typed port; each block
    // would read an input, publish and log an output through it.
    Port logged = simulinkPort();
    logged.logged = true;
    struct Case {
        // Each case has one Simulink-typed port. The second has a valid input, so that the check
        // gets as far as the output, and the third shows that sRateMix refuses with the same words
        // as sAnyModel.
        char const* sfunction;
        Port in, out;
        std::string error;
    };
    Case const cases[] = {
        {"sAnyModel", simulinkPort(), ufix8(),
         "top/M: Input 1 is Simulink-typed; a model block's ports carry block values"},
        {"sAnyModel", ufix8(), logged, "top/M: Output 1 is Simulink-typed; a model block's ports carry block values"},
        {"sRateMix", simulinkPort(), ufix8(),
         "top/M: Input 1 is Simulink-typed; a model block's ports carry block values"},
    };
    testsupport::TempDir dir(true);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.error);
        RecordedBlock a("top/A", {}, {simulinkPort()}, {ufix8()});
        RecordedBlock probe("top/M", {"logOutputs", "logFile"}, {c.in}, {c.out});
        probe.model("BlockSetTestModels", "Probe", kTestModels);
        auto m = model("model top FixedStep=1 StopTime=1\n" + source("A", "SampleTime=1 OutType='ufix8' Stored=[1 2]") +
                       "block top/M S-Function FunctionName='" + c.sfunction +
                       "' Parameters={'on','p.log'}\n"
                       "block top/T Terminator\n"
                       "line top/A:1 -> top/M:1\n"
                       "line top/M:1 -> top/T:1\n");
        EXPECT_EQ(errorOf([&] { m->run(); }), c.error);
        // The refusal comes before the first outputs or update call. The transcript is not cleared
        // between cases, so a call from an earlier one would show here too.
        EXPECT_TRUE(calls().empty());
        SimStruct* S = m->simStruct("top/M");
        for (int e = 0; e < ssGetNumPWork(S); ++e)
            EXPECT_EQ(ssGetPWork(S)[e], nullptr) << "entry " << e;
    }
}

// A multi-rate probe: inputs at periods 1 and 2 and a constant one, outputs
// at periods 1 and 2, each output read back through a boundary block at
// period 1 (so a published value shows at every step).
class RateMix : public ModelBlocks {
protected:
    // The records must live on after build returns, because the model it hands back runs later.
    // Holding them by pointer also keeps their addresses fixed while the vector grows.
    std::vector<std::unique_ptr<RecordedBlock>> records;

    std::unique_ptr<slhost::Model> build(std::string const& solver)
    {
        auto at = [](double period) {
            Port p = ufix8();
            p.sample_time = period;
            return p;
        };
        // An infinite sample time is how Simulink marks a signal that never changes.
        double const constant = mxGetInf();
        records.push_back(std::make_unique<RecordedBlock>("top/A", std::vector<std::string>{},
                                                          std::vector<Port>{simulinkPort()}, std::vector<Port>{at(1)}));
        records.push_back(std::make_unique<RecordedBlock>("top/B", std::vector<std::string>{},
                                                          std::vector<Port>{simulinkPort()}, std::vector<Port>{at(2)}));
        records.push_back(std::make_unique<RecordedBlock>(
            "top/C", std::vector<std::string>{}, std::vector<Port>{simulinkPort()}, std::vector<Port>{at(constant)}));
        records.push_back(std::make_unique<RecordedBlock>("top/M", std::vector<std::string>{},
                                                          std::vector<Port>{at(1), at(2), at(constant)},
                                                          std::vector<Port>{at(1), at(2)}));
        // back() is the record of top/M only at this point; the boundary records pushed next would
        // take its place.
        records.back()->model("BlockSetTestModels", "Probe", kTestModels);
        for (char const* out : {"top/O1", "top/O2"}) {
            Port simulink = simulinkPort();
            simulink.sample_time = 1;
            records.push_back(std::make_unique<RecordedBlock>(out, std::vector<std::string>{}, std::vector<Port>{at(1)},
                                                              std::vector<Port>{simulink}));
        }
        // Steps run from 0 to 3, so A supplies four values, one a step, and B supplies two, at 0
        // and 2. The constant 7 feeds the third input, which the expected calls show as "-"
        // throughout.
        return model("model top FixedStep=1 StopTime=3 SolverMode='" + solver + "'\n" +
                     source("A", "SampleTime=1 OutType='ufix8' Stored=[1 2 3 4]") +
                     source("B", "SampleTime=2 OutType='ufix8' Stored=[10 20]") +
                     "block top/SC Constant Value=7 OutType='ufix8'\n"
                     "block top/C S-Function FunctionName='sPerimeter' externalType='' iofile=''\n"
                     "line top/SC:1 -> top/C:1\n"
                     "block top/M S-Function FunctionName='sRateMix'\n"
                     "line top/A:1 -> top/M:1\n"
                     "line top/B:1 -> top/M:2\n"
                     "line top/C:1 -> top/M:3\n"
                     "block top/O1 S-Function FunctionName='sPerimeter' externalType='Double' iofile=''\n"
                     "block top/O2 S-Function FunctionName='sPerimeter' externalType='Double' iofile=''\n"
                     "block top/R1 Recorder\n"
                     "block top/R2 Recorder\n"
                     "line top/M:1 -> top/O1:1\n"
                     "line top/M:2 -> top/O2:1\n"
                     "line top/O1:1 -> top/R1:1\n"
                     "line top/O2:1 -> top/R2:1\n");
    }

    // Takes the first element of every recorded row, which turns a scalar signal into one number
    // per step.
    std::vector<double> column(slhost::Model const& m, std::string const& recorder) const
    {
        std::vector<double> firsts;
        for (auto const& row : values(m, recorder))
            firsts.push_back(row.at(0));
        return firsts;
    }
};

TEST_F(RateMix, HandsTheModelThePortsOfEachHit)
{
    struct Case {
        char const* solver;
        std::vector<std::string> calls;
        // Only outputs calls are counted, and the constant task makes the first. Single tasking
        // has one call a step, so step 0 publishes 2 on both outputs, and output 2 holds it until
        // step 2 publishes 4. Multitasking has a second call at steps 0 and 2: the fast calls are
        // 2, 4, 5 and 7, the slow ones 3 and 6. Output 2 is read before the slow call, hence 0 at
        // step 0, 3 at steps 1 and 2, and 6 at step 3.
        std::vector<double> out1, out2; // the probe's call count each published
    };
    Case const cases[] = {
        {"SingleTasking",
         {"outputs in=- - - out=- -", // the constant task's call
          "outputs in=1 10 - out=0 0", "update in=1 10 -", "outputs in=2 - - out=0 -", "update in=2 - -",
          "outputs in=3 20 - out=0 0", "update in=3 20 -", "outputs in=4 - - out=0 -", "update in=4 - -"},
         {2, 3, 4, 5},
         {2, 2, 4, 4}},
        {"MultiTasking",
         {"outputs in=- - - out=- -", "outputs in=1 - - out=0 -", "update in=1 - -", "outputs in=- 10 - out=- 0",
          "update in=- 10 -", "outputs in=2 - - out=0 -", "update in=2 - -", "outputs in=3 - - out=0 -",
          "update in=3 - -", "outputs in=- 20 - out=- 0", "update in=- 20 -", "outputs in=4 - - out=0 -",
          "update in=4 - -"},
         {2, 4, 5, 7},
         {0, 3, 3, 6}}, // read before the slower task's call of the step
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.solver);
        host.clearTranscript();
        // Drops the records of the previous case before build makes new ones for the same block
        // paths.
        records.clear();
        auto m = build(c.solver);
        m->run();
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(column(*m, "top/R1"), c.out1);
        EXPECT_EQ(column(*m, "top/R2"), c.out2);
    }
}

TEST_F(ModelBlocks, TheTestBenchReportsTheSimulatedSpan)
{
    RecordedBlock bench("top/C", {}, {}, {});
    // Discards what creating the record has logged, so that the comparison below sees only what
    // the model run adds.
    bench.peer.log.clear();
    auto m = model("model top FixedStep=1 StopTime=9\n"
                   "block top/C S-Function FunctionName='sCapture' Parameters={1,'two',3}\n"
                   "block top/S Stimulus SampleTime=1 Values=0\n"
                   "block top/T Terminator\n"
                   "line top/S:1 -> top/T:1\n");
    // The phases are called one by one instead of through run, so that the simulation can end
    // before its stop time. Four steps cover t = 0, 1, 2 and 3, and the reported span must end at
    // 3, not at the planned 9.
    m->compile();
    m->start();
    for (int k = 0; k < 4; ++k)
        m->step();
    m->terminate(); // stopped early, after t = 3
    // Without parameter names the record reloads them.
    EXPECT_EQ(bench.peer.log, (std::vector<std::string>{"parameters", "complete", "simdata 0.000000 3.000000"}));

    // The record outlives the first model and serves the second one as well. An error already set
    // on it has to surface as that block's error, with the path in front.
    bench.record->set_error("no test bench");
    EXPECT_EQ(errorOf([&] {
                  model("model top FixedStep=1 StopTime=1\n"
                        "block top/C S-Function FunctionName='sCapture'\n")
                      ->run();
              }),
              "top/C: no test bench");
}

} // namespace
