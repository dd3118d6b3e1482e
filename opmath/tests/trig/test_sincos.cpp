// The trigonometric argument reduction, sine and cosine and their pair:
// their reference models against the definitions, their netlists (through
// the builders) against MPFR on special values, exhaustively at half
// precision, on random operands at single and double precision and near
// the zeros (hard arguments, the values nearest k pi/2), and the builders'
// names, enables, port types and checks.
//
// OPMATH_SINCOS_FULL=1 raises the random operands to 10^5 per format (10^6
// for the pair) and takes every k up to 10^6 near k pi/2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <utility>

#include <testsupport/random.h>
#include <unitcore/device.h>
#include <unitcore/messages.h>
#include <unitcore/signalops.h>
#include <unitcore/units.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_range_reduction.h"
#include "opmath/trig/hw_fp_sincosx.h"
#include "opmath/trig/hw_fp_sinx.h"
#include "support.h"
#include "trig/trig_check.h"

namespace {

using optest::decodeIeee;
using optest::encodeIeee;
using optest::GeneratorUnit;
using optest::hex;
using optest::IeeeFields;
using optest::ieeeFields;
using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

constexpr IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

// Enough bits for the turn of any double: its exponent plus the fraction
// bits compared.
constexpr mpfr_prec_t kTurnBits = 2300;

int randomCount() { return std::getenv("OPMATH_SINCOS_FULL") ? 100000 : 3000; }

void pattern(mpz_ptr out, bool negative, unsigned long exponent, unsigned long fraction, IeeeFormat f) {
    Mpz frac;
    mpz_set_ui(frac, fraction);
    encodeIeee(out, negative, exponent, frac, f);
}

// frac(x / 2pi) from its definition, x / 2pi less its floor, exactly
// enough for any format here: a negative x lands in [0, 1) as well.
void turnOf(mpfr_ptr out, mpfr_srcptr x) {
    Mpfr turn(kTurnBits), q(kTurnBits), whole(kTurnBits);
    mpfr_const_pi(turn, MPFR_RNDN);
    mpfr_mul_2ui(turn, turn, 1, MPFR_RNDN);
    mpfr_div(q, x, turn, MPFR_RNDN);
    mpfr_floor(whole, q);
    mpfr_sub(out, q, whole, MPFR_RNDN);
}

// Operands: the harness's special and edge-biased ones, then as many of
// exponents around the small-argument thresholds and the first turns, where
// the datapath changes branch.
std::vector<Mpz> operands(IeeeFormat f, int count, unsigned long seed) {
    std::vector<Mpz> out = optest::ieeeOperands(f, count / 2, seed);
    testsupport::RandomOperands random(seed + 1);
    const long G = (f.wF + 2) / 2;
    std::uniform_int_distribution<long> nearExponent(f.bias() - G - 4, f.bias() + 6);
    Mpz v;
    while (static_cast<int>(out.size()) < count) {
        random.signedOperand(v, static_cast<unsigned>(f.wE + f.wF + 1));
        mpz_fdiv_r_2exp(v, v, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        const IeeeFields x = ieeeFields(v, f);
        encodeIeee(v, x.negative, static_cast<unsigned long>(nearExponent(random.engine())), x.fraction, f);
        out.push_back(v);
    }
    return out;
}

// --- The argument reduction.

TEST(RangeReductionModel, GivesTheTurnOfEveryFiniteXAndNaNOtherwise) {
    struct Case {
        const char* what;
        double x;
    } cases[] = {
        {"7 radians", 7.0},
        {"a negative x turns the other way", -1.0},
        {"a large negative single", -5755426364719104.0},
        {"a small x is divided by 2pi", 1.9187107682228088e-05},
        {"2^-12", 0x1p-12},
        {"a small negative x lands just below 1", -0x1p-12},
        {"the smallest double", 0x1p-1074},
        {"minus the smallest double", -0x1p-1074},
        {"a huge double", 0x1.fffffffffffffp1023},
        {"a huge negative double", -0x1.fffffffffffffp1023},
    };
    for (const Case& c : cases)
        for (mpfr_rnd_t rnd : {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU}) {
            DMFloatRangeReduction reduction(11, 52);
            std::vector<NumValue> in(1), out;
            in[0] = NumValue(53);
            mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
            reduction.Function(out, in, {60}, {rnd});
            ASSERT_EQ(out.size(), 1u) << c.what;
            EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 60) << c.what;
            EXPECT_EQ(out[0].dontCare, 0) << c.what;
            Mpfr t(kTurnBits), expected(60);
            turnOf(t, in[0].mpfr());
            // A turn rounded up to 1 is the number below it.
            mpfr_set(expected, t, rnd);
            if (mpfr_cmp_ui(expected, 1) == 0) mpfr_nextbelow(expected);
            EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected)) << c.what << " rounding " << rnd;
            EXPECT_LT(mpfr_cmp_ui(out[0].mpfr(), 1), 0) << c.what;
        }
    struct Special {
        const char* what;
        double x;
        bool nan;
    } specials[] = {{"zero", 0.0, false},
                    {"minus zero", -0.0, false},
                    {"infinity", HUGE_VAL, true},
                    {"minus infinity", -HUGE_VAL, true},
                    {"NaN", std::nan(""), true}};
    for (const Special& c : specials) {
        DMFloatRangeReduction reduction;
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(24);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        reduction.Function(out, in, {24}, {MPFR_RNDN});
        if (c.nan)
            EXPECT_TRUE(mpfr_nan_p(out[0].mpfr())) << c.what;
        else
            EXPECT_TRUE(mpfr_zero_p(out[0].mpfr()) && !mpfr_signbit(out[0].mpfr())) << c.what;
    }
    DMFloatRangeReduction reduction;
    EXPECT_EQ(reduction.getWE(), 8u);
    EXPECT_EQ(reduction.getWF(), 23u);
}

// The reduced value against frac(x / 2pi), or the largest number below 1
// where the turn lies above it: within the accuracy the class states,
// 2^-(2 wF + 8) and the output's last place, that of the subnormals below
// the normal range (exponent field 0); x / 2pi of a small positive x
// (E <= -G) within 2^-(2 wF + 5) of it relatively and its last place; up
// to g = 7 faithful and below 1. Zeros give +0, and so do subnormals
// unless `subnormals` (the model's support) has them reduced; infinities
// and NaN give the NaN of fraction 1; the sign is 0. Gives the number of
// subnormal turns checked. The builder's unit, whose output is 2 wF + k
// bits wide, or with `guard` g a unit of wF + g bits (the core generator's
// g is 7).
int checkReduction(IeeeFormat f, const std::vector<Mpz>& xs, bool subnormals = false, int guard = 0) {
    ModelFixture builderFx;
    GeneratorUnit unit(new DMFloatRangeReduction(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1,
                       GeneratorUnit::Port::IEEE, GeneratorUnit::Port::Untyped);
    ModelFixture& fx = guard > 0 ? unit.fx : builderFx;
    fx.options.subnormals = subnormals;
    Signal* x = guard > 0 ? nullptr : fx.input(FloatingPoint::get(f.wE, f.wF), "x");
    Signal* r = guard > 0 ? nullptr : fpRangeReduction(x, nullptr, "");
    const IeeeFormat out{f.wE, guard > 0 ? f.wF + guard : r->fp()->frac()};
    if (guard > 0) {
        unit.unit->getOutPort(0).setIEEE(out.wE, out.wF);
        testing::internal::CaptureStdout();  // the generator's diagnostics
        unit.elaborate();
        testing::internal::GetCapturedStdout();
    } else {
        fx.model.Reset();
    }
    const long G = (f.wF + 2) / 2;
    const long emin = 1 - f.bias();
    const unsigned long ones = (1ul << f.wE) - 1;
    Mpz result, expectedBits;
    Mpfr value(out.wF + 1), t(kTurnBits), diff(kTurnBits), allowed(kTurnBits), xv(f.wF + 1), table(kTurnBits);
    int checked = 0, subnormal = 0;
    for (const Mpz& v : xs) {
        const IeeeFields in = ieeeFields(v, f);
        if (guard > 0) {
            unit.run(result, {&v});
        } else {
            fx.set(x, v);
            fx.model.Execute();
            fx.get(r, result);
        }
        const bool isZero = in.exponent == 0 && (!subnormals || mpz_sgn(in.fraction.value) == 0);
        if (in.exponent == ones || isZero) {
            pattern(expectedBits, false, in.exponent == 0 ? 0 : ones, in.exponent == 0 ? 0 : 1, out);
            EXPECT_EQ(mpz_cmp(result, expectedBits), 0) << hex(v) << " gave " << hex(result);
            if (::testing::Test::HasFailure()) return subnormal;
            continue;
        }
        EXPECT_EQ(mpz_tstbit(result, static_cast<mp_bitcnt_t>(out.wE + out.wF)), 0u) << hex(v);
        decodeIeee(xv, v, f);
        turnOf(t, xv);
        const long binade = mpfr_get_exp(t) - 1;
        if (binade < emin) {
            EXPECT_EQ(ieeeFields(result, out).exponent, 0u) << hex(v) << " gave " << hex(result);
            ++subnormal;
        }
        decodeIeee(value, result, out);
        // A turn above the largest number below 1 is that number's.
        Mpfr target(kTurnBits);
        mpfr_set_ui_2exp(target, 1, -(out.wF + 1), MPFR_RNDN);
        mpfr_ui_sub(target, 1, target, MPFR_RNDN);
        mpfr_min(target, target, t, MPFR_RNDN);
        mpfr_sub(diff, value, target, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        const opmath::Accuracy accuracy = DMFloatRangeReduction::accuracy(f.wF);
        mpfr_set_ui_2exp(allowed, 1, std::max(binade, emin) - out.wF, MPFR_RNDN);  // the last place, truncated
        mpfr_mul_d(allowed, allowed, accuracy.ulps, MPFR_RNDN);
        const bool small = !in.negative && static_cast<long>(in.exponent) - f.bias() <= -G;
        if (small)
            mpfr_mul_2si(table, t, -(2 * f.wF + 5), MPFR_RNDN);
        else
            mpfr_set_d(table, accuracy.absolute, MPFR_RNDN);
        mpfr_add(allowed, allowed, table, MPFR_RNDN);
        EXPECT_LE(mpfr_cmp(diff, allowed), 0) << hex(v) << " gave " << hex(result) << " = "
                                              << mpfr_get_d(value, MPFR_RNDN) << " for " << mpfr_get_d(t, MPFR_RNDN);
        if (guard > 0 && guard <= 7) {
            // Up to the core generator's width the turn is faithful: t
            // rounded down or up into the output format (onto the
            // subnormals' grid below the normal range), and below 1.
            Mpfr down(out.wF + 1), up(out.wF + 1);
            {
                const testsupport::MpfrExponentRange range(out);
                for (auto [bound, mode] : {std::pair{&down, MPFR_RNDD}, {&up, MPFR_RNDU}})
                    mpfr_subnormalize(*bound, mpfr_check_range(*bound, mpfr_set(*bound, t, mode), mode), mode);
            }
            const bool faithful = mpfr_equal_p(value, down) || (mpfr_equal_p(value, up) && mpfr_cmp_ui(value, 1) < 0);
            EXPECT_TRUE(faithful) << hex(v) << " gave " << hex(result) << " = " << mpfr_get_d(value, MPFR_RNDN)
                                  << " for " << mpfr_get_d(t, MPFR_RNDN);
        }
        if (::testing::Test::HasFailure()) return subnormal;
        ++checked;
    }
    EXPECT_GT(checked, static_cast<int>(xs.size()) / 3);
    return subnormal;
}

// The pattern nearest k pi/2 and its two neighbours, appended to `out`, and
// the same three negative when `negatives`; nothing when k pi/2 lies beyond
// the format's range.
void nearMultipleOfHalfPi(std::vector<Mpz>& out, IeeeFormat f, long k, bool negatives) {
    Mpfr halfPi(200), kx(200), v(f.wF + 1);
    mpfr_const_pi(halfPi, MPFR_RNDN);
    mpfr_div_2ui(halfPi, halfPi, 1, MPFR_RNDN);
    mpfr_mul_si(kx, halfPi, k, MPFR_RNDN);
    mpfr_set(v, kx, MPFR_RNDN);
    if (mpfr_get_exp(v) - 1 > f.bias()) return;
    Mpz x;
    optest::packIeee(x, v, f);
    for (long d : {-1L, 0L, 1L})
        for (bool negative : {false, true}) {
            if (negative && !negatives) continue;
            out.emplace_back();
            mpz_set(out.back(), x);
            if (d < 0) mpz_sub_ui(out.back(), out.back(), 1);
            if (d > 0) mpz_add_ui(out.back(), out.back(), 1);
            if (negative) mpz_setbit(out.back(), static_cast<mp_bitcnt_t>(f.wE + f.wF));
        }
}

// The k whose multiples k pi/2 the tests take: every k up to `first` and
// 2000 more at random up to 10^6, or every k up to 10^6 when `full`.
std::vector<long> halfPiMultiples(long first, unsigned long seed,
                                  bool full = std::getenv("OPMATH_SINCOS_FULL") != nullptr) {
    std::vector<long> ks;
    for (long k = 1; k <= (full ? 1000000 : first); ++k) ks.push_back(k);
    std::mt19937_64 random(seed);
    if (!full)
        for (int i = 0; i < 2000; ++i)
            ks.push_back(first + 1 + static_cast<long>(random() % static_cast<unsigned long>(1000000 - first)));
    return ks;
}

TEST(RangeReduction, NetlistReducesOntoTheTurnAtSingleAndDouble) {
    for (const IeeeFormat f : {kSingle, kDouble}) {
        std::vector<Mpz> xs = operands(f, randomCount(), 102 + static_cast<unsigned long>(f.wF));
        for (long k = 1; k <= 2000; ++k) nearMultipleOfHalfPi(xs, f, 4 * k, true);  // the turns closest to 0 and 1
        for (const Mpz& v : trigtest::hardReductionArguments(f)) xs.push_back(v);
        checkReduction(f, xs);
        if (HasFailure()) return;
        // Near k pi/2, where the sine and cosine have their zeros, in
        // batches of 10^4 k.
        std::vector<Mpz> near;
        for (long k : halfPiMultiples(2000, 108)) {
            nearMultipleOfHalfPi(near, f, k, true);
            if (near.size() < 60000) continue;
            checkReduction(f, near);
            if (HasFailure()) return;
            near.clear();
        }
        if (!near.empty()) checkReduction(f, near);
        if (HasFailure()) return;
    }
    // Faults outside checks found: a negative x reduced as |x|, and a small
    // x given as itself.
    std::vector<Mpz> singles(2);
    mpz_set_ui(singles[0], 0xd9a3943dul);  // -5755426364719104
    mpz_set_ui(singles[1], 0x37a0f400ul);  // 1.9187107682228088e-05
    checkReduction(kSingle, singles);
}

// Every half-precision x: the turns of those nearest multiples of 2pi (down
// to 2^-16.7) and of the smallest ones lie below the normal range and come
// out subnormal.
TEST(RangeReduction, EveryHalfPatternWithSubnormalTurns) {
    std::vector<Mpz> xs(1ul << 16);
    for (unsigned long v = 0; v < xs.size(); ++v) mpz_set_ui(xs[v], v);
    EXPECT_GT(checkReduction(kHalf, xs), 0);
    EXPECT_GT(checkReduction(kHalf, xs, true), 0);
    // At the core generator's width every turn is faithful (a turn
    // truncated there was once 1.03 ulp off, x = 0.03369140625), the
    // negative subnormals' just below 1.
    EXPECT_GT(checkReduction(kHalf, xs, false, 7), 0);
    EXPECT_GT(checkReduction(kHalf, xs, true, 7), 0);
}

// At the core generator's width the turns closest to 0 are faithful too:
// those of x nearest k 2pi (every k up to 2000, 2000 more up to 10^6;
// every k up to 10^6 with OPMATH_SINCOS_FULL) and the closest of all,
// 16367173 2^74 at single precision (2^-29.9 from a multiple) and
// 6381956970095103 2^799 at double (2^-61.5), with their neighbours, of
// both signs; and the turns just below 1 of tiny negative x: -1e-10 and
// the subnormals (reduced with the model's subnormal support), which once
// rounded up to 1.
TEST(RangeReduction, FaithfulTurnsAtTheCoreGeneratorsWidth) {
    struct Closest {
        IeeeFormat f;
        unsigned long significand;
        long exponent;
    } closest[] = {{kSingle, 16367173ul, 74}, {kDouble, 6381956970095103ul, 799}};
    for (const Closest& c : closest) {
        const IeeeFormat f = c.f;
        // In batches of 10^4 k.
        std::vector<Mpz> xs;
        for (long k : halfPiMultiples(2000, 131 + static_cast<unsigned long>(f.wF))) {
            nearMultipleOfHalfPi(xs, f, 4 * k, true);
            if (xs.size() < 60000) continue;
            checkReduction(f, xs, false, 7);
            if (HasFailure()) return;
            xs.clear();
        }
        Mpfr x(f.wF + 1), t(kTurnBits);
        mpfr_set_ui_2exp(x, c.significand, c.exponent, MPFR_RNDN);
        turnOf(t, x);
        EXPECT_LT(mpfr_get_exp(t), -f.wF - 5) << "the closest turn of " << f.wF;
        Mpz worst;
        optest::packIeee(worst, x, f);
        for (long d : {-1L, 0L, 1L})
            for (bool negative : {false, true}) {
                xs.emplace_back();
                mpz_set(xs.back(), worst);
                if (d < 0) mpz_sub_ui(xs.back(), xs.back(), 1);
                if (d > 0) mpz_add_ui(xs.back(), xs.back(), 1);
                if (negative) mpz_setbit(xs.back(), static_cast<mp_bitcnt_t>(f.wE + f.wF));
            }
        checkReduction(f, xs, false, 7);
        if (HasFailure()) return;
        std::vector<Mpz> tiny;
        mpfr_set_d(x, -1e-10, MPFR_RNDN);
        optest::packIeee(tiny.emplace_back(), x, f);
        for (unsigned long fraction : {1ul, 2ul, 12345ul}) pattern(tiny.emplace_back(), true, 0, fraction, f);
        checkReduction(f, tiny, true, 7);
    }
}

// With the model's subnormal support subnormal x are reduced: x / 2pi, or
// just below 1 when negative.
TEST(RangeReduction, SubnormalInputsWhenTheModelSupportsThem) {
    for (const IeeeFormat f : {kSingle, kDouble}) {
        std::vector<Mpz> xs;
        testsupport::RandomOperands random(121 + static_cast<unsigned long>(f.wF));
        Mpz v;
        for (int i = 0; i < 400; ++i) {
            random.signedOperand(v, static_cast<unsigned>(f.wF));
            mpz_fdiv_r_2exp(v, v, static_cast<mp_bitcnt_t>(f.wF));
            if (i % 2) mpz_setbit(v, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            xs.push_back(v);
        }
        EXPECT_GT(checkReduction(f, xs, true), 100);
    }
}

TEST(RangeReductionBuilder, NamesWidthsEnableAndChecks) {
    ModelFixture fx;
    Signal* en = fx.input(Boolean(), "en");
    struct Case {
        IeeeFormat f;
        int reducedWF;  // 2 wF + k
    } cases[] = {{{5, 10}, 26}, {{6, 11}, 31}, {{7, 17}, 43},  {{8, 18}, 43},
                 {{8, 23}, 53}, {{8, 24}, 51}, {{11, 52}, 107}};
    for (const Case& c : cases) {
        Signal* x = fx.input(FloatingPoint::get(c.f.wE, c.f.wF), "x");
        const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* r = fpRangeReduction(x, en, "rrx");
        EXPECT_EQ(r->name(), "rrx_uid" + n);
        EXPECT_EQ(r->fp()->exp(), c.f.wE);
        EXPECT_EQ(r->fp()->frac(), c.reducedWF) << c.f.wF;
        EXPECT_EQ(DMFloatRangeReduction::reducedFractionWidth(c.f.wF), c.reducedWF);
        CMathFunc* unit = optest::generatorUnits(fx.model).back();
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetName(), "t/rrx_uid" + n);
        EXPECT_TRUE(unit->getInPort(0).isIEEE());
        EXPECT_EQ(unit->getInPort(0).getWF(), c.f.wF);
        EXPECT_TRUE(unit->getOutPort(0).isIEEE());
        EXPECT_EQ(unit->getOutPort(0).getWF(), c.reducedWF);
        EXPECT_EQ(unit->getInPort(1).getNet(), en->net());
        EXPECT_NE(dynamic_cast<DMFloatRangeReduction*>(unit->getDecompose()), nullptr);
    }
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
    EXPECT_EQ(fpRangeReduction(x, nullptr, "")->name(), "fpRangeReduction_uid" + n);
    CMathFunc* unit = optest::generatorUnits(fx.model).back();
    EXPECT_EQ(unit->getInPort(1).getNet(), fx.model.GetVCC());
}

// --- Sine and cosine.

enum class Fn { Sin, Cos };

const char* nameOf(Fn fn) { return fn == Fn::Sin ? "sin" : "cos"; }

// The operator on a model of its own.
struct Operator {
    ModelFixture fx;
    Signal* x;
    Signal* r;

    Operator(Fn fn, IeeeFormat f, bool subnormals) {
        fx.options.subnormals = subnormals;
        x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
        r = fn == Fn::Sin ? fpSinX(x, nullptr, "") : fpCosX(x, nullptr, "");
        fx.model.Reset();
    }
    void run(mpz_srcptr in, mpz_ptr out) {
        fx.set(x, in);
        fx.model.Execute();
        fx.get(r, out);
    }
};

// The pattern the operator gives bit for bit, where it is fixed: NaN for
// NaN and infinities, the zeros, x (sine) or 1 (cosine) below 2^-G;
// false for a computed value.
bool fixedResult(Fn fn, mpz_srcptr x, IeeeFormat f, bool subnormals, mpz_ptr expected) {
    const IeeeFields in = ieeeFields(x, f);
    const unsigned long ones = (1ul << f.wE) - 1;
    const long G = (f.wF + 2) / 2;
    const bool sine = fn == Fn::Sin;
    if (in.exponent == ones) {
        pattern(expected, sine && in.negative, ones, 1, f);
        return true;
    }
    const bool isZero = in.exponent == 0 && (mpz_sgn(in.fraction.value) == 0 || !subnormals);
    if (isZero) {
        if (sine)
            pattern(expected, in.negative, 0, 0, f);
        else
            pattern(expected, false, static_cast<unsigned long>(f.bias()), 0, f);
        return true;
    }
    if (static_cast<long>(in.exponent) - f.bias() <= -G) {
        if (sine)
            mpz_set(expected, x);
        else
            pattern(expected, false, static_cast<unsigned long>(f.bias()), 0, f);
        return true;
    }
    return false;
}

// The stated accuracy: within some ulps of the exact value (in its binade,
// the smallest normal one below) and an absolute error (the reduction's); a
// zero for a value below the normal range.
struct Bound {
    double ulps;
    double absolute;
};

struct Accuracy {
    double worstUlps = 0;
    int finite = 0;   // results of a finite exact value checked
    int nearest = 0;  // of those, the exact value rounded to nearest
    double nearestShare() const { return finite ? static_cast<double>(nearest) / finite : 1.0; }
};

::testing::AssertionResult withinAccuracy(Fn fn, mpz_srcptr x, mpz_srcptr result, IeeeFormat f, Accuracy& acc,
                                          const Bound& bound) {
    const mpfr_prec_t p = 2 * f.wF + 64;
    Mpfr xv(f.wF + 1), exact(p), r(f.wF + 1), diff(p), unit(p), allowed(p);
    decodeIeee(xv, x, f);
    if (fn == Fn::Sin)
        mpfr_sin(exact, xv, MPFR_RNDN);
    else
        mpfr_cos(exact, xv, MPFR_RNDN);
    decodeIeee(r, result, f);
    const long emin = 1 - f.bias();
    const long binade = mpfr_zero_p(exact) ? emin : std::max<long>(mpfr_get_exp(exact) - 1, emin);
    mpfr_set_ui_2exp(unit, 1, binade - f.wF, MPFR_RNDN);
    mpfr_mul_d(allowed, unit, bound.ulps, MPFR_RNDN);
    Mpfr reduction(p);
    mpfr_set_d(reduction, bound.absolute, MPFR_RNDN);
    mpfr_add(allowed, allowed, reduction, MPFR_RNDN);
    bool ok = mpfr_number_p(r) != 0;
    if (ok) {
        mpfr_sub(diff, r, exact, MPFR_RNDN);
        mpfr_abs(diff, diff, MPFR_RNDN);
        Mpfr smallest(p);
        mpfr_set_ui_2exp(smallest, 1, emin, MPFR_RNDN);
        const bool flushed = mpfr_zero_p(r) && mpfr_cmpabs(exact, smallest) < 0;
        ok = flushed || mpfr_cmp(diff, allowed) <= 0;
        mpfr_div(diff, diff, unit, MPFR_RNDN);
        if (ok && !flushed) acc.worstUlps = std::max(acc.worstUlps, mpfr_get_d(diff, MPFR_RNDN));
        Mpfr rounded(f.wF + 1);
        mpfr_set(rounded, exact, MPFR_RNDN);
        ++acc.finite;
        if (mpfr_equal_p(rounded, r)) ++acc.nearest;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nameOf(fn) << "(" << mpfr_get_d(xv, MPFR_RNDN) << " = 0x" << hex(x)
                                         << ") gave " << mpfr_get_d(r, MPFR_RNDN) << " = 0x" << hex(result)
                                         << ", exact " << mpfr_get_d(exact, MPFR_RNDN) << ", "
                                         << mpfr_get_d(diff, MPFR_RNDN) << " ulp";
}

// The accuracy the sine and cosine state: 2 ulp and the absolute error of
// the reduced argument times 2pi.
Bound sinCosBound(IeeeFormat f) {
    const opmath::Accuracy a = DMFloatSinX::accuracy(f.wF);
    return {a.ulps, a.absolute};
}

// Rounding to nearest shows in the share of results that are the exact
// value rounded to nearest: about 0.8 on the range-reduced datapath and 0.72
// on the hard floating-point one (truncating would halve it).
constexpr double kGeneralNearest = 0.7, kHardNearest = 0.6;

// One operand through the operator: fixed results bit for bit, every finite
// one within the accuracy.
void checkOne(Fn fn, Operator& op, mpz_srcptr x, IeeeFormat f, bool subnormals, Accuracy& acc) {
    Mpz result, expected;
    op.run(x, result);
    if (fixedResult(fn, x, f, subnormals, expected)) {
        ASSERT_EQ(mpz_cmp(result, expected), 0) << nameOf(fn) << "(0x" << hex(x) << ") gave 0x" << hex(result);
        if (ieeeFields(x, f).exponent == (1ul << f.wE) - 1) return;
    }
    ASSERT_TRUE(withinAccuracy(fn, x, result, f, acc, sinCosBound(f)));
}

// Near the zeros of the sine and the cosine, where the reduction's absolute
// error rules: the arguments closest to multiples of pi/2 of their binades
// and the single-precision sine's largest error found on random operands;
// then at single and double
// precision the values nearest k pi/2 and their neighbours, for k up to
// 10^6 (every k with the full switch; else those up to 2000 and 2000 more
// at random).
TEST(SinCosNearZeros, HardArgumentsAndMultiplesOfHalfPiAreWithinTheAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (Fn fn : {Fn::Sin, Fn::Cos}) {
            Operator op(fn, f, false);
            for (const Mpz& x : trigtest::hardReductionArguments(f)) {
                Accuracy acc;
                checkOne(fn, op, x, f, false, acc);
                if (HasFatalFailure()) return;
                if (!mpz_tstbit(x, static_cast<mp_bitcnt_t>(f.wE + f.wF)))
                    std::cout << nameOf(fn) << "(0x" << hex(x) << "): " << acc.worstUlps << " ulp\n";
            }
        }
    const std::vector<long> ks = halfPiMultiples(2000, 107);
    for (const IeeeFormat f : {kSingle, kDouble}) {
        Operator sine(Fn::Sin, f, false), cosine(Fn::Cos, f, false);
        Accuracy acc[2];
        std::vector<Mpz> near;
        for (long k : ks) {
            near.clear();
            nearMultipleOfHalfPi(near, f, k, false);
            for (const Mpz& x : near) {
                checkOne(Fn::Sin, sine, x, f, false, acc[0]);
                checkOne(Fn::Cos, cosine, x, f, false, acc[1]);
                if (HasFatalFailure()) return;
            }
        }
        std::cout << "near k pi/2 (" << f.wE << ", " << f.wF << "): sin " << acc[0].worstUlps << ", cos "
                  << acc[1].worstUlps << " ulp at most\n";
    }
}

TEST(SinCosHalf, EveryPatternIsWithinTheAccuracy) {
    for (Fn fn : {Fn::Sin, Fn::Cos}) {
        Operator op(fn, kHalf, false);
        Accuracy acc;
        Mpz x;
        for (unsigned long v = 0; v < (1ul << 16); ++v) {
            mpz_set_ui(x, v);
            checkOne(fn, op, x, kHalf, false, acc);
            if (HasFatalFailure()) return;
        }
        RecordProperty(std::string(nameOf(fn)) + "WorstUlps", std::to_string(acc.worstUlps));
        RecordProperty(std::string(nameOf(fn)) + "Nearest", std::to_string(acc.nearestShare()));
        EXPECT_GE(acc.nearestShare(), kGeneralNearest) << nameOf(fn);
    }
}

TEST(SinCosHalf, SubnormalsGiveXAndOneWhenSupported) {
    for (Fn fn : {Fn::Sin, Fn::Cos}) {
        Operator op(fn, kHalf, true);
        Accuracy acc;
        Mpz x;
        for (bool negative : {false, true})
            for (unsigned long fraction = 0; fraction < (1ul << kHalf.wF); ++fraction) {
                pattern(x, negative, 0, fraction, kHalf);
                checkOne(fn, op, x, kHalf, true, acc);
                if (HasFatalFailure()) return;
            }
    }
}

TEST(SinCosRandom, SingleAndDoubleAreWithinTheAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (Fn fn : {Fn::Sin, Fn::Cos}) {
            Operator op(fn, f, false);
            Accuracy acc;
            for (const Mpz& x : operands(f, randomCount(), 103 + static_cast<unsigned long>(f.wF))) {
                checkOne(fn, op, x, f, false, acc);
                if (HasFatalFailure()) return;
            }
            RecordProperty(std::string(nameOf(fn)) + std::to_string(f.wF) + "WorstUlps", std::to_string(acc.worstUlps));
            RecordProperty(std::string(nameOf(fn)) + std::to_string(f.wF) + "Nearest",
                           std::to_string(acc.nearestShare()));
            EXPECT_GE(acc.nearestShare(), kGeneralNearest) << nameOf(fn) << " " << f.wF;
        }
}

// --- The pair.

// The pair's unit, its two outputs from one input.
struct PairOperator {
    GeneratorUnit g;

    PairOperator(IeeeFormat f, bool subnormals)
        : g(new DMFloatSinCosX(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1,
            GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 2) {
        g.fx.options.subnormals = subnormals;
        g.elaborate();
    }
    void run(mpz_srcptr in, mpz_ptr sine, mpz_ptr cosine) {
        Mpz x;
        mpz_set(x.value, in);
        g.run(sine, {&x});
        g.output(1, cosine);
    }
};

// Both outputs as the sine and the cosine state them: their fixed results
// bit for bit (NaN with sign 0 on both, subnormals always zeros), the rest
// within the accuracy; every half-precision pattern, 10^4 operands at
// single and double precision (10^6 with the full switch), the hard
// arguments of the reduction and the patterns nearest k pi/2.
void checkPair(PairOperator& pair, mpz_srcptr x, IeeeFormat f, Accuracy (&acc)[2]) {
    Mpz results[2], expected;
    pair.run(x, results[0], results[1]);
    for (int i = 0; i < 2; ++i) {
        const Fn fn = i == 0 ? Fn::Sin : Fn::Cos;
        if (fixedResult(fn, x, f, false, expected)) {
            if (ieeeFields(x, f).exponent == (1ul << f.wE) - 1) mpz_clrbit(expected, f.wE + f.wF);
            ASSERT_EQ(mpz_cmp(results[i], expected), 0)
                << "the pair's " << nameOf(fn) << "(0x" << hex(x) << ") gave 0x" << hex(results[i]);
            continue;
        }
        ASSERT_TRUE(withinAccuracy(fn, x, results[i], f, acc[i], sinCosBound(f))) << "the pair";
    }
}

TEST(SinCosPair, BothOutputsAsTheSineAndCosineStateThem) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        PairOperator pair(f, false);
        Accuracy acc[2];
        if (f.wF == kHalf.wF) {
            Mpz x;
            for (unsigned long v = 0; v < (1ul << 16); ++v) {
                mpz_set_ui(x, v);
                checkPair(pair, x, f, acc);
                if (HasFatalFailure()) return;
            }
        } else {
            const int count = std::getenv("OPMATH_SINCOS_FULL") ? 1000000 : 10000;
            std::vector<Mpz> xs = operands(f, count, 106 + static_cast<unsigned long>(f.wF));
            for (const Mpz& x : trigtest::hardReductionArguments(f)) xs.push_back(x);
            for (const Mpz& x : xs) {
                checkPair(pair, x, f, acc);
                if (HasFatalFailure()) return;
            }
            // Near k pi/2, where the reduction's absolute error rules (every
            // k only for the sine and the cosine, which share the datapath).
            std::vector<Mpz> near;
            for (long k : halfPiMultiples(2000, 109, false)) {
                near.clear();
                nearMultipleOfHalfPi(near, f, k, true);
                for (const Mpz& x : near) {
                    checkPair(pair, x, f, acc);
                    if (HasFatalFailure()) return;
                }
            }
        }
        std::cout << "the pair (" << f.wE << ", " << f.wF << "): sin " << acc[0].worstUlps << ", cos "
                  << acc[1].worstUlps << " ulp at most\n";
    }
}

// One reduction serves both outputs, and the pair has no subnormal support:
// with the model's support on, subnormals still give zeros and one.
TEST(SinCosPair, SharesOneReductionAndFlushesSubnormals) {
    PairOperator pair(kHalf, true);
    int reductions = 0;
    for (const auto& u : pair.g.fx.model.getUnits())
        if (auto* m = dynamic_cast<CMathFunc*>(u.get()))
            if (dynamic_cast<DMFloatRangeReduction*>(m->getDecompose())) ++reductions;
    EXPECT_EQ(reductions, 1);
    Accuracy acc[2];
    Mpz x;
    for (bool negative : {false, true})
        for (unsigned long fraction : {1ul, 2ul, 513ul, 1023ul}) {
            pattern(x, negative, 0, fraction, kHalf);
            checkPair(pair, x, kHalf, acc);
        }
}

// The reference model: sine and cosine at their own precisions, defined.
TEST(SinCosPair, FunctionGivesBothAtTheirPrecisions) {
    DMFloatSinCosX pair;
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(53);
    mpfr_set_d(in[0].mpfr(), 2.0, MPFR_RNDN);
    in[0].dontCare = 1;
    pair.Function(out, in, {24, 53}, {MPFR_RNDU});
    ASSERT_EQ(out.size(), 2u);
    Mpfr s(24), c(53);
    mpfr_sin(s, in[0].mpfr(), MPFR_RNDU);
    mpfr_cos(c, in[0].mpfr(), MPFR_RNDU);
    EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 24);
    EXPECT_EQ(mpfr_get_prec(out[1].mpfr()), 53);
    EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), s));
    EXPECT_TRUE(mpfr_equal_p(out[1].mpfr(), c));
    EXPECT_EQ(out[0].dontCare, 0);
    EXPECT_EQ(out[1].dontCare, 0);
    for (double special : {HUGE_VAL, std::nan("")}) {
        out.clear();
        mpfr_set_d(in[0].mpfr(), special, MPFR_RNDN);
        pair.Function(out, in, {24, 24}, {MPFR_RNDN});
        EXPECT_TRUE(mpfr_nan_p(out[0].mpfr()) && mpfr_nan_p(out[1].mpfr()));
    }
    EXPECT_EQ(pair.getWE(), 8u);
    EXPECT_EQ(pair.getWF(), 23u);
    optest::GeneratorUnit g(new DMFloatSinCosX(), kSingle, 1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::IEEE, 2);
    EXPECT_EQ(optest::failureOf([&] { g.elaborate(); }),
              " | DMFloatSinCosX: input format unsupported | opmath/hw_fp_sincosx");
}

TEST(SinCosModel, SpecialValuesRangeMarkAndSubnormalRounding) {
    struct Case {
        const char* what;
        Fn fn;
        bool noRangeReduction;
        bool subnormals;
        double x;  // NaN for a NaN input
        bool undefinedIn;
        double expected;  // NaN for NaN
        bool expectMinusZero;
        int expectedMark;
    } cases[] = {
        {"sin of an undefined input", Fn::Sin, false, false, 1.0, true, 0.0, false, 1},
        {"cos of an undefined input", Fn::Cos, false, false, 1.0, true, 0.0, false, 1},
        {"sin(NaN)", Fn::Sin, false, false, NAN, false, NAN, false, 0},
        {"sin(-inf)", Fn::Sin, false, false, -HUGE_VAL, false, NAN, false, 0},
        {"cos(inf)", Fn::Cos, false, false, HUGE_VAL, false, NAN, false, 0},
        {"sin(-0)", Fn::Sin, false, false, -0.0, false, 0.0, true, 0},
        {"cos(-0)", Fn::Cos, false, false, -0.0, false, 1.0, false, 0},
        // sin(x) rounds to x; rounded again to the subnormal grid of single
        // precision (2^-149) when subnormals are supported.
        {"sin of 1.75 * 2^-149, plain", Fn::Sin, false, false, 0x1.cp-149, false, 0x1.cp-149, false, 0},
        {"sin of 1.75 * 2^-149, subnormal", Fn::Sin, false, true, 0x1.cp-149, false, 0x1p-148, false, 0},
        {"cos(7) without the range mark", Fn::Cos, false, false, 7.0, false, std::cos(7.0), false, 0},
        {"cos(7) beyond 2pi, marked", Fn::Cos, true, false, 7.0, false, std::cos(7.0), false, 1},
        {"cos(-6.25) inside 2pi", Fn::Cos, true, false, -6.25, false, std::cos(-6.25), false, 0},
        {"sin(7) has no range mark", Fn::Sin, true, false, 7.0, false, std::sin(7.0), false, 0},
    };
    for (const Case& c : cases) {
        CModelOptions options(true);
        options.subnormals = c.subnormals;
        DMFloatSinX sine(8, 23, c.noRangeReduction, false);
        DMFloatCosX cosine(8, 23, c.noRangeReduction, false);
        DecomposeMathFunc* generator = c.fn == Fn::Sin ? static_cast<DecomposeMathFunc*>(&sine) : &cosine;
        generator->setModelOptions(&options);
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(53);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        in[0].dontCare = c.undefinedIn ? 1 : 0;
        generator->Function(out, in, {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].dontCare, c.expectedMark) << c.what;
        mpfr_srcptr r = out[0].mpfr();
        EXPECT_EQ(mpfr_get_prec(r), 24) << c.what;
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(mpfr_nan_p(r)) << c.what;
            continue;
        }
        Mpfr expected(24);
        mpfr_set_d(expected, c.expected, MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(r, expected)) << c.what << ": " << mpfr_get_d(r, MPFR_RNDN);
        EXPECT_EQ(mpfr_signbit(r) != 0, c.expectMinusZero) << c.what;
    }
    const DMFloatSinX sine;
    EXPECT_EQ(sine.getWE(), 8u);
    EXPECT_EQ(sine.getWF(), 23u);
    EXPECT_FALSE(sine.getNoRangeReduction());
    EXPECT_FALSE(sine.getUseMemoryBlocks());
    EXPECT_NE(DMFloatSinX::getClassId(), DMFloatCosX::getClassId());
    EXPECT_EQ(sine.getTypeId(), DMFloatSinX::getClassId());
}

TEST(SinCosBuilders, NamesCounterEnableWidthsAndSubUnits) {
    ModelFixture fx;
    Signal* en = fx.input(Boolean(), "en");
    for (const IeeeFormat f : {kHalf, kDouble}) {
        Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
        const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* s = fpSinX(x, en, "s");
        EXPECT_EQ(s->name(), "s_uid" + n);
        EXPECT_EQ(s->fp(), FloatingPoint::get(f.wE, f.wF));
        CMathFunc* unit = optest::generatorUnits(fx.model).back();
        ASSERT_NE(unit, nullptr);
        auto* generator = dynamic_cast<DMFloatSinX*>(unit->getDecompose());
        ASSERT_NE(generator, nullptr);
        EXPECT_FALSE(generator->getNoRangeReduction());
        EXPECT_FALSE(generator->getUseMemoryBlocks());
        EXPECT_EQ(unit->getInPort(1).getNet(), en->net());
        for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
            EXPECT_TRUE(port->isIEEE());
            EXPECT_EQ(port->getWE(), f.wE);
            EXPECT_EQ(port->getWF(), f.wF);
        }
        const std::string m = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* c = fpCosX(x, nullptr, "");
        EXPECT_EQ(c->name(), "fpCosX_uid" + m);
        unit = optest::generatorUnits(fx.model).back();
        ASSERT_NE(unit, nullptr);
        EXPECT_NE(dynamic_cast<DMFloatCosX*>(unit->getDecompose()), nullptr);
        EXPECT_EQ(unit->getInPort(1).getNet(), fx.model.GetVCC());
    }
    // Decomposing adds |x|, the reduction, the table and the evaluator under
    // the unit's name.
    fx.model.runDecomposition();
    std::vector<std::string> names;
    for (const auto& u : fx.model.getUnits()) names.push_back(u->GetName());
    for (const char* part : {"/px_uid", "/rrx_uid", "/sinPiZTableGenerator", "/sinPiZPolyEval"})
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return name.find(part) != std::string::npos;
        })) << part;
}

TEST(SinCosBuilders, RefuseOperandsWithoutFloatingPointFormat) {
    ModelFixture fx;
    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
    optest::expectBuilderRefusal(
        fx, [&] { fpRangeReduction(fixed, nullptr, ""); }, "x->fp()!=NULL",
        "fpRangeReduction: The input signals must have floating-point semantics");
    optest::expectBuilderRefusal(
        fx, [&] { fpSinX(fixed, nullptr, ""); }, "x->fp()!=NULL",
        "fpSinX: The input signal must have floating-point semantics");
    optest::expectBuilderRefusal(
        fx, [&] { fpCosX(fixed, nullptr, ""); }, "x->fp()!=NULL",
        "fpCosX: The input signal must have floating-point semantics");
}

TEST(SinCosDecompose, RefusesInputsThatAreNotIEEE) {
    struct Case {
        const char* what;
        std::function<DecomposeMathFunc*()> make;
        const char* file;
        const char* message;
    } cases[] = {
        {"reduction", [] { return new DMFloatRangeReduction(); }, "opmath/hw_fp_range_reduction",
         "DMFloatRangeReduction: input format unsupported"},
        {"sine", [] { return new DMFloatSinX(); }, "opmath/hw_fp_sinx", "DMFloatSinX: input format unsupported"},
        {"cosine", [] { return new DMFloatCosX(); }, "opmath/hw_fp_cosx", "DMFloatCosX: input format unsupported"},
    };
    for (const Case& c : cases) {
        GeneratorUnit g(c.make(), kSingle, 1, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib);
        try {
            g.elaborate();
            ADD_FAILURE() << c.what << " was built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("file"), c.file) << c.what;
            EXPECT_EQ(failure.getParams().at("msg"), c.message) << c.what;
        }
    }
}

TEST(RangeReductionDecompose, RefusesAnOutputNoWiderThanTheInput) {
    GeneratorUnit g(new DMFloatRangeReduction(), kSingle, 1);  // output (8, 23)
    try {
        g.elaborate();
        ADD_FAILURE() << "built";
    } catch (const unitcore::AssertionFailure& failure) {
        EXPECT_EQ(failure.getParams().at("cond"), "g > 0");
        EXPECT_EQ(failure.getParams().at("msg"),
                  "DMFloatRangeReduction: the output fraction must be wider than the input's");
    }
}

// The hard floating-point datapath at single precision: its operator
// against MPFR on [-2pi, 2pi].
struct HardOperator {
    GeneratorUnit g;

    HardOperator(Fn fn, bool noRangeReduction, bool hardFP, const char* device, bool memoryBlocks,
                 bool subnormals = false)
        : g(fn == Fn::Sin ? static_cast<DecomposeMathFunc*>(new DMFloatSinX(8, 23, noRangeReduction, memoryBlocks))
                          : new DMFloatCosX(8, 23, noRangeReduction, memoryBlocks),
            kSingle, 1) {
        g.fx.options.hardFP = hardFP;
        g.fx.options.subnormals = subnormals;
        if (device) g.fx.options.setDevice(DeviceFactory::GetDevice(device, "", "", ""));
        g.elaborate();
    }
    void run(mpz_srcptr in, mpz_ptr result) {
        Mpz x;
        mpz_set(x.value, in);
        g.run(result, {&x});
    }
    // Whether the hard datapath's cells are there.
    bool onFloatingPointCells() const {
        const auto& units = g.fx.model.getUnits();
        return std::any_of(units.begin(), units.end(),
                           [](const auto& u) { return u->GetName().find("/uRRX") != std::string::npos; });
    }
};

// Short of any condition of the hard floating-point datapath, the general
// one is built: its results are the builder's.
TEST(SinCosDecompose, TakesTheGeneralDatapathShortOfAnyHardCondition) {
    struct Case {
        const char* what;
        bool noRangeReduction;
        bool hardFP;
        const char* device;
    } cases[] = {
        {"range reduction wanted", false, true, "Opalon 10"},
        {"no hard floating point", true, false, "Opalon 10"},
        {"no multiply-adders", true, true, "Opalon V"},
        {"no device", true, true, nullptr},
    };
    Operator general(Fn::Cos, kSingle, false);
    Mpz x1, expected, r;
    mpz_set_ui(x1, 0x3f800000ul);
    general.run(x1, expected);
    for (const Case& c : cases) {
        HardOperator op(Fn::Cos, c.noRangeReduction, c.hardFP, c.device, false);
        EXPECT_FALSE(op.onFloatingPointCells()) << c.what;
        op.run(x1, r);
        EXPECT_EQ(mpz_cmp(r, expected), 0) << c.what;
    }
    HardOperator hard(Fn::Cos, true, true, "Opalon 10", false);
    EXPECT_TRUE(hard.onFloatingPointCells());
}

// Operands of [-2pi, 2pi]: both sides of every switch of the subtracted
// constant, zeros, tiny values and random ones.
std::vector<Mpz> hardOperands(int count, unsigned long seed) {
    std::vector<float> values{0.0f, -0.0f,      1e-30f,     -3e-8f,     0x1p-7f,     0x1p-6f,
                              1.0f, 1.5707964f, 3.1415927f, 6.2831855f, -6.2831855f, 4.712389f};
    for (float edge : {2.0f, 2.75f, 4.0f, 4.5f})
        for (float v : {std::nextafter(edge, 0.0f), edge}) {
            values.push_back(v);
            values.push_back(-v);
        }
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<float> uniform(-6.2831853f, 6.2831853f);
    std::uniform_int_distribution<int> exponent(-30, 2);
    while (static_cast<int>(values.size()) < count) {
        const float u = uniform(rng);
        values.push_back(values.size() % 2 ? u : std::ldexp(u / 8, exponent(rng)));
    }
    std::vector<Mpz> out(values.size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[k], sizeof bits);
        mpz_set_ui(out[k], bits);
    }
    return out;
}

// Each table value and cell rounds once; the two-part constants are exact
// to 2^-46, which the result inherits near the zeros of sine and cosine.
const Bound kHardBound{3, std::ldexp(1.0, -45)};

TEST(SinCosHardFloatingPoint, BothVariantsAreWithinTheAccuracyOnTheirRange) {
    for (Fn fn : {Fn::Sin, Fn::Cos})
        for (bool memoryBlocks : {false, true}) {
            HardOperator op(fn, true, true, "Opalon 10", memoryBlocks);
            ASSERT_TRUE(op.onFloatingPointCells());
            Accuracy acc;
            Mpz result, expected;
            for (const Mpz& x : hardOperands(randomCount(), 112)) {
                op.run(x, result);
                if (mpz_get_ui(x) << 1 == 0) {  // zeros: sin(+-0) = +-0, cos(+-0) = 1
                    pattern(expected, fn == Fn::Sin && mpz_get_ui(x) != 0, fn == Fn::Sin ? 0 : 127, 0, kSingle);
                    ASSERT_EQ(mpz_cmp(result, expected), 0) << nameOf(fn) << " " << hex(x) << " gave " << hex(result);
                    continue;
                }
                ASSERT_TRUE(withinAccuracy(fn, x, result, kSingle, acc, kHardBound)) << (memoryBlocks ? "M" : "S");
            }
            // NaN and infinities pass through the cells as NaN.
            for (unsigned long special : {0x7f800000ul, 0xff800000ul, 0x7fc00001ul}) {
                mpz_set_ui(expected, special);
                op.run(expected, result);
                const IeeeFields r = ieeeFields(result, kSingle);
                EXPECT_TRUE(r.exponent == 255 && mpz_sgn(r.fraction.value) != 0) << nameOf(fn) << " " << special;
            }
            RecordProperty(std::string(nameOf(fn)) + (memoryBlocks ? "M" : "S") + "WorstUlps",
                           std::to_string(acc.worstUlps));
            RecordProperty(std::string(nameOf(fn)) + (memoryBlocks ? "M" : "S") + "Nearest",
                           std::to_string(acc.nearestShare()));
            EXPECT_GE(acc.nearestShare(), kHardNearest) << nameOf(fn) << (memoryBlocks ? " M" : " S");
        }
}

// Below 2^-7 the grid point a is 0 and b = |x|, so a tiny sin(x) is x; a
// must stay 0 where subnormals are supported too, rather than take the
// fraction bits its mask would keep.
TEST(SinCosHardFloatingPoint, TinySinesAreXWithAndWithoutSubnormals) {
    for (bool subnormals : {false, true})
        for (bool memoryBlocks : {false, true}) {
            HardOperator op(Fn::Sin, true, true, "Opalon 10", memoryBlocks, subnormals);
            for (float v : {0x1.fcp-120f, -0x1.8p-110f, 0x1.04p-125f, 0x1.ffp-40f}) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                Mpz x, r;
                mpz_set_ui(x, bits);
                op.run(x, r);
                EXPECT_EQ(mpz_get_ui(r), bits) << v << (subnormals ? " subnormals" : "") << (memoryBlocks ? " M" : "");
            }
        }
}

}  // namespace
