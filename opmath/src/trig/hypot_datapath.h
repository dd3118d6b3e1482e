// What the hypotenuses of two and three values share: their inputs, the
// sum of the squares rounded once and its root from the two-bank table of
// the square root, the exception choice and the output; and the
// single-precision datapath of three values on hard floating-point blocks.
#pragma once

#include <string>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

#include "opmath/framework/tabgenparams.h"

namespace opmath {
namespace hypot {

// The unit's IEEE data inputs (ports 0 .. n-1, the enable on port n), read
// and released, with their fields and classes (subnormals count as zeros).
struct Inputs {
    CMathFunc* unit;
    CModel* model;
    std::string base;
    int wE, wF;
    long bias;
    Signal* en;
    std::vector<Signal*> values;  // x, y (, z)
    std::vector<Signal*> exps;
    std::vector<Signal*> fracs;
    std::vector<_ExceptionSignals> classes;

    Signal* cst(const Type* type, long value, const std::string& name) const;
};
// The caller checked the ports' formats.
Inputs openInputs(CMathFunc* unit, int n);

// sqrt of the sum of the squares (two or three inputs): each square from
// the exact product of the significands cut to wF + 1 bits, the smaller
// ones aligned to the largest (shifted out from a difference of wF + 2
// binades), the sum rounded to nearest at wF bits, ties away, and its root
// from the table of `params` on the banks "sqrt1pxo2" and "sqrt2p2xo2",
// rounded the same way; then +0, +infinity and NaN where the classes say.
// Returns the IEEE word, sign 0.
Signal* softPath(const Inputs& in, const TabGenParams& params);

// Three inputs at single precision: rescaled by 2^-64 when the largest
// exponent reaches that of 2^62, by 2^64 when it is at most that of 2^-40,
// summed on the hard dot product, rooted by the faithful square root unit
// and scaled back. Returns the IEEE word, sign 0.
Signal* hardPath(const Inputs& in);

// The result drives output 0 through a select named "hypotR_uid<N>".
void drive(const Inputs& in, Signal* result);

}  // namespace hypot
}  // namespace opmath
