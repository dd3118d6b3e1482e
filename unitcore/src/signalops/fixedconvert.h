// Fixed-point conversion on signals: rounding to a number of fraction bits
// and clamping to a format's range, shared by the conversion blocks and the
// scale model.
#pragma once

#include <vector>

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

// The scale datapath of one word: x times 2 to the power of the shift the
// select picks (0 beyond the shifts), converted; the value is fitted into
// `to`, the flag tells that the rounded value lay outside its range.
Converted scaleWord(Signal* x, Signal* select, const std::vector<int>& shifts, const FixedPoint* to, Rounding rounding,
                    Saturation saturation);

}  // namespace unitcore
