// The arcsine, arccosine and arctangent operators: their reference models
// against MPFR, their netlists against MPFR (exhaustive at half precision,
// random at single and double, special values bit for bit), their refusals,
// and their builders' names, enables, port types and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>

#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include <testsupport/ieee.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/trig/hw_fp_arccosx.h"
#include "opmath/trig/hw_fp_arcsinx.h"
#include "opmath/trig/hw_fp_arctanx.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

using Builder = Signal* (*)(Signal*, Signal*, std::string);
using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// An operator, its builder and its function, with the accuracy its header
// states for |x| in units of the last place of the exact result.
struct Operator {
    const char* name;
    Builder build;
    MpfrFunction f;
    double (*ulps)(double absX, int k);  // k = ceil((wF + 1) / 2)
};
const Operator kArcsin{"arcsin", fpArcsinX, mpfr_asin, [](double a, int) { return a < 0.5 ? 1.0 : 2.0; }};
const Operator kArccos{"arccos", fpArccosX, mpfr_acos, [](double a, int) { return a < 0.5 ? 3.0 : 3.5; }};
const Operator kArctan{"arctan", fpArctanX, mpfr_atan, [](double a, int k) {
                           return a > 1 ? 2.5 : a < std::ldexp(1.0, 1 - k) ? 1.5 : 1.0;
                       }};

const IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

std::string hex(mpz_srcptr v) { return "0x" + optest::hex(v); }

void pattern(mpz_ptr out, bool negative, unsigned long e, unsigned long fraction, IeeeFormat f) {
    Mpz frac;
    mpz_set_ui(frac, fraction);
    mpz_fdiv_r_2exp(frac, frac, static_cast<mp_bitcnt_t>(f.wF));
    optest::encodeIeee(out, negative, e, frac, f);
}

// The operator's unit on one input of format f, decomposed and ready.
struct OperatorUnit {
    ModelFixture fx;
    Signal* x;
    Signal* r;

    OperatorUnit(const Operator& op, IeeeFormat f, bool subnormals = false) {
        fx.options.subnormals = subnormals;
        x = fx.input(FloatingPoint::get(f.wE, f.wF), "x");
        r = op.build(x, nullptr, "");
        fx.model.Reset();
    }
    void run(mpz_srcptr in, mpz_ptr out) {
        fx.set(x, in);
        fx.model.Execute();
        fx.get(r, out);
    }
};

// What the netlist must give for x: NaN outside the domain (sign 0,
// exponent all ones, fraction 1), a zero where f(0) is a zero (with the
// input's sign), else a finite number within `ulps` of f(x). Subnormal
// inputs count as zeros unless `subnormals`. Returns the error in ulps of a
// finite result, or -1 when the result breaks the rule.
double judge(const Operator& op, mpz_srcptr in, mpz_srcptr out, IeeeFormat f, bool subnormals) {
    const mpfr_prec_t p = 4 * f.wF + 64;
    Mpfr x(f.wF + 1), exact(p), r(f.wF + 1), diff(p);
    optest::decodeIeee(x, in, f);
    const bool subnormal = mpfr_regular_p(x) && mpfr_get_exp(x) - 1 < 1 - f.bias();
    if (subnormal && !subnormals) mpfr_set_zero(x, mpfr_signbit(x) ? -1 : 1);
    op.f(exact, x, MPFR_RNDN);
    if (mpfr_nan_p(exact)) {
        Mpz nan;
        pattern(nan, false, (1ul << f.wE) - 1, 1, f);
        return mpz_cmp(out, nan) == 0 ? 0 : -1;
    }
    optest::decodeIeee(r, out, f);
    if (mpfr_zero_p(exact)) return mpfr_zero_p(r) && mpfr_signbit(r) == mpfr_signbit(exact) ? 0 : -1;
    if (!mpfr_number_p(r) || mpfr_signbit(r) != mpfr_signbit(exact)) return -1;
    mpfr_sub(diff, r, exact, MPFR_RNDN);
    const long e = std::max<long>(mpfr_get_exp(exact) - 1, 1 - f.bias());
    mpfr_mul_2si(diff, diff, f.wF - e, MPFR_RNDN);
    const double ulps = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    return ulps <= op.ulps(std::fabs(mpfr_get_d(x, MPFR_RNDN)), (f.wF + 2) / 2) ? ulps : -1;
}

// Runs the operator's netlist on every pattern `next` gives and checks each
// result; returns the largest error seen.
double sweep(const Operator& op, IeeeFormat f, bool subnormals, long count,
             const std::function<void(mpz_ptr, long)>& next) {
    OperatorUnit unit(op, f, subnormals);
    Mpz in, out;
    double worst = 0;
    for (long i = 0; i < count; ++i) {
        next(in, i);
        unit.run(in, out);
        const double ulps = judge(op, in, out, f, subnormals);
        if (ulps < 0) {
            Mpfr x(f.wF + 1), r(f.wF + 1);
            optest::decodeIeee(x, in, f);
            optest::decodeIeee(r, out, f);
            Mpfr exact(200);
            op.f(exact, x, MPFR_RNDN);
            ADD_FAILURE() << "exact " << mpfr_get_d(exact, MPFR_RNDN) << ": " << op.name << " (" << f.wE << ", " << f.wF
                          << ") of " << hex(in) << " = " << mpfr_get_d(x, MPFR_RNDN) << " gives " << hex(out) << " = "
                          << mpfr_get_d(r, MPFR_RNDN);
            return worst;
        }
        worst = std::max(worst, ulps);
    }
    return worst;
}

// Random patterns: three in four with an exponent near the operator's
// interesting range [bias - span, bias + above], the rest uniform.
std::function<void(mpz_ptr, long)> randomPatterns(IeeeFormat f, int span, int above, unsigned long seed) {
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [=](mpz_ptr out, long) {
        std::mt19937_64& g = *rng;
        const bool negative = g() & 1;
        const unsigned long fraction = g() & ((f.wF >= 64 ? ~0ul : (1ul << f.wF) - 1));
        unsigned long e;
        if (g() % 4 != 0) {
            const long lo = std::max<long>(0, f.bias() - span), hi = std::min<long>((1L << f.wE) - 1, f.bias() + above);
            e = static_cast<unsigned long>(lo + static_cast<long>(g() % static_cast<unsigned long>(hi - lo + 1)));
        } else {
            e = g() % (1ul << f.wE);
        }
        pattern(out, negative, e, fraction, f);
    };
}

std::function<void(mpz_ptr, long)> everyPattern() {
    return [](mpz_ptr out, long i) { mpz_set_ui(out, static_cast<unsigned long>(i)); };
}

long randomCount() {
    const char* full = std::getenv("OPMATH_INVTRIG_FULL");
    return full && *full ? 100000 : 10000;
}

const Operator* const kOperators[] = {&kArcsin, &kArccos, &kArctan};

TEST(InverseTrigNetlist, EveryHalfPrecisionPatternWithinTheStatedAccuracy) {
    for (const Operator* op : kOperators) {
        const double worst = sweep(*op, kHalf, false, 1L << 16, everyPattern());
        std::cout << op->name << " half: " << worst << " ulp at most\n";
    }
}

TEST(InverseTrigNetlist, SubnormalSupportKeepsSmallArguments) {
    for (const Operator* op : {&kArcsin, &kArccos}) {
        const double worst = sweep(*op, kHalf, true, 1L << 16, everyPattern());
        std::cout << op->name << " half with subnormals: " << worst << " ulp at most\n";
    }
}

TEST(InverseTrigNetlist, RandomSingleAndDoubleWithinTheStatedAccuracy) {
    for (const IeeeFormat f : {kSingle, kDouble})
        for (const Operator* op : kOperators) {
            const bool atan = op == &kArctan;
            const int span = atan ? 3 * f.wF : f.wF + 4;
            const double worst =
                sweep(*op, f, false, randomCount(), randomPatterns(f, span, atan ? 3 * f.wF : 1, 1070 + f.wF));
            std::cout << op->name << " (" << f.wE << ", " << f.wF << "): " << worst << " ulp at most\n";
        }
}

// The pattern of sign, exponent e - bias and the first wF fraction bits of
// |v| in [1, 2), cut (rounded to nearest, ties away, when `round`).
void cut(mpz_ptr out, bool negative, long e, mpfr_srcptr v, IeeeFormat f, bool round = false) {
    Mpfr scaled(mpfr_get_prec(v));
    mpfr_mul_2si(scaled, v, f.wF - e, MPFR_RNDN);
    if (round) mpfr_add_d(scaled, scaled, 0.5, MPFR_RNDN);
    Mpz significand;
    mpfr_get_z(significand, scaled, MPFR_RNDD);
    mpz_clrbit(significand, static_cast<mp_bitcnt_t>(f.wF));
    optest::encodeIeee(out, negative, static_cast<unsigned long>(f.bias() + e), significand, f);
}

// pi times 2^s, to 200 bits.
void piTimes(mpfr_ptr out, int s) {
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_mul_2si(out, out, s, MPFR_RNDN);
}

TEST(InverseTrigNetlist, SpecialValuesBitForBit) {
    for (const IeeeFormat f : {kHalf, kSingle, kDouble}) {
        const unsigned long ones = (1ul << f.wE) - 1, bias = static_cast<unsigned long>(f.bias());
        const int k = (f.wF + 2) / 2;
        Mpfr piO2(200), piO4(200), pi(200), piO2Short(200);
        piTimes(piO2, -1);
        piTimes(piO4, -2);
        piTimes(pi, 0);
        // pi/2 cut to wF + 3 bits, where 1/|x| vanishes below the datapath.
        mpfr_set(piO2Short, piO2, MPFR_RNDN);
        mpfr_prec_round(piO2Short, f.wF + 3, MPFR_RNDZ);
        Mpz nan, in, expected;
        pattern(nan, false, ones, 1, f);
        struct Case {
            const Operator* op;
            std::function<void(mpz_ptr)> x, r;
            const char* what;
        } cases[] = {
            {&kArcsin, [&](mpz_ptr v) { pattern(v, false, 0, 0, f); }, [&](mpz_ptr v) { pattern(v, false, 0, 0, f); },
             "+0"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, 0, 0, f); }, [&](mpz_ptr v) { pattern(v, true, 0, 0, f); },
             "-0"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, 0, 5, f); }, [&](mpz_ptr v) { pattern(v, true, 0, 0, f); },
             "a subnormal counts as zero"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, false, bias, 0, f); }, [&](mpz_ptr v) { cut(v, false, 0, piO2, f); },
             "+1"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, bias, 0, f); }, [&](mpz_ptr v) { cut(v, true, 0, piO2, f); },
             "-1"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, bias - k, ~0ul, f); },
             [&](mpz_ptr v) { pattern(v, true, bias - k, ~0ul, f); }, "the largest x taken as itself"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, false, bias, 1, f); }, [&](mpz_ptr v) { mpz_set(v, nan); },
             "just above 1"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, bias + 1, 0, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "-2"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, ones, 0, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "-inf"},
            {&kArcsin, [&](mpz_ptr v) { pattern(v, true, ones, 3, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "NaN"},
            {&kArccos, [&](mpz_ptr v) { pattern(v, false, bias, 0, f); },
             [&](mpz_ptr v) { pattern(v, false, 0, 0, f); }, "+1"},
            {&kArccos, [&](mpz_ptr v) { pattern(v, true, bias, 0, f); }, [&](mpz_ptr v) { cut(v, false, 1, pi, f); },
             "-1"},
            {&kArccos, [&](mpz_ptr v) { pattern(v, true, bias, 1, f); }, [&](mpz_ptr v) { mpz_set(v, nan); },
             "just below -1"},
            {&kArccos, [&](mpz_ptr v) { pattern(v, false, ones, 0, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "+inf"},
            {&kArccos, [&](mpz_ptr v) { pattern(v, true, ones, 1, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "NaN"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, true, 0, 0, f); }, [&](mpz_ptr v) { pattern(v, true, 0, 0, f); },
             "-0"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, false, 0, ~0ul, f); },
             [&](mpz_ptr v) { pattern(v, false, 0, 0, f); }, "a subnormal counts as zero"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, false, bias, 0, f); },
             [&](mpz_ptr v) { cut(v, false, -1, piO4, f); }, "+1"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, true, bias, 0, f); }, [&](mpz_ptr v) { cut(v, true, -1, piO4, f); },
             "-1"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, true, ones, 0, f); }, [&](mpz_ptr v) { cut(v, true, 0, piO2, f); },
             "-inf"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, false, ones - 1, ~0ul, f); },
             [&](mpz_ptr v) { cut(v, false, 0, piO2Short, f, true); }, "the largest number"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, false, bias - k, 7, f); },
             [&](mpz_ptr v) { pattern(v, false, bias - k, 7, f); }, "x taken as itself"},
            {&kArctan, [&](mpz_ptr v) { pattern(v, true, ones, 1, f); }, [&](mpz_ptr v) { mpz_set(v, nan); }, "NaN"},
        };
        const Operator* built = nullptr;
        std::unique_ptr<OperatorUnit> unit;
        for (const Case& c : cases) {
            if (c.op != built) unit = std::make_unique<OperatorUnit>(*(built = c.op), f);
            Mpz got;
            c.x(in);
            c.r(expected);
            unit->run(in, got);
            EXPECT_EQ(mpz_cmp(got, expected), 0) << c.op->name << " (" << f.wE << ", " << f.wF << ") " << c.what << ": "
                                                 << hex(got) << " for " << hex(expected);
        }
    }
}

TEST(InverseTrigNetlist, ArcsineOfAnFPLibValueFollowsItsClassCode) {
    ModelFixture fx;
    const IeeeFormat f = kHalf;
    Signal* x = fx.input(FPLib::get(f.wE, f.wF), "x");
    Signal* ieeeX = fx.input(FloatingPoint::get(f.wE, f.wF), "ix");
    Signal* r = fpArcsinX(ieeeX, nullptr, "ieee");
    // The builder types IEEE ports only: an FPLib unit is made by hand.
    CNet* out = new CNet(&fx.model);
    auto* unit = new CMathFunc(&fx.model, "fplibAsin", new DMFloatArcSinX(), true);
    unit->Connect({out}, {x->net()}, nullptr);
    unit->getInPort(0).setFPLib(f.wE, f.wF);
    unit->getOutPort(0).setIEEE(f.wE, f.wF);
    unit->PropagateClocksAndWidths(nullptr);
    fx.model.Reset();
    Mpz nan, zero, fields, word, got, reference;
    pattern(nan, false, (1ul << f.wE) - 1, 1, f);
    std::mt19937_64 rng(1071);
    for (int i = 0; i < 4000; ++i) {
        const unsigned long code = static_cast<unsigned long>(i % 4);
        const bool negative = rng() & 1;
        pattern(fields, negative, 1 + rng() % ((1ul << f.wE) - 2), rng(), f);
        mpz_set_ui(word, code);
        mpz_mul_2exp(word, word, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        mpz_add(word, word, fields);
        fx.set(x, word);
        fx.set(ieeeX, fields);
        fx.model.Execute();
        fx.model.getNetValue(out, got);
        fx.get(r, reference);
        pattern(zero, negative, 0, 0, f);
        mpz_srcptr expected = code == 0 ? zero.value : code == 1 ? reference.value : nan.value;
        ASSERT_EQ(mpz_cmp(got, expected), 0) << "code " << code << " fields " << hex(fields) << ": " << hex(got);
    }
}

// A unit of `generator` on a port typed by `type`, decomposed.
void decomposeOn(DecomposeMathFunc* generator, const std::function<void(CFuncUnit::Port&)>& type, bool subnormals) {
    ModelFixture fx;
    fx.options.subnormals = subnormals;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    auto* unit = new CMathFunc(&fx.model, "u", generator, true);
    unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
    type(unit->getInPort(0));
    unit->getOutPort(0).setIEEE(8, 23);
    fx.model.Reset();
}

TEST(InverseTrigDecompose, RefusesPortsItCannotBuild) {
    const auto fixed = [](CFuncUnit::Port& p) { p.setFixedPoint(false, 32, 0); };
    const auto fplib = [](CFuncUnit::Port& p) { p.setFPLib(8, 23); };
    const auto ieee = [](CFuncUnit::Port& p) { p.setIEEE(8, 23); };
    struct Case {
        std::function<DecomposeMathFunc*()> make;
        std::function<void(CFuncUnit::Port&)> type;
        bool subnormals;
        const char* cond;
        const char* msg;
        const char* file;
    } cases[] = {
        {[] { return new DMFloatArcSinX(); }, fixed, false, "", "DMFloatArcSinX: input format unsupported",
         "opmath/hw_fp_arcsinx"},
        {[] { return new DMFloatArcSinX(); }, fplib, true, "!subnormals || (portX.isIEEE() && subnormals)", nullptr,
         "opmath/hw_fp_arcsinx"},
        {[] { return new DMFloatArcCosX(); }, fplib, false, "", "DMFloatArcCosX: input format unsupported",
         "opmath/hw_fp_arccosx"},
        {[] { return new DMFloatArcTanX(); }, fplib, false, "", "DMFloatArcTanX: input format unsupported",
         "opmath/hw_fp_arctanx"},
        // Its reciprocal, not correctly rounded, refuses subnormal support.
        {[] { return new DMFloatArcTanX(); }, ieee, true, "!subnormals || (portX.isIEEE() && m_correctRounding)",
         "Floating-point inverse requires correct rounding and IEEE-754 formats on ports in order to support "
         "subnormal handling.",
         "opmath/hw_fp_inverse"},
    };
    for (const Case& c : cases) {
        try {
            decomposeOn(c.make(), c.type, c.subnormals);
            ADD_FAILURE() << c.file << " built";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), c.cond) << c.file;
            if (c.msg) {
                EXPECT_EQ(failure.getParams().at("msg"), c.msg);
            }
            EXPECT_EQ(failure.getParams().at("file"), c.file);
        }
    }
}

TEST(InverseTrigFunction, MpfrValuesSubnormalisedWhereTheOptionsAskForIt) {
    // 3.0000019 times the smallest single subnormal: 24 significant bits,
    // 2 on the subnormal grid.
    Mpfr tiny(64);
    mpfr_set_ui_2exp(tiny, (3ul << 20) + 1, -149 - 20, MPFR_RNDN);
    CModelOptions withSubnormals(true), without(true);
    withSubnormals.subnormals = true;
    DMFloatArcSinX asin;
    DMFloatArcCosX acos;
    DMFloatArcTanX atan;
    struct Case {
        DecomposeMathFunc* generator;
        MpfrFunction f;
        CModelOptions* options;
        double x;  // 0: the tiny value
        bool gridded;
    } cases[] = {
        {&asin, mpfr_asin, &withSubnormals, 0, true}, {&asin, mpfr_asin, &without, 0, false},
        {&asin, mpfr_asin, nullptr, 0, false},        {&atan, mpfr_atan, &withSubnormals, 0, false},
        {&asin, mpfr_asin, &without, 0.5, false},     {&acos, mpfr_acos, &withSubnormals, -0.25, false},
        {&acos, mpfr_acos, &without, 3, false},       {&atan, mpfr_atan, &without, -1e30, false},
    };
    // Single precision's subnormal range, as a test bench sets it.
    const testsupport::MpfrExponentRange range(-148, mpfr_get_emax());
    for (const Case& c : cases) {
        c.generator->setModelOptions(c.options);
        std::vector<NumValue> in(1), out;
        in[0] = NumValue(64);
        if (c.x == 0)
            mpfr_set(in[0].mpfr(), tiny, MPFR_RNDN);
        else
            mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        c.generator->Function(out, in, {24}, {MPFR_RNDN});
        ASSERT_EQ(out.size(), 1u);
        Mpfr expected(24);
        c.f(expected, in[0].mpfr(), MPFR_RNDN);
        if (c.gridded) mpfr_set_ui_2exp(expected, 3, -149, MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected) || (mpfr_nan_p(out[0].mpfr()) && mpfr_nan_p(expected)))
            << c.x << ": " << mpfr_get_d(out[0].mpfr(), MPFR_RNDN);
    }
}

TEST(InverseTrigGenerators, IdentityWidthsAndCopies) {
    DMFloatArcSinX asin;
    DMFloatArcCosX acos(5, 10);
    DMFloatArcTanX atan;
    EXPECT_EQ(asin.getWE(), 8u);
    EXPECT_EQ(asin.getWF(), 23u);
    EXPECT_EQ(atan.getWF(), 23u);
    const DMFloatArcCosX copy(acos);
    EXPECT_EQ(copy.getWE(), 5u);
    EXPECT_EQ(copy.getWF(), 10u);
    EXPECT_EQ(asin.getTypeId(), DMFloatArcSinX::getClassId());
    EXPECT_EQ(acos.getTypeId(), DMFloatArcCosX::getClassId());
    EXPECT_EQ(atan.getTypeId(), DMFloatArcTanX::getClassId());
    EXPECT_NE(DMFloatArcSinX::getClassId(), DMFloatArcCosX::getClassId());
    EXPECT_NE(DMFloatArcCosX::getClassId(), DMFloatArcTanX::getClassId());
    for (const DecomposeMathFunc* g :
         {static_cast<DecomposeMathFunc*>(&asin), static_cast<DecomposeMathFunc*>(&atan)}) {
        EXPECT_EQ(g->countInputs(), 2);
        EXPECT_EQ(g->countOutputs(), 1);
    }
}

TEST(InverseTrigBuilders, SequenceNamesEnablePortsAndChecks) {
    struct Case {
        const char* builder;
        Builder build;
        std::function<bool(DecomposeMathFunc*)> holds;
    } cases[] = {
        {"fpArcsinX", fpArcsinX, [](DecomposeMathFunc* g) { return dynamic_cast<DMFloatArcSinX*>(g) != nullptr; }},
        {"fpArccosX", fpArccosX, [](DecomposeMathFunc* g) { return dynamic_cast<DMFloatArcCosX*>(g) != nullptr; }},
        {"fpArctanX", fpArctanX, [](DecomposeMathFunc* g) { return dynamic_cast<DMFloatArcTanX*>(g) != nullptr; }},
    };
    for (const Case& c : cases) {
        ModelFixture fx;
        Signal* x = fx.input(FloatingPoint::get(11, 52), "x");
        Signal* en = fx.input(Boolean(), "en");
        while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
        Signal* named = c.build(x, en, "acc");
        EXPECT_EQ(named->name(), "acc_uid42") << c.builder;
        EXPECT_EQ(named->fp(), x->fp()) << c.builder;
        EXPECT_EQ(named->basename(), "t");
        const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* plain = c.build(x, nullptr, "");
        EXPECT_EQ(plain->name(), std::string(c.builder) + "_uid" + n);
        const std::vector<CMathFunc*> units = optest::generatorUnits(fx.model);
        ASSERT_EQ(units.size(), 2u) << c.builder;
        EXPECT_EQ(units[0]->GetName(), "t/acc_uid42");
        EXPECT_EQ(units[0]->getInPort(1).getNet(), en->net()) << c.builder;
        EXPECT_EQ(units[1]->getInPort(1).getNet(), fx.model.GetVCC()) << c.builder;
        for (CMathFunc* unit : units) {
            EXPECT_TRUE(c.holds(unit->getDecompose())) << c.builder;
            for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
                EXPECT_TRUE(port->isIEEE()) << c.builder;
                EXPECT_EQ(port->getWE(), 11);
                EXPECT_EQ(port->getWF(), 52);
            }
        }

        Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
        optest::expectBuilderRefusal(
            fx, [&] { c.build(fixed, nullptr, ""); }, "x->fp()!=NULL",
            std::string(c.builder) + ": The input signal must have floating-point semantics");
    }
}

TEST(InverseTrigDecompose, SubUnitsAreNamedWithinTheirOperator) {
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    fpArcsinX(x, nullptr, "a");
    fpArcsinX(x, nullptr, "b");
    fx.model.Reset();
    std::vector<std::string> tables;
    const std::string table = "/arcsinXO2XTabGen";
    for (const auto& u : fx.model.getUnits()) {
        const std::string& name = u->GetName();
        if (name.size() > table.size() && name.compare(name.size() - table.size(), table.size(), table) == 0)
            tables.push_back(name);
    }
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rfind("t/a_uid", 0), 0u) << tables[0];
    EXPECT_EQ(tables[1].rfind("t/b_uid", 0), 0u) << tables[1];
}

}  // namespace
