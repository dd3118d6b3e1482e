// The comparators, minimum and maximum (by value and by magnitude, fixed
// and chosen at run time) and the positive difference: their netlists on
// every pair of special values (zeros, subnormal extremes, infinities,
// quiet and signalling NaNs, of both signs) and on random pairs at half,
// single and double precision, against the IEEE 754 predicates, the
// minNum/maxNum rules and fdim on MPFR; the edge cases; the refused codes
// and formats; the reference models.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "fparith/ordering_reference.h"
#include "opmath/fparith/hw_fp_compare.h"
#include "opmath/fparith/hw_fp_compare_fused.h"
#include "opmath/fparith/hw_fp_dim.h"
#include "opmath/fparith/hw_fp_fused_minmax.h"
#include "opmath/fparith/hw_fp_minmax.h"

namespace {

using optest::GeneratorUnit;
using optest::hexText;
using optest::IeeeFormat;
using optest::kDouble;
using optest::kHalf;
using optest::kSingle;
using optest::Mpfr;
using optest::Mpz;
using optest::singlePattern;

const IeeeFormat kFormats[] = {kHalf, kSingle, kDouble};
// Index k in this table is the code ieeePredicate takes and the select value of the fused
// comparator. The fixed comparator takes k - 2, so LT is -2, EQ is 0 and NEQ is 3.
const char* kNames[] = {"LT", "LE", "EQ", "GE", "GT", "NEQ"};

std::string formatName(IeeeFormat f) { return "(" + std::to_string(f.wE) + ", " + std::to_string(f.wF) + ")"; }

// The three pairwise tests take their number of pairs from here and differ in the seed they pass
// on: 101, 201 and 301.
long pairs(IeeeFormat f) { return optest::randomPairs(f, "OPMATH_COMPARE_FULL"); }

// A unit of `generator` on x, y and, when `select` is set, a select input
// of that many bits (fixed point).
struct Unit {
    // The ports need their formats before elaborate builds the netlist, so the select port, input
    // 2 after x and y, is typed between the two steps. With select 3 it is an unsigned integer of
    // 3 bits, 0 to 7; with select 0 the unit has two operands only. `bit` leaves the output
    // untyped, as a comparator gives a truth value and not an IEEE number.
    Unit(DecomposeMathFunc* generator, IeeeFormat f, int select = 0, bool bit = false)
        : u(generator, f, select ? 3 : 2, GeneratorUnit::Port::IEEE,
            bit ? GeneratorUnit::Port::Untyped : GeneratorUnit::Port::IEEE) {
        if (select) u.unit->getInPort(2).setFixedPoint(false, select, 0);
        u.elaborate();
    }
    void run(mpz_ptr out, const Mpz& x, const Mpz& y) { u.run(out, {&x, &y}); }
    // For units built with a select input. The value must fit the width given to the constructor:
    // 0 to 7 for three bits, 0 or 1 for one.
    void run(mpz_ptr out, const Mpz& x, const Mpz& y, unsigned long s) {
        Mpz sel;
        mpz_set_ui(sel, s);
        u.run(out, {&x, &y, &sel});
    }
    GeneratorUnit u;
};

// --- The comparators

TEST(CompareNetlists, EveryComparisonAgainstTheIEEEPredicates) {
    for (const IeeeFormat f : kFormats) {
        // The six fixed units and the fused one are elaborated once per format and serve all its
        // pairs; each run hands over every operand again.
        std::vector<std::unique_ptr<Unit>> fixed;
        for (int k = 0; k < 6; ++k)
            fixed.push_back(std::make_unique<Unit>(
                new DMFloatCompare(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), k - 2), f, 0, true));
        // Three select bits reach 0 to 7, two codes more than there are comparisons, which lets
        // the test drive 6 and 7 as well.
        Unit fused(new DMFloatCompareFused(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 3, true);
        Mpz got;
        // The callback returns an empty text when the units agree and otherwise describes the
        // comparison and its operands. That text comes back in `why`, so the check against "" both
        // decides the test and prints the failing pair.
        const std::string why = optest::forEachPair(f, pairs(f), 101, [&](const Mpz& x, const Mpz& y) -> std::string {
            for (int k = 0; k < 6; ++k) {
                const unsigned long expected = optest::ieeePredicate(k, x, y, f) ? 1 : 0;
                const std::string what = formatName(f) + " " + kNames[k] + "(" + hexText(x) + ", " + hexText(y) + ")";
                fixed[static_cast<std::size_t>(k)]->run(got, x, y);
                if (mpz_get_ui(got) != expected) return what + ": " + hexText(got);
                fused.run(got, x, y, static_cast<unsigned long>(k));
                if (mpz_get_ui(got) != expected) return what + " fused: " + hexText(got);
            }
            // Selects beyond the six give 0.
            for (unsigned long s : {6ul, 7ul}) {
                // The reference predicate cannot serve here: it takes a code above 4 as not-equal,
                // so for 1 and 2 it would say true at 6. The result is therefore tested against 0
                // directly.
                fused.run(got, x, y, s);
                if (mpz_sgn(got.value) != 0) return "select " + std::to_string(s) + ": " + hexText(got);
            }
            return "";
        });
        EXPECT_EQ(why, "");
    }
}

TEST(CompareNetlists, EdgeCases) {
    struct Case {
        const char *x, *y;
        // Entry k belongs to kNames[k]. The NaN rows are 0 throughout, so NEQ is not the
        // complement of EQ, nor GE that of LT. The value 1.4e-45 is 2^-149, the smallest single
        // subnormal, and must rank above both zeros; 3.4028e38 is the largest finite single.
        int expected[6];  // LT LE EQ GE GT NEQ
    } cases[] = {
        {"0", "-0", {0, 1, 1, 1, 0, 0}},
        {"-0", "0", {0, 1, 1, 1, 0, 0}},
        {"-1.5", "1.5", {1, 1, 0, 0, 0, 1}},
        {"-2", "-1", {1, 1, 0, 0, 0, 1}},
        {"@Inf@", "3.4028234663852886e38", {0, 0, 0, 1, 1, 1}},
        {"@Inf@", "@Inf@", {0, 1, 1, 1, 0, 0}},
        {"1.401298464324817e-45", "0", {0, 0, 0, 1, 1, 1}},
        {"1.401298464324817e-45", "-0", {0, 0, 0, 1, 1, 1}},
        {"@NaN@", "1", {0, 0, 0, 0, 0, 0}},
        {"1", "@NaN@", {0, 0, 0, 0, 0, 0}},
        {"@NaN@", "@NaN@", {0, 0, 0, 0, 0, 0}},
    };
    Unit fused(new DMFloatCompareFused(), kSingle, 3, true);
    for (int k = 0; k < 6; ++k) {
        // One fixed unit per comparison runs all rows, while the fused unit built before the loop
        // gets the same k as its select.
        Unit fixed(new DMFloatCompare(8, 23, k - 2), kSingle, 0, true);
        for (const Case& c : cases) {
            Mpz got;
            fixed.run(got, singlePattern(c.x), singlePattern(c.y));
            EXPECT_EQ(mpz_get_ui(got), static_cast<unsigned long>(c.expected[k]))
                << kNames[k] << " " << c.x << " " << c.y;
            fused.run(got, singlePattern(c.x), singlePattern(c.y), static_cast<unsigned long>(k));
            EXPECT_EQ(mpz_get_ui(got), static_cast<unsigned long>(c.expected[k]))
                << kNames[k] << " " << c.x << " " << c.y;
        }
    }
    // The output unit, one bit wide.
    EXPECT_TRUE(optest::hasOutputUnit(fused.u.fx.model, "u", "R"));
}

// --- Minimum and maximum

struct MinMaxKind {
    // False ranks by signed value, true by absolute value: of -3 and 2 the maximum is 2 by value
    // but -3 by magnitude.
    bool magnitude;
    const char* name;
};

TEST(MinMaxNetlists, FixedAndRunTimeChoiceAgainstMinNumAndMaxNum) {
    for (const IeeeFormat f : kFormats)
        for (const MinMaxKind kind : {MinMaxKind{false, "value"}, MinMaxKind{true, "magnitude"}}) {
            const auto wE = static_cast<unsigned>(f.wE), wF = static_cast<unsigned>(f.wF);
            // The fixed forms, the magnitude ones also through their classes.
            Unit min(kind.magnitude ? static_cast<DecomposeMathFunc*>(new DMFloatMagMin(wE, wF))
                                    : new DMFloatMinMax(wE, wF, false, false),
                     f);
            // The cast gives both arms of the conditional the pointer type that Unit takes. In
            // DMFloatMinMax the third argument chooses the maximum and the fourth the ranking by
            // magnitude.
            Unit max(kind.magnitude ? static_cast<DecomposeMathFunc*>(new DMFloatMagMax(wE, wF))
                                    : new DMFloatMinMax(wE, wF, true, false),
                     f);
            // A single unit gives both results: its one select bit is 0 for the minimum and 1 for
            // the maximum.
            Unit fused(kind.magnitude ? static_cast<DecomposeMathFunc*>(new DMFloatMagMinMaxFused(wE, wF))
                                      : new DMFloatFusedMinMax(wE, wF, false),
                       f, 1);
            Mpz got, expected;
            const std::string why =
                optest::forEachPair(f, pairs(f), 201, [&](const Mpz& x, const Mpz& y) -> std::string {
                    for (bool isMax : {false, true}) {
                        // Except for two NaNs, the expected result is one of the two operand words
                        // unchanged. Comparing whole patterns thus tells -0 from +0 and shows that
                        // a subnormal operand comes through as it is, which a comparison of values
                        // with flushing would miss.
                        optest::minMaxPattern(expected, x, y, isMax, kind.magnitude, f);
                        const std::string what = formatName(f) + " " + kind.name + (isMax ? " max(" : " min(") +
                                                 hexText(x) + ", " + hexText(y) + "): expected " + hexText(expected);
                        (isMax ? max : min).run(got, x, y);
                        if (mpz_cmp(got, expected) != 0) return what + ", got " + hexText(got);
                        fused.run(got, x, y, isMax ? 1 : 0);
                        if (mpz_cmp(got, expected) != 0) return what + ", fused got " + hexText(got);
                    }
                    return "";
                });
            EXPECT_EQ(why, "");
        }
}

TEST(MinMaxNetlists, EdgeCases) {
    struct Case {
        // Ties are listed in both operand orders, since a unit that returned its first operand on
        // a tie would pass one order only. For the magnitudes of -2 and 2 the maximum is 2 and the
        // minimum -2 whichever comes first.
        bool magnitude, max;
        const char *x, *y, *expected;
    } cases[] = {
        {false, false, "0", "-0", "-0"},
        {false, false, "-0", "0", "-0"},
        {false, true, "0", "-0", "0"},
        {false, true, "-0", "0", "0"},
        {true, true, "-3", "2", "-3"},
        {true, false, "-3", "2", "2"},
        {true, true, "-2", "2", "2"},
        {true, true, "2", "-2", "2"},
        {true, false, "-2", "2", "-2"},
        {true, false, "2", "-2", "-2"},
        {false, true, "@Inf@", "3.4028234663852886e38", "@Inf@"},
        {false, false, "-@Inf@", "-3.4028234663852886e38", "-@Inf@"},
    };
    for (const Case& c : cases) {
        // The constructor takes the maximum flag before the magnitude flag, the reverse of their
        // order in a row.
        Unit u(new DMFloatMinMax(8, 23, c.max, c.magnitude), kSingle);
        Mpz got;
        u.run(got, singlePattern(c.x), singlePattern(c.y));
        EXPECT_EQ(hexText(got), hexText(singlePattern(c.expected))) << c.magnitude << c.max << " " << c.x << " " << c.y;
    }
    // A NaN's payload is not passed: two NaNs give the NaN word.
    Unit u(new DMFloatMinMax(8, 23, true, false), kSingle);
    Mpz negativeNaN, quietNaN, got, word;
    // Sign 1, exponent all ones, fraction 5 with its top bit clear: a negative signalling NaN.
    // Neither this nor the quiet NaN equals the NaN word, 0x7f800001 at single precision, so an
    // operand passed through would be noticed.
    mpz_set_ui(negativeNaN, 0xff800005ul);
    mpz_set_ui(quietNaN, 0x7fc00000ul);
    u.run(got, negativeNaN, quietNaN);
    optest::nanWord(word, kSingle);
    EXPECT_EQ(hexText(got), hexText(word));
    EXPECT_TRUE(optest::hasOutputUnit(u.u.fx.model, "u", "R"));
}

// --- The positive difference

// fdim of the flushed operands: x - y rounded to nearest and packed when it
// is positive, +0 when it is not, a NaN for a NaN input.
bool dimMatches(mpz_srcptr got, mpz_srcptr xb, mpz_srcptr yb, IeeeFormat f, Mpz& expected) {
    // The format's precision with its leading one, 24 bits at single: the operands are held
    // exactly and the subtraction rounds once, at the format's own width.
    Mpfr x(f.wF + 1), y(f.wF + 1), d(f.wF + 1);
    // Unlike the reference for comparisons and minimum or maximum, this one reads subnormal
    // operands as zeros, so the smallest normal less a subnormal is the smallest normal itself.
    optest::decodeFlushed(x, xb, f);
    optest::decodeFlushed(y, yb, f);
    if (mpfr_nan_p(x) || mpfr_nan_p(y)) {
        Mpfr r(f.wF + 1);
        optest::decodeIeee(r, got, f);
        // Any NaN pattern is accepted for a NaN input, so there is no single expected word. No
        // pattern is negative, so -1 marks this case in the failure text instead of the previous
        // pair's value.
        mpz_set_si(expected, -1);
        return mpfr_nan_p(r) != 0;
    }
    mpfr_sub(d, x, y, MPFR_RNDN);
    // Infinity minus an equal infinity is a NaN in MPFR although neither operand is one; it
    // becomes +0 here together with each difference that is not above zero, such as 3 - 5 = -2.
    // The argument 1 asks for a positive zero.
    if (mpfr_nan_p(d) || mpfr_cmp_ui(d, 0) <= 0) mpfr_set_zero(d, 1);
    optest::packIeee(expected, d, f);
    return mpz_cmp(got, expected) == 0;
}

TEST(DimNetlists, AgainstTheDifferenceOnMPFR) {
    for (const IeeeFormat f : kFormats) {
        Unit u(new DMFloatDim(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f);
        Mpz got, expected;
        const std::string why = optest::forEachPair(f, pairs(f), 301, [&](const Mpz& x, const Mpz& y) -> std::string {
            u.run(got, x, y);
            // dimMatches fills `expected` on both of its paths, so the text below can use it.
            if (!dimMatches(got, x, y, f, expected))
                return formatName(f) + " fdim(" + hexText(x) + ", " + hexText(y) + ") gives " + hexText(got) +
                       ", expected " + hexText(expected);
            return "";
        });
        EXPECT_EQ(why, "");
    }
}

TEST(DimNetlists, EdgeCasesAndNaNsOfEitherSign) {
    struct Case {
        // Equal infinities of either sign give 0, and -0 with 0 must give the pattern of +0, since
        // whole words are compared.
        const char *x, *y, *expected;
    } cases[] = {
        {"3", "5", "0"},         {"5", "3", "2"},           {"1.25", "1.25", "0"},
        {"@Inf@", "@Inf@", "0"}, {"-@Inf@", "-@Inf@", "0"}, {"@Inf@", "-@Inf@", "@Inf@"},
        {"-0", "0", "0"},
    };
    Unit u(new DMFloatDim(), kSingle);
    Mpz got;
    for (const Case& c : cases) {
        u.run(got, singlePattern(c.x), singlePattern(c.y));
        EXPECT_EQ(hexText(got), hexText(singlePattern(c.expected))) << c.x << " " << c.y;
    }
    // A NaN of negative sign on either input gives a NaN, not +0.
    Mpz negativeNaN, one = singlePattern("1");
    // A NaN with its sign bit set. A unit that looked at the sign alone would take it for a number
    // below 1 and return +0 when it is x.
    mpz_set_ui(negativeNaN, 0xffc00001ul);
    for (int order = 0; order < 2; ++order) {
        // The first pass has the NaN as x and 1 as y, the second the other way round.
        u.run(got, order ? one : negativeNaN, order ? negativeNaN : one);
        Mpfr r(24);
        optest::decodeIeee(r, got, kSingle);
        EXPECT_TRUE(mpfr_nan_p(r)) << order << ": " << hexText(got);
    }
    EXPECT_TRUE(optest::hasOutputUnit(u.u.fx.model, "u", "dimR"));
}

// --- Refusals and reference models

TEST(CompareMinMaxGenerators, RefuseCodesAndFormats) {
    // -3 and 4 are the nearest codes outside the range of -2 to 3. failureOf joins condition,
    // message and source name with " | " and gives "accepted" when nothing is refused; an empty
    // part still leaves its separator, as in several rows further down.
    for (int code : {-3, 4, 100})
        EXPECT_EQ(optest::failureOf([&] { DMFloatCompare(8, 23, code); }),
                  "type >= -2 && type <= 3 | DMFloatCompare: Unsupported comparison type | opmath/hw_fp_compare")
            << code;
    for (int code = -2; code <= 3; ++code)
        EXPECT_EQ(optest::failureOf([&] { DMFloatCompare(8, 23, code); }), "accepted") << code;

    const Type* single = FloatingPoint::get(8, 23);
    const Type* fixed = FixedPoint::get(32, 0, false);
    // Only the fraction is one bit wider than in `single`, so a check of the exponent width alone
    // would let it pass.
    const Type* wider = FloatingPoint::get(8, 24);
    const Type* select = FixedPoint::get(3, 0, false);
    struct Case {
        // A factory, so that the generator is created when its row runs and is handed straight to
        // that row's unit.
        std::function<DecomposeMathFunc*()> make;
        std::vector<const Type*> inputs;
        std::string expected;
    } cases[] = {
        {[] { return new DMFloatCompare(); },
         {fixed, single},
         " | DMFloatCompare: input format unsupported | opmath/hw_fp_compare"},
        {[] { return new DMFloatCompare(); },
         {single, wider},
         "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF |  | opmath/hw_fp_compare"},
        {[] { return new DMFloatCompareFused(); },
         {single, single, single},
         " | DMFloatCompareFused: input format unsupported | opmath/hw_fp_compare_fused"},
        {[] { return new DMFloatCompareFused(); },
         {single, fixed, select},
         " | DMFloatCompareFused: input format unsupported | opmath/hw_fp_compare_fused"},
        {[] { return new DMFloatMinMax(); },
         {single, fixed},
         " | DMFloatMinMax: input format unsupported | opmath/hw_fp_minmax"},
        {[] { return new DMFloatMagMax(); },
         {wider, single},
         "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF |  | opmath/hw_fp_minmax"},
        {[] { return new DMFloatFusedMinMax(); },
         {fixed, single, select},
         " | DMFloatFusedMinMax: input format unsupported | opmath/hw_fp_fused_minmax"},
        {[] { return new DMFloatDim(); },
         {single, fixed},
         " | DMFloatDim: input format unsupported | opmath/hw_fp_dim"},
        {[] { return new DMFloatDim(); },
         {single, wider},
         "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF |  | opmath/hw_fp_dim"},
        // The fused min/max does not look at its select port's format.
        {[] { return new DMFloatFusedMinMax(); }, {single, single, FixedPoint::get(1, 0, true)}, "accepted"},
    };
    for (const Case& c : cases) {
        optest::ModelFixture fx;
        auto* unit = new CMathFunc(&fx.model, "u", c.make(), true);
        std::vector<CNet*> nets;
        for (std::size_t i = 0; i < c.inputs.size(); ++i) nets.push_back(fx.input(c.inputs[i], "i")->net());
        unit->Connect({new CNet(&fx.model)}, nets, nullptr);
        // The types are set on the connected ports and before Reset, because Reset is what runs
        // the generator and its format checks.
        for (std::size_t i = 0; i < c.inputs.size(); ++i) unit->getInPort(static_cast<int>(i)).setType(c.inputs[i]);
        EXPECT_EQ(optest::failureOf([&] { fx.model.Reset(); }), c.expected);
        if (c.expected != "accepted") {
            // A refused unit must still hold its first input net: the checks have to come before
            // the generator takes over any port.
            EXPECT_NE(unit->getInPort(0).getNet(), nullptr) << c.expected;
        }
    }
}

TEST(CompareMinMaxGenerators, ReferenceModels) {
    struct Case {
        DecomposeMathFunc* g;
        std::vector<NumValue> in;
        const char* expected;
        // The flag expected on the result. It is 1 only for the fused comparator at select 6,
        // beyond the six codes; the select -1 also gives 0 but with the flag clear.
        int dontCare;
    };
    DMFloatCompare lt(8, 23, -2), ne(8, 23, 3), eq;
    DMFloatCompareFused fused;
    DMFloatMinMax max, min(8, 23, false, false), magMax(8, 23, true, true);
    DMFloatMagMin magMin;
    DMFloatFusedMinMax fmm;
    DMFloatMagMinMaxFused fmag;
    DMFloatDim dim;
    // The models take the select as a number and drop its fraction: 5.9 acts as 5, not-equal,
    // which is true for 1 and 2, and 0.5 acts as 0, the minimum. For the fused minimum and maximum
    // a select of 3 still means the maximum.
    const Case cases[] = {
        {&lt, optest::numValues({"-2", "-1"}), "1", 0},
        {&lt, optest::numValues({"@NaN@", "1"}), "0", 0},
        {&ne, optest::numValues({"@NaN@", "1"}), "0", 0},
        {&ne, optest::numValues({"0", "-0"}), "0", 0},
        {&eq, optest::numValues({"0", "-0"}), "1", 0},
        {&fused, optest::numValues({"1", "2", "0"}), "1", 0},
        {&fused, optest::numValues({"1", "2", "5.9"}), "1", 0},
        {&fused, optest::numValues({"1", "2", "6"}), "0", 1},
        {&fused, optest::numValues({"1", "2", "-1"}), "0", 0},
        {&max, optest::numValues({"0", "-0"}), "0", 0},
        {&min, optest::numValues({"0", "-0"}), "-0", 0},
        {&max, optest::numValues({"@NaN@", "-7"}), "-7", 0},
        {&min, optest::numValues({"@NaN@", "@NaN@"}), "@NaN@", 0},
        {&max, optest::numValues({"@Inf@", "@Inf@"}), "@Inf@", 0},
        {&magMax, optest::numValues({"-3", "2"}), "-3", 0},
        {&magMin, optest::numValues({"-3", "2"}), "2", 0},
        {&magMin, optest::numValues({"2", "-2"}), "-2", 0},
        {&fmm, optest::numValues({"1", "2", "0"}), "1", 0},
        {&fmm, optest::numValues({"1", "2", "0.5"}), "1", 0},
        {&fmm, optest::numValues({"1", "2", "3"}), "2", 0},
        {&fmag, optest::numValues({"-3", "2", "1"}), "-3", 0},
        {&dim, optest::numValues({"3", "5"}), "0", 0},
        {&dim, optest::numValues({"5", "3"}), "2", 0},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        // Precision and rounding mode are given per output; the result must come back at these 24
        // bits, as checked at the end of the loop.
        c.g->Function(out, c.in, {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(optest::valueMismatch(out[0], c.expected), "")
            << mpfr_get_d(c.in[0].mpfr(), MPFR_RNDN) << " " << mpfr_get_d(c.in[1].mpfr(), MPFR_RNDN);
        EXPECT_EQ(out[0].dontCare, c.dontCare) << c.expected;
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 24);
    }
    // The classes that fix options keep their base's identity.
    EXPECT_EQ(magMin.getTypeId(), DMFloatMinMax::getClassId());
    // The derived class reports the class id of DMFloatFusedMinMax, so code that tells generators
    // apart by id sees no difference, while the fixed and fused families must stay distinct.
    EXPECT_EQ(fmag.getTypeId(), DMFloatFusedMinMax::getClassId());
    EXPECT_NE(DMFloatMinMax::getClassId(), DMFloatFusedMinMax::getClassId());
    // One more than the operands in each case: x, y and select make three here, x and y two for
    // the positive difference.
    EXPECT_EQ(fused.countInputs(), 4);
    EXPECT_EQ(fmm.countInputs(), 4);
    EXPECT_EQ(dim.countInputs(), 3);
}

}  // namespace
