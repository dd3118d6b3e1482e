// Conversion of a floating-point value (IEEE or FPLib, exponent width wE,
// fraction width wF) into fixed point of width w, f fraction bits and a
// given signedness, saturated at the ends of the range, or a cast to a
// one-bit boolean.
//
// Rounding modes:
//   -2  cast to bool: 1 when x is not zero (a subnormal counts as zero);
//       the result must be one bit wide
//   -1  chosen at run time by the one-bit input "roundSelection": 0
//       truncates toward zero, 1 rounds to nearest with ties away from zero
//    0  truncation toward zero
//    1  rounding to nearest, ties away from zero (the default)
//    2  rounding to nearest, ties to even (the bits below the rounding
//       position kept as a sticky bit)
// Other modes are refused. Infinities saturate in the direction of their
// sign bit, and so do NaNs unless the NaN result says otherwise (the
// largest value, as the single- and double-precision conversions of the
// simulation give; 0, as its conversions of the other formats give);
// values below the rounding's reach give 0, and a negative value gives 0
// in an unsigned result.
//
// The unit: input 0 x, input 1 "roundSelection" (mode -1 only), then the
// enable; output 0 the result, whose format (read from the port) decides
// the netlist and is set again when done.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class Signal;

class DMFPToFxP : public DecomposeMathFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    enum class NaNResult { BySign, Largest, Zero };

    DMFPToFxP(unsigned wE = opmath::defaults::kFPToFxP.wE, unsigned wF = opmath::defaults::kFPToFxP.wF,
              int w = opmath::defaults::kFPToFxP.width, int f = opmath::defaults::kFPToFxP.fraction,
              int isSigned = opmath::defaults::kFPToFxP.isSigned, int rounding = opmath::defaults::kFPToFxP.rounding,
              NaNResult nan = NaNResult::BySign);

    // The result on a 1000-bit working value: for mode -2, 1 or 0 (at
    // precision 2); otherwise in[0] 2^f rounded to an integer (to nearest,
    // ties away, for mode 1; ties to even for mode 2; in[1] truncated gives
    // the mode for -1, and toward zero for mode 0), a NaN taken as
    // +infinity (0 for NaNResult::Zero), clamped into the result format.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    int countInputs() const override { return m_rounding == -1 ? 3 : 2; }
    int countOutputs() const override { return 1; }
    bool decompose(CMathFunc* unit) override;

    int getRounding() const { return m_rounding; }
    NaNResult getNaNResult() const { return m_nan; }

private:
    Signal* convert(Signal* x, Signal* roundSelection, Signal* en) const;

    int m_w;
    int m_f;
    bool m_signed;
    unsigned m_wE;
    unsigned m_wF;
    int m_rounding;
    NaNResult m_nan;
};
