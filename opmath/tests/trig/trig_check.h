// What the tests of the quotient, inverse-over-pi, two-argument and
// hypotenuse operators share: a generator's unit on IEEE ports run pattern
// by pattern, a result pattern judged against an exact value computed in
// the test with MPFR (subnormal operands and results read as zeros, as the
// netlists treat them), and the sweeps that feed it operands (every half
// precision pattern, special and random pairs and triples) and report the
// largest error.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <testsupport/ieee.h>

#include "fp_unit_harness.h"
#include "fparith/family_values.h"
#include "fparith/operand_sets.h"
#include "horner_check.h"
#include "support.h"

namespace trigtest {

using optest::IeeeFormat;
using optest::kDouble;
using optest::kHalf;
using optest::kSingle;
using optest::Mpfr;
using optest::Mpz;

// Precision of the exact values: far beyond any format here.
constexpr mpfr_prec_t kExact = 300;

// The arguments closest to multiples of pi/2 of their binades, found from
// the continued fractions of 2^e 2/pi (the first double is the closest of
// all, the next two are arguments outside checks found beyond an earlier
// statement of the sine's bound), and at single precision the sine's
// largest error found on random operands: both signs of each.
inline std::vector<Mpz> hardReductionArguments(IeeeFormat f) {
    static const unsigned long doubles[] = {
        0x7506ac5b262ca1fful, 0x4046c6cbc45dc8deul, 0x4056c6cbc45dc8deul, 0x416b951f1572eba5ul,
        0x482504cac51f1eaful, 0x7dee009c53148be1ul, 0x6404c96c11134d36ul, 0x75bcfe482285f8edul,
        0x6a7db41f3cb71d7bul, 0x4c4e7e44a78ac18cul, 0x526c45cd11154dfdul, 0x66583009e2e9e2ebul,
        0x4fcb2196364d750bul, 0x4f569eab0985179bul, 0x442782b7a20df6d4ul, 0x45966bd5424e5655ul};
    static const unsigned long singles[] = {0x6f79be45ul, 0x50a3e87ful, 0x437ce5f1ul, 0x6a1976f1ul,
                                            0x53b146a6ul, 0x65898498ul, 0x77584625ul, 0x458971d8ul};
    std::vector<Mpz> out;
    const bool isDouble = f.wE == 11 && f.wF == 52;
    for (unsigned long bits : isDouble ? std::vector<unsigned long>(std::begin(doubles), std::end(doubles))
                                       : std::vector<unsigned long>(std::begin(singles), std::end(singles)))
        for (bool negative : {false, true}) {
            out.emplace_back();
            mpz_set_ui(out.back(), bits);
            if (negative) mpz_setbit(out.back(), static_cast<mp_bitcnt_t>(f.wE + f.wF));
        }
    return out;
}

// A generator's unit with `inputs` IEEE data ports (the enable tied to the
// constant one) and `outputs` IEEE outputs of format f, decomposed after
// `configure` set its model's options.
class Unit {
public:
    Unit(DecomposeMathFunc* generator, IeeeFormat f, int inputs, int outputs = 1,
         const std::function<void(CModelOptions&)>& configure = nullptr)
        : g(generator, f, inputs, optest::GeneratorUnit::Port::IEEE, optest::GeneratorUnit::Port::IEEE, outputs),
          mOutputs(outputs) {
        if (configure) configure(g.fx.options);
        g.elaborate();
    }
    // The outputs for the data inputs `in` (the enable is the constant one).
    std::vector<Mpz> run(const std::vector<const Mpz*>& in) {
        Mpz first;
        g.run(first, in);
        std::vector<Mpz> out(static_cast<std::size_t>(mOutputs));
        for (int j = 0; j < mOutputs; ++j) g.output(j, out[static_cast<std::size_t>(j)]);
        return out;
    }

    optest::GeneratorUnit g;

private:
    int mOutputs;
};

inline std::string hex(mpz_srcptr v) { return "0x" + optest::hex(v); }

// The number of a pattern, a subnormal read as a zero of its sign.
inline void value(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f) { optest::decodeFlushed(out, bits, f); }

// The canonical NaN: sign 0, exponent all ones, fraction 1.
inline bool isCanonicalNaN(mpz_srcptr bits, IeeeFormat f) {
    const optest::IeeeFields fields = optest::ieeeFields(bits, f);
    return !fields.negative && fields.exponent == (1ul << f.wE) - 1 && mpz_cmp_ui(fields.fraction.value, 1) == 0;
}

// How a result stands against the exact value: within `allowed` units in
// the last place of the exact value's binade (the smallest normal one below
// it); an infinity only for a value from the overflow threshold up;
// a value below the normal range as a zero or the smallest normal number of
// its sign, and a zero for no other value (the sign of a zero for a zero
// must match when `zeroSign`). A NaN must be the canonical one when
// `canonicalNaN`. A subnormal pattern is never a result.
struct Verdict {
    bool ok;
    double ulps;  // of a finite result for a finite value, else 0
    std::string why;
};

inline Verdict judge(mpz_srcptr result, mpfr_srcptr exact, IeeeFormat f, double allowed, bool zeroSign = true,
                     bool canonicalNaN = true) {
    const mpfr_prec_t p = kExact;
    Mpfr r(f.wF + 1), unit(p), diff(p), bound(p);
    // The operators read subnormals as zeros and make none.
    if (optest::isSubnormal(result, f)) return {false, 0, "a subnormal pattern"};
    value(r, result, f);
    if (mpfr_nan_p(exact))
        return {canonicalNaN ? isCanonicalNaN(result, f) : mpfr_nan_p(r) != 0, 0, "the canonical NaN expected"};
    if (mpfr_nan_p(r)) return {false, 0, "NaN for a number"};
    if (mpfr_inf_p(exact))
        return {mpfr_inf_p(r) && mpfr_signbit(r) == mpfr_signbit(exact), 0, "an infinity of the sign expected"};
    if (mpfr_zero_p(exact)) {
        const bool ok = mpfr_zero_p(r) && (!zeroSign || mpfr_signbit(r) == mpfr_signbit(exact));
        return {ok, 0, "a zero expected"};
    }
    const long minExp = 1 - f.bias();
    const long e = std::max<long>(mpfr_get_exp(exact) - 1, minExp);
    mpfr_set_ui_2exp(unit, 1, e - f.wF, MPFR_RNDN);
    mpfr_mul_d(bound, unit, allowed, MPFR_RNDN);
    if (mpfr_inf_p(r)) {
        // The largest finite value plus half its unit is the threshold: a
        // value below it rounds to a number.
        Mpfr threshold(p);
        mpfr_set_ui_2exp(threshold, 1, f.bias() + 1, MPFR_RNDN);
        mpfr_set_ui_2exp(diff, 1, f.bias() - f.wF - 1, MPFR_RNDN);
        mpfr_sub(threshold, threshold, diff, MPFR_RNDN);
        return {mpfr_cmpabs(exact, threshold) >= 0 && mpfr_signbit(r) == mpfr_signbit(exact), 0,
                "infinity for a number"};
    }
    // Below the normal range a zero and the smallest normal number of the
    // value's sign are the two faithful results; from it up a zero never is.
    Mpfr smallest(p);
    mpfr_set_ui_2exp(smallest, 1, minExp, MPFR_RNDN);
    if (mpfr_cmpabs(exact, smallest) < 0) {
        mpfr_abs(diff, r, MPFR_RNDN);
        const bool faithful = mpfr_zero_p(r) || mpfr_equal_p(diff, smallest);
        return {faithful && mpfr_signbit(r) == mpfr_signbit(exact), 0,
                "neither a zero nor the smallest normal of the sign below the normal range"};
    }
    if (mpfr_zero_p(r)) return {false, 0, "zero for a normal number"};
    mpfr_sub(diff, r, exact, MPFR_RNDN);
    mpfr_div(diff, diff, unit, MPFR_RNDN);
    const double ulps = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
    return {ulps <= allowed, ulps, "beyond the stated accuracy"};
}

// An operator under test: its generator for (wE, wF), its exact value of
// the operands (read as numbers), and the accuracy its header states for
// them, in ulps.
struct Operator {
    const char* name;
    int inputs;
    std::function<DecomposeMathFunc*(unsigned wE, unsigned wF)> make;
    std::function<void(mpfr_ptr out, const std::vector<mpfr_srcptr>& in)> exact;
    std::function<double(const std::vector<mpfr_srcptr>& in, IeeeFormat f)> allowed;
    bool zeroSign = true;      // a zero result's sign is checked
    bool canonicalNaN = true;  // a NaN result is the canonical one
};

// Runs the operator on every operand list `next` gives until it returns
// false; the largest error seen, or a failure with the first fault.
class Sweep {
public:
    Sweep(const Operator& op, IeeeFormat f, const std::function<void(CModelOptions&)>& configure = nullptr)
        : mOp(op),
          mFormat(f),
          mUnit(op.make(static_cast<unsigned>(f.wE), static_cast<unsigned>(f.wF)), f, op.inputs, 1, configure) {}

    // Empty when within the accuracy, else the fault.
    std::string check(const std::vector<const Mpz*>& in) {
        const std::vector<Mpz> out = mUnit.run(in);
        std::vector<Mpfr> values;
        std::vector<mpfr_srcptr> args;
        for (const Mpz* v : in) {
            values.emplace_back(mFormat.wF + 1);
            value(values.back(), *v, mFormat);
        }
        for (const Mpfr& v : values) args.push_back(v);
        Mpfr exact(kExact);
        mOp.exact(exact, args);
        const Verdict verdict =
            judge(out[0], exact, mFormat, mOp.allowed(args, mFormat), mOp.zeroSign, mOp.canonicalNaN);
        if (verdict.ok) {
            mWorst = std::max(mWorst, verdict.ulps);
            ++mCount;
            return "";
        }
        std::string text =
            std::string(mOp.name) + " (" + std::to_string(mFormat.wE) + ", " + std::to_string(mFormat.wF) + ") of";
        for (const Mpz* v : in) text += " " + hex(*v);
        Mpfr r(mFormat.wF + 1);
        value(r, out[0], mFormat);
        return text + " gives " + hex(out[0]) + " = " + std::to_string(mpfr_get_d(r, MPFR_RNDN)) + " for " +
               std::to_string(mpfr_get_d(exact, MPFR_RNDN)) + ": " + verdict.why +
               (verdict.ulps > 0 ? " (" + std::to_string(verdict.ulps) + " ulp)" : "");
    }

    double worst() const { return mWorst; }
    long count() const { return mCount; }
    Unit& unit() { return mUnit; }

private:
    const Operator& mOp;
    IeeeFormat mFormat;
    Unit mUnit;
    double mWorst = 0;
    long mCount = 0;
};

// The counts of the random operands: `normal` by default, `full` with the
// environment switch set.
inline long randomCount(const char* switchName, long normal, long full) {
    const char* set = std::getenv(switchName);
    return set && *set ? full : normal;
}

// Random patterns: three in four with an exponent in [bias - below,
// bias + above] (clamped to the format), the rest any pattern.
inline void randomPattern(mpz_ptr out, std::mt19937_64& g, IeeeFormat f, long below, long above) {
    const bool negative = g() & 1;
    Mpz fraction;
    mpz_set_ui(fraction, g());
    mpz_mul_2exp(fraction, fraction, 64);
    mpz_add_ui(fraction, fraction, g());
    mpz_fdiv_r_2exp(fraction, fraction, static_cast<mp_bitcnt_t>(f.wF));
    const long ones = (1L << f.wE) - 1;
    long e;
    if (g() % 4 != 0) {
        const long lo = std::max<long>(0, f.bias() - below), hi = std::min<long>(ones, f.bias() + above);
        e = lo + static_cast<long>(g() % static_cast<unsigned long>(hi - lo + 1));
    } else {
        e = static_cast<long>(g() % static_cast<unsigned long>(ones + 1));
    }
    optest::encodeIeee(out, negative, static_cast<unsigned long>(e), fraction, f);
}

// Fails the test with the first fault and prints the largest error.
inline void report(const Sweep& sweep, const Operator& op, IeeeFormat f, const std::string& fault, const char* what) {
    EXPECT_EQ(fault, "");
    std::cout << op.name << " (" << f.wE << ", " << f.wF << ") " << what << ": " << sweep.count() << " cases, "
              << sweep.worst() << " ulp at most\n";
}

// A unary operator on every half-precision pattern, or on the special
// patterns and `random` random ones: exponents in [bias - below,
// bias + above] three times in four, and every other one drawn toward the
// edges (special values, subnormals, fractions of runs of ones or zeros)
// with an exponent often close to such a pattern's.
inline void sweepUnary(const Operator& op, IeeeFormat f, long random, long below, long above, unsigned long seed) {
    Sweep sweep(op, f);
    std::string fault;
    if (f.wE + f.wF + 1 <= 16) {
        fault = optest::forEachOperand(f, 0, seed, [&](const Mpz& x) { return sweep.check({&x}); });
    } else {
        for (const Mpz& x : optest::specialOperands(f))
            if (fault.empty()) fault = sweep.check({&x});
        std::mt19937_64 g(seed);
        testsupport::IeeeSampler edges(f, seed + 1);
        Mpz x, near;
        for (long i = 0; i < random && fault.empty(); ++i) {
            if (i % 2 == 0) {
                randomPattern(x, g, f, below, above);
            } else {
                randomPattern(near, g, f, below, above);
                edges.draw(x, near);
            }
            fault = sweep.check({&x});
        }
    }
    report(sweep, op, f, fault, "every pattern or random");
}

// A binary operator on every pair of special patterns and `random` random
// pairs (half of them of nearby exponents).
inline void sweepBinary(const Operator& op, IeeeFormat f, long random, unsigned long seed) {
    Sweep sweep(op, f);
    const std::string fault = optest::forEachPair(f, random, seed, [&](const Mpz& x, const Mpz& y) {
        return sweep.check({&x, &y});
    });
    report(sweep, op, f, fault, "special and random pairs");
}

// A ternary operator on every triple of special patterns of one sign
// (and, for x, both signs), then `random` random triples, a third of them
// with all three exponents close together.
inline void sweepTernary(const Operator& op, IeeeFormat f, long random, unsigned long seed,
                         const std::function<void(CModelOptions&)>& configure = nullptr) {
    Sweep sweep(op, f, configure);
    std::string fault;
    const std::vector<Mpz> special = optest::specialOperands(f);
    const std::size_t half = special.size() / 2;  // the positive ones come first
    for (std::size_t i = 0; i < special.size() && fault.empty(); ++i)
        for (std::size_t j = 0; j < half && fault.empty(); ++j)
            for (std::size_t k = 0; k < half && fault.empty(); ++k)
                fault = sweep.check({&special[i], &special[j], &special[k]});
    const std::vector<Mpz> xs = optest::ieeeOperands(f, static_cast<int>(special.size() + random), seed);
    std::mt19937_64 g(seed + 1);
    Mpz y, z;
    for (long n = 0; n < random && fault.empty(); ++n) {
        const Mpz& x = xs[special.size() + static_cast<std::size_t>(n)];
        randomPattern(y, g, f, f.bias(), f.bias());
        randomPattern(z, g, f, f.bias(), f.bias());
        if (n % 3 == 0) {
            // y and z within a few binades of x.
            const optest::IeeeFields fx = optest::ieeeFields(x, f);
            for (Mpz* v : {&y, &z}) {
                optest::IeeeFields fv = optest::ieeeFields(*v, f);
                const long e = std::max(
                    0L, std::min((1L << f.wE) - 1, static_cast<long>(fx.exponent) + static_cast<long>(g() % 9) - 4));
                optest::encodeIeee(*v, fv.negative, static_cast<unsigned long>(e), fv.fraction, f);
            }
        }
        fault = sweep.check({&x, &y, &z});
    }
    report(sweep, op, f, fault, "special and random triples");
}

}  // namespace trigtest
