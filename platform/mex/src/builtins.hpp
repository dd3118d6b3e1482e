// The few MATLAB built-ins the host answers itself.
#pragma once

#include "mexhost/host.hpp"

namespace mexhost::detail {

// true, false, Inf, NaN, struct, disp, lasterr.
void registerBuiltins(Host& host);

}  // namespace mexhost::detail
