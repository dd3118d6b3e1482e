// atan2(y, x), hypot(x, y) and the hypotenuse of three values: the
// reference models against MPFR, the netlists against MPFR (every pair of
// special patterns and 10^6 random pairs at half precision, random pairs
// and triples at single and double precision, the widths where the table
// changes), the quadrants, axes and signed zeros of atan2, the infinities
// and NaNs of the hypotenuses, the single-precision datapath on hard
// floating-point blocks, FPLib ports of atan2, and the refusal of other
// formats; and the names of the units the quotients, the forms over pi,
// atan2, the hypotenuses and the sine-cosine pair make.
//
// OPMATH_ATAN2HYPOT_FULL=1 raises the random operands at single and double
// precision to 10^6 per format.
#include <gtest/gtest.h>

#include <unitcore/device.h>
#include <unitcore/units.h>

#include "opmath/trig/hw_fp_arccospi.h"
#include "opmath/trig/hw_fp_arcsinpi.h"
#include "opmath/trig/hw_fp_arctan2.h"
#include "opmath/trig/hw_fp_arctanpi.h"
#include "opmath/trig/hw_fp_cotpix.h"
#include "opmath/trig/hw_fp_cotx.h"
#include "opmath/trig/hw_fp_hypot.h"
#include "opmath/trig/hw_fp_hypot3d.h"
#include "opmath/trig/hw_fp_sincosx.h"
#include "opmath/trig/hw_fp_tanpix.h"
#include "opmath/trig/hw_fp_tanx.h"
#include "trig/trig_check.h"

namespace {

using trigtest::IeeeFormat;
using trigtest::kDouble;
using trigtest::kHalf;
using trigtest::kSingle;
using trigtest::Mpfr;
using trigtest::Mpz;

// The accuracy the headers state, in ulps of the exact result.
constexpr double kArcTan2Ulps = 3.0;
constexpr double kHypotUlps = 2.0;
constexpr double kHypot3dUlps = 2.0;
constexpr double kHypot3dHardUlps = 2.5;

// IEEE 754's hypot: an infinity gives +infinity, even next to a NaN.
void hypot3(mpfr_ptr out, const std::vector<mpfr_srcptr>& in) {
    for (mpfr_srcptr v : in)
        if (mpfr_inf_p(v)) {
            mpfr_set_inf(out, 1);
            return;
        }
    Mpfr square(trigtest::kExact);
    mpfr_set_zero(out, 1);
    for (mpfr_srcptr v : in) {
        mpfr_sqr(square, v, MPFR_RNDN);  // exact at this precision
        mpfr_add(out, out, square, MPFR_RNDN);
    }
    mpfr_sqrt(out, out, MPFR_RNDN);
}

std::function<double(const std::vector<mpfr_srcptr>&, IeeeFormat)> fixed(double ulps) {
    return [ulps](const std::vector<mpfr_srcptr>&, IeeeFormat) { return ulps; };
}

const trigtest::Operator kArcTan2{
    "atan2", 2, [](unsigned e, unsigned f) { return new DMFloatArcTan2(e, f); },
    [](mpfr_ptr out, const std::vector<mpfr_srcptr>& in) { mpfr_atan2(out, in[0], in[1], MPFR_RNDN); },
    fixed(kArcTan2Ulps)};
const trigtest::Operator kHypot{
    "hypot", 2, [](unsigned e, unsigned f) { return new DMFloatHypot(e, f); },
    [](mpfr_ptr out, const std::vector<mpfr_srcptr>& in) { mpfr_hypot(out, in[0], in[1], MPFR_RNDN); },
    fixed(kHypotUlps)};
const trigtest::Operator kHypot3d{"hypot3d", 3, [](unsigned e, unsigned f) { return new DMFloatHypot3d(e, f); }, hypot3,
                                  fixed(kHypot3dUlps)};
const trigtest::Operator kHypot3dHard{"hypot3d on hard blocks", 3,
                                      [](unsigned e, unsigned f) { return new DMFloatHypot3d(e, f); }, hypot3,
                                      fixed(kHypot3dHardUlps)};

long randomCount() { return trigtest::randomCount("OPMATH_ATAN2HYPOT_FULL", 10000, 1000000); }

// The options of the hard floating-point datapath.
void hardBlocks(CModelOptions& options) {
    options.hardFP = true;
    options.setDevice(DeviceFactory::GetDevice("Opalon 10", "", "", ""));
}

// --- The reference models.

TEST(Atan2HypotFunction, AreMpfrsAtan2HypotAndTheRootOfTheSumOfSquares) {
    struct Case {
        const trigtest::Operator* op;
        std::vector<double> in;
        double expected;  // NaN for NaN
    } cases[] = {
        {&kArcTan2, {0.0, 1.0}, 0.0},
        {&kArcTan2, {-0.0, 1.0}, -0.0},
        {&kArcTan2, {0.0, -0.0}, M_PI},
        {&kArcTan2, {-0.0, -1.0}, -M_PI},
        {&kArcTan2, {1.0, 0.0}, M_PI / 2},
        {&kArcTan2, {-HUGE_VAL, HUGE_VAL}, -M_PI / 4},
        {&kArcTan2, {HUGE_VAL, -HUGE_VAL}, 3 * M_PI / 4},
        {&kArcTan2, {NAN, 1.0}, NAN},
        {&kHypot, {3.0, -4.0}, 5.0},
        {&kHypot, {HUGE_VAL, NAN}, HUGE_VAL},
        {&kHypot, {NAN, 1.0}, NAN},
        {&kHypot3d, {2.0, -3.0, 6.0}, 7.0},
        {&kHypot3d, {HUGE_VAL, NAN, 1.0}, HUGE_VAL},
        {&kHypot3d, {NAN, 1.0, -HUGE_VAL}, HUGE_VAL},
        {&kHypot3d, {NAN, 1.0, 2.0}, NAN},
        {&kHypot3d, {-HUGE_VAL, 1.0, 0.0}, HUGE_VAL},
        {&kHypot3d, {0.0, -0.0, 0.0}, 0.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DecomposeMathFunc> generator(c.op->make(8, 23));
        std::vector<NumValue> in;
        for (double v : c.in) {
            in.emplace_back(53);
            mpfr_set_d(in.back().mpfr(), v, MPFR_RNDN);
        }
        std::vector<NumValue> out;
        generator->Function(out, in, {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(mpfr_get_prec(out[0].mpfr()), 24);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(mpfr_nan_p(out[0].mpfr())) << c.op->name;
            continue;
        }
        Mpfr want(24);
        mpfr_set_d(want, c.expected, MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), want)) << c.op->name << ": " << mpfr_get_d(out[0].mpfr(), MPFR_RNDN);
        EXPECT_EQ(mpfr_signbit(out[0].mpfr()), mpfr_signbit(want)) << c.op->name;
    }
    // Other roundings reach the result.
    for (const mpfr_rnd_t rounding : {MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD}) {
        std::vector<NumValue> in;
        for (double v : {1.0, 3.0, 5.0}) {
            in.emplace_back(53);
            mpfr_set_d(in.back().mpfr(), v, MPFR_RNDN);
        }
        for (const trigtest::Operator* op : {&kArcTan2, &kHypot, &kHypot3d}) {
            std::unique_ptr<DecomposeMathFunc> generator(op->make(8, 23));
            std::vector<NumValue> out;
            generator->Function(out, in, {24}, {rounding});
            std::vector<mpfr_srcptr> args;
            for (const NumValue& v : in) args.push_back(v.mpfr());
            Mpfr exact(trigtest::kExact), want(24);
            op->exact(exact, args);
            mpfr_set(want, exact, rounding);
            EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), want)) << op->name << ", rounding " << rounding;
        }
    }
}

// --- The netlists.

TEST(Atan2HypotNetlist, Atan2HalfPrecisionSpecialAndRandomPairs) {
    trigtest::sweepBinary(kArcTan2, kHalf, 1000000, 113);
}

TEST(Atan2HypotNetlist, HypotHalfPrecisionSpecialAndRandomPairs) { trigtest::sweepBinary(kHypot, kHalf, 1000000, 117); }

TEST(Atan2HypotNetlist, RandomSingleAndDoublePairsWithinTheStatedAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const trigtest::Operator* op : {&kArcTan2, &kHypot})
            trigtest::sweepBinary(*op, f, randomCount(), 1130 + static_cast<unsigned long>(f.wF));
}

TEST(Atan2HypotNetlist, HypotOfThreeHalfPrecisionSpecialAndRandomTriples) {
    trigtest::sweepTernary(kHypot3d, kHalf, 1000000, 114);
}

TEST(Atan2HypotNetlist, HypotOfThreeSingleAndDoubleWithinTheStatedAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        trigtest::sweepTernary(kHypot3d, f, randomCount(), 1140 + static_cast<unsigned long>(f.wF));
}

// The widths on both sides of each table bucket.
TEST(Atan2HypotNetlist, RandomAtTheTableBoundariesWithinTheStatedAccuracy) {
    for (int wF : {10, 11, 17, 18, 23, 24, 26, 27, 35, 36, 44, 45}) {
        const IeeeFormat f{wF <= 17 ? 6 : 9, wF};
        for (const trigtest::Operator* op : {&kArcTan2, &kHypot}) trigtest::sweepBinary(*op, f, 300, 1150 + wF);
        trigtest::sweepTernary(kHypot3d, f, 300, 1160 + wF);
    }
}

// One result for values MPFR reads from texts.
Mpz runOn(trigtest::Unit& unit, IeeeFormat f, const std::vector<const char*>& texts) {
    std::vector<Mpz> in(texts.size());
    std::vector<const Mpz*> pointers;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Mpfr v(f.wF + 1);
        mpfr_set_str(v, texts[i], 10, MPFR_RNDN);
        optest::packIeee(in[i], v, f);
        pointers.push_back(&in[i]);
    }
    return unit.run(pointers)[0];
}

// Every quadrant and both axes with signed zeros: the angle within the
// accuracy, its sign y's, the zeros exact with their sign.
TEST(Atan2Netlist, QuadrantsAxesAndSignedZeros) {
    const char* ys[] = {"0", "-0", "1", "-1", "3", "-0.25", "@Inf@", "-@Inf@"};
    const char* xs[] = {"0", "-0", "1", "-1", "0.25", "-3", "@Inf@", "-@Inf@"};
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        trigtest::Unit unit(kArcTan2.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 2);
        for (const char* y : ys)
            for (const char* x : xs) {
                Mpfr yv(64), xv(64), exact(trigtest::kExact);
                mpfr_set_str(yv, y, 10, MPFR_RNDN);
                mpfr_set_str(xv, x, 10, MPFR_RNDN);
                mpfr_atan2(exact, yv, xv, MPFR_RNDN);
                const Mpz r = runOn(unit, f, {y, x});
                const trigtest::Verdict v = trigtest::judge(r, exact, f, kArcTan2Ulps);
                EXPECT_TRUE(v.ok) << "atan2(" << y << ", " << x << ") (" << f.wE << ", " << f.wF << ") gives "
                                  << trigtest::hex(r) << ": " << v.why;
                Mpfr rv(f.wF + 1);
                trigtest::value(rv, r, f);
                EXPECT_EQ(mpfr_signbit(rv), mpfr_signbit(exact)) << "atan2(" << y << ", " << x << ")";
            }
    }
}

// Infinities win over a NaN, for two values and for three; zeros give +0,
// roots beyond the range +infinity, and a root that rounds to the largest
// finite value no infinity.
TEST(HypotNetlist, InfinitiesNaNsZerosAndOverflow) {
    struct Case {
        std::vector<const char*> in;
        const char* exact;  // "@NaN@" for NaN
    } cases[] = {
        {{"@Inf@", "@NaN@"}, "@Inf@"},
        {{"@NaN@", "-@Inf@"}, "@Inf@"},
        {{"@NaN@", "1"}, "@NaN@"},
        {{"-0", "0"}, "0"},
        {{"-@Inf@", "2"}, "@Inf@"},
        {{"@Inf@", "@NaN@", "1"}, "@Inf@"},
        {{"@NaN@", "1", "-@Inf@"}, "@Inf@"},
        {{"1", "-@Inf@", "0"}, "@Inf@"},
        {{"0", "-0", "-0"}, "0"},
        {{"-0", "@NaN@", "0"}, "@NaN@"},
    };
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        trigtest::Unit two(kHypot.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 2);
        trigtest::Unit three(kHypot3d.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 3);
        for (const Case& c : cases) {
            Mpfr exact(64);
            mpfr_set_str(exact, c.exact, 10, MPFR_RNDN);
            const Mpz r = runOn(c.in.size() == 2 ? two : three, f, c.in);
            const trigtest::Verdict v = trigtest::judge(r, exact, f, 0);
            EXPECT_TRUE(v.ok) << c.in.size() << " values (" << f.wE << ", " << f.wF << ") give " << trigtest::hex(r)
                              << ": " << v.why;
        }
        // The largest finite value twice overflows.
        Mpz max, fraction;
        mpz_set_ui(fraction, 1);
        mpz_mul_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
        mpz_sub_ui(fraction, fraction, 1);
        optest::encodeIeee(max, false, (1ul << f.wE) - 2, fraction, f);
        Mpfr exact(trigtest::kExact), maxValue(f.wF + 1);
        trigtest::value(maxValue, max, f);
        mpfr_hypot(exact, maxValue, maxValue, MPFR_RNDN);
        const Mpz r = two.run({&max, &max})[0];
        EXPECT_TRUE(trigtest::judge(r, exact, f, kHypotUlps).ok) << trigtest::hex(r);
    }
}

// Pairs whose hypotenuse lies about the overflow threshold (the largest
// finite value plus half an ulp): y in the top binade, x made to put the
// exact value a few eighths of an ulp to either side; (0xed0c, 0x7bf9) of
// half precision is 65516.1, which rounds to 65504. Below the threshold
// the result is a number, never an infinity; the three-value form with a
// zero third value the same.
TEST(HypotNetlist, ResultsAboutTheOverflowThreshold) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        trigtest::Sweep two(kHypot, f), three(kHypot3d, f);
        std::string fault;
        std::mt19937_64 g(118);
        Mpfr threshold(trigtest::kExact), target(trigtest::kExact), y(f.wF + 1), x(f.wF + 1), t(trigtest::kExact);
        mpfr_set_ui_2exp(threshold, 1, f.bias() + 1, MPFR_RNDN);
        mpfr_set_ui_2exp(t, 1, f.bias() - f.wF - 1, MPFR_RNDN);
        mpfr_sub(threshold, threshold, t, MPFR_RNDN);
        Mpz xb, yb, zero;
        mpz_set_str(xb, "ed0c", 16);
        mpz_set_str(yb, "7bf9", 16);
        if (f.wE == 5) fault = two.check({&xb, &yb});
        for (int n = 0; n < 2000 && fault.empty(); ++n) {
            // y from the top binade down to a quarter of the threshold.
            Mpz fraction;
            mpz_set_ui(fraction, g());
            mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
            optest::encodeIeee(yb, g() & 1, (1ul << f.wE) - 2 - g() % 3, fraction, f);
            trigtest::value(y, yb, f);
            const long eighths = static_cast<long>(g() % 33) - 16;
            mpfr_set_si_2exp(target, eighths, f.bias() - f.wF - 3, MPFR_RNDN);
            mpfr_add(target, target, threshold, MPFR_RNDN);
            mpfr_sqr(target, target, MPFR_RNDN);
            mpfr_sqr(t, y, MPFR_RNDN);
            mpfr_sub(target, target, t, MPFR_RNDN);
            if (mpfr_sgn(target.value) <= 0) continue;
            mpfr_sqrt(x, target, MPFR_RNDN);
            if (g() & 1) mpfr_neg(x, x, MPFR_RNDN);
            optest::packIeee(xb, x, f);
            fault = two.check({&xb, &yb});
            if (fault.empty()) fault = three.check({&xb, &yb, &zero});
        }
        trigtest::report(two, kHypot, f, fault, "about the overflow threshold");
    }
}

// The hard datapath is taken exactly when the format is single precision,
// the device has single-precision multiply-adders and the options allow
// hard floating point; its results stay within its accuracy across the
// scaling thresholds and at the ends of the range.
TEST(Hypot3dHardNetlist, ChosenOnlyWhenAllowedAndWithinItsAccuracy) {
    const auto onHardBlocks = [](const trigtest::Unit& unit) {
        for (const auto& u : unit.g.fx.model.getUnits())
            if (dynamic_cast<const CFP_ScalarProduct*>(u.get())) return true;
        return false;
    };
    struct Case {
        IeeeFormat f;
        const char* device;
        bool hardFP;
        bool hard;
    } cases[] = {
        {kSingle, "Opalon 10", true, true}, {kSingle, "Opalon 10", false, false}, {kSingle, "Opalon V", true, false},
        {kSingle, nullptr, true, false},    {kDouble, "Opalon 10", true, false},
    };
    for (const Case& c : cases) {
        trigtest::Unit unit(new DMFloatHypot3d(static_cast<unsigned>(c.f.wE), static_cast<unsigned>(c.f.wF)), c.f, 3, 1,
                            [&](CModelOptions& o) {
                                o.hardFP = c.hardFP;
                                if (c.device) o.setDevice(DeviceFactory::GetDevice(c.device, "", "", ""));
                            });
        EXPECT_EQ(onHardBlocks(unit), c.hard) << (c.device ? c.device : "no device") << ", hard " << c.hardFP;
    }
    trigtest::sweepTernary(kHypot3dHard, kSingle, 100000, 115, hardBlocks);

    // The largest exponent at and around the scaling thresholds (189, 87),
    // the others anywhere below it, and the range's ends.
    trigtest::Sweep sweep(kHypot3dHard, kSingle, hardBlocks);
    std::mt19937_64 g(116);
    std::string fault;
    Mpz v[3];
    for (long top : {254L, 253L, 190L, 189L, 188L, 120L, 89L, 88L, 87L, 86L, 2L, 1L})
        for (int n = 0; n < 300 && fault.empty(); ++n) {
            for (int i = 0; i < 3; ++i) {
                const long e = i == n % 3 ? top : std::max(0L, top - static_cast<long>(g() % 130));
                Mpz fraction;
                mpz_set_ui(fraction, g() & ((1ul << 23) - 1));
                optest::encodeIeee(v[i], g() & 1, static_cast<unsigned long>(e), fraction, kSingle);
            }
            fault = sweep.check({&v[0], &v[1], &v[2]});
        }
    trigtest::report(sweep, kHypot3dHard, kSingle, fault, "around the scaling thresholds");
}

// FPLib ports: the angle of the values the class codes stand for, whatever
// the fields of a zero (a subnormal too), an infinity or a NaN hold: the
// word the unit on IEEE ports gives for those values.
TEST(Atan2Netlist, FPLibPortsGiveTheAngleOfTheValuesTheirCodesStandFor) {
    const IeeeFormat f = kHalf;
    using Port = optest::GeneratorUnit::Port;
    optest::GeneratorUnit onFPLib(kArcTan2.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 2,
                                  Port::FPLib, Port::IEEE);
    onFPLib.elaborate();
    trigtest::Unit onIEEE(kArcTan2.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 2);
    std::mt19937_64 random(311);
    const unsigned long ones = (1ul << f.wE) - 1, fields = (1ul << (f.wE + f.wF)) - 1;
    // The FPLib word of an IEEE pattern, and the pattern of the value it
    // stands for (a subnormal is a zero of its sign).
    const auto encode = [&](mpz_ptr word, mpz_ptr value, mpz_srcptr ieee) {
        const optest::IeeeFields e = optest::ieeeFields(ieee, f);
        const unsigned long code = e.exponent == 0 ? 0 : e.exponent < ones ? 1 : mpz_sgn(e.fraction.value) ? 3 : 2;
        mpz_set(value, ieee);
        if (code == 0) {
            mpz_fdiv_q_2exp(value, value, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        }
        mpz_set_ui(word, code * 2 + (e.negative ? 1 : 0));
        mpz_mul_2exp(word, word, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        Mpz low;
        if (code == 1)
            mpz_fdiv_r_2exp(low, ieee, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        else
            mpz_set_ui(low, static_cast<unsigned long>(random() & fields));
        mpz_add(word, word, low);
    };
    Mpz yl, xl, yv, xv, got;
    const std::string why = optest::forEachPair(f, 5000, 312, [&](const Mpz& y, const Mpz& x) -> std::string {
        encode(yl, yv, y);
        encode(xl, xv, x);
        onFPLib.run(got, {&yl, &xl});
        onFPLib.output(0, got);
        const Mpz expected = onIEEE.run({&yv, &xv})[0];
        if (mpz_cmp(got, expected) == 0) return "";
        return "atan2(" + trigtest::hex(yl) + ", " + trigtest::hex(xl) + ") gives " + trigtest::hex(got) +
               ", on IEEE ports " + trigtest::hex(expected);
    });
    EXPECT_EQ(why, "");
}

TEST(Atan2HypotDecompose, RefusesOtherFormatsAndMixedWidths) {
    const auto failure = [](DecomposeMathFunc* generator, int inputs, std::vector<IeeeFormat> formats,
                            optest::GeneratorUnit::Port kind) {
        optest::GeneratorUnit g(generator, formats[0], inputs, kind);
        for (int i = 0; i < inputs; ++i)
            if (kind == optest::GeneratorUnit::Port::IEEE)
                g.unit->getInPort(i).setIEEE(formats[static_cast<std::size_t>(i)].wE,
                                             formats[static_cast<std::size_t>(i)].wF);
        return optest::failureOf([&] { g.elaborate(); });
    };
    using Port = optest::GeneratorUnit::Port;
    const IeeeFormat other{8, 24};
    EXPECT_EQ(failure(new DMFloatArcTan2(), 2, {kSingle}, Port::Untyped),
              " | DMFloatArcTan2: input format unsupported | opmath/hw_fp_arctan2");
    EXPECT_EQ(failure(new DMFloatArcTan2(), 2, {kSingle}, Port::FPLib), "accepted");
    EXPECT_EQ(
        failure(new DMFloatArcTan2(), 2, {kSingle, other}, Port::IEEE),
        " | DMFloatArcTan2: inputs have different formats (wE,wF). Currently unsupported. | opmath/hw_fp_arctan2");
    EXPECT_EQ(failure(new DMFloatArcTan2(), 2, {IeeeFormat{5, 3}, IeeeFormat{5, 3}}, Port::IEEE),
              "m_wF >= 4 | DMFloatArcTan2: the fraction width must be at least 4 | opmath/hw_fp_arctan2");
    EXPECT_EQ(failure(new DMFloatArcTan2(), 2, {IeeeFormat{5, 8}, IeeeFormat{5, 8}}, Port::IEEE), "accepted");
    EXPECT_EQ(failure(new DMFloatHypot(), 2, {kSingle}, Port::FPLib),
              " | DMFloatHypot: input format unsupported | opmath/hw_fp_hypot");
    EXPECT_EQ(failure(new DMFloatHypot(), 2, {kSingle, other}, Port::IEEE),
              "portY.getWE() == m_wE && portY.getWF() == m_wF |  | opmath/hw_fp_hypot");
    EXPECT_EQ(failure(new DMFloatHypot3d(), 3, {kSingle}, Port::Untyped),
              " | DMFloatHypot3d: input format unsupported | opmath/hw_fp_hypot3d");
    EXPECT_EQ(failure(new DMFloatHypot3d(), 3, {kSingle, kSingle, other}, Port::IEEE),
              "portY.getWE() == m_wE && portY.getWF() == m_wF && portZ.getWE() == m_wE && portZ.getWF() == m_wF |  | "
              "opmath/hw_fp_hypot3d");
    // The divider of atan2 refuses subnormal support.
    optest::GeneratorUnit g(new DMFloatArcTan2(), kSingle, 2);
    g.fx.options.subnormals = true;
    EXPECT_NE(optest::failureOf([&] { g.elaborate(); }), "accepted");
}

// Each operator names its output selects and sub-units as the system does,
// within its unit's name; the class identities differ.
TEST(TrigOperatorUnits, NameTheirOutputsAndSubUnits) {
    struct Case {
        std::function<DecomposeMathFunc*()> make;
        int inputs, outputs;
        std::vector<const char*> prefixes;  // "<unit>/<prefix>_uid<N>" units
    } cases[] = {
        {[] { return new DMFloatTanPiX(); }, 1, 1, {"r", "spix", "cpix", "tpix"}},
        {[] { return new DMFloatCotPiX(); }, 1, 1, {"r", "spix", "cpix", "tpix"}},
        {[] { return new DMFloatTanX(); }, 1, 1, {"tanXR", "fpTanXComp", "rrx", "px"}},
        {[] { return new DMFloatCotX(); }, 1, 1, {"tanXR", "fpTanXComp"}},
        {[] { return new DMFloatArcSinPi(); }, 1, 1, {"arcsinR", "asinX"}},
        {[] { return new DMFloatArcCosPi(); }, 1, 1, {"arccospiR", "acosX"}},
        {[] { return new DMFloatArcTanPi(); }, 1, 1, {"arctanR", "atanX"}},
        {[] { return new DMFloatArcTan2(); }, 2, 1, {"atanR", "div", "z"}},
        {[] { return new DMFloatHypot(); }, 2, 1, {"hypotR"}},
        {[] { return new DMFloatHypot3d(); }, 3, 1, {"hypotR"}},
        {[] { return new DMFloatSinCosX(); }, 1, 2, {"sinXR", "cosXR", "rrx"}},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        optest::GeneratorUnit g(c.make(), kSingle, c.inputs, optest::GeneratorUnit::Port::IEEE,
                                optest::GeneratorUnit::Port::IEEE, c.outputs);
        g.elaborate();
        for (const char* prefix : c.prefixes) EXPECT_TRUE(optest::hasOutputUnit(g.fx.model, "u", prefix)) << prefix;
        ids.push_back(g.unit->getDecompose()->getTypeId());
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace
