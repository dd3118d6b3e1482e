// The accumulator primitive's check.
#include "primsim_float.h"

#include "block_info.h"

#include <unitcore/messages.h>

#include <cmath>

void validateAccumulatorInitValues(SimStruct* S, PBlockPortInfo&) {
    const DialogDoubles init(S, kValueParam);
    if (init.count() != 3) FENBA_showErrorMessage("ACCUMULATOR_WRONG_NUMBER_INITVALUES", {{"block", ssGetPath(S)}});
    // Compared truncated, as doubles: a value that is no number breaks the
    // order.
    const double iVals[3] = {std::trunc(init.real()[0]), std::trunc(init.real()[1]), std::trunc(init.real()[2])};
    if (!((iVals[0] < iVals[2]) && (iVals[2] <= iVals[1])))
        FENBA_showErrorMessage("ACCUMULATOR_INITVALUES_BAD_RANGE", {{"block", ssGetPath(S)}});
}

void registerAccumulatorValidator(std::map<int, PWorkFactory::Validator>& validators) {
    validators[P_ACCUMULATOR] = validateAccumulatorInitValues;
}
