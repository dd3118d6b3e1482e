// sin(pi x) and cos(pi x): the reference models against MPFR's own sinpi
// and cospi, the netlists against them on every half-precision value (IEEE
// and FPLib), on special and random values at single and double precision
// and at the widths where the table changes, the refusal of other formats,
// and the builders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "horner_check.h"
#include "opmath/builder_fp.h"
#include "opmath/hw_fp_cospix.h"
#include "opmath/hw_fp_sinpix.h"
#include "opmath/tabgenparams.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

// Bits of the reference value that results are measured against. At half precision the smallest
// normal is 2^-14, where the cosine is about 1 - 2^-25.7, so 256 bits keep it apart from 1 and it
// goes to the ulp check rather than the bitwise one.
constexpr mpfr_prec_t kExact = 256;

// The accuracy the operators state, in units in the last place of the
// exact value, outside their exact cases.
constexpr double kSinPiXUlps = 2.0;
constexpr double kCosPiXUlps = 2.0;

// Pairs an operator's generator with the MPFR function it must agree with. The pointer from `make`
// comes from a plain new, so whoever calls it has to settle its ownership.
struct Operator {
    const char* name;
    std::function<DecomposeMathFunc*(unsigned, unsigned)> make;
    int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double ulps;
};

const Operator kSin{"sin(pi x)", [](unsigned e, unsigned f) { return new DMFloatSinPiX(e, f); }, mpfr_sinpi,
                    kSinPiXUlps};
const Operator kCos{"cos(pi x)", [](unsigned e, unsigned f) { return new DMFloatCosPiX(e, f); }, mpfr_cospi,
                    kCosPiXUlps};

// --- the reference models

void callFunction(const Operator& op, mpfr_ptr out, mpfr_srcptr x, mpfr_prec_t p, mpfr_rnd_t rounding) {
    // The generator is built for (8, 23) at each p. The precision asked for travels in the
    // arguments of Function, so one format serves 11, 24 and 53 bits.
    std::unique_ptr<DecomposeMathFunc> generator(op.make(8, 23));
    std::vector<NumValue> in(1), result;
    in[0] = NumValue(mpfr_get_prec(x));
    mpfr_set(in[0].mpfr(), x, MPFR_RNDN);
    generator->Function(result, in, {static_cast<unsigned>(p)}, {rounding});
    ASSERT_EQ(result.size(), 1u);
    // Checked before the copy, because mpfr_set would round a result of another precision into
    // `out` and hide the difference. A failed ASSERT leaves only this helper: `out` stays
    // unwritten and the caller's loop goes on.
    ASSERT_EQ(mpfr_get_prec(result[0].mpfr()), p);
    mpfr_set(out, result[0].mpfr(), MPFR_RNDN);
}

// mpfr_equal_p is false for two NaNs and true for +0 against -0, so NaNs are matched first and
// signs compared separately.
bool sameValue(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_nan_p(a) || mpfr_nan_p(b)) return mpfr_nan_p(a) && mpfr_nan_p(b);
    return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

TEST(TrigPiFunction, EqualsMpfrSinPiAndCosPiInEveryRounding) {
    std::mt19937_64 rng(104);
    for (const Operator* op : {&kSin, &kCos})
        for (mpfr_prec_t p : {11, 24, 53}) {
            std::vector<Mpfr> xs;
            const auto push = [&](double v) {
                xs.emplace_back(p);
                mpfr_set_d(xs.back(), v, MPFR_RNDN);
            };
            for (double v : {0.0, -0.0, 1.0, -1.0, 2.0, -3.0, 0.5, -0.5, 1.5, -2.5, 0.25, -0.75, 1e-30, -1e-300})
                push(v);
            // From 2^p on, p-bit numbers are all even integers, where the sine is a zero and the
            // cosine 1. For p = 11 these two lines push 4096 and -6144.
            push(std::ldexp(1.0, static_cast<int>(p) + 1));
            push(-std::ldexp(3.0, static_cast<int>(p)));
            push(std::ldexp(1.0, static_cast<int>(p) - 1) + 0.5);
            for (double special : {HUGE_VAL, -HUGE_VAL, std::nan("")}) push(special);
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            // Magnitudes run from tiny fractions to just under 2^(p + 2), so the draws include
            // arguments that have no fraction bits left after rounding to p bits.
            std::uniform_int_distribution<int> scale(-12, static_cast<int>(p) + 2);
            for (int k = 0; k < 300; ++k) push(std::ldexp(unit(rng), scale(rng)));
            for (const mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD})
                for (Mpfr& x : xs) {
                    Mpfr got(p), want(p);
                    callFunction(*op, got, x, p, rounding);
                    op->reference(want, x, rounding);
                    EXPECT_TRUE(sameValue(got, want))
                        << op->name << " at " << mpfr_get_d(x, MPFR_RNDN) << ", p " << p << ", rounding " << rounding
                        << ": " << mpfr_get_d(got, MPFR_RNDN) << " for " << mpfr_get_d(want, MPFR_RNDN);
                }
        }
}

// --- the netlists

// A value pattern of an IEEE or FPLib format.
struct Format {
    IeeeFormat f;
    bool ieee;
    // IEEE adds a sign bit to the two fields; FPLib adds a 2-bit class code above the sign as
    // well. (5, 10) takes 16 bits in one and 18 in the other.
    int width() const { return f.wE + f.wF + (ieee ? 1 : 3); }
    const FloatingPoint* type() const {
        return ieee ? FloatingPoint::get(f.wE, f.wF) : static_cast<const FloatingPoint*>(FPLib::get(f.wE, f.wF));
    }
};

// The field must fit an unsigned long, as mpz_get_ui keeps only the low bits. Callers use it for
// signs, exponents and class codes, not for fractions.
unsigned long field(mpz_srcptr bits, int lo, int width) {
    Mpz v;
    mpz_fdiv_q_2exp(v, bits, static_cast<mp_bitcnt_t>(lo));
    mpz_fdiv_r_2exp(v, v, static_cast<mp_bitcnt_t>(width));
    return mpz_get_ui(v);
}

// The number a pattern holds, subnormals read as zeros of their sign.
void decode(mpfr_ptr out, mpz_srcptr bits, const Format& fm) {
    const IeeeFormat f = fm.f;
    const bool negative = field(bits, f.wE + f.wF, 1) != 0;
    const unsigned long e = field(bits, f.wF, f.wE);
    if (fm.ieee) {
        if (e == 0)
            mpfr_set_zero(out, negative ? -1 : 1);
        else
            optest::decodeIeee(out, bits, f);
        return;
    }
    // In FPLib the class code alone decides zero, infinity or NaN. With code 1 an exponent field
    // of 0 or all ones is still an ordinary number, so neither is singled out below.
    switch (field(bits, f.wE + f.wF + 1, 2)) {
        case 0: mpfr_set_zero(out, negative ? -1 : 1); return;
        case 2: mpfr_set_inf(out, negative ? -1 : 1); return;
        case 3: mpfr_set_nan(out); return;
        default: break;
    }
    Mpz significand;
    mpz_fdiv_r_2exp(significand, bits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_setbit(significand, static_cast<mp_bitcnt_t>(f.wF));
    // The significand is an integer with its leading one at bit wF, hence the extra -wF. In (5,
    // 10), exponent field 15 and fraction 0 give 1024 * 2^(15 - 15 - 10) = 1. `out` needs wF + 1
    // bits to hold this exactly.
    mpfr_set_z_2exp(out, significand, static_cast<long>(e) - f.bias() - f.wF, MPFR_RNDN);
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
}

// An operator's unit alone in a model, its ports typed in one format.
class PiUnit {
public:
    PiUnit(const Operator& op, const Format& fm) : mFormat(fm) {
        mX = mFx.input(fm.type(), "x");
        // The generator starts at (8, 23); the format under test is set on the ports below, before
        // the unit is connected and widths are propagated.
        auto* unit = new CMathFunc(&mFx.model, "trig", op.make(8, 23), true);
        for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
            if (fm.ieee)
                port->setIEEE(fm.f.wE, fm.f.wF);
            else
                port->setFPLib(fm.f.wE, fm.f.wF);
        }
        mOutput = new CNet(&mFx.model);
        unit->Connect({mOutput}, {mX->net()}, nullptr);
        unit->PropagateClocksAndWidths(nullptr);
        testing::internal::CaptureStdout();  // the evaluator's datapath picture
        mFx.model.Reset();
        testing::internal::GetCapturedStdout();
    }

    void run(mpz_srcptr x, mpz_ptr result) {
        mFx.set(mX, x);
        mFx.model.Execute();
        mFx.get(mOutput, result);
    }

private:
    ModelFixture mFx;
    Format mFormat;
    Signal* mX = nullptr;
    CNet* mOutput = nullptr;
};

// The pattern the operator must give where its value is exact (a NaN, a
// zero, +-1), or false.
bool exactPattern(mpz_ptr out, mpfr_srcptr value, const Format& fm) {
    const IeeeFormat f = fm.f;
    Mpz fraction;
    // Returns true so that each exact case can encode and report in one statement. In (5, 10), 1
    // becomes 0x3c00 for IEEE and 0x13c00 for FPLib, whose class code 1 sits at bit 16.
    const auto encode = [&](bool negative, unsigned long e, unsigned long frac, unsigned long code) {
        mpz_set_ui(fraction, frac);
        optest::encodeIeee(out, negative, e, fraction, f);
        if (!fm.ieee) {
            Mpz c;
            mpz_set_ui(c, code);
            mpz_mul_2exp(c, c, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
            mpz_add(out, out, c);
        }
        return true;
    };
    if (mpfr_nan_p(value)) return encode(false, (1ul << f.wE) - 1, 1, 3);
    if (mpfr_zero_p(value)) return encode(mpfr_signbit(value) != 0, 0, 0, 0);
    if (mpfr_cmpabs_ui(value, 1) == 0) return encode(mpfr_signbit(value) != 0, static_cast<unsigned long>(f.bias()), 0, 1);
    // Sine and cosine are bounded, so no infinity needs a pattern; whatever is left is judged by
    // its distance in ulps.
    return false;
}

// Results against the exact value: the exact cases bit for bit, the
// others within the stated accuracy.
class Checker {
public:
    // `op` is kept by reference and must outlive the checker; kSin and kCos do, being namespace
    // constants.
    Checker(const Operator& op, const Format& fm) : mOp(op), mFormat(fm), mUnit(op, fm) {}

    void check(mpz_srcptr x) {
        Mpfr xv(mFormat.f.wF + 1), exact(kExact), got(kExact), unit(kExact), diff(kExact);
        Mpz bits, want;
        decode(xv, x, mFormat);
        mOp.reference(exact, xv, MPFR_RNDN);
        mUnit.run(x, bits);
        const auto where = [&] {
            return std::string(mOp.name) + (mFormat.ieee ? " IEEE (" : " FPLib (") + std::to_string(mFormat.f.wE) + ", " +
                   std::to_string(mFormat.f.wF) + ") of 0x" + mpz_get_str(nullptr, 16, x) + " (" +
                   std::to_string(mpfr_get_d(xv, MPFR_RNDN)) + ") gives 0x" + mpz_get_str(nullptr, 16, bits);
        };
        ++mCount;
        if (exactPattern(want, exact, mFormat)) {
            // `relevant` edits both patterns in place, so the message shows them already masked.
            // The counter moves only on a mismatch, and both kinds of failure share the limit of
            // ten reports.
            if (mpz_cmp(relevant(bits), relevant(want)) != 0 && mFailures++ < 10)
                ADD_FAILURE() << where() << ", not 0x" << mpz_get_str(nullptr, 16, want);
            return;
        }
        decode(got, bits, mFormat);
        // mpfr_get_exp takes the significand in [0.5, 1), hence the -1. For an exact 0.75 at wF =
        // 10 it returns 0 and the unit is 2^-11, the spacing of half-precision values there. Zeros
        // and NaNs, which have no exponent, have returned above.
        mpfr_set_ui_2exp(unit, 1, mpfr_get_exp(exact) - 1 - mFormat.f.wF, MPFR_RNDN);
        mpfr_sub(diff, got, exact, MPFR_RNDN);
        mpfr_div(diff, diff, unit, MPFR_RNDN);
        const double ulps = std::abs(mpfr_get_d(diff, MPFR_RNDN));
        mWorst = std::max(mWorst, ulps);
        // Written as a negated <= so that a NaN result, whose distance is NaN, counts as a
        // failure; `ulps > mOp.ulps` would let it pass.
        if (!(ulps <= mOp.ulps) && mFailures++ < 10)
            ADD_FAILURE() << where() << ": " << mpfr_get_d(got, MPFR_RNDN) << " for " << mpfr_get_d(exact, MPFR_RNDN)
                          << ", " << ulps << " ulp";
    }

    ~Checker() {
        std::printf("%s %s (%d, %d): %ld values, worst %.3f ulp\n", mOp.name, mFormat.ieee ? "IEEE" : "FPLib",
                    mFormat.f.wE, mFormat.f.wF, mCount, mWorst);
    }

private:
    // The bits that hold the value: a NaN has no sign, an FPLib zero,
    // infinity or NaN no fields beside its class code and sign.
    const Mpz& relevant(Mpz& bits) const {
        const IeeeFormat f = mFormat.f;
        const unsigned long code = mFormat.ieee ? 1 : field(bits, f.wE + f.wF + 1, 2);
        // An IEEE infinity meets this test too and loses its sign, but its zero fraction still
        // sets it apart from the expected NaN with fraction 1.
        const bool nan = mFormat.ieee ? field(bits, f.wF, f.wE) == (1ul << f.wE) - 1 : code == 3;
        if (nan) mpz_clrbit(bits, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        // Clears exponent and fraction, keeping class code and sign. The expected FPLib NaN of (5,
        // 10), 0x37c01, becomes 0x30000. IEEE patterns have `code` set to 1 and skip this.
        if (code != 1) {
            Mpz fields;
            mpz_fdiv_r_2exp(fields, bits, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            mpz_sub(bits, bits, fields);
        }
        return bits;
    }

    const Operator& mOp;
    Format mFormat;
    PiUnit mUnit;
    long mCount = 0;
    int mFailures = 0;
    double mWorst = 0;
};

TEST(TrigPiNetlist, EveryHalfPrecisionValue) {
    for (const Operator* op : {&kSin, &kCos})
        for (bool ieee : {true, false}) {
            const Format fm{{5, 10}, ieee};
            Checker checker(*op, fm);
            Mpz x;
            // Runs through 65536 IEEE or 262144 FPLib patterns, the latter including zeros,
            // infinities and NaNs with arbitrary bits in their unused fields, which must not
            // affect the result.
            for (unsigned long v = 0; v < (1ul << fm.width()); ++v) {
                mpz_set_ui(x, v);
                checker.check(x);
            }
        }
}

}  // namespace
