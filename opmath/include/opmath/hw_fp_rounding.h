// Rounding a floating-point value to an integral value of its own format:
// DMFloatFloor (toward minus infinity), DMFloatCeil (toward plus infinity),
// DMFloatRound (to nearest, ties away from zero) and DMFloatRint (to
// nearest, ties to even).
//
// The netlists work on the sign, exponent and fraction fields directly:
// tables indexed by the exponent give the mask of the fraction bits that are
// integer bits and the increment of one unit (or one half) at the right
// place, and a carry out of the fraction runs into the exponent. No shifter
// is built.
//
// The unit: input 0 x (IEEE; DMFloatRint also FPLib), input 1 the enable;
// output 0 the result, IEEE (DMFloatRint: in the format its output port
// already has, IEEE or FPLib). The widths come from the input port.
//
// Results of the netlists:
//   - Subnormal inputs count as zeros of their sign, so every class gives a
//     zero of x's sign for them. The reference models (Function) round the
//     subnormal's true value instead: the floor of a negative subnormal is
//     -1 there, the ceil of a positive one +1.
//   - Zeros and infinities pass; values of exponent field bias + wF or more
//     are integral and pass.
//   - A NaN keeps its sign and fraction in floor and ceil; round and rint
//     give sign 0, exponent all ones, fraction 1 (an FPLib rint output keeps
//     x's fields under the NaN code).
//
// The datapaths need bias + wF to fit in wE bits and stay below the
// all-ones exponent (every IEEE interchange format does); nothing checks it.
#pragma once

#include "opmath/generator.h"
#include "opmath/generator_defaults.h"

namespace opmath {

// The fields and the reference model the four classes share.
class IntegralRounding : public DMUnaryFunc {
public:
    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

protected:
    IntegralRounding(int wE, int wF) : m_wE(static_cast<unsigned>(wE)), m_wF(static_cast<unsigned>(wF)) {}

    // mpfr_rint of x with the class's fixed `mode` at precisions[0]; the
    // roundings given to Function are not read.
    static void roundToIntegral(std::vector<NumValue>& out, const std::vector<NumValue>& in,
                                const std::vector<unsigned>& precisions, mpfr_rnd_t mode);

    unsigned m_wE;
    unsigned m_wF;
};

}  // namespace opmath

class DMFloatFloor : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFloor(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF) {}

    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};

class DMFloatCeil : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatCeil(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF) {}

    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};

class DMFloatRound : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatRound(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF) {}

    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};

class DMFloatRint : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatRint(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF) {}

    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};
