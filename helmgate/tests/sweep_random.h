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
// reversals, complements, quotients) feeding one another.
#pragma once

#include "sweep_model.h"

#include <cstdint>
#include <string>

namespace sweep {

// The model of a seed: its design (with a line per port, every block's
// outputs read), a one-line description of what it holds, and the error
// its hardware generation is refused with ("" when it generates).
struct RandomModel {
    Design design;
    std::string summary;
    std::string refusal;
};
RandomModel randomModel(std::uint64_t seed);

}  // namespace sweep
