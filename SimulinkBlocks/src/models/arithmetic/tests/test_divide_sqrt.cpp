// The divider's quotient and remainder and the integer square root with its
// remainder, against GMP over random operands of many formats and widths.
#include "ArithmeticBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace arithtest;

namespace {

std::string const divider_check = "top/arith: failed check A == B * Q + R || B == -1 && A == Q (the quotient or "
                                  "remainder format is too narrow for the result)";

Block& divider(Block& b, bool ena, bool aclr, int pipeline)
{
    b.flag("use_ena", ena).flag("use_aclr", aclr).number("pipeline", pipeline).start();
    return b;
}

struct Quotient {
    mpq_class q, r;
    bool consistent;
};

// Q: A / B truncated toward zero at Q's unit and wrapped into Q's range;
// R = A - B * Q in R's format.
Quotient reference_division(mpq_class const& a, mpq_class const& b, Port const& q_port, Port const& r_port)
{
    if (b == 0)
        return {0, 0, true};
    mpq_class const t = fixedref::reference_cast(a / b, q_port.wl(), q_port.bwl, q_port.is_signed, WRAP, TRN_ZERO);
    mpq_class const r = cast(a - b * t, r_port);
    return {t, r, a == b * t + r || (b == -1 && a == t)};
}

} // namespace

TEST(Divider, QuotientAndRemainderOverRandomOperands)
{
    mexhost::Host host;
    struct Case {
        Port in, q;
    };
    std::vector<Case> const cases = {
        {ufix(12), ufix(12)},         {sfix(12), sfix(12)}, {sfix(12, 3), sfix(10, 4, RND, SAT)},
        {ufix(10, 2), sfix(8, 3)},    {sfix(16), ufix(8)},  {sfix(9, -2), sfix(6, 2, TRN, SAT)},
        {ufix(16, 16), ufix(20, 18)},
    };
    Stimuli random(13);
    int inconsistent = 0;
    for (Case const& c : cases) {
        host.clearTranscript();
        Block b("Divider", {c.in, c.in}, {c.q, c.in});
        divider(b, false, false, 0);
        bool failed = false;
        for (int i = 0; i < 2000; ++i) {
            mpq_class const x = random(c.in);
            mpq_class const y = random.flip(0.05) ? mpq_class(0) : random(c.in);
            Quotient const expected = reference_division(x, y, c.q, c.in);
            std::string const error = error_of([&] { b.step({x, y}); });
            // The outputs keep what was computed, also when the check fails,
            // which is a warning (the first time) and never stops the run.
            ASSERT_EQ(value(*b.outputs[0]), expected.q) << x << " / " << y;
            ASSERT_EQ(value(*b.outputs[1]), expected.r) << x << " / " << y;
            ASSERT_EQ(error, "") << x << " / " << y;
            failed = failed || !expected.consistent;
            ASSERT_EQ(host.warnings(), failed ? std::vector<std::string>{divider_check} : std::vector<std::string>{})
                << x << " / " << y;
            inconsistent += !expected.consistent;
        }
    }
    EXPECT_GT(inconsistent, 0); // a wrapped quotient whose remainder does not fit
}

TEST(Divider, EdgeCasesOfTruncatingDivision)
{
    mexhost::Host host;
    struct Case {
        Port in, q;
        double a, b, quotient, remainder;
    };
    std::vector<Case> const cases = {
        {ufix(8), ufix(8), 7, 2, 3, 1},
        {sfix(8), sfix(8), -7, 2, -3, -1},
        {sfix(8), sfix(8), 7, -2, -3, 1},
        {sfix(8), sfix(8), 0, 0, 0, 0},
        {sfix(8), sfix(8), -5, 0, 0, 0},
        {ufix(8, 4), ufix(8, 4), 1, 3, 0.3125, 0.0625},
        // The one signed overflow: the quotient wraps back to the dividend.
        {sfix(8), sfix(8), -128, -1, -128, 0},
        // Too large for Q: wrapped whatever Q's own overflow mode.
        {ufix(8), ufix(4, 0, TRN, SAT), 200, 10, 4, 160},
        // 100 / 20 into sfix(3): Q wraps to -3 and R = 160 does not fit sfix(8).
        {sfix(8), sfix(3), 100, 20, -3, -96},
    };
    for (Case const& c : cases) {
        Block b("Divider", {c.in, c.in}, {c.q, c.in});
        divider(b, false, false, 0);
        host.clearTranscript();
        std::string const error = error_of([&] { b.step(std::vector<double>{c.a, c.b}); });
        EXPECT_EQ(b.outputs[0]->toDouble(), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ(b.outputs[1]->toDouble(), c.remainder) << c.a << " / " << c.b;
        EXPECT_EQ(error, "") << c.a << " / " << c.b;
        // Division by zero is no division: nothing to check.
        bool const consistent = c.b == 0 || c.a == c.b * c.quotient + c.remainder || (c.b == -1 && c.a == c.quotient);
        EXPECT_EQ(host.warnings(), consistent ? std::vector<std::string>{} : std::vector<std::string>{divider_check})
            << c.a << " / " << c.b;
    }
}

TEST(Divider, PipelineWithEnableAndAsynchronousClear)
{
    mexhost::Host host;
    Block b("Divider", {ufix(8), ufix(8), ufix(1), ufix(1)}, {ufix(8), ufix(8)});
    divider(b, true, true, 2);
    std::vector<std::vector<double>> const in = {{7, 2, 1, 0}, {9, 4, 1, 0}, {8, 3, 0, 0}, {20, 6, 1, 0},
                                                 {1, 1, 1, 0}, {5, 5, 1, 1}, {6, 1, 1, 0}};
    std::vector<std::vector<double>> seen;
    for (auto const& i : in)
        seen.push_back(b.step(i));
    std::vector<std::vector<double>> const expected = {{0, 0}, {0, 0}, {3, 1}, {3, 1}, {2, 1}, {0, 0}, {0, 0}};
    EXPECT_EQ(seen, expected);
}

TEST(SquareRoot, RootAndRemainderAgainstGmpAtManyWidths)
{
    mexhost::Host host;
    Stimuli random(17);
    for (int w : {1, 2, 3, 5, 8, 13, 16, 31, 32, 33, 64, 66, 127, 200}) {
        int const root_bits = (w + 1) / 2;
        Block b("SquareRoot", {ufix(w)}, {ufix(root_bits), ufix(root_bits + 1)}, {ufix(root_bits)});
        b.flag("use_ena", false).flag("use_aclr", false).flag("use_remain", true).number("bwl", w);
        b.number("pipeline", 0).start();
        for (int i = 0; i < 300; ++i) {
            mpq_class const d = random(ufix(w));
            mpz_class root, remainder;
            mpz_sqrtrem(root.get_mpz_t(), remainder.get_mpz_t(), d.get_num_mpz_t());
            std::vector<mpq_class> const got = b.step({d});
            ASSERT_EQ(got[0], mpq_class(root)) << "w=" << w << " d=" << d;
            ASSERT_EQ(got[1], mpq_class(remainder)) << "w=" << w << " d=" << d;
        }
    }
}

TEST(SquareRoot, EdgeCasesNarrowOutputsAndControlInputs)
{
    mexhost::Host host;
    struct Case {
        Port in, root, remainder;
        mpq_class d, expected_root, expected_remainder;
    };
    mpz_class const all_ones_66 = (mpz_class(1) << 66) - 1;
    std::vector<Case> const cases = {
        {ufix(8), ufix(4), ufix(8), 0, 0, 0},
        {ufix(1), ufix(1), ufix(2), 1, 1, 0},
        {ufix(2), ufix(1), ufix(2), 3, 1, 2},
        {ufix(8), ufix(4), ufix(8), 24, 4, 8},
        {ufix(8), ufix(4), ufix(8), 25, 5, 0},
        {ufix(8), ufix(4), ufix(8), 26, 5, 1},
        {ufix(8), ufix(4), ufix(8), 255, 15, 30},
        {ufix(16), ufix(8), ufix(10), 65535, 255, 510},
        {ufix(66), ufix(33), ufix(35), mpq_class(all_ones_66), mpq_class((mpz_class(1) << 33) - 1),
         mpq_class((mpz_class(1) << 34) - 2)},
        // A three-bit wrapping root: the remainder is that of the root it holds.
        {ufix(8), ufix(3), ufix(8), 255, 7, 206},
    };
    for (Case const& c : cases) {
        Block b("SquareRoot", {c.in}, {c.root, c.remainder}, {c.root});
        b.flag("use_ena", false).flag("use_aclr", false).flag("use_remain", true).number("bwl", c.in.wl());
        b.number("pipeline", 0).start();
        std::vector<mpq_class> const got = b.step({c.d});
        EXPECT_EQ(got[0], c.expected_root) << c.d;
        EXPECT_EQ(got[1], c.expected_remainder) << c.d;
    }

    // Without the remainder there is one output; the clear alone is input 1.
    Block cleared("SquareRoot", {ufix(8), ufix(1)}, {ufix(4)}, {ufix(4)});
    cleared.flag("use_ena", false).flag("use_aclr", true).flag("use_remain", false).number("bwl", 8);
    cleared.number("pipeline", 2).start();
    std::vector<double> roots;
    for (std::vector<double> in : {std::vector<double>{16, 0}, {25, 0}, {36, 0}, {49, 1}, {64, 0}, {81, 0}, {100, 0}})
        roots.push_back(cleared.step(in)[0]);
    EXPECT_EQ(roots, (std::vector<double>{0, 0, 4, 0, 0, 0, 8}));

    // A radicand with fraction bits has no integer root.
    Block fractional("SquareRoot", {ufix(8, 2)}, {ufix(4)}, {ufix(4)});
    fractional.flag("use_ena", false).flag("use_aclr", false).flag("use_remain", false).number("bwl", 6);
    fractional.number("pipeline", 0).start();
    EXPECT_EQ(error_of([&] { fractional.step(std::vector<double>{4}); }),
              "Internal error: the square root needs an integer radicand (found 2 fraction bits)");
}
