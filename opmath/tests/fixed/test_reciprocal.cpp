// The fixed-point reciprocal: every method against 1/x from MPFR,
// exhaustively up to 16 input bits (17 signed) and on edge and random inputs
// beyond, signed and unsigned, with and without the [1, 2) flag; results
// beyond the output saturate (all ones, or the largest positive and the most
// negative value by the sign); the method names before and after
// decomposing; the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/random.h>

#include "fixed/fixed_harness.h"
#include "opmath/fixed/hw_fxp_reciprocal.h"

namespace {

using optest::FixedUnit;
using optest::PortFormat;

// A configuration, its method name after decompose and the largest error
// allowed in output ulps (0: exactly the direct table's rule). A result
// rounded once onto the output is faithful (1). Half an ulp more is allowed
// where the datapath truncates before its rounding: the denormalising shift
// drops the bits below the round bit, and the Newton-Raphson step forms
// 2 - x y0 from a cut product (1.5). A reciprocal the output holds exactly
// (of a power of two) must come out exactly.
struct RecipCase {
    int w, f;
    bool isSigned;
    int wo, fo;
    bool oneToTwo;
    int method;
    const char* methodName;
    double bound;
};

std::string describe(const RecipCase& c) {
    char text[160];
    std::snprintf(text, sizeof text, "1/x %s in (%d,%d) out (%d,%d)%s method %d", c.isSigned ? "signed" : "unsigned",
                  c.w, c.f, c.wo, c.fo, c.oneToTwo ? " [1,2)" : "", c.method);
    return text;
}

int randomCount() {
    const char* full = std::getenv("OPMATH_FXPRECIP_FULL");
    return full && *full ? 100000 : 3000;
}

// The inputs: every pattern up to 17 bits (those of magnitude in [1, 2)
// with the flag), else edges and edge-biased random patterns.
std::vector<mpz_class> inputsOf(const RecipCase& c) {
    std::vector<mpz_class> raw;
    if (c.w <= 17) {
        for (mpz_class n = 0; n < (mpz_class(1) << c.w); ++n) raw.push_back(n);
    } else {
        for (int k = 0; k < c.w; ++k)
            for (int d : {-1, 0, 1}) raw.push_back(optest::patternOf((mpz_class(1) << k) + d, c.w));
        testsupport::RandomOperands random(static_cast<unsigned long>(c.w * 313 + c.method * 5 + c.oneToTwo));
        optest::Mpz v;
        while (static_cast<int>(raw.size()) < randomCount()) {
            random.signedOperand(v, static_cast<unsigned>(c.w));
            raw.push_back(optest::patternOf(mpz_class(v.value), c.w));
        }
    }
    if (!c.oneToTwo) return raw;
    // Keep the magnitudes in [1, 2).
    std::vector<mpz_class> out;
    const mpz_class one = mpz_class(1) << c.f;
    for (const mpz_class& p : raw) {
        const mpz_class m = abs(optest::patternValue(p, c.w, c.isSigned));
        if (m >= one && m < 2 * one) out.push_back(p);
    }
    return out;
}

// 1/x in output ulps, 2^(fo + f) / v, for an input pattern of value v.
mpq_class scaledReciprocal(const mpz_class& v, const RecipCase& c) {
    const int e = c.fo + c.f;
    mpq_class q = e >= 0 ? mpq_class(mpz_class(1) << e, v) : mpq_class(1, v * (mpz_class(1) << -e));
    q.canonicalize();
    return q;
}

// The direct table's rule: 1/v rounded to nearest (ties to even) at the
// output's grid, clamped to its range, 1/0 the largest value.
mpz_class tableRule(const mpz_class& v, const RecipCase& c) {
    const int so = c.isSigned ? 1 : 0;  // the output's sign as the table reads it
    const mpz_class high = (mpz_class(1) << (c.wo - so)) - 1;
    const mpz_class low = c.isSigned ? mpz_class(-(mpz_class(1) << (c.wo - so))) : mpz_class(0);
    if (v == 0) return high;
    const mpq_class q = scaledReciprocal(v, c);
    optest::Mpfr t(400);
    mpfr_set_q(t, q.get_mpq_t(), MPFR_RNDN);
    mpz_class r;
    mpfr_get_z(r.get_mpz_t(), t, MPFR_RNDN);
    return r > high ? high : r < low ? low : r;
}

void checkReciprocal(const RecipCase& c) {
    SCOPED_TRACE(describe(c));
    FixedUnit u(
        new DMFxPReciprocal(FixedPoint(c.w, c.f, c.isSigned), FixedPoint(c.wo, c.fo, c.isSigned), c.oneToTwo, c.method),
        {PortFormat::fixed(c.w, c.f, c.isSigned)}, PortFormat::fixed(c.wo, c.fo, c.isSigned));
    testing::internal::CaptureStdout();
    u.decompose();
    testing::internal::GetCapturedStdout();
    const std::string method = dynamic_cast<DMFxPMethodFunc*>(u.unit->getDecompose())->getMethod();
    EXPECT_EQ(method, c.methodName);
    const int so = c.isSigned ? 1 : 0;
    const mpz_class high = (mpz_class(1) << (c.wo - so)) - 1;
    const mpz_class low = c.isSigned ? mpz_class(-(mpz_class(1) << (c.wo - 1))) : mpz_class(0);
    int failures = 0;
    double worst = 0;
    for (const mpz_class& p : inputsOf(c)) {
        const mpz_class v = optest::patternValue(p, c.w, c.isSigned);
        const mpz_class got = optest::patternValue(u.run({p}), c.wo, c.isSigned);
        if (c.bound == 0) {
            const mpz_class expected = optest::patternValue(optest::patternOf(tableRule(v, c), c.wo), c.wo, c.isSigned);
            if (got != expected && ++failures <= 5) ADD_FAILURE() << "x = " << v << ": " << got << " not " << expected;
            continue;
        }
        // 1/x in output ulps; beyond the output only the saturation value.
        const mpq_class q = v == 0 ? mpq_class(0) : scaledReciprocal(v, c);
        if (v == 0 || q > high || q < low) {
            const mpz_class expected = v < 0 ? low : high;
            if (got != expected && ++failures <= 5)
                ADD_FAILURE() << "x = " << v << ": " << got << " does not saturate to " << expected;
            continue;
        }
        // A reciprocal the output holds exactly is given exactly.
        if (q.get_den() == 1) {
            if (got != q.get_num() && ++failures <= 5) ADD_FAILURE() << "x = " << v << ": " << got << ", exactly " << q;
            continue;
        }
        const double error = std::abs(mpq_class(q - got).get_d());
        worst = std::max(worst, error);
        if (error >= c.bound && ++failures <= 5) ADD_FAILURE() << "x = " << v << ": " << got << ", exact " << q.get_d();
    }
    std::printf("%s, \"%s\": largest error %.3f ulp\n", describe(c).c_str(), method.c_str(), worst);
    EXPECT_EQ(failures, 0);
}

const RecipCase kRecipCases[] = {
    {6, 3, false, 8, 4, false, 0, "tables", 0},
    {11, 5, false, 10, 6, false, 0, "tables", 0},
    {9, 4, true, 10, 5, false, 0, "tables", 0},
    {11, 8, true, 12, 8, false, 0, "tables", 0},
    {12, 11, false, 12, 11, true, 0, "multipartite tables", 1},
    {16, 15, false, 16, 15, true, 0, "multipartite tables", 1},
    {14, 12, true, 14, 12, true, 0, "multipartite tables", 1},
    {12, 6, false, 12, 8, false, 0, "multipartite tables", 1},
    {16, 8, false, 16, 12, false, 0, "multipartite tables", 1},
    {13, 6, true, 13, 8, false, 0, "multipartite tables", 1},
    {17, 8, true, 17, 12, false, 0, "multipartite tables", 1},
    {17, 16, false, 17, 16, true, 0, "table and multiplication", 1},
    {20, 18, true, 20, 18, true, 0, "table and multiplication", 1},
    {17, 8, false, 17, 12, false, 0, "table and multiplication", 1.5},
    {24, 12, true, 24, 16, false, 0, "table and multiplication", 1.5},
    {28, 27, false, 28, 27, true, 0, "multipartite table + newton-raphson", 1.5},
    {30, 15, false, 30, 20, false, 0, "multipartite table + newton-raphson", 1.5},
    {32, 16, true, 32, 24, false, 0, "multipartite table + newton-raphson", 1.5},
    {28, 27, false, 28, 27, true, 1, "taylor", 1},
    {32, 12, false, 32, 24, false, 1, "taylor", 1.5},
    {28, 27, false, 28, 27, true, 2, "halley", 1},
    {25, 10, true, 25, 20, false, 2, "halley", 1.5},
    // An output narrower than the input: the multipartite tables' values
    // and slopes that do not fit it leave their inputs to the direct table.
    {16, 16, false, 12, 6, false, 0, "multipartite tables", 1},
    {16, 8, false, 10, 4, false, 0, "multipartite tables", 1},
    {17, 16, true, 12, 6, false, 0, "multipartite tables", 1},
    // Normalised inputs of every width parity; 1/0 saturates, and a negative
    // reciprocal that rounds to zero is no overflow.
    {17, 8, false, 17, 8, false, 0, "table and multiplication", 1.5},
    {17, 8, false, 12, 4, false, 0, "table and multiplication", 1.5},
    {19, 8, true, 19, 8, false, 0, "table and multiplication", 1.5},
    {21, 10, false, 21, 10, false, 0, "table and multiplication", 1.5},
    {23, 10, true, 23, 10, false, 0, "table and multiplication", 1.5},
    {25, 12, false, 25, 12, false, 0, "multipartite table + newton-raphson", 1.5},
    {25, 12, false, 25, 12, false, 1, "taylor", 1.5},
    {25, 12, false, 25, 12, false, 2, "halley", 1.5},
    {27, 12, true, 27, 12, false, 0, "multipartite table + newton-raphson", 1.5},
    {29, 12, false, 29, 12, false, 1, "taylor", 1.5},
    {31, 12, true, 31, 12, false, 2, "halley", 1.5},
    {31, 16, false, 31, 16, false, 0, "multipartite table + newton-raphson", 1.5},
    // With the [1, 2) flag every method rounds onto the output's format.
    {28, 27, false, 20, 19, true, 0, "multipartite table + newton-raphson", 1},
    {28, 27, false, 20, 19, true, 1, "taylor", 1},
    {28, 27, false, 20, 19, true, 2, "halley", 1},
    {20, 19, false, 16, 15, true, 0, "table and multiplication", 1},
    {14, 13, false, 12, 11, true, 0, "multipartite tables", 1},
    {20, 18, true, 16, 14, true, 0, "table and multiplication", 1},
    {14, 12, true, 12, 10, true, 0, "multipartite tables", 1},
    // Slopes that all round to zero: inputs of few fraction bits or none,
    // whose reciprocals are a few output units or less, and inputs below 1
    // (below 1/2 signed) whose reciprocals all saturate.
    {12, 0, false, 12, 0, false, 0, "multipartite tables", 1},
    {16, 1, false, 16, 1, false, 0, "multipartite tables", 1},
    {12, 0, true, 12, 0, false, 0, "multipartite tables", 1},
    {17, -2, true, 17, -2, false, 0, "multipartite tables", 1},
    {13, 13, true, 13, 13, false, 0, "multipartite tables", 1},
    {14, 15, false, 14, 15, false, 0, "multipartite tables", 1},
    {12, 12, false, 4, 4, false, 0, "multipartite tables", 1},
    // A signed input's small-input table covers the magnitudes whose linear
    // approximation misses.
    {14, 2, true, 14, 2, false, 0, "multipartite tables", 1},
};

class FxpReciprocal : public testing::TestWithParam<RecipCase> {};

TEST_P(FxpReciprocal, MatchesMpfr) { checkReciprocal(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixed, FxpReciprocal, testing::ValuesIn(kRecipCases));

// The constructor's names, and the one decompose leaves.
TEST(FxpReciprocalMethods, NamesBeforeAndAfterDecomposing) {
    struct Row {
        int w;
        bool isSigned;
        int method;
        const char* constructed;
        const char* built;
    };
    const Row rows[] = {{8, false, 0, "tables", "tables"},
                        {11, true, 0, "tables", "tables"},
                        {12, false, 0, "multipartite tables", "multipartite tables"},
                        {17, true, 0, "table and multiplication", "multipartite tables"},
                        {17, false, 0, "table and multiplication", "table and multiplication"},
                        {24, false, 2, "table and multiplication", "table and multiplication"},
                        {30, false, 0, "multipartite tables + newton-rapshon", "multipartite table + newton-raphson"},
                        {28, false, 1, "taylor", "taylor"},
                        {28, false, 2, "", "halley"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + (r.isSigned ? " signed" : " unsigned"));
        auto* g = new DMFxPReciprocal(FixedPoint(r.w, r.w / 2, r.isSigned), FixedPoint(r.w, r.w / 2, r.isSigned), false,
                                      r.method);
        EXPECT_EQ(g->getMethod(), r.constructed);
        FixedUnit u(g, {PortFormat::fixed(r.w, r.w / 2, r.isSigned)}, PortFormat::fixed(r.w, r.w / 2, r.isSigned));
        testing::internal::CaptureStdout();
        u.decompose();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g->getMethod(), r.built);
        if (std::string(r.built) == "multipartite tables") {
            EXPECT_NE(printed.find("bitsForA2TableAddr="), std::string::npos) << printed;
            EXPECT_NE(printed.find("tableA1Width="), std::string::npos) << printed;
        }
    }
    EXPECT_EQ(DMFxPReciprocal(FixedPoint(33, 0, false), FixedPoint(33, 0, false), false, 0).getMethod(), "");
}

TEST(FxpReciprocalMethods, RefusesWhatHasNoDatapath) {
    struct Row {
        int w, f;
        bool isSigned, oneToTwo;
        int method, wo, fo;
        const char* message;
    };
    const char* noArchitecture =
        "FixedPoint reciprocal. Cannot build a vaild architecture from the input specifications";
    const Row rows[] = {
        {33, 16, false, false, 0, 32, 16, noArchitecture},
        {28, 14, false, false, 3, 28, 14, noArchitecture},
        {30, 15, true, false, -1, 28, 14, noArchitecture},
        {28, 26, true, true, 0, 28, 26,
         "FixedPoint reciprocal: a signed input in [1, 2) has no datapath at 25 to 32 bits"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        FixedUnit u(new DMFxPReciprocal(FixedPoint(r.w, r.f, r.isSigned), FixedPoint(r.wo, r.fo, r.isSigned),
                                        r.oneToTwo, r.method),
                    {PortFormat::fixed(r.w, r.f, r.isSigned)}, PortFormat::fixed(r.wo, r.fo, r.isSigned));
        optest::expectAssertion([&] { u.decompose(); }, r.message);
        EXPECT_NE(u.unit->getOutPort(0).getNet(), nullptr) << "the output was taken";
    }
}

TEST(FxpReciprocalMethods, ReferenceIsMpfrDivision) {
    DMFxPReciprocal g(FixedPoint(16, 8, false), FixedPoint(16, 8, false), false, 0);
    for (mpfr_rnd_t rounding : {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU}) {
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(53);
        mpfr_set_d(in[0].mpfr(), 3.0, MPFR_RNDN);
        g.Function(out, in, {12}, {rounding});
        optest::Mpfr expected(12);
        mpfr_ui_div(expected, 1, in[0].mpfr(), rounding);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected));
    }
}

}  // namespace
