// Integer arithmetic on SystemC fixed-point values that SystemC's own
// operators do not do exactly (its quotients are formed to 64 bits only).
#pragma once

#include <blockdossier/Model.h>

namespace arithmetic {

// floor(sqrt(d)) of an unsigned integer d (integer bits equal to its word
// length w), as an unsigned integer of w bits (SC_TRN, SC_WRAP). It needs at
// most ceil(w / 2) bits.
sc_ufix integer_sqrt(sc_ufix const& d);

// One Newton step toward the root of d from the estimate t, in integers of
// `width` bits.
using NewtonStep = sc_dt::sc_unsigned (*)(sc_dt::sc_unsigned const& d, sc_dt::sc_unsigned const& t, int width);

// The iteration behind integer_sqrt, from the start value t (a power of two
// near the root, never 0): steps until two estimates are at most 1 apart,
// then down to floor(sqrt(d)). Each loop ends within `width` rounds, which a
// sound step always does; a step that does not settle throws
// std::logic_error instead of running on.
sc_dt::sc_unsigned newton_root(sc_dt::sc_unsigned const& d, sc_dt::sc_unsigned t, int width, NewtonStep step);

} // namespace arithmetic
