// The single-precision sine and cosine on the floating-point cells, for
// x in [-2pi, 2pi] (outside, the results mean nothing).
//
// A two-part constant C (pi, 2pi for the sine; pi/2, 3pi/2 for the
// cosine; none for a sine of |x| < 2) gives r = C - |x|, so that the result
// is +-sin(|r|). |r| is split into a point a of the 2^-6 grid and b in
// [0, 2^-6), and sin(a + b) = sin(a) cos(b) + cos(a) sin(b) takes sin(a) and
// cos(a) from tables and cos(b) = 1 - b^2/2, sin(b) = b (1 - b^2/6). The
// tables serve |r| < 2 (128 entries) or, with memory blocks, |r| < 8 (512
// entries). Special values pass through the cells: zeros give zeros (the
// cosine's give 1), NaN and infinities give NaN.
#pragma once

#include "trig/sincos_datapath.h"

namespace opmath {
namespace sincos {

// The result signals, FloatingPoint(8, 23).
Signal* hardSine(const Start& s, bool memoryBlocks);
Signal* hardCosine(const Start& s, bool memoryBlocks);

}  // namespace sincos
}  // namespace opmath
