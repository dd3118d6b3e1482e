// The multifunction unit: both outputs of its netlist for every operation
// code (and multiplexer select) on every pair of special values, and one
// code per random pair, at half, single and double precision, against the
// IEEE 754 predicates and the minNum/maxNum rules; the edge cases, the
// refused formats and the reference model with its don't-care outputs.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "fparith/ordering_reference.h"
#include "opmath/fparith/hw_fp_fused_multifunction.h"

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

// The unit with x, y, z typed IEEE and the select and code inputs of two
// and four bits; output 1 one bit.
struct Unit {
    // Five inputs and two outputs. The retyping below has to come before elaborate(), because the
    // generator reads its port types while it elaborates; the operand and result ports keep the
    // format f.
    explicit Unit(IeeeFormat f)
        : u(new DMFloatFusedMultiFunction(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 5,
            GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 2) {
        u.unit->getInPort(3).setFixedPoint(false, 2, 0);
        u.unit->getInPort(4).setFixedPoint(false, 4, 0);
        u.unit->getOutPort(1).setFixedPoint(false, 1, 0);
        u.elaborate();
    }
    // Output 0 comes back from the simulation itself and output 1 is read afterwards, so both
    // belong to the same operands. Callers keep sel within 0 to 3 and code within 0 to 15, the
    // ranges of the two ports.
    void run(const Mpz& x, const Mpz& y, const Mpz& z, unsigned long sel, unsigned long code, mpz_ptr value,
             mpz_ptr bit) {
        Mpz s, c;
        mpz_set_ui(s, sel);
        mpz_set_ui(c, code);
        u.run(value, {&x, &y, &z, &s, &c});
        u.output(1, bit);
    }
    // Reached from outside as well: EdgeCases looks through it for the model's output units.
    GeneratorUnit u;
};

// The expected outputs of `code`.
void expected(mpz_ptr value, unsigned long& bit, const Mpz& x, const Mpz& y, const Mpz& z, unsigned long sel,
              unsigned long code, IeeeFormat f) {
    // An output that a code does not drive is expected to be zero, not left open: codes 4 to 9
    // leave the value at 0, the others leave the bit at 0, and codes 12 to 15 leave both.
    mpz_set_ui(value, 0);
    bit = 0;
    if (code <= 3) {
        // The low bit of the code picks maximum over minimum, and codes 2 and 3 compare
        // magnitudes. For -3 and 2, code 2 gives 2; for 2 and -2 the magnitudes tie and code 2
        // gives -2.
        optest::minMaxPattern(value, x, y, code % 2 == 1, code >= 2, f);
    } else if (code <= 9) {
        // Codes 4 to 9 become predicates 0 to 5.
        bit = optest::ieeePredicate(static_cast<int>(code - 4), x, y, f) ? 1 : 0;
    } else if (code == 10) {
        const Mpz* inputs[] = {&x, &y, &z};
        // The operand's bits are copied untouched. A select of 3 names no operand, so the value
        // stays zero and the array is not read past its end.
        if (sel <= 2) mpz_set(value, *inputs[sel]);
    } else if (code == 11) {
        // Saturation is max(x, y) and then the minimum with z, so y is the lower bound and z the
        // upper. With 7, -1, 4 the steps give 7 and then 4; a NaN x gives way to y. The order
        // matters when y exceeds z: the result is then z.
        Mpz r;
        optest::minMaxPattern(r, x, y, true, false, f);
        optest::minMaxPattern(value, r, z, false, false, f);
    }
}

// Returns an empty string on agreement, which forEachPair's callers take as a pass. Patterns are
// compared as integers, so -0 and 0 differ and a NaN has to match in every bit.
std::string check(Unit& u, const Mpz& x, const Mpz& y, const Mpz& z, unsigned long sel, unsigned long code,
                  IeeeFormat f) {
    Mpz value, bit, want;
    unsigned long wantBit = 0;
    u.run(x, y, z, sel, code, value, bit);
    expected(want, wantBit, x, y, z, sel, code, f);
    if (mpz_cmp(value, want) == 0 && mpz_get_ui(bit) == wantBit) return "";
    return "code " + std::to_string(code) + " sel " + std::to_string(sel) + " (" + hexText(x) + ", " + hexText(y) +
           ", " + hexText(z) + ") gives " + hexText(value) + " / " + hexText(bit) + ", expected " + hexText(want) +
           " / " + std::to_string(wantBit);
}

TEST(MultiFunctionNetlist, EveryCodeOnSpecialPairsAndOneCodePerRandomPair) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        Unit u(f);
        const std::vector<Mpz> special = optest::specialOperands(f);
        // Counts the pairs across calls of the lambda; it steers the choice of z, code and select.
        long n = 0;
        const std::string why = optest::forEachPair(
            f, optest::randomPairs(f, "OPMATH_MULTIFUNCTION_FULL"), 401,
            [&](const Mpz& x, const Mpz& y) -> std::string {
                // z from the specials, or one of the operands' neighbours.
                const Mpz& z = special[static_cast<std::size_t>(n * 7 % static_cast<long>(special.size()))];
                // Relies on forEachPair handing out the special pairs first, size times size of
                // them. The increment happens here, after z is chosen, so the code and select
                // below see a count one higher than z did.
                const bool everyCode = n++ < static_cast<long>(special.size() * special.size());
                for (unsigned long code = 0; code < 16; ++code) {
                    // A random pair gets a single code, and successive pairs cycle through all
                    // sixteen. The pair at index 20 sees n = 21 and so runs code 5 with select 1.
                    if (!everyCode && static_cast<long>(code) != n % 16) continue;
                    // Only code 10 reads the select, so it runs with all four values. Other codes
                    // run once with a select that varies from pair to pair, which shows that it
                    // does not affect them.
                    for (unsigned long sel = 0; sel < (code == 10 ? 4ul : 1ul); ++sel) {
                        const std::string w =
                            check(u, x, y, z, code == 10 ? sel : static_cast<unsigned long>(n) % 4, code, f);
                        if (!w.empty()) return "(" + std::to_string(f.wE) + ", " + std::to_string(f.wF) + ") " + w;
                    }
                }
                // Saturation with the bounds both ways round.
                return everyCode ? check(u, z, x, y, 0, 11, f) : "";
            });
        EXPECT_EQ(why, "");
    }
}

TEST(MultiFunctionNetlist, EdgeCases) {
    struct Case {
        const char *x, *y, *z;
        unsigned long sel, code;
        const char* value;
        unsigned long bit;
    } cases[] = {
        {"1", "@NaN@", "0", 0, 9, "0", 0},
        {"@NaN@", "@NaN@", "0", 0, 9, "0", 0},
        {"0", "-0", "0", 0, 6, "0", 1},
        {"0", "-0", "0", 0, 5, "0", 1},
        {"0", "-0", "0", 0, 7, "0", 1},
        {"0", "-0", "0", 0, 0, "-0", 0},
        {"-0", "0", "0", 0, 1, "0", 0},
        {"2", "-2", "0", 0, 2, "-2", 0},
        {"-2", "2", "0", 0, 3, "2", 0},
        {"-3", "2", "0", 0, 2, "2", 0},
        {"1", "@NaN@", "0", 0, 0, "1", 0},
        // Saturation: below, above and between the bounds; NaNs.
        {"-5", "-1", "4", 0, 11, "-1", 0},
        {"7", "-1", "4", 0, 11, "4", 0},
        {"2", "-1", "4", 0, 11, "2", 0},
        {"@NaN@", "-1", "4", 0, 11, "-1", 0},
        {"2", "-1", "@NaN@", 0, 11, "2", 0},
        {"-0", "-0", "0", 0, 11, "-0", 0},
        {"1", "2", "3", 3, 10, "0", 0},
        {"1", "2", "3", 2, 10, "3", 0},
        {"1", "2", "3", 0, 12, "0", 0},
        {"1", "2", "3", 0, 15, "0", 0},
    };
    Unit u(kSingle);
    for (const Case& c : cases) {
        Mpz value, bit;
        u.run(singlePattern(c.x), singlePattern(c.y), singlePattern(c.z), c.sel, c.code, value, bit);
        // Compared as patterns, so a zero of the wrong sign fails.
        EXPECT_EQ(hexText(value), hexText(singlePattern(c.value))) << c.code << ": " << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(mpz_get_ui(bit), c.bit) << c.code << ": " << c.x << " " << c.y << " " << c.z;
    }
    // With both operands NaN there is no number to prefer, and the minimum has to be the format's
    // NaN word exactly.
    Mpz both, word, bit;
    optest::nanWord(word, kSingle);
    u.run(singlePattern("@NaN@"), singlePattern("@NaN@"), singlePattern("1"), 0, 0, both, bit);
    EXPECT_EQ(hexText(both), hexText(word));
    EXPECT_TRUE(optest::hasOutputUnit(u.u.fx.model, "u", "RFP"));
    EXPECT_TRUE(optest::hasOutputUnit(u.u.fx.model, "u", "RFXP"));
}

TEST(MultiFunctionGenerator, RefusesFormatsAndWidths) {
    const Type* single = FloatingPoint::get(8, 23);
    // As wide as single precision, so a refusal comes from the type and not from the width.
    const Type* fixed = FixedPoint::get(32, 0, false);
    const Type* two = FixedPoint::get(2, 0, false);
    const Type* four = FixedPoint::get(4, 0, false);
    // Builds a fresh model for each combination and returns the refusal's text, or "accepted".
    // Elaboration runs inside Reset(), so the port types are set before it.
    const auto failure = [&](const Type* x, const Type* y, const Type* z) {
        optest::ModelFixture fx;
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatFusedMultiFunction(), true);
        const std::vector<const Type*> types{x, y, z, two, four};
        std::vector<CNet*> nets;
        for (const Type* t : types) nets.push_back(fx.input(t, "i")->net());
        unit->Connect({new CNet(&fx.model), new CNet(&fx.model)}, nets, nullptr);
        for (std::size_t i = 0; i < types.size(); ++i) unit->getInPort(static_cast<int>(i)).setType(types[i]);
        const std::string r = optest::failureOf([&] { fx.model.Reset(); });
        // A refused unit must still have its input net attached.
        if (r != "accepted") {
            EXPECT_NE(unit->getInPort(0).getNet(), nullptr) << r;
        }
        return r;
    };
    const std::string source = " | opmath/hw_fp_fused_multifunction";
    EXPECT_EQ(failure(single, single, fixed), " | DMFloatFusedMultiFunction: input format unsupported" + source);
    EXPECT_EQ(failure(fixed, single, single), " | DMFloatFusedMultiFunction: input format unsupported" + source);
    // Differs from the unit's format in the fraction width alone. Here the text holds the failed
    // condition and an empty message, where the format refusals above have an empty condition and
    // a message.
    EXPECT_EQ(failure(single, FloatingPoint::get(8, 24), single),
              "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF | " + source);
    EXPECT_EQ(failure(single, single, FloatingPoint::get(11, 52)),
              "portZ.getWE() == (int)m_wE && portZ.getWF() == (int)m_wF | " + source);
    // The control case: the same wiring with matching formats passes, so the refusals above are
    // due to the types.
    EXPECT_EQ(failure(single, single, single), "accepted");
}

TEST(MultiFunctionGenerator, ReferenceModelAndItsDontCareOutputs) {
    DMFloatFusedMultiFunction g;
    // One more than the five operands the netlist connects.
    EXPECT_EQ(g.countInputs(), 6);
    EXPECT_EQ(g.countOutputs(), 2);
    // Select and code are numbers here, not bit fields, so they may be fractional or negative.
    // Code 1.7 acts as 1: the maximum of 0 and -0 is 0, where code 2 would give -0.
    struct Case {
        const char *x, *y, *z, *sel, *code;
        const char *value, *bit;
        int valueDontCare, bitDontCare;
    } cases[] = {
        {"0", "-0", "1", "0", "0", "-0", "0", 0, 1},
        {"0", "-0", "1", "0", "1.7", "0", "0", 0, 1},
        {"-3", "2", "1", "0", "2", "2", "0", 0, 1},
        {"1", "2", "1", "0", "4", "0", "1", 1, 0},
        {"1", "@NaN@", "1", "0", "9", "0", "0", 1, 0},
        {"1", "2", "3", "2", "10", "3", "0", 0, 1},
        {"1", "2", "3", "3", "10", "0", "0", 1, 1},
        {"1", "2", "3", "-1", "10", "0", "0", 0, 1},
        {"7", "-1", "4", "0", "11", "4", "0", 0, 1},
        {"@NaN@", "@NaN@", "4", "0", "11", "4", "0", 0, 1},
        {"@NaN@", "@NaN@", "@NaN@", "0", "11", "@NaN@", "0", 0, 1},
        {"-0", "-0", "0", "0", "11", "-0", "0", 0, 1},
        {"1", "2", "3", "0", "12", "0", "0", 0, 0},
        {"1", "2", "3", "0", "-1", "0", "0", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        // One precision for each output, 24 bits for the value and 1 for the bit, with one
        // rounding mode given for both.
        g.Function(out, optest::numValues({c.x, c.y, c.z, c.sel, c.code}), {24, 1}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 2u);
        const char* expected[] = {c.value, c.bit};
        const int dontCare[] = {c.valueDontCare, c.bitDontCare};
        for (int j = 0; j < 2; ++j) {
            const NumValue& v = out[static_cast<std::size_t>(j)];
            EXPECT_EQ(mpfr_get_prec(v.mpfr()), j == 0 ? 24 : 1);
            // The number is checked even where the output is flagged as don't-care, so such
            // outputs must still hold the listed 0.
            EXPECT_EQ(optest::valueMismatch(v, expected[j]), "") << "code " << c.code << " output " << j;
            EXPECT_EQ(v.dontCare, dontCare[j]) << "code " << c.code << " output " << j;
        }
    }
}

}  // namespace
