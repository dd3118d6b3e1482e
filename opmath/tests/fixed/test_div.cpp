// The fixed-point divider against exact rational division: in the raw
// reading the quotient's raw value is X 2^(wR - wX - s) / Y for the raw
// operands X and Y (s = 1 for signed operands), in the value reading it is
// x / y in the quotient's format, (X / Y) 2^(fR + fY - fX), saturated at the
// format's ends; within one unit of its last place, exactly rounded to
// nearest with ties upward when Y is a power of two (an unsigned all-ones
// quotient does not wrap), saturated as the divider defines it when Y = 0;
// over exhaustive, edge and random operands on both the table (divisors up
// to 12 bits) and the polynomial path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_div.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

struct DivCase {
    int wX, fX, wY, fY, wR, fR;
    bool isSigned;
    DMFxPDiv::Quotient quotient = DMFxPDiv::Quotient::Raw;
};

std::string describe(const DivCase& c) {
    return std::string(c.isSigned ? "signed" : "unsigned") + " x (" + std::to_string(c.wX) + "," +
           std::to_string(c.fX) + ") y (" + std::to_string(c.wY) + "," + std::to_string(c.fY) + ") q (" +
           std::to_string(c.wR) + "," + std::to_string(c.fR) + ")" +
           (c.quotient == DMFxPDiv::Quotient::Value ? " x / y" : " raw");
}

std::unique_ptr<FixedUnit> divider(const DivCase& c) {
    auto u = std::make_unique<FixedUnit>(
        new DMFxPDiv(FixedPoint(c.wX, c.fX, c.isSigned), FixedPoint(c.wY, c.fY, c.isSigned),
                     FixedPoint(c.wR, c.fR, c.isSigned), c.quotient),
        std::vector<PortFormat>{PortFormat::fixed(c.wX, c.fX, c.isSigned), PortFormat::fixed(c.wY, c.fY, c.isSigned)},
        PortFormat::fixed(c.wR, c.fR, c.isSigned));
    u->decompose();
    return u;
}

// Edge operands of a width: 0, +-1, the extremes and their neighbours, the
// powers of two and their neighbours.
std::vector<mpz_class> edges(int w, bool isSigned) {
    std::vector<mpz_class> out;
    const mpz_class low = isSigned ? -(mpz_class(1) << (w - 1)) : mpz_class(0);
    const mpz_class high = isSigned ? (mpz_class(1) << (w - 1)) - 1 : (mpz_class(1) << w) - 1;
    for (int k = 0; k < w; ++k)
        for (int d : {-1, 0, 1})
            for (int sign : {1, -1}) {
                const mpz_class v = sign * ((mpz_class(1) << k) + d);
                if (v >= low && v <= high) out.push_back(v);
            }
    for (const mpz_class& v : std::vector<mpz_class>{low, low + 1, high - 1, high, 0}) out.push_back(v);
    return out;
}

int randomPairs() {
    const char* full = std::getenv("OPMATH_FXPDIV_FULL");
    return full && *full ? 100000 : 4000;
}

// The operand pairs of a case: every pair when both operands fit 16 bits
// together, else the edges crossed and edge-biased random pairs.
std::vector<std::pair<mpz_class, mpz_class>> pairsOf(const DivCase& c) {
    std::vector<std::pair<mpz_class, mpz_class>> out;
    const auto value = [&](unsigned long pattern, int w) {
        return optest::patternValue(mpz_class(pattern), w, c.isSigned);
    };
    if (c.wX + c.wY <= 16) {
        for (unsigned long x = 0; x < (1ul << c.wX); ++x)
            for (unsigned long y = 0; y < (1ul << c.wY); ++y) out.emplace_back(value(x, c.wX), value(y, c.wY));
        return out;
    }
    for (const mpz_class& x : edges(c.wX, c.isSigned))
        for (const mpz_class& y : edges(c.wY, c.isSigned)) out.emplace_back(x, y);
    testsupport::RandomOperands random(static_cast<unsigned long>(c.wX * 977 + c.wY * 31 + c.wR + c.isSigned));
    optest::Mpz v;
    const auto draw = [&](int w) {
        random.signedOperand(v, static_cast<unsigned>(w));
        const mpz_class n(v.value);
        return c.isSigned ? n : optest::patternOf(n, w);
    };
    for (int k = 0; k < randomPairs(); ++k) {
        const mpz_class x = draw(c.wX);
        out.emplace_back(x, draw(c.wY));
    }
    return out;
}

bool isPowerOfTwo(const mpz_class& v) { return v != 0 && mpz_popcount(mpz_class(abs(v)).get_mpz_t()) == 1; }

void checkDivider(const DivCase& c) {
    SCOPED_TRACE(describe(c));
    auto u = divider(c);
    const int s = c.isSigned ? 1 : 0;
    const mpz_class ones = (mpz_class(1) << c.wR) - 1;
    const mpz_class low = c.isSigned ? -(mpz_class(1) << (c.wR - 1)) : mpz_class(0);
    const mpz_class high = (mpz_class(1) << (c.wR - s)) - 1;
    const bool value = c.quotient == DMFxPDiv::Quotient::Value;
    int failures = 0;
    double worst = 0;
    for (const auto& [x, y] : pairsOf(c)) {
        const mpz_class got =
            optest::patternValue(u->run({optest::patternOf(x, c.wX), optest::patternOf(y, c.wY)}), c.wR, c.isSigned);
        mpz_class expected;
        bool exact = true;
        if (y == 0) {
            // All ones, or the largest positive / most negative by x's sign.
            const mpz_class half = mpz_class(1) << (c.wR - 1);
            expected = !c.isSigned ? ones : x < 0 ? mpz_class(-half) : mpz_class(half - 1);
        } else {
            mpq_class q(x, y);
            q.canonicalize();
            const int e = value ? c.fR + c.fY - c.fX : c.wR - c.wX - s;
            if (e >= 0)
                q *= mpq_class(mpz_class(1) << e);
            else
                q /= mpq_class(mpz_class(1) << -e);
            // Beyond the format only its end is right.
            if (value && (q > high || q < low)) {
                if (got != (q > high ? high : low) && ++failures <= 5)
                    ADD_FAILURE() << x << " / " << y << " = " << got << " does not saturate, exact " << q.get_d();
                continue;
            }
            const double error = mpq_class(q - got).get_d();
            worst = std::max(worst, std::abs(error));
            if (value && q.get_den() == 1) {
                // A quotient the format holds is given exactly.
                expected = q.get_num();
            } else if (isPowerOfTwo(y)) {
                // Ties upward: floor(q + 1/2); an unsigned quotient whose bits
                // are all ones before rounding stays all ones.
                mpq_class h = q + mpq_class(1, 2);
                mpz_fdiv_q(expected.get_mpz_t(), h.get_num_mpz_t(), h.get_den_mpz_t());
                if (!c.isSigned && expected > ones) expected = ones;
            } else {
                exact = false;
                if (std::abs(error) >= 1 && ++failures <= 5)
                    ADD_FAILURE() << x << " / " << y << " = " << got << ", exact " << q.get_d();
            }
        }
        if (exact && got != expected && ++failures <= 5)
            ADD_FAILURE() << x << " / " << y << " = " << got << " instead of " << expected;
    }
    std::printf("%s: largest error %.3f ulp\n", describe(c).c_str(), worst);
    EXPECT_EQ(failures, 0);
}

const DivCase kDivCases[] = {
    {8, 0, 8, 0, 8, 0, false},
    {8, 4, 8, 7, 8, 2, true},
    {6, 0, 9, 3, 12, 4, false},
    {12, 0, 12, 6, 12, 0, false},
    {12, 6, 12, 0, 16, 8, true},
    {16, 8, 13, 0, 8, 0, false},
    {16, 0, 16, 8, 16, 0, true},
    {24, 12, 20, 4, 24, 6, false},
    {32, 0, 32, 16, 32, 0, true},
    {32, 16, 32, 0, 32, 31, false},
    // x / y in the quotient's format, saturating.
    {8, 4, 8, 4, 8, 4, false, DMFxPDiv::Quotient::Value},
    {8, 4, 8, 4, 8, 4, true, DMFxPDiv::Quotient::Value},
    {8, 0, 8, 0, 8, 7, false, DMFxPDiv::Quotient::Value},
    {6, 5, 9, 0, 12, 11, true, DMFxPDiv::Quotient::Value},
    {16, 8, 16, 8, 16, 8, false, DMFxPDiv::Quotient::Value},
    {16, 8, 16, 8, 16, 8, true, DMFxPDiv::Quotient::Value},
    {12, 4, 10, 2, 16, 6, false, DMFxPDiv::Quotient::Value},
    {24, 12, 24, 12, 24, 12, false, DMFxPDiv::Quotient::Value},
    {24, 10, 20, 8, 32, 9, true, DMFxPDiv::Quotient::Value},
    {32, 16, 32, 16, 32, 16, false, DMFxPDiv::Quotient::Value},
    {32, 16, 32, 16, 32, 16, true, DMFxPDiv::Quotient::Value},
    {32, 31, 32, 0, 32, 0, true, DMFxPDiv::Quotient::Value},
    {16, 0, 16, 16, 16, 0, false, DMFxPDiv::Quotient::Value},
};

class FxpDivider : public testing::TestWithParam<DivCase> {};

TEST_P(FxpDivider, MatchesRationalDivision) { checkDivider(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixed, FxpDivider, testing::ValuesIn(kDivCases));

TEST(FxpDividerReference, DivisionByZeroGivesInfinityOfTheDividendsSign) {
    DMFxPDiv g(FixedPoint(8, 0, true), FixedPoint(8, 0, true), FixedPoint(8, 0, true));
    for (long x : {5L, 0L, -3L}) {
        std::vector<NumValue> in(2), out;
        in[0] = NumValue(24);
        in[1] = NumValue(24);
        mpfr_set_si(in[0].mpfr(), x, MPFR_RNDN);
        mpfr_set_zero(in[1].mpfr(), 1);
        g.Function(out, in, {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(mpfr_inf_p(out[0].mpfr())) << x;
        EXPECT_EQ(mpfr_sgn(out[0].mpfr()), x < 0 ? -1 : 1) << x;
    }
    std::vector<NumValue> in(2), out;
    in[0] = NumValue(53);
    in[1] = NumValue(53);
    mpfr_set_si(in[0].mpfr(), 1, MPFR_RNDN);
    mpfr_set_si(in[1].mpfr(), 3, MPFR_RNDN);
    g.Function(out, in, {10}, {MPFR_RNDU});
    optest::Mpfr expected(10);
    mpfr_set_si(expected, 1, MPFR_RNDN);
    mpfr_div_ui(expected, expected, 3, MPFR_RNDU);
    EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected));
}

TEST(FxpDividerChecks, RefusesMixedSignsAndNonFixedInputs) {
    {
        FixedUnit u(new DMFxPDiv(FixedPoint(8, 0, true), FixedPoint(8, 0, false), FixedPoint(8, 0, true)),
                    {PortFormat::fixed(8, 0, true), PortFormat::fixed(8, 0, false)}, PortFormat::fixed(8, 0, true));
        optest::expectRefusal(u, "Mixed signed inputs are not supported in FXPDiv", "valid");
    }
    {
        FixedUnit u(new DMFxPDiv(FixedPoint(8, 0, true), FixedPoint(8, 0, true), FixedPoint(8, 0, true)),
                    {PortFormat::ieee(8, 23), PortFormat::fixed(8, 0, true)}, PortFormat::fixed(8, 0, true));
        optest::expectRefusal(u, "DMFxPDiv: input format unsupported");
    }
}

}  // namespace
