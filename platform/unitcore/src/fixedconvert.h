// Fixed-point conversion on signals: rounding to a number of fraction bits
// and clamping to a format's range, shared by the conversion blocks and the
// scale model.
#pragma once

#include "unitcore/signal.h"
#include "unitcore/types.h"

namespace unitcore {

enum class Rounding { Truncate, TiesUp, TiesToEven };
enum class Saturation { None, Asymmetric, Symmetric };

// The same pattern as an integer of its width and signedness.
Signal* integerView(Signal* x);

// x rounded to `fraction` fraction bits, exact otherwise.
Signal* roundTo(Signal* x, int fraction, Rounding mode);

struct Converted {
    Signal* value;       // rounded, clamped when saturating; exact, to be fitted into the format
    Signal* outOfRange;  // the rounded value lies outside the format's range (symmetric: its negated maximum below)
};
Converted convert(Signal* x, const FixedPoint* to, Rounding rounding, Saturation saturation);

}  // namespace unitcore
