// The single-clock FIFO: the read-and-write, write-only and read-only cases
// in normal and show-ahead mode, the late empty flag of memory blocks, the
// clear, and random request streams in lock-step with a reference queue.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace storagetest;

namespace {

class Fifo : public ::testing::Test {
protected:
    mexhost::Host host;
};

enum Mode { NORMAL, SHOWAHEAD_LES, SHOWAHEAD_MEMORY };

char const* mode_name(Mode m)
{
    return m == NORMAL ? "normal" : m == SHOWAHEAD_LES ? "show-ahead, logic elements" : "show-ahead, memory";
}

// Ports are positional: data, read, write, clear in; q, full, empty, usedw out. Step and Shown
// keep the same orders. The 4-bit usedw port holds the largest depth tested here, 8.
std::unique_ptr<Block> fifo(int words, Mode mode, Port data = ufix(8), Port q = ufix(8))
{
    auto b = std::make_unique<Block>("FIFO", std::vector<Port>{data, ufix(1), ufix(1), ufix(1)},
                                     std::vector<Port>{q, ufix(1), ufix(1), ufix(4)}, std::vector<Port>{q});
    b->number("numwords", words).flag("showahead_mode", mode != NORMAL).flag("use_les_only", mode == SHOWAHEAD_LES);
    b->flag("use_sclr", true);
    b->start();
    return b;
}

// Filled by position, with read before write, so {7, 0, 1, 0} is a write of 7.
struct Step {
    double data, read, write, clear;
};
struct Shown {
    double q, full, empty, usedw;
    bool operator==(Shown const& o) const { return q == o.q && full == o.full && empty == o.empty && usedw == o.usedw; }
};

std::ostream& operator<<(std::ostream& out, Shown const& s)
{
    return out << "q " << s.q << " full " << s.full << " empty " << s.empty << " usedw " << s.usedw;
}

// The outputs are those standing before this step's requests act: a word written at step 0 can
// first show at step 1.
Shown step(Block& b, Step const& s)
{
    std::vector<double> const o = b.step({s.data, s.read, s.write, s.clear});
    return Shown{o.at(0), o.at(1), o.at(2), o.at(3)};
}

// What the FIFO shows, from its queue of words. A FIFO of memory blocks in
// show-ahead mode (two words or more) keeps empty set after the first write
// into it until the next accepted write.
struct FifoReference {
    FifoReference(std::size_t depth_, Mode mode_) : depth(depth_), mode(mode_) {}

    std::size_t depth;
    Mode mode;
    std::deque<double> words;
    double last_read = 0;
    // Two stages of the late flag: pending clears at the first write, and late_empty takes its old
    // value, so it clears only at the second.
    bool late_empty = true, pending = true;

    // Depth 1 has to be left out. After its one write such a FIFO is full, so no second write
    // could clear the flag, and with empty set no read would be accepted either.
    bool late() const { return mode == SHOWAHEAD_MEMORY && depth > 1; }
    bool empty() const { return late() ? late_empty : words.empty(); }
    bool full() const { return words.size() == depth; }
    Shown shown() const
    {
        // Show-ahead q follows the empty flag, not the queue: in the late mode a stored 7 still
        // shows as 0 until the flag clears.
        double const q = mode == NORMAL ? last_read : empty() ? 0 : words.front();
        return Shown{q, full() ? 1.0 : 0.0, empty() ? 1.0 : 0.0, double(words.size())};
    }
    void clock(Step const& s)
    {
        if (s.clear) {
            words.clear();
            last_read = 0;
            late_empty = pending = true;
            return;
        }
        // Both requests are judged on the state before the step. With two of two words stored, a
        // read and a write together give only the read, since the slot it frees counts from the
        // next step.
        bool const read = s.read && !empty(), write = s.write && !full();
        if (read) {
            last_read = words.front();
            words.pop_front();
        }
        if (write)
            words.push_back(s.data);
        if (write) {
            // A write together with a read also comes here. That read needed the flag clear, so
            // pending is already false and the flag stays clear.
            late_empty = pending;
            pending = false;
        } else if (read) {
            // Reading the last word sets both stages again, so the next fill needs two writes once
            // more.
            late_empty = pending = words.empty();
        }
    }
};

} // namespace

TEST_F(Fifo, TimingCases)
{
    struct Case {
        char const* name;
        int words;
        Mode mode;
        std::vector<Step> steps;
        std::vector<Shown> expected; // after the last step
        std::size_t first_checked; // index of the step whose outputs expected[0] is
    };
    // In the case "memory show-ahead: empty clears at the second write", 7 is written at step 0,
    // so step 1 shows usedw 1 with empty still 1 and its read is ignored. The write of 8 at step 3
    // clears empty: step 4 shows 7 with two words, step 5 shows 8 and step 6 is empty.
    std::vector<Case> const cases = {
        {"five words set full, a sixth write is ignored",
         5,
         NORMAL,
         {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 0}, {5, 0, 1, 0}, {6, 0, 1, 0}, {0, 0, 0, 0}},
         {{0, 1, 0, 5}, {0, 1, 0, 5}},
         5},
        {"normal reads show the word a step later and hold it",
         4,
         NORMAL,
         {{10, 0, 1, 0}, {11, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         {{0, 0, 0, 2}, {10, 0, 0, 1}, {11, 0, 1, 0}, {11, 0, 1, 0}},
         2},
        {"read and write with one word stored",
         4,
         NORMAL,
         {{7, 0, 1, 0}, {8, 1, 1, 0}, {0, 0, 0, 0}},
         {{7, 0, 0, 1}},
         2},
        {"read and write while full: only the read",
         2,
         NORMAL,
         {{1, 0, 1, 0}, {2, 0, 1, 0}, {3, 1, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
         {{0, 1, 0, 2}, {1, 0, 0, 1}, {2, 0, 1, 0}, {2, 0, 1, 0}},
         2},
        {"logic-element show-ahead",
         4,
         SHOWAHEAD_LES,
         {{7, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
         {{7, 0, 0, 1}, {0, 0, 1, 0}},
         1},
        {"memory show-ahead: empty clears at the second write",
         4,
         SHOWAHEAD_MEMORY,
         {{7, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {8, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}},
         {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {7, 0, 0, 2}, {8, 0, 0, 1}, {0, 0, 1, 0}},
         1},
        {"a clear wins over both requests", 4, NORMAL, {{7, 0, 1, 0}, {8, 1, 1, 1}, {0, 0, 0, 0}}, {{0, 0, 1, 0}}, 2},
        {"one word: full until read",
         1,
         NORMAL,
         {{7, 0, 1, 0}, {8, 0, 1, 0}, {0, 1, 1, 0}, {9, 0, 1, 0}, {0, 0, 0, 0}},
         {{0, 1, 0, 1}, {0, 1, 0, 1}, {7, 0, 1, 0}, {7, 1, 0, 1}},
         1},
        // A one-word FIFO of memory blocks holds one word: it shows it at
        // once and refuses further writes until it is read.
        {"one word of memory blocks in show-ahead",
         1,
         SHOWAHEAD_MEMORY,
         {{7, 0, 1, 0}, {8, 0, 1, 0}, {9, 0, 1, 0}, {0, 1, 0, 0}, {5, 0, 1, 0}, {0, 0, 0, 0}},
         {{7, 1, 0, 1}, {7, 1, 0, 1}, {7, 1, 0, 1}, {0, 0, 1, 0}, {5, 1, 0, 1}},
         1},
    };
    for (Case const& c : cases) {
        auto block = fifo(c.words, c.mode);
        std::vector<Shown> shown;
        for (Step const& s : c.steps)
            shown.push_back(step(*block, s));
        ASSERT_GE(shown.size(), c.first_checked + c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(shown[c.first_checked + i], c.expected[i]) << c.name << ", step " << c.first_checked + i;
    }
}

TEST_F(Fifo, StoredWordsTakeTheFormatOfTheQRegister)
{
    // Signed data of 8.4 bits through a q register of 8.1 bits, truncating.
    auto narrow = fifo(2, NORMAL, sfix(8, 4), sfix(8, 1));
    // -2.8125 is -45 sixteenths; dropping three fraction bits rounds down to -6 halves, which is
    // -3. Cutting toward zero would give -2.5.
    step(*narrow, {-2.8125, 0, 1, 0});
    step(*narrow, {0, 1, 0, 0});
    EXPECT_EQ(step(*narrow, {0, 0, 0, 0}).q, -3);

    auto real = fifo(2, SHOWAHEAD_LES, dbl(), dbl());
    step(*real, {0.1, 0, 1, 0});
    // The double must come back with no bit changed. No read is needed, as show-ahead puts the
    // word on q.
    EXPECT_EQ(step(*real, {0, 0, 0, 0}).q, 0.1);
}

TEST_F(Fifo, FollowsItsReferenceOnRandomRequests)
{
    std::mt19937 random(13);
    for (Mode const mode : {NORMAL, SHOWAHEAD_LES, SHOWAHEAD_MEMORY}) {
        for (int words : {1, 2, 3, 4, 5, 8}) {
            auto block = fifo(words, mode);
            FifoReference reference(words, mode);
            for (int n = 0; n < 400; ++n) {
                // A braced list is evaluated left to right, so the seed fixes the streams. Writes
                // are requested on about two steps of three and reads on one of two, which pushes
                // the queue towards full; a clear comes about once in 40.
                Step const s{double(random() % 256), double(random() % 2), double(random() % 3 != 0),
                             double(random() % 40 == 0)};
                // Compare first, clock second: the reference must still hold the state from before
                // s, as the block's outputs do.
                ASSERT_EQ(step(*block, s), reference.shown())
                    << mode_name(mode) << ", " << words << " words, step " << n;
                reference.clock(s);
            }
        }
    }
}
