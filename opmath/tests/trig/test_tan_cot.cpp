// tan(pi x), cot(pi x), tan(x) and cot(x): the reference models against
// MPFR and the definitions at the poles and zeros, the netlists against
// MPFR (every half-precision pattern, special and random patterns at single
// and double precision, the widths where the table changes), the exact
// results at integers and half integers, the small-argument paths, and the
// refusal of other formats.
//
// OPMATH_TANCOT_FULL=1 raises the random operands to 10^6 per format.
#include <gtest/gtest.h>

#include <testsupport/pi_functions.h>

#include "opmath/trig/hw_fp_cotpix.h"
#include "opmath/trig/hw_fp_cotx.h"
#include "opmath/trig/hw_fp_sinx.h"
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

// What the classes state: a bound in ulps; tan(x) and cot(x) add the
// absolute error of the sine and cosine words relative to each of them.

// The quotient's ulps plus 2^(wF+1) A (1/|sin x| + 1/|cos x|), A the
// words' absolute error.
double tanCotUlps(double quotientUlps, const std::vector<mpfr_srcptr>& in, IeeeFormat f) {
    mpfr_srcptr x = in[0];
    if (!mpfr_regular_p(x)) return quotientUlps;
    Mpfr a(64), s(trigtest::kExact), c(trigtest::kExact);
    mpfr_set_d(a, DMFloatSinX::accuracy(f.wF).absolute, MPFR_RNDU);
    mpfr_sin(s, x, MPFR_RNDN);
    mpfr_cos(c, x, MPFR_RNDN);
    mpfr_abs(s, s, MPFR_RNDN);
    mpfr_abs(c, c, MPFR_RNDN);
    mpfr_ui_div(s, 1, s, MPFR_RNDN);
    mpfr_ui_div(c, 1, c, MPFR_RNDN);
    mpfr_add(s, s, c, MPFR_RNDN);
    mpfr_mul(s, s, a, MPFR_RNDN);
    mpfr_mul_2ui(s, s, static_cast<unsigned long>(f.wF + 1), MPFR_RNDN);
    return quotientUlps + mpfr_get_d(s, MPFR_RNDU);
}

trigtest::Operator unary(const char* name, std::function<DecomposeMathFunc*(unsigned, unsigned)> make,
                         void (*exact)(mpfr_ptr, mpfr_srcptr),
                         std::function<double(const std::vector<mpfr_srcptr>&, IeeeFormat)> ulps) {
    // The zeros of the quotients at integers (tan) and half integers (cot)
    // take their sign from the divider: the sweeps leave it aside.
    return {name,
            1,
            std::move(make),
            [exact](mpfr_ptr out, const std::vector<mpfr_srcptr>& in) { exact(out, in[0]); },
            std::move(ulps),
            false};
}

const trigtest::Operator kTanPi = unary(
    "tan(pi x)", [](unsigned e, unsigned f) { return new DMFloatTanPiX(e, f); }, testsupport::tanPi,
    [](const std::vector<mpfr_srcptr>&, IeeeFormat f) { return DMFloatTanPiX::accuracy(f.wF).ulps; });
const trigtest::Operator kCotPi = unary(
    "cot(pi x)", [](unsigned e, unsigned f) { return new DMFloatCotPiX(e, f); }, testsupport::cotPi,
    [](const std::vector<mpfr_srcptr>&, IeeeFormat f) { return DMFloatCotPiX::accuracy(f.wF).ulps; });
const trigtest::Operator kTan = unary(
    "tan(x)", [](unsigned e, unsigned f) { return new DMFloatTanX(e, f); },
    [](mpfr_ptr out, mpfr_srcptr x) { mpfr_tan(out, x, MPFR_RNDN); },
    [](const std::vector<mpfr_srcptr>& in, IeeeFormat f) {
        return tanCotUlps(DMFloatTanX::accuracy(f.wF).ulps, in, f);
    });
const trigtest::Operator kCot = unary(
    "cot(x)", [](unsigned e, unsigned f) { return new DMFloatCotX(e, f); },
    [](mpfr_ptr out, mpfr_srcptr x) { mpfr_cot(out, x, MPFR_RNDN); },
    [](const std::vector<mpfr_srcptr>& in, IeeeFormat f) {
        return tanCotUlps(DMFloatCotX::accuracy(f.wF).ulps, in, f);
    });

const trigtest::Operator* const kAll[] = {&kTanPi, &kCotPi, &kTan, &kCot};

long randomCount() { return trigtest::randomCount("OPMATH_TANCOT_FULL", 10000, 1000000); }

// --- The reference models.

// Function at precision p with `rounding` for x.
void callFunction(const trigtest::Operator& op, mpfr_ptr out, double x, mpfr_prec_t p, mpfr_rnd_t rounding) {
    std::unique_ptr<DecomposeMathFunc> generator(op.make(8, 23));
    std::vector<NumValue> in(1), result;
    in[0] = NumValue(53);
    mpfr_set_d(in[0].mpfr(), x, MPFR_RNDN);
    generator->Function(result, in, {static_cast<unsigned>(p)}, {rounding});
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(mpfr_get_prec(result[0].mpfr()), p);
    mpfr_set(out, result[0].mpfr(), MPFR_RNDN);
}

TEST(TanCotFunction, PolesAndZerosAreDecidedAndTheRestIsMpfrs) {
    struct Case {
        const trigtest::Operator* op;
        double x;
        double expected;  // NaN for NaN
    } cases[] = {
        {&kTanPi, 0.5, HUGE_VAL},
        {&kTanPi, 1.5, -HUGE_VAL},
        {&kTanPi, -0.5, -HUGE_VAL},
        {&kTanPi, -1.5, HUGE_VAL},
        {&kTanPi, 2.5, HUGE_VAL},
        // The zeros of IEEE 754's tanPi: -0 at negative even and positive
        // odd integers.
        {&kTanPi, 0.0, 0.0},
        {&kTanPi, -0.0, -0.0},
        {&kTanPi, -3.0, 0.0},
        {&kTanPi, -2.0, -0.0},
        {&kTanPi, 1.0, -0.0},
        {&kTanPi, 4.0, 0.0},
        {&kTanPi, 1e20, 0.0},
        {&kTanPi, -1e20, -0.0},
        {&kTanPi, HUGE_VAL, NAN},
        {&kTanPi, NAN, NAN},
        {&kCotPi, 0.0, HUGE_VAL},
        {&kCotPi, -0.0, -HUGE_VAL},
        {&kCotPi, 1.0, -HUGE_VAL},
        {&kCotPi, 2.0, HUGE_VAL},
        {&kCotPi, -1.0, HUGE_VAL},
        {&kCotPi, -2.0, -HUGE_VAL},
        // At half integers cos(pi x) / sin(pi x): +0 over the sine's sign.
        {&kCotPi, 0.5, 0.0},
        {&kCotPi, -2.5, -0.0},
        {&kCotPi, 1.5, -0.0},
        {&kCotPi, -1.5, 0.0},
        {&kCotPi, -0.5, -0.0},
        {&kCotPi, -HUGE_VAL, NAN},
        {&kTan, 0.0, 0.0},
        {&kTan, -0.0, -0.0},
        {&kTan, HUGE_VAL, NAN},
        {&kCot, 0.0, HUGE_VAL},
        {&kCot, -0.0, -HUGE_VAL},
        {&kCot, NAN, NAN},
    };
    for (const Case& c : cases) {
        Mpfr got(24);
        callFunction(*c.op, got, c.x, 24, MPFR_RNDN);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(mpfr_nan_p(got)) << c.op->name << " of " << c.x;
            continue;
        }
        if (c.expected == 0)
            EXPECT_TRUE(mpfr_zero_p(got)) << c.op->name << " of " << c.x << ": " << mpfr_get_exp(got);
        else
            EXPECT_EQ(mpfr_get_d(got, MPFR_RNDN), c.expected) << c.op->name << " of " << c.x;
        EXPECT_EQ(mpfr_signbit(got) != 0, std::signbit(c.expected)) << c.op->name << " of " << c.x;
    }
    // Elsewhere the value of the exact product's function, correctly
    // rounded in every direction.
    std::mt19937_64 rng(105);
    std::uniform_real_distribution<double> unit(-40.0, 40.0);
    for (int i = 0; i < 200; ++i) {
        const double x = unit(rng);
        for (const mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD})
            for (const trigtest::Operator* op : kAll) {
                Mpfr got(24), want(24), xv(53), exact(trigtest::kExact);
                callFunction(*op, got, x, 24, rounding);
                mpfr_set_d(xv, x, MPFR_RNDN);
                op->exact(exact, {xv});
                mpfr_set(want, exact, rounding);
                EXPECT_TRUE(mpfr_equal_p(got, want)) << op->name << " of " << x << ", rounding " << rounding;
            }
    }
}

// --- The netlists.

TEST(TanCotNetlist, EveryHalfPrecisionPatternWithinTheStatedAccuracy) {
    for (const trigtest::Operator* op : kAll) trigtest::sweepUnary(*op, kHalf, 0, 0, 0, 111);
}

TEST(TanCotNetlist, RandomSingleAndDoubleWithinTheStatedAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const trigtest::Operator* op : kAll)
            trigtest::sweepUnary(*op, f, randomCount(), f.wF + 4, 24, 1110 + f.wF);
}

// Where the reduction's absolute error rules: the single and double
// arguments closest to multiples of pi/2.
TEST(TanCotNetlist, HardArgumentsOfTheReductionWithinTheStatedAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const trigtest::Operator* op : {&kTan, &kCot}) {
            trigtest::Sweep sweep(*op, f);
            std::string fault;
            for (const Mpz& x : trigtest::hardReductionArguments(f))
                if (fault.empty()) fault = sweep.check({&x});
            trigtest::report(sweep, *op, f, fault, "at the hard arguments");
        }
}

// The widths on both sides of each table bucket.
TEST(TanCotNetlist, RandomAtTheTableBoundariesWithinTheStatedAccuracy) {
    for (int wF : {10, 11, 17, 18, 24, 26, 27, 35, 36, 44, 45})
        for (const trigtest::Operator* op : kAll)
            trigtest::sweepUnary(*op, IeeeFormat{wF <= 17 ? 6 : 9, wF}, 300, wF + 4, 12, 1120 + wF);
}

// One result of op's unit for the value x (a text MPFR reads).
Mpz runOn(trigtest::Unit& unit, IeeeFormat f, const char* x) {
    Mpfr v(f.wF + 1);
    mpfr_set_str(v, x, 10, MPFR_RNDN);
    Mpz in;
    optest::packIeee(in, v, f);
    return unit.run({&in})[0];
}

// The pattern of an exact value (zero, infinity) of format f.
Mpz patternOf(IeeeFormat f, const char* value) {
    Mpfr v(f.wF + 1);
    mpfr_set_str(v, value, 10, MPFR_RNDN);
    Mpz bits;
    optest::packIeee(bits, v, f);
    return bits;
}

// At integers and half integers tan(pi x) and cot(pi x) are exact:
// infinities of the sign the definition gives, zeros (of either sign where
// the quotient makes them), and tan(pi (+-0)) is the argument itself.
TEST(TanCotPiNetlist, PolesAndZerosAreExact) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        trigtest::Unit tan(new DMFloatTanPiX(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        trigtest::Unit cot(new DMFloatCotPiX(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        // Half integers are tan's poles and cot's zeros, integers the reverse.
        struct Lattice {
            std::vector<const char*> xs;
            trigtest::Unit& poles;
            trigtest::Unit& zeros;
            void (*exact)(mpfr_ptr, mpfr_srcptr);
        } lattices[] = {
            {{"0.5", "1.5", "-0.5", "-1.5", "2.5", "-3.5", "1000.5", "-1001.5"}, tan, cot, testsupport::tanPi},
            {{"1", "2", "-1", "-2", "3", "-7", "1024", "-1023"}, cot, tan, testsupport::cotPi}};
        for (const Lattice& l : lattices)
            for (const char* x : l.xs) {
                Mpfr v(64), exact(trigtest::kExact), r(f.wF + 1);
                mpfr_set_str(v, x, 10, MPFR_RNDN);
                l.exact(exact, v);
                const Mpz pole = runOn(l.poles, f, x);
                const trigtest::Verdict verdict = trigtest::judge(pole, exact, f, 0);
                EXPECT_TRUE(verdict.ok) << "a pole at " << x << " gives " << trigtest::hex(pole) << ": " << verdict.why;
                const Mpz zero = runOn(l.zeros, f, x);
                trigtest::value(r, zero, f);
                EXPECT_TRUE(mpfr_zero_p(r)) << "a zero at " << x << " gives " << trigtest::hex(zero);
            }
        for (const char* x : {"0", "-0"}) {
            EXPECT_EQ(mpz_cmp(runOn(tan, f, x), patternOf(f, x)), 0) << "tan(pi " << x << ")";
            EXPECT_EQ(mpz_cmp(runOn(cot, f, x), patternOf(f, x[0] == '-' ? "-@Inf@" : "@Inf@")), 0)
                << "cot(pi " << x << ")";
        }
    }
}

}  // namespace

namespace {

// Below 2^-(s+1), s = ceil((wF+1)/2), tan(pi x) is pi x: the product of x
// with pi's wF + 1 leading bits, rounded to nearest, ties away from zero.
// Below 2^(1-s) tan(x) is x itself and cot(x) its reciprocal through the
// divider.
TEST(TanCotNetlist, SmallArgumentsTakeTheirShortcuts) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        const int s = (f.wF + 2) / 2;
        trigtest::Unit tanPiUnit(new DMFloatTanPiX(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        trigtest::Unit tanUnit(new DMFloatTanX(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
        Mpfr pi(f.wF + 1);
        mpfr_const_pi(pi, MPFR_RNDD);
        std::mt19937_64 g(112 + static_cast<unsigned long>(f.wF));
        Mpz x, expected;
        for (int i = 0; i < 400; ++i) {
            // Exponents from the normal range's bottom to just below 2^-(s+1).
            const long e = std::max<long>(1 - f.bias(), -(s + 1) - 1 - static_cast<long>(g() % 40));
            Mpz fraction;
            mpz_set_ui(fraction, g());
            mpz_mul_2exp(fraction, fraction, 64);
            mpz_add_ui(fraction, fraction, g());
            mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
            optest::encodeIeee(x, g() & 1, static_cast<unsigned long>(e + f.bias()), fraction, f);
            Mpfr xv(f.wF + 1), product(2 * f.wF + 2), rounded(f.wF + 1);
            trigtest::value(xv, x, f);
            mpfr_mul(product, xv, pi, MPFR_RNDN);  // exact
            mpfr_round_nearest_away(mpfr_set, rounded, product);
            optest::packIeee(expected, rounded, f);
            const Mpz got = tanPiUnit.run({&x})[0];
            EXPECT_EQ(mpz_cmp(got, expected), 0) << "tan(pi " << trigtest::hex(x) << ") gives " << trigtest::hex(got)
                                                 << " for " << trigtest::hex(expected);
            // Scaled into [2^-(wF+1)... 2^(1-s)): tan(x) = x.
            optest::encodeIeee(x, g() & 1, static_cast<unsigned long>(f.bias() - s - static_cast<long>(g() % 8)),
                               fraction, f);
            const Mpz t = tanUnit.run({&x})[0];
            EXPECT_EQ(mpz_cmp(t, x), 0) << "tan(" << trigtest::hex(x) << ") gives " << trigtest::hex(t);
        }
    }
}

TEST(TanCotDecompose, RefusesFPLibAndOtherPorts) {
    struct Case {
        std::function<DecomposeMathFunc*()> make;
        const char* message;
        const char* source;
    } cases[] = {
        {[] { return new DMFloatTanPiX(); }, "DMFloatTanPiX: input format unsupported", "opmath/hw_fp_tanpix"},
        {[] { return new DMFloatCotPiX(); }, "DMFloatCotPiX: input format unsupported", "opmath/hw_fp_cotpix"},
        {[] { return new DMFloatTanX(); }, "DMFloatTanX: input format unsupported", "opmath/hw_fp_tanx"},
        {[] { return new DMFloatCotX(); }, "DMFloatCotX: input format unsupported", "opmath/hw_fp_cotx"},
    };
    for (const Case& c : cases)
        for (const auto port : {optest::GeneratorUnit::Port::FPLib, optest::GeneratorUnit::Port::Untyped}) {
            optest::GeneratorUnit g(c.make(), kSingle, 1, port);
            EXPECT_EQ(optest::failureOf([&] { g.elaborate(); }), std::string(" | ") + c.message + " | " + c.source);
        }
}

// The quotients' dividers refuse the model's subnormal support.
TEST(TanCotDecompose, SubnormalSupportIsRefusedByTheDivider) {
    for (const trigtest::Operator* op : kAll) {
        optest::GeneratorUnit g(op->make(8, 23), kSingle, 1);
        g.fx.options.subnormals = true;
        EXPECT_NE(optest::failureOf([&] { g.elaborate(); }), "accepted") << op->name;
    }
}

}  // namespace
