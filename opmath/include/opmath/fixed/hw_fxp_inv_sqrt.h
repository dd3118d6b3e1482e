// The reciprocal square root 1/sqrt(x) of a fixed-point value. A negative
// value of a signed input gives 0 and a signed output is filled in its
// non-negative range, as for the square root (opmath/fixed/hw_fxp_sqrt.h).
//
// The datapaths are those of the square root (opmath/fixed/hw_fxp_sqrt.h)
// with the reciprocal's tables and series: a direct table up to 10 bits; from
// 11 to 16 bits the bipartite pair ([1, 2) flag) or the piecewise-linear
// table with its small-input table; from 17 to 24 bits a coefficient table
// and one product on the argument (3 r_mid - x) / 2; from 25 to 32 bits,
// with the flag, the Taylor series (method 1) or one Halley step (method
// 2), otherwise one Newton-Raphson step on a bipartite seed ("multipartite
// table + newton-raphson"). From 17 bits on, an input not known to lie in
// [1, 2) is normalised first and the result denormalised after. A zero input
// to the tables gives all ones, as does every result beyond the output. With
// the [1, 2) flag the result is rounded once onto the output's format.
//
// Accuracy in units of the output's last place, as the tests check it: the
// table rounds 1/sqrt x (evaluated at the input's width) to nearest; the
// multipartite tables are within 1 ulp; the table and multiplication within
// 1 with the flag and 2 after the denormalisation; the Taylor series within
// 1; the Halley and Newton-Raphson steps within 2. A result the output holds
// exactly is given exactly by the tables and the multipartite tables, that
// of a power of four by every method. An output finer than the grid of a
// flagged input keeps the input's precision: the bounds then count in the
// input's last place.
//
// The unit: input 0 x, input 1 the enable; output 0 the result. The ports'
// formats are not read; the output unit is "fxpInvSQRT_uid<N>".
#pragma once

#include "opmath/fixed/fxp_method_func.h"

class DMFxPInvSQRT : public DMFxPMethodFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPInvSQRT(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method);

    // 1/sqrt(in[0]) at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};
