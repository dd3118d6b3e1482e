// The floating-point accumulators through model generation, in single
// precision against the host's arithmetic, unpipelined and pipelined.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "float_support.h"
#include "modelgen_support.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// A port value holds a float as its raw 32-bit pattern. The cast keeps the low 32 bits, so
// 1065353216 (0x3F800000) reads back as 1.0f.
float floatOf(std::int64_t bits) { return uctest::bitCast<float>(static_cast<std::uint32_t>(bits)); }
// The pattern passes through an unsigned type, so a negative float still gives a non-negative
// value: -1.0f becomes 3212836864 (0xBF800000), with no sign extension.
std::int64_t bitsOf(float f) { return uctest::bitCast<std::uint32_t>(f); }

TEST(ModelGenFloatAcc, AccumulatorsMatchTheHostArithmetic) {
    struct Row {
        const char* kind;
        int data;
        // The term the running value gains: the input, or the rounded product b × a.
        std::function<float(const std::vector<float>&)> term;
    };
    const std::vector<Row> rows = {
        {"floatAccBlock", 1, [](const std::vector<float>& v) { return v[0]; }},
        {"floatMultAccBlock", 2, [](const std::vector<float>& v) { return v[1] * v[0]; }},
    };
    std::mt19937_64 random(43);
    for (const Row& row : rows)
        for (int clock : {0, 900}) {
            DesignBuilder d;
            Model& top = *Model::create(d.design, "top");
            if (clock) top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(clock));
            Block* in = d.block(top, "in", A_INPUT_BLOCK);
            Block* b = Block::create(top, "b");
            b->setParam(A_BLOCK_TYPE.get(d.ctx), d.str(row.kind));
            // Key 0 takes the flag that keeps the sum running and keys 1 up to `data` take the
            // operands, the same order as the stimulus vector v.
            d.connect(d.typedInput(top, *in, 0, NumTypeSpec::ufixed(1, 0)), *b, d.num(0));
            for (int k = 1; k <= row.data; ++k)
                d.connect(d.typedInput(top, *in, k, NumTypeSpec::sfloatIEEE(23, 8)), *b, d.num(k));
            Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
            d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
            Generated generated(d.design);
            Runner runner(generated.model("top"));
            // Made anew for each kind and clock, so no sum leaks from one run into the next. It
            // starts at zero, which counts when the first cycle is no restart.
            auto running = std::make_shared<float>(0.0f);
            const std::string label = std::string(row.kind) + " at " + std::to_string(clock) + " MHz";
            expectStream(
                runner, runner.model.inputToOutputLatency(true), 400, random,
                [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                    // A restart about one cycle in six; normal operands whose sums stay normal.
                    v[0] = r() % 6 != 0;
                    // Magnitudes run from 1/16 to just under 16 with 23 random fraction bits, each
                    // exactly representable. Operands are multiples of 2^-27 and products stay
                    // coarse enough that even a near-total cancellation leaves zero or a normal
                    // number.
                    for (size_t k = 1; k < v.size(); ++k)
                        v[k] = bitsOf(std::ldexp(r() % 2 ? -1.0f : 1.0f, static_cast<int>(r() % 8) - 4) *
                                      (1.0f + static_cast<float>(r() % 8388608) / 8388608.0f));
                },
                [&](const std::vector<std::int64_t>& v) {
                    std::vector<float> data;
                    for (size_t k = 1; k < v.size(); ++k) data.push_back(floatOf(v[k]));
                    // The term is rounded to a float before it is added, so a product and its sum
                    // round twice, unlike a fused multiply-add.
                    const float term = row.term(data);
                    *running = v[0] ? term + *running : term;
                    // The value after this cycle's update is compared, so a restart shows its own
                    // term at once.
                    return std::vector<std::int64_t>{bitsOf(*running)};
                },
                label);
        }
}

}  // namespace
