// Numbers: text form checked against independent parsers (strtod and
// mpfr_strtofr), conversions, exact bit widths and the order of specials.
#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include <testsupport/gmp.h>
#include <testsupport/mpfr.h>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"

namespace fsdk {
namespace {

using testsupport::Mpfr;
using testsupport::Mpz;
using testsupport::mpzOf;

// Precision of the MPFR references: ample for every number the tests make.
constexpr mpfr_prec_t kReferencePrecision = 2048;

class Numbers : public testing::Test {
protected:
    // Must stay above ctx: members are initialised in the order of declaration, and ctx is read
    // from scope.
    ContextMgr scope;
    Context* ctx = scope.context();

    // Goes through the general value parser, not a number-only entry, so these tests also cover
    // how number text is recognised.
    ValueRefBase<NumberValue> number(const std::string& text) { return valueAs<NumberValue>(Value::parse(text, ctx)); }

    // The printed text read by MPFR must equal the reference exactly.
    static void expectMpfrReads(const std::string& text, mpfr_srcptr reference) {
        Mpfr parsed(kReferencePrecision);
        char* end = nullptr;
        // Base 0 lets MPFR detect the 0x prefix. The end pointer then shows whether the whole text
        // was consumed.
        mpfr_strtofr(parsed.value, text.c_str(), &end, 0, MPFR_RNDN);
        EXPECT_EQ('\0', *end) << text;
        // An exact comparison, suited to numbers only: mpfr_equal_p is false when either side is
        // NaN.
        EXPECT_TRUE(mpfr_equal_p(parsed.value, reference)) << text;
    }
};

TEST_F(Numbers, PrintForms) {
    struct Case {
        double value;
        const char* printed;
    };
    // Whole numbers that fit an int print in decimal, everything else finite in hexadecimal. There
    // one nonzero digit, in upper case, stands before the point and the exponent is a multiple of
    // four: 3e9 is 0xB2D05E00, hence 0xB.2d05ep+28, and -0.75 is -12/16, hence -0xCp-4. Negative
    // zero loses its sign.
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {-7, "-7"},
        {2147483647, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "0x8p+28"},
        {-2147483649.0, "-0x8.0000001p+28"},
        {-0.75, "-0xCp-4"},
        {std::ldexp(1, 40), "0x1p+40"},
        {0.5, "0x8p-4"},
        {1.5, "0x1.8p+0"},
        {3e9, "0xB.2d05ep+28"},
        {0.1, "0x1.999999999999ap-4"},
        {HUGE_VAL, "+inf"},
        {-HUGE_VAL, "-inf"},
        {std::nan(""), "+nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.printed, NumberValue::get(c.value, ctx)->toString()) << c.value;
}

TEST_F(Numbers, ReadForms) {
    // Held during the loop so that the address compared belongs to a live object.
    auto oneAndAHalf = NumberValue::get(1.5, ctx);
    // Different spellings of 1.5: 0x18p-4 is 24/16, and 0x.Cp+1 is 0.75 * 2. An exponent sign
    // without digits counts as exponent 0.
    for (const char* text : {"0x1.8p+0", "0X1.8P+0", "0x18p-4", "0x.Cp+1", "0x1.8p+"})
        EXPECT_EQ(oneAndAHalf.get_ptr(), number(text).get_ptr()) << text;
    EXPECT_EQ(NumberValue::get(5, ctx).get_ptr(), number("+5").get_ptr());
    EXPECT_EQ(NumberValue::get(7, ctx).get_ptr(), number("007").get_ptr());
    EXPECT_EQ(NumberValue::get(-0.5, ctx).get_ptr(), number("-0x8p-4").get_ptr());
    EXPECT_EQ(NumberValue::get(HUGE_VAL, ctx).get_ptr(), number("+INF").get_ptr());
    EXPECT_EQ(NumberValue::get(-HUGE_VAL, ctx).get_ptr(), number("-inf").get_ptr());
    EXPECT_EQ(NumberValue::get(std::nan(""), ctx).get_ptr(), number("+NaN").get_ptr());

    // 0x1p3 fails because the sign after p is required. At least one hexadecimal digit must
    // precede the exponent, NaN is not read with a minus sign, and +info shows that trailing
    // letters spoil the word.
    for (const char* text : {"0x1p3", "-nan", "0x ", "0x", "-0x", "+", "-", "0xp+1", "0x.p+1", "+info"}) {
        std::istringstream is(text);
        EXPECT_FALSE(Value::parse(is, ctx).valid()) << text;
        // A failed read has to show in both places: an invalid reference and the stream's fail
        // state.
        EXPECT_TRUE(is.fail()) << text;
    }

    // Decimal text is an integer only; the rest stays unread.
    std::istringstream is("12.5");
    EXPECT_EQ(NumberValue::get(12, ctx).get_ptr(), Value::parse(is, ctx).get_ptr());
    std::string rest;
    is >> rest;
    EXPECT_EQ(".5", rest);
}

TEST_F(Numbers, ExponentsOutOfRangeFailWithoutAllocating) {
    // The limits are tight: +1048576 fails here, while +1048575 is read below.
    for (const char* text : {"0x1p+99999999999999999999999999", "0x1p-99999999999999999999999999", "0x1p+1048576",
                             "0x1p-1048578", "-0xFFp+2000000"}) {
        std::istringstream is(text);
        EXPECT_FALSE(Value::parse(is, ctx).valid()) << text;
        EXPECT_TRUE(is.fail()) << text;
    }
    // Within the range the exact value is read.
    auto big = number("0x1p+1048575");
    ASSERT_TRUE(big.valid());
    // 2^1048575 has one bit more than its exponent, and all bits below the top one are zero, which
    // gives the negative fraction width.
    EXPECT_EQ(std::make_pair(1048576, -1048575), big->getBitWidths());
    // A zero mantissa makes the exponent irrelevant, so the range limit does not apply to it.
    EXPECT_EQ(NumberValue::get(0, ctx).get_ptr(), number("0x0p+99999999").get_ptr());
}

TEST_F(Numbers, DoublesRoundTripAndMatchStrtod) {
    // A fixed seed, so that each run tests the same values.
    std::mt19937_64 random(20240611);
    std::vector<double> values = {0.1,   -0.1,   DBL_MIN,      DBL_TRUE_MIN,  -DBL_TRUE_MIN, DBL_MAX, -DBL_MAX,
                                  1e300, 1e-300, 2147483648.0, -2147483649.0, 4294967296.5,  1.0 / 3};
    while (values.size() < 2000) {
        // The 64 bits are used twice. As a bit pattern they reach every magnitude, subnormals
        // included, with infinities and NaN filtered out. Their low half as a 32-bit integer gives
        // values for the decimal form.
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) values.push_back(d);
        values.push_back(static_cast<double>(static_cast<std::int32_t>(bits)));
    }
    for (double d : values) {
        auto value = NumberValue::get(d, ctx);
        const std::string text = value->toString();
        if (d == std::trunc(d) && d >= INT_MIN && d <= INT_MAX) {
            EXPECT_EQ(std::to_string(static_cast<int>(d)), text);
        } else {
            char* end = nullptr;
            // strtod reads hexadecimal floating text and so checks the printer independently of
            // the parser here. The comparison is exact on purpose.
            EXPECT_EQ(d, std::strtod(text.c_str(), &end)) << text;
            EXPECT_EQ('\0', *end) << text;
        }
        EXPECT_EQ(value.get_ptr(), number(text).get_ptr()) << text;
        EXPECT_EQ(d, value->toDouble());
    }
}

TEST_F(Numbers, WideValuesRoundTripAndMatchMpfr) {
    gmp_randstate_t state;
    gmp_randinit_mt(state);
    gmp_randseed_ui(state, 77);
    for (int i = 0; i < 500; ++i) {
        Mpz z;
        // Between 1 and 500 random bits.
        mpz_urandomb(z.value, state, 1 + gmp_urandomm_ui(state, 500));
        if (i % 2) mpz_neg(z.value, z.value);
        // Ranges from -200 to 499. A negative count scales the integer up instead of adding
        // fraction bits.
        const int fractionBits = static_cast<int>(gmp_urandomm_ui(state, 700)) - 200;
        auto value = NumberValue::fromMPZ(z.value, fractionBits, ctx);

        Mpfr reference(kReferencePrecision);
        mpfr_set_z(reference.value, z.value, MPFR_RNDN);
        // Divides by 2^fractionBits, or multiplies when the count is negative. Only the exponent
        // changes, so the reference stays exact.
        mpfr_div_2si(reference.value, reference.value, fractionBits, MPFR_RNDN);
        const std::string text = value->toString();
        expectMpfrReads(text, reference.value);
        EXPECT_EQ(value.get_ptr(), number(text).get_ptr()) << text;
    }
    gmp_randclear(state);

    // Wider than the default precision: printed in full, read back rounded.
    Mpz wide = mpzOf(("1" + std::string(200, '0') + "1").c_str(), 16);  // 805 bits, odd
    auto value = NumberValue::get(wide.value, ctx);
    Mpfr reference(kReferencePrecision);
    mpfr_set_z(reference.value, wide.value, MPFR_RNDN);
    expectMpfrReads(value->toString(), reference.value);
    // Reading rounds to the default precision, so the reference is rounded the same way. The final
    // 1 bit falls away and 2^804 remains.
    Mpfr rounded(NumberValue::kDefaultPrecision);
    mpfr_set_z(rounded.value, wide.value, MPFR_RNDN);
    expectMpfrReads(number(value->toString())->toString(), rounded.value);
}

TEST_F(Numbers, EqualValuesAreOneObjectWhateverTheirSource) {
    Mpz five = mpzOf("5");
    mpf_t f;
    mpf_init2(f, 200);
    mpf_set_ui(f, 5);
    // Keeps the object alive, since the raw pointer below is compared with each later result.
    auto held = NumberValue::get(5, ctx);
    const Value* expected = held.get_ptr();
    EXPECT_EQ(expected, NumberValue::get(five.value, ctx).get_ptr());
    EXPECT_EQ(expected, NumberValue::fromMPZ(five.value, 0, ctx).get_ptr());
    // The second argument is a count of fraction bits: 40 / 2^3 is 5, and so is 80 / 2^4.
    EXPECT_EQ(expected, NumberValue::fromInt64(40, 3, ctx).get_ptr());
    EXPECT_EQ(expected, NumberValue::fromUInt64(80, 4, ctx).get_ptr());
    EXPECT_EQ(expected, NumberValue::get(f, ctx).get_ptr());
    mpf_clear(f);
    EXPECT_EQ(NumberValue::get(-0.375, ctx).get_ptr(), NumberValue::fromInt64(-3, 3, ctx).get_ptr());
    // 2^63 fits the unsigned 64-bit type but not the signed one, so it must not pass through a
    // signed conversion.
    EXPECT_EQ(NumberValue::get(std::ldexp(1.0, 63), ctx).get_ptr(),
              NumberValue::fromUInt64(std::uint64_t(1) << 63, 0, ctx).get_ptr());
}

TEST_F(Numbers, BigFloatsAreTakenExactly) {
    mpf_t third;
    mpf_init2(third, 300);
    mpf_set_ui(third, 1);
    // One third has no finite binary form, so the quotient fills the whole width of the big float.
    mpf_div_ui(third, third, 3);
    auto value = NumberValue::get(third, ctx);
    // Wider than the 300 bits asked for, because mpf_init2 sets a minimum and the stored fraction
    // may be longer.
    Mpfr reference(4096);
    mpfr_set_f(reference.value, third, MPFR_RNDN);
    expectMpfrReads(value->toString(), reference.value);
    mpf_clear(third);
}

TEST_F(Numbers, Conversions) {
    auto v = [&](double d) { return NumberValue::get(d, ctx); };
    EXPECT_TRUE(v(3)->isInt());
    EXPECT_FALSE(v(3.5)->isInt());
    // 2^31 is whole but one too large for int: isInt() asks for the range, isInteger() for
    // wholeness alone.
    EXPECT_FALSE(v(2147483648.0)->isInt());
    EXPECT_TRUE(v(2147483648.0)->isInteger());
    EXPECT_FALSE(v(HUGE_VAL)->isInteger());
    EXPECT_TRUE(v(-HUGE_VAL)->isNegative());
    EXPECT_FALSE(v(std::nan(""))->isNegative());

    EXPECT_EQ(-2, v(-2.75)->toInt());
    EXPECT_EQ(2, v(2.75)->toInt());
    // Finite values outside the int range stop at its limits, but the infinities give 1 and -1 and
    // NaN gives 0. Callers can't treat infinity as a very large number here.
    EXPECT_EQ(INT_MAX, v(1e20)->toInt());
    EXPECT_EQ(INT_MIN, v(-1e20)->toInt());
    EXPECT_EQ(1, v(HUGE_VAL)->toInt());
    EXPECT_EQ(-1, v(-HUGE_VAL)->toInt());
    EXPECT_EQ(0, v(std::nan(""))->toInt());
    EXPECT_TRUE(std::isnan(v(std::nan(""))->toDouble()));

    // Toward zero, not to nearest: 2^55 - 1 lies closer to 2^55.
    Mpz z = mpzOf("36028797018963967");
    // The integer has 55 bits and a double holds 53, so the low two bits, worth 3, are cut off.
    // Rounding to nearest would give ...968.
    EXPECT_EQ(36028797018963964.0, NumberValue::get(z.value, ctx)->toDouble());
    mpz_neg(z.value, z.value);
    EXPECT_EQ(-36028797018963964.0, NumberValue::get(z.value, ctx)->toDouble());
}

TEST_F(Numbers, ScaledIntegersRoundHalfAwayFromZero) {
    struct Case {
        double value;
        int scale;
        long expected;
    };
    // The result is value * 2^scale, rounded with ties away from zero. -0.375 at scale 2 is -1.5
    // and becomes -2, 40 at scale -4 is 2.5 and becomes 3, and 0.125 at scale 1 is 0.25 and
    // becomes 0.
    const Case cases[] = {
        {2.5, 0, 3},    {-2.5, 0, -3},     {2.4999, 0, 2}, {0.25, 1, 1}, {-0.25, 1, -1}, {0.125, 1, 0},
        {0.375, 1, 1},  {-0.375, 2, -2},   {3, 4, 48},     {48, -4, 3},  {40, -4, 3},    {-40, -4, -3},
        {1e-300, 0, 0}, {0.5, -100000, 0}, {7, 0, 7},      {0, 5, 0},
    };
    for (const Case& c : cases) {
        Mpz result;
        auto value = NumberValue::get(c.value, ctx);
        value->toScaledMPZ(result.value, c.scale);
        EXPECT_EQ(0, mpz_cmp_si(result.value, c.expected)) << c.value << " " << c.scale;
        EXPECT_EQ(c.expected, value->toInt64(c.scale)) << c.value << " " << c.scale;
    }
    EXPECT_EQ(INT64_MAX, NumberValue::get(1e30, ctx)->toInt64(0));
    // -2^70 lies below the range and stops at the limit, whereas -2^63 in the next line is exactly
    // the limit.
    EXPECT_EQ(INT64_MIN, NumberValue::get(-1.0, ctx)->toInt64(70));
    EXPECT_EQ(INT64_MIN, NumberValue::get(-1.0, ctx)->toInt64(63));
}

TEST_F(Numbers, UpscaledIntegersAreExact) {
    Mpz z;
    auto five = NumberValue::get(5, ctx);
    // The value equals z / 2^s, with s returned. Passing true asks for the smallest s, which is 0
    // for a whole number; without it 5 is shifted up by the default precision.
    EXPECT_EQ(0, five->toUpscaledMPZ(z.value, true));
    EXPECT_EQ(0, mpz_cmp_ui(z.value, 5));
    EXPECT_EQ(static_cast<int>(NumberValue::kDefaultPrecision), five->toUpscaledMPZ(z.value));
    Mpz expected;
    mpz_set_ui(expected.value, 5);
    mpz_mul_2exp(expected.value, expected.value, NumberValue::kDefaultPrecision);
    EXPECT_EQ(0, mpz_cmp(z.value, expected.value));

    // Zero returns a shift of 0 even without the flag.
    EXPECT_EQ(0, NumberValue::get(0, ctx)->toUpscaledMPZ(z.value));
    EXPECT_EQ(0, mpz_sgn(z.value));
    // -0.625 is -5/8, so z is -5 and s is 3.
    EXPECT_EQ(3, NumberValue::get(-0.625, ctx)->toUpscaledMPZ(z.value, true));
    EXPECT_EQ(0, mpz_cmp_si(z.value, -5));

    // A number below 2^-precision still comes out exact: 2^-600 made at
    // precision 1 gives z = 1, s = 600.
    Mpz one = mpzOf("1");
    auto tiny = NumberValue::fromMPZ(one.value, 600, ctx);
    EXPECT_EQ(600, tiny->toUpscaledMPZ(z.value));
    EXPECT_EQ(0, mpz_cmp_ui(z.value, 1));
}

TEST_F(Numbers, BitWidths) {
    struct Case {
        double value;
        int integerBits;
        int fractionBits;
    };
    // The first number is the position of the highest set bit, counted from 1 for the units bit,
    // plus one for the sign of a negative number: -4 has magnitude 100 in binary, so 3 + 1. The
    // second is the position of the lowest set bit after the point, negative for trailing zeros:
    // 1024 gives -10. In 0.1 the highest bit is 2^-4 and the lowest 2^-55. Zero is fixed at 1 and
    // 0.
    const Case cases[] = {
        {0, 1, 0},     {0.25, -1, 2}, {1024, 11, -10}, {-5, 4, 0},  {8, 4, -3},     {1, 1, 0},     {-1, 2, 0},
        {-0.75, 1, 2}, {5.5, 3, 1},   {-4, 4, -2},     {255, 8, 0}, {-256, 10, -8}, {0.1, -3, 55},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::make_pair(c.integerBits, c.fractionBits), NumberValue::get(c.value, ctx)->getBitWidths())
            << c.value;
}

TEST_F(Numbers, SpecialsSortAfterAllFiniteNumbers) {
    DeepValueCmp less;
    auto minusInf = NumberValue::get(-HUGE_VAL, ctx);
    auto nan = NumberValue::get(std::nan(""), ctx);
    auto plusInf = NumberValue::get(HUGE_VAL, ctx);
    auto huge = NumberValue::get(DBL_MAX, ctx);
    // The least finite number, not one close to zero.
    auto tiny = NumberValue::get(-DBL_MAX, ctx);
    EXPECT_TRUE(less(tiny, huge));
    // Differs from numeric order: even minus infinity comes after DBL_MAX. NaN needs a fixed place
    // among the specials, as a sorted container relies on a strict order.
    EXPECT_TRUE(less(huge, minusInf));
    EXPECT_TRUE(less(minusInf, nan));
    EXPECT_TRUE(less(nan, plusInf));
    EXPECT_FALSE(less(plusInf, nan));
}

}  // namespace
}  // namespace fsdk
