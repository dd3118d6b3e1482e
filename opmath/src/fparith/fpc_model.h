// The explicit FPC form's arithmetic on values rather than signals, bit
// for bit as its units define it (opmath/fparith/fpc.h,
// opmath/fparith/hw_fpc_alu.h, opmath/fparith/hw_fpc_norm.h): what an
// explicit adder tree's datapath gives, for the expected results of its
// test benches.
#pragma once

#include <mpfr.h>

#include <simulation/amath.h>

#include "opmath/fparith/fpc.h"

namespace opmath::fpcmodel {

// An FPC value: its exception code, sign, biased exponent (unbounded) and
// mantissa of `width` bits with `headroom` h, the value
// mantissa 2^(exponent - bias - wF - h) for a number.
struct Value {
    FPCException exception = kFPCNumber;
    bool negative = false;
    long exponent = 0;
    simulation::MPZ mantissa;
    int width = 0;
    int headroom = 0;
};

// An IEEE (wE, wF) value as the cast into FPC (wE + 2, wF + 1) reads it: a
// subnormal as a zero of its sign.
Value fromIeee(mpfr_srcptr x, int wE, int wF);

// The value widened to `width` bits, as many zeros above as below.
Value widened(const Value& v, int width);

// x + y of one width and headroom as the explicit adder forms it: the
// smaller operand aligned to the larger exponent and cut two bits below
// the last place (from m + 4 binades apart wholly), the magnitude of the
// sum cut one bit below it, the larger exponent kept with one more bit of
// headroom. `roundingType` gives the sign of a sum of two zeros.
Value sum(const Value& x, const Value& y, int roundingType);

// The value normalised to wF + 1 bits, headroom 0, rounded with the
// rounding type; a number whose mantissa cancelled is a zero, +0, -0 for
// type 1.
Value normalised(const Value& v, int wF, int roundingType);

// A normalised value cast back to IEEE (wE, wF): zeros from exponent 0
// down, infinities above the largest exponent. `out` takes wF + 1 bits.
void toIeee(mpfr_ptr out, const Value& v, int wE, int wF);

}  // namespace opmath::fpcmodel
