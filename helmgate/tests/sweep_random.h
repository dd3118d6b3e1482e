// Random datapaths for the sweep: 3 to 12 primitive blocks between a GPIn
// and a GPOut, drawn from a seed, so that a failing model is made again
// from its seed alone. A model is of one number domain at its boundary
// (a fixed-point family or a float precision): paths of different depth
// that meet, signals read by several blocks, constants, vectors of 2 to 4
// elements beside scalars, explicit output types, loops through sample
// delays and conversions into another type and back; inputs that no block
// reads and outputs that no input reaches, counters and sequencers enabled
// by constants, and float results typed with the other of single and
// double, which hardware generation refuses; dual memories read and written
// at addresses they have no entry for, complex products into explicit
// types, and the kinds whose readers see their word (leading-bit counts,
// reversals, complements, quotients) feeding one another. The stress draws
// add fixed-point functions of signed values (their negative values
// included) and float operands at the edges of their range: products and
// quotients within half a subnormal step of the smallest normal, and sums
// whose partial sum overflows before an infinity or a large number of the
// other sign, also in the float precisions of single's and double's layout.
#pragma once

#include "sweep_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sweep {

// The model of a seed: its design (with a line per port, every block's
// outputs read), a one-line description of what it holds, the error its
// hardware generation is refused with ("" when it generates), and per
// output how many units in its last place its hardware may differ (a
// function's accuracy, else 0). With `stress`, the stress draws as well.
struct RandomModel {
    Design design;
    std::string summary;
    std::string refusal;
    std::vector<double> ulps;
};
RandomModel randomModel(std::uint64_t seed, bool stress = false);

}  // namespace sweep
