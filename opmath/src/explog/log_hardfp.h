// ln(x) in single precision on the device's hard floating-point cells.
//
// x = 2^E y with y in [0.75, 1.5); a table of 512 entries gives rp, about
// 1/y, and ln(1/rp); z = y rp - 1 (below 2^-7.5) is formed in fixed point
// and rounded onto the cells, and ln x = E ln 2 - ln rp + ln(1 + z) with
// ln(1 + z) = z (1 + z (-1/2 + z/3)). Within about 2^-10 of 1 the reduction
// is skipped and the polynomial takes z = x - 1. Specials are the exception
// logic's; subnormal x are read as numbers of exponent field 0, so the
// generator builds this datapath only without subnormal support.
#pragma once

#include "explog/explog_frame.h"

namespace opmath {
namespace explog {

// s3 = ln x, FloatingPoint(8, 23), of an IEEE (8, 23) operand.
Signal* hardLogarithm(const Operand& s);

}  // namespace explog
}  // namespace opmath
