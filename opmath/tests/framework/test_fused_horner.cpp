// The fused Horner operator: its reference model, its ports and refusals,
// and its netlists against p(x) computed exactly with MPFR, exhaustively
// at half precision (5, 10) and on random inputs at single precision, for
// the general variant with one and with several polynomials, with the
// positive-input and positive-output savings, and for the restricted
// range; then the builder of the restricted unit.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include <unitcore/cells.h>
#include <unitcore/messages.h>

#include "horner_check.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

constexpr mpfr_prec_t kCoefficientPrecision = 100;
// Wide enough for the sums formed here without rounding. At the smallest double-precision
// subnormal, 2^-1074, the square in a quadratic reaches down to 2^-2148, and a coefficient adds at
// most 100 bits below that.
constexpr mpfr_prec_t kExactPrecision = 4000;

// Coefficients from decimal text at 100 bits, as the command line reads them.
struct Polynomials {
    // The outer index is the polynomial and the inner one the power of x, constant term first, so
    // front() is a0 and back() is ad. Nothing is validated here: an empty list, unequal lengths or
    // "@NaN@" pass through, which lets the refusal tests hand such input to the generator.
    explicit Polynomials(const std::vector<std::vector<const char*>>& text) {
        for (const auto& p : text) {
            values.emplace_back();
            for (const char* c : p) mpfr_set_str(values.back().emplace_back(kCoefficientPrecision), c, 10, MPFR_RNDN);
        }
    }
    // The pointers reach into values, so they hold only while this object lives and values is left
    // unchanged. The outer vectors are built anew on every call.
    std::vector<std::vector<mpfr_srcptr>> refs() const {
        std::vector<std::vector<mpfr_srcptr>> out;
        for (const auto& p : values) {
            out.emplace_back();
            for (const Mpfr& c : p) out.back().push_back(c.value);
        }
        return out;
    }
    std::vector<std::vector<Mpfr>> values;
};

// The defaults give the general variant without savings. In the harness, maxInExp and guardBits
// count only when restricted is set, and positiveInput changes the expected value in either
// variant.
struct Options {
    bool restricted = false;
    int maxCS = 32;
    int guardBits = 0;
    bool positiveOutput = false;
    bool positiveInput = false;
    int maxInExp = -8;
};

// Each call makes a new generator. The tests either put it in a unique_ptr to query it directly or
// hand it to a CMathFunc to be built into a model.
DMFloatFusedHorner* generatorFor(const Polynomials& p, IeeeFormat f, const Options& o) {
    return new DMFloatFusedHorner(p.refs(), static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), o.restricted,
                                  o.maxCS, o.guardBits, o.positiveOutput, o.positiveInput, o.maxInExp);
}

// A fused Horner unit alone in a model, run input by input.
class HornerUnit {
public:
    // The order matters: both ports get their format before Connect, widths are propagated over
    // the finished connections, and only then does Reset decompose the unit. After that the
    // netlist is fixed and run can be called any number of times.
    HornerUnit(const Polynomials& p, IeeeFormat f, const Options& o) : mFormat(f) {
        const int m = static_cast<int>(p.values.size());
        mX = mFx.input(FloatingPoint::get(f.wE, f.wF), "x");
        auto* unit = new CMathFunc(&mFx.model, "horner", generatorFor(p, f, o), true);
        unit->getInPort(0).setIEEE(f.wE, f.wF);
        unit->getOutPort(0).setIEEE(f.wE, f.wF);
        std::vector<CNet*> inputs{mX->net()};
        if (m > 1) {
            // A select port exists only for several polynomials. Its width covers every index, so
            // it can also carry indices past the last polynomial: three polynomials take 2 bits,
            // and select 3 names none of them.
            mSelect = mFx.input(Unsigned(static_cast<int>(simulation::bitsForAddr(m))), "s");
            inputs.push_back(mSelect->net());
        }
        mOutput = new CNet(&mFx.model);
        unit->Connect({mOutput}, inputs, nullptr);
        unit->PropagateClocksAndWidths(nullptr);
        // GoogleTest allows one stdout capture at a time, so each capture is closed before the
        // next unit is built.
        testing::internal::CaptureStdout();  // the general variant's trace
        mFx.model.Reset();
        testing::internal::GetCapturedStdout();
    }

    // The result needs wF + 1 bits of precision, as the callers give it, so that decoding a normal
    // number of the format does not round. The select is ignored when the unit has a single
    // polynomial.
    void run(mpz_srcptr x, unsigned long select, mpfr_ptr result) {
        mFx.set(mX, x);
        if (mSelect) mFx.set(mSelect, select);
        mFx.model.Execute();
        Mpz bits;
        mFx.get(mOutput, bits);
        optest::decodeIeee(result, bits, mFormat);
    }

private:
    ModelFixture mFx;
    IeeeFormat mFormat;
    Signal* mX = nullptr;
    // Null for a single polynomial; run tests it before driving the port.
    Signal* mSelect = nullptr;
    CNet* mOutput = nullptr;
};

// What the operator must give for x: p(x) with MPFR's special values; |x|
// with the positive-input saving; NaN for a select the polynomials do not
// fill and for a finite x beyond the restricted range.
void expected(mpfr_ptr out, const Polynomials& p, unsigned long select, mpfr_srcptr x, IeeeFormat f, const Options& o) {
    // MPFR keeps the significand in [1/2, 1), so the usual exponent is mpfr_get_exp minus 1: x =
    // 0.25 has exponent -2 and is out of range for maxInExp = -3. Zero, infinity and NaN skip the
    // range test and go to the polynomial. A restricted value that leaves the output window is not
    // modelled here, so polynomials given to check must stay inside it over their range.
    if (select >= p.values.size() ||
        (o.restricted && mpfr_number_p(x) && !mpfr_zero_p(x) && mpfr_get_exp(x) - 1 > o.maxInExp)) {
        mpfr_set_nan(out);
        return;
    }
    (void)f;
    // A copy at x's own precision, so neither the copy nor the sign change below rounds.
    Mpfr operand(mpfr_get_prec(x));
    mpfr_set(operand, x, MPFR_RNDN);
    if (o.positiveInput) mpfr_abs(operand, operand, MPFR_RNDN);
    optest::exactPolynomial(out, p.refs()[select], operand);
}

// The accuracy the operator states, beyond half an ulp, at x.
void slackAt(mpfr_ptr out, const Polynomials& p, mpz_srcptr x, IeeeFormat f, const Options& o) {
    const int d = static_cast<int>(p.values[0].size()) - 1;
    // Unbiased exponent from the raw field. A zero or subnormal x has field 0 and gives -bias,
    // which the general bound below clamps to 0.
    const long e = static_cast<long>(optest::ieeeFields(x, f).exponent) - f.bias();
    if (o.restricted) {
        long e0 = LONG_MIN;
        // All polynomials share one output grid, set by the largest a0. mpfr_get_exp is defined
        // only for nonzero finite numbers, which holds because the operator refuses a zero a0.
        for (const auto& poly : p.values) e0 = std::max<long>(e0, mpfr_get_exp(poly.front().value));
        // An absolute bound that does not depend on x. With a0 = 1 (MPFR exponent 1), wF = 10 and
        // 2 guard bits it is 2^(1 - 2 - 10 - 1) = 2^-12, a quarter of an ulp for results in [1,
        // 2).
        mpfr_set_ui_2exp(out, 1, e0 - o.guardBits - f.wF - 1, MPFR_RNDN);
        return;
    }
    long m0 = LONG_MIN, md = LONG_MIN;
    for (const auto& poly : p.values) {
        m0 = std::max<long>(m0, mpfr_get_exp(poly.front().value));
        md = std::max<long>(md, mpfr_get_exp(poly.back().value));
    }
    // The bound grows by d binades for each binade of x from 2 upwards. For 1 + x + x^2/2 + x^3/6
    // at half precision, m0 = 1, md = -2 and d = 3, so it is 2^(-2 - 10 + 3 - 1) = 2^-10 for |x| <
    // 2, and 2^(-10 + 3 * 2) = 2^-4 for x in [4, 8).
    mpfr_set_ui_2exp(out, 1, std::min(m0, md) - f.wF + d - 1 + d * std::max(0L, e), MPFR_RNDN);
}

// One count per pattern and select judged. After a failure it holds only the results up to that
// point, since check returns early.
struct Tally {
    long checked = 0;
    double worst = 0;
};

// Runs the unit on every x pattern from `patterns` and every select. The
// generator's accepted range, which the core generator's test benches take,
// holds the result, and its ends lie within the bound too.
template <class Patterns>
Tally check(const Polynomials& p, IeeeFormat f, const Options& o, Patterns&& patterns, const std::string& what) {
    // Two generators from the same parameters: the first is decomposed inside the unit's model,
    // the second is only asked for its accepted range.
    HornerUnit unit(p, f, o);
    const std::unique_ptr<DMFloatFusedHorner> generator(generatorFor(p, f, o));
    const int m = static_cast<int>(p.values.size());
    // Every value the select port can carry, not only the filled ones: three polynomials give 4
    // selects, and for the last one the unit must answer NaN.
    const unsigned long selects = m > 1 ? 1ul << simulation::bitsForAddr(m) : 1;
    Mpz x;
    Mpfr xv(f.wF + 1), result(f.wF + 1), exact(kExactPrecision), slack(64);
    std::vector<NumValue> in(m > 1 ? 2 : 1);
    NumValue least, greatest;
    Tally tally;
    // The generator of patterns writes x and returns false once it is exhausted. The operand and
    // the bound depend on x alone, so they are worked out once for all selects.
    while (patterns(x)) {
        optest::decodeIeee(xv, x, f);
        slackAt(slack, p, x, f, o);
        for (unsigned long s = 0; s < selects; ++s) {
            unit.run(x, s, result);
            expected(exact, p, s, xv, f, o);
            // An unfilled select has no accepted range to compare; it is judged only by the NaN
            // that expected gives it.
            if (s < p.values.size()) {
                in[0] = NumValue(f.wF + 1);
                mpfr_set(in[0].mpfr(), xv, MPFR_RNDN);
                if (m > 1) {
                    in[1] = NumValue(8);
                    mpfr_set_ui(in[1].mpfr(), s, MPFR_RNDN);
                }
                generator->acceptedRange(in, least, greatest);
                // Into the format, as the test benches take the range:
                // infinite beyond its largest number, zero below its
                // smallest normal one.
                for (NumValue* end : {&least, &greatest}) {
                    const mpfr_ptr v = end->mpfr();
                    // Exponents are again one less than MPFR's. At half precision the bias is 15,
                    // so 65536 = 2^16 becomes infinite while 65504 stays. Zeros, infinities and
                    // NaNs are not regular and pass unchanged.
                    if (mpfr_regular_p(v) && mpfr_get_exp(v) - 1 > f.bias()) mpfr_set_inf(v, mpfr_sgn(v));
                    // The half-precision limit is 1 - 15 = -14, so 2^-15 turns into a zero that
                    // keeps its sign, and 2^-14 stays.
                    if (mpfr_regular_p(v) && mpfr_get_exp(v) - 1 < 1 - f.bias()) mpfr_set_zero(v, mpfr_sgn(v));
                }
                // MPFR comparisons with NaN are false, so NaN needs its own branch: a NaN result
                // requires both ends to be NaN, and a numeric result fails if either end is.
                const bool inside = mpfr_nan_p(result) ? mpfr_nan_p(least.mpfr()) && mpfr_nan_p(greatest.mpfr())
                                                       : mpfr_lessequal_p(least.mpfr(), result) &&
                                                             mpfr_lessequal_p(result, greatest.mpfr());
                // The ends are held to the same bound as the result. Without this, a range far too
                // wide would contain every result and still pass.
                const optest::Verdict low = optest::judge(least.mpfr(), exact, slack, f);
                const optest::Verdict high = optest::judge(greatest.mpfr(), exact, slack, f);
                if (!inside || !low.ok || !high.ok) {
                    ADD_FAILURE() << what << ": at x = " << mpfr_get_d(xv, MPFR_RNDN) << " (pattern 0x"
                                  << mpz_get_str(nullptr, 16, x.value) << "), select " << s << " the accepted range "
                                  << mpfr_get_d(least.mpfr(), MPFR_RNDN) << " to "
                                  << mpfr_get_d(greatest.mpfr(), MPFR_RNDN) << (inside ? "" : " misses the result ")
                                  << (inside ? "" : std::to_string(mpfr_get_d(result, MPFR_RNDN)))
                                  << (low.ok && high.ok ? "" : " reaches beyond the bound: ") << low.why << " "
                                  << high.why;
                    // Stopping at the first failure gives one report per run instead of up to one
                    // for each pattern and select.
                    return tally;
                }
            }
            // The result is judged directly as well, and this is the only check that reaches the
            // unfilled selects.
            const optest::Verdict v = optest::judge(result, exact, slack, f);
            ++tally.checked;
            tally.worst = std::max(tally.worst, v.ulps);
            if (!v.ok) {
                ADD_FAILURE() << what << ": " << v.why << " at x = " << mpfr_get_d(xv, MPFR_RNDN) << " (pattern 0x"
                              << mpz_get_str(nullptr, 16, x.value) << "), select " << s << ": got "
                              << mpfr_get_d(result, MPFR_RNDN) << ", p(x) = " << mpfr_get_d(exact, MPFR_RNDN) << " ("
                              << v.ulps << " ulps)";
                return tally;
            }
        }
    }
    std::printf("%s: %ld results, worst %.3f ulps\n", what.c_str(), tally.checked, tally.worst);
    return tally;
}

// Every pattern of the format.
auto everyPattern(IeeeFormat f) {
    // The counter lives in the closure, so each call of everyPattern gives one pass. The shift
    // becomes nonzero when next reaches 2^(1 + wE + wF), which is 65536 patterns at half
    // precision.
    return [f, next = 0ul](mpz_ptr x) mutable {
        if (next >> (f.wE + f.wF + 1)) return false;
        mpz_set_ui(x, next++);
        return true;
    };
}

// `count` patterns: half uniform over all patterns, half with exponents
// near 1 where the polynomial's terms all count, and the special values.
auto randomPatterns(IeeeFormat f, long count, unsigned long seed) {
    // The engine and the counter belong to the closure, and the standard fixes the output of
    // mt19937_64, so a seed reproduces the same patterns on each run. Adding or removing a draw
    // changes everything after it.
    return [f, count, rng = std::mt19937_64(seed), n = 0L](mpz_ptr x) mutable {
        if (n >= count) return false;
        Mpz fraction;
        mpz_set_ui(fraction, rng());
        // Keeps the low wF bits of the 64-bit draw, which is enough for the 52 fraction bits of
        // double precision.
        mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
        const unsigned long allOnes = (1ul << f.wE) - 1;
        unsigned long e = rng() % (allOnes + 1);
        // Odd patterns take unbiased exponents from -12 to 2, so |x| runs from 2^-12 to just below
        // 8. Exponents drawn over the whole range would seldom land there.
        if (n % 2 == 1) e = static_cast<unsigned long>(f.bias() - 12 + static_cast<long>(rng() % 15));
        // Comes after the line above because it must also override the odd patterns among the
        // first eight.
        if (n < 8) e = n < 4 ? 0 : allOnes;  // zeros, subnormals, infinities, NaNs
        // Patterns 0 and 4 get an empty fraction, which makes them a zero and an infinity; the
        // others of the first eight keep their random fractions.
        if (n % 4 == 0 && n < 8) mpz_set_ui(fraction, 0);
        optest::encodeIeee(x, rng() % 2 == 1, e, fraction, f);
        ++n;
        return true;
    };
}

const IeeeFormat kHalf{5, 10};
const IeeeFormat kSingle{8, 23};

// A function-local static, built on first use and kept to the end of the program, so pointers from
// refs stay valid. The exact value uses the same 100-bit coefficients, so the rounding of 1/6 does
// not count as an error of the unit.
const Polynomials& expLike() {
    static const Polynomials p({{"1", "1", "0.5", "0.16666666666666666666666666667"}});
    return p;
}

// Mixed signs and sizes: a0 ranges from 0.001 to 3.25 and one polynomial has a negative ad. The
// bound uses the largest exponents, 2 for both a0 and ad, and so it is the same for all three
// selects.
const Polynomials& threeQuadratics() {
    static const Polynomials p({{"3.25", "-0.75", "0.1"}, {"-2.5", "1.5", "0.03125"}, {"0.001", "7", "-2"}});
    return p;
}

// With all coefficients positive and x taken as |x|, the value is positive, as the positive-output
// saving requires.
const Polynomials& positive() {
    static const Polynomials p({{"0.5", "0.25", "0.125", "0.0625", "0.03125"}});
    return p;
}

// Has the positive a0 the restricted variant demands. For |x| < 2^-2 the value stays below 1.29,
// well inside a0's binade [1, 2).
const Polynomials& restrictedExp() {
    static const Polynomials p({{"1", "1", "0.5"}});
    return p;
}

// Positive x and results only.
Options positiveSavings() {
    // Negative patterns stay in the test runs: with positiveInput the unit must give p(|x|) for
    // them, and expected computes the same.
    Options o;
    o.positiveInput = true;
    o.positiveOutput = true;
    return o;
}

// The exponent limit is inclusive: maxInExp = -3 admits |x| < 2^-2.
Options restrictedRange(int maxInExp, int guardBits) {
    Options o;
    o.restricted = true;
    o.maxInExp = maxInExp;
    o.guardBits = guardBits;
    return o;
}

// --- The reference model

TEST(FusedHornerFunction, EvaluatesTheSelectedPolynomialAtTheOutputPrecision) {
    const Polynomials p({{"1", "2"}, {"3", "4"}});
    DMFloatFusedHorner* g = generatorFor(p, kSingle, {});
    std::unique_ptr<DMFloatFusedHorner> owned(g);
    std::vector<NumValue> in(2);
    in[0] = NumValue(24);
    in[1] = NumValue(24);
    // Select 1 picks 3 + 4x, which is 5 at x = 0.5, while the first polynomial would give 2. The
    // value is exact, so the rounding mode passed does not affect it.
    mpfr_set_d(in[0].mpfr(), 0.5, MPFR_RNDN);
    mpfr_set_ui(in[1].mpfr(), 1, MPFR_RNDN);
    std::vector<NumValue> out;
    g->Function(out, in, {24}, {MPFR_RNDZ});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(mpfr_get_d(out[0].mpfr(), MPFR_RNDN), 5.0);
    EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 24);

    // A select the polynomials do not fill is refused.
    for (double select : {2.0, -1.0, static_cast<double>(NAN)}) {
        mpfr_set_d(in[1].mpfr(), select, MPFR_RNDN);
        EXPECT_THROW(g->Function(out, in, {24}, {MPFR_RNDN}), unitcore::AssertionFailure) << select;
    }
}

// --- Ports and refusals

TEST(FusedHorner, PortsFollowThePolynomialCount) {
    for (int m : {1, 2, 5}) {
        std::vector<std::vector<const char*>> text(static_cast<std::size_t>(m), {"1", "0.5"});
        const Polynomials p(text);
        std::unique_ptr<DMFloatFusedHorner> g(generatorFor(p, kSingle, {}));
        // The count is one above the data inputs the tests connect: x alone makes 2, x and a
        // select make 3, however many polynomials there are.
        EXPECT_EQ(g->countInputs(), m == 1 ? 2 : 3) << m;
        EXPECT_EQ(g->countOutputs(), 1);
        EXPECT_EQ(g->getPolyCount(), m);
        EXPECT_EQ(g->getDegree(), 1);
    }
    // The select of five polynomials has 3 bits: the unit decomposes on it.
    const Polynomials five(std::vector<std::vector<const char*>>(5, {"1", "0.5"}));
    // Nothing is run: the construction itself is the check, as an exception from Reset would fail
    // the test.
    HornerUnit unit(five, kHalf, {});
}

// A unit of p in fx's model, its x on `port`, connected (with the select
// of several polynomials).
void connectHorner(ModelFixture& fx, const Polynomials& p, const Options& o, const Type* port) {
    // Takes any port type, so a format the operator does not support can reach it; the generator
    // is for single precision whatever the port is. Reset is left to the caller, which has to
    // capture the trace around it.
    auto* unit = new CMathFunc(&fx.model, "horner", generatorFor(p, kSingle, o), true);
    unit->getInPort(0).setType(port);
    std::vector<CNet*> inputs{fx.input(port, "x")->net()};
    if (p.values.size() > 1)
        inputs.push_back(
            fx.input(Unsigned(static_cast<int>(simulation::bitsForAddr(static_cast<SINT>(p.values.size())))), "s")
                ->net());
    unit->Connect({new CNet(&fx.model)}, inputs, nullptr);
}

// Gives "condition | message" of the failed assertion, or "accepted". A refusal raised while the
// generator is made is caught as well as one raised during Reset; other exceptions pass through.
std::string refusal(const Polynomials& p, const Options& o, const Type* port = FloatingPoint::get(8, 23)) {
    try {
        ModelFixture fx;
        connectHorner(fx, p, o, port);
        testing::internal::CaptureStdout();
        try {
            fx.model.Reset();
        } catch (...) {
            // The capture must end on the failing path too, otherwise the next CaptureStdout would
            // abort the test program.
            testing::internal::GetCapturedStdout();
            throw;
        }
        testing::internal::GetCapturedStdout();
    } catch (const unitcore::AssertionFailure& failure) {
        return failure.getParams().at("cond") + " | " + failure.getParams().at("msg");
    }
    return "accepted";
}

TEST(FusedHorner, RefusesWhatItCannotBuild) {
    const Options restricted = restrictedRange(-8, 0);
    struct Case {
        const char* what;
        std::vector<std::vector<const char*>> coefficients;
        Options options;
        std::string expected;  // the start of "condition | message"
    } cases[] = {
        {"a0 zero", {{"0", "1", "2"}}, {}, "!oneA0Zero && !oneAdZero | Current restriction"},
        {"ad zero in one polynomial", {{"1", "1", "2"}, {"1", "1", "0"}}, {}, "!oneA0Zero && !oneAdZero"},
        {"a middle coefficient zero in every polynomial", {{"1", "0", "2"}, {"2", "0", "1"}}, {}, "hasCoefficients(i)"},
        {"a negative a0 in the restricted range", {{"-1", "1", "2"}}, restricted, "a_0 > 0"},
        {"a negative a0 in one of two polynomials", {{"1", "1", "2"}, {"-1", "1", "2"}}, restricted, "a_0 > 0"},
    };
    for (const Case& c : cases) {
        const std::string got = refusal(Polynomials(c.coefficients), c.options);
        // rfind with position 0 matches only at the start, so the expected text may be a prefix of
        // the refusal.
        EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.what << ": " << got;
    }
    // A middle coefficient zero in some polynomials only is served; so are
    // several polynomials in the restricted range, and terms too small to
    // reach its grid.
    EXPECT_EQ(refusal(Polynomials({{"1", "0", "2"}, {"2", "3", "1"}}), {}), "accepted");
    EXPECT_EQ(refusal(Polynomials({{"1", "1", "2"}, {"2", "1", "1"}}), restricted), "accepted");
    // With maxInExp = -8, |x| is below 2^-7 and x^4 below 2^-28, under the 2^-23 that slackAt
    // grants at these settings.
    EXPECT_EQ(refusal(Polynomials({{"1", "1", "1", "1", "1"}}), restricted), "accepted");
    // An input that is no floating-point value.
    EXPECT_EQ(refusal(expLike(), {}, FixedPoint::get(32, 16, true)), " | DMFloatFusedHorner: input format unsupported");

    // Refused when made.
    const std::vector<std::vector<const char*>> made[] = {{}, {{}}, {{"1"}}, {{"1", "2"}, {"1"}}, {{"1", "@NaN@"}}};
    // In order: no polynomial, one without coefficients, degree 0, unequal degrees, and a NaN
    // coefficient. The constructor itself throws, so no model is needed.
    for (const auto& text : made)
        EXPECT_THROW(std::unique_ptr<DMFloatFusedHorner>(generatorFor(Polynomials(text), kSingle, {})),
                     unitcore::AssertionFailure);
}

// The bits of the coefficient tables the decomposition builds (the
// remapping tables of the addresses aside), by the table cells it leaves.
long coefficientTableBits(const Polynomials& p, const Options& o) {
    // Counts entries times output width of each matching cell, so a table of 4 entries 20 bits
    // wide adds 80. The cells exist only after Reset, and they are found by name, so renaming the
    // tables makes the sum 0.
    ModelFixture fx;
    connectHorner(fx, p, o, FloatingPoint::get(8, 23));
    testing::internal::CaptureStdout();
    fx.model.Reset();
    testing::internal::GetCapturedStdout();
    long bits = 0;
    for (const auto& u : fx.model.getUnits()) {
        const auto* cell = dynamic_cast<const CCell*>(u.get());
        const std::string& name = u->GetName();
        if (cell && cell->getKind() == unitcore::CellKind::Table && name.find("coefTable") != std::string::npos &&
            name.find("Addr") == std::string::npos)
            bits += static_cast<long>(cell->getParams().entries.size()) * cell->getOutputWidth();
    }
    return bits;
}

// tablesWithin answers for exactly the tables decompose builds, in both
// variants, with one and several polynomials and coefficients far apart.
TEST(FusedHorner, TablesWithinCountsTheTablesItBuilds) {
    const Polynomials wide({{"1e-30", "3", "1e20", "0.5"}});
    const Polynomials two({{"1", "0.5", "0.25"}, {"2", "0", "1e-9"}});
    Options guarded = restrictedRange(-4, 3);
    // The cases hold pointers, so the polynomials must outlive the loop: wide and two are locals
    // of the test, and restrictedExp returns a static.
    const std::pair<const Polynomials*, Options> cases[] = {
        {&restrictedExp(), {}},    {&wide, {}},
        {&two, positiveSavings()}, {&restrictedExp(), restrictedRange(-8, 0)},
        {&wide, guarded},          {&two, restrictedRange(0, 0)}};
    for (const auto& [p, o] : cases) {
        const long bits = coefficientTableBits(*p, o);
        std::unique_ptr<DMFloatFusedHorner> g(generatorFor(*p, kSingle, o));
        // A sum of 0 would mean that the name filter found no table, and the two checks below
        // would then say nothing about the count.
        ASSERT_GT(bits, 0);
        EXPECT_TRUE(g->tablesWithin(bits)) << o.restricted << " " << bits;
        // Accepting bits and refusing bits - 1 pins the estimate to the exact size; either check
        // alone would let it drift in one direction.
        EXPECT_FALSE(g->tablesWithin(bits - 1)) << o.restricted << " " << bits;
    }
    // Coefficients 2^33000 apart: refused without laying the tables out.
    const Polynomials far(std::vector<std::vector<const char*>>{{"1", "1e10000"}});
    for (bool restricted : {false, true}) {
        Options o = restrictedRange(0, 0);
        // Both rounds use the same other options, so only the variant differs between them.
        o.restricted = restricted;
        EXPECT_FALSE(std::unique_ptr<DMFloatFusedHorner>(generatorFor(far, kSingle, o))->tablesWithin(1L << 27));
    }
}

TEST(FusedHorner, TheGeneralVariantAloneTracesItsDatapath) {
    for (bool restricted : {false, true}) {
        ModelFixture fx;
        Options o = restrictedRange(-8, 0);
        o.restricted = restricted;
        auto* unit = new CMathFunc(&fx.model, "horner", generatorFor(restrictedExp(), kSingle, o), true);
        unit->getInPort(0).setIEEE(8, 23);
        unit->Connect({new CNet(&fx.model)}, {fx.input(FloatingPoint::get(8, 23), "x")->net()}, nullptr);
        testing::internal::CaptureStdout();
        fx.model.Reset();
        const std::string trace = testing::internal::GetCapturedStdout();
        if (restricted) {
            // The restricted variant must print nothing at all, so any output added to it fails
            // here.
            EXPECT_EQ(trace, "");
        } else {
            // Most entries are only the start of a line, which leaves the widths free to change.
            // The sfpXR line is fixed in full, with its 25 bits as 2 integer and 23 fraction bits.
            for (const char* line :
                 {"\t don't need bits ", "\t extended sum 2 is width=", "\t sfpXR is width=25, int=2, frac=23 \n\n",
                  "\t coefTable[2] is width=", "\t piTruncSize 1 is width=", "\t sigmaSig[0] is width="})
                EXPECT_NE(trace.find(line), std::string::npos) << line << " in\n" << trace;
        }
    }
}

// --- Values the datapath gives exactly

// The single-precision pattern of a float.
unsigned long bitsOf(float v) {
    // Copying the bytes is the defined way to read a float's bits; 1.0f gives 0x3f800000.
    unsigned int u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

TEST(FusedHornerValues, ExactResultsTiesSpecialsAndRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float smallest = std::numeric_limits<float>::denorm_min();
    struct Case {
        const char* what;
        std::vector<const char*> coefficients;
        float x;
        float expected;  // NaN: any NaN
    } cases[] = {
        {"a representable value", {"1", "0.5", "0.25"}, 1.5f, 2.3125f},
        {"a negative x", {"1", "0.5", "0.25"}, -1.5f, 0.8125f},
        {"a negative value", {"-3", "0.5", "0.25"}, 0.5f, -2.6875f},
        {"a tie rounds away from zero", {"1", "5.9604644775390625e-8"}, 1.0f, 1.00000011920928955f},
        {"x = 0 gives a0", {"0.1", "1"}, 0.0f, 0.1f},
        {"x = -0 gives a0", {"0.1", "1"}, -0.0f, 0.1f},
        {"a subnormal x counts with its value",
         {"0.5", "42535295865117307932921825928971026432"},
         smallest,
         0.5f + 5.9604644775390625e-8f},
        {"three times the smallest subnormal",
         {"0.5", "42535295865117307932921825928971026432"},
         3 * smallest,
         0.5f + 3 * 5.9604644775390625e-8f},
        {"+inf, even degree", {"1", "-2", "3"}, inf, inf},
        {"-inf, even degree", {"1", "-2", "3"}, -inf, inf},
        {"-inf, odd degree", {"1", "2", "-3", "4"}, -inf, -inf},
        {"+inf, a negative ad", {"1", "2", "-3", "-4"}, inf, -inf},
        {"NaN", {"1", "2"}, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
        {"beyond the largest number", {"1", "1267650600228229401496703205376"}, 1e30f, inf},
        {"below the smallest normal number", {"1e-39", "1e-39"}, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        const Polynomials p({c.coefficients});
        HornerUnit unit(p, kSingle, {});
        Mpz x;
        mpz_set_ui(x, bitsOf(c.x));
        Mpfr got(24);
        unit.run(x, 0, got);
        // NaN equals nothing, so it is tested by class, and the rest of the loop is skipped for
        // it.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(mpfr_nan_p(got)) << c.what;
            continue;
        }
        Mpfr expected(24);
        mpfr_set_flt(expected, c.expected, MPFR_RNDN);
        // The sign bit is compared too, because MPFR's equality does not tell -0 from +0.
        EXPECT_TRUE(mpfr_equal_p(got, expected) && mpfr_signbit(got) == mpfr_signbit(expected))
            << c.what << ": got " << mpfr_get_d(got, MPFR_RNDN) << ", expected " << c.expected;

        // The reference model gives the same class and sign.
        std::unique_ptr<DMFloatFusedHorner> model(generatorFor(p, kSingle, {}));
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(24);
        mpfr_set_flt(in[0].mpfr(), c.x, MPFR_RNDN);
        model->Function(out, in, {24}, {MPFR_RNDN});
        // Only infinite inputs are compared. For the finite x that overflows single precision, a
        // 24-bit MPFR number can still hold 2^100 * 1e30, so the model need not return infinity
        // there.
        if (mpfr_inf_p(got) && std::isinf(c.x)) {
            EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), got)) << c.what;
        }
    }
}

// An infinite x gives the infinity of sign(ad) sign(x)^d in the restricted
// variant too, where the datapath's value for it lies outside the window
// for these polynomials (|x| < 2, as the command line's restricted words
// build it).
TEST(FusedHornerValues, TheRestrictedRangeGivesAnInfiniteXItsInfinity) {
    const std::vector<std::vector<const char*>> polynomials = {
        {"0.75", "-0.375", "1.5"}, {"0.75", "-0.375", "1.5", "0.25"}, {"0.75", "-0.375", "1.5", "-0.25"}};
    const IeeeFormat kDouble{11, 52};
    for (const auto& coefficients : polynomials) {
        const Polynomials p({coefficients});
        const int d = static_cast<int>(coefficients.size()) - 1;
        // The sign is read from the first character of the decimal text, so a negative coefficient
        // must start with '-'.
        const bool adNegative = coefficients.back()[0] == '-';
        for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
            HornerUnit unit(p, f, restrictedRange(0, 0));
            for (const bool negative : {false, true}) {
                Mpz x, fraction;
                optest::encodeIeee(x, negative, (1ul << f.wE) - 1, fraction, f);
                Mpfr got(f.wF + 1);
                unit.run(x, 0, got);
                // The two signs combine as an exclusive or. For d = 3, a_d = -0.25 and x = -inf
                // both are negative, so the result is +inf; with even d the sign of x drops out.
                const bool resultNegative = adNegative != (negative && d % 2 == 1);
                const bool infinity = mpfr_inf_p(got) != 0, gotNegative = mpfr_signbit(got) != 0;
                EXPECT_TRUE(infinity && gotNegative == resultNegative)
                    << "degree " << d << ", a_d " << coefficients.back() << ", wF " << f.wF << ", x "
                    << (negative ? "-inf" : "+inf") << ": got " << mpfr_get_d(got, MPFR_RNDN);
            }
        }
    }
}

TEST(FusedHornerValues, TheRestrictedRangeMarksWhatItCannotNormalise) {
    struct Case {
        const char* what;
        std::vector<const char*> coefficients;
        Options options;
        float x;
        bool nan;
    } cases[] = {
        {"a value above a0's binade", {"0.75", "0.75", "0.5"}, restrictedRange(-2, 2), 0.3999f, true},
        {"a value within it", {"0.75", "0.75", "0.5"}, restrictedRange(-2, 2), -0.3999f, false},
        {"an x beyond the range", {"1", "1", "0.5"}, restrictedRange(-3, 2), 0.25f, true},
        {"an x at the range's top", {"1", "1", "0.5"}, restrictedRange(-3, 2), 0.2499f, false},
    };
    for (Case& c : cases) {
        HornerUnit unit(Polynomials({c.coefficients}), kHalf, c.options);
        Mpfr xv(11), got(11);
        mpfr_set_flt(xv, c.x, MPFR_RNDN);
        Mpz bits;
        // The half-precision pattern of x: sign, biased exponent, fraction.
        Mpz fraction;
        const long e = mpfr_get_exp(xv) - 1;
        Mpfr scaled(11);
        mpfr_abs(scaled, xv, MPFR_RNDN);
        // Scales |x| to an integer from 1024 to 2047; clearing bit 10 below then removes the
        // implicit leading one. For x = 0.25, e = -2 and 0.25 * 2^12 = 1024, so the fraction is 0
        // and the exponent field is 13. This holds for normal numbers only.
        mpfr_mul_2si(scaled, scaled, 10 - e, MPFR_RNDN);
        mpfr_get_z(fraction, scaled, MPFR_RNDN);
        mpz_clrbit(fraction, 10);
        optest::encodeIeee(bits, c.x < 0, static_cast<unsigned long>(e + 15), fraction, kHalf);
        unit.run(bits, 0, got);
        EXPECT_EQ(mpfr_nan_p(got) != 0, c.nan) << c.what << ": got " << mpfr_get_d(got, MPFR_RNDN);
    }
    // The leading one below the bits searched.
    Options narrow = restrictedRange(-4, 2);
    // The value's leading one has weight 2^-4, four places below that of a0 = 1, which is further
    // down than a search limited to 2 reaches.
    narrow.maxCS = 2;
    HornerUnit unit(Polynomials(std::vector<std::vector<const char*>>{{"1", "-7.5"}}), kHalf, narrow);
    Mpz bits, fraction;
    mpz_set_ui(fraction, 1000);  // x = 1.9765625 * 2^-4, p(x) = 0.07
    optest::encodeIeee(bits, false, 15 - 4, fraction, kHalf);
    Mpfr got(11);
    unit.run(bits, 0, got);
    EXPECT_TRUE(mpfr_nan_p(got)) << mpfr_get_d(got, MPFR_RNDN);
}

TEST(FusedHornerValues, TheRestrictedWindowIsJudgedOnTheValueNotItsRounding) {
    // p(x) = 2 + 0.75 x + 0.125 x^2 at the largest x of the range, 2 - 2^-10:
    // 3.998779..., below 2^E0 = 4, whose nearest half-precision number is
    // 3.998046875; Horner's steps rounded to 11 bits reach 4.
    const Polynomials p({{"2", "0.75", "0.125"}});
    const Options o = restrictedRange(0, 2);
    HornerUnit unit(p, kHalf, o);
    Mpz bits, fraction;
    mpz_set_ui(fraction, 1023);
    optest::encodeIeee(bits, false, 15, fraction, kHalf);
    Mpfr got(11);
    unit.run(bits, 0, got);
    // An exact comparison: NaN or the neighbouring 4 would both fail.
    EXPECT_EQ(3.998046875, mpfr_get_d(got, MPFR_RNDN));

    std::unique_ptr<DMFloatFusedHorner> model(generatorFor(p, kHalf, o));
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(11);
    // 2 - 2^-10 = 2047/1024 needs exactly 11 bits, so the model gets the same x as the unit.
    mpfr_set_d(in[0].mpfr(), 2 - 0x1p-10, MPFR_RNDN);
    model->Function(out, in, {11}, {MPFR_RNDN});
    EXPECT_FALSE(mpfr_nan_p(out[0].mpfr())) << "the reference model marks a value the datapath serves";
}

// --- Against p(x), exhaustively at half precision

TEST(FusedHornerHalf, OnePolynomial) {
    check(expLike(), kHalf, {}, everyPattern(kHalf), "half, 1 + x + x^2/2 + x^3/6");
}

TEST(FusedHornerHalf, ThreePolynomialsAndASelectBeyondThem) {
    // Runs 65536 patterns with 4 selects each, the last select expecting NaN throughout.
    check(threeQuadratics(), kHalf, {}, everyPattern(kHalf), "half, three quadratics");
}

TEST(FusedHornerHalf, PositiveInputAndOutput) {
    check(positive(), kHalf, positiveSavings(), everyPattern(kHalf), "half, positive degree 4");
}

TEST(FusedHornerHalf, RestrictedRange) {
    // Most patterns lie beyond |x| < 2^-2, so this also checks that each finite one of them is
    // marked NaN.
    check(restrictedExp(), kHalf, restrictedRange(-3, 2), everyPattern(kHalf), "half, restricted 1 + x + x^2/2");
}

// --- Against p(x) on random single-precision inputs; the long runs are
// labelled slow.

long singleCount() {
    const char* full = std::getenv("OPMATH_HORNER_FULL");
    // Any nonempty value turns on the long run, "0" included.
    return full && *full ? 1000000 : 100000;
}

TEST(FusedHornerSingle, OnePolynomial) {
    check(expLike(), kSingle, {}, randomPatterns(kSingle, singleCount(), 1), "single, 1 + x + x^2/2 + x^3/6");
}

TEST(FusedHornerSingle, ThreePolynomialsAndASelectBeyondThem) {
    check(threeQuadratics(), kSingle, {}, randomPatterns(kSingle, singleCount(), 2), "single, three quadratics");
}

TEST(FusedHornerSingle, PositiveInputAndOutput) {
    check(positive(), kSingle, positiveSavings(), randomPatterns(kSingle, singleCount(), 3),
          "single, positive degree 4");
}

TEST(FusedHornerSingle, RestrictedRange) {
    // Of the 15 exponents the odd patterns draw from, only -12 to -8 lie within this range; the
    // finite inputs above them check the NaN marking instead.
    check(restrictedExp(), kSingle, restrictedRange(-8, 0), randomPatterns(kSingle, singleCount(), 4),
          "single, restricted 1 + x + x^2/2");
}

// The restricted range over maximum input exponents from 1 down (0, |x| < 2,
// as the command line's restricted words build it), with coefficients
// larger than a0 (whose tables once lost bits, 64 ulps off at half
// precision), a term too small to reach the grid at half precision, and
// several polynomials behind a select; every half-precision pattern and
// random ones at single and double precision.
TEST(FusedHornerRestricted, EveryRangeCoefficientSizeAndPolynomialCount) {
    // Over its range, each polynomial stays below the power of two above the largest a0 of its
    // case; otherwise the unit would give NaN where expected wants a number. For instance 1 + 3.5x
    // + 0.5x^2 with |x| < 2^-2 stays below 1.91, under 2.
    struct Case {
        std::vector<std::vector<const char*>> coefficients;
        int maxInExp;
    } cases[] = {
        {{{"1", "0.5", "0.25"}}, -1},
        {{{"1", "0.25", "0.0625"}}, 0},
        {{{"1", "0.125", "0.015625"}}, 1},
        {{{"1", "0.5", "0.25"}}, -8},
        {{{"1", "3.5", "0.5"}}, -3},
        {{{"1", "0.5", "7.9"}}, -3},
        {{{"1", "0.5", "0.25"}, {"2", "-1.25", "0.75"}}, -1},
        {{{"0.75", "0.5", "0.25"}, {"3", "1", "-2"}, {"1", "0.125", "0.5"}}, -2},
    };
    const IeeeFormat kDouble{11, 52};
    // Incremented before each random run, so every case and format draws its own stream: 41 to 56
    // over the eight cases.
    unsigned long seed = 40;
    for (const Case& c : cases) {
        const Polynomials p(c.coefficients);
        const std::string what = std::to_string(c.coefficients.size()) +
                                 " polynomial(s), a0 = " + c.coefficients[0][0] + ", maxInExp " +
                                 std::to_string(c.maxInExp);
        check(p, kHalf, restrictedRange(c.maxInExp, 0), everyPattern(kHalf), "half, " + what);
        for (const IeeeFormat f : {kSingle, kDouble})
            check(p, f, restrictedRange(c.maxInExp, 0), randomPatterns(f, 20000, ++seed),
                  std::to_string(f.wF) + ", " + what);
    }
}

// --- The builder of the restricted unit

TEST(FpHornerReducedExpert, NamesItsUnitsUniquelyAndItsResultAfterTheName) {
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    // The numeric arguments match the harness's restrictedRange(-8, 0) with the default maxCS of
    // 32, which is why the bound further down can be taken from slackAt with those options.
    Signal* first = fpHornerReducedExpert(x, nullptr, "sin", restrictedExp().refs(), 32, 0, false, false, -8);
    Signal* second = fpHornerReducedExpert(x, nullptr, "", restrictedExp().refs(), 32, 0, false, false, -8);
    EXPECT_EQ(first->name(), "polyEvalFPsin");
    EXPECT_EQ(second->name(), "polyEvalFP");
    EXPECT_EQ(first->fp(), x->fp());
    std::vector<std::string> names;
    // The names are gathered before Reset decomposes the units, while both are sure to be in the
    // model under the names the builder gave them.
    for (const auto& u : fx.model.getUnits())
        if (dynamic_cast<CMathFunc*>(u.get())) names.push_back(u->GetName());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[0].find("fpFusedHornerTest"), std::string::npos);

    // Both evaluate 1 + x + x^2/2 at x = 2^-9 (within the range).
    fx.model.Reset();
    Mpz bits;
    // Exponent field 118 with an empty fraction is 2^-9, one binade below the top exponent -8.
    // There p(x) = 1 + 2^-9 + 2^-19.
    mpz_set_ui(bits, (127ul - 9) << 23);
    fx.set(x, bits);
    fx.model.Execute();
    for (Signal* r : {first, second}) {
        Mpz got;
        fx.get(r, got);
        Mpfr value(24), exact(kExactPrecision), xv(24);
        optest::decodeIeee(value, got, kSingle);
        optest::decodeIeee(xv, bits, kSingle);
        optest::exactPolynomial(exact, restrictedExp().refs()[0], xv);
        Mpfr slack(64);
        slackAt(slack, restrictedExp(), bits, kSingle, restrictedRange(-8, 0));
        EXPECT_TRUE(optest::judge(value, exact, slack, kSingle).ok) << mpfr_get_d(value, MPFR_RNDN);
    }
}

TEST(FpHornerReducedExpert, ChecksItsArguments) {
    ModelFixture fx;
    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    // Each call is meant to break a single thing the first test gets right: here the type of x,
    // below it the polynomials, given as three or as none.
    EXPECT_THROW(fpHornerReducedExpert(fixed, nullptr, "", restrictedExp().refs(), 32, 0, false, false, -8),
                 unitcore::AssertionFailure);
    EXPECT_THROW(fpHornerReducedExpert(x, nullptr, "", threeQuadratics().refs(), 32, 0, false, false, -8),
                 unitcore::AssertionFailure);
    EXPECT_THROW(fpHornerReducedExpert(x, nullptr, "", {}, 32, 0, false, false, -8), unitcore::AssertionFailure);
}

}  // namespace
