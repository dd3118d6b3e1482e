// Sample times and hits: offsets, constant and continuous times, inherited
// times, the base step, port-based multi-rate blocks in both tasking
// modes, and the order blocks run in.
#include "harness_fixture.h"

#include "simstruc.h"

namespace {

using Times = std::vector<double>;

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class Timing : public Harness {};

TEST_F(Timing, HitsOfSampleTimes) {
    struct Case {
        const char* source;
        Times hits;
    };
    // The stop time is included, so a period of 1 hits at 3 as well. With the offset 0.5 the next
    // hit would be 3.5, which is past the end. A period of 1.5 is every third base step of 0.5.
    const Case cases[] = {
        {"Stimulus SampleTime=1 Values=1", {0, 1, 2, 3}},
        {"Stimulus SampleTime=1 Offset=0.5 Values=1", {0.5, 1.5, 2.5}},
        {"Stimulus SampleTime=1.5 Values=1", {0, 1.5, 3}},
        {"Stimulus SampleTime=0 Values=1", {0, 0.5, 1, 1.5, 2, 2.5, 3}},  // continuous: every step
        {"Constant Value=1", {0}},                                        // once, at start
        {"Ground", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto m = model(std::string("model top FixedStep=0.5 StopTime=3\n"
                                   "block top/A ") +
                       c.source +
                       "\n"
                       "block top/R Recorder\n"
                       "line top/A:1 -> top/R:1\n");
        m->run();
        // The Recorder states no sample time, so its recorded times are those of the block that
        // drives it.
        EXPECT_EQ(times(*m, "top/R"), c.hits);
    }
}

// A block without a time of its own looks first to its drivers, then, if it is a source, to its
// readers, and last to the base step.
TEST_F(Timing, InheritedTimes) {
    struct Case {
        const char* what;
        std::string text;
        Times hits;
    };
    // In the first case the Mux takes the one time [1, 0.5] and not the union of both drivers'
    // hits, so nothing is recorded at 0 or 2. In the fourth, the probe's last parameter fixes its
    // time at 1.5; the source takes that over and passes it on to the Recorder.
    const Case cases[] = {
        {"a block takes its drivers' fastest time",
         "block top/A Stimulus SampleTime=2 Values=1\n"
         "block top/B Stimulus SampleTime=1 Offset=0.5 Values=1\n"
         "block top/M Mux\n"
         "line top/A:1 -> top/M:1\n"
         "line top/B:1 -> top/M:2\n"
         "line top/M:1 -> top/R:1\n",
         {0.5, 1.5, 2.5}},
        {"a block of constant drivers is constant",
         "block top/A Constant Value=1\n"
         "block top/B Constant Value=2\n"
         "block top/M Mux\n"
         "line top/A:1 -> top/M:1\n"
         "line top/B:1 -> top/M:2\n"
         "line top/M:1 -> top/R:1\n",
         {0}},
        {"a block that disallows a constant time takes the base step for it",
         "block top/A Constant Value=1\n"
         "block top/P S-Function FunctionName='slpass' Parameters={1}\n"
         "line top/A:1 -> top/P:1\n"
         "line top/P:1 -> top/R:1\n",
         {0, 0.5, 1, 1.5, 2, 2.5, 3}},
        {"a source takes its readers' time",
         "block top/A Stimulus Values=1\n"
         "block top/P S-Function FunctionName='slprobe' Parameters={{[0 0 1]},{},'',1.5}\n"
         "line top/A:1 -> top/P:1\n"
         "line top/A:1 -> top/R:1\n",
         {0, 1.5, 3}},
        {"without neighbours of known time, the base step",
         "block top/A Stimulus Values=1\n"
         "line top/A:1 -> top/R:1\n",
         {0, 0.5, 1, 1.5, 2, 2.5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Recorder is shared by all cases; each case's text ends with the line that feeds it.
        auto m = model("model top FixedStep=0.5 StopTime=3\nblock top/R Recorder\n" + c.text);
        m->run();
        EXPECT_EQ(times(*m, "top/R"), c.hits);
    }
}

// With 'auto' the step is the largest one that divides all the sample times: 0.1 for 0.2 and 0.3.
TEST_F(Timing, BaseStep) {
    auto m = model(
        "model top FixedStep='auto' StopTime=0.6\n"
        "block top/A Stimulus SampleTime=0.2 Values=1\n"
        "block top/B Stimulus SampleTime=0.3 Values=1\n"
        "block top/RA Recorder\n"
        "block top/RB Recorder\n"
        "line top/A:1 -> top/RA:1\n"
        "line top/B:1 -> top/RB:1\n");
    m->run();
    // Compared with a tolerance, because 0.1, 0.2 and 0.3 have no exact binary form.
    EXPECT_NEAR(ssGetStepSize(m->simStruct("top/A")), 0.1, 1e-12);
    // Hits at 0, 0.3 and 0.6. The size is asserted because the next line reads the third entry,
    // and top/A has four hits, up to 0.6.
    ASSERT_EQ(times(*m, "top/RB").size(), 3u);
    EXPECT_NEAR(times(*m, "top/RB")[2], 0.6, 1e-12);
    EXPECT_EQ(times(*m, "top/RA").size(), 4u);

    struct Case {
        const char* model;
        const char* source;
        const char* error;
    };
    // The period 1 is 2.5 steps of 0.4, so it never falls on the grid. An offset of 1 equals its
    // period and must be smaller. The last two concern the model's step and not one block, so
    // their messages name no block.
    const Case refused[] = {
        {"FixedStep=0.4", "SampleTime=1", "top/A: the sample time [1, 0] is not a multiple of the fixed step 0.4"},
        {"FixedStep=0.5", "SampleTime=1 Offset=1",
         "top/A: the sample time [1, 1] is none of: a positive period with 0 <= offset < period, -1 (inherited), 0 "
         "(continuous), inf (constant)"},
        {"FixedStep='auto'", "SampleTime=0", "FixedStep is 'auto' and no block has a discrete sample time"},
        {"FixedStep=-1", "SampleTime=1", "FixedStep must be positive or 'auto'"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.source);
        auto bad = model(std::string("model top StopTime=2 ") + c.model + "\nblock top/A Stimulus Values=1 " +
                         c.source + "\nblock top/R Recorder\nline top/A:1 -> top/R:1\n");
        // The model text itself is accepted, bad step included; the refusal comes when compiling.
        EXPECT_EQ(errorOf([&] { bad->compile(); }), c.error);
    }
}

// Three sources at 1, 2 and 3 drive a block with port-based times.
std::string threeRates(const std::string& solver) {
    // The sources have exactly one value for each hit up to 6: seven at period 1, four at period 2
    // and three at period 3. The block's inputs are all inherited, [-1 0], while its outputs are
    // fixed at 1, 2 and 3, so output k runs at the rate of input k.
    return "model top FixedStep=1 StopTime=6 SolverMode='" + solver +
           "'\n"
           "block top/A1 Stimulus SampleTime=1 Values=[10 11 12 13 14 15 16]\n"
           "block top/A2 Stimulus SampleTime=2 Values=[20 21 22 23]\n"
           "block top/A3 Stimulus SampleTime=3 Values=[30 31 32]\n"
           "block top/B S-Function FunctionName='slrates' Parameters={[-1 0; -1 0; -1 0],[1 0; 2 0; 3 0]}\n"
           "block top/R1 Recorder\n"
           "block top/R2 Recorder\n"
           "block top/R3 Recorder\n"
           "line top/A1:1 -> top/B:1\n"
           "line top/A2:1 -> top/B:2\n"
           "line top/A3:1 -> top/B:3\n"
           "line top/B:1 -> top/R1:1\n"
           "line top/B:2 -> top/R2:1\n"
           "line top/B:3 -> top/R3:1\n";
}

TEST_F(Timing, PortBasedBlockSeesItsHitsSingleTasking) {
    // In single tasking all the rates that hit share one output call, hence tid=0 on every line,
    // and the block itself checks which ports have a hit.
    auto m = model(threeRates("SingleTasking"));
    m->run();
    // Inherited port times come through the callback before the block's
    // sample-time callback sees them.
    EXPECT_EQ(lines("top/B input"),
              (std::vector<std::string>{"top/B input 0 takes [1 0]", "top/B input 1 takes [2 0]",
                                        "top/B input 2 takes [3 0]", "top/B input 0 runs at [1 0]",
                                        "top/B input 1 runs at [2 0]", "top/B input 2 runs at [3 0]"}));
    // At 3 the periods 1 and 3 have a hit and the period 2 does not, so output 1 is absent; at 6
    // all three coincide.
    EXPECT_EQ(lines("t=3 "), (std::vector<std::string>{"t=3 tid=0 output 0", "t=3 tid=0 output 2"}));
    EXPECT_EQ(lines("t=6 "),
              (std::vector<std::string>{"t=6 tid=0 output 0", "t=6 tid=0 output 1", "t=6 tid=0 output 2"}));
    // A reader takes the time of the port that feeds it, not the fastest time of the block.
    EXPECT_EQ(times(*m, "top/R2"), (Times{0, 2, 4, 6}));
    EXPECT_EQ(values(*m, "top/R3"), (std::vector<std::vector<double>>{{30}, {31}, {32}}));
    SimStruct* B = m->simStruct("top/B");
    // Six ports but three distinct times: an input and an output at the same rate share one entry.
    EXPECT_EQ(ssGetNumSampleTimes(B), 3);
    // The third output refers to entry 2, the time [3 0].
    EXPECT_EQ(ssGetOutputPortSampleTimeIndex(B, 2), 2);
    // The root's count covers the whole model, which also has just the rates 1, 2 and 3.
    EXPECT_EQ(ssGetNumSampleTimes(ssGetRootSS(B)), 3);
    EXPECT_EQ(ssGetSolverMode(B), SOLVER_MODE_SINGLETASKING);
}

// The same model as above, now with a separate call for each rate. The tid is the index of the
// sample time, so output k appears under tid=k.
TEST_F(Timing, PortBasedBlockSeesItsHitsMultiTasking) {
    auto m = model(threeRates("MultiTasking"));
    m->run();
    // One call per task with a hit, the fastest first.
    EXPECT_EQ(lines("t=6 "),
              (std::vector<std::string>{"t=6 tid=0 output 0", "t=6 tid=1 output 1", "t=6 tid=2 output 2"}));
    // At 4 only the periods 1 and 2 have a hit, so there is no call for the third task.
    EXPECT_EQ(lines("t=4 "), (std::vector<std::string>{"t=4 tid=0 output 0", "t=4 tid=1 output 1"}));
    // One value for each hit at 0, 2, 4 and 6: splitting the calls by task neither drops nor
    // repeats a sample.
    EXPECT_EQ(values(*m, "top/R2"), (std::vector<std::vector<double>>{{20}, {21}, {22}, {23}}));
    EXPECT_EQ(ssGetSolverMode(m->simStruct("top/B")), SOLVER_MODE_MULTITASKING);
}

TEST_F(Timing, BlocksRunInFeedthroughOrder) {
    // Listed backwards: the sort puts the source first, so each step's
    // value arrives in the same step.
    auto m = model(
        "model top FixedStep=1 StopTime=2\n"
        "block top/R Recorder\n"
        "block top/X S-Function FunctionName='slpass'\n"
        "block top/A Stimulus Values=[5 6 7]\n"
        "line top/A:1 -> top/X:1\n"
        "line top/X:1 -> top/R:1\n");
    m->run();
    // A Recorder run before its source would see each value late or not at all.
    EXPECT_EQ(values(*m, "top/R"), (std::vector<std::vector<double>>{{5}, {6}, {7}}));
}

TEST_F(Timing, AlgebraicLoops) {
    // Both models below use this text, which leaves the subsystem's output unconnected; each then
    // closes the path in its own way.
    const std::string loop =
        "model top FixedStep=1 StopTime=2\n"
        "block top/X1 S-Function FunctionName='slpass'\n"
        "block top/S SubSystem\n"
        "block top/S/In1 Inport Port='1'\n"
        "block top/S/X2 S-Function FunctionName='slpass'\n"
        "block top/S/Out1 Outport Port='1'\n"
        "line top/X1:1 -> top/S:1\n"
        "line top/S/In1:1 -> top/S/X2:1\n"
        "line top/S/X2:1 -> top/S/Out1:1\n";
    auto m = model(loop + "line top/S:1 -> top/X1:1\n");
    // The loop is followed through the subsystem's border: the chain names the two S-functions and
    // neither the subsystem nor its Inport and Outport. It ends with the block it began with.
    EXPECT_EQ(errorOf([&] { m->compile(); }), "top/X1: algebraic loop: 'top/X1' -> 'top/S/X2' -> 'top/X1'");
    // A block without direct feedthrough breaks the loop.
    auto broken = model(loop +
                        "block top/D S-Function FunctionName='slprobe' Parameters={{[0 0 1]},{[0 0 1]},'delay',-1}\n"
                        "line top/S:1 -> top/D:1\n"
                        "line top/D:1 -> top/X1:1\n");
    // The same ring of blocks with the delaying probe in it must compile without an error.
    EXPECT_EQ(errorOf([&] { broken->compile(); }), "");
}

}  // namespace
