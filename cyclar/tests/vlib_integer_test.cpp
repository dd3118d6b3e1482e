// Wide integers checked against GMP on random operands of 1 to 300 bits, and
// the unknown-bit and state rules on tables of cases.
#include "cyclar/vlib_integer.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <testsupport/gmp.h>

namespace {

using testsupport::hexOf;
using testsupport::Mpz;

// The value bits of v as a non-negative number.
Mpz toMpz(const VLIB_UINTEGER& v)
{
    // Only the value bits are read here. Bits marked unknown and whole-value states take no part,
    // so a test that cares about them has to ask v itself.
    std::vector<uint32_t> words(v.word_count());
    for (int i = 0; i < v.word_count(); ++i)
        words[i] = v.get_word(i);
    Mpz r;
    // The arguments after the count mean least significant word first, four bytes a word, host
    // byte order and no skipped bits. Word 0 therefore supplies bits 0 to 31 and word 1 bits 32 to
    // 63, the order in which fromMpz exports them again.
    mpz_import(r.value, words.size(), -1, sizeof(uint32_t), 0, 0, words.data());
    return r;
}

// The value bits of v read as a two's-complement number of its width.
Mpz toSignedMpz(const VLIB_UINTEGER& v)
{
    // Starts from the unsigned reading and subtracts 2^width when the top bit is set. With 8 bits,
    // 0xFF reads as 255, bit 7 is set, and 255 - 256 gives -1, while 0x7F stays 127.
    Mpz r = toMpz(v);
    if (mpz_tstbit(r.value, v.width() - 1)) {
        Mpz m;
        mpz_setbit(m.value, v.width());
        mpz_sub(r.value, r.value, m.value);
    }
    return r;
}

// n modulo 2^width, two's complement for negative n.
VLIB_UINTEGER fromMpz(const Mpz& n, int width)
{
    // The reduction has to come before the export, because mpz_export writes the magnitude and
    // drops the sign. The floor remainder is never negative: -1 at width 8 becomes 255, so its
    // bits are already the two's-complement form.
    Mpz m = n;
    mpz_fdiv_r_2exp(m.value, m.value, width);
    VLIB_UINTEGER v(0u, width);
    size_t count = 0;
    // mpz_export writes only as many words as the number needs, and none for zero. The vector
    // starts at zero so that the higher words copied into v below are zero and not left over.
    std::vector<uint32_t> words(v.word_count() + 1, 0);
    mpz_export(words.data(), &count, -1, sizeof(uint32_t), 0, 0, m.value);
    for (int i = 0; i < v.word_count(); ++i)
        v.set_word(i, words[i]);
    return v;
}

// Source of operands for the randomised tests. Each test builds its own with a fixed seed, so a
// failing round comes back on the next run with the same standard library; the distributions may
// draw differently under another one.
class Random {
public:
    explicit Random(unsigned seed) : gen_(seed) {}
    int width(int lo = 1, int hi = 300) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    // Random bits with a bias towards all-zero and all-one words, where carries
    // and borrows are found.
    Mpz bits(int width)
    {
        Mpz r;
        // Builds the number in whole 32-bit pieces from the low end, which can overshoot the
        // width. For width 40 two pieces give 64 bits and the final reduction keeps the low 40.
        for (int pos = 0; pos < width; pos += 32) {
            uint32_t w;
            // One draw in six gives an all-zero word and one in six an all-one word; the other
            // four take random bits.
            switch (std::uniform_int_distribution<int>(0, 5)(gen_)) {
            case 0: w = 0; break;
            case 1: w = ~0u; break;
            default: w = static_cast<uint32_t>(gen_()); break;
            }
            Mpz t;
            mpz_set_ui(t.value, w);
            mpz_mul_2exp(t.value, t.value, pos);
            mpz_ior(r.value, r.value, t.value);
        }
        mpz_fdiv_r_2exp(r.value, r.value, width);
        return r;
    }
    VLIB_UINTEGER value(int width) { return fromMpz(bits(width), width); }
    // Draws from 0 to n - 1. n must be at least 1, since the distribution needs its lower bound
    // not to exceed its upper one.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }

private:
    std::mt19937 gen_;
};

// Zero counts as one bit, because a width in these tests is never below 1. The sign of n is
// ignored, so signedBitLength uses it for positive numbers only.
int bitLength(const Mpz& n)
{
    return mpz_sgn(n.value) == 0 ? 1 : static_cast<int>(mpz_sizeinbase(n.value, 2));
}

// Width of the two's-complement form of n with one sign bit.
int signedBitLength(const Mpz& n)
{
    if (mpz_sgn(n.value) == 0)
        return 1;
    // A positive number needs a clear sign bit above its highest set bit: 127 has 7 bits and needs
    // 8, 128 has 8 and needs 9.
    if (mpz_sgn(n.value) > 0)
        return bitLength(n) + 1;
    // For a negative n the complement -n - 1 has the same number of bits below the sign. -128
    // gives 127, 7 bits plus the sign, so 8. -1 gives 0, which must count as no bits here and not
    // as the one bitLength would return, so the answer is 1.
    Mpz m;
    mpz_com(m.value, n.value);  // -n - 1
    return (mpz_sgn(m.value) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(m.value, 2))) + 1;
}

// Rounds in each of the four tests against GMP. The truth-table test further down checks bit by
// bit and runs fewer.
constexpr int kRounds = 3000;

// Besides the values this pins the width of each result: a + b grows when a carry needs it, a - b
// and the in-place forms keep the left operand's width, and a * b takes the sum of both widths.
TEST(VlibAgainstGmp, UnsignedArithmeticIsExact)
{
    Random rnd(11);
    for (int round = 0; round < kRounds; ++round) {
        int wa = rnd.width(), wb = rnd.width();
        VLIB_UINTEGER a = rnd.value(wa), b = rnd.value(wb);
        Mpz ma = toMpz(a), mb = toMpz(b), want;
        // Adds the widths and operands to every failure reported in this round, which is enough to
        // rebuild the case by hand.
        SCOPED_TRACE("wa=" + std::to_string(wa) + " wb=" + std::to_string(wb) + " a=" + hexOf(ma) + " b=" + hexOf(mb));

        VLIB_UINTEGER sum = a + b;
        mpz_add(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toMpz(sum)), hexOf(want));
        // The sum is as wide as the wider operand unless the exact result needs more. 255 + 1 in 8
        // bits gives 256 and 9 bits, whereas 15 + 1 stays at 8.
        EXPECT_EQ(sum.width(), std::max({wa, wb, bitLength(want)}));

        VLIB_UINTEGER diff = a - b;
        mpz_sub(want.value, ma.value, mb.value);
        // A negative difference wraps at the left operand's width, also when b is the wider one. 3
        // - 5 with wa = 8 is -2, which becomes 254.
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(diff.width(), wa);
        EXPECT_EQ(hexOf(toMpz(diff)), hexOf(want));

        VLIB_UINTEGER prod = a * b;
        mpz_mul(want.value, ma.value, mb.value);
        // The product is compared without reduction, because (2^wa - 1) * (2^wb - 1) is always
        // below 2^(wa + wb).
        EXPECT_EQ(prod.width(), wa + wb);
        EXPECT_EQ(hexOf(toMpz(prod)), hexOf(want));

        VLIB_UINTEGER acc(a);
        acc += b;
        mpz_add(want.value, ma.value, mb.value);
        // Unlike a + b, the in-place sum drops the carry: 255 += 1 in 8 bits gives 0 and the width
        // stays 8.
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(acc.width(), wa);
        EXPECT_EQ(hexOf(toMpz(acc)), hexOf(want));

        VLIB_UINTEGER inc(a);
        ++inc;
        mpz_add_ui(want.value, ma.value, 1);
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(hexOf(toMpz(inc)), hexOf(want));

        VLIB_UINTEGER inv = ~a;
        // mpz_com yields -a - 1, and the reduction turns that into 2^wa - 1 - a. For 5 in 8 bits
        // that is -6, then 250.
        mpz_com(want.value, ma.value);
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(hexOf(toMpz(inv)), hexOf(want));

        // Operands of different widths compare by value, so a 5 in 3 bits equals a 5 in 200 bits.
        int cmp = mpz_cmp(ma.value, mb.value);
        EXPECT_EQ(a < b, cmp < 0);
        EXPECT_EQ(a > b, cmp > 0);
        EXPECT_EQ(a <= b, cmp <= 0);
        EXPECT_EQ(a >= b, cmp >= 0);
        EXPECT_EQ(a == b, cmp == 0);
    }
}

TEST(VlibAgainstGmp, LogicAndShiftsAreExact)
{
    Random rnd(12);
    for (int round = 0; round < kRounds; ++round) {
        int wa = rnd.width(), wb = rnd.width();
        VLIB_UINTEGER a = rnd.value(wa), b = rnd.value(wb);
        Mpz ma = toMpz(a), mb = toMpz(b), want;
        SCOPED_TRACE("wa=" + std::to_string(wa) + " wb=" + std::to_string(wb) + " a=" + hexOf(ma) + " b=" + hexOf(mb));

        mpz_and(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toMpz(a & b)), hexOf(want));
        // The narrower operand is extended with zeros, so the result has the wider width even for
        // AND, where the upper bits come out as 0.
        EXPECT_EQ((a & b).width(), std::max(wa, wb));
        mpz_ior(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toMpz(a | b)), hexOf(want));
        mpz_xor(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toMpz(a ^ b)), hexOf(want));

        VLIB_UINTEGER andIn(a), orIn(a);
        andIn &= b;
        orIn |= b;
        Mpz bcut = mb;
        // The in-place forms keep the width of a, so b is cut to it for the expected value. This
        // matters for OR: 0x1F into a 4-bit value must not bring in bit 4.
        mpz_fdiv_r_2exp(bcut.value, bcut.value, wa);
        mpz_and(want.value, ma.value, bcut.value);
        EXPECT_EQ(hexOf(toMpz(andIn)), hexOf(want));
        mpz_ior(want.value, ma.value, bcut.value);
        EXPECT_EQ(hexOf(toMpz(orIn)), hexOf(want));

        // n runs from 0 to 2 * wa + 1, which covers no shift, a shift by exactly the width and
        // shifts well past it.
        int n = rnd.below(2 * wa + 2);
        mpz_mul_2exp(want.value, ma.value, n);
        VLIB_UINTEGER up = a << n;
        // The shift into a new value widens it by n and loses nothing. The in-place form checked
        // next keeps wa bits, so its expected value is the same number reduced once more; want
        // must still hold the full shift at that point.
        EXPECT_EQ(up.width(), wa + n);
        EXPECT_EQ(hexOf(toMpz(up)), hexOf(want));
        VLIB_UINTEGER upIn(a);
        upIn <<= n;
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(upIn.width(), wa);
        EXPECT_EQ(hexOf(toMpz(upIn)), hexOf(want));

        mpz_fdiv_q_2exp(want.value, ma.value, n);
        VLIB_UINTEGER down = a >> n;
        // A right shift into a new value gives up n bits of width but never goes below 1. The
        // in-place form keeps the width and fills with zeros, while the number is the same for
        // both.
        EXPECT_EQ(down.width(), std::max(wa - n, 1));
        EXPECT_EQ(hexOf(toMpz(down)), hexOf(want));
        VLIB_UINTEGER downIn(a);
        downIn >>= n;
        EXPECT_EQ(downIn.width(), wa);
        EXPECT_EQ(hexOf(toMpz(downIn)), hexOf(want));

        int w = rnd.width();
        VLIB_UINTEGER r(a);
        r.resize(w);
        // Resizing cuts high bits or adds zeros. The expected value is used again below, because
        // assigning to a value of width w must give the same bits: assignment keeps the width of
        // its target.
        mpz_fdiv_r_2exp(want.value, ma.value, w);
        EXPECT_EQ(r.width(), w);
        EXPECT_EQ(hexOf(toMpz(r)), hexOf(want));

        VLIB_UINTEGER assigned(0u, w);
        assigned = a;
        EXPECT_EQ(assigned.width(), w);
        EXPECT_EQ(hexOf(toMpz(assigned)), hexOf(want));
    }
}

TEST(VlibAgainstGmp, SignedArithmeticIsExact)
{
    Random rnd(13);
    for (int round = 0; round < kRounds; ++round) {
        int wa = rnd.width(), wb = rnd.width();
        // The constructor keeps the bits and changes only how they are read, so 0xFF in 8 bits
        // becomes -1. The operands are therefore spread over both signs.
        VLIB_SINTEGER a(rnd.value(wa)), b(rnd.value(wb));
        Mpz ma = toSignedMpz(a), mb = toSignedMpz(b), want;
        SCOPED_TRACE("wa=" + std::to_string(wa) + " wb=" + std::to_string(wb) + " a=" + hexOf(ma) + " b=" + hexOf(mb));

        VLIB_SINTEGER sum = a + b;
        mpz_add(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toSignedMpz(sum)), hexOf(want));
        // The exact width of a signed sum is left open here: it must hold the result, reach the
        // wider operand and exceed that by at most one bit.
        EXPECT_GE(sum.width(), std::max(wa, wb));
        EXPECT_GE(sum.width(), signedBitLength(want));
        EXPECT_LE(sum.width(), std::max(wa, wb) + 1);

        VLIB_SINTEGER diff = a - b;
        mpz_sub(want.value, ma.value, mb.value);
        EXPECT_EQ(hexOf(toSignedMpz(diff)), hexOf(want));
        EXPECT_GE(diff.width(), signedBitLength(want));
        EXPECT_LE(diff.width(), std::max(wa, wb) + 1);

        VLIB_SINTEGER prod = a * b;
        mpz_mul(want.value, ma.value, mb.value);
        // Both widths together are just enough in the worst case. -128 * -128 is 16384, which
        // takes 15 bits and a sign bit, so 16.
        EXPECT_EQ(prod.width(), wa + wb);
        EXPECT_EQ(hexOf(toSignedMpz(prod)), hexOf(want));

        VLIB_UINTEGER u = rnd.value(wb);
        Mpz mu = toMpz(u);
        // The unsigned operand keeps its meaning in a mixed sum: an 8-bit 0xFF adds 255 and not
        // -1.
        VLIB_SINTEGER mixed = a + u;
        mpz_add(want.value, ma.value, mu.value);
        EXPECT_EQ(hexOf(toSignedMpz(mixed)), hexOf(want));
        EXPECT_GE(mixed.width(), signedBitLength(want));

        int cmp = mpz_cmp(ma.value, mb.value);
        EXPECT_EQ(a < b, cmp < 0);
        EXPECT_EQ(a > b, cmp > 0);
        EXPECT_EQ(a <= b, cmp <= 0);
        EXPECT_EQ(a >= b, cmp >= 0);
        EXPECT_EQ(a == b, cmp == 0);

        // Shifts up to wa + 2 are drawn, so the value is also shifted out completely, which leaves
        // 0 for a positive number and -1 for a negative one.
        int n = rnd.below(wa + 3);
        VLIB_SINTEGER sh(a);
        sh >>= n;
        mpz_fdiv_q_2exp(want.value, ma.value, n);  // floor division is the arithmetic shift
        EXPECT_EQ(hexOf(toSignedMpz(sh)), hexOf(want));

        int w = rnd.width();
        VLIB_SINTEGER ext(a);
        ext.resize(w);
        VLIB_SINTEGER into(0, w);
        into = a;
        Mpz cut = ma;
        mpz_fdiv_r_2exp(cut.value, cut.value, w);
        // At an equal or greater width both resizing and assignment must extend the sign, so the
        // number is unchanged. Resizing to fewer bits keeps the low w bits, and the result may
        // change sign: 200 bits cut to 8 read whatever bit 7 holds.
        if (w >= wa) {
            EXPECT_EQ(hexOf(toSignedMpz(ext)), hexOf(ma));
            EXPECT_EQ(hexOf(toSignedMpz(into)), hexOf(ma));
        } else {
            EXPECT_EQ(hexOf(toMpz(ext)), hexOf(cut));
        }

        // Negation keeps the width, so the most negative value maps to itself: -(-128) is 128,
        // which in 8 bits is 0x80 again. The comparison is made on the bits for that reason.
        VLIB_SINTEGER neg = -a;
        mpz_neg(want.value, ma.value);
        mpz_fdiv_r_2exp(want.value, want.value, wa);
        EXPECT_EQ(hexOf(toMpz(neg)), hexOf(want));
    }
}

TEST(VlibAgainstGmp, DivisionOfUpTo32Bits)
{
    Random rnd(14);
    for (int round = 0; round < kRounds; ++round) {
        // Widths stop at 32 because wider operands are refused with an exception, which
        // MisuseThrows covers.
        int wa = rnd.width(1, 32), wb = rnd.width(1, 32);
        VLIB_UINTEGER a = rnd.value(wa), b = rnd.value(wb);
        Mpz ma = toMpz(a), mb = toMpz(b), want;
        SCOPED_TRACE("wa=" + std::to_string(wa) + " wb=" + std::to_string(wb) + " a=" + hexOf(ma) + " b=" + hexOf(mb));
        // Division by zero gives an undefined value and does not throw. GMP must not see that
        // divisor, since it would stop the process.
        if (mpz_sgn(mb.value) == 0) {
            EXPECT_TRUE((a / b).is_undefined());
            EXPECT_TRUE((a % b).is_undefined());
        } else {
            mpz_fdiv_q(want.value, ma.value, mb.value);
            EXPECT_EQ(hexOf(toMpz(a / b)), hexOf(want));
            // The quotient cannot exceed a and the remainder is below b, so they take the widths
            // of a and b.
            EXPECT_EQ((a / b).width(), wa);
            mpz_fdiv_r(want.value, ma.value, mb.value);
            EXPECT_EQ(hexOf(toMpz(a % b)), hexOf(want));
            EXPECT_EQ((a % b).width(), wb);
        }

        VLIB_SINTEGER sa(a), sb(b);
        Mpz sma = toSignedMpz(sa), smb = toSignedMpz(sb);
        if (mpz_sgn(smb.value) == 0) {
            EXPECT_TRUE((sa / sb).is_undefined());
            EXPECT_TRUE((sa % sb).is_undefined());
            continue;
        }
        VLIB_SINTEGER q = sa / sb;
        // Signed division truncates towards zero as in C++: -7 / 2 is -3, where floor division
        // would give -4.
        mpz_tdiv_q(want.value, sma.value, smb.value);
        if (signedBitLength(want) > wa) {
            // Only the most negative value divided by -1 overflows.
            EXPECT_TRUE(q.is_undefined());
        } else {
            EXPECT_EQ(q.width(), wa);
            EXPECT_EQ(hexOf(toSignedMpz(q)), hexOf(want));
        }
        VLIB_SINTEGER m = sa % sb;
        mpz_tdiv_r(want.value, sma.value, smb.value);
        EXPECT_EQ(m.width(), wb);
        if (!m.is_undefined())
            EXPECT_EQ(hexOf(toSignedMpz(m)), hexOf(want));
        else
            EXPECT_TRUE(signedBitLength(want) > wb || signedBitLength(sma) > wa || mpz_cmp_si(smb.value, -1) == 0 ||
                        mpz_sgn(smb.value) < 0);
    }
}

// ---------------------------------------------------------------------------
// Edge cases of construction, arithmetic and text.

TEST(VlibEdges, ConstructionAndWidths)
{
    // A width of 0 is raised to 1, and the value is then masked to it: 5 is binary 101, of which
    // bit 0 remains.
    VLIB_UINTEGER a(5u, 0);
    EXPECT_EQ(a.width(), 1);
    EXPECT_EQ(a.low_word(), 1u);
    VLIB_UINTEGER b(0x1FFu, 8);
    EXPECT_EQ(b.low_word(), 0xFFu);

    VLIB_UINTEGER s = VLIB_UINTEGER(0xFFu, 8) + VLIB_UINTEGER(1u, 8);
    EXPECT_EQ(s.width(), 9);
    EXPECT_EQ(s.low_word(), 0x100u);
    // The carry out of a full word has to create a second one: 0xFFFFFFFF + 1 is 33 bits wide,
    // with word 1 holding 1.
    VLIB_UINTEGER big = VLIB_UINTEGER(~0u, 32) + VLIB_UINTEGER(1u, 32);
    EXPECT_EQ(big.width(), 33);
    EXPECT_EQ(big.get_word(1), 1u);
    EXPECT_EQ(big.get_word(0), 0u);
    EXPECT_EQ((VLIB_UINTEGER(0x0Fu, 8) + VLIB_UINTEGER(1u, 8)).width(), 8);

    // The carry has to pass through two all-one words: (FFFFFFFF, FFFFFFFF, 1) + 1, low word
    // first, becomes (0, 0, 2).
    VLIB_UINTEGER w96(~0u, 96);
    w96.set_word(1, ~0u);
    w96.set_word(2, 1u);
    w96 += VLIB_UINTEGER(1u, 32);
    EXPECT_EQ(w96.get_word(2), 2u);
    EXPECT_EQ(w96.get_word(1), 0u);
    EXPECT_EQ(w96.get_word(0), 0u);

    // A short subtrahend must leave the upper words alone when there is no borrow: only the low
    // word changes, from 0x20 to 0x10.
    VLIB_UINTEGER m96(0x20u, 96);
    m96.set_word(1, 1u);
    m96.set_word(2, 1u);
    VLIB_UINTEGER d96 = m96 - VLIB_UINTEGER(0x10u, 8);
    EXPECT_EQ(d96.get_word(0), 0x10u);
    EXPECT_EQ(d96.get_word(1), 1u);
    EXPECT_EQ(d96.get_word(2), 1u);

    // A shift of a 32-bit word by 32 or more is undefined in C++, so shifts by the full width and
    // beyond need a path of their own.
    VLIB_UINTEGER x32(0xDEADBEEFu, 32);
    x32 >>= 32;
    EXPECT_TRUE(x32.is_zero());
    VLIB_UINTEGER y32(0xDEADBEEFu, 32);
    y32 <<= 40;
    EXPECT_TRUE(y32.is_zero());
    VLIB_UINTEGER e8 = VLIB_UINTEGER(0xFFu, 8) >> 10;
    EXPECT_EQ(e8.width(), 1);
    EXPECT_TRUE(e8.is_zero());

    VLIB_UINTEGER p = VLIB_UINTEGER(0xFFFFu, 16) * VLIB_UINTEGER(0xFFFFFFFFu, 48);
    EXPECT_EQ(p.width(), 64);
    // An undefined factor makes the whole product undefined. Its width is still 16 + 16 = 32 bits,
    // hence eight digits.
    VLIB_UINTEGER und(3u, 16);
    und.set_undefined();
    EXPECT_STREQ((und * VLIB_UINTEGER(3u, 16)).to_hex_string(), "XXXXXXXX");
}

TEST(VlibEdges, SignedCases)
{
    struct Case {
        int a, wa, b, wb;
        int sum, sumWidth;
    } sums[] = {
        {127, 8, 1, 8, 128, 9},
        {-128, 8, -128, 8, -256, 9},
        {3, 8, -2, 8, 1, 9},
        {-1, 8, -1, 8, -2, 9},
    };
    for (const Case& c : sums) {
        VLIB_SINTEGER r = VLIB_SINTEGER(c.a, c.wa) + VLIB_SINTEGER(c.b, c.wb);
        EXPECT_EQ(r.width(), c.sumWidth) << c.a << " + " << c.b;
        EXPECT_EQ(r.to_int(), c.sum) << c.a << " + " << c.b;
    }

    // The unsigned operand needs room for a sign bit. 127 + 255 is 382, 9 bits plus the sign, so
    // 10; the second row crosses from 31 to 32 bits, with 2^30 as its sum.
    struct Mixed {
        int a, wa;
        unsigned u;
        int wu;
        int sum, width;
    } mixed[] = {
        {127, 8, 1u, 1, 128, 9},    {(1 << 30) - 1, 31, 1u, 1, 1 << 30, 32},
        {127, 8, 255u, 8, 382, 10}, {-1, 2, 255u, 8, 254, 9},
        {-1, 8, 1u, 1, 0, 9},
    };
    for (const Mixed& c : mixed) {
        VLIB_SINTEGER r = VLIB_SINTEGER(c.a, c.wa) + VLIB_UINTEGER(c.u, c.wu);
        EXPECT_EQ(r.width(), c.width) << c.a << " + " << c.u;
        EXPECT_EQ(r.to_int(), c.sum) << c.a << " + " << c.u;
    }

    EXPECT_TRUE((VLIB_SINTEGER(-128, 8) / VLIB_SINTEGER(-1, 8)).is_undefined());
    EXPECT_EQ((VLIB_SINTEGER(-7, 8) / VLIB_SINTEGER(2, 8)).to_int(), -3);
    // The remainder takes the divisor's width, here 4, and the dividend's sign: -7 = -3 * 2 - 1.
    VLIB_SINTEGER rem = VLIB_SINTEGER(-7, 8) % VLIB_SINTEGER(2, 4);
    EXPECT_EQ(rem.width(), 4);
    EXPECT_EQ(rem.to_int(), -1);

    // A negative 40-bit value with unknown bit 35, assigned into 64 bits.
    VLIB_SINTEGER n40(-5, 40);
    // Bit 3 of word 1 is bit 35. Widening must copy the sign into value bits 40 to 63 but leave
    // the unknown mark on bit 35 alone.
    n40.set_unknown_word(1, 1u << 3);
    VLIB_SINTEGER n64(0, 64);
    n64 = n40;
    EXPECT_TRUE(n64.is_unknown(35));
    EXPECT_EQ(n64.get_unknown_word(1), 1u << 3);
    EXPECT_EQ(n64.get_word(1) >> 8, 0xFFFFFFu);
}

TEST(VlibEdges, MisuseThrows)
{
    VLIB_UINTEGER v(0u, 8);
    // The type thrown is part of what callers rely on: bit access and signed division throw a
    // const char*, unsigned division and remainder a std::string, and a handler for one does not
    // catch the other.
    EXPECT_THROW(v.bit(8), const char*);
    EXPECT_THROW(v.set_bit(-1, 1), const char*);
    // The width decides and not the value: 7 would fit in 3 bits, yet at width 33 the division is
    // refused.
    VLIB_UINTEGER wide(7u, 33);
    EXPECT_THROW(wide / VLIB_UINTEGER(1u, 8), std::string);
    EXPECT_THROW(VLIB_UINTEGER(1u, 8) % wide, std::string);
    try {
        (void)(wide / VLIB_UINTEGER(1u, 8));
    } catch (const std::string& s) {
        EXPECT_EQ(s, "VLIB_UINTEGER operator / only supports division between 32 bit VLIB_UINTEGERs");
    }
    EXPECT_THROW(VLIB_SINTEGER(wide) / VLIB_SINTEGER(1, 8), const char*);
    EXPECT_TRUE((VLIB_UINTEGER(7u, 8) / VLIB_UINTEGER(0u, 8)).is_undefined());
    EXPECT_STREQ((VLIB_UINTEGER(7u, 8) / VLIB_UINTEGER(0u, 8)).to_hex_string(), "XX");
}

// Four-valued logic per bit: 0, 1 or X (unknown).
enum Bit { B0, B1, BX };

VLIB_UINTEGER fromBits(const std::vector<Bit>& bits)
{
    // Entry 0 is the least significant bit. An X leaves its value bit at 0 and sets only the
    // unknown mark, so {BX, B1} stores value 2 with bit 0 unknown.
    int w = static_cast<int>(bits.size());
    VLIB_UINTEGER v(0u, w);
    std::vector<uint32_t> val(v.word_count()), unk(v.word_count());
    for (int i = 0; i < w; ++i) {
        if (bits[i] == B1)
            val[i / 32] |= 1u << (i % 32);
        if (bits[i] == BX)
            unk[i / 32] |= 1u << (i % 32);
    }
    for (int i = 0; i < v.word_count(); ++i) {
        v.set_word(i, val[i]);
        v.set_unknown_word(i, unk[i]);
    }
    return v;
}

Bit bitOf(const VLIB_UINTEGER& v, int i)
{
    // The unknown mark is asked first, because the value bit beneath it carries no meaning.
    return v.is_unknown(i) ? BX : (v.bit(i) ? B1 : B0);
}

TEST(VlibUnknowns, AndOrFollowTheirTruthTables)
{
    // [a][b] -> result, as the simulator's four-valued logic defines it: an
    // unknown meets a known 0 (AND) or 1 (OR) as known; X AND X is a known 0.
    const Bit andTable[3][3] = {{B0, B0, B0}, {B0, B1, BX}, {B0, BX, B0}};
    // OR differs from AND in the last cell: X OR X stays unknown. Rows and columns follow the
    // order of Bit, so its enumerators serve as indices.
    const Bit orTable[3][3] = {{B0, B1, BX}, {B1, B1, B1}, {BX, B1, BX}};
    Random rnd(15);
    for (int round = 0; round < 300; ++round) {
        int wa = rnd.width(), wb = rnd.width();
        std::vector<Bit> ba(wa), bb(wb);
        for (Bit& b : ba)
            b = Bit(rnd.below(3));
        for (Bit& b : bb)
            b = Bit(rnd.below(3));
        VLIB_UINTEGER a = fromBits(ba), b = fromBits(bb);
        VLIB_UINTEGER rAnd = a & b, rOr = a | b, inAnd(a), inOr(a);
        inAnd &= b;
        inOr |= b;
        for (int i = 0; i < std::max(wa, wb); ++i) {
            // Beyond its width an operand reads as a known 0. An X against such a bit gives 0 for
            // AND and stays X for OR.
            Bit x = i < wa ? ba[i] : B0, y = i < wb ? bb[i] : B0;
            ASSERT_EQ(bitOf(rAnd, i), andTable[x][y]) << "bit " << i;
            ASSERT_EQ(bitOf(rOr, i), orTable[x][y]) << "bit " << i;
            // The in-place results have only wa bits, so higher positions cannot be asked of them.
            if (i < wa) {
                ASSERT_EQ(bitOf(inAnd, i), andTable[x][y]) << "bit " << i;
                ASSERT_EQ(bitOf(inOr, i), orTable[x][y]) << "bit " << i;
            }
        }
        // Applied to itself, the in-place forms change nothing.
        VLIB_UINTEGER self(a);
        // By the table X AND X would become a known 0, so an operand combined with itself has to
        // be told apart for the value to stay as it is.
        self &= self;
        EXPECT_EQ(self, a);
        self |= self;
        EXPECT_EQ(self, a);
    }
}

TEST(VlibUnknowns, PropagationOfArithmeticAndShifts)
{
    // The stored value is 2, with bit 0 marked unknown.
    VLIB_UINTEGER x = fromBits({BX, B1, B0, B0, B0, B0, B0, B0});  // 8 bits, bit 0 unknown
    VLIB_UINTEGER one(1u, 8);
    // Sums carry the wider operand's mask, differences the minuend's.
    EXPECT_TRUE((x + one).is_unknown(0) == false);  // one is the wider at equal width
    EXPECT_TRUE((one + x).is_unknown(0));
    EXPECT_TRUE((x - one).is_unknown(0));
    EXPECT_FALSE((one - x).is_unknown(0));
    // Shifts move the marks with their bits.
    EXPECT_TRUE((x << 3).is_unknown(3));
    VLIB_UINTEGER s(x);
    s <<= 2;
    EXPECT_TRUE(s.is_unknown(2));
    EXPECT_FALSE(s.is_unknown(0));
    EXPECT_TRUE((~x).is_unknown(0));
    // XOR of an undefined operand is wholly unknown.
    VLIB_UINTEGER u(0u, 8);
    u.set_undefined();
    EXPECT_STREQ((u ^ one).to_hex_string(), "XX");
    // Equality sees unknown bits and states; the order only the value bits.
    VLIB_UINTEGER plain(2u, 8);
    // x has the same value bits as plain, so neither is less than the other, and yet they are not
    // equal. Code that sorts by < must not take the absence of an order for equality.
    EXPECT_NE(x, plain);
    EXPECT_FALSE(x < plain);
    EXPECT_FALSE(x > plain);
    VLIB_UINTEGER z(2u, 8);
    z.set_z();
    EXPECT_NE(z, plain);
    EXPECT_FALSE(z == 2u);
    EXPECT_TRUE(plain == 2u);
}

TEST(VlibText, HexTextShowsUnknownsAndStates)
{
    VLIB_UINTEGER v(0xA5Cu, 12);
    EXPECT_STREQ(v.to_hex_string(), "A5C");
    // The mask covers the middle hex digit only, so the 5 turns into X and its neighbours stay
    // readable.
    v.set_unknown_word(0, 0xF0u);
    EXPECT_STREQ(v.to_hex_string(), "AXC");
    VLIB_UINTEGER z(0xA5Cu, 12);
    z.set_z();
    EXPECT_STREQ(z.to_hex_string(), "ZZZ");
    // An unknown bit takes precedence over the Z state in the digit that holds it.
    z.set_unknown_word(0, 0xF0u);
    EXPECT_STREQ(z.to_hex_string(), "ZXZ");
    // Five bits round up to two digits.
    VLIB_UINTEGER l(0u, 5);
    l.set_flags(VLIB_UINTEGER::kL);
    EXPECT_STREQ(l.to_hex_string(), "LL");
    l.set_flags(VLIB_UINTEGER::kH);
    EXPECT_STREQ(l.to_hex_string(), "HH");

    // The text follows every change of the value.
    VLIB_UINTEGER c(0x12u, 8);
    EXPECT_STREQ(c.to_hex_string(), "12");
    c += VLIB_UINTEGER(1u, 8);
    EXPECT_STREQ(c.to_hex_string(), "13");
    c = 0xABu;
    EXPECT_STREQ(c.to_hex_string(), "AB");
    c.set_bit(0, 0);
    EXPECT_STREQ(c.to_hex_string(), "AA");
    c >>= 4;
    EXPECT_STREQ(c.to_hex_string(), "0A");
    VLIB_UINTEGER w(0u, 40);
    w.set_word(1, 0xFFu);
    EXPECT_STREQ(w.to_hex_string(), "FF00000000");
    w.set_undefined();
    EXPECT_STREQ(w.to_hex_string(), "XXXXXXXXXX");
    w.set_bit(3, 1);  // one known bit: still undefined (others unknown)
    EXPECT_TRUE(w.is_undefined());
}

TEST(VlibLayout, MatchesTheSharedMemoryLayout)
{
    // The object is read by byte offset, as a reader of the shared layout would do it. Up to the
    // 16 bits used here the value sits in the object at offset 8; the 40-bit value has a pointer
    // there instead, so the width at offset 0 must be read first.
    VLIB_UINTEGER narrow(0x1234u, 16);
    VLIB_UINTEGER wide(0x89ABCDEFu, 40);
    wide.set_word(1, 0x55u);
    wide.set_undefined();
    auto bytes = [](const VLIB_UINTEGER& v) { return reinterpret_cast<const unsigned char*>(&v); };
    int32_t width;
    uint32_t inlineWord, flags;
    std::memcpy(&width, bytes(narrow), 4);
    std::memcpy(&inlineWord, bytes(narrow) + 8, 4);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(inlineWord, 0x1234u);

    std::memcpy(&width, bytes(wide), 4);
    EXPECT_EQ(width, 40);
    const uint32_t* values;
    const uint32_t* unknowns;
    // The wide form holds pointers at offsets 8, 16 and 24 for the value words, unknown words and
    // text, followed by the flags at 32. memcpy is used because reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&values, bytes(wide) + 8, sizeof(values));
    std::memcpy(&unknowns, bytes(wide) + 16, sizeof(unknowns));
    EXPECT_EQ(values[0], 0x89ABCDEFu);
    EXPECT_EQ(values[1], 0x55u);
    EXPECT_EQ(unknowns[1], 0xFFu);  // normalised to the 8 bits above 32
    std::memcpy(&flags, bytes(wide) + 32, 4);
    EXPECT_EQ(flags & VLIB_UINTEGER::kUndefined, VLIB_UINTEGER::kUndefined);
    // The text is asked for first so that the pointer at offset 24 is read when the text has been
    // made.
    wide.to_hex_string();
    const char* text;
    std::memcpy(&text, bytes(wide) + 24, sizeof(text));
    EXPECT_STREQ(text, "XXXXXXXXXX");
}

}  // namespace
