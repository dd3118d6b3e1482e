// Attribute names of the primitive block library: the kinds of primitive
// blocks and the keys of their ports, wires and parameters, and the values
// those parameters take. The design XML stores these texts as parameter keys
// and values, so each is fixed character for character, irregular spellings
// included. The core uses a few of them (the duplicate-name tag, the dot
// colours, connection tracing).
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

extern const StaticString A_DUPLICATE_NAME;

// Keys shared by many kinds.
extern const StaticString A_PRIM_RELAX_BOOLS;
extern const StaticString A_PRIM_WIRE_OUT;
extern const StaticString A_PRIM_WIRE_AUX;

// Boundaries of primitive subsystems.
extern const StaticString A_CHANNEL_IN_BLOCK;
extern const StaticString A_CHANNEL_OUT_BLOCK;
extern const StaticString A_CHANNEL_OUT_READY_PORT_NAME;
extern const StaticString A_SIGNAL_IN_BLOCK;
extern const StaticString A_SIGNAL_OUT_BLOCK;

// Constant.
extern const StaticString A_CONST_BLOCK;
extern const StaticString A_CONST_VALUE;
extern const StaticString A_CONST_TYPE;

// Type conversion.
extern const StaticString A_CAST_BLOCK;
extern const StaticString A_CAST_MODE;
extern const StaticString A_CAST_MODE_CONVERT;
extern const StaticString A_CAST_MODE_REINTERP;
extern const StaticString A_CAST_OUTPUT_TYPE;
extern const StaticString A_CAST_ROUNDING_MODE;
extern const StaticString A_CAST_SATURATE_MODE;
extern const StaticString A_CAST_WIRE_CLIP;

// Rounding of fixed-point values.
extern const StaticString A_TRUNCATE_BLOCK;
extern const StaticString A_BIASED_ROUND_BLOCK;
extern const StaticString A_UNBIASED_ROUND_BLOCK;
extern const StaticString A_ROUND_BITS;

// Comparison.
extern const StaticString A_CMP_EQ_BLOCK;
extern const StaticString A_CMP_NE_BLOCK;
extern const StaticString A_CMP_GE_BLOCK;
extern const StaticString A_CMP_LT_BLOCK;

// Logic.
extern const StaticString A_AND_BLOCK;
extern const StaticString A_AND_REDUCE_BLOCK;
extern const StaticString A_NAND_BLOCK;
extern const StaticString A_NAND_REDUCE_BLOCK;
extern const StaticString A_OR_BLOCK;
extern const StaticString A_OR_REDUCE_BLOCK;
extern const StaticString A_NOR_BLOCK;
extern const StaticString A_NOR_REDUCE_BLOCK;
extern const StaticString A_XOR_BLOCK;
extern const StaticString A_XOR_REDUCE_BLOCK;
extern const StaticString A_XNOR_BLOCK;
extern const StaticString A_XNOR_REDUCE_BLOCK;
extern const StaticString A_NOT_BLOCK;
extern const StaticString A_REVERSE_BLOCK;

// Barrel shifts.
extern const StaticString A_BARREL_LEFT_BLOCK;
extern const StaticString A_BARREL_RIGHT_BLOCK;
extern const StaticString A_BARREL_OUTPUT_TYPE;
extern const StaticString A_BARREL_PORT_SHIFT;

// Delay.
extern const StaticString A_DELAY_BLOCK;
extern const StaticString A_DELAY_LENGTH;
extern const StaticString A_DELAY_EQUIV_GROUP;

// Adders and subtractors.
extern const StaticString A_ADD_BLOCK;
extern const StaticString A_ADD_TYPE;
extern const StaticString A_ADD_NO_GROWTH;
extern const StaticString A_ADD_REDUCE_BLOCK;
extern const StaticString A_SUB_BLOCK;
extern const StaticString A_FUSED_DATAPATH;
extern const StaticString A_FPC_NORM_THRESHOLD;
extern const StaticString A_TESSELLATION_SPLIT_WIDTH;
extern const StaticString A_ADD_FP_ARCH;
extern const StaticString A_ADD_FP_ARCH_SOLE_DATAPATH;
extern const StaticString A_ADD_FP_ARCH_DUAL_DATAPATH;

// Floating-point multiply-add and accumulate.
extern const StaticString A_FLOAT_MULTADD_BLOCK;
extern const StaticString A_FLOAT_MULTSUB_BLOCK;
extern const StaticString A_FLOAT_MULTACC_BLOCK;
extern const StaticString A_FLOAT_ACC_BLOCK;

// Multipliers.
extern const StaticString A_MULT_BLOCK;
extern const StaticString A_MULT_TYPE;
extern const StaticString A_SCALAR_PRODUCT_BLOCK;
extern const StaticString A_CONSTMULT_BLOCK;
extern const StaticString A_OUTPUT_PRECISION;
extern const StaticString A_FRACTION_SPECIFIED;
extern const StaticString A_TYPE_SPECIFIED;

// Divider and floating-point rounding.
extern const StaticString A_DIVIDE_BLOCK;
extern const StaticString A_DIVIDE_TYPE;
extern const StaticString A_FLOAT_ROUNDING;
extern const StaticString A_CORRECT_ROUNDING;
extern const StaticString A_FAITHFUL_ROUNDING;

// Negation, minimum, maximum, absolute value, saturation.
extern const StaticString A_NEG_BLOCK;
extern const StaticString A_MIN_BLOCK;
extern const StaticString A_MAX_BLOCK;
extern const StaticString A_ABS_BLOCK;
extern const StaticString A_SATURATE_BLOCK;
extern const StaticString A_MINMAX_BLOCK;
extern const StaticString A_MINMAX_PORT_SELECT;

// Mathematical functions.
extern const StaticString A_RECIPROCAL_BLOCK;
extern const StaticString A_RECIP_SQRT_BLOCK;
extern const StaticString A_LOG_BLOCK;
extern const StaticString A_EXP_BLOCK;
extern const StaticString A_LOAD_EXP_BLOCK;
extern const StaticString A_MULT_POW2_BLOCK;
extern const StaticString A_ILOGB_BLOCK;
extern const StaticString A_COMPLEX_CONJUGATE_BLOCK;
extern const StaticString A_SIN_BLOCK;
extern const StaticString A_COS_BLOCK;
extern const StaticString A_TAN_BLOCK;
extern const StaticString A_COT_BLOCK;
extern const StaticString A_SINPIX_BLOCK;
extern const StaticString A_COSPIX_BLOCK;
extern const StaticString A_TANPIX_BLOCK;
extern const StaticString A_COTPIX_BLOCK;
extern const StaticString A_ARCCOSPI_BLOCK;
extern const StaticString A_ARCSINPI_BLOCK;
extern const StaticString A_ARCTANPI_BLOCK;
extern const StaticString A_CUBEROOT_BLOCK;
extern const StaticString A_RINT_BLOCK;
extern const StaticString A_ROUND_BLOCK;
extern const StaticString A_HYPOT_BLOCK;
extern const StaticString A_HYPOT3D_BLOCK;
extern const StaticString A_ARCTAN2_BLOCK;
extern const StaticString A_DIM_BLOCK;
extern const StaticString A_SINCOSFUSED_BLOCK;
extern const StaticString A_SINCOSPIXFUSED_BLOCK;
extern const StaticString A_ADDSUBFUSED_BLOCK;
extern const StaticString A_FLOOR_BLOCK;
extern const StaticString A_CEIL_BLOCK;
extern const StaticString A_MOD_BLOCK;
extern const StaticString A_SQRT_BLOCK;
extern const StaticString A_MAGMIN_BLOCK;
extern const StaticString A_MAGMAX_BLOCK;
extern const StaticString A_EXP2_BLOCK;
extern const StaticString A_EXP10_BLOCK;
extern const StaticString A_LOG2_BLOCK;
extern const StaticString A_LOG10_BLOCK;
extern const StaticString A_EXPM1_BLOCK;
extern const StaticString A_LOG1P_BLOCK;
extern const StaticString A_POW_BLOCK;
extern const StaticString A_POWR_BLOCK;
extern const StaticString A_FRAC_BLOCK;
extern const StaticString A_ASIN_BLOCK;
extern const StaticString A_ACOS_BLOCK;
extern const StaticString A_ATAN_BLOCK;
extern const StaticString A_MATH_INPUT_INTERVAL_1TO2;
extern const StaticString A_MATH_METHOD;
extern const StaticString A_TRIG_RANGE_REDUCTION;

// Accumulator.
extern const StaticString A_ACC_BLOCK;
extern const StaticString A_ACC_LSB;
extern const StaticString A_ACC_MSB;
extern const StaticString A_ACC_MAXMSB;
extern const StaticString A_ACC_WIRE_OVERFLOW;
extern const StaticString A_ACC_WIRE_XOVERFLOW;
extern const StaticString A_ACC_WIRE_XUNDERFLOW;

// Floating-point classifier.
extern const StaticString A_FLOAT_CLASS_BLOCK;
extern const StaticString A_FPCLASS_WIRE_ZERO;
extern const StaticString A_FPCLASS_WIRE_SIGN;
extern const StaticString A_FPCLASS_WIRE_INF;
extern const StaticString A_FPCLASS_WIRE_NAN;

// Polynomial.
extern const StaticString A_POLYNOMIAL_BLOCK;
extern const StaticString A_POLYNOMIAL_BANKS;
extern const StaticString A_POLYNOMIAL_DATA;

// Bit manipulation.
extern const StaticString A_BIT_JOIN_BLOCK;
extern const StaticString A_BIT_JOIN_REDUCE_BLOCK;
extern const StaticString A_BIT_SELECT_BLOCK;
extern const StaticString A_BIT_SELECT_BIT_OFFSET;
extern const StaticString A_BIT_SELECT_OUTPUT_TYPE;
extern const StaticString A_CHOOSE_BITS_BLOCK;
extern const StaticString A_CHOOSE_BITS_BIT_OFFSETS;
extern const StaticString A_CHOOSE_BITS_OUTPUT_TYPE;
extern const StaticString A_RAW_SHIFT_BLOCK;
extern const StaticString A_RAW_SHIFT_MODE;
extern const StaticString A_RAW_SHIFT_MODE_LEFT;
extern const StaticString A_RAW_SHIFT_MODE_SPECIAL_RIGHT;
extern const StaticString A_RAW_SHIFT_VALUE;

// Select.
extern const StaticString A_SELECT_BLOCK;
extern const StaticString A_SELECT_PORT_DEFAULT_DATA;
extern const StaticString A_SELECT_PORTKEY_CTRL;
extern const StaticString A_SELECT_PORTKEY_DATA;
extern const StaticString A_SELECT_WIRE_VALID;

// Adder with load, adder-subtractor, comparison with control.
extern const StaticString A_ADD_SLOAD_BLOCK;
extern const StaticString A_ADD_SLOAD_PORT_LOAD_CTRL;
extern const StaticString A_ADD_SLOAD_PORT_LOAD_VALUE;
extern const StaticString A_ADDSUB_BLOCK;
extern const StaticString A_ADDSUB_PORT_SELECT;
extern const StaticString A_COMPARECTRL_BLOCK;
extern const StaticString A_COMPARE_PORT_SELECT;

// CORDIC.
extern const StaticString A_CORDIC_BLOCK;
extern const StaticString A_CORDIC_PORT_X;
extern const StaticString A_CORDIC_PORT_Y;
extern const StaticString A_CORDIC_PORT_ANGLE;
extern const StaticString A_CORDIC_PORT_MODE;
extern const StaticString A_CORDIC_WIRE_X;
extern const StaticString A_CORDIC_WIRE_Y;
extern const StaticString A_CORDIC_WIRE_ANGLE;

// Multiplexer and demultiplexer.
extern const StaticString A_MUX_BLOCK;
extern const StaticString A_MUX_PORT_SELECT;
extern const StaticString A_DEMUX_BLOCK;
extern const StaticString A_DEMUX_CHANNEL_COUNT;
extern const StaticString A_DEMUX_PORT_DATA;

// Look-up table.
extern const StaticString A_LUT_BLOCK;
extern const StaticString A_LUT_ADDRESSES;
extern const StaticString A_LUT_DATA;
extern const StaticString A_LUT_TYPE;
extern const StaticString A_LUT_PORT_ADDR;
extern const StaticString A_LUT_PORT_HIT_EN;
extern const StaticString A_LUT_WIRE_EN_HIT;
extern const StaticString A_LUT_WIRE_PURE_HIT;

// Dual-port memory.
extern const StaticString A_DUAL_MEM_BLOCK;
extern const StaticString A_DUAL_MEM_WRITE_DEPTH;
extern const StaticString A_DUAL_MEM_READ_DEPTH;
extern const StaticString A_DUAL_MEM_DATA;
extern const StaticString A_DUAL_MEM_TYPE_DATA1;
extern const StaticString A_DUAL_MEM_TYPE_DATA2;
extern const StaticString A_DUAL_MEM_PHYSICAL_WIDTH1;
extern const StaticString A_DUAL_MEM_PHYSICAL_WIDTH2;
extern const StaticString A_DUAL_MEM_RW_CONFLICT_MODE;
extern const StaticString A_DUAL_MEM_RW_CONFLICT_RESOLVE;
extern const StaticString A_DUAL_MEM_RW_CONFLICT_IGNORE;
extern const StaticString A_DUAL_MEM_PORT_DATA1;
extern const StaticString A_DUAL_MEM_PORT_ADDR1;
extern const StaticString A_DUAL_MEM_PORT_WRITE1_EN;
extern const StaticString A_DUAL_MEM_PORT_ADDR2;
extern const StaticString A_DUAL_MEM_PORT_WRITE2_EN;
extern const StaticString A_DUAL_MEM_PORT_DATA2;
extern const StaticString A_DUAL_MEM_WIRE_DATA1;
extern const StaticString A_DUAL_MEM_WIRE_DATA2;

// Bit count.
extern const StaticString A_BIT_COUNT_BLOCK;
extern const StaticString A_BIT_COUNT_MODE;
extern const StaticString A_BIT_COUNT_MODE_LEAD_ZEROS;
extern const StaticString A_BIT_COUNT_MODE_LEAD_ONES;
extern const StaticString A_BIT_COUNT_MODE_LEAD_DIGITS;

// Counters and sequence.
extern const StaticString A_COUNTER_BLOCK;
extern const StaticString A_COUNTER_INITIAL;
extern const StaticString A_COUNTER_STEP;
extern const StaticString A_COUNTER_LIMIT;
extern const StaticString A_SEQUENCE_BLOCK;
extern const StaticString A_SEQUENCE_PHASE;
extern const StaticString A_SEQUENCE_STEP;
extern const StaticString A_SEQUENCE_PERIOD;
extern const StaticString A_LD_COUNTER_BLOCK;
extern const StaticString A_LD_COUNTER_INITIAL;
extern const StaticString A_LD_COUNTER_STEP;
extern const StaticString A_LD_COUNTER_LIMIT;
extern const StaticString A_LD_COUNTER_PORT_ENABLE;
extern const StaticString A_LD_COUNTER_PORT_LOAD;
extern const StaticString A_LD_COUNTER_PORT_INITIAL;
extern const StaticString A_LD_COUNTER_PORT_STEP;
extern const StaticString A_LD_COUNTER_PORT_LIMIT;

// FIFO.
extern const StaticString A_FIFO_BLOCK;
extern const StaticString A_FIFO_DEPTH;
extern const StaticString A_FIFO_LOW_THRESHOLD;
extern const StaticString A_FIFO_USE_FLUSH;
extern const StaticString A_FIFO_HIGH_THRESHOLD;
extern const StaticString A_FIFO_PORT_WRITE_EN;
extern const StaticString A_FIFO_PORT_DATA;
extern const StaticString A_FIFO_PORT_READ_ACK;
extern const StaticString A_FIFO_PORT_FLUSH;
extern const StaticString A_FIFO_WIRE_VALID;
extern const StaticString A_FIFO_WIRE_DATA;
extern const StaticString A_FIFO_WIRE_LOW;
extern const StaticString A_FIFO_WIRE_HIGH;

// Loop.
extern const StaticString A_LOOP_BLOCK;
extern const StaticString A_LOOP_PORT_GO;
extern const StaticString A_LOOP_PORT_LIMIT;
extern const StaticString A_LOOP_PORT_ENABLE;
extern const StaticString A_LOOP_WIRE_VALID;
extern const StaticString A_LOOP_WIRE_VALUE;
extern const StaticString A_LOOP_WIRE_FIRST_ITER;
extern const StaticString A_LOOP_WIRE_LAST_ITER;

// For loop.
extern const StaticString A_FOR_LOOP_BLOCK;
extern const StaticString A_FOR_LOOP_TEST_MODE;
extern const StaticString A_FOR_LOOP_TEST_LT;
extern const StaticString A_FOR_LOOP_TEST_LE;
extern const StaticString A_FOR_LOOP_TEST_GT;
extern const StaticString A_FOR_LOOP_TEST_GE;
extern const StaticString A_FOR_LOOP_VECTOR_TYPE;
extern const StaticString A_FOR_LOOP_PORT_BODY_DONE;
extern const StaticString A_FOR_LOOP_PORT_LOOP_START;
extern const StaticString A_FOR_LOOP_PORT_INITIAL;
extern const StaticString A_FOR_LOOP_PORT_STEP;
extern const StaticString A_FOR_LOOP_PORT_LIMIT;
extern const StaticString A_FOR_LOOP_PORT_ENABLE;
extern const StaticString A_FOR_LOOP_WIRE_BODY_START;
extern const StaticString A_FOR_LOOP_WIRE_LOOP_DONE;
extern const StaticString A_FOR_LOOP_WIRE_EMPTY_LOOP;
extern const StaticString A_FOR_LOOP_WIRE_FIRST_ITER;
extern const StaticString A_FOR_LOOP_WIRE_LAST_ITER;
extern const StaticString A_FOR_LOOP_WIRE_VALID;
extern const StaticString A_FOR_LOOP_WIRE_COUNT;

// Address decoder.
extern const StaticString A_DECODE_BLOCK;
extern const StaticString A_DECODE_HIGH_BIT;
extern const StaticString A_DECODE_LOW_BIT;
extern const StaticString A_DECODE_ADDRESS;
extern const StaticString A_DECODE_PORT_ADDR;
extern const StaticString A_DECODE_PORT_WREN;
extern const StaticString A_DECODE_WIRE_WREN;
extern const StaticString A_DECODE_WIRE_MATCH;

// Multi-function units.
extern const StaticString A_FIXED_MFUNC_BLOCK;
extern const StaticString A_FIXED_MFUNC_PORT_OPCODE;
extern const StaticString A_FIXED_MFUNC_PORT_S;
extern const StaticString A_FIXED_MFUNC_WIRE_OUT;
extern const StaticString A_FIXED_MFUNC_WIRE_FLAG;
extern const StaticString A_FLOAT_MFUNC_BLOCK;
extern const StaticString A_FLOAT_MFUNC_PORT_OPCODE;
extern const StaticString A_FLOAT_MFUNC_PORT_S;
extern const StaticString A_FLOAT_MFUNC_WIRE_OUT;
extern const StaticString A_FLOAT_MFUNC_WIRE_FLAG;

// Enable and ready.
extern const StaticString A_ENABLE_SINK_BLOCK;
extern const StaticString A_ENABLE_SRC_BLOCK;
extern const StaticString A_READY_BLOCK;

}  // namespace fsdk
