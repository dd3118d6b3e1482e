// sin(pi x) and cos(pi x): the reference models against MPFR's own sinpi
// and cospi, the netlists against them on every half-precision value (IEEE
// and FPLib), on special and random values at single and double precision
// and at the widths where the table changes, the refusal of other formats,
// and the builders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/tabgenparams.h"
#include "opmath/trig/hw_fp_cospix.h"
#include "opmath/trig/hw_fp_sinpix.h"
#include "support.h"

namespace {

using optest::generatorUnits;
using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

// Working precision of the checks. A result of at most 53 bits fits into it exactly, and the
// rounding of the reference at 256 bits is far too small to matter against a bound of 2 ulp.
constexpr mpfr_prec_t kExact = 256;

// The accuracy the operators state, in units in the last place of the
// exact value, outside their exact cases.
constexpr double kSinPiXUlps = 2.0;
constexpr double kCosPiXUlps = 2.0;

// All that the tests need to know of one function, so that each test body runs for sine and cosine
// alike. make hands out a raw pointer: callFunction frees it through a unique_ptr, while the
// netlist tests pass it on to a CMathFunc. reference has MPFR's own signature, so mpfr_sinpi and
// mpfr_cospi fit without a wrapper.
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
    // The generator's 8 and 23 do not limit the result: Function gets its precision p and its
    // rounding as arguments, and is called with p up to 53.
    std::unique_ptr<DecomposeMathFunc> generator(op.make(8, 23));
    std::vector<NumValue> in(1), result;
    // The operand takes on x's own precision, which makes the copy below exact. Otherwise the
    // model would be asked about another number than the reference.
    in[0] = NumValue(mpfr_get_prec(x));
    mpfr_set(in[0].mpfr(), x, MPFR_RNDN);
    generator->Function(result, in, {static_cast<unsigned>(p)}, {rounding});
    ASSERT_EQ(result.size(), 1u);
    // The precision is checked before the copy, because mpfr_set into out would round a result of
    // the wrong precision and hide the error.
    ASSERT_EQ(mpfr_get_prec(result[0].mpfr()), p);
    mpfr_set(out, result[0].mpfr(), MPFR_RNDN);
}

// Stricter than mpfr_equal_p, which takes +0 and -0 as equal and is false when either side is a
// NaN. So NaNs are matched first and the signs are compared on their own.
bool sameValue(mpfr_srcptr a, mpfr_srcptr b) {
    if (mpfr_nan_p(a) || mpfr_nan_p(b)) return mpfr_nan_p(a) && mpfr_nan_p(b);
    return mpfr_equal_p(a, b) && mpfr_signbit(a) == mpfr_signbit(b);
}

TEST(TrigPiFunction, EqualsMpfrSinPiAndCosPiInEveryRounding) {
    std::mt19937_64 rng(104);
    for (const Operator* op : {&kSin, &kCos})
        for (mpfr_prec_t p : {11, 24, 53}) {
            std::vector<Mpfr> xs;
            // Rounds v to p bits as it goes in, so the operands have the precision that is also
            // asked of the result.
            const auto push = [&](double v) {
                xs.emplace_back(p);
                mpfr_set_d(xs.back(), v, MPFR_RNDN);
            };
            for (double v : {0.0, -0.0, 1.0, -1.0, 2.0, -3.0, 0.5, -0.5, 1.5, -2.5, 0.25, -0.75, 1e-30, -1e-300})
                push(v);
            // With p bits, numbers from 2^p up are spaced by at least 2 and so are even integers.
            // For p = 11 these two lines give 4096 and -6144, where the sine is a zero and the
            // cosine is 1.
            push(std::ldexp(1.0, static_cast<int>(p) + 1));
            push(-std::ldexp(3.0, static_cast<int>(p)));
            push(std::ldexp(1.0, static_cast<int>(p) - 1) + 0.5);
            for (double special : {HUGE_VAL, -HUGE_VAL, std::nan("")}) push(special);
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            // The scales run from small arguments, below 2^-12, to beyond 2^p, where just even
            // integers are left, so each range gets its share of the 300 values.
            std::uniform_int_distribution<int> scale(-12, static_cast<int>(p) + 2);
            for (int k = 0; k < 300; ++k) push(std::ldexp(unit(rng), scale(rng)));
            for (const mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD})
                for (Mpfr& x : xs) {
                    Mpfr got(p), want(p);
                    callFunction(*op, got, x, p, rounding);
                    // MPFR rounds once, straight to p bits in the given direction. A model that
                    // rounded an already rounded value again could miss this by one unit, and the
                    // directed roundings make that easier to see.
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
    // IEEE has one sign bit above the two fields; FPLib has two more for the class code. For (5,
    // 10) that makes 16 and 18 bits.
    int width() const { return f.wE + f.wF + (ieee ? 1 : 3); }
    const FloatingPoint* type() const {
        return ieee ? FloatingPoint::get(f.wE, f.wF) : static_cast<const FloatingPoint*>(FPLib::get(f.wE, f.wF));
    }
};

// Reads width bits from bit lo up by a shift and a remainder. The width has to fit an unsigned
// long, so this suits exponents, signs and class codes, but not a fraction of arbitrary width.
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
    // For FPLib the class code above the sign decides, and the exponent is not looked at for a
    // zero, an infinity or a NaN. Code 1 goes on below as an ordinary number, whatever its
    // exponent field holds.
    switch (field(bits, f.wE + f.wF + 1, 2)) {
        case 0:
            mpfr_set_zero(out, negative ? -1 : 1);
            return;
        case 2:
            mpfr_set_inf(out, negative ? -1 : 1);
            return;
        case 3:
            mpfr_set_nan(out);
            return;
        default:
            break;
    }
    Mpz significand;
    mpz_fdiv_r_2exp(significand, bits, static_cast<mp_bitcnt_t>(f.wF));
    mpz_setbit(significand, static_cast<mp_bitcnt_t>(f.wF));
    // The significand with its leading bit is an integer, hence the extra - wF in the exponent.
    // For (5, 10) with bias 15, e = 16 and fraction 0x200 give 0x600 = 1536, times 2^(16-15-10) =
    // 2^-9, which is 3.
    mpfr_set_z_2exp(out, significand, static_cast<long>(e) - f.bias() - f.wF, MPFR_RNDN);
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
}

// An operator's unit alone in a model, its ports typed in one format.
class PiUnit {
public:
    PiUnit(const Operator& op, const Format& fm) : mFormat(fm) {
        mX = mFx.input(fm.type(), "x");
        // The widths 8 and 23 are just a start: the generator takes those of the input port when
        // Reset decomposes it. The ports must therefore be typed before Reset, or the unit would
        // not be built for fm.
        auto* unit = new CMathFunc(&mFx.model, "trig", op.make(8, 23), true);
        for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
            if (fm.ieee)
                port->setIEEE(fm.f.wE, fm.f.wF);
            else
                port->setFPLib(fm.f.wE, fm.f.wF);
        }
        mOutput = new CNet(&mFx.model);
        // Just the argument is connected. The generator has a second input, which the builders tie
        // to the enable signal or to VCC.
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
    // Returns true so that each exact case below can encode and report in one statement. The code
    // counts for FPLib alone and goes right above the sign: 1.0 in (5, 10) is 0x3C00 in IEEE and
    // 0x13C00 in FPLib.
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
    // The IEEE NaN is expected with a fraction of exactly 1, since relevant() drops its sign but
    // keeps its fraction. For FPLib just the class code 3 is compared.
    if (mpfr_nan_p(value)) return encode(false, (1ul << f.wE) - 1, 1, 3);
    if (mpfr_zero_p(value)) return encode(mpfr_signbit(value) != 0, 0, 0, 0);
    // This also catches cosines that round to 1 at 256 bits. For a double argument near 2^-200 the
    // cosine differs from 1 by about 2^-398, so the unit must return the pattern of 1 itself.
    if (mpfr_cmpabs_ui(value, 1) == 0)
        return encode(mpfr_signbit(value) != 0, static_cast<unsigned long>(f.bias()), 0, 1);
    return false;
}

// Results against the exact value: the exact cases bit for bit, the
// others within the stated accuracy.
class Checker {
public:
    // One Checker builds one unit and runs all its operands through it, so the costly
    // decomposition happens once per operator and format.
    Checker(const Operator& op, const Format& fm) : mOp(op), mFormat(fm), mUnit(op, fm) {}

    void check(mpz_srcptr x) {
        // wF + 1 bits hold any operand of the format exactly, so the reference sees the same
        // number as the unit.
        Mpfr xv(mFormat.f.wF + 1), exact(kExact), got(kExact), unit(kExact), diff(kExact);
        Mpz bits, want;
        decode(xv, x, mFormat);
        mOp.reference(exact, xv, MPFR_RNDN);
        mUnit.run(x, bits);
        const auto where = [&] {
            return std::string(mOp.name) + (mFormat.ieee ? " IEEE (" : " FPLib (") + std::to_string(mFormat.f.wE) +
                   ", " + std::to_string(mFormat.f.wF) + ") of 0x" + mpz_get_str(nullptr, 16, x) + " (" +
                   std::to_string(mpfr_get_d(xv, MPFR_RNDN)) + ") gives 0x" + mpz_get_str(nullptr, 16, bits);
        };
        ++mCount;
        if (exactPattern(want, exact, mFormat)) {
            // The counter rises on each mismatch but just the first ten are reported, which keeps
            // a broken unit from flooding the log over thousands of operands. The test has failed
            // from the first one on.
            if (mpz_cmp(relevant(bits), relevant(want)) != 0 && mFailures++ < 10)
                ADD_FAILURE() << where() << ", not 0x" << mpz_get_str(nullptr, 16, want);
            return;
        }
        decode(got, bits, mFormat);
        // MPFR's exponent E puts the value in [2^(E-1), 2^E), so one ulp is 2^(E-1-wF). For 0.75
        // and wF = 10, E is 0 and the ulp 2^-11. E has no meaning for zeros and NaNs, but those
        // have returned above.
        mpfr_set_ui_2exp(unit, 1, mpfr_get_exp(exact) - 1 - mFormat.f.wF, MPFR_RNDN);
        mpfr_sub(diff, got, exact, MPFR_RNDN);
        mpfr_div(diff, diff, unit, MPFR_RNDN);
        const double ulps = std::abs(mpfr_get_d(diff, MPFR_RNDN));
        mWorst = std::max(mWorst, ulps);
        // Written as a negated <= so that a NaN from the unit fails: its distance is a NaN, for
        // which each comparison is false. std::max above keeps the old mWorst in that case.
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
        // An all-ones IEEE exponent is also that of an infinity. That does no harm here: the
        // expected pattern is never infinite, and the fraction is kept, so an infinity's 0 still
        // differs from the NaN's 1.
        const bool nan = mFormat.ieee ? field(bits, f.wF, f.wE) == (1ul << f.wE) - 1 : code == 3;
        if (nan) mpz_clrbit(bits, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        // Subtracting the low wE + wF bits leaves the class code and the sign. The sign of an
        // FPLib zero is thus still compared, while that of a NaN was cleared just before. IEEE
        // patterns have code 1 here and keep their fields.
        if (code != 1) {
            Mpz fields;
            mpz_fdiv_r_2exp(fields, bits, static_cast<mp_bitcnt_t>(f.wE + f.wF));
            mpz_sub(bits, bits, fields);
        }
        return bits;
    }

    // Held by reference, so the operator must outlive the Checker; the tests pass the constants
    // kSin and kCos.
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
            // Runs through 2^16 patterns for IEEE and 2^18 for FPLib, the latter with leftover
            // fields under the codes of zeros, infinities and NaNs, which the unit has to ignore.
            for (unsigned long v = 0; v < (1ul << fm.width()); ++v) {
                mpz_set_ui(x, v);
                checker.check(x);
            }
        }
}

// The pattern of the number v (a normal one of the format, or zero).
void encodeNumber(mpz_ptr out, mpfr_srcptr v, const Format& fm) {
    const IeeeFormat f = fm.f;
    Mpz fraction;
    unsigned long e = 0;
    if (!mpfr_zero_p(v)) {
        e = static_cast<unsigned long>(mpfr_get_exp(v) - 1 + f.bias());
        Mpfr scaled(mpfr_get_prec(v));
        // Scales |v| into [2^wF, 2^(wF+1)), where it is an integer if it fits the format, and then
        // drops the leading bit. For 2.5 in (8, 23) the exponent field is 128 and the integer
        // 0xA00000; without bit 23 the fraction is 0x200000.
        mpfr_mul_2si(scaled, v, f.wF - (mpfr_get_exp(v) - 1), MPFR_RNDN);
        mpfr_abs(scaled, scaled, MPFR_RNDN);
        mpfr_get_z(fraction, scaled, MPFR_RNDN);
        mpz_clrbit(fraction, static_cast<mp_bitcnt_t>(f.wF));
    }
    optest::encodeIeee(out, mpfr_signbit(v) != 0, e, fraction, f);
    if (!fm.ieee) mpz_setbit(out, static_cast<mp_bitcnt_t>(f.wE + f.wF + (mpfr_zero_p(v) ? 2 : 1)));
    if (!fm.ieee && mpfr_zero_p(v)) mpz_clrbit(out, static_cast<mp_bitcnt_t>(f.wE + f.wF + 2));
}

// Special patterns (zeros, subnormals, the extremes, infinities, NaNs,
// the thresholds of the small arguments and of the even integers, integers
// and half integers), then random ones, most with exponents where neither
// function is trivial; FPLib values of every class.
std::vector<Mpz> operands(const Format& fm, int count, unsigned long seed) {
    const IeeeFormat f = fm.f;
    // s is (wF + 1) / 2 rounded up: 12 for single and 27 for double. Arguments around 2^-s are
    // where the small-argument treatment begins, so the exponents below lie on both sides of it.
    const long bias = f.bias(), s = (f.wF + 2) / 2;
    const unsigned long ones = (1ul << f.wE) - 1;
    std::mt19937_64 rng(seed);
    std::vector<Mpz> out;
    // Cuts the fraction to wF bits and takes the exponent modulo 2^wE, so callers may pass raw
    // 64-bit random numbers or ~0ul. The class code is ignored for IEEE.
    const auto add = [&](bool negative, unsigned long e, unsigned long fraction, unsigned long code) {
        Mpz frac, bits;
        mpz_set_ui(frac, fraction);
        mpz_fdiv_r_2exp(frac, frac, static_cast<mp_bitcnt_t>(f.wF));
        optest::encodeIeee(bits, negative, e % (ones + 1), frac, f);
        if (!fm.ieee) {
            Mpz c;
            mpz_set_ui(c, code);
            mpz_mul_2exp(c, c, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
            mpz_add(bits, bits, c);
        }
        out.push_back(bits);
    };
    // Biased exponents. From bias + wF - 1 the spacing is 1/2, from bias + wF it is 1 and from
    // bias + wF + 1 it is 2: the last half integers, the last odd integers, and even integers
    // alone.
    const long exponents[] = {0,
                              1,
                              bias - s - 2,
                              bias - s - 1,
                              bias - s,
                              bias - 1,
                              bias,
                              bias + 1,
                              bias + f.wF - 1,
                              bias + f.wF,
                              bias + f.wF + 1,
                              static_cast<long>(ones) - 1,
                              static_cast<long>(ones)};
    for (bool negative : {false, true})
        for (long e : exponents)
            for (unsigned long fraction : {0ul, 1ul, ~0ul, 1ul << (f.wF - 1), 3ul << (f.wF - 2)})
                for (unsigned long code : {0ul, 1ul, 2ul, 3ul}) {
                    // IEEE patterns have no class code, so the other three codes would just repeat
                    // the same operand.
                    if (fm.ieee && code != 1) continue;
                    add(negative, static_cast<unsigned long>(e), fraction, code);
                }
    Mpfr v(64);
    Mpz bits;
    for (double d : {1.0, 2.0, 3.0, 0.5, 1.5, 2.5, 7.5, 0.25, 0.75, 1.25, 1.75, 100.5, 1001.0})
        for (double sign : {1.0, -1.0}) {
            mpfr_set_d(v, sign * d, MPFR_RNDN);
            encodeNumber(bits, v, fm);
            out.push_back(bits);
        }
    std::uniform_int_distribution<long> near(bias - s - 4, bias + f.wF + 1);
    // The special patterns count towards count: 156 for IEEE, 546 for FPLib. A count of 300 for
    // IEEE thus leaves 144 random ones, and a count below the specials adds none.
    while (static_cast<int>(out.size()) < count) {
        // One operand in eight takes any exponent at all; the others stay between 2^-(s+4) and the
        // first even integers. For FPLib about one in sixteen draws its class code at random.
        const bool wide = rng() % 8 == 0;
        const unsigned long code = fm.ieee || rng() % 16 != 0 ? 1 : rng() % 4;
        add(rng() % 2 != 0, wide ? rng() : static_cast<unsigned long>(near(rng)), rng(), code);
    }
    return out;
}

// 10^5 operands per case with OPMATH_TRIGPI_FULL set, else 10^4.
int randomCount() { return std::getenv("OPMATH_TRIGPI_FULL") ? 100000 : 10000; }

struct Case {
    const Operator* op;
    Format format;
};

TEST(TrigPiNetlistSingleDouble, SpecialAndRandomValues) {
    const Case cases[] = {
        {&kSin, {{8, 23}, true}},  {&kCos, {{8, 23}, true}},  {&kSin, {{8, 23}, false}},
        {&kCos, {{8, 23}, false}}, {&kSin, {{11, 52}, true}}, {&kCos, {{11, 52}, true}},
    };
    unsigned long seed = 1040;
    for (const Case& c : cases) {
        Checker checker(*c.op, c.format);
        // Each case gets a seed of its own, so the formats do not share a random sequence, and a
        // failure can be repeated.
        for (const Mpz& x : operands(c.format, randomCount(), ++seed)) checker.check(x);
    }
}

// Where the table parameters change: every width reads its record.
TEST(TrigPiNetlist, TableBoundaryWidths) {
    // First and last widths of the buckets that TheBucketsOfBothOperators lists. The two ends left
    // out, 10 and 23, are the half and single precision of the tests above.
    for (int wF : {11, 17, 18, 24, 26, 27, 35, 36, 44, 45})
        for (const Operator* op : {&kSin, &kCos}) {
            const Format fm{{wF > 44 ? 11 : 8, wF}, true};
            Checker checker(*op, fm);
            for (const Mpz& x : operands(fm, 1500, static_cast<unsigned long>(wF))) checker.check(x);
        }
}

// Takes the first and last p of each bucket, so a limit moved by one shows up: p = 10 still gets
// degree 1 and p = 11 already degree 2. The values -3 and 112 show that p beyond either end falls
// into the outermost bucket.
TEST(TrigPiTable, TheBucketsOfBothOperators) {
    const struct {
        int p;
        TabGenParams params;
    } cases[] = {{-3, {10, 12, 1}}, {10, {10, 12, 1}}, {11, {17, 19, 2}}, {17, {17, 19, 2}}, {18, {23, 25, 2}},
                 {23, {23, 25, 2}}, {24, {26, 28, 2}}, {26, {26, 28, 2}}, {27, {35, 37, 3}}, {35, {35, 37, 3}},
                 {36, {44, 46, 4}}, {44, {44, 46, 4}}, {45, {52, 54, 5}}, {112, {52, 54, 5}}};
    for (const auto& c : cases) {
        const TabGenParams got = opmath::selectPlusTwoTableParams(c.p);
        EXPECT_EQ(std::make_tuple(got.wIn, got.wOut, got.degree),
                  std::make_tuple(c.params.wIn, c.params.wOut, c.params.degree))
            << "p " << c.p;
    }
}

TEST(TrigPiGenerators, WidthsIdentitiesAndPortCounts) {
    DMFloatSinPiX sin;
    DMFloatCosPiX cos;
    EXPECT_EQ(std::make_pair(sin.getWE(), sin.getWF()), std::make_pair(8u, 23u));
    EXPECT_EQ(std::make_pair(cos.getWE(), cos.getWF()), std::make_pair(8u, 23u));
    EXPECT_EQ(DMFloatSinPiX(11, 52).getTypeId(), DMFloatSinPiX::getClassId());
    EXPECT_EQ(cos.getTypeId(), DMFloatCosPiX::getClassId());
    EXPECT_NE(DMFloatSinPiX::getClassId(), DMFloatCosPiX::getClassId());
    for (const DecomposeMathFunc* g : {static_cast<DecomposeMathFunc*>(&sin), static_cast<DecomposeMathFunc*>(&cos)}) {
        EXPECT_EQ(g->countInputs(), 2);
        EXPECT_EQ(g->countOutputs(), 1);
    }
    const DMFloatCosPiX copy(DMFloatCosPiX(5, 10));
    EXPECT_EQ(std::make_pair(copy.getWE(), copy.getWF()), std::make_pair(5u, 10u));

    // Decomposing takes the widths of the input port.
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(5, 10), "x");
    // Starts from the default 8 and 23, so the 5 and 10 read at the end can come from the port
    // alone. The pointer is kept because the generator is asked again after the unit has taken it.
    auto* generator = new DMFloatSinPiX();
    auto* unit = new CMathFunc(&fx.model, "s", generator, true);
    unit->getInPort(0).setIEEE(5, 10);
    unit->getOutPort(0).setIEEE(5, 10);
    unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    testing::internal::CaptureStdout();
    fx.model.Reset();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::make_pair(generator->getWE(), generator->getWF()), std::make_pair(5u, 10u));
}

TEST(TrigPiGenerators, RefuseAnInputThatIsNotFloatingPoint) {
    const struct {
        const Operator* op;
        const char* message;
        const char* file;
    } cases[] = {{&kSin, "DMFloatSinPiX: supported input formats are IEEE and FPLib", "opmath/hw_fp_sinpix"},
                 {&kCos, "DMFloatCosPiX: input format unsupported", "opmath/hw_fp_cospix"}};
    for (const auto& c : cases) {
        ModelFixture fx;
        Signal* x = fx.input(Unsigned(32), "x");
        auto* unit = new CMathFunc(&fx.model, "t", c.op->make(8, 23), true);
        // Just the input has the wrong format; the output stays a valid IEEE port, so the refusal
        // can be laid to the input.
        unit->getInPort(0).setFixedPoint(false, 32, 0);
        unit->getOutPort(0).setIEEE(8, 23);
        unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
        unit->PropagateClocksAndWidths(nullptr);
        try {
            // The refusal is expected here, when the model is decomposed. An exception from the
            // set-up above would lie outside the try and fail the test.
            fx.model.Reset();
            ADD_FAILURE() << c.op->name << " decomposed";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), c.message);
            EXPECT_EQ(failure.getParams().at("file"), c.file);
        }
    }
}

TEST(TrigPiBuilders, NamesEnablePortsAndResults) {
    const struct {
        const char* builder;
        Signal* (*build)(Signal*, Signal*, std::string);
        const Operator* op;
    } cases[] = {{"fpSinPiX", fpSinPiX, &kSin}, {"fpCosPiX", fpCosPiX, &kCos}};
    for (const auto& c : cases)
        for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{11, 52}}) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
            Signal* en = fx.input(Boolean(), "en");
            while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
            // The padding has brought the unit counter to 41, so the unit built now is number 42
            // and its name can be given as a fixed text.
            Signal* named = c.build(x, en, "acc");
            EXPECT_EQ(named->name(), "acc_uid42");
            // Read after the first build, since that may have used up more than one number. With
            // an empty name the builder falls back to its own name as the prefix.
            const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
            Signal* plain = c.build(x, nullptr, "");
            EXPECT_EQ(plain->name(), std::string(c.builder) + "_uid" + n);
            for (Signal* r : {named, plain}) {
                EXPECT_EQ(r->fp(), x->fp()) << c.builder;
                EXPECT_EQ(r->basename(), x->basename());
            }
            const std::vector<CMathFunc*> units = generatorUnits(fx.model);
            ASSERT_EQ(units.size(), 2u);
            // Relies on the units being listed in the order they were built: first the one with an
            // enable signal, then the one without, whose null enable must end up at VCC.
            EXPECT_EQ(units[0]->getInPort(1).getNet(), en->net());
            EXPECT_EQ(units[1]->getInPort(1).getNet(), fx.model.GetVCC());
            for (CMathFunc* unit : units)
                for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
                    EXPECT_TRUE(port->isIEEE());
                    EXPECT_EQ(std::make_pair(port->getWE(), port->getWF()), std::make_pair(f.wE, f.wF));
                }

            // Both units in one model compute what a unit of their own does.
            testing::internal::CaptureStdout();
            fx.model.Reset();
            testing::internal::GetCapturedStdout();
            PiUnit alone(*c.op, {f, true});
            Mpz want, got;
            // The named unit depends on en, so it has to be high before the results are compared;
            // the plain unit has VCC there.
            fx.set(en, 1ul);
            for (const Mpz& v : operands({f, true}, 300, 7)) {
                fx.set(x, v);
                fx.model.Execute();
                alone.run(v, want);
                for (Signal* r : {named, plain}) {
                    fx.get(r, got);
                    // Compared bit for bit, as the same netlist must give the same pattern; the
                    // accuracy is the matter of the Checker tests. ASSERT ends the test at the
                    // first difference.
                    ASSERT_EQ(mpz_cmp(got, want), 0) << c.builder << " of 0x" << mpz_get_str(nullptr, 16, v);
                }
            }
        }
}

TEST(TrigPiBuilders, RefuseASignalWithoutFloatingPointFormat) {
    const struct {
        const char* builder;
        Signal* (*build)(Signal*, Signal*, std::string);
    } cases[] = {{"fpSinPiX", fpSinPiX}, {"fpCosPiX", fpCosPiX}};
    for (const auto& c : cases) {
        ModelFixture fx;
        // A fixed-point signal has no floating-point type for x->fp() to return. The builder must
        // refuse it during the call itself, with its own name in the message, so no Reset is
        // needed here.
        Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
        optest::expectBuilderRefusal(
            fx, [&] { c.build(fixed, nullptr, ""); }, "x->fp()!=NULL",
            std::string(c.builder) + ": The input signal must have floating-point semantics");
    }
}

}  // namespace
