// Integer arithmetic on SystemC fixed-point values that SystemC's own
// operators do not do exactly (its quotients are formed to 64 bits only).
#pragma once

#include <blockdossier/Model.h>

namespace arithmetic {

// floor(sqrt(d)) of an unsigned integer d (integer bits equal to its word
// length w), as an unsigned integer of w bits (SC_TRN, SC_WRAP). It needs at
// most ceil(w / 2) bits.
sc_ufix integer_sqrt(sc_ufix const& d);

} // namespace arithmetic
