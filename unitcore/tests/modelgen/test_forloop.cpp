// The for-loop controller through model generation: random formats, loop
// tests and handshakes against the controller written here from its
// definition, on the values aligned at the widest fraction.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "modelgen_support.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// Pairs a setting of the block with the comparison the reference makes for it; the first argument
// is the index, the second the limit.
struct LoopTest {
    const StaticString* mode;
    std::function<bool(std::int64_t, std::int64_t)> passes;
};

// Trials pick from this table by their number modulo four, so the sixteen trials run each
// comparison four times.
const std::vector<LoopTest> kTests = {{&A_FOR_LOOP_TEST_LT, [](std::int64_t a, std::int64_t b) { return a < b; }},
                                      {&A_FOR_LOOP_TEST_LE, [](std::int64_t a, std::int64_t b) { return a <= b; }},
                                      {&A_FOR_LOOP_TEST_GT, [](std::int64_t a, std::int64_t b) { return a > b; }},
                                      {&A_FOR_LOOP_TEST_GE, [](std::int64_t a, std::int64_t b) { return a >= b; }}};

// Inputs: body done, loop start, initial, step, limit, enable (values as
// units at `fraction`); outputs: body start, loop done, empty, first,
// last, valid, count (units at `fraction`). The index and the next value
// wrap in `width` signed bits.
class ReferenceLoop {
public:
    ReferenceLoop(const LoopTest& test, int width) : mTest(test), mWidth(width) {}

    // The outputs are captured before the update, so they show what earlier cycles left, except
    // that loop done also looks at this cycle's inputs.
    std::vector<std::int64_t> cycle(const std::vector<std::int64_t>& v) {
        const bool done = v[0] != 0, start = v[1] != 0, enable = v[5] != 0;
        // Loop done rises in the same cycle as the body's last done, or in the cycle after a start
        // whose loop is empty.
        const std::vector<std::int64_t> shown = {
            mValid, mEmpty || (enable && done && mLast), mEmpty, mFirst, mLast, mValid, mIndex};
        // Without enable the whole state holds, valid and empty included, and a start or done in
        // that cycle is lost.
        if (!enable) return shown;
        // A start wins over a done in the same cycle. The next value is computed one step ahead so
        // the last iteration is known while it runs: from 0 by 2 while below 5, the index goes 0,
        // 2, 4, and at 4 the next value 6 fails, so last is set.
        if (start) {
            mIndex = wrapSigned(v[2], mWidth);
            mNext = wrapSigned(mIndex + v[3], mWidth);
        } else if (done) {
            // The index takes the value prepared at the previous update, so a changed step acts
            // one iteration late, while a changed limit acts at once.
            mIndex = mNext;
            mNext = wrapSigned(mIndex + v[3], mWidth);
        }
        // Both tests run in every enabled cycle, so a limit that moves during an iteration can
        // change last without any handshake.
        const bool passes = mTest.passes(mIndex, v[4]), nextPasses = mTest.passes(mNext, v[4]);
        // Kept between handshakes, so that last cannot appear before a loop has started or after
        // it has ended.
        if (start || done) mRunning = passes;
        // Lasts one enabled cycle. Starting at 5 with a limit of 5 under "less than" sets empty
        // and leaves first, last and valid clear.
        mEmpty = start && !passes;
        if (start)
            mFirst = passes;
        else if (done)
            mFirst = false;
        mLast = mRunning && !nextPasses;
        // Marks a new index for one enabled cycle; waiting for the body clears it although the
        // index stays.
        mValid = (start || done) && passes;
        return shown;
    }

private:
    LoopTest mTest;
    int mWidth;
    // Both are stored wrapped. In 6 bits, 31 plus 3 becomes -30, which passes a "less than" test
    // again, so such a loop goes on.
    std::int64_t mIndex = 0, mNext = 0;
    bool mRunning = false;
    std::int64_t mEmpty = 0, mFirst = 0, mLast = 0, mValid = 0;
};

// The block between an input and an output block; a null mode leaves the
// test unset.
void buildLoop(DesignBuilder& d, Model& top, const StaticString* mode, const std::vector<NumTypeSpec>& types) {
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* loop = d.block(top, "loop", A_FOR_LOOP_BLOCK);
    if (mode) loop->setParam(A_FOR_LOOP_TEST_MODE.get(d.ctx), mode->get(d.ctx));
    // This order is also the order of the types, the stimuli and the reference's inputs; change
    // them together.
    const StaticString* ports[] = {&A_FOR_LOOP_PORT_BODY_DONE, &A_FOR_LOOP_PORT_LOOP_START, &A_FOR_LOOP_PORT_INITIAL,
                                   &A_FOR_LOOP_PORT_STEP,      &A_FOR_LOOP_PORT_LIMIT,      &A_FOR_LOOP_PORT_ENABLE};
    for (int k = 0; k < 6; ++k)
        d.connect(d.typedInput(top, *in, k, types[static_cast<size_t>(k)]), *loop, ports[k]->get(d.ctx));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    int k = 0;
    // Same order as the vector the reference returns, which puts the count at output 6.
    for (const StaticString* wire :
         {&A_FOR_LOOP_WIRE_BODY_START, &A_FOR_LOOP_WIRE_LOOP_DONE, &A_FOR_LOOP_WIRE_EMPTY_LOOP,
          &A_FOR_LOOP_WIRE_FIRST_ITER, &A_FOR_LOOP_WIRE_LAST_ITER, &A_FOR_LOOP_WIRE_VALID, &A_FOR_LOOP_WIRE_COUNT})
        d.connect(d.wire(*loop, wire->get(d.ctx)), *out, d.num(k++));
}

TEST(ModelGenForLoop, IteratesLikeItsDefinitionOnRandomHandshakes) {
    std::mt19937_64 random(61);
    for (int trial = 0; trial < 16; ++trial) {
        const LoopTest& test = kTests[static_cast<size_t>(trial % 4)];
        const NumTypeSpec flag = NumTypeSpec::ufixed(1, 0);
        std::vector<NumTypeSpec> types = {flag, flag};
        // The widest integer part and the widest fraction may come from different operands: 4
        // integer bits with 0 fraction bits beside 1 with 2 give 4 and 2.
        int integer = 0, fraction = 0;
        for (int k = 0; k < 3; ++k) {
            const int w = 2 + static_cast<int>(random() % 6), f = static_cast<int>(random() % 3);
            types.push_back(NumTypeSpec::fixed(random() % 2 != 0, w - f, f));
            integer = std::max(integer, w - f);
            fraction = std::max(fraction, f);
        }
        // Two bits wide, so the stimuli can show that any non-zero value enables.
        types.push_back(NumTypeSpec::ufixed(2, 0));
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        buildLoop(d, top, test.mode, types);
        Generated generated(d.design);
        const NumTypeSpec count = generated.outputTypes.at(6);
        Runner runner(generated.model("top"));
        // One extra bit lets an unsigned operand fit a signed value, the other holds the sum of
        // two operands: 4 integer and 2 fraction bits give 8.
        auto loop = std::make_shared<ReferenceLoop>(test, integer + 2 + fraction);
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 400, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                v[0] = r() % 2;
                v[1] = r() % 10 == 0;
                for (size_t k = 2; k < 5; ++k) {
                    const int w = types[k].fixedBits();
                    // Draws a bit pattern and then reads it in the port's format: 13 in 4 bits
                    // stays 13 if unsigned and is -3 if signed.
                    const std::int64_t raw = static_cast<std::int64_t>(r() % (std::uint64_t(1) << w));
                    v[k] = types[k].isSigned() ? wrapSigned(raw, w) : raw;
                }
                v[5] = r() % 8 != 0 ? static_cast<std::int64_t>(1 + r() % 3) : 0;
            },
            [&](const std::vector<std::int64_t>& v) {
                // The data at the common fraction.
                std::vector<std::int64_t> aligned = v;
                // Brings the operands to one unit: 5 with one fraction bit becomes 10 at two, both
                // 2.5. Multiplying instead of shifting left keeps negative values well defined.
                for (size_t k = 2; k < 5; ++k)
                    aligned[k] = v[k] * (std::int64_t(1) << (fraction - types[k].fracBits()));
                std::vector<std::int64_t> shown = loop->cycle(aligned);
                // Goes back from the common unit to the count's own format, dropping lower
                // fraction bits and wrapping to its width. The count must have no more fraction
                // bits than `fraction`, or the shift would be negative.
                const std::int64_t units = shown[6] >> (fraction - count.fracBits());
                shown[6] = count.isSigned() ? wrapSigned(units, count.fixedBits())
                                            : units & ((std::int64_t(1) << count.fixedBits()) - 1);
                return shown;
            },
            "trial " + std::to_string(trial));
    }
}

TEST(ModelGenForLoop, RefusesAMissingOrUnknownTest) {
    const NumTypeSpec flag = NumTypeSpec::ufixed(1, 0), word = NumTypeSpec::sfixed(6, 0);
    // The unknown mode is the parameter's own name, a valid string that is none of the four tests.
    // The cast gives both list elements one type, which a bare nullptr would not.
    for (const StaticString* mode : {static_cast<const StaticString*>(nullptr), &A_FOR_LOOP_TEST_MODE}) {
        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        buildLoop(d, top, mode, {flag, flag, word, word, word, flag});
        expectRefused(d.design, "MODELGEN_BAD_PARAMETER", mode ? "an unknown test" : "no test");
    }
}

}  // namespace
