// The accumulator primitive (P_ACCUMULATOR): the check of its initial
// values before the simulation.
//
// Dialog parameter 10 holds three numbers, taken as integers (truncated)
// that must satisfy iVals[0] < iVals[2] <= iVals[1].
#pragma once

#include "work/work_factory.h"

#include <map>

// Errors: ACCUMULATOR_WRONG_NUMBER_INITVALUES {block} for other than three
// numbers, ACCUMULATOR_INITVALUES_BAD_RANGE {block} when they break the
// order.
void validateAccumulatorInitValues(SimStruct* S, PBlockPortInfo& blkParam);
// Installs the check for P_ACCUMULATOR in the factory's validator table.
void registerAccumulatorValidator(std::map<int, PWorkFactory::Validator>& validators);
