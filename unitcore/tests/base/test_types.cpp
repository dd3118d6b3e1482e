// Number formats: the format arithmetic holds every exact result, the
// shorthands and truncations give the formats their definitions name, and
// each format exists once.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "support.h"
#include "unitcore/types.h"

namespace {

using uctest::Mpq;
using uctest::Mpz;

// The (width, fraction, signedness) triple that labels a failing case in the expectation messages.
std::string text(const FixedPoint& f) {
    std::ostringstream os;
    os << "(" << f.width() << ", " << f.fraction() << ", " << (f.sign() ? "signed" : "unsigned") << ")";
    return os.str();
}

// The smallest and largest value of a format, as exact rationals.
void extremes(const FixedPoint& f, mpq_ptr low, mpq_ptr high) {
    // Starts with the largest integer of the width: an 8-bit format gives 255 unsigned, 127
    // signed, where one bit goes to the sign.
    Mpz n;
    mpz_ui_pow_ui(n.value, 2, static_cast<unsigned long>(f.sign() ? f.width() - 1 : f.width()));
    mpz_sub_ui(n.value, n.value, 1);
    mpq_set_z(high, n.value);
    if (f.sign()) {
        // The two's complement minimum lies one further from zero than the maximum: for 8 signed
        // bits, 127 becomes 128, then -128.
        mpz_add_ui(n.value, n.value, 1);
        mpz_neg(n.value, n.value);
        mpq_set_z(low, n.value);
    } else {
        mpq_set_ui(low, 0, 1);
    }
    // Both bounds were set as plain integers and are now scaled by 2^-fraction. A negative
    // fraction makes the format coarser than integers, so (3, -2, unsigned) has the largest value
    // 7 * 4 = 28.
    for (mpq_ptr q : {low, high}) {
        if (f.fraction() >= 0)
            mpq_div_2exp(q, q, static_cast<mp_bitcnt_t>(f.fraction()));
        else
            mpq_mul_2exp(q, q, static_cast<mp_bitcnt_t>(-f.fraction()));
    }
}

// Is q a value of the format: on its grid and in its range?
bool holds(const FixedPoint& f, mpq_srcptr q) {
    // Multiplying by 2^fraction turns grid points into integers, and GMP keeps the quotient in
    // lowest terms, so a denominator other than 1 means q is off the grid. With fraction 8, 3/512
    // becomes 3/2 and is refused.
    Mpq scaled, low, high;
    if (f.fraction() >= 0)
        mpq_mul_2exp(scaled.value, q, static_cast<mp_bitcnt_t>(f.fraction()));
    else
        mpq_div_2exp(scaled.value, q, static_cast<mp_bitcnt_t>(-f.fraction()));
    if (mpz_cmp_ui(mpq_denref(scaled.value), 1) != 0) return false;
    extremes(f, low.value, high.value);
    return mpq_cmp(q, low.value) >= 0 && mpq_cmp(q, high.value) <= 0;
}

// Widths run from 1 to 130 and fractions from -8 to w + 8, so the binary point may also lie
// outside the bits, on either side.
FixedPoint randomFormat(std::mt19937_64& rng) {
    const int w = 1 + static_cast<int>(rng() % 130);
    const int f = static_cast<int>(rng() % static_cast<unsigned>(w + 17)) - 8;
    return FixedPoint(w, f, rng() % 2 == 0);
}

}  // namespace

TEST(FixedPointFormats, SumsAndProductsOfTheExtremesFit) {
    // The fixed seed repeats the same formats on every run, so a failure can be reproduced.
    std::mt19937_64 rng(5);
    for (int i = 0; i < 3000; ++i) {
        const FixedPoint a = randomFormat(rng), b = randomFormat(rng);
        const FixedPoint& sum = *FixedPoint::add(a, b);
        const FixedPoint& product = *FixedPoint::mul(a, b);
        EXPECT_EQ(a.sign() || b.sign(), sum.sign());
        EXPECT_EQ(a.sign() || b.sign(), product.sign());
        Mpq aLow, aHigh, bLow, bHigh, r;
        extremes(a, aLow.value, aHigh.value);
        extremes(b, bLow.value, bHigh.value);
        // A sum or product over two ranges takes its extremes at the corners, so four pairs cover
        // the range, including low times low: -128 * -128 = 16384 needs the 16 signed bits.
        // Formats wider than necessary would pass here too; the table below pins the exact ones.
        for (mpq_ptr x : {aLow.value, aHigh.value})
            for (mpq_ptr y : {bLow.value, bHigh.value}) {
                mpq_add(r.value, x, y);
                EXPECT_TRUE(holds(sum, r.value)) << text(a) << " + " << text(b) << " -> " << text(sum);
                mpq_mul(r.value, x, y);
                EXPECT_TRUE(holds(product, r.value)) << text(a) << " * " << text(b) << " -> " << text(product);
            }
    }
}

TEST(FixedPointFormats, ArithmeticTable) {
    struct Case {
        FixedPoint a, b, sum, product;
    };
    // For a sum, the larger count of integer bits plus one carry bit joins the finer fraction.
    // (16, 15, signed) + (8, 0, unsigned) has 1 and 8 + 1 integer bits: 9 + 1 + 15 = 25. Product
    // widths and fractions add: 4 + 3 = 7 and 6 - 2 = 4 in the fifth row.
    const Case cases[] = {
        {{8, 0, false}, {8, 0, false}, {9, 0, false}, {16, 0, false}},
        {{8, 0, true}, {8, 0, true}, {9, 0, true}, {16, 0, true}},
        // An unsigned operand of a signed sum counts one integer bit more.
        {{8, 0, true}, {8, 0, false}, {10, 0, true}, {16, 0, true}},
        {{16, 15, true}, {8, 0, false}, {25, 15, true}, {24, 15, true}},
        {{4, 6, false}, {3, -2, false}, {12, 6, false}, {7, 4, false}},
        {{1, 0, false}, {1, 0, false}, {2, 0, false}, {2, 0, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.sum, *FixedPoint::add(c.a, c.b)) << text(c.a) << " + " << text(c.b);
        EXPECT_EQ(c.sum, *FixedPoint::add(c.b, c.a)) << text(c.b) << " + " << text(c.a);
        EXPECT_EQ(c.product, *FixedPoint::mul(c.a, c.b)) << text(c.a) << " * " << text(c.b);
    }
}

TEST(FixedPointFormats, Truncation) {
    struct Case {
        FixedPoint in;
        int type, n;
        FixedPoint out;
    };
    // Type 0 drops n low bits, and none for n <= 0. Type 1 takes n as the weight of the lowest bit
    // to keep and so drops fraction + n bits if that is positive: (16, -3) with n = 5 loses 2 bits
    // and becomes (14, -5).
    const Case cases[] = {
        {{16, 8, true}, 0, 3, {13, 5, true}},     {{16, 8, false}, 0, 0, {16, 8, false}},
        {{16, 8, false}, 0, -2, {16, 8, false}},  {{16, 8, true}, 1, -4, {12, 4, true}},  // lowest bit to weight 2^-4
        {{16, 8, true}, 1, 2, {6, -2, true}},                                             // to weight 2^2
        {{16, 8, true}, 1, -8, {16, 8, true}},                                            // already there
        {{16, 8, true}, 1, -12, {16, 8, true}},                                           // finer than the format
        {{16, -3, false}, 1, 0, {16, -3, false}}, {{16, -3, false}, 1, 5, {14, -5, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, *FixedPoint::trunc(c.in, c.type, c.n)) << text(c.in) << " type " << c.type << " n " << c.n;
    // Dropping all 4 bits would leave no format, and a type other than 0 or 1 is refused.
    EXPECT_THROW(FixedPoint::trunc(FixedPoint(4, 0, false), 0, 4), unitcore::AssertionFailure);
    EXPECT_THROW(FixedPoint::trunc(FixedPoint(4, 0, false), 2, 1), unitcore::AssertionFailure);
}

TEST(NumberFormats, ShorthandsAndSharedInstances) {
    EXPECT_EQ(FixedPoint(8, 0, false), *Unsigned(8));
    EXPECT_EQ(FixedPoint(8, 0, true), *Signed(8));
    EXPECT_EQ(FixedPoint(5, 5, false), *Fraction(5));
    // Fraction counts the sign within its width, while SignedFraction adds a bit for it: 5 against
    // 6 bits for the same 5 fraction bits.
    EXPECT_EQ(FixedPoint(5, 5, true), *Fraction(5, true));
    EXPECT_EQ(FixedPoint(6, 5, true), *SignedFraction(5));
    EXPECT_EQ(FixedPoint(1, 0, false), *Boolean());
    EXPECT_NE(FixedPoint(8, 0, false), FixedPoint(8, 0, true));
    EXPECT_NE(FixedPoint(8, 1, false), FixedPoint(8, 0, false));

    // From here pointers are compared, not values: equal formats must be the same object, whether
    // they come from get, a shorthand or the arithmetic.
    EXPECT_EQ(Unsigned(8), FixedPoint::get(8, 0, false));
    EXPECT_EQ(FixedPoint::mul(*Signed(4), *Signed(4)), Signed(8));
    EXPECT_EQ(Boolean(), Unsigned(1));
    EXPECT_NE(Unsigned(8), Signed(8));

    const FixedPoint copy = *SignedFraction(7);
    EXPECT_EQ(8, copy.width());
    EXPECT_EQ(1, copy.intBits());

    const FloatingPoint* single = FloatingPoint::get(8, 23);
    const FPLib* internal = FPLib::get(8, 23);
    EXPECT_EQ(single, FloatingPoint::get(8, 23));
    EXPECT_EQ(internal, FPLib::get(8, 23));
    // Equal exponent and fraction widths must not make the two kinds share one instance. Their
    // widths differ as well: 1 + 8 + 23 = 32 bits against 34.
    EXPECT_NE(static_cast<const Type*>(single), static_cast<const Type*>(internal));
    EXPECT_EQ(32, single->width());
    EXPECT_EQ(34, internal->width());
    EXPECT_EQ(8, internal->exp());
    EXPECT_EQ(23, internal->frac());
    EXPECT_EQ(64, FloatingPoint::get(11, 52)->width());
    // An FPLib format is a floating-point one, which the packing predicates rely on.
    EXPECT_NE(nullptr, dynamic_cast<const FloatingPoint*>(static_cast<const Type*>(internal)));
    EXPECT_EQ(nullptr, dynamic_cast<const FPLib*>(static_cast<const Type*>(single)));

    // A zero width, exponent or fraction is refused on request, before a format is handed out.
    EXPECT_THROW(FixedPoint::get(0, 0, false), unitcore::AssertionFailure);
    EXPECT_THROW(FloatingPoint::get(0, 23), unitcore::AssertionFailure);
    EXPECT_THROW(FPLib::get(8, 0), unitcore::AssertionFailure);
}

TEST(NumberFormats, PortListsKeepEntityOrder) {
    PortSpecList inputs;
    inputs.push_back(PortSpec("x", FloatingPoint::get(8, 23)));
    inputs.push_back(PortSpec("y", Unsigned(4)));
    // An ASSERT, since the indexing below needs both entries to exist.
    ASSERT_EQ(2u, inputs.size());
    EXPECT_EQ("x", inputs[0].getName());
    EXPECT_EQ(32, inputs[0].getType()->width());
    // Comparing pointers suffices because the list hands back the shared instance it was given.
    EXPECT_EQ(Unsigned(4), inputs[1].getType());
}
