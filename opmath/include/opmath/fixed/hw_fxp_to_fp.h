// Conversion of a fixed-point value (any width, fraction and signedness)
// into floating point of exponent width wE and fraction width wF.
//
// Inputs of three or more bits are normalised by a leading-zero shifter and
// rounded to nearest, ties away from zero on the magnitude (only the bit
// below the kept fraction takes part), or with ties to even (the bits below
// it kept as a sticky bit), as MPFR rounds; the result has the input's sign,
// values below the smallest normal number become a zero of that sign,
// values whose exponent reaches all ones an infinity, and no subnormal is
// made. This path needs an IEEE output. Inputs of one or two bits select a
// precomputed word per input code, by the same rule: an exponent at 0 or
// below gives a zero of the code's sign, one at all ones or above an
// infinity (the fraction cleared; a finite input never gives a NaN). On an
// FPLib output the word carries the class of the value it codes: 0 for a
// zero, 2 for an infinity, else 1.
//
// The unit: input 0 x (fixed point), input 1 the enable; output 0 the
// result, IEEE or FPLib, whose widths decide the netlist (the constructor's
// are replaced by the port's) and whose format is set again when done.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class Signal;

class DMFxPToFP : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFxPToFP(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF,
                       bool tiesToEven = false);

    // in[0] rounded to precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }
    bool tiesToEven() const { return m_tiesToEven; }

private:
    Signal* general(Signal* x, Signal* en) const;
    Signal* narrow(Signal* x, bool fplib) const;

    int m_w = 0;
    int m_f = 0;
    bool m_signed = false;
    unsigned m_wE;
    unsigned m_wF;
    bool m_tiesToEven;
};
