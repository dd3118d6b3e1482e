// The CORDIC block through model generation: random formats, modes and
// operands against the block's iteration written here on GMP integers.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>

#include "modelgen_support.h"

namespace {

using namespace fsdk;
using namespace mgtest;

// An angle in units of 2^-fraction, rounded half up in double precision.
mpz_class angleUnits(double radians, int fraction) {
    // Truncating after adding one half rounds to nearest for the non-negative angles passed here:
    // pi at fraction 4 is 50.27 units and gives 50.
    return mpz_class(std::trunc(std::ldexp(radians, fraction) + 0.5));
}

// floor(v / 2^k), a left shift for k < 0.
mpz_class shifted(const mpz_class& v, int k) {
    // The floor matters for negative values: -3 shifted by 1 gives -2, as an arithmetic right
    // shift does, where a truncating division would give -1.
    mpz_class r;
    if (k >= 0)
        mpz_fdiv_q_2exp(r.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
    else
        mpz_mul_2exp(r.get_mpz_t(), v.get_mpz_t(), static_cast<mp_bitcnt_t>(-k));
    return r;
}

struct CordicResult {
    mpz_class x, y, angle;  // x and y at the larger input fraction, the angle at its own
};

// The definition on the raw words: x, y, angle and their fractions.
CordicResult cordic(const mpz_class& x, int fx, int ix, const mpz_class& y, int fy, int iy, const mpz_class& p, int fp,
                    bool vectoring) {
    // The stage count follows from the operand formats: with 3 and 5 integer bits and fractions 2
    // and 4, f is 4 and there are 5 + 2 + 4 = 11 stages.
    const int f = std::max(fx, fy), stages = std::max(ix, iy) + 2 + f;
    // fx - f and fy - f are never positive, so aligning to the common fraction shifts left and
    // loses nothing.
    mpz_class X = shifted(x, fx - f), Y = shifted(y, fy - f), P = p;
    const mpz_class halfPi = angleUnits(M_PI / 2, fp), pi = angleUnits(M_PI, fp);
    bool flip = false;
    mpz_class correction = 0;
    bool corrected = false;
    if (!vectoring) {
        // The iteration reaches only about 1.74 radians either way, so an angle beyond pi/2 is
        // moved by pi and the result negated at the end. An angle of exactly halfPi units is left
        // as it is.
        if (P > halfPi) {
            P -= pi;
            flip = true;
        } else if (P < -halfPi) {
            P += pi;
            flip = true;
        }
    } else if (X < 0) {
        // Vectoring needs a vector in the right half plane, so a negative x is mirrored and the
        // angle mended afterwards. For x = -1, y = 1 the iteration finds pi/4, and pi - pi/4 gives
        // 3pi/4. The sign of y picks +pi or -pi.
        X = -X;
        correction = Y < 0 ? mpz_class(-pi) : pi;
        corrected = true;
    }
    for (int i = 0; i < stages; ++i) {
        // Both shifted terms are taken before X or Y changes, because each stage must combine the
        // two old values.
        const mpz_class dx = shifted(Y, i), dy = shifted(X, i), t = angleUnits(std::atan(std::ldexp(1.0, -i)), fp);
        // Vectoring drives Y towards zero and rotation drives P towards zero. The ties differ: Y =
        // 0 takes the second branch, P = 0 the first.
        if (vectoring ? Y < 0 : P >= 0) {
            X -= dx;
            Y += dy;
            P -= t;
        } else {
            X += dx;
            Y -= dy;
            P += t;
        }
    }
    if (flip) {
        X = -X;
        Y = -Y;
    }
    // The subtraction also negates the incoming angle, as P started from it.
    if (corrected) P = correction - P;
    // X and Y still carry the growth of the iteration; nothing here scales it back.
    return {X, Y, P};
}

// units at `fraction` as the raw output word of `type`, as the runner shows it.
std::int64_t word(const mpz_class& units, int fraction, const NumTypeSpec& type) {
    // Dropping fraction bits floors: 45 units at fraction 4 become 11 at fraction 2. A type with
    // more fraction bits gets zeros appended instead.
    const mpz_class raw = shifted(units, fraction - type.fracBits());
    const int w = type.fixedBits();
    mpz_class low;
    // The remainder is non-negative even for a negative raw, so overflow wraps instead of
    // saturating: -3 in 4 bits leaves 13.
    mpz_fdiv_r_2exp(low.get_mpz_t(), raw.get_mpz_t(), static_cast<mp_bitcnt_t>(w));
    const std::int64_t v = low.get_si();
    return type.isSigned() ? wrapSigned(v, w) : v;
}

TEST(ModelGenCordic, RotatesAndVectorsLikeItsIteration) {
    std::mt19937_64 random(59);
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<NumTypeSpec> types;
        for (int k = 0; k < 2; ++k) {
            // The fraction may exceed the width, so integer bits can be negative: w = 3 with f = 7
            // gives -4.
            const int w = 3 + static_cast<int>(random() % 12), f = static_cast<int>(random() % 8);
            types.push_back(NumTypeSpec::fixed(random() % 3 != 0, w - f, f));
        }
        const int fp = 4 + static_cast<int>(random() % 14);
        // Trials 3, 7 and 11 use an unsigned angle, the others a signed one.
        types.push_back(NumTypeSpec::fixed(trial % 4 != 3, 2 + static_cast<int>(random() % 3), fp));
        // The mode is given two bits although the reference looks only at the lowest.
        types.push_back(NumTypeSpec::ufixed(2, 0));

        DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* c = d.block(top, "cordic", A_CORDIC_BLOCK);
        const StaticString* ports[] = {&A_CORDIC_PORT_X, &A_CORDIC_PORT_Y, &A_CORDIC_PORT_ANGLE, &A_CORDIC_PORT_MODE};
        for (int k = 0; k < 4; ++k)
            d.connect(d.typedInput(top, *in, k, types[static_cast<size_t>(k)]), *c, ports[k]->get(d.ctx));
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        int k = 0;
        for (const StaticString* wire : {&A_CORDIC_WIRE_X, &A_CORDIC_WIRE_Y, &A_CORDIC_WIRE_ANGLE})
            d.connect(d.wire(*c, wire->get(d.ctx)), *out, d.num(k++));
        Generated generated(d.design);
        // This has to hold before the reference below indexes shown[0] to shown[2].
        ASSERT_EQ(3u, generated.outputTypes.size());
        const std::vector<NumTypeSpec> shown = generated.outputTypes;
        Runner runner(generated.model("top"));
        const std::int64_t halfPi = angleUnits(M_PI / 2, fp).get_si();
        expectStream(
            runner, runner.model.inputToOutputLatency(true), 300, random,
            [&](std::vector<std::int64_t>& v, std::mt19937_64& r) {
                for (size_t n = 0; n < 4; ++n) {
                    const int w = types[n].fixedBits();
                    std::int64_t raw = static_cast<std::int64_t>(r() % (std::uint64_t(1) << w));
                    // Now and then the edges: a zero x or y, an angle at or
                    // next to +-pi/2.
                    if (r() % 6 == 0)
                        raw = n < 2 ? 0 : halfPi * (r() % 2 ? 1 : -1) + static_cast<std::int64_t>(r() % 3) - 1;
                    // An edge value need not fit its port and is wrapped into it. At fp = 4,
                    // halfPi is 25, and -25 in an unsigned 6-bit angle becomes 39. The mode port
                    // goes through the same edge draw and keeps its low two bits.
                    v[n] = types[n].isSigned() ? wrapSigned(raw, w) : raw & ((std::int64_t(1) << w) - 1);
                }
            },
            [&](const std::vector<std::int64_t>& v) {
                const int fx = types[0].fracBits(), fy = types[1].fracBits();
                const CordicResult result = cordic(mpz_class(static_cast<long>(v[0])), fx, types[0].intBits(),
                                                   mpz_class(static_cast<long>(v[1])), fy, types[1].intBits(),
                                                   mpz_class(static_cast<long>(v[2])), fp, (v[3] & 1) != 0);
                const int f = std::max(fx, fy);
                return std::vector<std::int64_t>{word(result.x, f, shown[0]), word(result.y, f, shown[1]),
                                                 word(result.angle, fp, shown[2])};
            },
            "trial " + std::to_string(trial));
    }
}

// An angle fraction beyond the double range of its tables is refused, not
// turned into an undefined table entry.
TEST(ModelGenCordic, RefusesAnAngleBeyondItsTables) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Block* c = d.block(top, "cordic", A_CORDIC_BLOCK);
    // A fraction of 1100 bits scales angles by 2^1100, past the largest double at just under
    // 2^1024.
    const NumTypeSpec types[] = {NumTypeSpec::sfixed(2, 6), NumTypeSpec::sfixed(2, 6), NumTypeSpec::sfixed(3, 1100),
                                 NumTypeSpec::ufixed(1, 0)};
    const StaticString* ports[] = {&A_CORDIC_PORT_X, &A_CORDIC_PORT_Y, &A_CORDIC_PORT_ANGLE, &A_CORDIC_PORT_MODE};
    for (int k = 0; k < 4; ++k) d.connect(d.typedInput(top, *in, k, types[k]), *c, ports[k]->get(d.ctx));
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(d.wire(*c, A_CORDIC_WIRE_ANGLE.get(d.ctx)), *out, d.num(0));
    expectRefused(d.design, "MODELGEN_BAD_PARAMETER", "angle fraction 1100");
}

}  // namespace
