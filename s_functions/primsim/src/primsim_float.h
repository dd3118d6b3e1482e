// The works whose operators need more than the template creators give: the
// fused add and subtract, saturation, add with synchronous load, the
// accumulators, the float classifier and the polynomial bank; the check of
// the accumulator's initial values; and the registration of the
// arithmetic, comparison, conversion and math creators.
//
// The accumulators' dialog parameter 10 holds three numbers, taken as
// integers (truncated) that must satisfy iVals[0] < iVals[2] <= iVals[1].
#pragma once

#include "creators/creators.h"
#include "work/work_factory.h"

#include <map>
#include <unordered_map>

// Errors: ACCUMULATOR_WRONG_NUMBER_INITVALUES {block} for other than three
// numbers, ACCUMULATOR_INITVALUES_BAD_RANGE {block} when they break the
// order.
void validateAccumulatorInitValues(SimStruct* S, PBlockPortInfo& blkParam);
// Installs the check for P_ACCUMULATOR in the factory's validator table.
void registerAccumulatorValidator(std::map<int, PWorkFactory::Validator>& validators);

PWorkPtr createAddSubFusedWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createSaturateWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createAddSloadWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createAccumulatorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createFloatAccumulatorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createFloatMultAccumulatorWork(SimStruct* S, PBlockPortInfo& blkParam);
PWorkPtr createFloatClassifierWork(SimStruct* S, PBlockPortInfo& blkParam);
// Errors, in this order: POLYCOEF_BANKS_POS {block, banks},
// POLYCOEF_ROWS_MULTIPLE {block, rows, banks}, POLYCOEF_VECTOR_WIDTH_INPUT
// {block, vwidth, vinput}, POLYCOEF_ORDER_TOO_LOW {block, ncols},
// POLYCOEF_FIRSTLAST_COLUMN_ZEROS {block}.
PWorkPtr createPolynomialWork(SimStruct* S, PBlockPortInfo& blkParam);

// The 72 entries of the arithmetic, comparison, conversion and math
// primitives in the factory's creator table.
void registerFloatWorkCreators(std::unordered_map<int, PWorkFactory::Creator>& creators);
