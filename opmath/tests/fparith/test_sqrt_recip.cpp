// The square root and the reciprocal: their reference models against MPFR,
// their netlists against MPFR on special values and random operands at
// half, single and double precision (bit for bit when correctly rounded,
// one of the two neighbours when faithful, with and without subnormal
// support), and their builders' names, enables, port types and checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/ieee.h>
#include <testsupport/random.h>
#include <unitcore/device.h>
#include <unitcore/messages.h>
#include <unitcore/signalops.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"
#include "support.h"

namespace {

using optest::IeeeFormat;
using optest::ModelFixture;
using optest::Mpfr;
using optest::Mpz;

const IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

// Random operands per format and configuration: 10^4 in the default run,
// 10^5 in the slow one.
int randomCount() {
    const char* full = std::getenv("OPMATH_SQRTRECIP_FULL");
    return full && *full ? 100000 : 10000;
}

// An operator under test: its builder and generator, and their texts.
struct Operator {
    const char* name;
    const char* className;
    const char* builder;
    std::function<Signal*(Signal*, Signal*, std::string, bool)> build;
    std::function<std::unique_ptr<DecomposeMathFunc>(IeeeFormat, bool)> make;
    std::function<bool(const DecomposeMathFunc&)> correctRounding;
    const char* builderMessage;
    const char* formatMessage;
    const char* source;
    bool faithfulSubnormals;  // subnormal support without correct rounding
};

const Operator kSqrt{
    "sqrt",
    "DMFloatSqrt",
    "fpSqrt",
    fpSqrt,
    [](IeeeFormat f, bool cr) -> std::unique_ptr<DecomposeMathFunc> {
        return std::make_unique<DMFloatSqrt>(f.wE, f.wF, cr);
    },
    [](const DecomposeMathFunc& g) { return dynamic_cast<const DMFloatSqrt&>(g).isCorrectlyRounded(); },
    "fpSqrt: The input signals must have floating-point semantics",
    "DMFloatSqrt: input format unsupported",
    "opmath/hw_fp_sqrt",
    true};

const Operator kRecip{
    "reciprocal",
    "DMFloatInverse",
    "fpRecip",
    fpRecip,
    [](IeeeFormat f, bool cr) -> std::unique_ptr<DecomposeMathFunc> {
        return std::make_unique<DMFloatInverse>(f.wE, f.wF, cr);
    },
    [](const DecomposeMathFunc& g) { return dynamic_cast<const DMFloatInverse&>(g).isCorrectlyRounded(); },
    "fpRecip: The input signal must have floating-point semantics",
    "DMFloatInverse: input format unsupported",
    "opmath/hw_fp_inverse",
    false};

const Operator* const kOperators[] = {&kSqrt, &kRecip};

bool isSubnormal(mpfr_srcptr v, IeeeFormat f) { return mpfr_regular_p(v) && mpfr_get_exp(v) - 1 < 1 - f.bias(); }

// The IEEE pattern of v, a number of at most wF + 1 bits on the format's
// grid; below the normal range a zero of its sign unless `subnormals`.
void encodeValue(mpz_ptr out, mpfr_srcptr v, IeeeFormat f, bool subnormals) {
    const unsigned long ones = (1ul << f.wE) - 1;
    const bool negative = !mpfr_nan_p(v) && mpfr_signbit(v);
    Mpz fraction;
    if (mpfr_nan_p(v)) {
        mpz_set_ui(fraction, 1);
        return optest::encodeIeee(out, false, ones, fraction, f);
    }
    if (mpfr_inf_p(v) || mpfr_zero_p(v) || (isSubnormal(v, f) && !subnormals))
        return optest::encodeIeee(out, negative, mpfr_inf_p(v) ? ones : 0, fraction, f);
    const long e = mpfr_get_exp(v) - 1;
    Mpfr scaled(mpfr_get_prec(v));
    const bool subnormal = isSubnormal(v, f);
    mpfr_mul_2si(scaled, v, subnormal ? f.wF + f.bias() - 1 : f.wF - e, MPFR_RNDN);
    mpfr_abs(scaled, scaled, MPFR_RNDN);
    EXPECT_TRUE(mpfr_integer_p(scaled)) << "not on the format's grid";
    mpfr_get_z(fraction, scaled, MPFR_RNDN);
    if (!subnormal) mpz_clrbit(fraction, static_cast<mp_bitcnt_t>(f.wF));
    ASSERT_LT(e + f.bias(), static_cast<long>(ones)) << "beyond the format";
    optest::encodeIeee(out, negative, subnormal ? 0 : static_cast<unsigned long>(e + f.bias()), fraction, f);
}

// The generator's reference result for the pattern x, rounded with `rnd`
// at wF + 1 bits, as a pattern. Without subnormal support a subnormal x
// enters as a zero of its sign.
void reference(mpz_ptr out, DecomposeMathFunc& generator, mpz_srcptr x, IeeeFormat f, mpfr_rnd_t rnd, bool subnormals) {
    std::unique_ptr<testsupport::MpfrExponentRange> range;
    if (subnormals) range = std::make_unique<testsupport::MpfrExponentRange>(f);
    std::vector<NumValue> in;
    in.emplace_back(f.wF + 1);
    optest::decodeIeee(in[0].mpfr(), x, f);
    if (!subnormals && isSubnormal(in[0].mpfr(), f)) mpfr_set_zero(in[0].mpfr(), mpfr_signbit(in[0].mpfr()) ? -1 : 1);
    std::vector<NumValue> result;
    generator.Function(result, std::move(in), {static_cast<unsigned>(f.wF + 1)}, {rnd});
    encodeValue(out, result.at(0).mpfr(), f, subnormals);
}

// Special patterns of both signs (zeros, subnormals with few and many
// leading zeros, the exponents around 1, the bias and the top, infinities,
// NaNs), then edge-biased random ones.
std::vector<Mpz> operands(IeeeFormat f, int count, unsigned long seed) {
    std::vector<Mpz> out;
    const unsigned long ones = (1ul << f.wE) - 1, bias = static_cast<unsigned long>(f.bias());
    Mpz top, allOnes, fraction;
    mpz_setbit(top, static_cast<mp_bitcnt_t>(f.wF - 1));
    mpz_setbit(allOnes, static_cast<mp_bitcnt_t>(f.wF));
    mpz_sub_ui(allOnes, allOnes, 1);
    const auto fractions = [&](int k, mpz_ptr v) {
        switch (k) {
            case 0:
                mpz_set_ui(v, 0);
                break;
            case 1:
                mpz_set_ui(v, 1);
                break;
            case 2:
                mpz_set(v, top);
                break;
            case 3:
                mpz_add_ui(v, top, 1);
                break;
            case 4:
                mpz_set(v, allOnes);
                break;
            case 5:
                mpz_fdiv_q_2exp(v, allOnes, 3);
                break;  // three leading zeros
            default:
                mpz_fdiv_q_2exp(v, allOnes, 1);
                break;  // one leading zero
        }
    };
    for (bool negative : {false, true})
        for (unsigned long e : {0ul, 1ul, 2ul, bias - 1, bias, bias + 1, 2 * bias - 1, 2 * bias, ones})
            for (int k = 0; k < 7; ++k) {
                fractions(k, fraction);
                Mpz bits;
                optest::encodeIeee(bits, negative, e, fraction, f);
                out.push_back(bits);
            }
    testsupport::RandomOperands random(seed);
    const auto width = static_cast<unsigned>(f.wE + f.wF + 1);
    Mpz v;
    while (static_cast<int>(out.size()) < count) {
        random.signedOperand(v, width);
        mpz_fdiv_r_2exp(v, v, width);
        out.push_back(v);
    }
    return out;
}

// Every pattern of a format narrow enough.
std::vector<Mpz> allPatterns(IeeeFormat f) {
    std::vector<Mpz> out(1ul << (f.wE + f.wF + 1));
    for (std::size_t v = 0; v < out.size(); ++v) mpz_set_ui(out[v], v);
    return out;
}

struct Config {
    IeeeFormat f;
    bool correctRounding;
    bool subnormals;
};

std::string describe(const Operator& op, const Config& c) {
    return std::string(op.name) + " (" + std::to_string(c.f.wE) + ", " + std::to_string(c.f.wF) + ")" +
           (c.correctRounding ? " correctly rounded" : " faithful") + (c.subnormals ? " with subnormals" : "");
}

// The netlist the builder makes for c (for `device` when given), executed
// on every operand, against the generator's reference: equal to the result
// rounded to nearest when correctly rounded, else to the result rounded
// down or up.
void checkNetlist(const Operator& op, const Config& c, const std::vector<Mpz>& xs, Device* device = nullptr) {
    ModelFixture fx;
    fx.options.subnormals = c.subnormals;
    fx.options.setDevice(device);
    Signal* x = fx.input(FloatingPoint::get(c.f.wE, c.f.wF), "x");
    Signal* r = op.build(x, nullptr, "", c.correctRounding);
    std::unique_ptr<DecomposeMathFunc> generator = op.make(c.f, c.correctRounding);
    generator->setModelOptions(&fx.options);
    fx.model.Reset();
    Mpz got, nearest, down, up;
    for (const Mpz& v : xs) {
        fx.set(x, v);
        fx.model.Execute();
        fx.get(r, got);
        bool ok;
        if (c.correctRounding) {
            reference(nearest, *generator, v, c.f, MPFR_RNDN, c.subnormals);
            ok = mpz_cmp(got, nearest) == 0;
        } else {
            reference(down, *generator, v, c.f, MPFR_RNDD, c.subnormals);
            reference(up, *generator, v, c.f, MPFR_RNDU, c.subnormals);
            ok = mpz_cmp(got, down) == 0 || mpz_cmp(got, up) == 0;
        }
        ASSERT_TRUE(ok) << describe(op, c) << " of 0x" << mpz_get_str(nullptr, 16, v.value) << " gives 0x"
                        << mpz_get_str(nullptr, 16, got.value) << ", expected 0x"
                        << mpz_get_str(nullptr, 16, c.correctRounding ? nearest.value : down.value)
                        << (c.correctRounding ? "" : " or 0x" + std::string(mpz_get_str(nullptr, 16, up.value)));
    }
}

// Correct and faithful rounding, with and without subnormal support, as
// far as the operator supports them.
std::vector<Config> configs(const Operator& op, IeeeFormat f) {
    std::vector<Config> out;
    for (bool cr : {true, false})
        for (bool subnormals : {false, true})
            if (cr || !subnormals || op.faithfulSubnormals) out.push_back({f, cr, subnormals});
    return out;
}

TEST(SqrtRecipHalf, EveryHalfPrecisionValue) {
    const std::vector<Mpz> xs = allPatterns(kHalf);
    for (const Operator* op : kOperators)
        for (const Config& c : configs(*op, kHalf)) checkNetlist(*op, c, xs);
}

TEST(SqrtRecipRandom, SpecialAndRandomValues) {
    for (const Operator* op : kOperators)
        for (const IeeeFormat f : {kSingle, kDouble})
            for (const Config& c : configs(*op, f)) checkNetlist(*op, c, operands(f, randomCount(), 119));
}

// Every precision bucket of the tables, correctly rounded and faithful.
TEST(SqrtRecipWidths, EveryTableBucket) {
    const IeeeFormat formats[] = {{5, 7}, {6, 14}, {8, 20}, {8, 26}, {9, 33}, {10, 40}, {11, 47}};
    for (const Operator* op : kOperators)
        for (const IeeeFormat f : formats)
            for (bool cr : {true, false}) checkNetlist(*op, {f, cr, false}, operands(f, 3000, 120));
}

bool sameParams(const TabGenParams& a, const TabGenParams& b) {
    return a.wIn == b.wIn && a.wOut == b.wOut && a.degree == b.degree;
}

TEST(SqrtRecipGenerators, DefaultsAndTableParameters) {
    const DMFloatSqrt sqrt;
    const DMFloatInverse recip;
    EXPECT_EQ(sqrt.getWE(), 8u);
    EXPECT_EQ(sqrt.getWF(), 23u);
    EXPECT_TRUE(sqrt.isCorrectlyRounded());
    EXPECT_EQ(recip.getWE(), 8u);
    EXPECT_EQ(recip.getWF(), 23u);
    EXPECT_TRUE(recip.isCorrectlyRounded());
    EXPECT_EQ(sqrt.getTypeId(), DMFloatSqrt::getClassId());
    EXPECT_EQ(recip.getTypeId(), DMFloatInverse::getClassId());
    EXPECT_NE(DMFloatSqrt::getClassId(), DMFloatInverse::getClassId());
    struct Case {
        int wF;
        TabGenParams faithful, correct;
    } cases[] = {{0, {10, 11, 1}, {10, 12, 1}},  {10, {10, 11, 1}, {10, 12, 1}}, {11, {17, 18, 2}, {17, 19, 2}},
                 {23, {23, 24, 2}, {23, 25, 2}}, {24, {26, 27, 2}, {26, 28, 2}}, {35, {35, 36, 3}, {35, 37, 3}},
                 {36, {44, 45, 4}, {44, 46, 4}}, {45, {52, 53, 5}, {52, 54, 5}}, {60, {52, 53, 5}, {52, 54, 5}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(sameParams(DMFloatSqrt::getTableParams(c.wF), c.faithful)) << c.wF;
        EXPECT_TRUE(sameParams(DMFloatSqrt::getTableParamsCR(c.wF), c.correct)) << c.wF;
        EXPECT_TRUE(sameParams(recip.getTableParams(c.wF), c.faithful)) << c.wF;
        EXPECT_TRUE(sameParams(DMFloatInverse::getTableParamsCR(c.wF), c.correct)) << c.wF;
    }
    // The faithful reciprocal's double-precision table is of degree 4 on
    // the devices of code 7 and 11, and only there.
    for (int code : {0, 6, 7, 11, 12}) {
        DMFloatInverse onDevice(11, 52, false);
        onDevice.setDeviceCode(code);
        const int degree = code == 7 || code == 11 ? 4 : 5;
        for (int wF : {45, 52}) {
            EXPECT_TRUE(sameParams(onDevice.getTableParams(wF), {52, 53, degree})) << code << " " << wF;
            EXPECT_TRUE(sameParams(onDevice.getTableParamsCR(wF), {52, 54, 5})) << code << " " << wF;
        }
        EXPECT_TRUE(sameParams(onDevice.getTableParams(44), {44, 45, 4})) << code;
        EXPECT_TRUE(sameParams(onDevice.getTableParams(53), {52, 53, 5})) << code;
    }
}

// The faithful double-precision reciprocal on the devices of codes 7 and 11
// reads the table of degree 4.
TEST(FloatInverse, FaithfulDoubleOnTheLowDegreeDevices) {
    for (const char* family : {"Opalon V", "Drovel V"}) {
        Device device(family, "", "", "");
        ASSERT_TRUE(device.getFamilyId() == 7 || device.getFamilyId() == 11) << family;
        ModelFixture fx;
        fx.options.setDevice(&device);
        fpRecip(fx.input(FloatingPoint::get(11, 52), "x"), nullptr, "", false);
        fx.model.runDecomposition();
        const DMFxPTableGenerator* table = nullptr;
        for (CMathFunc* unit : optest::generatorUnits(fx.model))
            if (auto* t = dynamic_cast<const DMFxPTableGenerator*>(unit->getDecompose())) table = t;
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getDegree(), 4u) << family;
        checkNetlist(kRecip, {kDouble, false, false}, operands(kDouble, randomCount(), 121), &device);
    }
}

// The reciprocal's reference model: MPFR's 1/x at the requested precision
// and rounding, onto the subnormal grid only with subnormal support.
TEST(FloatInverse, FunctionIsTheRoundedReciprocalAndSubnormalisesOnRequest) {
    CModelOptions options(true);
    DMFloatInverse recip;
    recip.setModelOptions(&options);
    const auto run = [&](double x, unsigned precision, mpfr_rnd_t rounding) {
        std::vector<NumValue> in, out;
        in.emplace_back(53);
        mpfr_set_d(in[0].mpfr(), x, MPFR_RNDN);
        recip.Function(out, in, {precision}, {rounding});
        EXPECT_EQ(out.size(), 1u);
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), static_cast<mpfr_prec_t>(precision));
        return mpfr_get_d(out[0].mpfr(), MPFR_RNDN);
    };
    EXPECT_EQ(run(3.0, 24, MPFR_RNDN), 0x1.555556p-2);
    EXPECT_EQ(run(3.0, 24, MPFR_RNDD), 0x1.555554p-2);
    EXPECT_EQ(run(-3.0, 53, MPFR_RNDU), -0x1.5555555555555p-2);
    EXPECT_EQ(run(0.0, 24, MPFR_RNDN), std::numeric_limits<double>::infinity());
    EXPECT_EQ(run(-0.0, 24, MPFR_RNDN), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(run(-std::numeric_limits<double>::infinity(), 24, MPFR_RNDN), 0.0);
    EXPECT_TRUE(std::signbit(run(-std::numeric_limits<double>::infinity(), 24, MPFR_RNDN)));
    // With the exponent range starting at 2^-11, 1/3 lies 10 binades above
    // it: subnormalised, it keeps 10 bits.
    const testsupport::MpfrExponentRange range(-10, mpfr_get_emax());
    options.subnormals = false;
    EXPECT_EQ(run(3.0, 24, MPFR_RNDN), 0x1.555556p-2);
    options.subnormals = true;
    EXPECT_EQ(run(3.0, 24, MPFR_RNDN), 0x1.558p-2);
}

// FPLib ports: the class code of the result in its own field, the sign,
// exponent and fraction of an ordinary result as the IEEE unit gives them.
TEST(FloatInverse, FPLibPortsGiveTheClassCodeAndTheIeeeFields) {
    for (bool cr : {true, false}) {
        ModelFixture fx;
        Signal* x = fx.input(FPLib::get(kHalf.wE, kHalf.wF), "x");
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatInverse(kHalf.wE, kHalf.wF, cr), true);
        CNet* out = new CNet(&fx.model);
        unit->Connect({out}, {x->net()}, nullptr);
        unit->getInPort(0).setFPLib(kHalf.wE, kHalf.wF);
        unit->getOutPort(0).setFPLib(kHalf.wE, kHalf.wF);
        Signal* r = new Signal(FPLib::get(kHalf.wE, kHalf.wF), out, "r", "t");
        DMFloatInverse generator(kHalf.wE, kHalf.wF, cr);
        generator.setModelOptions(&fx.options);
        fx.model.Reset();
        Mpz expected, up;
        const unsigned long ieeeMask = (1ul << 16) - 1;
        for (unsigned long code = 0; code < 4; ++code)
            for (unsigned long ieee = 0; ieee <= ieeeMask; ++ieee) {
                const unsigned long exponent = (ieee >> kHalf.wF) & 31, negative = ieee >> 15;
                if (code == 1 && (exponent == 0 || exponent == 31)) continue;  // not a normal pattern
                if (code != 1 && (ieee & 0x7fff) % 97 != 0) continue;          // a sample of the others
                fx.set(x, code << 16 | ieee);
                fx.model.Execute();
                const unsigned long got = fx.get(r);
                // Zero gives infinity, infinity zero, NaN NaN.
                static const unsigned long kResultCode[] = {2, 1, 0, 3};
                if (code != 1) {
                    ASSERT_EQ(got >> 16, kResultCode[code]) << code << " " << ieee;
                }
                if (code == 3) {
                    ASSERT_EQ((got >> 15) & 1, 0u) << "a NaN's sign";
                    continue;
                }
                ASSERT_EQ((got >> 15) & 1, negative) << code << " " << ieee;
                if (code != 1) continue;
                Mpz bits;
                mpz_set_ui(bits, ieee);
                reference(expected, generator, bits, kHalf, cr ? MPFR_RNDN : MPFR_RNDD, false);
                if (!cr) reference(up, generator, bits, kHalf, MPFR_RNDU, false);
                const unsigned long nearest = mpz_get_ui(expected), above = cr ? nearest : mpz_get_ui(up);
                const bool zero = (nearest & 0x7fff) == 0;
                ASSERT_EQ(got >> 16, zero ? 0ul : 1ul) << ieee;
                if (!zero) {
                    ASSERT_TRUE((got & ieeeMask) == nearest || (got & ieeeMask) == above) << ieee;
                }
            }
    }
}

// An output port neither IEEE nor FPLib is refused before anything is
// built.
TEST(FloatInverse, RefusesAnOutputPortOfAnotherFormat) {
    ModelFixture fx;
    Signal* x = fx.input(FloatingPoint::get(8, 23), "x");
    auto* unit = new CMathFunc(&fx.model, "u", new DMFloatInverse(), true);
    unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
    unit->getInPort(0).setIEEE(8, 23);
    unit->getOutPort(0).setFixedPoint(false, 32, 0);
    const std::size_t units = fx.model.getUnits().size();
    try {
        fx.model.runDecomposition();
        ADD_FAILURE() << "accepted";
    } catch (const FENBAException& error) {
        EXPECT_STREQ(error.what(), "Problem in Reciprocal unit");
    }
    EXPECT_EQ(unit->getInPort(0).getNet(), x->net());
    EXPECT_EQ(fx.model.getUnits().size(), units);
}

// Subnormal support asks for IEEE ports and correct rounding.
TEST(FloatInverse, RefusesSubnormalSupportWithoutCorrectRoundingOrIeeePorts) {
    for (bool fplib : {false, true}) {
        ModelFixture fx;
        fx.options.subnormals = true;
        Signal* x = fx.input(Unsigned(fplib ? 34 : 32), "x");
        auto* unit = new CMathFunc(&fx.model, "u", new DMFloatInverse(8, 23, fplib), true);
        unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
        if (fplib)
            unit->getInPort(0).setFPLib(8, 23);
        else
            unit->getInPort(0).setIEEE(8, 23);
        unit->getOutPort(0).setIEEE(8, 23);
        try {
            fx.model.runDecomposition();
            ADD_FAILURE() << "accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("cond"), "!subnormals || (portX.isIEEE() && m_correctRounding)");
            EXPECT_EQ(failure.getParams().at("msg"),
                      "Floating-point inverse requires correct rounding and IEEE-754 formats on ports in order to "
                      "support subnormal handling.");
            EXPECT_EQ(failure.getParams().at("file"), "opmath/hw_fp_inverse");
        }
        EXPECT_EQ(unit->getInPort(0).getNet(), x->net());
    }
}

// The reference model is MPFR's square root at the requested precision
// and rounding, onto the subnormal grid only with subnormal support.
TEST(FloatSqrt, FunctionIsTheRoundedRootAndSubnormalisesOnRequest) {
    CModelOptions options(true);
    DMFloatSqrt sqrt;
    sqrt.setModelOptions(&options);
    struct Case {
        double x;
        unsigned precision;
        mpfr_rnd_t rounding;
    } cases[] = {{2.0, 24, MPFR_RNDN}, {2.0, 24, MPFR_RNDU},  {2.0, 53, MPFR_RNDD},
                 {0.5, 11, MPFR_RNDZ}, {-0.0, 24, MPFR_RNDN}, {-1.0, 24, MPFR_RNDN}};
    for (const Case& c : cases) {
        std::vector<NumValue> in, out;
        in.emplace_back(53);
        mpfr_set_d(in[0].mpfr(), c.x, MPFR_RNDN);
        sqrt.Function(out, in, {c.precision}, {c.rounding});
        Mpfr expected(c.precision);
        mpfr_sqrt(expected, in[0].mpfr(), c.rounding);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(mpfr_get_prec(out[0].mpfr()), static_cast<mpfr_prec_t>(c.precision));
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected) || (mpfr_nan_p(expected) && mpfr_nan_p(out[0].mpfr())))
            << c.x;
        EXPECT_EQ(mpfr_signbit(out[0].mpfr()), mpfr_signbit(expected)) << c.x;
    }
    // With the exponent range starting at 2^-11, sqrt(2) = 1.41.. lies 12
    // binades above it: subnormalised, it keeps 12 bits.
    const testsupport::MpfrExponentRange range(-10, mpfr_get_emax());
    for (bool subnormals : {false, true}) {
        options.subnormals = subnormals;
        std::vector<NumValue> in, out;
        in.emplace_back(24);
        mpfr_set_ui(in[0].mpfr(), 2, MPFR_RNDN);
        sqrt.Function(out, in, {24}, {MPFR_RNDN});
        Mpfr expected(subnormals ? 12 : 24);
        mpfr_sqrt(expected, in[0].mpfr(), MPFR_RNDN);
        EXPECT_TRUE(mpfr_equal_p(out[0].mpfr(), expected)) << subnormals;
    }
}

// A builder's unit: named after the builder or the given name with the
// model's counter plus one, within x's base name; the enable or VCC; IEEE
// ports in x's widths; the rounding flag passed on; the result on x's own
// format object.
TEST(SqrtRecipBuilders, NamesCounterEnablePortsAndResult) {
    for (const Operator* op : kOperators) {
        ModelFixture fx;
        const FloatingPoint* format = FloatingPoint::get(11, 52);
        Signal* x = fx.input(format, "x");
        Signal* en = fx.input(Boolean(), "en");
        while (fx.model.getUnitCounter() < 41) zero(&fx.model, "pad");
        Signal* acc = op->build(x, en, "acc", false);
        EXPECT_EQ(acc->name(), "acc_uid42") << op->name;
        const std::string n = std::to_string(fx.model.getUnitCounter() + 1);
        Signal* plain = op->build(x, nullptr, "", true);
        EXPECT_EQ(plain->name(), std::string(op->builder) + "_uid" + n);
        for (Signal* r : {acc, plain}) {
            EXPECT_EQ(r->fp(), format) << op->name;
            EXPECT_EQ(r->basename(), x->basename()) << op->name;
        }
        const std::vector<CMathFunc*> units = optest::generatorUnits(fx.model);
        ASSERT_EQ(units.size(), 2u) << op->name;
        EXPECT_EQ(units[0]->getInPort(1).getNet(), en->net());
        EXPECT_EQ(units[1]->getInPort(1).getNet(), fx.model.GetVCC());
        for (int k = 0; k < 2; ++k) {
            CMathFunc* unit = units[static_cast<std::size_t>(k)];
            EXPECT_EQ(unit->GetName(), "t/" + (k == 0 ? acc : plain)->name());
            EXPECT_EQ(unit->getInPort(0).getNet(), x->net());
            EXPECT_EQ(unit->getOutPort(0).getNet(), (k == 0 ? acc : plain)->net());
            for (CFuncUnit::Port* port : {&unit->getInPort(0), &unit->getOutPort(0)}) {
                EXPECT_TRUE(port->isIEEE()) << op->name;
                EXPECT_EQ(port->getWE(), 11);
                EXPECT_EQ(port->getWF(), 52);
            }
            EXPECT_EQ(op->correctRounding(*unit->getDecompose()), k == 1) << op->name;
        }
    }
}

TEST(SqrtRecipBuilders, RefuseAnInputWithoutFloatingPointFormat) {
    for (const Operator* op : kOperators) {
        ModelFixture fx;
        Signal* fixed = fx.input(FixedPoint::get(16, 8, true), "f");
        optest::expectBuilderRefusal(
            fx, [&] { op->build(fixed, nullptr, "", true); }, "x->fp()!=NULL", op->builderMessage);
    }
}

// An input port of a format the operator does not take stops the
// decomposition before any port is taken: a fixed-point one, and FPLib for
// the square root.
TEST(SqrtRecipGenerators, RefuseAnInputPortOfAnotherFormat) {
    const auto fixedPoint = [](CFuncUnit::Port& port) { port.setFixedPoint(false, 32, 0); };
    const auto fplib = [](CFuncUnit::Port& port) { port.setFPLib(8, 23); };
    const struct Case {
        const Operator* op;
        std::function<void(CFuncUnit::Port&)> type;
    } cases[] = {{&kSqrt, fixedPoint}, {&kSqrt, fplib}, {&kRecip, fixedPoint}};
    for (const Case& c : cases) {
        ModelFixture fx;
        Signal* x = fx.input(Unsigned(32), "x");
        auto* unit = new CMathFunc(&fx.model, "u", c.op->make(kSingle, true).release(), true);
        unit->Connect({new CNet(&fx.model)}, {x->net()}, nullptr);
        c.type(unit->getInPort(0));
        unit->getOutPort(0).setIEEE(8, 23);
        try {
            fx.model.runDecomposition();
            ADD_FAILURE() << c.op->name << " accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"), c.op->formatMessage);
            EXPECT_EQ(failure.getParams().at("file"), c.op->source);
        }
        EXPECT_EQ(unit->getInPort(0).getNet(), x->net()) << c.op->name;
    }
}

// A fraction narrower than the table's address bits is refused with a
// clear message rather than cut into negative bit ranges.
TEST(SqrtRecipGenerators, RefuseAFractionNarrowerThanTheTableAddress) {
    for (const Operator* op : kOperators) {
        ModelFixture fx;
        op->build(fx.input(FloatingPoint::get(5, 4), "x"), nullptr, "", true);
        try {
            fx.model.runDecomposition();
            ADD_FAILURE() << op->name << " accepted";
        } catch (const unitcore::AssertionFailure& failure) {
            EXPECT_EQ(failure.getParams().at("msg"),
                      std::string(op->className) + ": the fraction is narrower than the table's address");
            EXPECT_EQ(failure.getParams().at("file"), op->source);
        }
    }
}

}  // namespace
