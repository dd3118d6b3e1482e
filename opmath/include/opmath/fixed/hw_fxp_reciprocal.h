// The reciprocal 1/x of a fixed-point value, signed or unsigned.
//
// The method follows the input width w (s = 1 for a signed input): a direct
// table up to 11 bits ("tables"), saturated at the output's ends and at 1/0;
// up to 16 + s bits "multipartite tables": with the [1, 2) flag a symmetric
// bipartite pair, otherwise a value table, a slope table and one product on
// the larger inputs and a direct table for the small ones, whose boundary
// the error scan finds; up to 24 bits "table and multiplication"; from 25 to
// 32 bits by the method number: 0 "multipartite table + newton-raphson", 1
// "taylor", 2 "halley". The last four take a normalised input (x = m 2^e,
// m in [1, 2)) unless the flag is set, and their result is shifted back,
// rounded half up and saturated. Inputs above 32 bits, a method other than
// 0, 1 and 2 at 25 to 32 bits, and a signed input with the flag at 25 to 32
// bits (the iterative methods have no sign handling) are refused before any
// port is taken. Results beyond the output saturate at its ends (1/0 at the
// largest value); with the flag the reciprocal is rounded once onto the
// output's format.
//
// Accuracy in units of the output's last place, as the tests check it: the
// table is 1/x rounded to nearest (ties to even); the multipartite tables,
// and with the flag the table and multiplication, the Taylor series and the
// Halley step, are within 1 ulp; the normalised methods and the
// Newton-Raphson step within 1.5 (the denormalising shift drops the bits
// below its round bit; the step forms 2 - x y0 from a cut product). A
// reciprocal the output holds exactly (of a power of two) is given exactly.
//
// The unit: input 0 x, input 1 the enable; output 0 the reciprocal. The
// ports' formats are not read: the constructor's formats decide the netlist.
// The output unit is "fxpRecip_uid<N>".
#pragma once

#include "opmath/fixed/fxp_method_func.h"

class DMFxPReciprocal : public DMFxPMethodFunc {
    OPMATH_GENERATOR_IDENTITY;

public:
    DMFxPReciprocal(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo, int method);

    // 1/in[0] at precisions[0] with roundings[0].
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;
    bool decompose(CMathFunc* unit) override;
};
