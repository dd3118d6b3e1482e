// How small the turn frac(x / 2pi) of a floating-point x can be, which sets
// how many bits of 1/2pi the argument reduction needs.
#pragma once

namespace opmath::reduction {

// An exponent K such that the turn t in [0, 1) of every x of the format
// (wE exponent bits, wF fraction bits) but the zeros and the positive x
// below 2^(1 - ceil((wF + 1) / 2)) has t >= 2^K. Below 4 in magnitude t is
// x / 2pi, or above 1/4 for a negative x. From 4 up t is small where x
// lies close to a multiple of 2pi: for each binade 2^E the significands
// M < 2^(wF + 1) come no closer to one than the last convergent
// denominator of the continued fraction of 2^(E - wF) / 2pi up to that
// bound (its best approximations).
long closestTurnExponent(int wE, int wF);

}  // namespace opmath::reduction
