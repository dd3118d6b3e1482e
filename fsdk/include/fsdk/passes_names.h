// Attribute names that the graph transformation passes read and the passes
// of other subsystems set for them.
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// Model parameter: A_TRUE makes the model a destination of the explicit
// flattening, which dissolves into it the models its model blocks refer to.
extern const StaticString A_MODEL_TO_BE_FLATTENED;

}  // namespace fsdk
