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

#include <functional>

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class Signal;

namespace opmath {

struct IntegralRoundingInputs;

// The fields, the reference model and the decomposition steps the four
// classes share.
class IntegralRounding : public DMUnaryFunc {
public:
    // mpfr_rint of x with the class's fixed mode at precisions[0]; the
    // roundings are not read.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

protected:
    IntegralRounding(int wE, int wF, mpfr_rnd_t mode)
        : m_wE(static_cast<unsigned>(wE)), m_wF(static_cast<unsigned>(wF)), mMode(mode) {}

    // The frame around `datapath`: x checked (IEEE, or also FPLib when
    // `acceptFPLib`, else "<className> : unsupported data type" from
    // `sourceFile`), the widths taken from it, the result driving the output
    // through "<prefix>_uid<N>", typed FPLib when `acceptFPLib` and the
    // output port is FPLib, else IEEE.
    bool decomposeWith(CMathFunc* unit, const char* className, const char* sourceFile, bool acceptFPLib,
                       const char* prefix, const std::function<Signal*(const IntegralRoundingInputs&)>& datapath);

    unsigned m_wE;
    unsigned m_wF;

private:
    mpfr_rnd_t mMode;
};

}  // namespace opmath

class DMFloatFloor : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatFloor(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF, MPFR_RNDD) {}

    bool decompose(CMathFunc* unit) override;
};

class DMFloatCeil : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatCeil(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF, MPFR_RNDU) {}

    bool decompose(CMathFunc* unit) override;
};

// Ties away from zero.
class DMFloatRound : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatRound(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF, MPFR_RNDNA) {}

    bool decompose(CMathFunc* unit) override;
};

// Ties to even.
class DMFloatRint : public opmath::IntegralRounding {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFloatRint(int wE = opmath::defaults::kSingle.wE, int wF = opmath::defaults::kSingle.wF)
        : IntegralRounding(wE, wF, MPFR_RNDN) {}

    bool decompose(CMathFunc* unit) override;
};
