// e^x in single precision on the device's hard floating-point cells.
//
// k, the integer nearest to x / ln 2 as estimated from the top eight bits
// of |x|, gives y = x - k ln 2, subtracted in two steps with the high and
// low parts of k ln 2 from tables (128 ln 2 for the k = 128 that eight bits
// cannot hold). y is cut to A, a multiple of 2^-8 whose e^A is read from a
// table of 512 entries, and B = y - A; e^B = 1 + B + B^2/2 on two
// multiply-adds, and k is added to the exponent of e^A e^B.
//
// x above 88.72283172607422 (the single below 128 ln 2) gives +infinity,
// x below -88.0296859741211 (the single below 127 ln 2) +0, and so does a
// result below the normal range (x up to about -87.34). Zeros and subnormal
// x give 1; infinities and NaN their results as the general datapath's.
#pragma once

#include "explog/explog_frame.h"

namespace opmath {
namespace explog {

struct HardResult {
    Signal* code;  // the class code
    Fields fields;
};

// On an IEEE (8, 23) operand.
HardResult hardExponential(const Operand& s);

}  // namespace explog
}  // namespace opmath
