// ilogb(x) and ldexp(x, n): their netlists and reference models against
// the definitions, ilogb on ports of both formats, ldexp on integer ports
// of both signednesses and of widths beyond the exponent's, and ldexp's
// checks of its ports.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <unitcore/messages.h>

#include "explog/explog_check.h"
#include "opmath/explog/hw_fp_ilogb.h"
#include "opmath/explog/hw_fp_ldexp.h"

namespace {

using namespace optest::explog;
using optest::decodeIeee;
using optest::GeneratorUnit;
using optest::hex;
using optest::IeeeFields;
using optest::ieeeFields;
using optest::IeeeFormat;
using optest::Mpfr;
using optest::Mpz;

// --- ilogb.

// C's ilogb held to wE bits: floor(log2 |x|) of a normal x; FP_ILOGB0 and
// FP_ILOGBNAN, the most negative integer, for zeros (subnormals read as
// zeros, as the simulation flushes them) and NaN; INT_MAX, the most
// positive, for infinities; as a wE-bit two's complement pattern.
unsigned long ilogbOf(mpz_srcptr x, IeeeFormat f) {
    const IeeeFields fields = ieeeFields(x, f);
    long r;
    if (fields.exponent == (1ul << f.wE) - 1 && mpz_sgn(fields.fraction.value) == 0) {
        r = (1L << (f.wE - 1)) - 1;
    } else if (fields.exponent == (1ul << f.wE) - 1 || fields.exponent == 0) {
        r = -(1L << (f.wE - 1));
    } else {
        Mpfr v(f.wF + 1);
        decodeIeee(v, x, f);
        r = mpfr_get_exp(v) - 1;  // |x| = 0.1f 2^exp
    }
    return static_cast<unsigned long>(r) & ((1ul << f.wE) - 1);
}

struct ILogB {
    ILogB(IeeeFormat f, GeneratorUnit::Port port)
        : g(new DMFloatILogB(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, 1, port,
            GeneratorUnit::Port::Untyped),
          mFormat(f),
          mFPLib(port == GeneratorUnit::Port::FPLib) {
        g.elaborate();
    }
    // The result for the pattern `in` of the port's format.
    unsigned long run(mpz_srcptr in) {
        Mpz x, r;
        mpz_set(x.value, in);
        g.run(r, {&x});
        return mpz_get_ui(r);
    }
    GeneratorUnit g;
    IeeeFormat mFormat;
    bool mFPLib;
};

TEST(ILogBNetlist, EveryHalfPatternAndRandomSingleDoubleOnes) {
    for (IeeeFormat f : {kHalf, kSingle, kDouble}) {
        ILogB op(f, GeneratorUnit::Port::IEEE);
        const std::vector<Mpz> xs = f.wE == kHalf.wE ? everyPattern(f) : optest::ieeeOperands(f, 10000, 11);
        for (const Mpz& x : xs) ASSERT_EQ(op.run(x), ilogbOf(x, f)) << f.wF << " " << hex(x);
    }
}

// An FPLib value carries its class in its code: a zero, an infinity or a
// NaN gives its result whatever its fields hold.
TEST(ILogBNetlist, AnFPLibOperandIsReadByItsCode) {
    const IeeeFormat f = kSingle;
    ILogB op(f, GeneratorUnit::Port::FPLib);
    for (const Mpz& x : optest::ieeeOperands(f, 2000, 12)) {
        Mpz in;
        toFPLib(in, x, f);
        EXPECT_EQ(op.run(in), ilogbOf(x, f)) << hex(in);
    }
    struct Case {
        unsigned long code;
        unsigned long exponent;  // a field the code overrides
        long result;
    } cases[] = {{0, 77, -128}, {2, 3, 127}, {3, 200, -128}, {1, 128, 1}};
    for (const Case& c : cases) {
        Mpz fieldsBits, in;
        pattern(fieldsBits, false, c.exponent, 12345, f);
        mpz_set_ui(in, c.code);
        mpz_mul_2exp(in, in, 32);
        mpz_add(in, in, fieldsBits);
        EXPECT_EQ(op.run(in), static_cast<unsigned long>(c.result) & 0xfful) << c.code;
    }
}

TEST(ILogBModel, GivesTheDatapathsIntegers) {
    struct Case {
        double x;
        long result;
    } cases[] = {
        {1.0, 0},         {0.5, -1},        {-0.75, -1},
        {3.0e38, 127},    {0x1p-126, -126}, {0.0, -128},
        {0x1p-140, -128},  // subnormal
        {HUGE_VAL, 127},  {-HUGE_VAL, 127}, {std::numeric_limits<double>::quiet_NaN(), -128},
        {1e39, 127},  // beyond the format: its infinity
    };
    for (const Case& c : cases) {
        DMFloatILogB gen(8, 23);
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(64);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        gen.Function(out, in, {16}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 16);
        EXPECT_EQ(mpfr_get_si(out[0].mpfr(), MPFR_RNDN), c.result) << c.x;
    }
}

// --- ldexp.

// A unit of ldexp: x IEEE, n an integer port of `nWidth` bits.
struct LdExp {
    LdExp(IeeeFormat f, int nWidth, bool nSigned)
        : g(new DMFloatLdExp(), f, 2, GeneratorUnit::Port::Untyped), mWidth(nWidth) {
        g.unit->getInPort(0).setIEEE(f.wE, f.wF);
        g.unit->getInPort(1).setFixedPoint(nSigned, nWidth, 0);
        g.elaborate();
    }
    void run(mpz_srcptr x, long n, mpz_ptr result) {
        Mpz xv, nv;
        mpz_set(xv.value, x);
        mpz_set_si(nv, n);
        mpz_fdiv_r_2exp(nv, nv, static_cast<mp_bitcnt_t>(mWidth));  // the pattern of n
        g.run(result, {&xv, &nv});
    }
    GeneratorUnit g;
    int mWidth;
};

// x 2^n exactly, packed: beyond the largest finite magnitude an infinity,
// below the normal range a zero of x's sign, a subnormal x a zero, NaN the
// pattern of fraction 1 with x's sign.
void ldexpOf(mpz_ptr out, mpz_srcptr x, long n, IeeeFormat f) {
    const IeeeFields fields = ieeeFields(x, f);
    if (fields.exponent == (1ul << f.wE) - 1 && mpz_sgn(fields.fraction.value) != 0) {
        pattern(out, fields.negative, fields.exponent, 1, f);
        return;
    }
    Mpfr v(f.wF + 1);
    optest::decodeFlushed(v, x, f);
    mpfr_mul_2si(v, v, n, MPFR_RNDN);  // exact: a power of two
    optest::packIeee(out, v, f);
}

TEST(LdExpNetlist, EveryHalfPatternWithShiftsOfBothSigns) {
    LdExp op(kHalf, 8, true);
    Mpz result, expected;
    for (const Mpz& x : everyPattern(kHalf))
        for (long n : {-128L, -31L, -15L, -1L, 0L, 1L, 14L, 30L, 127L}) {
            op.run(x, n, result);
            ldexpOf(expected, x, n, kHalf);
            ASSERT_EQ(mpz_cmp(result, expected), 0) << hex(x) << " n " << n << " gave " << hex(result);
        }
}

TEST(LdExpNetlist, RandomSingleDoubleOperandsAndWidePorts) {
    struct Case {
        IeeeFormat f;
        int width;
        bool isSigned;
    } cases[] = {{kSingle, 9, true},  {kSingle, 40, true}, {kSingle, 8, false},
                 {kDouble, 12, true}, {kDouble, 64, true}, {kDouble, 33, false}};
    for (const Case& c : cases) {
        LdExp op(c.f, c.width, c.isSigned);
        testsupport::RandomOperands random(21);
        Mpz n, result, expected;
        for (const Mpz& x : optest::ieeeOperands(c.f, 5000, 22)) {
            random.signedOperand(n, static_cast<unsigned>(c.width));
            if (!c.isSigned) mpz_fdiv_r_2exp(n, n, static_cast<mp_bitcnt_t>(c.width));
            // n held to a long: wider patterns beyond it take x out of
            // range all the same.
            const long nv = mpz_fits_slong_p(n) ? mpz_get_si(n) : (mpz_sgn(n.value) < 0 ? -(1L << 40) : 1L << 40);
            Mpz nPattern;
            mpz_fdiv_r_2exp(nPattern, n, static_cast<mp_bitcnt_t>(c.width));
            Mpz xv;
            mpz_set(xv.value, x);
            op.g.run(result, {&xv, &nPattern});
            ldexpOf(expected, x, nv, c.f);
            ASSERT_EQ(mpz_cmp(result, expected), 0)
                << c.f.wF << "/" << c.width << " " << hex(x) << " n " << hex(n) << " gave " << hex(result);
        }
    }
}

// The sums of exponent and n at the ends of the range, and n far beyond
// the exponent's width: the exponent never wraps.
TEST(LdExpNetlist, SumsAtTheEdgesOfTheRange) {
    const IeeeFormat f = kSingle;
    LdExp op(f, 40, true);
    struct Case {
        const char* what;
        unsigned long exponent;
        long n;
        bool negative;
        unsigned long expected;  // the result's exponent field, 255 an infinity
    } cases[] = {
        {"sum 255 is infinity", 200, 55, false, 255},
        {"sum 254 the largest binade", 200, 54, true, 254},
        {"sum 0 a zero", 100, -100, true, 0},
        {"sum 1 the smallest normal binade", 100, -99, false, 1},
        {"n = 2^32 + 1 does not wrap to 1", 100, (1L << 32) + 1, false, 255},
        {"n = -2^32 does not wrap to 0", 100, -(1L << 32), false, 0},
        {"n = 2^39 - 1", 1, (1L << 39) - 1, false, 255},
        {"n = -2^39", 254, -(1L << 39), true, 0},
        {"n = 0 keeps x", 77, 0, true, 77},
    };
    Mpz x, result;
    for (const Case& c : cases) {
        pattern(x, c.negative, c.exponent, 0x2345, f);
        op.run(x, c.n, result);
        const IeeeFields r = ieeeFields(result, f);
        EXPECT_EQ(r.exponent, c.expected) << c.what;
        EXPECT_EQ(r.negative, c.negative) << c.what;
        const unsigned long fraction = mpz_get_ui(r.fraction.value);
        EXPECT_EQ(fraction, c.expected == 0 || c.expected == 255 ? 0ul : 0x2345ul) << c.what;
    }
    // An unsigned n never makes a zero of a number.
    LdExp unsignedN(f, 8, false);
    pattern(x, false, 1, 5, f);
    unsignedN.run(x, 255, result);
    EXPECT_EQ(ieeeFields(result, f).exponent, 255ul);
    unsignedN.run(x, 0, result);
    EXPECT_EQ(mpz_cmp(result, x), 0);
}

TEST(LdExpDecompose, RefusesPortsItCannotServe) {
    struct Case {
        const char* what;
        GeneratorUnit::Port x, out;
        int outWE;
        bool nFixed;
        const char* cond;
        const char* message;
    } cases[] = {
        {"FPLib x", GeneratorUnit::Port::FPLib, GeneratorUnit::Port::IEEE, 8, true, "",
         "DMFloatLsExp: input format unsupported"},
        {"FPLib result", GeneratorUnit::Port::IEEE, GeneratorUnit::Port::FPLib, 8, true, "",
         "DMFloatLsExp: input format unsupported"},
        {"other widths", GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 9, true,
         "portQ.getWE() == wExp && portQ.getWF() == wFrac", ""},
        {"n not an integer port", GeneratorUnit::Port::IEEE, GeneratorUnit::Port::IEEE, 8, false,
         "portN.isFixedPoint()", "DMFloatLdExp: n must be a fixed-point integer"},
    };
    for (const Case& c : cases) {
        GeneratorUnit g(new DMFloatLdExp(), kSingle, 2, c.x, c.out);
        if (c.outWE != 8) g.unit->getOutPort(0).setIEEE(c.outWE, 23);
        if (c.nFixed)
            g.unit->getInPort(1).setFixedPoint(true, 8, 0);
        else
            g.unit->getInPort(1).setIEEE(8, 23);
        try {
            g.elaborate();
            ADD_FAILURE() << c.what << ": built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), c.cond) << c.what;
            EXPECT_EQ(failure.getParams().at("msg"), c.message) << c.what;
            EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_ldexp") << c.what;
        }
        // Nothing was taken over: the ports still hold their nets.
        EXPECT_NE(g.unit->getInPort(0).getNet(), nullptr) << c.what;
    }
}

TEST(LdExpModel, ScalesByTheNearestIntegerHeldToThirtyTwoBits) {
    struct Case {
        double x, n;
        double expected;
    } cases[] = {
        {3.0, 2.0, 12.0},      {3.0, 2.6, 24.0},
        {3.0, -1.4, 1.5},      {-5.0, 0.0, -5.0},
        {1.0, 1e12, HUGE_VAL},  // beyond 32 bits: held, still beyond every format
        {1.0, -1e12, 0.0},     {-1.0, 4294967296.0 + 3, -HUGE_VAL},
    };
    for (const Case& c : cases) {
        DMFloatLdExp gen;
        std::vector<NumValue> in(2), out;
        in[0] = NumValue(64);
        in[1] = NumValue(64);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        mpfr_set_d(in[1].mpfr(), c.n, MPFR_RNDN);
        gen.Function(out, in, {53}, {MPFR_RNDZ});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), 53);
        EXPECT_EQ(mpfr_get_d(out[0].mpfr(), MPFR_RNDN), c.expected) << c.x << " " << c.n;
    }
}

}  // namespace
