// The FIFO through model generation: random settings and stimuli against a
// queue written here from the block's definition, and the warnings of a
// dropped write and an ignored acknowledge.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "modelgen_support.h"
#include "support.h"

namespace {

using namespace fsdk;
using namespace mgtest;
using uctest::EngineWarnings;

struct FifoSettings {
    double depth;
    double low, high;
    bool flush;
    NumTypeSpec data;
};

// The queue as its definition tells it: the outputs show the state before
// the cycle's update; pointers count modulo 2D; a write becomes readable
// two updates later, the fill indications count it at once.
class ReferenceFifo {
public:
    explicit ReferenceFifo(const FifoSettings& s) : mS(s), mDepth(static_cast<long>(s.depth)), mEntries(mDepth, 0) {}

    // Inputs: write enable, data, acknowledge[, flush]; outputs: valid,
    // data, low, high.
    std::vector<std::int64_t> cycle(const std::vector<std::int64_t>& v) {
        const std::vector<std::int64_t> shown = {mValid, mHead, mLow, mHigh};
        const long wrap = 2 * mDepth;
        const auto mod = [wrap](long x) { return ((x % wrap) + wrap) % wrap; };
        long count = mod(mWr - mRd), readable = 0;
        if (mS.flush && v[3] != 0) {
            mRd = mWr = mDelay[0] = mDelay[1] = 0;
            std::fill(mEntries.begin(), mEntries.end(), 0);
            mHead = 0;
            count = 0;
        } else {
            mDelay[1] = mDelay[0];
            mDelay[0] = mWr;
            if (v[0] != 0 && count < mDepth) {
                mEntries[static_cast<size_t>(mWr % mDepth)] = v[1];
                mWr = mod(mWr + 1);
                ++count;
            }
            readable = mod(mDelay[1] - mRd);
            if (v[2] != 0 && readable > 0) {
                mRd = mod(mRd + 1);
                --readable;
                --count;
            }
        }
        mValid = readable > 0;
        mLow = count >= static_cast<long>(mS.low);
        mHigh = count >= static_cast<long>(mS.high);
        if (readable > 0) mHead = mEntries[static_cast<size_t>(mRd % mDepth)];
        return shown;
    }

private:
    FifoSettings mS;
    long mDepth;
    std::vector<std::int64_t> mEntries;
    long mRd = 0, mWr = 0, mDelay[2] = {0, 0};
    std::int64_t mValid = 0, mHead = 0, mLow = 0, mHigh = 0;
};

void buildFifo(DesignBuilder& d, Model& top, const FifoSettings& s) {
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* fifo = d.block(top, "fifo", A_FIFO_BLOCK);
    if (s.depth >= 0) fifo->setParam(A_FIFO_DEPTH.get(d.ctx), NumberValue::get(s.depth, d.ctx));
    if (s.low >= -1000) fifo->setParam(A_FIFO_LOW_THRESHOLD.get(d.ctx), NumberValue::get(s.low, d.ctx));
    fifo->setParam(A_FIFO_HIGH_THRESHOLD.get(d.ctx), NumberValue::get(s.high, d.ctx));
    fifo->setParam(A_FIFO_USE_FLUSH.get(d.ctx), (s.flush ? A_TRUE : A_FALSE).get(d.ctx));
    std::vector<std::pair<const StaticString*, NumTypeSpec>> ports = {
        {&A_FIFO_PORT_WRITE_EN, NumTypeSpec::ufixed(1, 0)},
        {&A_FIFO_PORT_DATA, s.data},
        {&A_FIFO_PORT_READ_ACK, NumTypeSpec::ufixed(2, 0)}};
    if (s.flush) ports.push_back({&A_FIFO_PORT_FLUSH, NumTypeSpec::ufixed(1, 0)});
    for (size_t k = 0; k < ports.size(); ++k)
        d.connect(d.typedInput(top, *in, static_cast<int>(k), ports[k].second), *fifo, ports[k].first->get(d.ctx));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    int k = 0;
    for (const StaticString* wire : {&A_FIFO_WIRE_VALID, &A_FIFO_WIRE_DATA, &A_FIFO_WIRE_LOW, &A_FIFO_WIRE_HIGH})
        d.connect(d.wire(*fifo, wire->get(d.ctx)), *out, d.num(k++));
}

TEST(ModelGenFifo, QueuesLikeItsDefinitionOnRandomStimuli) {
    EngineWarnings quiet;  // the bursts overfill and overread the queue
    std::mt19937_64 random(53);
    for (int trial = 0; trial < 16; ++trial) {
        const int depth = 1 + static_cast<int>(random() % 6);
        const int w = 2 + static_cast<int>(random() % 10), f = static_cast<int>(random() % 4);
        const bool isSigned = random() % 2 != 0;
        const FifoSettings s{static_cast<double>(depth),
                             static_cast<double>(static_cast<int>(random() % (depth + 3)) - 1),
                             static_cast<double>(static_cast<int>(random() % (depth + 3)) - 1), trial % 2 == 1,
                             NumTypeSpec::fixed(isSigned, w - f, f)};
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        buildFifo(d, top, s);
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        auto fifo = std::make_shared<ReferenceFifo>(s);
        // Bursts of writes and of reads, so the queue fills and empties.
        const int writeOdds = 1 + static_cast<int>(random() % 4), readOdds = 1 + static_cast<int>(random() % 4);
        const std::string label = "depth " + std::to_string(depth) + " thresholds " + std::to_string(s.low) + "/" +
                                  std::to_string(s.high) + (s.flush ? " with flush" : "");
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 400, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                v[0] = static_cast<int>(r() % 5) < writeOdds;
                const std::int64_t raw = static_cast<std::int64_t>(r() % (std::uint64_t(1) << w));
                v[1] = isSigned ? wrapSigned(raw, w) : raw;
                v[2] = static_cast<int>(r() % 5) < readOdds ? static_cast<std::int64_t>(1 + r() % 3) : 0;
                if (s.flush) v[3] = r() % 25 == 0;
            },
            [fifo](const std::vector<std::int64_t>& v) { return fifo->cycle(v); }, label);
    }
}

// A queue of two words driven cycle by cycle; inputs: write enable, data,
// acknowledge, flush.
using Drive = std::function<void(int cycle, std::vector<std::int64_t>& in)>;
struct WarningCase {
    const char* label;
    Drive drive;
    std::vector<std::string> expected;
};

std::vector<WarningCase> warningCases() {
    const auto set = [](std::vector<std::int64_t>& in, bool write, bool ack, bool flush) {
        in[0] = write;
        in[1] = 5;
        in[2] = ack ? 3 : 0;  // any non-zero acknowledges
        in[3] = flush;
    };
    return {
        // Cycle 0 acknowledges the empty queue, cycle 3 writes into the full
        // one; the same again later is not reported.
        {"both conditions, twice each",
         [set](int n, std::vector<std::int64_t>& in) { set(in, n >= 1 && n < 5, n == 0 || n == 12, false); },
         {"FIFO_READACK_VALID_LOW path=top/fifo time=0", "FIFO_WRITE_WHILE_FULL path=top/fifo time=3"}},
        // A write lands while its predecessor is still on its way: only
        // entries through the write latency are readable.
        {"an acknowledge of a write not yet readable",
         [set](int n, std::vector<std::int64_t>& in) { set(in, n == 0, n == 1, false); },
         {"FIFO_READACK_VALID_LOW path=top/fifo time=1"}},
        // Nothing is written or read while flushing: a write into the full
        // queue (cycle 2) and an acknowledge of the emptied one (cycle 3).
        {"both during a flush", [set](int n, std::vector<std::int64_t>& in) { set(in, n < 3, n == 3, n >= 2); }, {}},
    };
}

const Design& warningDesign(DesignBuilder& d) {
    buildFifo(d, *Model::create(d.design, "top"), {2, 1, 2, true, NumTypeSpec::sfixed(8, 0)});
    return d.design;
}

// The queue generated, made and reset.
struct WarningFifo {
    DesignBuilder d;
    Generated generated{warningDesign(d)};
    Runner runner{generated.model("top")};
};

// Twenty cycles of the case through the model's Execute or a host.
template <class R>
void run(const WarningCase& row, R& runner) {
    for (int n = 0; n < 20; ++n) {
        row.drive(n, runner.in);
        runner.step();
    }
}

// Each condition is reported once, with the block's path and the cycle,
// through Execute; a reset and the pages of other instances report nothing
// more.
TEST(ModelGenFifo, WarnsOnceOfADroppedWriteAndAnIgnoredAcknowledge) {
    for (const WarningCase& row : warningCases()) {
        EngineWarnings warnings;
        WarningFifo fifo;
        // No stage before the queue: the times are the cycles of the inputs.
        ASSERT_EQ(0, fifo.runner.model.inputToOutputLatency(true)) << row.label;
        run(row, fifo.runner);
        EXPECT_EQ(row.expected, EngineWarnings::all()) << row.label;
        fifo.runner.model.Reset();
        run(row, fifo.runner);
        HostRunner host(fifo.runner, "top/in", "top/out");
        run(row, host);
        EXPECT_EQ(row.expected, EngineWarnings::all()) << row.label << ": after a reset and on another page";
    }
}

// The same through the execution model alone, driven as a host drives it.
TEST(ModelGenFifo, WarnsOnceOnAHostsPage) {
    for (const WarningCase& row : warningCases()) {
        EngineWarnings warnings;
        WarningFifo fifo;
        HostRunner host(fifo.runner, "top/in", "top/out");
        run(row, host);
        EXPECT_EQ(row.expected, EngineWarnings::all()) << row.label;
    }
}

// Writes only while there is room and acknowledges only of entries written
// two cycles or more before report nothing, on random traffic that keeps
// the queue full and empty in turns.
TEST(ModelGenFifo, UseWithinItsLimitsReportsNothing) {
    EngineWarnings warnings;
    const FifoSettings s{4, 1, 4, false, NumTypeSpec::ufixed(6, 0)};
    DesignBuilder d;
    buildFifo(d, *Model::create(d.design, "top"), s);
    Generated generated(d.design);
    Runner runner(generated.model("top"));
    std::mt19937_64 random(17);
    std::deque<int> written;  // the cycles of the entries held
    int full = 0, empty = 0;
    for (int n = 0; n < 400; ++n) {
        const bool writeBurst = (n / 16) % 2 == 0;
        runner.in[0] = written.size() < 4 && random() % 4 < (writeBurst ? 3u : 1u);
        runner.in[1] = static_cast<std::int64_t>(random() % 64);
        runner.in[2] = !written.empty() && written.front() <= n - 2 && random() % 4 < (writeBurst ? 1u : 3u);
        full += written.size() == 4;
        empty += written.empty();
        if (runner.in[2]) written.pop_front();
        if (runner.in[0]) written.push_back(n);
        runner.step();
    }
    EXPECT_GT(full, 20);
    EXPECT_GT(empty, 20);
    EXPECT_TRUE(EngineWarnings::all().empty()) << EngineWarnings::all().front();
}

TEST(ModelGenFifo, RefusesUnusableSettings) {
    struct Row {
        const char* label;
        FifoSettings settings;
    };
    const NumTypeSpec word = NumTypeSpec::sfixed(8, 0);
    const std::vector<Row> rows = {
        {"no depth", {-1, 1, 2, false, word}},
        {"a zero depth", {0, 1, 2, false, word}},
        {"a fractional depth", {2.5, 1, 2, false, word}},
        {"a depth beyond the pointers", {2147483647.0, 1, 2, false, word}},
        {"no low threshold", {4, -2000, 2, false, word}},
        {"a fractional threshold", {4, 1.5, 2, false, word}},
    };
    for (const Row& row : rows) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        buildFifo(d, top, row.settings);
        expectRefused(d.design, "MODELGEN_BAD_PARAMETER", row.label);
    }
}

}  // namespace
