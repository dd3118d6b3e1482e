// The exponential and logarithm family's test harness: a one-operand
// generator's netlist run pattern by pattern, IEEE and FPLib patterns
// converted both ways, operands biased to where the datapaths change
// branch, and the faithful check of a result against MPFR: the result must
// be the value rounded down or up in the format, whose numbers are the
// zeros, the normal numbers and the infinities (no subnormal results).
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unitcore/device.h>

#include "fp_unit_harness.h"
#include "horner_check.h"
#include "support.h"

namespace optest {
namespace explog {

constexpr IeeeFormat kHalf{5, 10}, kSingle{8, 23}, kDouble{11, 52};

// f(x) at the precision of out, rounded as asked (an MPFR function).
using Reference = std::function<void(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rounding)>;

// A pattern of the format: sign, biased exponent, fraction.
inline void pattern(mpz_ptr out, bool negative, unsigned long exponent, unsigned long fraction, IeeeFormat f) {
    Mpz frac;
    mpz_set_ui(frac, fraction);
    encodeIeee(out, negative, exponent, frac, f);
}

inline void nanPattern(mpz_ptr out, IeeeFormat f) { pattern(out, false, (1ul << f.wE) - 1, 1, f); }

// v rounded toward minus or plus infinity into the format's numbers.
inline void roundIntoFormat(mpz_ptr out, mpfr_srcptr v, IeeeFormat f, mpfr_rnd_t direction) {
    Mpfr r(f.wF + 1), largest(f.wF + 1), smallest(f.wF + 1);
    mpfr_set(r, v, direction);
    mpfr_set_ui_2exp(largest, 1, f.bias() + 1, MPFR_RNDN);
    mpfr_nextbelow(largest);
    mpfr_set_ui_2exp(smallest, 1, 1 - f.bias(), MPFR_RNDN);
    const bool up = direction == MPFR_RNDU;
    if (!mpfr_inf_p(r) && !mpfr_zero_p(r)) {
        if (mpfr_cmpabs(r, largest) > 0) {
            // Beyond the largest finite magnitude: toward zero that one.
            if ((mpfr_sgn(r.value) > 0) != up)
                mpfr_copysign(r, largest, r, MPFR_RNDN);
            else
                mpfr_set_inf(r, mpfr_sgn(r.value));
        } else if (mpfr_cmpabs(r, smallest) < 0) {
            // Below the normal range: toward zero a zero of v's sign.
            if ((mpfr_sgn(r.value) > 0) != up)
                mpfr_set_zero(r, mpfr_sgn(r.value));
            else
                mpfr_copysign(r, smallest, r, MPFR_RNDN);
        }
    }
    packIeee(out, r, f);
}

// An FPLib pattern of an IEEE one: the class code above it, its fields
// unchanged.
inline void toFPLib(mpz_ptr out, mpz_srcptr ieee, IeeeFormat f) {
    const IeeeFields x = ieeeFields(ieee, f);
    const unsigned long ones = (1ul << f.wE) - 1;
    unsigned long code = 1;
    if (x.exponent == 0) code = 0;
    if (x.exponent == ones) code = mpz_sgn(x.fraction.value) ? 3 : 2;
    mpz_set_ui(out, code);
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
    mpz_add(out, out, ieee);
}

// The IEEE pattern of an FPLib one: its code's encoding, or its fields for
// a number (a NaN as sign 0, exponent all ones, fraction 1).
inline void fromFPLib(mpz_ptr out, mpz_srcptr fplib, IeeeFormat f) {
    Mpz fields, code;
    const auto width = static_cast<mp_bitcnt_t>(f.wE + f.wF + 1);
    mpz_fdiv_r_2exp(fields, fplib, width);
    mpz_fdiv_q_2exp(code, fplib, width);
    const IeeeFields x = ieeeFields(fields, f);
    const unsigned long ones = (1ul << f.wE) - 1;
    switch (mpz_get_ui(code)) {
        case 0:
            pattern(out, x.negative, 0, 0, f);
            break;
        case 2:
            pattern(out, x.negative, ones, 0, f);
            break;
        case 3:
            nanPattern(out, f);
            break;
        default:
            mpz_set(out, fields);
    }
}

// A pattern for a port of the given kind from an IEEE one, and back.
inline void toPort(mpz_ptr out, mpz_srcptr ieee, GeneratorUnit::Port port, IeeeFormat f) {
    if (port == GeneratorUnit::Port::FPLib)
        toFPLib(out, ieee, f);
    else
        mpz_set(out, ieee);
}
inline void fromPort(mpz_ptr ieee, mpz_srcptr in, GeneratorUnit::Port port, IeeeFormat f) {
    if (port == GeneratorUnit::Port::FPLib)
        fromFPLib(ieee, in, f);
    else
        mpz_set(ieee, in);
}

// Operands: the harness's special and edge-biased ones, then as many again
// with exponents from 2^(minExp) to 2^(maxExp), where the operator's
// results are neither 1 nor beyond the format.
inline std::vector<Mpz> operands(IeeeFormat f, int count, unsigned long seed, long minExp, long maxExp) {
    std::vector<Mpz> out = ieeeOperands(f, count / 2, seed);
    testsupport::RandomOperands random(seed + 1);
    std::uniform_int_distribution<long> exponent(minExp + f.bias(), maxExp + f.bias());
    Mpz v;
    while (static_cast<int>(out.size()) < count) {
        random.signedOperand(v, static_cast<unsigned>(f.wE + f.wF + 1));
        mpz_fdiv_r_2exp(v, v, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
        const IeeeFields x = ieeeFields(v, f);
        encodeIeee(v, x.negative, static_cast<unsigned long>(exponent(random.engine())), x.fraction, f);
        out.push_back(v);
    }
    return out;
}

// The patterns within `spread` units of the format's last place around
// each k c for k from kMin to kMax (c given at a high precision), and
// around each of `points`.
inline std::vector<Mpz> around(IeeeFormat f, mpfr_srcptr c, long kMin, long kMax, const std::vector<double>& points,
                               int spread) {
    std::vector<Mpz> out;
    Mpfr v(f.wF + 1), exact(256);
    Mpz bits;
    const auto addAround = [&](mpfr_srcptr centre) {
        mpfr_set(v, centre, MPFR_RNDN);
        if (mpfr_zero_p(v)) return;
        for (int i = 0; i < spread; ++i) mpfr_nextbelow(v);
        for (int i = 0; i <= 2 * spread; ++i, mpfr_nextabove(v)) {
            packIeee(bits, v, f);
            out.push_back(bits);
        }
    };
    for (long k = kMin; k <= kMax; ++k) {
        mpfr_mul_si(exact, c, k, MPFR_RNDN);
        addAround(exact);
    }
    for (double p : points) {
        mpfr_set_d(exact, p, MPFR_RNDN);
        addAround(exact);
    }
    return out;
}

// The worst error seen, in units of the last place of the exact value's
// binade, over the results checked.
struct Accuracy {
    double worstUlps = 0;
    int checked = 0;
};

// The pattern of x as the operator reads it: a subnormal as a zero of its
// sign when flushSubnormals.
inline void operandValue(mpfr_ptr out, mpz_srcptr x, IeeeFormat f, bool flushSubnormals) {
    if (flushSubnormals)
        decodeFlushed(out, x, f);
    else
        decodeIeee(out, x, f);
}

// The result of an operator reading `x` (an IEEE pattern) against f(x): a
// NaN as exponent all ones and fraction 1, an exact infinity or zero as itself,
// and a number as the value rounded down or up (faithful), or, for a bound
// above 1, within `ulps` units of the last place of the value's binade; an
// infinity of the value's sign stands for a number within the bound beyond
// the largest magnitude, and a zero of its sign for a value below the
// smallest normal magnitude (never for one from there up).
// A result against an exact value (see withinUlps); `operands` describes
// the operands for the message.
inline ::testing::AssertionResult judgeResult(mpfr_srcptr exact, mpz_srcptr result, IeeeFormat f, double ulps,
                                              Accuracy& acc, const std::string& operands) {
    const mpfr_prec_t p = mpfr_get_prec(exact);
    Mpfr r(f.wF + 1), diff(p), unit(p), edge(p);
    Mpz down, up;
    if (mpfr_nan_p(exact)) {
        nanPattern(down, f);
        mpz_set(up, down);
    } else {
        roundIntoFormat(down, exact, f, MPFR_RNDD);
        roundIntoFormat(up, exact, f, MPFR_RNDU);
    }
    ++acc.checked;
    decodeIeee(r, result, f);
    bool ok = mpz_cmp(result, down) == 0 || mpz_cmp(result, up) == 0;
    if (mpfr_nan_p(exact)) {
        // A NaN of either sign: the operators that keep x's sign keep it on
        // a NaN too.
        const IeeeFields fields = ieeeFields(result, f);
        ok = fields.exponent == (1ul << f.wE) - 1 && mpz_cmp_ui(fields.fraction.value, 1) == 0;
    }
    if (mpfr_regular_p(exact) && !mpfr_nan_p(r)) {
        const long binade = std::max<long>(mpfr_get_exp(exact) - 1, 1 - f.bias());
        mpfr_set_ui_2exp(unit, 1, binade - f.wF, MPFR_RNDN);
        mpfr_mul_d(unit, unit, ulps, MPFR_RNDN);  // the bound's absolute size
        const bool sameSign = mpfr_signbit(r) == mpfr_signbit(exact);
        if (mpfr_regular_p(r)) {
            mpfr_sub(diff, r, exact, MPFR_RNDN);
            mpfr_abs(diff, diff, MPFR_RNDN);
            ok = ok || mpfr_cmp(diff, unit) < 0;
            mpfr_mul_2si(diff, diff, f.wF - binade, MPFR_RNDN);
            acc.worstUlps = std::max(acc.worstUlps, mpfr_get_d(diff, MPFR_RNDN));
        } else if (mpfr_inf_p(r)) {
            mpfr_set_ui_2exp(edge, 1, f.bias() + 1, MPFR_RNDN);
            mpfr_abs(diff, exact, MPFR_RNDN);
            mpfr_add(diff, diff, unit, MPFR_RNDN);
            ok = ok || (sameSign && mpfr_cmp(diff, edge) > 0);
        } else {
            // A zero only for a value below the normal range: a number
            // from the smallest normal up is never a zero.
            mpfr_set_ui_2exp(edge, 1, 1 - f.bias(), MPFR_RNDN);
            ok = ok || (sameSign && mpfr_cmpabs(exact, edge) < 0);
        }
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << operands << " gave " << hex(result) << " (" << mpfr_get_d(r, MPFR_RNDN)
                                         << "), expected " << hex(down) << " or " << hex(up) << " ("
                                         << mpfr_get_d(exact, MPFR_RNDN) << ")"
                                         << (ulps > 1 ? " or within the bound" : "");
}

inline ::testing::AssertionResult withinUlps(const Reference& fn, mpz_srcptr x, mpz_srcptr result, IeeeFormat f,
                                             bool flushSubnormals, double ulps, Accuracy& acc) {
    Mpfr xv(f.wF + 1), exact(2 * f.wF + 64);
    operandValue(xv, x, f, flushSubnormals);
    fn(exact, xv, MPFR_RNDN);
    std::ostringstream operands;
    operands << "x " << hex(x) << " (" << mpfr_get_d(xv, MPFR_RNDN) << ")";
    return judgeResult(exact, result, f, ulps, acc, operands.str());
}

// A one-operand generator in a unit with IEEE or FPLib ports, fed IEEE
// patterns and answering IEEE patterns.
class UnaryOperator {
public:
    using Port = GeneratorUnit::Port;

    UnaryOperator(DecomposeMathFunc* generator, IeeeFormat f, Port input = Port::IEEE, Port output = Port::IEEE,
                  const std::function<void(CModelOptions&)>& configure = nullptr)
        : g(generator, f, 1, input, output), mFormat(f), mInput(input), mOutput(output) {
        if (configure) configure(g.fx.options);
        g.elaborate();
    }

    void run(mpz_srcptr x, mpz_ptr result) {
        Mpz in, out;
        toPort(in, x, mInput, mFormat);
        g.run(out, {&in});
        fromPort(result, out, mOutput, mFormat);
    }

    GeneratorUnit g;

private:
    IeeeFormat mFormat;
    Port mInput;
    Port mOutput;
};

// A two-operand generator (inputs x, y, enable) in a unit with IEEE or
// FPLib ports, fed IEEE patterns and answering IEEE patterns.
class BinaryOperator {
public:
    using Port = GeneratorUnit::Port;

    BinaryOperator(DecomposeMathFunc* generator, IeeeFormat f, Port x = Port::IEEE, Port y = Port::IEEE,
                   Port output = Port::IEEE)
        : g(generator, f, 2, x, output), mFormat(f), mX(x), mY(y), mOutput(output) {
        if (y == Port::FPLib) g.unit->getInPort(1).setFPLib(f.wE, f.wF);
        if (y == Port::IEEE) g.unit->getInPort(1).setIEEE(f.wE, f.wF);
        g.elaborate();
    }

    void run(mpz_srcptr x, mpz_srcptr y, mpz_ptr result) {
        Mpz xIn, yIn, out;
        toPort(xIn, x, mX, mFormat);
        toPort(yIn, y, mY, mFormat);
        g.run(out, {&xIn, &yIn});
        fromPort(result, out, mOutput, mFormat);
    }

    GeneratorUnit g;

private:
    IeeeFormat mFormat;
    Port mX, mY, mOutput;
};

// The model options of a unit with a hard floating-point datapath: the
// options' hard floating point, the device (none when null) and subnormal
// support.
struct Conditions {
    bool hardFP = true;
    const char* device = "Opalon 10";
    bool subnormals = false;
};

inline std::function<void(CModelOptions&)> configured(Conditions c) {
    return [c](CModelOptions& o) {
        o.hardFP = c.hardFP;
        o.subnormals = c.subnormals;
        if (c.device) o.setDevice(DeviceFactory::GetDevice(c.device, "", "", ""));
    };
}

// Whether the unit's model holds a unit whose name contains `fragment`
// (a datapath's own signal).
inline bool hasUnitNamed(const GeneratorUnit& g, const std::string& fragment) {
    for (const auto& u : g.fx.model.getUnits())
        if (u->GetName().find(fragment) != std::string::npos) return true;
    return false;
}

// The patterns of values (rounded into the format).
inline std::vector<Mpz> patternsOf(IeeeFormat f, const std::vector<double>& values) {
    std::vector<Mpz> out;
    Mpfr m(64);
    Mpz v;
    for (double d : values) {
        mpfr_set_d(m, d, MPFR_RNDN);
        packIeee(v, m, f);
        out.push_back(v);
    }
    return out;
}

// Every operand through the operator, each result checked within the bound;
// stops at the first failure.
inline ::testing::AssertionResult allWithin(UnaryOperator& op, const std::vector<Mpz>& xs, const Reference& fn,
                                            IeeeFormat f, bool flushSubnormals, double ulps, Accuracy& acc) {
    Mpz result;
    for (const Mpz& x : xs) {
        op.run(x, result);
        ::testing::AssertionResult r = withinUlps(fn, x, result, f, flushSubnormals, ulps, acc);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// Every pattern of a format of at most 16 bits.
inline std::vector<Mpz> everyPattern(IeeeFormat f) {
    std::vector<Mpz> out(1ul << (f.wE + f.wF + 1));
    for (unsigned long v = 0; v < out.size(); ++v) mpz_set_ui(out[v], v);
    return out;
}

// An operand whose result the header states exactly, and the result, as
// patterns of a format.
struct Exact {
    std::string what;
    std::function<void(mpz_ptr, IeeeFormat)> x;
    std::function<void(mpz_ptr, IeeeFormat)> result;
};

// A pattern of the format from sign, biased exponent and fraction, each
// given as a function of the format.
inline std::function<void(mpz_ptr, IeeeFormat)> fields(bool negative, std::function<unsigned long(IeeeFormat)> e,
                                                       std::function<unsigned long(IeeeFormat)> fraction) {
    return [=](mpz_ptr out, IeeeFormat f) { pattern(out, negative, e(f), fraction(f), f); };
}
inline unsigned long biasOf(IeeeFormat f) { return static_cast<unsigned long>(f.bias()); }
inline unsigned long onesOf(IeeeFormat f) { return (1ul << f.wE) - 1; }
inline unsigned long none(IeeeFormat) { return 0; }

// The cases every exponential shares: zeros, subnormals and x below
// 2^-(wF + 1 + tinyExtra) give 1, the infinities +infinity and +0, NaN NaN,
// |x| >= 2^(wE + 1) +infinity and +0, the largest finite x +infinity.
inline std::vector<Exact> exponentialCases(int tinyExtra) {
    const auto one = fields(false, biasOf, none);
    const auto plusZero = fields(false, none, none);
    const auto plusInf = fields(false, onesOf, none);
    const auto tiny = [tinyExtra](IeeeFormat f) { return biasOf(f) - f.wF - 2 - tinyExtra; };
    const auto beyond = [](IeeeFormat f) { return biasOf(f) + f.wE + 1; };
    return {
        {"+0", plusZero, one},
        {"-0", fields(true, none, none), one},
        {"smallest subnormal", fields(false, none, [](IeeeFormat) { return 1ul; }), one},
        {"largest negative subnormal", fields(true, none, [](IeeeFormat f) { return (1ul << f.wF) - 1; }), one},
        {"tiny", fields(false, tiny, [](IeeeFormat) { return 5ul; }), one},
        {"-tiny", fields(true, tiny, none), one},
        {"+infinity", plusInf, plusInf},
        {"-infinity", fields(true, onesOf, none), plusZero},
        {"NaN", fields(true, onesOf, [](IeeeFormat) { return 3ul; }), nanPattern},
        {"2^(wE + 1)", fields(false, beyond, none), plusInf},
        {"-2^(wE + 1) - ulp", fields(true, beyond, [](IeeeFormat) { return 1ul; }), plusZero},
        {"largest finite",
         fields(
             false, [](IeeeFormat f) { return onesOf(f) - 1; }, [](IeeeFormat f) { return (1ul << f.wF) - 1; }),
         plusInf},
    };
}

inline void expectExact(UnaryOperator& op, IeeeFormat f, const std::vector<Exact>& cases, const std::string& where) {
    Mpz x, expected, result;
    for (const Exact& c : cases) {
        c.x(x, f);
        c.result(expected, f);
        op.run(x, result);
        EXPECT_EQ(mpz_cmp(result, expected), 0)
            << where << " " << c.what << ": " << hex(x) << " gave " << hex(result) << ", not " << hex(expected);
    }
}

}  // namespace explog
}  // namespace optest
