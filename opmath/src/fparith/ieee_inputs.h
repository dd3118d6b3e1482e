// The first two inputs of a binary IEEE operator: both must be IEEE (and
// whatever else the operator asks of its other ports, `othersAccepted`),
// else "<className>: input format unsupported"; y must have x's widths,
// else the frame's condition on portY. Both checks, from `source`, run
// before any port is taken over; then x and y are built on their nets,
// named "x" and "y".
#pragma once

#include <unitcore/generator.h>
#include <unitcore/signal.h>

namespace opmath {

struct IEEEPair {
    Signal* x;
    Signal* y;
    int wE, wF;
};

IEEEPair takeIEEEPair(CMathFunc* unit, const char* className, const char* source, bool othersAccepted = true);

}  // namespace opmath
