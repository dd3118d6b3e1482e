// The works around a control block: flexible delays that take the slack of
// the scheduled model around them, one work per channel in a folded
// subsystem, test-bench stimulus lines; the checks run before the works are
// made; and the shared pool over a run.
#include "primsim_fixture.h"

#include <sim_util/shared_state.h>

#include <testsupport/tempdir.h>
#include <unitcore/messages.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<double>>;

// Each test runs text models in the fixture's host and compares what the recorder top/R, the
// host's transcript or the reported error shows. delayModel builds the usual one, a stimulus
// through one delay into the recorder. The tests differ mainly in the tree rows handed to its
// control block.
class Works : public Primsim {
protected:
    // A delay inside top/DUT (top/DUT/D, or top/DUT/In/D with `nested`),
    // fed 1, 2, ..., 6, under a control block whose tree rows are given
    // (none: no control block).
    std::unique_ptr<slhost::Model> delayModel(const std::string& rows, const std::string& extra,
                                              const std::string& lengths = "1", bool nested = false,
                                              const std::string& type = "int8", bool hardware = true,
                                              bool stimuli = false, const std::string& stored = "[1;2;3;4;5;6]") {
        // A step of 1 up to time 5 gives six steps, at 0 to 5, one for each of the six stored
        // values and each expected row.
        std::string text = "model top FixedStep=1 StopTime=5\n";
        // The control block gets the hardware flag, the stimuli flag and the rows as one cell.
        // Callers join several rows with commas and leave out the outer braces, which are added
        // here.
        if (!rows.empty())
            text += std::string("block top/Control S-Function FunctionName='primctl' ") +
                    "MaskType='Fennick Advanced Blockset Control Block' Parameters={" + (hardware ? "1" : "0") + "," +
                    (stimuli ? "1" : "0") + ",{" + rows + "}}\n";
        // The delay's own lines are built from this holder, so the nested form needs only the
        // extra subsystem and the two lines that lead through it.
        const std::string holder = nested ? "top/DUT/In" : "top/DUT";
        text += "block top/S Stimulus OutType='" + type + "' Stored=" + stored + "\nblock top/R Recorder\n";
        text += "block top/DUT SubSystem\nblock top/DUT/In1 Inport Port='1'\nblock top/DUT/Out1 Outport Port='1'\n";
        // Lines are gathered apart and appended last, so every block stands in the text before a
        // line names it.
        std::string lines = "line top/S:1 -> top/DUT:1\nline top/DUT:1 -> top/R:1\n";
        if (nested) {
            text +=
                "block top/DUT/In SubSystem\nblock top/DUT/In/In1 Inport Port='1'\n"
                "block top/DUT/In/Out1 Outport Port='1'\n";
            lines += "line top/DUT/In1:1 -> top/DUT/In:1\nline top/DUT/In:1 -> top/DUT/Out1:1\n";
        }
        text += prim(holder + "/D", "SampleDelay", 1, 1, "4", "''", lengths, extra);
        lines += "line " + holder + "/In1:1 -> " + holder + "/D:1\nline " + holder + "/D:1 -> " + holder + "/Out1:1\n";
        return build(text + lines);
    }

    static std::string subsystem(const std::string& path) { return "{'subsystem','" + path + "'}"; }
};

// The group name must equal the one in a 'scheduled' row for the delay to find its slack. A row
// with another name leaves the group unresolved.
const std::string kFlexible = "flexible='on' slackgroup='g'";

// The slack comes on top of the delay's own length of 1. With a slack of 2 the input 1 leaves at
// step 3, with a slack of 1 at step 2. In the second row the 1 in the third field makes the slack
// 0, although the row also carries a 5. Without hardware generation no slack is reported and the
// delay keeps its length.
TEST_F(Works, FlexibleDelaysTakeTheSlackOfTheScheduledModel) {
    struct Row {
        const char* what;
        std::string rows;
        bool nested;
        bool hardware;
        Rows expected;
        std::vector<std::string> told;
    };
    const Row rows[] = {
        {"slack 2",
         subsystem("top/DUT") + ",{'scheduled','top/DUT',0,'g',2}",
         false,
         true,
         {{0}, {0}, {0}, {1}, {2}, {3}},
         {"delay top/DUT/D 2"}},
        {"zero slack",
         subsystem("top/DUT") + ",{'scheduled','top/DUT',1,'g',5}",
         false,
         true,
         {{0}, {1}, {2}, {3}, {4}, {5}},
         {"delay top/DUT/D 0"}},
        {"the scheduled model two levels up",
         subsystem("top/DUT") + "," + subsystem("top/DUT/In") + ",{'scheduled','top/DUT',0,'g',1}",
         true,
         true,
         {{0}, {0}, {1}, {2}, {3}, {4}},
         {"delay top/DUT/In/D 1"}},
        {"no hardware generation",
         subsystem("top/DUT") + ",{'scheduled','top/DUT',0,'g',2}",
         false,
         false,
         {{0}, {1}, {2}, {3}, {4}, {5}},
         {}},
    };
    for (const Row& r : rows) {
        auto m = delayModel(r.rows, kFlexible, "1", r.nested, "int8", r.hardware);
        // Cleared after the build, so the "delay " lines compared below come from this run and not
        // from an earlier row.
        host.clearTranscript();
        // An empty text means the run raised no error. The assertion ends the whole test, so the
        // rows after a failing one are not tried.
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << r.what;
        EXPECT_EQ(values(*m, "top/R"), r.expected) << r.what;
        EXPECT_EQ(lines("delay "), r.told) << r.what;
    }
}

TEST_F(Works, FlexibleDelaysWithoutASlackVariable) {
    // The only scheduled row names the group 'other', so the delay's group 'g' has no slack. The
    // error carries the control block's path and names the delay as its parameter.
    auto failing = delayModel(subsystem("top/DUT") + ",{'scheduled','top/DUT',0,'other',2}", kFlexible);
    // The slack is set up by the control block's start, which reports it.
    EXPECT_EQ(errorOf([&] { failing->run(); }),
              failure("top/Control", "FAIL_LATENCY_VARIABLE_SAMPDELAY", {{"block", "top/DUT/D"}}));

    // With no scheduled row at all the run goes on: the delay works with its own length of 1 and
    // the host receives a warning.
    auto unscheduled = delayModel(subsystem("top/DUT"), kFlexible);
    host.clearTranscript();
    ASSERT_EQ(errorOf([&] { unscheduled->run(); }), "");
    EXPECT_EQ(values(*unscheduled, "top/R"), (Rows{{0}, {1}, {2}, {3}, {4}, {5}}));
    // The expected text is built from the message key, so a change of wording does not break the
    // test. It is searched for within each warning, which may hold more text around it.
    const std::string warning = FENBAException("UNSCHEDULED_VARIABLE_SAMPDELAY", {{"block", "top/DUT/D"}}).getMessage();
    bool warned = false;
    for (const std::string& w : host.warnings()) warned = warned || w.find(warning) != std::string::npos;
    EXPECT_TRUE(warned);
}

TEST_F(Works, FoldedDelaysKeepOneStatePerChannel) {
    // Three channels, one per step: each channel sees every third input.
    auto folded = delayModel(subsystem("top/DUT") + ",{'folding','top/DUT',3,0}", "flexible='off'");
    ASSERT_EQ(errorOf([&] { folded->run(); }), "");
    // Input 1 enters its channel at step 0 and leaves at that channel's next turn, step 3. A
    // length of 1 per channel thus looks like three steps on the shared wire.
    EXPECT_EQ(values(*folded, "top/R"), (Rows{{0}, {0}, {0}, {1}, {2}, {3}}));
    // Simulated at data rate: one delay line.
    auto plain = delayModel(subsystem("top/DUT") + ",{'folding','top/DUT',3,1}", "flexible='off'");
    ASSERT_EQ(errorOf([&] { plain->run(); }), "");
    EXPECT_EQ(values(*plain, "top/R"), (Rows{{0}, {1}, {2}, {3}, {4}, {5}}));

    // A channel count of 0 is refused. The error is again reported under the control block's path,
    // with the delay and the count as parameters.
    auto none = delayModel(subsystem("top/DUT") + ",{'folding','top/DUT',0,0}", "flexible='off'");
    EXPECT_EQ(errorOf([&] { none->run(); }),
              failure("top/Control", "FOLDING_CHANNEL_COUNT_INVALID", {{"block", "top/DUT/D"}, {"channels", "0"}}));
}

TEST_F(Works, StimulusLinesOfBoundaryBlocks) {
    testsupport::TempDir dir;
    const std::string rows = subsystem("top/DUT") + ",{'boundary','top/DUT','top/DUT/D','" + dir.path() + "',40}";
    g_debug_internal_stms = true;
    // The delay has length 0, so the file holds the six values in input order. They are written as
    // stored integers; the three fraction bits of the type do not show.
    auto m = delayModel(rows, "flexible='off'", "0", false, "sfix40_En3", true, true,
                        "[-1;549755813887;-549755813888;5;4294967296;-4294967297]");
    host.clearTranscript();
    const std::string error = errorOf([&] { m->run(); });
    // The switch is global, so it is put back before the first assertion that could leave the
    // test. Otherwise a failure here would change the tests that follow.
    g_debug_internal_stms = false;
    ASSERT_EQ(error, "");
    const std::vector<std::string> named = lines("stimulus top/DUT/D ");
    ASSERT_EQ(named.size(), 1u);
    m.reset();  // the record file closes with its model
    // The transcript line ends in the file's path, which is what remains after the prefix. Reading
    // 549755813887, that is 2^39 - 1, back from the file gives a low word of all ones, -1, and a
    // top byte of 127.
    std::ifstream file(named[0].substr(std::string("stimulus top/DUT/D ").size()));
    std::stringstream content;
    content << file.rdbuf();
    // 40 bits: the low word as a signed number, then the top 8 bits.
    EXPECT_EQ(content.str(), "-1 255 \n-1 127 \n0 128 \n5 0 \n0 1 \n-1 254 \n");

    // Without the switch of internal records, only the boundary kinds write.
    testsupport::TempDir quiet;
    auto off = delayModel(subsystem("top/DUT") + ",{'boundary','top/DUT','top/DUT/D','" + quiet.path() + "',40}",
                          "flexible='off'", "0", false, "sfix40_En3", true, true);
    host.clearTranscript();
    ASSERT_EQ(errorOf([&] { off->run(); }), "");
    // The path is still announced when nothing is recorded, so at(0) finds a line. Only the file
    // itself must be absent, which the failed open shows.
    const std::string file0 = lines("stimulus top/DUT/D ").at(0).substr(std::string("stimulus top/DUT/D ").size());
    EXPECT_FALSE(std::ifstream(file0).good());
}

// Every case is a model of one block under test, top/P, whose inputs and outputs are all
// connected, so that the block's own settings decide the outcome.
TEST_F(Works, ChecksBeforeTheWorksAreMade) {
    struct Row {
        const char* what;
        std::string block;
        const char* key;  // nullptr: accepted by the check
        FENBAException::Params params;
    };
    // The settings are a matrix with one row per FIFO. Two columns are refused for their number,
    // while three and four get past that check, as the depth errors and the accepted case show.
    const auto fifo = [](const std::string& settings) {
        return prim("top/P", "FIFO", 3, 4, "4", "''", settings) +
               "block top/A Stimulus OutType='boolean' Values=0\nblock top/B Stimulus OutType='int8' Stored=0\n"
               "block top/C Stimulus OutType='boolean' Values=0\n" +
               "block top/T0 Terminator\nblock top/T1 Terminator\nblock top/T2 Terminator\nblock top/T3 Terminator\n"
               "line top/A:1 -> top/P:1\nline top/B:1 -> top/P:2\nline top/C:1 -> top/P:3\n"
               "line top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\nline top/P:3 -> top/T2:1\nline top/P:4 -> "
               "top/T3:1\n";
    };
    // The setting holds three values. With the first two at 0 and 10, a third of 5 or 10 is
    // accepted and 0 is refused.
    const auto accumulator = [](const std::string& init) {
        return prim("top/P", "Accumulator", 2, 4, "4", "''", init) +
               "block top/A Stimulus OutType='single' Values=0\nblock top/B Stimulus OutType='boolean' Values=0\n"
               "block top/T0 Terminator\nblock top/T1 Terminator\nblock top/T2 Terminator\nblock top/T3 Terminator\n"
               "line top/A:1 -> top/P:1\nline top/B:1 -> top/P:2\n"
               "line top/P:1 -> top/T0:1\nline top/P:2 -> top/T1:1\nline top/P:3 -> top/T2:1\nline top/P:4 -> "
               "top/T3:1\n";
    };
    // Lengths are passed as text, so a case can give NaN or 1e9 just as a dialog would hold them.
    const auto delay = [](const std::string& lengths) {
        return prim("top/P", "Delay", 1, 1, "4", "''", lengths, "flexible='off'") +
               "block top/A Stimulus OutType='int8' Stored=0\nblock top/T0 Terminator\n"
               "line top/A:1 -> top/P:1\nline top/P:1 -> top/T0:1\n";
    };
    // Rows in the messages count from 0: the -1 in the second row of the matrix is reported as row
    // 1. The length limit 16777215 is 2^24 - 1.
    const Row rows[] = {
        {"FIFO of two columns", fifo("[4 0]"), "INVALID_NUMBER_OF_FIFO_PARAMETERS", {}},
        {"FIFO of a negative depth", fifo("[4 0 0;-1 0 0]"), "FIFO_DEPTH_INVALID", {{"row", "1"}, {"depth", "-1"}}},
        {"FIFO of no depth", fifo("[NaN 0 0]"), "FIFO_DEPTH_INVALID", {{"row", "0"}, {"depth", "nan"}}},
        {"FIFO", fifo("[4 0 0 2]"), nullptr, {}},
        {"accumulator (0, 10, 5)", accumulator("[0 10 5]"), nullptr, {}},
        {"accumulator (0, 10, 10)", accumulator("[0 10 10]"), nullptr, {}},
        {"accumulator (0, 10, 0)", accumulator("[0 10 0]"), "ACCUMULATOR_INITVALUES_BAD_RANGE", {}},
        {"accumulator of two values", accumulator("[0 10]"), "ACCUMULATOR_WRONG_NUMBER_INITVALUES", {}},
        {"negative delay", delay("-1"), "NEGATIVE_SAMPLEDELAY_LENGTH", {}},
        {"delay too long",
         delay("1e9"),
         "SAMPLEDELAY_LENGTH_INVALID",
         {{"length", "1000000000"}, {"limit", "16777215"}}},
        {"delay of no length", delay("NaN"), "SAMPLEDELAY_LENGTH_INVALID", {{"length", "nan"}, {"limit", "16777215"}}},
    };
    for (const Row& r : rows) {
        // The run mode is set to 'start' and the stop time to 0, as these cases are about errors
        // raised before any samples matter.
        auto m = build("model top FixedStep=1 StopTime=0\noption RunMode='start'\n" + r.block);
        const std::string error = errorOf([&] { m->run(); });
        // A null key does not demand a run without error, only that none of the four messages
        // below appears. Just the first 20 characters of each are looked for, so the rest of its
        // text plays no part.
        if (!r.key) {
            // The check passes; the work itself is not made here yet.
            for (const char* key : {"INVALID_NUMBER_OF_FIFO_PARAMETERS", "FIFO_DEPTH_INVALID",
                                    "ACCUMULATOR_INITVALUES_BAD_RANGE", "ACCUMULATOR_WRONG_NUMBER_INITVALUES"})
                EXPECT_EQ(error.find(FENBAException(key, {{"block", "top/P"}}).getMessage().substr(0, 20)),
                          std::string::npos)
                    << r.what;
            continue;
        }
        // Copied because the table is const. The block's path is the same in every message and is
        // added here instead of in each row.
        FENBAException::Params params = r.params;
        params["block"] = "top/P";
        EXPECT_EQ(error, failure("top/P", r.key, params)) << r.what;
    }
}

TEST_F(Works, SharedPoolOverARun) {
    auto m = build("model top FixedStep=1 StopTime=1\nblock top/S Stimulus OutType='int8' Stored=[1;2]\n" +
                   prim("top/A", "Delay", 1, 1, "4", "''", "1", "flexible='off'") +
                   prim("top/B", "Delay", 1, 1, "4", "''", "0", "flexible='off'") +
                   "block top/R Recorder\nline top/S:1 -> top/A:1\nline top/A:1 -> top/B:1\nline top/B:1 -> top/R:1\n");
    GlobalTempVars& pool = GlobalTempVars::instance();
    // The phases are called one by one instead of through run(), since the pool has to be looked
    // at between start and terminate.
    m->compile();
    m->start();
    // Each of the two delays holds one reference from the start on.
    EXPECT_EQ(pool.references(), 2);
    EXPECT_TRUE(pool.allocated());
    EXPECT_EQ(pool.inputCount(), MAX_PORT_WIRES);
    while (m->step()) {
    }
    // Terminating gives back both references, and with the last one the pool's memory goes too.
    m->terminate();
    EXPECT_EQ(pool.references(), 0);
    EXPECT_FALSE(pool.allocated());
    // The recorder can still be read after terminate. The lengths 1 and 0 add up to one step of
    // delay, so the 1 fed at time 0 shows at time 1.
    EXPECT_EQ(values(*m, "top/R"), (Rows{{0}, {1}}));
}

TEST_F(Works, TheStoreOfTemporariesOutlivesAnotherModelInTheHost) {
    // A running model's block keeps references into the engine's shared
    // store of temporaries while a second model in the host fails to
    // compile or runs to its end; the first model then steps on (the
    // sanitizer build sees any access to a freed store). The float sums
    // round in their own type; the wide
    // products are exact.
    struct Row {
        const char* what;
        std::string type;
        std::string block;
        std::string left, right;
        Rows expected;
    };
    // 2^24 + 1 has no exact single value and lies midway between two neighbours; rounding to even
    // gives 2^24. The same holds for 2^53 + 1 in double. A sum formed in a wider type would keep
    // the 1 and fail the single case.
    const double two24 = 16777216.0, two53 = 9007199254740992.0;
    // A complex result is recorded as its real and imaginary part. The first product is (-5+6i) *
    // 16 = -80+96i; two factors with 4 fraction bits give 8, so it is divided by 256, which makes
    // -5/16 and 6/16.
    const Row rows[] = {
        {"single add",
         "OutType='single'",
         prim("top/P", "Add", 2, 1),
         "Values=[16777216;1;3]",
         "Values=[1;0.5;0.25]",
         {{two24}, {1.5}, {3.25}}},
        {"double add",
         "OutType='double'",
         prim("top/P", "Add", 2, 1),
         "Values=[9007199254740992;1;3]",
         "Values=[1;0.5;0.25]",
         {{two53}, {1.5}, {3.25}}},
        {"wide fixed-point complex multiply",
         "OutType='sfix70_En4'",
         prim("top/P", "Mult", 2, 1, "0", "'sfix70_En4'"),
         "Stored=[-5+6i;7-1i;-7+0i]",
         "Stored=[16+0i;-32+16i;48-16i]",
         {{-5.0 / 16, 6.0 / 16}, {-13.0 / 16, 9.0 / 16}, {-21.0 / 16, 7.0 / 16}}},
    };
    // Both models come from the same row and differ in their stop time: the first makes three
    // steps, the second two.
    const auto model = [](const Row& r, const std::string& stop) {
        return "model top FixedStep=1 StopTime=" + stop + "\nblock top/S0 Stimulus " + r.type + " " + r.left +
               "\nblock top/S1 Stimulus " + r.type + " " + r.right + "\n" + r.block +
               "block top/R Recorder\nline top/S0:1 -> top/P:1\nline top/S1:1 -> top/P:2\nline top/P:1 -> top/R:1\n";
    };
    for (const Row& r : rows) {
        for (const bool secondCompiles : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (secondCompiles ? ", second model runs" : ", second model fails"));
            auto first = build(model(r, "2"));
            first->compile();
            first->start();
            // One step is made before the second model is even built, so the first block has
            // already worked with the shared store when the other model touches it.
            ASSERT_TRUE(first->step());
            std::string second = model(r, "1");
            // Two inports that both claim port 1 make the second model fail.
            if (!secondCompiles)
                second += "block top/S SubSystem\nblock top/S/I1 Inport Port='1'\nblock top/S/I2 Inport Port='1'\n";
            auto other = build(second);
            // One comparison covers both cases: the error must be empty exactly when the second
            // model is meant to run.
            EXPECT_EQ(errorOf([&] { other->run(); }).empty(), secondCompiles);
            // The second model is destroyed before the first goes on, so whatever it gives back is
            // gone by the remaining steps.
            other.reset();
            while (first->step()) {
            }
            first->terminate();
            EXPECT_EQ(values(*first, "top/R"), r.expected);
        }
    }
}

}  // namespace
