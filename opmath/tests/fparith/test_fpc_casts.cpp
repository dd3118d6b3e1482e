// The casts into, within and out of the internal FPC format and the
// absolute value, through their builders: values against MPFR and the
// format's definition on special values and 10^5 random operands at single
// and double precision, the ranges of the cast back, and the builders'
// names, enables, port types and checks.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

#include <testsupport/random.h>
#include <unitcore/signalops.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "opmath/fparith/hw_fp_abs.h"
#include "opmath/fparith/hw_fp_to_fpc.h"
#include "opmath/fparith/hw_fpc_to_fp.h"
#include "opmath/framework/builder_fp.h"
#include "support.h"

namespace {

using optest::generatorUnits;
using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

// These tests build small netlists from the cast and absolute value builders, drive bit patterns
// through them and compare the outputs with references computed apart from the hardware. An FPC
// value travels as a pair of signals, the number and a 3-bit code that marks NaN, infinity or
// zero, so the tests look at both halves. Where a netlist is run, the order is fixed: declare
// inputs and build, reset the model, then set, execute and read for each operand. The later tests
// check what the builders leave in the model, their refusals, and the reference models called
// directly on MPFR numbers.
const IeeeFormat kFormats[] = {{8, 23}, {11, 52}};

// Special patterns first (zeros, subnormals, extremes, infinities, NaNs),
// then edge-biased random ones.
std::vector<Mpz> operands(IeeeFormat f, int count, unsigned long seed) {
    std::vector<Mpz> out;
    const unsigned long ones = (1ul << f.wE) - 1;
    const auto add = [&](bool negative, unsigned long e, unsigned long fraction) {
        Mpz frac, bits;
        mpz_set_ui(frac, fraction);
        // Cutting to wF bits lets one list of fractions serve both formats: ~0ul becomes 0x7fffff
        // at wF = 23.
        mpz_fdiv_r_2exp(frac, frac, static_cast<mp_bitcnt_t>(f.wF));
        optest::encodeIeee(bits, negative, e, frac, f);
        out.push_back(bits);
    };
    // Gives 2 * 4 * 3 = 24 patterns. Exponent 0 yields zeros and subnormals, all ones yields
    // infinities (fraction 0) and NaNs. They are added whatever the count, so a count below 24
    // still returns 24.
    for (bool negative : {false, true})
        for (unsigned long e : {0ul, 1ul, ones - 1, ones})
            for (unsigned long fraction : {0ul, 1ul, ~0ul}) add(negative, e, fraction);
    testsupport::RandomOperands random(seed);
    Mpz v;
    while (static_cast<int>(out.size()) < count) {
        random.signedOperand(v, static_cast<unsigned>(f.wE + f.wF + 1));
        // The floor remainder is never negative, so a negative draw becomes its two's complement
        // pattern: at 32 bits, -1 turns into 0xffffffff, a NaN.
        mpz_fdiv_r_2exp(v, v, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        out.push_back(v);
    }
    return out;
}

// The IEEE result the casts there and back must give: x itself, with
// subnormals as zeros of their sign and every NaN as exponent all ones,
// fraction 1, its sign kept.
void roundTrip(mpz_ptr out, mpz_srcptr x, IeeeFormat f) {
    optest::IeeeFields fields = optest::ieeeFields(x, f);
    // A reference into the fields, so the edits below act on the decoded fraction itself.
    Mpz& fraction = fields.fraction;
    const unsigned long e = fields.exponent, ones = (1ul << f.wE) - 1;
    if (e == 0) mpz_set_ui(fraction, 0);
    // The test for a nonzero fraction keeps infinities apart from NaNs. At (8, 23), 0x7fc00000
    // becomes 0x7f800001, while 0x7f800000 stays as it is.
    if (e == ones && mpz_sgn(fraction.value) != 0) mpz_set_ui(fraction, 1);
    optest::encodeIeee(out, fields.negative, e, fraction, f);
}

TEST(FPCCasts, ThereAndBackGiveTheValue) {
    for (const IeeeFormat f : kFormats)
        for (bool ieeeForm : {false, true}) {
            ModelFixture fx;
            Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
            // The explicit form gets wF + 1 mantissa bits, just the leading one and the fraction,
            // so the round trip has to be exact without any spare bits.
            Signal* back = ieeeForm ? castFPCIEEEToIEEE(castIEEEToFPCIEEE(x, nullptr, ""), nullptr, "")
                                    : castFPCToIEEE(castIEEEToFPC(x, nullptr, "", f.wF + 1), nullptr, "");
            EXPECT_EQ(back->fp()->exp(), f.wE);
            EXPECT_EQ(back->fp()->frac(), f.wF);
            fx.model.Reset();
            Mpz got, expected;
            for (const Mpz& v : operands(f, 100000, 108)) {
                fx.set(x, v);
                fx.model.Execute();
                fx.get(back, got);
                roundTrip(expected, v, f);
                // Comparing patterns rather than numbers also tells -0 from +0 and checks the sign
                // and fraction of a NaN, which a floating-point comparison could not.
                ASSERT_EQ(mpz_cmp(got, expected), 0)
                    << "(" << f.wE << ", " << f.wF << ")" << (ieeeForm ? " FPC/IEEE" : " FPC") << " of 0x"
                    << mpz_get_str(nullptr, 16, v.value) << " gives 0x" << mpz_get_str(nullptr, 16, got.value);
            }
        }
}

// The number an FPC value holds, read by the format's definition: m
// 2^(e - bias - wF - h) with e the exponent in two's complement.
void fpcValue(mpfr_ptr out, mpz_srcptr bits, int e, int m, IeeeFormat from) {
    // Of the m mantissa bits, wF + 1 hold the number and the rest are split evenly, h below it and
    // h above. With m = 28 and wF = 23, h is 2 and the leading one of a normal number sits at bit
    // 25; 1.0 is then 2^25 * 2^(127 - 127 - 23 - 2). An odd surplus would be rounded down by the
    // division.
    const int h = (m - from.wF - 1) / 2;
    Mpz mantissa, exponent;
    mpz_fdiv_r_2exp(mantissa, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_q_2exp(exponent, bits, static_cast<mp_bitcnt_t>(m));
    mpz_fdiv_r_2exp(exponent, exponent, static_cast<mp_bitcnt_t>(e));
    long ev = static_cast<long>(mpz_get_ui(exponent));
    // Undoes the two's complement: with e = 10, a field of 1021 is at least 512 and reads as 1021
    // - 1024 = -3.
    if (ev >= 1L << (e - 1)) ev -= 1L << e;
    mpfr_set_z_2exp(out, mantissa, ev - from.bias() - from.wF - h, MPFR_RNDN);
    // The sign is a separate bit above exponent and mantissa, and the mantissa is a magnitude, so
    // the sign is applied last.
    if (mpz_tstbit(bits, static_cast<mp_bitcnt_t>(e + m))) mpfr_neg(out, out, MPFR_RNDN);
}

TEST(FPCCasts, TheExplicitMantissaHoldsTheValueAndWideningKeepsIt) {
    for (const IeeeFormat f : kFormats) {
        ModelFixture fx;
        Signal* x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
        // The surpluses of 4 and 8 bits over wF + 1 are even, giving h = 2 here and h = 4 after
        // widening. Widening therefore has to move the mantissa up by two places to keep the
        // value.
        const opmath::FPCPair narrow = castIEEEToFPC(x, nullptr, "", f.wF + 5);
        const opmath::FPCPair wide = castFPCToFPC(narrow, nullptr, "", f.wF + 9);
        EXPECT_EQ(narrow.first->fp()->exp(), f.wE + 2);
        EXPECT_EQ(wide.first->fp()->frac(), f.wF + 9);
        fx.model.Reset();
        Mpfr xv(f.wF + 1), value(f.wF + 1);
        Mpz bits, code;
        for (const Mpz& v : operands(f, 20000, 109)) {
            fx.set(x, v);
            fx.model.Execute();
            optest::decodeIeee(xv, v, f);
            // MPFR scales significands to [0.5, 1), so its exponent is one above the IEEE one. For
            // 2^-149 in single it is -148, and -149 < -126 marks a subnormal. The exponent means
            // something only for nonzero numbers, hence the two tests before it.
            const bool subnormal = mpfr_number_p(xv) && !mpfr_zero_p(xv) && mpfr_get_exp(xv) - 1 < 1 - f.bias();
            // The codes are 1 for NaN, 4 for infinity, 2 for zero and 0 for an ordinary number.
            // Subnormals count as zeros, since the cast does not keep them.
            const unsigned long expected = mpfr_nan_p(xv)                 ? 1
                                           : mpfr_inf_p(xv)               ? 4
                                           : mpfr_zero_p(xv) || subnormal ? 2
                                                                          : 0;
            for (const auto& [pair, m] : {std::pair{narrow, f.wF + 5}, std::pair{wide, f.wF + 9}}) {
                fx.get(pair.second, code);
                ASSERT_EQ(mpz_get_ui(code), expected) << mpfr_get_d(xv, MPFR_RNDN);
                // With a nonzero code, the code alone says what the value is, so nothing is
                // required of the number's bits.
                if (expected != 0) continue;
                fx.get(pair.first, bits);
                fpcValue(value, bits, f.wE + 2, m, f);
                ASSERT_TRUE(mpfr_equal_p(value, xv))
                    << mpfr_get_d(xv, MPFR_RNDN) << " reads " << mpfr_get_d(value, MPFR_RNDN);
            }
        }
    }
}

TEST(FPCCasts, TheCastBackTurnsTheExponentRangeIntoZerosAndInfinities) {
    // FPC (10, 24) from single precision: exponents in two's complement.
    struct Case {
        // Biased as in single precision (127) but with a wider range: 1 to 254 are normal results,
        // 0 and below must become zeros, 255 and above infinities.
        long exponent;
        // A nonzero code must win over the exponent: 127 alone would be a normal number, and -500
        // with code 4 is still an infinity.
        unsigned long code;
        const char* expected;  // sign, exponent and fraction of the IEEE result
    } cases[] = {
        {0, 0, "1 0 0"},  {-3, 0, "1 0 0"},    {255, 0, "1 255 0"}, {300, 0, "1 255 0"}, {254, 0, "1 254 77"},
        {1, 0, "1 1 77"}, {127, 1, "1 255 1"}, {127, 2, "1 0 0"},   {127, 4, "1 255 0"}, {-500, 4, "1 255 0"},
    };
    ModelFixture fx;
    Signal* value = fx.input(FloatingPoint::get(10, 24), "v");
    Signal* code = fx.input(Unsigned(3), "e");
    Signal* result = castFPCToIEEE({value, code}, nullptr, "");
    fx.model.Reset();
    for (const Case& c : cases) {
        Mpz bits, mantissa;
        mpz_set_ui(mantissa, (1ul << 23) | 77);  // the explicit one, then the fraction 77
        Mpz e;
        mpz_set_si(e, c.exponent);
        // Wraps the signed exponent into its 10-bit field: -3 becomes 1021 and -500 becomes 524.
        mpz_fdiv_r_2exp(e, e, 10);
        // Packs from the top down, shifting before each add: sign, 10 exponent bits, 24 mantissa
        // bits, 35 in all. The sign is set in every case, so each expected text starts with 1,
        // even for zeros, infinities and NaN.
        mpz_set_ui(bits, 1);  // negative
        mpz_mul_2exp(bits, bits, 10);
        mpz_add(bits, bits, e);
        mpz_mul_2exp(bits, bits, 24);
        mpz_add(bits, bits, mantissa);
        fx.set(value, bits);
        fx.set(code, c.code);
        fx.model.Execute();
        Mpz got;
        fx.get(result, got);
        const unsigned long g = mpz_get_ui(got);
        const std::string text = std::to_string(g >> 31) + " " + std::to_string((g >> 23) & 255) + " " +
                                 std::to_string(g & ((1ul << 23) - 1));
        EXPECT_EQ(text, c.expected) << "exponent " << c.exponent << ", code " << c.code;
    }
}

TEST(FPCCasts, ReferenceModels) {
    DMFloatCastIEEEtoFPC in(8, 23, 24);
    DMFloatCastFPCToIEEE out(10, 24, 1);
    for (double v :
         {1.5, -0.0, 0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        std::vector<NumValue> args(1), got;
        // 53 bits hold any double exactly, and the finite values used here also fit the 24 bits
        // asked for below, so the rounding modes cannot change them.
        args[0] = NumValue(53);
        mpfr_set_d(args[0].mpfr(), v, MPFR_RNDN);
        in.Function(got, args, {24}, {MPFR_RNDZ});
        ASSERT_EQ(got.size(), 2u);
        const unsigned long code = mpfr_get_ui(got[1].mpfr(), MPFR_RNDN);
        // The comparison v == 0 holds for -0.0 as well, so both zeros expect code 2.
        EXPECT_EQ(code, std::isnan(v) ? 1u : v == 0 ? 2u : std::isinf(v) ? 4u : 0u) << v;
        std::vector<NumValue> back;
        out.Function(back, got, {24}, {MPFR_RNDN});
        if (std::isnan(v))
            EXPECT_TRUE(mpfr_nan_p(back[0].mpfr()));
        else
            EXPECT_EQ(mpfr_get_d(back[0].mpfr(), MPFR_RNDN), v);
    }
}

TEST(FPCBuilders, NamesCounterEnableAndWidths) {
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    Signal* en = fx.input(Boolean(), "en");
    while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
    // The padding loop has brought the counter to 41, and the next builder takes the number after
    // it, hence uid42 in the names.
    const opmath::FPCPair acc = castIEEEToFPC(x, en, "acc", 24);
    EXPECT_EQ(acc.first->name(), "acc_uid42");
    EXPECT_EQ(acc.second->name(), "acc_uid42_exc");
    EXPECT_EQ(acc.first->fp()->exp(), 10);
    EXPECT_EQ(acc.first->fp()->frac(), 24);
    // Read just before the next cast, because the number in its name depends on how far the
    // counter has moved by then.
    const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
    const opmath::FPCPair plain = castIEEEToFPC(x, nullptr, "", 24);
    EXPECT_EQ(plain.first->name(), "castIEEEToFPC_uid" + n);
    EXPECT_EQ(plain.second->name(), "castIEEEToFPC_uid" + n + "_exc");
    // Collected before the chains below add further casts; the padding units are not among them,
    // so exactly the two casts are expected.
    const std::vector<CMathFunc*> units = generatorUnits(fx.model);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0]->getInPort(1).getNet(), en->net());
    // Port 1 is the enable. Passing nullptr ties it to VCC, so the unit is permanently enabled.
    EXPECT_EQ(units[1]->getInPort(1).getNet(), fx.model.GetVCC());

    // The widths along the chains: (8, 23) to (10, 24), (10, 28) and back;
    // the FPC/IEEE form keeps the fraction.
    EXPECT_EQ(castFPCToFPC(plain, nullptr, "", 28).first->fp()->frac(), 28);
    const opmath::FPCPair ieeeForm = castIEEEToFPCIEEE(fx.input(FloatingPoint::get(11, 52), "d"), nullptr, "");
    EXPECT_EQ(ieeeForm.first->fp()->exp(), 13);
    EXPECT_EQ(ieeeForm.first->fp()->frac(), 52);
    Signal* back = castFPCIEEEToIEEE(ieeeForm, nullptr, "");
    EXPECT_EQ(back->fp()->exp(), 11);
    EXPECT_EQ(back->fp()->frac(), 52);
    EXPECT_EQ(castFPCToIEEE(acc, nullptr, "")->fp()->frac(), 23);
}

TEST(FPCBuilders, RefuseOperandsWithoutFloatingPointFormat) {
    ModelFixture fx;
    Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
    // The code signal has its proper type, so only the first member can cause the refusal.
    const opmath::FPCPair pair{fixed, fx.input(Unsigned(3), "e")};
    struct Case {
        const char* builder;
        // Wrapped in a lambda so that the builder runs only inside the refusal check. The lambdas
        // capture the local signals by reference and must be called while these are alive, as the
        // loop below does.
        std::function<void()> call;
        // The text of the failed condition, matched as spelled, so rewording the check in a
        // builder means changing it here too.
        const char* condition;
    } cases[] = {
        {"castIEEEToFPC", [&] { castIEEEToFPC(fixed, nullptr, "", 24); }, "x->fp()!=NULL"},
        {"castIEEEToFPCIEEE", [&] { castIEEEToFPCIEEE(fixed, nullptr, ""); }, "x->fp()!=NULL"},
        {"castFPCToFPC", [&] { castFPCToFPC(pair, nullptr, "", 24); }, "x.first->fp()!=NULL"},
        {"castFPCToIEEE", [&] { castFPCToIEEE(pair, nullptr, ""); }, "x.first->fp()!=NULL"},
        {"castFPCIEEEToIEEE", [&] { castFPCIEEEToIEEE(pair, nullptr, ""); }, "x.first->fp()!=NULL"},
        {"fpAbs", [&] { fpAbs(fixed, nullptr, ""); }, "x->fp()!=NULL"},
    };
    for (const Case& c : cases)
        optest::expectBuilderRefusal(fx, c.call, c.condition,
                                     std::string(c.builder) + ": The input signal must have floating-point semantics");
}

TEST(FpAbs, ClearsTheSignOfEveryHalfPrecisionValueAndKeepsTheFPLibCode) {
    for (bool fplib : {false, true}) {
        ModelFixture fx;
        const FloatingPoint* format = fplib ? FPLib::get(5, 10) : FloatingPoint::get(5, 10);
        Signal* x = fx.input(format, "x");
        Signal* r = fpAbs(x, nullptr, "m");
        // Compares pointers: the result must carry the very format object of the input, which also
        // keeps IEEE and FPLib apart.
        EXPECT_EQ(r->fp(), format);
        CMathFunc* unit = generatorUnits(fx.model).at(0);
        EXPECT_EQ(unit->getInPort(0).isFPLib(), fplib);
        EXPECT_EQ(unit->getOutPort(0).isFPLib(), fplib);
        EXPECT_EQ(unit->getInPort(0).isIEEE(), !fplib);
        fx.model.Reset();
        // Runs through every pattern of the format's own width, including any bits FPLib places
        // above the sign.
        const unsigned long patterns = 1ul << format->width();
        const unsigned long sign = 1ul << 15;
        for (unsigned long v = 0; v < patterns; ++v) {
            fx.set(x, v);
            fx.model.Execute();
            // Only bit 15 may change: 0xc000 gives 0x4000 and 0x8001 gives 0x0001. NaN patterns
            // follow the same rule, and bits above the sign pass through.
            ASSERT_EQ(fx.get(r), v & ~sign) << (fplib ? "FPLib " : "IEEE ") << v;
        }
    }
    // Constructed without arguments, the unit defaults to single precision. Its reference model is
    // then called directly, with -2.5 exact at 24 bits.
    DMFloatAbs abs;
    EXPECT_EQ(abs.getWE(), 8u);
    EXPECT_EQ(abs.getWF(), 23u);
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(24);
    mpfr_set_d(in[0].mpfr(), -2.5, MPFR_RNDN);
    abs.Function(out, in, {24}, {MPFR_RNDN});
    EXPECT_EQ(mpfr_get_d(out[0].mpfr(), MPFR_RNDN), 2.5);
}

}  // namespace
