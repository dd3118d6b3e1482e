// The legacy computations of the output callback.
#pragma once

#include "work/legacy_work.h"

namespace primsim {

// Computes the outputs of a kind whose work answered "not handled".
void runLegacyStep(PWorkLegacy& work, const PWork::StepParam& p);
// Whether the output callback computes the kind itself; a kind without
// such a computation gives zeros from a legacy work.
bool hasLegacyStep(PRIM_TYPE type);

}  // namespace primsim
