// The fixed-point square root and reciprocal square root: every datapath at
// the widths where it is chosen and where the choice changes, against
// sqrt(x) and 1/sqrt(x) from MPFR (exhaustively up to 16 input bits, edge
// and random inputs beyond), the method names the generators report, and
// their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_inv_sqrt.h"
#include "opmath/fixed/hw_fxp_reciprocal.h"
#include "opmath/fixed/hw_fxp_sqrt.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

// One configuration: the function, the formats, the flag and method, the
// method name decompose must report, and the largest error allowed in
// output ulps (0: exactly the entry the table rule gives). The bounds follow
// from each datapath's last steps: a table pair or series rounded once at
// the output is faithful (1); the Halley and Newton-Raphson steps cut their
// terms (term1 to h1's width, y1 and y1 x to the working width) before the
// rounding, up to one more ulp (2); the denormalisation reads h / sqrt 2 cut
// to the output's width for odd exponents, one ulp more again (2 after a
// single rounding, 3 after a Halley or Newton-Raphson step). A root the
// output holds exactly must come out exactly from the tables and the
// multipartite tables, and that of a power of four from every method.
// Formats are unsigned unless a case says otherwise: a negative input has
// no real root and gives 0, and a signed output holds the results in its
// non-negative range.
struct RootCase {
    bool inverse;
    int wIn, fIn, wOut, fOut;
    bool oneToTwo;
    int method;
    const char* methodName;
    double bound;
    bool signedIn = false, signedOut = false;
};

std::string describe(const RootCase& c) {
    char text[160];
    std::snprintf(text, sizeof text, "%s in %s(%d,%d) out %s(%d,%d)%s method %d", c.inverse ? "1/sqrt" : "sqrt",
                  c.signedIn ? "signed " : "", c.wIn, c.fIn, c.signedOut ? "signed " : "", c.wOut, c.fOut,
                  c.oneToTwo ? " [1,2)" : "", c.method);
    return text;
}

// The largest result: all ones of the output, below its sign bit when
// signed.
mpz_class largestResult(const RootCase& c) { return (mpz_class(1) << (c.wOut - (c.signedOut ? 1 : 0))) - 1; }

std::unique_ptr<DMFxPMethodFunc> makeRoot(const RootCase& c) {
    const FixedPoint in(c.wIn, c.fIn, c.signedIn), out(c.wOut, c.fOut, c.signedOut);
    if (c.inverse) return std::make_unique<DMFxPInvSQRT>(in, out, c.oneToTwo, c.method);
    return std::make_unique<DMFxPSQRT>(in, out, c.oneToTwo, c.method);
}

// The exact root of n 2^-fIn in output ulps, at 200 bits.
void exactUlps(mpfr_ptr out, const mpz_class& n, const RootCase& c) {
    mpfr_set_z_2exp(out, n.get_mpz_t(), -c.fIn, MPFR_RNDN);
    if (c.inverse)
        mpfr_rec_sqrt(out, out, MPFR_RNDN);
    else
        mpfr_sqrt(out, out, MPFR_RNDN);
    mpfr_mul_2si(out, out, c.fOut, MPFR_RNDN);
}

// The table rule: round(v 2^fOut) to nearest, the largest result when it
// does not fit or v is infinite; 1/sqrt evaluates at wIn bits first.
mpz_class tableEntry(const mpz_class& n, const RootCase& c) {
    const mpz_class ones = largestResult(c);
    if (c.inverse && n == 0) return ones;
    optest::Mpfr v(c.inverse ? c.wIn : 1000);
    mpfr_set_z_2exp(v, n.get_mpz_t(), -c.fIn, MPFR_RNDN);
    if (c.inverse)
        mpfr_rec_sqrt(v, v, MPFR_RNDN);
    else
        mpfr_sqrt(v, v, MPFR_RNDN);
    mpfr_mul_2si(v, v, c.fOut, MPFR_RNDN);
    mpz_class r;
    mpfr_get_z(r.get_mpz_t(), v, MPFR_RNDN);
    return r > ones ? ones : r;
}

// The inputs of a case: every pattern up to 16 bits (those in [1, 2) with
// the flag), else the ends, the powers of two and their neighbours, and
// edge-biased random patterns.
std::vector<mpz_class> inputsOf(const RootCase& c, int randomCount) {
    std::vector<mpz_class> out;
    const mpz_class low = c.oneToTwo ? mpz_class(1) << (c.wIn - 1) : mpz_class(0);
    const mpz_class high = (mpz_class(1) << c.wIn) - 1;
    if (c.wIn <= 16) {
        for (mpz_class n = low; n <= high; ++n) out.push_back(n);
        return out;
    }
    for (int k = 0; k < c.wIn; ++k)
        for (int d : {-1, 0, 1}) {
            const mpz_class n = (mpz_class(1) << k) + d;
            if (n >= low && n <= high) out.push_back(n);
        }
    out.push_back(low);
    out.push_back(high);
    testsupport::RandomOperands random(static_cast<unsigned long>(c.wIn * 131 + c.method * 7 + c.oneToTwo));
    optest::Mpz v;
    while (static_cast<int>(out.size()) < randomCount) {
        random.signedOperand(v, static_cast<unsigned>(c.wIn));
        mpz_class n(v.value);
        n = optest::patternOf(n, c.wIn);
        if (c.oneToTwo) mpz_setbit(n.get_mpz_t(), static_cast<mp_bitcnt_t>(c.wIn - 1));
        out.push_back(n);
    }
    return out;
}

int randomCount() {
    const char* full = std::getenv("OPMATH_FXPROOT_FULL");
    return full && *full ? 100000 : 3000;
}

// The fraction of the unit the bound counts in: the output's last place,
// or the input's where the output is finer than the grid of an input known
// to lie in [1, 2) (the datapaths work at the input's precision).
int unitFraction(const RootCase& c) { return c.oneToTwo ? std::min(c.fOut, c.wIn - 1) : c.fOut; }

// Runs a case: each output against the exact root (within the bound, the
// largest result where the root lies beyond the output) or the table rule;
// a negative input against 0.
void checkRoot(const RootCase& c) {
    SCOPED_TRACE(describe(c));
    FixedUnit u(makeRoot(c).release(), {PortFormat::fixed(c.wIn, c.fIn, c.signedIn)},
                PortFormat::fixed(c.wOut, c.fOut, c.signedOut));
    u.decompose();
    const std::string method = dynamic_cast<DMFxPMethodFunc*>(u.unit->getDecompose())->getMethod();
    EXPECT_EQ(method, c.methodName);
    const mpz_class ones = largestResult(c);
    optest::Mpfr exact(200), error(200);
    double worst = 0;
    int failures = 0;
    for (const mpz_class& n : inputsOf(c, randomCount())) {
        const mpz_class got = u.run({n});
        if (c.signedIn && optest::patternValue(n, c.wIn, true) < 0) {
            if (got != 0 && ++failures <= 5) ADD_FAILURE() << "x = " << n << " (negative): " << got << ", not 0";
            continue;
        }
        if (c.bound == 0) {
            if (got != tableEntry(n, c) && ++failures <= 5)
                ADD_FAILURE() << "x = " << n << ": " << got << " instead of " << tableEntry(n, c);
            continue;
        }
        exactUlps(exact, n, c);
        // Beyond the output's range only all ones is right.
        if (mpfr_cmp_z(exact, ones.get_mpz_t()) >= 0) {
            if (got != ones && ++failures <= 5) ADD_FAILURE() << "x = " << n << ": " << got << " does not saturate";
            continue;
        }
        // A root the output holds exactly is given exactly (on an output no
        // finer than the datapath's precision) by the tables and multipartite
        // tables; by the wider methods, that of a power of four.
        const bool powerOfTwo = n > 0 && mpz_popcount(n.get_mpz_t()) == 1;
        if (mpfr_integer_p(exact) && unitFraction(c) == c.fOut && (c.wIn <= 16 || powerOfTwo)) {
            if (mpfr_cmp_z(exact, got.get_mpz_t()) != 0 && ++failures <= 5)
                ADD_FAILURE() << "x = " << n << ": " << got << ", exactly " << mpfr_get_d(exact, MPFR_RNDN);
            continue;
        }
        mpfr_sub_z(error, exact, got.get_mpz_t(), MPFR_RNDN);
        mpfr_mul_2si(error, error, unitFraction(c) - c.fOut, MPFR_RNDN);
        const double e = mpfr_get_d(error, MPFR_RNDN);
        worst = std::max(worst, std::abs(e));
        if (std::abs(e) >= c.bound && ++failures <= 5)
            ADD_FAILURE() << "x = " << n << ": " << got << ", exact " << mpfr_get_d(exact, MPFR_RNDN);
    }
    std::printf("%s, \"%s\": largest error %.3f ulp\n", describe(c).c_str(), method.c_str(), worst);
    EXPECT_EQ(failures, 0);
}

const RootCase kRootCases[] = {
    // Roots beyond the output saturate to all ones.
    {false, 8, 0, 6, 3, false, 0, "tables", 0},
    {true, 10, 8, 8, 6, false, 0, "tables", 0},
    {false, 12, 2, 10, 7, false, 0, "multipartite tables", 1},
    {true, 12, 10, 10, 8, false, 0, "multipartite tables", 1},
    {false, 20, 0, 12, 4, false, 0, "table and multiplication", 2},
    {true, 28, 20, 20, 18, false, 0, "multipartite table + newton-raphson", 2},
    {true, 28, 14, 28, 26, false, 2, "multipartite table + newton-raphson", 2},
    // The tables, and the change to the multipartite method.
    {false, 6, 2, 6, 3, false, 0, "tables", 0},
    {false, 11, 5, 10, 7, false, 0, "tables", 0},
    {true, 10, 4, 12, 9, false, 0, "tables", 0},
    {true, 11, 5, 12, 9, false, 0, "multipartite tables", 1},
    {true, 11, 10, 11, 10, true, 0, "multipartite tables", 1},
    // The multipartite tables with and without the [1, 2) flag.
    {false, 12, 11, 12, 11, true, 0, "multipartite tables", 1},
    {false, 16, 15, 16, 15, true, 0, "multipartite tables", 1},
    {true, 12, 11, 12, 11, true, 0, "multipartite tables", 1},
    {true, 16, 15, 16, 15, true, 0, "multipartite tables", 1},
    {false, 12, 6, 12, 8, false, 0, "multipartite tables", 1},
    {false, 16, 8, 16, 12, false, 0, "multipartite tables", 1},
    {true, 12, 6, 12, 10, false, 0, "multipartite tables", 1},
    {true, 16, 8, 16, 14, false, 0, "multipartite tables", 1},
    // The table and multiplication, and the change to it.
    {false, 17, 16, 17, 16, true, 0, "table and multiplication", 1},
    {false, 17, 8, 17, 12, false, 0, "table and multiplication", 2},
    {false, 24, 12, 24, 18, false, 0, "table and multiplication", 2},
    {true, 17, 16, 17, 16, true, 0, "table and multiplication", 1},
    {true, 17, 8, 17, 14, false, 0, "table and multiplication", 2},
    {true, 24, 12, 24, 20, false, 0, "table and multiplication", 2},
    // 25 to 32 bits by method.
    {false, 25, 24, 25, 24, true, 1, "taylor", 1},
    {false, 28, 27, 28, 27, true, 1, "taylor", 1},
    {false, 28, 14, 28, 20, false, 1, "taylor", 2},
    {false, 28, 27, 28, 27, true, 2, "halley", 2},
    {false, 32, 16, 32, 24, false, 2, "halley", 3},
    {false, 28, 27, 28, 27, true, 0, "multipartite tables + newton-rapshon", 2},
    {false, 32, 16, 32, 24, false, 0, "multipartite tables + newton-rapshon", 3},
    {true, 28, 27, 28, 27, true, 1, "taylor", 1},
    {true, 32, 31, 32, 31, true, 1, "taylor", 1},
    {true, 28, 27, 28, 27, true, 2, "halley", 2},
    {true, 28, 14, 28, 26, false, 1, "multipartite table + newton-raphson", 2},
    {true, 28, 27, 30, 29, true, 0, "multipartite table + newton-raphson", 2},
    // With the [1, 2) flag every method rounds onto the output's format; an
    // output finer than the input's grid keeps the input's precision.
    {true, 28, 27, 28, 27, true, 0, "multipartite table + newton-raphson", 2},
    {true, 32, 31, 32, 31, true, 0, "multipartite table + newton-raphson", 2},
    {true, 25, 24, 25, 24, true, 0, "multipartite table + newton-raphson", 2},
    {true, 28, 27, 20, 19, true, 0, "multipartite table + newton-raphson", 2},
    {true, 28, 27, 20, 19, true, 1, "taylor", 1},
    {true, 28, 27, 20, 19, true, 2, "halley", 2},
    {true, 28, 27, 30, 29, true, 1, "taylor", 1},
    {true, 28, 27, 30, 29, true, 2, "halley", 2},
    {true, 20, 19, 16, 15, true, 0, "table and multiplication", 1},
    {true, 20, 19, 24, 23, true, 0, "table and multiplication", 1},
    {true, 14, 13, 12, 11, true, 0, "multipartite tables", 1},
    {true, 14, 13, 16, 15, true, 0, "multipartite tables", 1},
    {false, 32, 31, 32, 31, true, 0, "multipartite tables + newton-rapshon", 2},
    {false, 32, 31, 32, 31, true, 2, "halley", 2},
    {true, 32, 31, 32, 31, true, 2, "halley", 2},
    {false, 28, 27, 20, 19, true, 0, "multipartite tables + newton-rapshon", 2},
    {false, 28, 27, 30, 29, true, 0, "multipartite tables + newton-rapshon", 2},
    {false, 28, 27, 20, 19, true, 1, "taylor", 1},
    {false, 28, 27, 30, 29, true, 1, "taylor", 1},
    {false, 28, 27, 20, 19, true, 2, "halley", 2},
    {false, 28, 27, 30, 29, true, 2, "halley", 2},
    {false, 20, 19, 16, 15, true, 0, "table and multiplication", 1},
    {false, 20, 19, 24, 23, true, 0, "table and multiplication", 1},
    {false, 14, 13, 12, 11, true, 0, "multipartite tables", 1},
    {false, 14, 13, 16, 15, true, 0, "multipartite tables", 1},
    // An output narrower than the input: the multipartite tables' values
    // and slopes that do not fit it leave their inputs to the direct table.
    {true, 16, 16, 12, 6, false, 0, "multipartite tables", 1},
    {false, 16, 16, 12, 6, false, 0, "multipartite tables", 1},
    {true, 16, 8, 10, 4, false, 0, "multipartite tables", 1},
    {false, 16, 8, 10, 4, false, 0, "multipartite tables", 1},
    // Signed inputs, their negative values included, and signed outputs,
    // whose results beyond saturate to their largest value, at each method.
    {false, 8, 4, 8, 4, false, 0, "tables", 0, true, false},
    {false, 8, 4, 8, 4, false, 0, "tables", 0, true, true},
    {true, 8, 4, 8, 4, false, 0, "tables", 0, true, true},
    {true, 8, 6, 6, 3, false, 0, "tables", 0, false, true},
    {false, 14, 6, 12, 8, false, 0, "multipartite tables", 1, true, true},
    {true, 14, 10, 12, 8, false, 0, "multipartite tables", 1, true, false},
    {false, 20, 10, 20, 12, false, 0, "table and multiplication", 2, true, true},
    {true, 20, 10, 16, 12, false, 0, "table and multiplication", 2, true, true},
    {false, 28, 14, 28, 20, false, 1, "taylor", 2, true, true},
    {true, 28, 14, 28, 26, false, 1, "multipartite table + newton-raphson", 2, true, true},
};

class RootDatapaths : public testing::TestWithParam<RootCase> {};

TEST_P(RootDatapaths, MatchMpfr) { checkRoot(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixed, RootDatapaths, testing::ValuesIn(kRootCases));

// The constructors' method names by width and method.
TEST(RootMethods, ConstructorNames) {
    struct Row {
        int wIn, method;
        const char* name;
    };
    const Row rows[] = {{4, 0, "tables"},
                        {11, 2, "tables"},
                        {12, 0, "multipartite tables"},
                        {16, 1, "multipartite tables"},
                        {17, 0, "table and multiplication"},
                        {24, 2, "table and multiplication"},
                        {25, 0, "multipartite tables + newton-rapshon"},
                        {28, 0, "multipartite tables + newton-rapshon"},
                        {28, 1, "taylor"},
                        {28, 2, ""},
                        {32, 7, ""},
                        {33, 0, ""}};
    for (const Row& r : rows)
        for (bool inverse : {false, true}) {
            const RootCase c{inverse, r.wIn, r.wIn / 2, r.wIn, r.wIn / 2, false, r.method, r.name, 1};
            EXPECT_EQ(makeRoot(c)->getMethod(), r.name) << describe(c);
        }
}

// Widths and methods without a datapath stop before any port is taken.
TEST(RootMethods, RefusesWidthsAndMethodsWithoutDatapath) {
    struct Row {
        bool inverse;
        int wIn, method;
        bool oneToTwo;
    };
    for (const Row& r : {Row{false, 33, 0, false}, Row{false, 28, 3, false}, Row{false, 25, -1, true},
                         Row{true, 33, 1, true}, Row{true, 28, 5, false}, Row{true, 32, 3, true}}) {
        const RootCase c{r.inverse, r.wIn, r.wIn / 2, 16, 8, r.oneToTwo, r.method, "", 1};
        SCOPED_TRACE(describe(c));
        FixedUnit u(makeRoot(c).release(), {PortFormat::fixed(r.wIn, r.wIn / 2, false)},
                    PortFormat::fixed(16, 8, false));
        optest::expectRefusal(u, std::string(r.inverse ? "DMFxPInvSQRT" : "DMFxPSQRT") +
                                     ": no datapath for more than 32 input bits, nor for a method other than 0, 1 "
                                     "and 2 at 25 to 32 bits");
        EXPECT_NE(u.unit->getInPort(0).getNet(), nullptr);
    }
}

// The multipartite method without the flag sizes its small-input table by
// the error scan and says so.
TEST(RootMethods, PrintsTheSmallTableWidth) {
    for (bool inverse : {false, true}) {
        const RootCase c{inverse, 12, 6, 12, 9, false, 0, "multipartite tables", 1};
        auto g = makeRoot(c);
        testing::internal::CaptureStdout();
        const int bits = g->computeMethod16Error(12, 2);
        testing::internal::GetCapturedStdout();
        FixedUnit u(g.release(), {PortFormat::fixed(12, 6, false)}, PortFormat::fixed(12, 9, false));
        testing::internal::CaptureStdout();
        u.decompose();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("bitsForA2TableAddr=" + std::to_string(bits) + " \n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("\nThe max error index:"), std::string::npos) << printed;
    }
}

// The scan's definition, written again in host doubles (exact enough at
// these widths): the largest input whose piecewise-linear value misses by
// more than half an output ulp, as a bit count.
enum class Scanned { Sqrt, InvSqrt, Recip };
int scanInDoubles(Scanned fn, int wIn, int fIn, int fOut) {
    const bool inverse = fn == Scanned::InvSqrt;
    int a = wIn / 3, b = (wIn - a) / 2, c = wIn - a - b;
    if (!inverse)
        while (b + 2 * a < fOut + 1) ++a, --c;
    const int iIn = wIn - fIn;
    const double delta2 = std::ldexp(1, -(a + b - iIn + 1)) - std::ldexp(1, -(a + b + c - iIn + 1));
    const auto roundAt = [](double v, int bits) { return std::nearbyint(std::ldexp(v, bits)) / std::ldexp(1, bits); };
    const double limit = std::ldexp(1, -(fOut + 1));
    for (long n = (1L << wIn) - 1; n >= 0; --n) {
        const long i = n >> (b + c), j = (n >> c) & ((1L << b) - 1), k = n & ((1L << c) - 1);
        const double p =
            std::ldexp(static_cast<double>(i), -(a - iIn)) + std::ldexp(static_cast<double>(j), -(a + b - iIn));
        const double x2 = std::ldexp(static_cast<double>(k), -fIn), mid = p + delta2, X = p + x2;
        const int slopeBits = fOut + c - a;
        double exact, approx;
        if (fn == Scanned::Recip) {
            exact = 1 / X;
            approx = 1 / mid + (delta2 - x2) / (mid * mid);
        } else if (!inverse) {
            exact = std::sqrt(X);
            approx = roundAt(std::sqrt(mid), fOut + 2) + roundAt(0.5 / std::sqrt(mid), slopeBits) * (x2 - delta2);
        } else {
            exact = 1 / std::sqrt(X);
            approx = roundAt(1 / std::sqrt(mid), fOut + 2) +
                     roundAt(0.5 / std::sqrt(mid * mid * mid), slopeBits) * (delta2 - x2);
        }
        if (std::abs(exact - approx) > limit) {
            int bits = 0;
            while ((1L << bits) <= n) ++bits;
            return bits;
        }
    }
    return 0;
}

TEST(RootMethods, ErrorScanAgreesWithItsDefinition) {
    struct Row {
        bool inverse;
        int wIn, fIn, wOut, fOut;
    };
    for (const Row& r : {Row{false, 12, 6, 12, 8}, Row{false, 16, 8, 16, 12}, Row{true, 12, 6, 12, 10},
                         Row{true, 14, 4, 14, 12}, Row{false, 12, 12, 4, 2}, Row{true, 13, 13, 13, 4}}) {
        const RootCase c{r.inverse, r.wIn, r.fIn, r.wOut, r.fOut, false, 0, "", 1};
        testing::internal::CaptureStdout();
        const int bits = makeRoot(c)->computeMethod16Error(r.wIn, 2);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bits, scanInDoubles(r.inverse ? Scanned::InvSqrt : Scanned::Sqrt, r.wIn, r.fIn, r.fOut))
            << describe(c);
        if (bits == 0) {
            EXPECT_NE(printed.find("The max error index:-1\n"), std::string::npos) << printed;
        }
    }
}

// A signed input's scan covers its magnitude, one bit narrower, of the same
// fraction bits.
TEST(RootMethods, ReciprocalErrorScanAgreesWithItsDefinition) {
    struct Row {
        int wIn, fIn, wOut, fOut;
        bool isSigned;
    };
    for (const Row& r : {Row{12, 6, 12, 8, false}, Row{16, 8, 16, 12, false}, Row{14, 14, 14, 3, false},
                         Row{12, 0, 12, 0, true}, Row{14, 2, 14, 2, true}, Row{17, 8, 17, 12, true}}) {
        DMFxPReciprocal g(FixedPoint(r.wIn, r.fIn, r.isSigned), FixedPoint(r.wOut, r.fOut, r.isSigned), false, 0);
        const int magnitude = r.wIn - (r.isSigned ? 1 : 0);
        testing::internal::CaptureStdout();
        const int bits = g.computeMethod16Error(magnitude, 2);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(bits, scanInDoubles(Scanned::Recip, magnitude, r.fIn, r.fOut)) << r.wIn << " " << r.fOut;
    }
}

TEST(RootMethods, ReferencesAreMpfrRoots) {
    const RootCase sq{false, 8, 4, 8, 4, false, 0, "", 1}, rs{true, 8, 4, 8, 4, false, 0, "", 1};
    for (mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU}) {
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(53);
        mpfr_set_d(in[0].mpfr(), 2.75, MPFR_RNDN);
        optest::Mpfr root(17), inverse(17);
        mpfr_sqrt(root, in[0].mpfr(), rounding);
        mpfr_rec_sqrt(inverse, in[0].mpfr(), rounding);
        makeRoot(sq)->Function(out, in, {17}, {rounding});
        makeRoot(rs)->Function(out, in, {17}, {rounding});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), root));
        EXPECT_TRUE(mpfr_equal_p(out[1].mpfr(), inverse));
    }
}

// The two analyses no datapath calls report on standard output.
TEST(RootMethods, AnalysesOfTheWideMethodsReport) {
    DMFxPSQRT g(FixedPoint(10, 9, false), FixedPoint(10, 9, false), true, 0);
    testing::internal::CaptureStdout();
    const int bits = g.computeMethod24Error(10, 0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("\nThe index where the first error appeared:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nThe error at the index :"), std::string::npos) << printed;
    EXPECT_GE(bits, 0);
    EXPECT_LE(bits, 10);
    testing::internal::CaptureStdout();
    EXPECT_EQ(g.computeMethodNRError(nullptr, nullptr), 0);
    printed = testing::internal::GetCapturedStdout();
    for (const char* line :
         {"\nThe range for the initial approximation: low=", "The range for x*(initApprox^2): low=",
          "The range for y, the result: low=", "The maximum error: maxError=", "The error limit  : limit   ="})
        EXPECT_NE(printed.find(line), std::string::npos) << line;
}

}  // namespace
