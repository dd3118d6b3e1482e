// arcsin(x)/pi, arccos(x)/pi and arctan(x)/pi: their reference models
// against MPFR's own asinpi, acospi and atanpi, their netlists against
// those (every half-precision pattern, special and random patterns at
// single and double precision), their constant results, and the refusal of
// other formats.
#include <gtest/gtest.h>

#include "opmath/trig/hw_fp_arccospi.h"
#include "opmath/trig/hw_fp_arcsinpi.h"
#include "opmath/trig/hw_fp_arctanpi.h"
#include "trig/trig_check.h"

namespace {

using trigtest::IeeeFormat;
using trigtest::kDouble;
using trigtest::kHalf;
using trigtest::kSingle;
using trigtest::Mpfr;
using trigtest::Mpz;

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// The accuracy the classes state, in ulps of the exact result.
trigtest::Operator overPi(const char* name, std::function<DecomposeMathFunc*(unsigned, unsigned)> make,
                          MpfrFunction exact, opmath::Accuracy (*accuracy)(int)) {
    return {name,
            1,
            std::move(make),
            [exact](mpfr_ptr out, const std::vector<mpfr_srcptr>& in) { exact(out, in[0], MPFR_RNDN); },
            [accuracy](const std::vector<mpfr_srcptr>&, IeeeFormat f) { return accuracy(f.wF).ulps; },
            true,
            false};
}

const trigtest::Operator kOperators[] = {
    overPi(
        "arcsin(x)/pi", [](unsigned e, unsigned f) { return new DMFloatArcSinPi(e, f); }, mpfr_asinpi,
        DMFloatArcSinPi::accuracy),
    overPi(
        "arccos(x)/pi", [](unsigned e, unsigned f) { return new DMFloatArcCosPi(e, f); }, mpfr_acospi,
        DMFloatArcCosPi::accuracy),
    overPi(
        "arctan(x)/pi", [](unsigned e, unsigned f) { return new DMFloatArcTanPi(e, f); }, mpfr_atanpi,
        DMFloatArcTanPi::accuracy),
};

TEST(OverPiFunction, IsTheFunctionOverPiCorrectlyRoundedAtTheOutputPrecision) {
    // MPFR's own asinpi, acospi, atanpi are the reference. arctan(x) / pi of
    // a large x lies a hair below 1/2, by 1/(pi x): its downward rounding is
    // the number below 1/2.
    const MpfrFunction reference[] = {mpfr_asinpi, mpfr_acospi, mpfr_atanpi};
    const double args[] = {0.0, -0.0, 0.5,  -0.5,   1.0,      -1.0,   0.3,      -0.7,
                           2.0, 1e10, 1e30, -3e200, 0x1p1000, -1e-20, HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<DecomposeMathFunc> generator(kOperators[i].make(8, 23));
        for (mpfr_prec_t p : {11, 24, 53})
            for (double a : args)
                for (mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD}) {
                    std::vector<NumValue> in(1), out;
                    in[0] = NumValue(53);
                    mpfr_set_d(in[0].mpfr(), a, MPFR_RNDN);
                    generator->Function(out, in, {static_cast<unsigned>(p)}, {rounding});
                    ASSERT_EQ(out.size(), 1u);
                    Mpfr want(p);
                    reference[i](want, in[0].mpfr(), rounding);
                    EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), want) || (mpfr_nan_p(out[0].mpfr()) && mpfr_nan_p(want)))
                        << kOperators[i].name << " of " << a << " at " << p << " bits, rounding " << rounding;
                    EXPECT_EQ(mpfr_signbit(out[0].mpfr()), mpfr_signbit(want)) << kOperators[i].name << " of " << a;
                }
    }
}

TEST(OverPiNetlist, EveryHalfPrecisionPatternWithinTheStatedAccuracy) {
    for (const trigtest::Operator& op : kOperators) trigtest::sweepUnary(op, kHalf, 0, 0, 0, 109);
}

TEST(OverPiNetlist, RandomSingleAndDoubleWithinTheStatedAccuracy) {
    const long count = trigtest::randomCount("OPMATH_OVERPI_FULL", 10000, 1000000);
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const trigtest::Operator& op : kOperators) trigtest::sweepUnary(op, f, count, 3 * f.wF, 1, 1090 + f.wF);
}

// The arguments whose arcsin(x)/pi and arctan(x)/pi lie about the smallest
// normal number, pi 2^emin and 2000 neighbours on each side, of both signs:
// a result from the smallest normal up is never a zero.
TEST(OverPiNetlist, ResultsAboutTheSmallestNormal) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble})
        for (const int i : {0, 2}) {
            trigtest::Sweep sweep(kOperators[i], f);
            std::string fault;
            for (const bool negative : {false, true}) {
                Mpfr x(f.wF + 1);
                mpfr_const_pi(x, MPFR_RNDN);
                mpfr_mul_2si(x, x, 1 - f.bias(), MPFR_RNDN);
                if (negative) mpfr_neg(x, x, MPFR_RNDN);
                for (int k = 0; k < 2000; ++k) mpfr_nextbelow(x);
                Mpz in;
                for (int k = 0; k <= 4000 && fault.empty(); ++k, mpfr_nextabove(x)) {
                    optest::packIeee(in, x, f);
                    fault = sweep.check({&in});
                }
            }
            trigtest::report(sweep, kOperators[i], f, fault, "about the smallest normal");
        }
}

// The constant results of the inner operators, scaled: arcsin(+-1), arccos(-1)
// and arctan(+-inf) give 1/2, 1 and 1/2 within the accuracy, zeros stay
// zeros of their sign for the arcsine and arctangent forms, NaN stays NaN
// (the multiplier's: on a format the simulation runs natively, the host's
// quiet NaN).
TEST(OverPiNetlist, ConstantResultsAndSpecialValues) {
    struct Case {
        int op;
        const char* x;
        const char* exact;  // "@NaN@" for NaN
    } cases[] = {
        {0, "1", "0.5"},       {0, "-1", "-0.5"},   {0, "0", "0"},         {0, "-0", "-0"}, {0, "2", "@NaN@"},
        {0, "@Inf@", "@NaN@"}, {1, "-1", "1"},      {1, "1", "0"},         {1, "0", "0.5"}, {1, "-0", "0.5"},
        {1, "-2", "@NaN@"},    {2, "@Inf@", "0.5"}, {2, "-@Inf@", "-0.5"}, {2, "-0", "-0"}, {2, "@NaN@", "@NaN@"},
    };
    for (const IeeeFormat f : {kHalf, kSingle, kDouble})
        for (const Case& c : cases) {
            const trigtest::Operator& op = kOperators[c.op];
            trigtest::Unit unit(op.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1);
            Mpfr x(f.wF + 1), exact(trigtest::kExact);
            mpfr_set_str(x, c.x, 10, MPFR_RNDN);
            mpfr_set_str(exact, c.exact, 10, MPFR_RNDN);
            Mpz in;
            optest::packIeee(in, x, f);
            const std::vector<Mpz> out = unit.run({&in});
            const trigtest::Verdict v = trigtest::judge(out[0], exact, f, mpfr_zero_p(exact) ? 0 : 2.0, true, false);
            EXPECT_TRUE(v.ok) << op.name << " (" << f.wE << ", " << f.wF << ") of " << c.x << " gives "
                              << trigtest::hex(out[0]) << ": " << v.why;
        }
}

TEST(OverPiDecompose, RefusesAnFPLibPort) {
    const char* messages[] = {"DMFloatArcSinPi: input format unsupported", "DMFloatArcCosPi: input format unsupported",
                              "DMFloatArcTanPi: input format unsupported"};
    const char* sources[] = {"opmath/hw_fp_arcsinpi", "opmath/hw_fp_arccospi", "opmath/hw_fp_arctanpi"};
    for (int i = 0; i < 3; ++i) {
        optest::GeneratorUnit g(kOperators[i].make(8, 23), kSingle, 1, optest::GeneratorUnit::Port::FPLib);
        EXPECT_EQ(optest::failureOf([&] { g.elaborate(); }), std::string(" | ") + messages[i] + " | " + sources[i]);
    }
}

}  // namespace
