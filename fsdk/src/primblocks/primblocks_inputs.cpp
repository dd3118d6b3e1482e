/*
 * Supplies constant tables of block kinds and input keys that tell a caller which checks on
 * realness and vector width apply to a block. Each table is a function-local static, built on the
 * first call and returned by reference to the same vector from then on. The entries are pointers
 * to the global names, so a caller has to dereference them to compare names. The tables are not
 * disjoint, and one kind may be subject to two of them.
 */
#include "primblocks/primblocks_inputs.h"

#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace internal {

// A kind belongs here only if the rule holds for all its inputs; where a single input is
// restricted, the entry goes into realOnlyInputs instead.
const std::vector<const StaticString*>& realOnlyKinds() {
    static const std::vector<const StaticString*> kinds = {
        &A_ACOS_BLOCK,          &A_ASIN_BLOCK,
        &A_ATAN_BLOCK,          &A_ABS_BLOCK,
        &A_ACC_BLOCK,           &A_ARCCOSPI_BLOCK,
        &A_ARCSINPI_BLOCK,      &A_ARCTAN2_BLOCK,
        &A_ARCTANPI_BLOCK,      &A_BIT_COUNT_BLOCK,
        &A_COMPARECTRL_BLOCK,   &A_COS_BLOCK,
        &A_COSPIX_BLOCK,        &A_COT_BLOCK,
        &A_COTPIX_BLOCK,        &A_COUNTER_BLOCK,
        &A_CUBEROOT_BLOCK,      &A_DIM_BLOCK,
        &A_DIVIDE_BLOCK,        &A_EXP10_BLOCK,
        &A_EXP2_BLOCK,          &A_EXP_BLOCK,
        &A_EXPM1_BLOCK,         &A_FOR_LOOP_BLOCK,
        &A_HYPOT_BLOCK,         &A_ILOGB_BLOCK,
        &A_MULT_POW2_BLOCK,     &A_LD_COUNTER_BLOCK,
        &A_LOG10_BLOCK,         &A_LOG1P_BLOCK,
        &A_LOG2_BLOCK,          &A_LOG_BLOCK,
        &A_LOOP_BLOCK,          &A_MAGMAX_BLOCK,
        &A_MAGMIN_BLOCK,        &A_MAX_BLOCK,
        &A_MIN_BLOCK,           &A_MINMAX_BLOCK,
        &A_MOD_BLOCK,           &A_POLYNOMIAL_BLOCK,
        &A_POW_BLOCK,           &A_POWR_BLOCK,
        &A_RECIP_SQRT_BLOCK,    &A_RECIPROCAL_BLOCK,
        &A_SEQUENCE_BLOCK,      &A_SIN_BLOCK,
        &A_SINCOSFUSED_BLOCK,   &A_SINCOSPIXFUSED_BLOCK,
        &A_SINPIX_BLOCK,        &A_SQRT_BLOCK,
        &A_TAN_BLOCK,           &A_TANPIX_BLOCK,
        &A_FLOAT_MULTACC_BLOCK, &A_BIT_JOIN_REDUCE_BLOCK,
        &A_CMP_GE_BLOCK,        &A_CMP_LT_BLOCK,
        &A_AND_REDUCE_BLOCK,    &A_AND_BLOCK,
        &A_NAND_REDUCE_BLOCK,   &A_NAND_BLOCK,
        &A_OR_REDUCE_BLOCK,     &A_OR_BLOCK,
        &A_NOR_REDUCE_BLOCK,    &A_NOR_BLOCK,
        &A_XOR_REDUCE_BLOCK,    &A_XOR_BLOCK,
        &A_XNOR_REDUCE_BLOCK,   &A_XNOR_BLOCK,
        &A_NOT_BLOCK,           &A_REVERSE_BLOCK,
    };
    return kinds;
}

// The three kinds are absent from realOnlyKinds, so these tables put no such limit on their other
// inputs.
const std::vector<std::pair<const StaticString*, const StaticString*>>& realOnlyInputs() {
    static const std::vector<std::pair<const StaticString*, const StaticString*>> inputs = {
        {&A_CORDIC_BLOCK, &A_CORDIC_PORT_MODE},
        {&A_BARREL_RIGHT_BLOCK, &A_BARREL_PORT_SHIFT},
        {&A_BARREL_LEFT_BLOCK, &A_BARREL_PORT_SHIFT},
    };
    return inputs;
}

// A_LOOP_BLOCK is listed here and in realOnlyKinds: its inputs may differ in vector width but must
// still be real.
const std::vector<const StaticString*>& vectorShapeFreeKinds() {
    static const std::vector<const StaticString*> kinds = {
        &A_TYPE_PIN_BLOCK,   &A_MODEL_BLOCK,      &A_VCONCAT_BLOCK,     &A_INPUT_BLOCK,
        &A_OUTPUT_BLOCK,     &A_CHANNEL_IN_BLOCK, &A_CHANNEL_OUT_BLOCK, &A_SIGNAL_IN_BLOCK,
        &A_SIGNAL_OUT_BLOCK, &A_DEMUX_BLOCK,      &A_LOOP_BLOCK};
    return kinds;
}

// A_FOR_LOOP_BLOCK is in realOnlyKinds as well, so both rules apply to it. A kind must not be
// added both here and to vectorShapeFreeKinds, as the two rules contradict each other.
const std::vector<const StaticString*>& equalVectorWidthKinds() {
    static const std::vector<const StaticString*> kinds = {&A_FOR_LOOP_BLOCK};
    return kinds;
}

}  // namespace internal
}  // namespace fsdk
