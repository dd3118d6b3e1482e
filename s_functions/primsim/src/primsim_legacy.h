// The legacy computations of the output callback.
#pragma once

#include "work/legacy_work.h"

namespace primsim {

// Computes the outputs of a kind whose work answered "not handled".
void runLegacyStep(PWorkLegacy& work, const PWork::StepParam& p);

}  // namespace primsim
