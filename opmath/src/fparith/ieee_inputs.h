// The first two inputs of a binary IEEE operator: both must be IEEE (and
// whatever else the operator asks of its other ports, `othersAccepted`),
// else "<className>: input format unsupported"; y must have x's widths,
// else the frame's condition on portY. Both checks, from `source`, run
// before any port is taken over; then x and y are built on their nets,
// named "x" and "y", and the widths taken from x.
#pragma once

#include <string>

#include <unitcore/generator.h>
#include <unitcore/signal.h>

namespace opmath {

// x, y, their widths, the unit's model and name.
struct IEEEPair {
    Signal* x;
    Signal* y;
    int wE, wF;
    CModel* model;
    std::string base;

    // Another input port's net taken over as a signal of `type`.
    Signal* take(CMathFunc* unit, int port, const Type* type, const std::string& name) const;
};

// The widths are also stored into the generator's wE and wF.
IEEEPair takeIEEEPair(CMathFunc* unit, const char* className, const char* source, unsigned& wE, unsigned& wF,
                      bool othersAccepted = true);

}  // namespace opmath
