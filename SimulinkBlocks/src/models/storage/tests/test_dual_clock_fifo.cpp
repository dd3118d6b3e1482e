// The dual-clock FIFO: latencies on a common clock, the full FIFO, a read
// side on half the write rate, show-ahead, the clear and clears that one side
// does not see, and random ticks and requests that must keep the words in
// order without loss.
#include "StorageBlock.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace storagetest;

namespace {

class DualClock : public ::testing::Test {
protected:
    mexhost::Host host;
};

// Outputs with every optional output present.
enum { Q, RDEMPTY, RDFULL, WREMPTY, WRFULL, WRUSEDW, RDUSEDW };

std::unique_ptr<Block> dual_clock_fifo(int words, bool show_ahead, bool aclr = true, bool les_only = false)
{
    std::vector<Port> inputs = {ufix(8), ufix(1), ufix(1)};
    if (aclr)
        inputs.push_back(ufix(1));
    auto b = std::make_unique<Block>("DualClockFIFO", inputs, std::vector<Port>(7, ufix(5)),
                                     std::vector<Port>{ufix(5), ufix(5)});
    b->number("numwords", words).flag("use_user_aclr", aclr);
    for (char const* p : {"use_rdusedw", "use_rdempty", "use_rdfull", "use_wrusedw", "use_wrempty", "use_wrfull"})
        b->flag(p, true);
    b->flag("showahead_mode", show_ahead).flag("use_les_only", les_only);
    b->start();
    return b;
}

struct Tick {
    double data, write, read, clear;
    bool write_tick = true, read_tick = true;
};

std::vector<double> step(Block& b, Tick const& t)
{
    return b.step({t.data, t.write, t.read, t.clear}, {true, t.write_tick, t.read_tick, true}, {});
}

} // namespace

TEST_F(DualClock, CommonClockLatencies)
{
    // One word written at step 0 and read at step 5, the first step whose
    // rdempty is 0. Columns: q, rdempty, rdfull, wrempty, wrfull, wrusedw, rdusedw.
    std::vector<std::vector<double>> const expected = {
        {0, 1, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 0},
        {0, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0}, {9, 1, 0, 0, 0, 1, 1}, {9, 1, 0, 0, 0, 1, 0},
        {9, 1, 0, 0, 0, 1, 0}, {9, 1, 0, 0, 0, 1, 0}, {9, 1, 0, 1, 0, 0, 0}, {9, 1, 0, 1, 0, 0, 0},
    };
    for (bool const les_only : {false, true}) {
        auto fifo = dual_clock_fifo(8, false, true, les_only);
        for (std::size_t s = 0; s < expected.size(); ++s)
            EXPECT_EQ(step(*fifo, {9, s == 0 ? 1.0 : 0.0, s == 5 ? 1.0 : 0.0, 0}), expected[s])
                << "step " << s << (les_only ? ", logic elements" : "");
    }
}

TEST_F(DualClock, FullOnACommonClock)
{
    auto fifo = dual_clock_fifo(4, false);
    std::vector<std::vector<double>> shown;
    for (int s = 0; s < 10; ++s)
        shown.push_back(step(*fifo, {double(s + 1), s <= 4 ? 1.0 : 0.0, 0, 0}));
    EXPECT_EQ(shown[3][WRFULL], 0);
    EXPECT_EQ(shown[4][WRFULL], 1);
    EXPECT_EQ(shown[4][WRUSEDW], 3);
    EXPECT_EQ(shown[5][WRUSEDW], 4); // the write of step 4 was refused
    EXPECT_EQ(shown[4][RDEMPTY], 1);
    EXPECT_EQ(shown[5][RDEMPTY], 0);
    EXPECT_EQ(shown[7][RDFULL], 0);
    EXPECT_EQ(shown[8][RDFULL], 1);
    EXPECT_EQ(shown[8][RDUSEDW], 3);
    EXPECT_EQ(shown[9][RDUSEDW], 4);
    // The four words come out in order; the fifth was never stored.
    for (double word : {1, 2, 3, 4}) {
        step(*fifo, {0, 0, 1, 0});
        EXPECT_EQ(step(*fifo, {0, 0, 0, 0})[Q], word);
    }
    EXPECT_EQ(step(*fifo, {0, 0, 0, 0})[RDEMPTY], 1);
}

TEST_F(DualClock, ReadSideOnHalfTheWriteClock)
{
    auto fifo = dual_clock_fifo(8, false);
    std::vector<double> rdempty;
    for (int s = 0; s <= 12; ++s) {
        bool const read_tick = s % 2 == 0;
        // Read-side outputs have a hit only at read ticks.
        std::vector<bool> const out_hits = {read_tick, read_tick, read_tick, true, true, true, read_tick};
        rdempty.push_back(fifo->step({5, s == 0 ? 1.0 : 0.0, 0, 0}, {true, true, read_tick, true}, out_hits)[RDEMPTY]);
    }
    for (int s = 0; s <= 12; ++s) {
        if (s % 2)
            EXPECT_TRUE(std::isnan(rdempty[s])) << "step " << s;
        else
            EXPECT_EQ(rdempty[s], s >= 10 ? 0 : 1) << "step " << s;
    }
    // A read request while the read side has no tick is not seen at all.
    fifo->step({0, 0, 1, 0}, {true, true, false, true}, {});
    EXPECT_EQ(fifo->step({0, 0, 0, 0})[RDEMPTY], 0);
}

TEST_F(DualClock, ShowAheadShowsTheOldestWordBeforeRdemptyClears)
{
    auto fifo = dual_clock_fifo(8, true);
    std::vector<std::vector<double>> shown;
    for (int s = 0; s < 9; ++s)
        shown.push_back(step(*fifo, {7, s == 0 ? 1.0 : 0.0, s == 5 ? 1.0 : 0.0, 0}));
    EXPECT_EQ(shown[0][Q], 0);
    for (int s = 1; s < 9; ++s)
        EXPECT_EQ(shown[s][Q], 7) << "step " << s; // kept after the read
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(shown[s][RDEMPTY], 1) << "step " << s;
    EXPECT_EQ(shown[5][RDEMPTY], 0);
    EXPECT_EQ(shown[6][RDEMPTY], 1);
}

TEST_F(DualClock, AClearShowsInitialValuesForTwoStepsAndEmptiesTheFifo)
{
    for (bool const show_ahead : {false, true}) {
        auto fifo = dual_clock_fifo(8, show_ahead);
        for (int s = 0; s < 4; ++s)
            step(*fifo, {double(s + 1), 1, s == 3 ? 1.0 : 0.0, 0});
        std::vector<double> const initial = {0, 1, 0, 1, 0, 0, 0};
        step(*fifo, {0, 0, 0, 0});
        auto at4 = step(*fifo, {0, 0, 0, 1});
        auto at5 = step(*fifo, {0, 0, 0, 0});
        if (show_ahead) {
            // The show-ahead q is a wire from the store: it keeps the last word.
            at4[Q] = at5[Q] = 0;
        }
        EXPECT_EQ(at4, initial) << (show_ahead ? "show-ahead" : "normal");
        EXPECT_EQ(at5, initial) << (show_ahead ? "show-ahead" : "normal");
        for (int s = 6; s < 12; ++s) {
            auto const shown = step(*fifo, {0, 0, 1, 0});
            EXPECT_EQ(shown[RDEMPTY], 1) << "step " << s;
            EXPECT_EQ(shown[WREMPTY], 1) << "step " << s;
            EXPECT_EQ(shown[RDUSEDW], 0) << "step " << s;
        }
    }
}

TEST_F(DualClock, AClearResetsTheSideWithoutATick)
{
    // The read side misses both steps of a clear while its rdempty is 0.
    {
        auto fifo = dual_clock_fifo(8, false);
        for (int s = 0; s < 6; ++s)
            step(*fifo, {4, s == 0 ? 1.0 : 0.0, 0, 0});
        ASSERT_EQ(step(*fifo, {0, 0, 0, 0})[RDEMPTY], 0);
        step(*fifo, Tick{0, 0, 0, 1, true, false});
        step(*fifo, Tick{0, 0, 0, 0, true, false});
        std::vector<double> shown;
        EXPECT_EQ(error_of([&] { shown = step(*fifo, {0, 0, 1, 0}); }), "");
        EXPECT_EQ(shown.at(RDEMPTY), 1);
        EXPECT_EQ(step(*fifo, {0, 0, 1, 0}).at(RDUSEDW), 0);
    }
    // The write side misses the clear after three writes; its pointer must
    // not come back through the synchroniser as three phantom words.
    {
        auto fifo = dual_clock_fifo(8, false);
        for (int s = 0; s < 3; ++s)
            step(*fifo, {double(s + 1), 1, 0, 0});
        step(*fifo, Tick{0, 0, 0, 1, false, true});
        step(*fifo, Tick{0, 0, 0, 0, false, true});
        for (int s = 0; s < 8; ++s) {
            std::vector<double> shown;
            ASSERT_EQ(error_of([&] { shown = step(*fifo, {0, 0, 1, 0}); }), "") << "step " << s;
            EXPECT_EQ(shown.at(RDEMPTY), 1) << "step " << s;
            EXPECT_EQ(shown.at(RDUSEDW), 0) << "step " << s;
        }
        // Words written after the clear come out as written.
        for (int s = 0; s < 6; ++s)
            step(*fifo, {double(20 + s), s < 2 ? 1.0 : 0.0, 0, 0});
        step(*fifo, {0, 0, 1, 0});
        EXPECT_EQ(step(*fifo, {0, 0, 0, 0})[Q], 20);
    }
}

TEST_F(DualClock, OnlyTheUsageCountsPresent)
{
    Block block("DualClockFIFO", {ufix(8), ufix(1), ufix(1)}, {ufix(8), ufix(4), ufix(4)}, {ufix(8), ufix(4)});
    block.number("numwords", 4).flag("use_user_aclr", false).flag("use_rdusedw", true).flag("use_rdempty", false);
    block.flag("use_rdfull", false).flag("use_wrusedw", true).flag("use_wrempty", false).flag("use_wrfull", false);
    block.flag("showahead_mode", false).flag("use_les_only", false);
    block.start();
    std::vector<double> shown;
    for (int s = 0; s < 8; ++s)
        shown = block.step({1, s < 2 ? 1.0 : 0.0, 0});
    EXPECT_EQ(shown, (std::vector<double>{0, 2, 2})); // q, wrusedw, rdusedw
}

TEST_F(DualClock, RandomTicksKeepTheWordsInOrderWithoutLoss)
{
    std::mt19937 random(17);
    for (bool const show_ahead : {false, true}) {
        for (int words : {4, 5, 8}) {
            auto fifo = dual_clock_fifo(words, show_ahead, false);
            std::deque<double> stored;
            double last_read = 0, next_word = 1;
            int read = 0, written = 0;
            auto run = [&](int steps, bool writing) {
                for (int s = 0; s < steps; ++s) {
                    bool const wt = random() % 3 != 0, rt = random() % 2 == 0;
                    double const wr = writing && random() % 2, rd = static_cast<double>(random() % 2);
                    double const data = next_word;
                    std::vector<double> shown;
                    ASSERT_EQ(error_of([&] { shown = fifo->step({data, wr, rd}, {true, wt, rt}, {}); }), "");
                    double const q = show_ahead && !stored.empty() ? stored.front() : last_read;
                    ASSERT_EQ(shown[Q], q) << "step " << s;
                    if (wt && wr && shown[WRFULL] == 0) {
                        stored.push_back(data);
                        next_word = next_word == 31 ? 1 : next_word + 1; // within the 5-bit q
                        ++written;
                        ASSERT_LE(stored.size(), std::size_t(words));
                    }
                    if (rt && rd && shown[RDEMPTY] == 0) {
                        ASSERT_FALSE(stored.empty());
                        last_read = stored.front();
                        stored.pop_front();
                        ++read;
                    }
                }
            };
            run(1000, true);
            run(300, false);
            EXPECT_TRUE(stored.empty()) << words << " words";
            EXPECT_EQ(read, written);
            EXPECT_GT(written, 100);
        }
    }
}
