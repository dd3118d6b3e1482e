// The MATLAB built-ins the host answers itself, and the argument checks
// they share.
#pragma once

#include "mexhost/host.hpp"

#include <cstddef>
#include <string>

namespace mexhost::detail {

// Every built-in: true, false, the constants Inf/inf, NaN/nan, pi and eps,
// struct, disp, lasterr, evalin, the dialogs errordlg and warndlg,
// hilite_system, then those of registerFixedPoint and registerModelFunctions.
void registerBuiltins(Host& host);
// fi, double and get (fixedpoint.cpp).
void registerFixedPoint(Host& host);
// bdroot, gcs, get_param, set_param, find_system and
// getBlocksAndParametersForKintar, sent to the current model (model.cpp).
void registerModelFunctions(Host& host);

// Raises "Not enough input arguments." or "Too many input arguments."
// unless min <= args.size() <= max.
void expectArgs(const Args& args, size_t min, size_t max);
// Argument k as text; it must be a character row ('' included), else an
// error naming `function` and the argument's position.
std::string textArg(const std::string& function, const Args& args, size_t k);
// A result list of one array.
Results one(ArrayPtr result);

}  // namespace mexhost::detail
