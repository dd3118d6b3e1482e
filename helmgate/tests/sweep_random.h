// Random datapaths for the sweep: 3 to 12 primitive blocks between a GPIn
// and a GPOut, drawn from a seed, so that a failing model is made again
// from its seed alone. A model is of one number domain at its boundary
// (a fixed-point family or a float precision): paths of different depth
// that meet, signals read by several blocks, constants, vectors of 2 to 4
// elements beside scalars, explicit output types, loops through sample
// delays and conversions into another type and back; dual memories read
// and written at addresses they have no entry for, complex products into
// explicit types, and the kinds whose readers see their word (leading-bit
// counts, reversals, complements, quotients) feeding one another.
#pragma once

#include "sweep_model.h"

#include <cstdint>
#include <string>

namespace sweep {

// The model of a seed: its design (with a line per port, every block's
// outputs read) and a one-line description of what it holds.
struct RandomModel {
    Design design;
    std::string summary;
};
RandomModel randomModel(std::uint64_t seed);

}  // namespace sweep
