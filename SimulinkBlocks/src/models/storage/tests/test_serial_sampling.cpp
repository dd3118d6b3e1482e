// ParallelToSerial, SerialToParallel, DownSampling and UpSampling: the timing
// cases of each block, and the converters on random streams in lock-step
// with a reference kept in the order the bits travel.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace storagetest;

namespace {

class SerialSampling : public ::testing::Test {
protected:
    mexhost::Host host;
};

using Steps = std::vector<std::vector<double>>;

// Keeps output 0 of each step, so the result has one entry per step and an expected vector must be
// exactly as long as the steps.
std::vector<double> run(Block& block, Steps const& steps)
{
    std::vector<double> shown;
    for (auto const& in : steps)
        shown.push_back(block.step(in).at(0));
    return shown;
}

// Sets the dialog flags the two converters share. SerialToParallel is not given repeatlastbit, so
// for it the repeat argument has no effect.
void serial_parameters(Block& b, bool msb_first, bool repeat, bool ena, bool sclr, bool parallel_to_serial)
{
    b.flag("msbfirst", msb_first);
    if (parallel_to_serial)
        b.flag("repeatlastbit", repeat);
    b.flag("use_ena", ena).flag("use_sclr", sclr);
}

} // namespace

TEST_F(SerialSampling, ParallelToSerialTimingCases)
{
    struct Case {
        char const* name;
        bool msb_first, repeat, ena, sclr;
        // Enable and clear are present only when the case switches them on, so a step holds two or
        // three values here.
        Steps steps; // word [, enable], load [, clear]
        // One output per step, each showing the state before that step's inputs act. That is why a
        // word loaded in step 0 first shows in step 1.
        std::vector<double> expected;
    };
    // The word reads differently from each end, 1 0 1 1 from the msb and 1 1 0 1 from the lsb, so
    // a wrong bit order can't pass.
    double const w = 0b1011;
    // In the enable case the first bit shows in steps 1 and 2, because step 1 has enable 0; the
    // enable in step 2 brings the next bit, 0, into step 3. In the clear case step 2 would show 1
    // if the load had won.
    std::vector<Case> const cases = {
        {"msb first, then zeros",
         true,
         false,
         false,
         false,
         {{w, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
         {0, 1, 0, 1, 1, 0}},
        {"lsb first", false, false, false, false, {{w, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 1, 1, 0, 1, 0}},
        {"the last bit repeats",
         true,
         true,
         false,
         false,
         {{w, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
         {0, 1, 0, 1, 1, 1, 1}},
        {"a load needs no enable; the enable moves the bits",
         true,
         false,
         true,
         false,
         {{w, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 2, 0}},
         {0, 1, 1, 0, 0}},
        {"a clear wins over a load", true, false, false, true, {{w, 1, 0}, {w, 1, 1}, {0, 0, 0}}, {0, 1, 0}},
        {"a new load overwrites the word in flight",
         true,
         false,
         false,
         false,
         {{w, 1}, {0, 0}, {0b0100, 1}, {0, 0}, {0, 0}},
         {0, 1, 0, 0, 1}},
    };
    for (Case const& c : cases) {
        Block block("ParallelToSerial", {ufix(4), ufix(2), ufix(1), ufix(1)}, {ufix(1)}, {ufix(4)});
        serial_parameters(block, c.msb_first, c.repeat, c.ena, c.sclr, true);
        block.start();
        EXPECT_EQ(run(block, c.steps), c.expected) << c.name;
    }
}

TEST_F(SerialSampling, SerialToParallelTimingCases)
{
    struct Case {
        char const* name;
        bool msb_first;
        Port word;
        Steps bits;
        double expected;
    };
    // The same four bits give 8 + 2 + 1 = 11 msb first and 1 + 4 + 8 = 13 lsb first; as a signed
    // word the former is 11 - 16 = -5. With two fraction bits, 1001 is 9 / 4 = 2.25. The serial 2
    // has a clear lowest bit, so it counts as a one only if the whole value is tested.
    std::vector<Case> const cases = {
        {"msb first", true, ufix(4), {{1}, {0}, {1}, {1}}, 0b1011},
        {"lsb first", false, ufix(4), {{1}, {0}, {1}, {1}}, 0b1101},
        {"the first bit becomes the sign", true, sfix(4), {{1}, {0}, {1}, {1}}, -5},
        {"a serial value of 2 is a one", true, ufix(4), {{2}, {0}, {0}, {0}}, 0b1000},
        {"binary point anywhere: bits count from the lsb", true, ufix(2, 2), {{1}, {0}, {0}, {1}}, 2.25},
    };
    for (Case const& c : cases) {
        Block block("SerialToParallel", {ufix(2)}, {c.word}, {c.word});
        serial_parameters(block, c.msb_first, false, false, false, false);
        block.start();
        for (auto const& bit : c.bits)
            block.step(bit);
        // A fifth step is needed to see the word, since the output trails the input by one step;
        // the 0 fed here does not show yet.
        EXPECT_EQ(block.step({0}).at(0), c.expected) << c.name;
    }
}

TEST_F(SerialSampling, ConvertersFollowTheirReferenceOnRandomStreams)
{
    // The fixed seed makes each run draw the same stream, so a failing step number can be
    // reproduced.
    std::mt19937 random(3);
    int const bits = 6;
    for (bool const msb_first : {true, false}) {
        for (bool const repeat : {true, false}) {
            Block p2s("ParallelToSerial", {sfix(bits), ufix(1), ufix(1), ufix(1)}, {ufix(1)}, {sfix(bits)});
            serial_parameters(p2s, msb_first, repeat, true, true, true);
            p2s.start();
            Block s2p("SerialToParallel", {ufix(1), ufix(1), ufix(1)}, {sfix(bits)}, {sfix(bits)});
            serial_parameters(s2p, msb_first, false, true, true, false);
            s2p.start();
            std::deque<bool> outgoing(bits, false); // in the order the bits leave
            std::deque<bool> incoming(bits, false); // the last bits taken, oldest first
            for (int step = 0; step < 300; ++step) {
                // Gives -32 to 31, the full range of a signed six-bit word.
                int const word = int(random() % 64) - 32;
                double const enable = random() % 4 != 0, load = random() % 7 == 0, clear = random() % 25 == 0;
                double const serial = static_cast<double>(random() % 2);
                // Compared before the reference moves, because the block shows its state from
                // before this step's inputs.
                ASSERT_EQ(p2s.step({double(word), enable, load, clear}).at(0), outgoing.front() ? 1 : 0)
                    << "step " << step;
                int expected = 0;
                // Msb first, the oldest bit has weight 32 and the newest 1; lsb first it is the
                // other way round.
                for (int j = 0; j < bits; ++j)
                    if (incoming[j])
                        expected |= 1 << (msb_first ? bits - 1 - j : j);
                // Turns the raw bits into a signed value: 100001 is 33, which becomes 33 - 64 =
                // -31.
                if (expected >= 1 << (bits - 1))
                    expected -= 1 << bits;
                ASSERT_EQ(s2p.step({serial, enable, clear}).at(0), expected) << "step " << step;

                // Clear comes first and skips the rest, so it beats load and enable in both
                // references.
                if (clear) {
                    outgoing.assign(bits, false);
                    incoming.assign(bits, false);
                    continue;
                }
                // A load works without enable, and an enable in the same step does not also shift
                // the new word.
                if (load) {
                    for (int i = 0; i < bits; ++i)
                        outgoing[i] = (word >> (msb_first ? bits - 1 - i : i)) & 1;
                } else if (enable) {
                    // With repeat, the last bit refills the queue from behind, so it keeps showing
                    // after the word has left; otherwise zeros follow.
                    bool const fill = repeat && outgoing.back();
                    outgoing.pop_front();
                    outgoing.push_back(fill);
                }
                // Stands outside the load branch because load belongs to the other converter: this
                // one takes a bit whenever enable is set.
                if (enable) {
                    incoming.pop_front();
                    incoming.push_back(serial != 0);
                }
            }
        }
    }
}

TEST_F(SerialSampling, RateChangersPassEveryRateSteps)
{
    for (int rate : {0, 1, 2, 3, 5}) {
        Block down("DownSampling", {sfix(8)}, {sfix(8)}, {});
        down.number("rate", rate);
        down.start();
        Block up("UpSampling", {dbl()}, {dbl()}, {});
        up.number("rate", rate);
        up.start();
        double held = 0;
        for (int step = 0; step < 20; ++step) {
            // Rate 0 passes step 0 alone, and testing it first avoids a modulo by zero. Other
            // rates skip step 0: rate 3 passes steps 3, 6, 9 and so on.
            bool const passes = rate == 0 ? step == 0 : step > 0 && step % rate == 0;
            // Starts at 1, so a passed value can't be mistaken for the zeros between passes. At
            // rate 3, step 3 brings 4: down shows 4 through step 5, up shows 4 once and then 0.
            double const in = step + 1;
            if (passes)
                held = in;
            EXPECT_EQ(down.step({in}).at(0), held) << "rate " << rate << ", step " << step;
            EXPECT_EQ(up.step({in}).at(0), passes ? in : 0) << "rate " << rate << ", step " << step;
        }
    }
}
