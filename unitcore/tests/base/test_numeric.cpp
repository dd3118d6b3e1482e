// Dialog values into fixed-point words, best types of constants and float
// bit patterns, each checked against exact GMP/MPFR arithmetic or the host's
// own IEEE encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <testsupport/float_bits.h>
#include <testsupport/word.h>

#include "support.h"
#include "unitcore/numeric.h"

namespace {

using uctest::Mpfr;
using uctest::Mpq;
using uctest::Mpz;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The word the definition gives: round(v * 2^f) with ties away from zero
// (MPFR's mpfr_round), clamped to the range of (w, s).
void expectedWord(mpz_ptr out, double v, int w, int f, bool s) {
    // NaN has no place in a number range, so the definition sets it to 0.
    if (std::isnan(v)) {
        mpz_set_ui(out, 0);
        return;
    }
    // Signed words run from -2^(w-1) to 2^(w-1) - 1, unsigned ones from 0 to 2^w - 1. For w = 8
    // that is -128 to 127 or 0 to 255; a signed word of one bit holds -1 and 0. The negation has
    // to come before the 1 is taken off high.
    Mpz low, high;
    if (s) {
        mpz_ui_pow_ui(high.value, 2, static_cast<unsigned long>(w - 1));
        mpz_neg(low.value, high.value);
    } else {
        mpz_set_ui(low.value, 0);
        mpz_ui_pow_ui(high.value, 2, static_cast<unsigned long>(w));
    }
    mpz_sub_ui(high.value, high.value, 1);
    // Infinity goes straight to the bound on its side, as it has no integer value that could be
    // clamped.
    if (std::isinf(v)) {
        mpz_set(out, v < 0 ? low.value : high.value);
        return;
    }
    // With 4096 bits, setting the 53-bit double and scaling it by a power of two are both exact.
    // The one rounding step is mpfr_round, and mpfr_get_z then meets a whole number, so its own
    // mode has no effect.
    Mpfr x(4096);
    mpfr_set_d(x.value, v, MPFR_RNDN);
    mpfr_mul_2si(x.value, x.value, f, MPFR_RNDN);
    mpfr_round(x.value, x.value);
    mpfr_get_z(out, x.value, MPFR_RNDN);
    // Clamping follows rounding: 127.5 in a signed 8-bit word first becomes 128 and then 127.
    if (mpz_cmp(out, low.value) < 0) mpz_set(out, low.value);
    if (mpz_cmp(out, high.value) > 0) mpz_set(out, high.value);
}

std::string decimal(mpz_srcptr n) {
    // Two characters more than the digits, for a minus sign and the closing zero. mpz_sizeinbase
    // may give one digit too many in base 10, so the text is cut at its first zero byte
    // afterwards.
    std::string text(mpz_sizeinbase(n, 10) + 2, '\0');
    mpz_get_str(&text[0], 10, n);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string describe(double v, int w, int f, bool s) {
    char text[96];
    // %a prints the double in hexadecimal without loss, so a failing value can be put back into a
    // test exactly.
    std::snprintf(text, sizeof text, "%a in (%d, %d, %s)", v, w, f, s ? "signed" : "unsigned");
    return text;
}

void checkRoundSat(double v, int w, int f, bool s) {
    testsupport::OwnedWord got;
    Mpz expected;
    roundSatDoubleToWideTypedFormat(v, w, f, s, got.w);
    expectedWord(expected.value, v, w, f, s);
    EXPECT_EQ(0, mpz_cmp(expected.value, got.w.value)) << describe(v, w, f, s) << ": got " << decimal(got.w.value);
    // Besides holding the right integer, the word must report itself as fixed-point.
    EXPECT_TRUE(got.w.isFixed());
}

// A double of random sign and magnitude: random mantissa bits, exponent
// spread over [-60, 80], with whole numbers and halves now and then.
double randomDouble(std::mt19937_64& rng) {
    // The upper 53 of 64 random bits, scaled by 2^-53, give an exact multiple of 2^-53 in [0, 1).
    const double mantissa = std::ldexp(static_cast<double>(rng() >> 11), -53);
    double v = std::ldexp(mantissa, static_cast<int>(rng() % 141) - 60);
    // One value in four becomes a whole number or a half, which brings up ties, and one in four is
    // cut to multiples of 1/256. Small values can become zero here, of either sign after the last
    // line.
    switch (rng() % 4) {
        case 0:
            v = std::floor(v) + 0.5 * static_cast<double>(rng() % 2);
            break;
        case 1:
            v = std::ldexp(std::floor(std::ldexp(v, 8)), -8);
            break;
        default:
            break;
    }
    return rng() % 2 ? -v : v;
}

// value * 2^fraction as an exact rational.
void scaled(mpq_ptr out, double value, int fraction) {
    // mpq_set_d converts exactly but takes finite values only. The shift count is unsigned, so a
    // negative fraction length goes through the division: 40 with fraction -4 gives 5/2.
    mpq_set_d(out, value);
    if (fraction >= 0)
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(fraction));
    else
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-fraction));
}

// Rationals are kept in lowest terms by the GMP functions used here, so a denominator of 1 is the
// same as being whole.
bool isWhole(mpq_srcptr q) { return mpz_cmp_ui(mpq_denref(q), 1) == 0; }

// Does the integer lie in the range of (w, s)?
bool fits(mpz_srcptr n, const BestDataType& t) {
    Mpz limit;
    // The limit is excluded at the top and, once negated, included at the bottom. With 8 signed
    // bits 128 is refused and -128 accepted.
    mpz_ui_pow_ui(limit.value, 2, static_cast<unsigned long>(t.isSigned ? t.wordLength - 1 : t.wordLength));
    if (mpz_cmp(n, limit.value) >= 0) return false;
    mpz_neg(limit.value, limit.value);
    return t.isSigned ? mpz_cmp(n, limit.value) >= 0 : mpz_sgn(n) >= 0;
}

// What a best type must give for a set of finite values: signed iff any is
// negative, at most 64 bits, every value (rounded ties away) in range, and,
// when the values fit exactly, no fraction bit more than needed. Returns
// whether they were held exactly.
bool checkBestType(const std::vector<double>& values, const BestDataType& t, const std::string& what) {
    bool negative = false;
    // Minus zero is not below zero, so it does not ask for a signed type.
    for (const double v : values) negative = negative || v < 0;
    EXPECT_EQ(negative, t.isSigned) << what;
    EXPECT_GE(t.wordLength, 1) << what;
    EXPECT_LE(t.wordLength, 64) << what;
    // exact stays true while each value is whole at the chosen fraction length, coarser while each
    // is whole with one fraction bit fewer. 0.375 at fraction length 3 gives 3, but at 2 it gives
    // 1.5, so the third bit is needed.
    bool exact = true, coarser = true;
    Mpq q;
    Mpz rounded;
    for (const double v : values) {
        scaled(q.value, v, t.fractionLength);
        exact = exact && isWhole(q.value);
        Mpfr x(4096);
        mpfr_set_q(x.value, q.value, MPFR_RNDN);
        mpfr_round(x.value, x.value);
        mpfr_get_z(rounded.value, x.value, MPFR_RNDN);
        EXPECT_TRUE(fits(rounded.value, t)) << what << ": " << v << " rounds out of range";
        scaled(q.value, v, t.fractionLength - 1);
        coarser = coarser && isWhole(q.value);
    }
    // Skipped for rounded sets, which hold some value inexactly anyway, and for fraction length 0:
    // 12 would stay whole with fewer bits, but the type expected for it is still {unsigned, 4, 0}.
    if (exact && t.fractionLength > 0) {
        EXPECT_FALSE(coarser) << what << ": one fraction bit fewer would do";
    }
    return exact;
}

std::string listText(const std::vector<double>& values) {
    std::string text;
    char item[40];
    for (const double v : values) {
        std::snprintf(item, sizeof item, "%s%a", text.empty() ? "" : " ", v);
        text += item;
    }
    return text;
}

}  // namespace

TEST(RoundSat, DoubleEdgeCases) {
    struct Case {
        double v;
        int w, f;
        bool s;
    };
    // From 2^52 on, neighbouring doubles are at least 1 apart. Adding 0.5 to 2^52 + 1 in double
    // arithmetic gives 2^52 + 2, so a rounding done that way would fail here. 2^52 itself fits 53
    // unsigned bits but saturates in 53 signed ones.
    const double two52 = std::ldexp(1.0, 52);
    const Case cases[] = {
        {2.5, 8, 0, true},       {-2.5, 8, 0, true},          {0.5, 8, 0, false},
        {-0.5, 8, 0, true},      {1.25, 8, 1, true},          {-1.25, 8, 1, true},
        {0.375, 4, 2, false},    {two52 - 0.5, 64, 0, false}, {two52 + 1, 64, 0, true},
        {two52, 53, 0, false},   {two52, 53, 0, true},        {two52 + 1, 60, -1, false},
        {127.5, 8, 0, true},     {-128.5, 8, 0, true},        {-129, 8, 0, true},
        {300, 8, 0, false},      {-3, 8, 0, false},           {255.4, 8, 0, false},
        {255.5, 8, 0, false},    {1e300, 100, 10, true},      {-1e300, 130, 0, true},
        {1e-300, 16, 100, true}, {0.7, 1, 0, false},          {-0.7, 1, 0, true},
        {0.3, 1, 0, true},       {-0.0, 4, 2, true},          {kNaN, 8, 3, true},
        {kInf, 8, 3, true},      {-kInf, 8, 3, true},         {-kInf, 8, 3, false},
        {kInf, 130, 0, false},   {1024.0, 12, -4, false},     {-40.0, 12, -4, true},
        {8.0, 12, -4, false},    {7.999, 12, -4, false},      {std::ldexp(1.0, -1074), 8, 1074, false},
    };
    // Negative fraction lengths drop low bits: at -4, -40 becomes -2.5 and rounds to -3, 8 becomes
    // 0.5 and rounds to 1, and 7.999 gives 0.
    for (const Case& c : cases) checkRoundSat(c.v, c.w, c.f, c.s);
}

TEST(RoundSat, RandomValuesAgainstTheDefinition) {
    std::mt19937_64 rng(19);
    for (int i = 0; i < 4000; ++i) {
        const int w = 1 + static_cast<int>(rng() % 130);
        // Fraction lengths run from -8 to w + 8, so they reach past both ends of the word: for w =
        // 1 from -8 to 9.
        const int f = static_cast<int>(rng() % static_cast<unsigned>(w + 17)) - 8;
        checkRoundSat(randomDouble(rng), w, f, rng() % 2 == 0);
    }
}

TEST(RoundSat, WordsSaturateInPlace) {
    struct Case {
        const char* in;
        int w;
        bool s;
        const char* out;
    };
    // Values are given as text because the last two do not fit a built-in integer. 2^128 is one
    // too many for 128 unsigned bits, while -2^128 is just the lowest value of 129 signed bits.
    const Case cases[] = {
        {"127", 8, true, "127"},
        {"128", 8, true, "127"},
        {"-128", 8, true, "-128"},
        {"-129", 8, true, "-128"},
        {"-1", 8, false, "0"},
        {"256", 8, false, "255"},
        {"0", 1, true, "0"},
        {"-5", 1, true, "-1"},
        {"5", 1, true, "0"},
        {"340282366920938463463374607431768211456", 128, false, "340282366920938463463374607431768211455"},
        {"-340282366920938463463374607431768211456", 129, true, "-340282366920938463463374607431768211456"},
    };
    for (const Case& c : cases) {
        testsupport::OwnedWord word;
        mpz_set_str(word.w.value, c.in, 10);
        roundSatWideTypedFormat(word.w, c.w, c.s);
        EXPECT_EQ(c.out, decimal(word.w.value)) << c.in << " in " << c.w;
    }
    testsupport::OwnedWord word;
    // A word of width 0 holds no value, so both functions must refuse it with a failed check.
    EXPECT_THROW(roundSatWideTypedFormat(word.w, 0, true), unitcore::AssertionFailure);
    EXPECT_THROW(roundSatDoubleToWideTypedFormat(1.0, 0, 0, false, word.w), unitcore::AssertionFailure);
}

TEST(BestDataType, HandPickedValues) {
    struct Case {
        double v;
        BestDataType t;
    };
    // The word counts integer and fraction bits, plus a sign bit above the magnitude if negative.
    // 0.375 is 3/8 and takes 3 bits, although 3 alone needs two. -12.75 is -51/4: six bits for 51
    // and one for the sign. NaN and infinity get the type of zero.
    const Case cases[] = {
        {0.0, {false, 1, 0}},
        {1.0, {false, 1, 0}},
        {12.0, {false, 4, 0}},
        {255.0, {false, 8, 0}},
        {0.375, {false, 3, 3}},
        {0.5, {false, 1, 1}},
        {-0.5, {true, 2, 1}},
        {-1.0, {true, 2, 0}},
        {-12.75, {true, 7, 2}},
        {std::ldexp(1.0, 52), {false, 53, 0}},
        {std::ldexp(1.0, 52) + 1, {false, 53, 0}},
        {kNaN, {false, 1, 0}},
        {-kInf, {false, 1, 0}},
        // 0.1 = 0x1.999999999999ap-4: 55 fraction bits, 52 of them significant.
        {0.1, {false, 55, 55}},
        // Wider than 64 bits: leading zero fraction bits go first.
        {std::ldexp(1.0, -100), {false, 1, 100}},
        {-std::ldexp(3.0, -90), {true, 3, 90}},
    };
    for (const Case& c : cases) {
        const BestDataType t = determineBestDataType(c.v);
        EXPECT_EQ(c.t.isSigned, t.isSigned) << c.v;
        EXPECT_EQ(c.t.wordLength, t.wordLength) << c.v;
        EXPECT_EQ(c.t.fractionLength, t.fractionLength) << c.v;
    }
}

TEST(BestDataType, RandomValuesAreHeldExactlyWithNoSpareFractionBits) {
    // A lone double never needs rounding: its 53 bits fit in 64.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const double v = randomDouble(rng);
        EXPECT_TRUE(checkBestType({v}, determineBestDataType(v), listText({v})));
    }
}

TEST(BestDataType, ArraysAndComplexVectorsTakeLargestIntegerAndFractionApart) {
    // 255 needs 8 integer bits, 0.125 three fraction bits; -1 makes it signed.
    const std::vector<double> values = {255.0, 0.125, -1.0};
    const BestDataType t = determineBestDataTypeForArray(values.data(), values.size());
    EXPECT_TRUE(t.isSigned);
    EXPECT_EQ(3, t.fractionLength);
    // 8 integer bits, 3 fraction bits and the sign make 12, more than any of the three values
    // needs alone.
    EXPECT_EQ(12, t.wordLength);

    const double re[] = {3.0, 0.5};
    const double im[] = {-0.25, 6.0};
    // Both parts count together: 6.0 asks for 3 integer bits, -0.25 for 2 fraction bits and the
    // sign, 6 in all. With null for the imaginary part, 3.0 and 0.5 alone need 2 + 1 bits and no
    // sign.
    const BestDataType c = determineBestDataTypeForVectorComplex(re, im, 2);
    EXPECT_TRUE(c.isSigned);
    EXPECT_EQ(2, c.fractionLength);
    EXPECT_EQ(6, c.wordLength);
    const BestDataType realOnly = determineBestDataTypeForVectorComplex(re, nullptr, 2);
    EXPECT_FALSE(realOnly.isSigned);
    EXPECT_EQ(3, realOnly.wordLength);

    std::mt19937_64 rng(11);
    int rounded = 0;
    for (int i = 0; i < 500; ++i) {
        std::vector<double> list(1 + rng() % 6);
        for (double& v : list) v = randomDouble(rng);
        // checkBestType returns false when some value had to be rounded, so this counts the lists
        // that do not fit 64 bits exactly. The check after the loop makes sure that such lists
        // came up.
        rounded += !checkBestType(list, determineBestDataTypeForArray(list.data(), list.size()), listText(list));
    }
    EXPECT_GT(rounded, 50);  // wide spans that had to be rounded were among them
}

namespace {

using testsupport::bitsOf;

unsigned long long pack(mpfr_srcptr v, int wE, int wF, bool withCode = false, bool quiet = false) {
    const simulation::MPZ bits = unitcore::packFloatingPointToMPZ(v, wE, wF, withCode, quiet);
    // The pattern must fit 64 bits, or the conversion below would lose its top. The detour through
    // a signed integer keeps the bits, also when the top one is set, as in a negative double.
    EXPECT_LE(mpz_sizeinbase(bits, 2), 64u);
    return static_cast<unsigned long long>(simulation::mpzToSINT(bits));
}

float randomFloat(std::mt19937_64& rng) {
    float f;
    // Random bit patterns reach all exponents alike, subnormals included. Patterns of NaN and
    // infinity are drawn again.
    do {
        const auto b = static_cast<std::uint32_t>(rng());
        std::memcpy(&f, &b, sizeof f);
    } while (!std::isfinite(f));
    return f;
}

}  // namespace

// A caller may narrow MPFR's exponent range to its format's (the core
// generator does for references with subnormals: up to 2^(wE - 1), down to
// the smallest subnormal): the image is the one of the full range, though
// the fraction of a (5, 17) value as an integer reaches 2^18.
TEST(FloatPacking, DoesNotDependOnMpfrsExponentRange) {
    std::mt19937_64 rng(29);
    Mpfr v(18);
    const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
    for (int i = 0; i < 2000; ++i) {
        // Normal numbers from 2^-14 up to 2^16, subnormals down to 2^-31.
        const long e = static_cast<long>(rng() % 30) - 14;
        const unsigned long f = static_cast<unsigned long>(rng() % (1u << 17));
        // One in four is subnormal: f | 1 is odd, hence not zero, and counts steps of 2^-31. The
        // others set bit 17 as the leading one, giving 1.f * 2^e.
        if (rng() % 4 == 0)
            mpfr_set_ui_2exp(v.value, f | 1, -31, MPFR_RNDN);
        else
            mpfr_set_ui_2exp(v.value, f | (1u << 17), e - 17, MPFR_RNDN);
        const unsigned long long full = pack(v.value, 5, 17);
        // MPFR takes significands from [1/2, 1), so 2^-31 has exponent -30, which is the minimum
        // set here. The maximum of 16 admits values below 2^16.
        mpfr_set_emin(3 - 16 - 17);
        mpfr_set_emax(16);
        const unsigned long long narrowed = pack(v.value, 5, 17);
        // The range is global to MPFR and goes back before the ASSERT, which may leave the test at
        // once.
        mpfr_set_emin(savedMin);
        mpfr_set_emax(savedMax);
        ASSERT_EQ(full, narrowed) << mpfr_get_d(v.value, MPFR_RNDN);
    }
}

TEST(FloatPacking, MatchesTheHostEncodings) {
    std::mt19937_64 rng(23);
    // 53 bits hold floats and doubles alike, so setting them rounds nothing and the host's bits
    // are the exact answer.
    Mpfr v(53);
    for (int i = 0; i < 5000; ++i) {
        const float f = randomFloat(rng);
        mpfr_set_flt(v.value, f, MPFR_RNDN);
        ASSERT_EQ(bitsOf(f), pack(v.value, 8, 23)) << f;
        // Subnormals too, from their own range.
        const float sub = std::ldexp(static_cast<float>(rng() % (1u << 23)), -149) * (rng() % 2 ? -1.0f : 1.0f);
        mpfr_set_flt(v.value, sub, MPFR_RNDN);
        ASSERT_EQ(bitsOf(sub), pack(v.value, 8, 23)) << sub;
        double d;
        const std::uint64_t b = rng();
        std::memcpy(&d, &b, sizeof d);
        // Skips just the double of this round; the float checks are already done.
        if (!std::isfinite(d)) continue;
        mpfr_set_d(v.value, d, MPFR_RNDN);
        ASSERT_EQ(bitsOf(d), pack(v.value, 11, 52)) << d;
    }
}

TEST(FloatPacking, SpecialValuesAndCodeBits) {
    Mpfr v(24);
    struct Case {
        void (*set)(mpfr_ptr);
        unsigned long long single, quiet, code;
    };
    // The code sits above the sign bit: 0 for zero, 1 for other finite values, subnormals
    // included, 2 for infinity, 3 for NaN. The quiet flag changes NaN alone, which then sets the
    // top fraction bit in place of the lowest. For -2 the word with code is 0x1C0000000.
    const Case cases[] = {
        {[](mpfr_ptr x) { mpfr_set_zero(x, 1); }, 0x00000000u, 0x00000000u, 0},
        {[](mpfr_ptr x) { mpfr_set_zero(x, -1); }, 0x80000000u, 0x80000000u, 0},
        {[](mpfr_ptr x) { mpfr_set_inf(x, 1); }, 0x7F800000u, 0x7F800000u, 2},
        {[](mpfr_ptr x) { mpfr_set_inf(x, -1); }, 0xFF800000u, 0xFF800000u, 2},
        {[](mpfr_ptr x) { mpfr_set_nan(x); }, 0x7F800001u, 0x7FC00000u, 3},
        {[](mpfr_ptr x) { mpfr_set_si(x, -2, MPFR_RNDN); }, 0xC0000000u, 0xC0000000u, 1},
        {[](mpfr_ptr x) { mpfr_set_ui_2exp(x, 1, -149, MPFR_RNDN); }, 0x00000001u, 0x00000001u, 1},
    };
    for (const Case& c : cases) {
        c.set(v.value);
        EXPECT_EQ(c.single, pack(v.value, 8, 23));
        EXPECT_EQ(c.quiet, pack(v.value, 8, 23, false, true));
        EXPECT_EQ((c.code << 32) | c.single, pack(v.value, 8, 23, true));
    }
}

TEST(FloatPacking, TruncatesTowardZeroAndRefusesValuesOutOfRange) {
    std::mt19937_64 rng(29);
    // 100 bits are far more than the 24 of a single, so there is nearly always something to cut
    // off.
    Mpfr v(100);
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, 29);
    for (int i = 0; i < 2000; ++i) {
        // 100 random bits scaled over the single range, subnormals included.
        mpfr_urandomb(v.value, state);
        mpfr_mul_2si(v.value, v.value, static_cast<long>(rng() % 270) - 148, MPFR_RNDN);
        if (rng() % 2) mpfr_neg(v.value, v.value, MPFR_RNDN);
        if (mpfr_zero_p(v.value)) continue;
        const float truncated = mpfr_get_flt(v.value, MPFR_RNDZ);
        // Values below 2^-149 truncate to zero. They are left out here because packing refuses
        // them, as the loop further down expects.
        if (truncated == 0 || std::isinf(truncated)) continue;
        ASSERT_EQ(bitsOf(truncated), pack(v.value, 8, 23)) << truncated;
    }
    gmp_randclear(state);

    // 2^128 lies just above the largest single and 2^-150 is half the smallest subnormal. Both
    // must fail a check rather than become infinity or zero, while 2^127 still packs.
    for (const long exponent : {128L, 200L, -150L, -200L}) {
        mpfr_set_ui_2exp(v.value, 1, exponent, MPFR_RNDN);
        EXPECT_THROW(pack(v.value, 8, 23), unitcore::AssertionFailure) << exponent;
    }
    mpfr_set_ui_2exp(v.value, 1, 127, MPFR_RNDN);
    EXPECT_EQ(0x7F000000u, pack(v.value, 8, 23));
}

// Callers may narrow MPFR's exponent range to a format's (the core
// generator does for subnormal rounding): a fraction wider than that range
// (here 17 bits beside an exponent range up to 2^16) still packs exactly.
TEST(FloatPacking, FractionsWiderThanANarrowedExponentRange) {
    // The patterns follow from bias 15. 0.875 is 1.75 * 2^-1: exponent field 14 and fraction 0.75
    // * 2^17 = 0x18000 give 0x1d8000. 3 * 2^-31 is subnormal and packs as plain 3. The last value
    // has 20 fraction bits, of which 17 remain.
    struct Case {
        double value;
        unsigned long long bits;  // of (5, 17)
    } cases[] = {{0.875, 0x1d8000u},
                 {-3.0, 0x610000u},
                 {std::ldexp(1.0, -14), 0x020000u},
                 {std::ldexp(3.0, -31), 0x000003u},
                 {std::ldexp(0x1.fffffp0, 15), 0x3dffffu}};
    const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
    mpfr_set_emin(-30);
    mpfr_set_emax(16);
    Mpfr v(24);
    for (const Case& c : cases) {
        mpfr_set_d(v.value, c.value, MPFR_RNDN);
        EXPECT_EQ(c.bits, pack(v.value, 5, 17)) << c.value;
    }
    mpfr_set_emin(savedMin);
    mpfr_set_emax(savedMax);
}

TEST(FloatPacking, OddFormatsAgainstTheirDefinition) {
    // Decoding the packed pattern by the IEEE rules gives the value truncated
    // to the format: equal to it or within one unit below its magnitude.
    std::mt19937_64 rng(31);
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, 31);
    for (int i = 0; i < 3000; ++i) {
        const int wE = 2 + static_cast<int>(rng() % 14);
        const int wF = 1 + static_cast<int>(rng() % 60);
        const long bias = (1L << (wE - 1)) - 1;
        // v has 80 bits against at most 61 in the format, so truncation has bits to drop. 200 bits
        // keep the decoded value and its sum with ulp exact.
        Mpfr v(80), decoded(200), ulp(200);
        mpfr_urandomb(v.value, state);
        if (mpfr_zero_p(v.value)) continue;
        // e runs from 1 - bias - wF, the smallest subnormal, up to bias, the largest normal
        // exponent, so packing refuses none of these values.
        const long e = static_cast<long>(rng() % static_cast<unsigned long>(2 * bias + wF)) - (bias - 1) - wF;
        mpfr_mul_2si(v.value, v.value, e + 1 - mpfr_get_exp(v.value), MPFR_RNDN);  // now 1.x * 2^e
        const bool negative = rng() % 2;
        if (negative) mpfr_neg(v.value, v.value, MPFR_RNDN);

        const simulation::MPZ bits = unitcore::packFloatingPointToMPZ(v.value, wE, wF, true, false);
        Mpz field, frac;
        // Takes the word apart from the bottom: wF fraction bits, wE exponent bits, the sign, then
        // two code bits. After the last shift the sign is bit 0, so the remainder by 8, shifted
        // once, is the code.
        mpz_fdiv_r_2exp(frac.value, bits, static_cast<mp_bitcnt_t>(wF));
        mpz_fdiv_q_2exp(field.value, bits, static_cast<mp_bitcnt_t>(wF));
        const long exponentField = static_cast<long>(mpz_fdiv_ui(field.value, 1UL << wE));
        mpz_fdiv_q_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(wE));
        EXPECT_EQ(negative ? 1u : 0u, mpz_fdiv_ui(field.value, 2));
        EXPECT_EQ(1u, mpz_fdiv_ui(field.value, 8) >> 1) << "code bits";
        // normal: (2^wF + frac) * 2^(field - bias - wF); subnormal: frac * 2^(1 - bias - wF)
        if (exponentField > 0) mpz_setbit(frac.value, static_cast<mp_bitcnt_t>(wF));
        mpfr_set_z(decoded.value, frac.value, MPFR_RNDN);
        // Subnormals have field 0 but share the scale of field 1, and they get no leading one.
        const long scale = (exponentField > 0 ? exponentField : 1) - bias - wF;
        mpfr_mul_2si(decoded.value, decoded.value, scale, MPFR_RNDN);
        mpfr_set_ui_2exp(ulp.value, 1, scale, MPFR_RNDN);
        // Truncation works on the magnitude, so the sign goes first. The two comparisons then say
        // decoded <= |v| < decoded + ulp, which one fraction value alone can meet.
        mpfr_abs(v.value, v.value, MPFR_RNDN);
        EXPECT_LE(mpfr_cmp(decoded.value, v.value), 0) << wE << "," << wF;
        mpfr_add(decoded.value, decoded.value, ulp.value, MPFR_RNDN);
        EXPECT_GT(mpfr_cmp(decoded.value, v.value), 0) << wE << "," << wF;
    }
    gmp_randclear(state);
}
