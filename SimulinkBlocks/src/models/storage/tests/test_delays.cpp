// Delay, MemDelay and ShiftTaps: the timing cases of each block, and each
// block on random streams of data, enables and clears in lock-step with a
// small reference written from the blocks' timing rules.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace storagetest;

namespace {

class Delays : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each test gets its own host, which is
    // there before the body runs and outlives the blocks the body declares.
    mexhost::Host host;
};

using Steps = std::vector<std::vector<double>>;

// Output 0 of every step.
std::vector<double> run(Block& block, Steps const& steps, std::size_t output = 0)
{
    std::vector<double> shown;
    // The steps run on one block without a restart, so each row sees the state the earlier rows
    // left. A missing output index throws from at() instead of reading past the end.
    for (auto const& in : steps)
        shown.push_back(block.step(in).at(output));
    return shown;
}

void delay_parameters(Block& b, bool ena, bool sclr, int pipeline, std::string const& phase, bool init = false,
                      double reset = 0)
{
    // Call this before start(), which passes the dossier the parameter names recorded so far.
    b.flag("use_ena", ena).flag("use_sclr", sclr).flag("use_init", init);
    // Without use_init the block gets no reset_value parameter at all, and the tests then expect
    // stages of 0.
    if (init)
        b.number("reset_value", reset);
    b.text("ClockPhase", phase).number("pipeline", pipeline);
}

// Which enabled steps a clock-phase pattern lets through: counting enabled
// steps since start or the last clear, the first is skipped unless the
// pattern selects every phase, and step k >= 1 uses character (k - 1) mod n.
struct PhaseReference {
    std::string pattern;
    int enabled = 0;

    // A single character other than "0" lets the very first step through, whereas "11" goes
    // through active() and loses step 0. That is why "1" yields 0, 1, 2 and "11" yields 0, 0, 2,
    // 3.
    bool always() const { return pattern.empty() || (pattern.size() == 1 && pattern != "0"); }
    // The test enabled >= 1 also keeps the index from going below zero. With "10", count 1 reads
    // '1' and takes, count 2 reads '0' and skips, count 3 wraps round to '1'.
    bool active() const { return always() || (enabled >= 1 && pattern[(enabled - 1) % pattern.size()] != '0'); }
    // Call it after active() has been read for the same step, since it moves the count on to the
    // next one. A clear restarts the count even when the enable is low.
    void step(bool enable, bool clear)
    {
        if (clear)
            enabled = 0;
        else if (enable)
            ++enabled;
    }
};

} // namespace

TEST_F(Delays, DelayTimingCases)
{
    struct Case {
        char const* name;
        bool ena, sclr;
        int pipeline;
        char const* phase;
        Steps steps; // data [, enable] [, clear]
        std::vector<double> expected;
    };
    // Each expected value is what outputs() shows before update() takes that row's data. In the
    // enable 3 case, row 0 is the skipped first step, row 1 leaves the count at 1, row 2 takes the
    // 3, and row 3 is the first to show it.
    std::vector<Case> const cases = {
        {"three stages", false, false, 3, "", {{1}, {2}, {3}, {4}, {5}}, {0, 0, 0, 1, 2}},
        {"phase 10 takes every other step from step 1",
         false,
         false,
         1,
         "10",
         {{1}, {2}, {3}, {4}, {5}, {6}, {7}},
         {0, 0, 2, 2, 4, 4, 6}},
        {"phase 11 skips the first step only", false, false, 1, "11", {{1}, {2}, {3}, {4}}, {0, 0, 2, 3}},
        {"phase 1 is every step", false, false, 1, "1", {{1}, {2}, {3}}, {0, 1, 2}},
        {"phase 0 never takes", false, false, 1, "0", {{1}, {2}, {3}}, {0, 0, 0}},
        {"enable 3 counts, enable 0 holds the phase",
         true,
         false,
         1,
         "10",
         {{1, 3}, {2, 0}, {3, 3}, {4, 3}, {5, 3}, {6, 0}},
         {0, 0, 0, 3, 3, 5}},
        {"clear alone at index 1 wins over take",
         false,
         true,
         2,
         "",
         {{1, 0}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 0}},
         {0, 0, 1, 0, 0, 4}},
        {"clear with the enable low restarts the phase",
         true,
         true,
         1,
         "10",
         {{1, 1, 0}, {2, 1, 0}, {3, 0, 1}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}},
         {0, 0, 2, 0, 0, 5}},
    };
    for (Case const& c : cases) {
        // All three inputs are declared for every case, but a row fills only as many as it has
        // values. With the enable off, the clear is therefore the second value and lands on the
        // two-bit port.
        Block block("Delay", {ufix(8), ufix(2), ufix(1)}, {ufix(8)}, {ufix(8)});
        delay_parameters(block, c.ena, c.sclr, c.pipeline, c.phase);
        block.start();
        EXPECT_EQ(run(block, c.steps), c.expected) << c.name;
    }
}

TEST_F(Delays, DelayResetValueTakesTheStageFormat)
{
    // One fraction bit, truncating: 2.75 is held as 2.5; a double line keeps it.
    Block fixed("Delay", {ufix(4, 1), ufix(1)}, {ufix(4, 1)}, {ufix(4, 1)});
    delay_parameters(fixed, false, true, 2, "", true, 2.75);
    fixed.start();
    // The first two outputs are the initial stages. The third row still shows the 1 taken first,
    // then its clear discards 1.5 and 3, so the last row reads the refilled 2.5.
    EXPECT_EQ(run(fixed, {{1, 0}, {1.5, 0}, {3, 1}, {2, 0}}), (std::vector<double>{2.5, 2.5, 1, 2.5}));

    Block real("Delay", {dbl()}, {dbl()}, {dbl()});
    delay_parameters(real, false, false, 1, "", true, 2.75);
    real.start();
    EXPECT_EQ(run(real, {{0.1}, {0.2}}), (std::vector<double>{2.75, 0.1}));
}

TEST_F(Delays, DelayFollowsItsReferenceOnRandomStreams)
{
    // The fixed seed makes a failure repeatable. One generator serves all the blocks, so adding a
    // phase or a draw changes the streams of those after it.
    std::mt19937 random(7);
    for (std::string const phase : {"", "1", "0", "10", "110", "0101", "11"}) {
        for (int pipeline = 1; pipeline <= 4; ++pipeline) {
            Block block("Delay", {ufix(8), ufix(2), ufix(1)}, {ufix(8)}, {ufix(8)});
            delay_parameters(block, true, true, pipeline, phase);
            block.start();
            PhaseReference reference{phase};
            std::vector<double> taken;
            for (int step = 0; step < 200; ++step) {
                double const data = static_cast<double>(random() % 256);
                // A quarter of the steps are disabled and the rest use 1, 2 or 3. The 2 has a zero
                // low bit, so a model that looked at that bit alone would fail here.
                double const enable = random() % 4 == 0 ? 0.0 : static_cast<double>(random() % 3 + 1);
                double const clear = random() % 16 == 0;
                // Fewer than pipeline values taken since the start or the last clear means the
                // oldest stage still holds the reset value, here 0. With pipeline 3 and five
                // values taken, the output is taken[2].
                double const expected = taken.size() >= std::size_t(pipeline) ? taken[taken.size() - pipeline] : 0;
                ASSERT_EQ(block.step({data, enable, clear}).at(0), expected)
                    << "phase '" << phase << "', pipeline " << pipeline << ", step " << step;
                // The clear is tested first because it wins over a take, and its own data is
                // dropped. The reference counts the step only afterwards, as active() depends on
                // the enabled steps before this one.
                if (clear)
                    taken.clear();
                else if (enable && reference.active())
                    taken.push_back(data);
                reference.step(enable != 0, clear != 0);
            }
        }
    }
}

TEST_F(Delays, MemDelayTimingCases)
{
    struct Case {
        char const* name;
        bool ena, sclr;
        int pipeline;
        Steps steps;
        std::vector<double> expected;
    };
    // Unlike Delay, a clear here already shows in its own step: the third row of the clear case
    // gives 0 although 5 was due. The 7 of that row is lost, and 8 appears two steps after it was
    // given.
    std::vector<Case> const cases = {
        {"two stages", false, false, 2, {{5}, {6}, {7}, {8}}, {0, 0, 5, 6}},
        {"a clear zeroes its own step and the next two",
         false,
         true,
         2,
         {{5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}, {10, 0}},
         {0, 0, 0, 0, 0, 8}},
        {"no stages: combinational but for the clear", false, true, 0, {{5, 0}, {6, 1}, {7, 0}}, {5, 0, 7}},
        {"enable low holds and loses nothing",
         true,
         false,
         1,
         {{5, 1}, {6, 0}, {7, 0}, {8, 1}, {9, 1}},
         {0, 5, 5, 5, 8}},
    };
    for (Case const& c : cases) {
        Block block("MemDelay", {ufix(8), ufix(1), ufix(1)}, {ufix(8)}, {});
        block.flag("use_ena", c.ena).flag("use_sclr", c.sclr).number("pipeline", c.pipeline);
        block.start();
        EXPECT_EQ(run(block, c.steps), c.expected) << c.name;
    }
}

TEST_F(Delays, MemDelayFollowsItsReferenceOnRandomStreams)
{
    std::mt19937 random(11);
    for (int latency = 0; latency <= 4; ++latency) {
        Block block("MemDelay", {sfix(8), ufix(2), ufix(1)}, {sfix(8)}, {});
        block.flag("use_ena", true).flag("use_sclr", true).number("pipeline", latency);
        block.start();
        // The line of values the output shows, oldest first: L zeros at
        // start and after every clear, one more per enabled step.
        std::deque<double> line(latency, 0.0);
        for (int step = 0; step < 300; ++step) {
            // The cast to int comes before the subtraction because the generator's result is
            // unsigned and would wrap below 128. The range is -128 to 127, the full span of the
            // signed 8-bit port.
            double const data = int(random() % 256) - 128;
            double const enable = random() % 3 == 0 ? 0 : 1;
            double const clear = random() % 12 == 0;
            // Latency 0 must be handled before the line is indexed, since line.size() - 0 is one
            // past its end. In that case the data passes straight through whatever the enable
            // says, and only a clear forces 0.
            double const expected = clear ? 0 : latency == 0 ? data : line[line.size() - latency];
            ASSERT_EQ(block.step({data, enable, clear}).at(0), expected) << "latency " << latency << ", step " << step;
            if (clear)
                line.assign(latency, 0.0);
            else if (enable)
                line.push_back(data);
        }
    }
}

TEST_F(Delays, ShiftTapsTimingCases)
{
    Block block("ShiftTaps", {ufix(8)}, {ufix(8), ufix(8), ufix(8), ufix(8)}, {ufix(8)});
    block.number("number_of_taps", 3).number("tap_distance", 2).flag("use_ena", false).flag("use_sclr", false);
    block.flag("use_dedicated_circuitry", false).flag("use_shiftout", true);
    block.start();
    std::vector<double> shown;
    for (int k = 0; k <= 7; ++k)
        shown = block.step({double(k)});
    // Step 7 shows the line before 7 is taken, so the taps lie 2, 4 and 6 steps back: 5, 3 and 1.
    // The fourth value is the shift output, which repeats the last tap.
    EXPECT_EQ(shown, (std::vector<double>{5, 3, 1, 1}));

    // A clear is ignored by dedicated circuitry beyond two stages per tap.
    struct Case {
        int distance;
        bool dedicated;
        double tap_after_clear;
    };
    for (Case const c : {Case{3, true, 9}, Case{2, true, 0}, Case{3, false, 0}}) {
        Block taps("ShiftTaps", {ufix(8), ufix(1)}, {ufix(8)}, {ufix(8)});
        taps.number("number_of_taps", 1).number("tap_distance", c.distance).flag("use_ena", false);
        taps.flag("use_sclr", true).flag("use_dedicated_circuitry", c.dedicated).flag("use_shiftout", false);
        taps.start();
        // Fills the whole line with 9, so the step after the clear tells the outcomes apart: 9 if
        // the clear was ignored, as the 1 taken meanwhile is still at the young end, and 0 if it
        // was obeyed.
        for (int k = 0; k < c.distance; ++k)
            taps.step({9, 0});
        taps.step({1, 1});
        EXPECT_EQ(taps.step({1, 0}).at(0), c.tap_after_clear)
            << "distance " << c.distance << (c.dedicated ? ", dedicated" : "");
    }
}

TEST_F(Delays, ShiftTapsFollowTheirReferenceOnRandomStreams)
{
    std::mt19937 random(5);
    struct Shape {
        int taps, distance;
    };
    for (Shape const s : {Shape{1, 1}, Shape{3, 2}, Shape{4, 1}, Shape{2, 5}}) {
        std::vector<Port> outputs(s.taps + 1, dbl());
        Block block("ShiftTaps", {dbl(), ufix(1), ufix(1)}, outputs, {dbl()});
        block.number("number_of_taps", s.taps).number("tap_distance", s.distance).flag("use_ena", true);
        block.flag("use_sclr", true).flag("use_dedicated_circuitry", false).flag("use_shiftout", true);
        block.start();
        int const length = s.taps * s.distance;
        // Starting with length zeros, and going back to that on a clear, keeps the largest offset
        // used below, taps * distance, inside the vector. For 2 taps of 5 the offsets are 5 and
        // 10.
        std::vector<double> history(length, 0.0); // newest last
        for (int step = 0; step < 200; ++step) {
            // Multiples of 1/8 up to 124.875 are exact in a double, so whole output vectors can be
            // compared for equality.
            double const data = std::ldexp(double(random() % 1000), -3);
            double const enable = random() % 4 != 0;
            double const clear = random() % 20 == 0;
            std::vector<double> expected;
            for (int i = 0; i < s.taps; ++i)
                expected.push_back(history[history.size() - (i + 1) * s.distance]);
            expected.push_back(history[history.size() - length]);
            ASSERT_EQ(block.step({data, enable, clear}), expected)
                << s.taps << " taps of " << s.distance << ", step " << step;
            if (clear)
                history.assign(length, 0.0);
            else if (enable)
                history.push_back(data);
        }
    }
}
