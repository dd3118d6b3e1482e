// The square root of a fixed-point value. A negative value of a signed
// input has no real root and gives 0; a signed output holds the root in its
// non-negative range, where results beyond it saturate to its largest value.
//
// One of seven datapaths by input width, the [1, 2) flag and the method
// (opmath/fixed/fxp_method_func.h): a direct table up to 11 bits; from 12 to
// 16 bits a symmetric bipartite pair below the leading one when x is known
// to lie in [1, 2), else a piecewise-linear table with a direct table for
// the small inputs; from 17 to 24 bits a coefficient table and one product
// (sqrt x = x x^-1/2 on a modified argument); from 25 to 32 bits a Taylor
// series after a reciprocal-table reduction (method 1), one Halley step on
// a 1/sqrt seed (method 2) or one Newton-Raphson step on a bipartite seed
// (method 0). From 17 bits on, an input not known to lie in [1, 2) is
// normalised to m 2^e first and the root denormalised after; results that
// do not fit the output saturate to all ones. With the [1, 2) flag the root
// is rounded once onto the output's format.
//
// Accuracy in units of the output's last place, as the tests check it: the
// table is the root rounded to nearest; the multipartite tables are within
// 1 ulp; the table and multiplication and the Taylor series within 1 with
// the flag and 2 after the denormalisation (which reads an odd exponent's
// root over sqrt 2 cut to the output); the Halley and Newton-Raphson steps
// within 2 and 3. A root the output holds exactly is given exactly by the
// tables and the multipartite tables, that of a power of four by every
// method. An output finer than the grid of a flagged input keeps the
// input's precision: the bounds then count in the input's last place.
//
// The unit: input 0 x, input 1 the enable; output 0 the root. The ports'
// formats are not read: the constructor's formats decide the netlist, and
// the output port keeps its format. The output unit is "fxpInvSQRT_uid<N>".
#pragma once

#include "opmath/fixed/fxp_method_func.h"

class DMFxPSQRT : public DMFxPMethodFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPSQRT(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method);

    // sqrt(in[0]) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;

    // An analysis of the table-and-multiplication approximation of 1/sqrt x
    // on an unnormalised grid: the bits of the largest input whose error
    // exceeds half an output ulp (printed with its error). The second
    // argument is not used.
    int computeMethod24Error(int wIn, int unused) const;
    // A report of one Newton-Raphson step for 1/sqrt x from an unrounded
    // seed: the ranges of the seed, of x seed^2 and of the result, and the
    // largest error, on standard output. The formats are not used; returns 0.
    int computeMethodNRError(const FixedPoint* in, const FixedPoint* out) const;
};
