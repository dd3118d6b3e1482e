// ilogb(x): the unbiased binary exponent of a floating-point x as a wE-bit
// two's complement integer, expX - bias for a normal x.
//
// The unit: input 0 x, input 1 the enable; output 0 the integer (wE bits;
// the port's format is left as the unit has it). x is read in the format of
// its port, IEEE or FPLib (an untyped port as IEEE), in the widths given to
// the constructor.
//
// Results: floor(log2 |x|) for a normal x (1 - bias to bias); otherwise
// C's ilogb held to the wE bits, as the simulation gives it: its FP_ILOGB0
// and FP_ILOGBNAN, the most negative integer -2^(wE - 1), for a zero (a
// subnormal x reads as one) and a NaN, its INT_MAX, the most positive
// 2^(wE - 1) - 1, for an infinity. An FPLib x takes its class from its
// exception code.
#pragma once

#include "opmath/framework/generator.h"
#include "opmath/framework/generator_defaults.h"

class DMFloatILogB : public DMUnaryFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    explicit DMFloatILogB(unsigned wE = opmath::defaults::kSingle.wE, unsigned wF = opmath::defaults::kSingle.wF)
        : m_wE(wE), m_wF(wF) {}

    // The integer of the datapath for in[0], at precisions[0] with
    // roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    unsigned getWE() const { return m_wE; }
    unsigned getWF() const { return m_wF; }

private:
    unsigned m_wE;
    unsigned m_wF;
};
