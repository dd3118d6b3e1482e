// The fused adder-subtracter: both outputs of its netlist against MPFR sums
// and differences on every pair of special values and on random pairs, at
// half, single and double precision; rounded to nearest bit for bit,
// faithful within one of the two neighbours; the signs of zeros and the
// exceptions of its edge cases; FPLib ports; the format checks and the
// reference model.
#include <gmp.h>
#include <mpfr.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "opmath/fparith/hw_fp_fused_addsub.h"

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

// x + y (or x - y) of the flushed operands rounded with `mode` to wF + 1
// bits, packed: beyond the range an infinity, below it a zero of the
// result's sign, a NaN positive with fraction 1.
void expectedPattern(mpz_ptr out, mpz_srcptr xb, mpz_srcptr yb, bool subtract, mpfr_rnd_t mode, IeeeFormat f) {
    Mpfr x(f.wF + 1), y(f.wF + 1), r(f.wF + 1);
    optest::decodeFlushed(x, xb, f);
    optest::decodeFlushed(y, yb, f);
    if (subtract)
        mpfr_sub(r, x, y, mode);
    else
        mpfr_add(r, x, y, mode);
    optest::packIeee(out, r, f);
}

// Runs the unit on every special pair and random pairs; the first fault.
std::string checkPairs(IeeeFormat f, bool faithful, long random, unsigned long seed) {
    GeneratorUnit u(new DMFloatFusedAddSub(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF), faithful), f, 2,
                    GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 2);
    u.elaborate();
    Mpz got, near, down, up;
    return optest::forEachPair(f, random, seed, [&](const Mpz& x, const Mpz& y) -> std::string {
        u.run(got, {&x, &y});
        for (int j = 0; j < 2; ++j) {
            u.output(j, got);
            const std::string what = hexText(x) + (j == 0 ? " + " : " - ") + hexText(y) + " gives " + hexText(got);
            if (!faithful) {
                expectedPattern(near, x, y, j == 1, MPFR_RNDN, f);
                if (mpz_cmp(got, near) != 0) return what + ", expected " + hexText(near);
                continue;
            }
            expectedPattern(down, x, y, j == 1, MPFR_RNDD, f);
            expectedPattern(up, x, y, j == 1, MPFR_RNDU, f);
            if (mpz_cmp(got, down) != 0 && mpz_cmp(got, up) != 0)
                return what + ", expected " + hexText(down) + " or " + hexText(up);
        }
        return "";
    });
}

class FusedAddSubPairs : public testing::TestWithParam<bool> {};

TEST_P(FusedAddSubPairs, HalfPrecision) {
    EXPECT_EQ(checkPairs(kHalf, GetParam(), optest::randomPairs(kHalf, "OPMATH_ADDSUB_FULL"), 11), "");
}

TEST_P(FusedAddSubPairs, SingleAndDoublePrecision) {
    for (const IeeeFormat f : {kSingle, kDouble})
        EXPECT_EQ(checkPairs(f, GetParam(), optest::randomPairs(f, "OPMATH_ADDSUB_FULL"), 21), "")
            << "(" << f.wE << ", " << f.wF << ")";
}

INSTANTIATE_TEST_SUITE_P(Rounding, FusedAddSubPairs, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Faithful" : "Nearest"; });

TEST(FusedAddSub, SignsOfZerosAndExceptionsOfTheEdgeCases) {
    struct Case {
        const char *x, *y, *sum, *difference;
    } cases[] = {
        {"1.5", "-1.5", "0", "3"},
        {"-2.75", "2.75", "0", "-5.5"},
        {"0", "-0", "0", "0"},
        {"-0", "0", "0", "-0"},
        {"-0", "-0", "-0", "0"},
        {"@Inf@", "-@Inf@", "@NaN@", "@Inf@"},
        {"@Inf@", "@Inf@", "@Inf@", "@NaN@"},
        {"-@Inf@", "3", "-@Inf@", "-@Inf@"},
        {"3", "-@Inf@", "-@Inf@", "@Inf@"},
        {"@NaN@", "1", "@NaN@", "@NaN@"},
        {"1", "@NaN@", "@NaN@", "@NaN@"},
        {"3.4028234663852886e38", "3.4028234663852886e38", "@Inf@", "0"},
        // Below the normal range: flushed, with the sign of the result.
        {"1.7632415262334313e-38", "-1.1754943508222875e-38", "0", "2.938735877055719e-38"},
        {"-1.7632415262334313e-38", "1.1754943508222875e-38", "-0", "-2.938735877055719e-38"},
        // Subnormal operands are zeros of their signs, in the signs of the
        // results too.
        {"0", "1.4012984643248171e-45", "0", "0"},
        {"0", "-1.4012984643248171e-45", "0", "0"},
        {"-1.4012984643248171e-45", "0", "0", "-0"},
        {"-1.4012984643248171e-45", "-1.1754942106924411e-38", "-0", "0"},
        {"1.1754942106924411e-38", "-0", "0", "0"},
        // The smaller operand far below: it still decides the rounding.
        {"1", "1e-30", "1", "1"},
        {"1", "-1e-30", "1", "1"},
    };
    GeneratorUnit u(new DMFloatFusedAddSub(), kSingle, 2, GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 2);
    u.elaborate();
    for (const Case& c : cases) {
        const Mpz x = singlePattern(c.x), y = singlePattern(c.y);
        Mpz got;
        u.run(got, {&x, &y});
        for (int j = 0; j < 2; ++j) {
            u.output(j, got);
            EXPECT_EQ(hexText(got), hexText(singlePattern(j == 0 ? c.sum : c.difference)))
                << c.x << (j == 0 ? " + " : " - ") << c.y;
        }
    }
}

// Faithful results are truncations: they can lie below the rounded one.
TEST(FusedAddSub, FaithfulResultsTruncateWhereRoundingRoundsUp) {
    GeneratorUnit nearest(new DMFloatFusedAddSub(8, 23, false), kSingle, 2, GeneratorUnit::Port::IEEE,
                          GeneratorUnit::Port::IEEE, 2);
    GeneratorUnit faithful(new DMFloatFusedAddSub(8, 23, true), kSingle, 2, GeneratorUnit::Port::IEEE,
                           GeneratorUnit::Port::IEEE, 2);
    nearest.elaborate();
    faithful.elaborate();
    // 1 + 0.75 ulp: to nearest 1 + ulp, truncated 1.
    const Mpz x = singlePattern("1"), y = singlePattern("8.940696716308594e-8");
    Mpz a, b;
    nearest.run(a, {&x, &y});
    faithful.run(b, {&x, &y});
    EXPECT_EQ(hexText(a), hexText(singlePattern("1.00000011920928955")));
    EXPECT_EQ(hexText(b), hexText(singlePattern("1")));
}

// With FPLib ports each output's exception field is its class code, the
// fields those of a number. The class of an operand decides, whatever the
// fields of a zero, an infinity or a NaN hold (rint gives its zeros the
// fields of its operand): operands with fields of 0 and with random fields
// give the same results.
TEST(FusedAddSub, FPLibPortsCarryTheClassCodeOfEachResult) {
    const IeeeFormat f = kHalf;
    GeneratorUnit u(new DMFloatFusedAddSub(), f, 2, GeneratorUnit::Port::FPLib, GeneratorUnit::Port::FPLib, 2);
    u.elaborate();
    std::mt19937_64 random(41);
    // The FPLib word of an IEEE value: a number keeps its fields, another
    // class (a subnormal is a zero) has fields of 0 or, with `anyFields`,
    // random ones; the class code.
    const auto fplib = [&](mpz_ptr out, mpz_srcptr ieee, bool anyFields) {
        const optest::IeeeFields fields = optest::ieeeFields(ieee, f);
        const unsigned long ones = (1ul << f.wE) - 1;
        const unsigned long code = fields.exponent == 0                  ? 0
                                   : fields.exponent < ones              ? 1
                                   : mpz_sgn(fields.fraction.value) == 0 ? 2
                                                                         : 3;
        mpz_set_ui(out, code);
        mpz_mul_2exp(out, out, 1);
        if (fields.negative) mpz_add_ui(out, out, 1);
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE + f.wF));
        if (code == 1) {
            Mpz e;
            mpz_set_ui(e, fields.exponent);
            mpz_mul_2exp(e, e, static_cast<mp_bitcnt_t>(f.wF));
            mpz_add(out, out, e);
            mpz_add(out, out, fields.fraction);
        } else if (anyFields) {
            Mpz any;
            mpz_set_ui(any, static_cast<unsigned long>(random() & ((1ul << (f.wE + f.wF)) - 1)));
            mpz_add(out, out, any);
        }
        return code;
    };
    for (const bool anyFields : {false, true}) {
        Mpz xl, yl, got, expected, expectedL, low;
        const std::string why = optest::forEachPair(f, 5000, 31, [&](const Mpz& x, const Mpz& y) -> std::string {
            fplib(xl, x, anyFields);
            fplib(yl, y, anyFields);
            u.run(got, {&xl, &yl});
            for (int j = 0; j < 2; ++j) {
                u.output(j, got);
                expectedPattern(expected, x, y, j == 1, MPFR_RNDN, f);
                const unsigned long code = fplib(expectedL, expected, false);
                const std::string what = hexText(xl) + (j == 0 ? " + " : " - ") + hexText(yl) + " gives " +
                                         hexText(got) + ", expected " + hexText(expectedL);
                Mpz gotCode;
                mpz_fdiv_q_2exp(gotCode, got, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
                if (mpz_get_ui(gotCode) != code) return what;
                if (code == 3) continue;
                // The sign of zeros and infinities, everything of a number.
                const int keep = code == 1 ? f.wE + f.wF + 1 : 0;
                mpz_fdiv_r_2exp(low, got, static_cast<mp_bitcnt_t>(keep));
                Mpz expectedLow;
                mpz_fdiv_r_2exp(expectedLow, expected, static_cast<mp_bitcnt_t>(keep));
                if (mpz_cmp(low, expectedLow) != 0 || mpz_tstbit(got, static_cast<mp_bitcnt_t>(f.wE + f.wF)) !=
                                                          mpz_tstbit(expected, static_cast<mp_bitcnt_t>(f.wE + f.wF)))
                    return what;
            }
            return "";
        });
        EXPECT_EQ(why, "") << (anyFields ? "random fields" : "fields of 0");
    }
}

TEST(FusedAddSub, RefusesInputsOfOtherFormatsAndWidths) {
    const auto failure = [](const Type* x, const Type* y) {
        optest::ModelFixture fx;
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatFusedAddSub(), true);
        unit->Connect({new CNet(&fx.model), new CNet(&fx.model)}, {fx.input(x, "x")->net(), fx.input(y, "y")->net()},
                      nullptr);
        unit->getInPort(0).setType(x);
        unit->getInPort(1).setType(y);
        return optest::failureOf([&] { fx.model.Reset(); });
    };
    const Type* single = FloatingPoint::get(8, 23);
    EXPECT_EQ(failure(FixedPoint::get(32, 0, false), single),
              " | DMFloatFusedAddSub: input format unsupported | opmath/hw_fp_fused_addsub");
    EXPECT_EQ(failure(single, FixedPoint::get(32, 0, false)),
              " | DMFloatFusedAddSub: input format unsupported | opmath/hw_fp_fused_addsub");
    EXPECT_EQ(failure(single, FloatingPoint::get(8, 24)),
              "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF |  | opmath/hw_fp_fused_addsub");
}

TEST(FusedAddSub, ReferenceModel) {
    DMFloatFusedAddSub g;
    EXPECT_EQ(g.countInputs(), 3);
    EXPECT_EQ(g.countOutputs(), 2);
    EXPECT_EQ(g.getTypeId(), DMFloatFusedAddSub::getClassId());
    struct Case {
        const char *x, *y;
        mpfr_rnd_t mode;
        const char *sum, *difference;  // at 4 and 6 bits
    } cases[] = {
        {"-0", "0", MPFR_RNDD, "0", "-0"},
        {"0", "-0", MPFR_RNDD, "-0", "0"},
        {"1", "0.0625", MPFR_RNDU, "1.125", "0.9375"},
        {"1", "0.0625", MPFR_RNDN, "1", "0.9375"},
        {"@Inf@", "@Inf@", MPFR_RNDN, "@Inf@", "@NaN@"},
    };
    for (const Case& c : cases) {
        std::vector<NumValue> out;
        g.Function(out, optest::numValues({c.x, c.y}), {4, 6}, {c.mode});
        ASSERT_EQ(out.size(), 2u);
        const char* expected[] = {c.sum, c.difference};
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(mpfr_get_prec(out[j].mpfr()), j == 0 ? 4 : 6);
            EXPECT_EQ(optest::valueMismatch(out[j], expected[j]), "") << c.x << " " << c.y << " output " << j;
        }
    }
}

}  // namespace
