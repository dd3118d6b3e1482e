/*
 * Defines the strings that identify primitive blocks: the kinds, the keys of their parameters,
 * some parameter values, and the names of input ports and output wires. Code that builds a block
 * stores a kind as its block type and its settings under parameter keys, and type handlers later
 * find ports, wires and settings through the same constants. Both ends have to agree on the text,
 * since a lookup compares keys and not meanings. A constant used in other source files needs an
 * extern declaration ahead of its definition, because a namespace-scope const is otherwise private
 * to its own file.
 */
#include "fsdk/primblocks_names.h"

namespace fsdk {

const StaticString A_DUPLICATE_NAME("dupName");

// Keys shared by many kinds.
const StaticString A_PRIM_RELAX_BOOLS("primRelaxBools");
// resultOf creates the main output of a made block under this name, and the select and look-up
// table type handlers put their result type on it. The dual-port memory has two equal results and
// uses dualMemWireData1 and dualMemWireData2 instead.
const StaticString A_PRIM_WIRE_OUT("primWireOut");
const StaticString A_PRIM_WIRE_AUX("primWireAux");

// Boundaries of primitive subsystems.
const StaticString A_CHANNEL_IN_BLOCK("channelInBlock");
const StaticString A_CHANNEL_OUT_BLOCK("channelOutBlock");
const StaticString A_CHANNEL_OUT_READY_PORT_NAME("channelOutReadyPortName");
const StaticString A_SIGNAL_IN_BLOCK("signalInBlock");
const StaticString A_SIGNAL_OUT_BLOCK("signalOutBlock");

// Constant.
const StaticString A_CONST_BLOCK("constBlock");
// Set together with constType by constant(), which does not compare the two, so the caller has to
// pass a value that suits the type.
const StaticString A_CONST_VALUE("constValue");
const StaticString A_CONST_TYPE("constType");

// Type conversion.
const StaticString A_CAST_BLOCK("castBlock");
// The mode is part of what tells floating-point cast components apart, so two casts that differ in
// nothing else still get separate components.
const StaticString A_CAST_MODE("castMode");
const StaticString A_CAST_MODE_CONVERT("castModeConvert");
const StaticString A_CAST_MODE_REINTERP("castModeReinterp");
const StaticString A_CAST_OUTPUT_TYPE("castOutputType");
const StaticString A_CAST_ROUNDING_MODE("castRoundingMode");
// Asking for saturation does not by itself cost a clamp in the fixed-point rewrite. A signed 8-bit
// integer cast to a signed 16-bit one cannot leave the range, so no clamp is built for it.
const StaticString A_CAST_SATURATE_MODE("castSaturateMode");
const StaticString A_CAST_WIRE_CLIP("castWireClip");

// Rounding of fixed-point values.
const StaticString A_TRUNCATE_BLOCK("truncateBlock");
const StaticString A_BIASED_ROUND_BLOCK("biasedRoundBlock");
const StaticString A_UNBIASED_ROUND_BLOCK("unbiasedRoundBlock");
const StaticString A_ROUND_BITS("roundBits");

// Comparison.
const StaticString A_CMP_EQ_BLOCK("cmpEqBlock");
const StaticString A_CMP_NE_BLOCK("cmpNEBlock");
// There is no separate kind here for greater-than or less-or-equal, but swapping the operands
// gives them: a > b is b < a, and a <= b is b >= a. For floating-point operands GE is not the
// inverse of LT, since both are false when an operand is not a number.
const StaticString A_CMP_GE_BLOCK("cmpGEBlock");
const StaticString A_CMP_LT_BLOCK("cmpLTBlock");

// Logic.
const StaticString A_AND_BLOCK("andBlock");
const StaticString A_AND_REDUCE_BLOCK("andReduceBlock");
const StaticString A_NAND_BLOCK("nandBlock");
// NAND is not associative, so the grouping matters when a reduction is expanded. Over the inputs
// 1, 1, 1 a chain of two-input NANDs gives 0 and then 1, while the inverted AND of all three gives
// 0.
const StaticString A_NAND_REDUCE_BLOCK("nandReduceBlock");
const StaticString A_OR_BLOCK("orBlock");
const StaticString A_OR_REDUCE_BLOCK("orReduceBlock");
const StaticString A_NOR_BLOCK("norBlock");
const StaticString A_NOR_REDUCE_BLOCK("norReduceBlock");
const StaticString A_XOR_BLOCK("xorBlock");
const StaticString A_XOR_REDUCE_BLOCK("xorReduceBlock");
const StaticString A_XNOR_BLOCK("xnorBlock");
// Chaining two-input XNORs over three inputs inverts twice and so equals a plain XOR. For 1, 0, 0
// the chain gives 0 and then 1, while the inverted XOR of all three gives 0.
const StaticString A_XNOR_REDUCE_BLOCK("xnorReduceBlock");
const StaticString A_NOT_BLOCK("notBlock");
const StaticString A_REVERSE_BLOCK("reverseBlock");

// Barrel shifts.
const StaticString A_BARREL_LEFT_BLOCK("barrelLeftBlock");
const StaticString A_BARREL_RIGHT_BLOCK("barrelRightBlock");
const StaticString A_BARREL_OUTPUT_TYPE("barrelOutputType");
// When multPow2Block is rewritten as a left barrel shifter, a signed amount is biased first so
// that the shifter sees no negative number. Amounts from -4 to 3, for instance, become 0 to 7 with
// a bias of 4.
const StaticString A_BARREL_PORT_SHIFT("barrelPortShift");

// Delay.
const StaticString A_DELAY_BLOCK("delayBlock");
// The demultiplexer's rewrite holds an output by feeding it back through a delay of one cycle. A
// longer delay there would bring back an older value instead of the last one.
const StaticString A_DELAY_LENGTH("delayLength");
const StaticString A_DELAY_EQUIV_GROUP("delayEquivGroup");

// Adders and subtractors.
const StaticString A_ADD_BLOCK("addBlock");
const StaticString A_ADD_TYPE("addType");
const StaticString A_ADD_NO_GROWTH("addNoGrowth");
const StaticString A_ADD_REDUCE_BLOCK("addReduceBlock");
const StaticString A_SUB_BLOCK("subBlock");
// Part of the component key of floating-point adder trees and scalar products. For a scalar
// product, setting 5 takes effect only when both vectors have one format; otherwise the component
// is built from one multiplier per pair and an adder.
const StaticString A_FUSED_DATAPATH("fusedDatapath");
// An absent threshold counts as 0 in the component key, so a block without the setting and one
// that states 0 do not differ in this part.
const StaticString A_FPC_NORM_THRESHOLD("fpcNormThreshold");
const StaticString A_TESSELLATION_SPLIT_WIDTH("tessellationSplitWidth");
// An absent architecture is read as addFpArchSoleDatapath when components are compared. Changing
// that default would change which adders count as equal.
const StaticString A_ADD_FP_ARCH("addFpArch");
const StaticString A_ADD_FP_ARCH_SOLE_DATAPATH("addFpArchSoleDatapath");
const StaticString A_ADD_FP_ARCH_DUAL_DATAPATH("addFpArchDualDatapath");

// Floating-point multiply-add and accumulate.
const StaticString A_FLOAT_MULTADD_BLOCK("floatMultAddBlock");
const StaticString A_FLOAT_MULTSUB_BLOCK("floatMultSubBlock");
const StaticString A_FLOAT_MULTACC_BLOCK("floatMultAccBlock");
const StaticString A_FLOAT_ACC_BLOCK("floatAccBlock");

// Multipliers.
const StaticString A_MULT_BLOCK("multBlock");
const StaticString A_MULT_TYPE("multType");
const StaticString A_SCALAR_PRODUCT_BLOCK("scalarProductBlock");
const StaticString A_CONSTMULT_BLOCK("constMultBlock");
const StaticString A_OUTPUT_PRECISION("outputPrecision");
const StaticString A_FRACTION_SPECIFIED("fractionSpecified");
const StaticString A_TYPE_SPECIFIED("typeSpecified");

// Divider and floating-point rounding.
const StaticString A_DIVIDE_BLOCK("divideBlock");
const StaticString A_DIVIDE_TYPE("divideType");
// The text is floatRoundingMode, not the constant's own wording, which matters when searching for
// the key in printed output. An absent setting counts as correctRounding.
const StaticString A_FLOAT_ROUNDING("floatRoundingMode");
const StaticString A_CORRECT_ROUNDING("correctRounding");
// Correct rounding returns the representable value nearest to the exact result, while faithful
// rounding may return either neighbour. If only integers were representable, an exact 2.3 would
// round correctly to 2 and faithfully to 2 or 3.
const StaticString A_FAITHFUL_ROUNDING("faithfulRounding");

// Negation, minimum, maximum, absolute value, saturation.
const StaticString A_NEG_BLOCK("negateBlock");
// The fixed-point rewrite passes b when a >= b, so a tie passes b. For a = 4 and b = 7 the test
// fails and a is passed.
const StaticString A_MIN_BLOCK("minBlock");
// The fixed-point rewrite passes b when a < b, so a tie passes a, the opposite choice to the
// minimum's.
const StaticString A_MAX_BLOCK("maxBlock");
// The most negative signed input has no positive counterpart in its own width: -128 in 8 bits
// negates to 128, which needs 9 bits when signed. An unsigned input skips the negation altogether.
const StaticString A_ABS_BLOCK("absBlock");
// Rewritten as max(min(in0, in1), in2), so input 1 is the upper bound and input 2 the lower. With
// 300, 255 and 0 the result is 255. If the bounds cross, the lower one wins: 5, 3 and 4 give min 3
// and then max 4.
const StaticString A_SATURATE_BLOCK("saturateBlock");
const StaticString A_MINMAX_BLOCK("minMaxBlock");
const StaticString A_MINMAX_PORT_SELECT("minMaxPortSelect");

// Mathematical functions.
const StaticString A_RECIPROCAL_BLOCK("reciprocalBlock");
const StaticString A_RECIP_SQRT_BLOCK("recipSqrtBlock");
const StaticString A_LOG_BLOCK("logBlock");
const StaticString A_EXP_BLOCK("expBlock");
const StaticString A_LOAD_EXP_BLOCK("loadExpBlock");
const StaticString A_MULT_POW2_BLOCK("multPow2Block");
const StaticString A_ILOGB_BLOCK("iLogBBlock");
const StaticString A_COMPLEX_CONJUGATE_BLOCK("complexConjugateBlock");
const StaticString A_SIN_BLOCK("sinBlock");
const StaticString A_COS_BLOCK("cosBlock");
const StaticString A_TAN_BLOCK("tanBlock");
const StaticString A_COT_BLOCK("cotBlock");
// The PiX kinds take the angle in units of pi, so an input of 0.5 gives a sine of 1. Feeding them
// radians would give a different result.
const StaticString A_SINPIX_BLOCK("sinPiXBlock");
const StaticString A_COSPIX_BLOCK("cosPiXBlock");
const StaticString A_TANPIX_BLOCK("tanPiXBlock");
const StaticString A_COTPIX_BLOCK("cotPiXBlock");
// The arc functions with Pi in their names return the angle divided by pi: the arc cosine of 0
// comes out as 0.5 instead of about 1.57.
const StaticString A_ARCCOSPI_BLOCK("arcCosPiBlock");
const StaticString A_ARCSINPI_BLOCK("arcSinPiBlock");
const StaticString A_ARCTANPI_BLOCK("arcTanPiBlock");
const StaticString A_CUBEROOT_BLOCK("cubeRootBlock");
const StaticString A_RINT_BLOCK("rintBlock");
// In the C library round takes 2.5 to 3, while rint takes it to 2 under the default rounding mode,
// so the two kinds should not be merged.
const StaticString A_ROUND_BLOCK("roundBlock");
const StaticString A_HYPOT_BLOCK("hypotBlock");
const StaticString A_HYPOT3D_BLOCK("hypot3dBlock");
const StaticString A_ARCTAN2_BLOCK("arcTan2Block");
// The fixed-point rewrite subtracts only when in1 < in0, so the result never goes below zero: 7
// and 3 give 4, while 3 and 7 give 0.
const StaticString A_DIM_BLOCK("dimBlock");
const StaticString A_SINCOSFUSED_BLOCK("sinCosFusedBlock");
const StaticString A_SINCOSPIXFUSED_BLOCK("sinCosPiXFusedBlock");
// Delivers sum and difference of the same inputs together; its fixed-point rewrite is one adder
// beside one subtractor. This is a different kind from addSubBlock, which has a select port.
const StaticString A_ADDSUBFUSED_BLOCK("addSubFusedBlock");
const StaticString A_FLOOR_BLOCK("floorBlock");
const StaticString A_CEIL_BLOCK("ceilBlock");
const StaticString A_MOD_BLOCK("modBlock");
const StaticString A_SQRT_BLOCK("sqrtBlock");
// Compares magnitudes but passes on the signed input: -5 and 2 give 2. On a tie the smaller value
// is taken, so -3 and 3 give -3.
const StaticString A_MAGMIN_BLOCK("magMinBlock");
// The counterpart of magMinBlock: -5 and 2 give -5, and on a tie the larger value is taken, so -3
// and 3 give 3.
const StaticString A_MAGMAX_BLOCK("magMaxBlock");
const StaticString A_EXP2_BLOCK("exp2Block");
const StaticString A_EXP10_BLOCK("exp10Block");
const StaticString A_LOG2_BLOCK("log2Block");
const StaticString A_LOG10_BLOCK("log10Block");
const StaticString A_EXPM1_BLOCK("expm1Block");
// Log1p exists beside log because 1 + x loses a small x. In double precision 1 + 1e-20 rounds to 1
// and its logarithm is 0, while log1p keeps about 1e-20. Expm1 avoids the matching loss when 1 is
// subtracted from an exponential near 1.
const StaticString A_LOG1P_BLOCK("log1pBlock");
const StaticString A_POW_BLOCK("powBlock");
// IEEE 754 defines powr for non-negative bases only: pow(-2, 3) is -8, while powr(-2, 3) is not a
// number. One cannot replace the other unless the base is known not to be negative.
const StaticString A_POWR_BLOCK("powrBlock");
const StaticString A_FRAC_BLOCK("fracBlock");
const StaticString A_ASIN_BLOCK("arcSinBlock");
const StaticString A_ACOS_BLOCK("arcCosBlock");
const StaticString A_ATAN_BLOCK("arcTanBlock");
const StaticString A_MATH_INPUT_INTERVAL_1TO2("mathInputInterval1To2");
const StaticString A_MATH_METHOD("mathMethod");
const StaticString A_TRIG_RANGE_REDUCTION("trigRangeReduction");

// Accumulator.
const StaticString A_ACC_BLOCK("accBlock");
const StaticString A_ACC_LSB("accLSB");
const StaticString A_ACC_MSB("accMSB");
// The accumulator's bounds enter the floating-point component key, so accumulators with different
// bounds do not share a component.
const StaticString A_ACC_MAXMSB("accMaxMSB");
const StaticString A_ACC_WIRE_OVERFLOW("accWireOverflow");
const StaticString A_ACC_WIRE_XOVERFLOW("accWireXOverflow");
const StaticString A_ACC_WIRE_XUNDERFLOW("accWireXUnderflow");

// Floating-point classifier.
const StaticString A_FLOAT_CLASS_BLOCK("floatClassifierBlock");
const StaticString A_FPCLASS_WIRE_ZERO("fpClassWireZero");
// Zero and sign are separate flags, because a floating-point zero carries a sign bit: the
// single-precision pattern 0x80000000 is a negative zero.
const StaticString A_FPCLASS_WIRE_SIGN("fpClassWireSign");
const StaticString A_FPCLASS_WIRE_INF("fpClassWireInf");
// Infinity and not-a-number share an exponent field of all ones, and the fraction tells them
// apart. In single precision 0x7F800000 is infinity and 0x7FC00000 is not a number.
const StaticString A_FPCLASS_WIRE_NAN("fpClassWireNaN");

// Polynomial.
const StaticString A_POLYNOMIAL_BLOCK("polynomialBlock");
const StaticString A_POLYNOMIAL_BANKS("polynomialBanks");
const StaticString A_POLYNOMIAL_DATA("polynomialData");

// Bit manipulation.
const StaticString A_BIT_JOIN_BLOCK("bitJoinBlock");
const StaticString A_BIT_JOIN_REDUCE_BLOCK("bitJoinReduceBlock");
const StaticString A_BIT_SELECT_BLOCK("bitSelectBlock");
// Counted from the least significant bit, and the output type's width sets how many bits are read.
// Offset 8 with an unsigned 8-bit output type reads 0xAB from 0xABCD.
const StaticString A_BIT_SELECT_BIT_OFFSET("bitSelectBitOffset");
const StaticString A_BIT_SELECT_OUTPUT_TYPE("bitSelectOutputType");
const StaticString A_CHOOSE_BITS_BLOCK("chooseBitsBlock");
const StaticString A_CHOOSE_BITS_BIT_OFFSETS("chooseBitsBitOffsets");
const StaticString A_CHOOSE_BITS_OUTPUT_TYPE("chooseBitsOutputType");
const StaticString A_RAW_SHIFT_BLOCK("rawShiftBlock");
const StaticString A_RAW_SHIFT_MODE("rawShiftMode");
const StaticString A_RAW_SHIFT_MODE_LEFT("rawShiftModeLeft");
const StaticString A_RAW_SHIFT_MODE_SPECIAL_RIGHT("rawShiftModeSpecialRight");
const StaticString A_RAW_SHIFT_VALUE("rawShiftValue");

// Select.
const StaticString A_SELECT_BLOCK("selectBlock");
// The select type handler starts its result from this input's type and reports the input when it
// is unconnected.
const StaticString A_SELECT_PORT_DEFAULT_DATA("selectPortDefaultData");
// The first element of a two-element tuple key, not a complete port name. The type handler passes
// over input keys of any other form.
const StaticString A_SELECT_PORTKEY_CTRL("selectPortkeyCtrl");
const StaticString A_SELECT_PORTKEY_DATA("selectPortkeyData");
const StaticString A_SELECT_WIRE_VALID("selectWireValid");

// Adder with load, adder-subtractor, comparison with control.
const StaticString A_ADD_SLOAD_BLOCK("addSLoadBlock");
const StaticString A_ADD_SLOAD_PORT_LOAD_CTRL("addSLoadPortLoadCtrl");
// While the load control is set, the multiplexer in the floating-point rewrite passes this value
// in place of the sum of inputs 0 and 1.
const StaticString A_ADD_SLOAD_PORT_LOAD_VALUE("addSLoadPortLoadValue");
const StaticString A_ADDSUB_BLOCK("addSubBlock");
const StaticString A_ADDSUB_PORT_SELECT("addSubPortSelect");
const StaticString A_COMPARECTRL_BLOCK("compareBlock");
const StaticString A_COMPARE_PORT_SELECT("comparePortSelect");

// CORDIC.
const StaticString A_CORDIC_BLOCK("cordicBlock");
const StaticString A_CORDIC_PORT_X("cordicPortX");
const StaticString A_CORDIC_PORT_Y("cordicPortY");
const StaticString A_CORDIC_PORT_ANGLE("cordicPortAngle");
const StaticString A_CORDIC_PORT_MODE("cordicPortMode");
const StaticString A_CORDIC_WIRE_X("cordicWireX");
const StaticString A_CORDIC_WIRE_Y("cordicWireY");
const StaticString A_CORDIC_WIRE_ANGLE("cordicWireAngle");

// Multiplexer and demultiplexer.
const StaticString A_MUX_BLOCK("muxBlock");
const StaticString A_MUX_PORT_SELECT("muxPortSelect");
const StaticString A_DEMUX_BLOCK("demuxBlock");
const StaticString A_DEMUX_CHANNEL_COUNT("demuxChannelCount");
// May be a vector: the type handler strips the vector part and gives the outputs the element type.
const StaticString A_DEMUX_PORT_DATA("demuxPortData");

// Look-up table.
const StaticString A_LUT_BLOCK("lutBlock");
const StaticString A_LUT_ADDRESSES("lutAddresses");
const StaticString A_LUT_DATA("lutData");
// With a valid type here the table's contents add just their shape; without one the type is worked
// out from all the entries.
const StaticString A_LUT_TYPE("lutType");
const StaticString A_LUT_PORT_ADDR("lutPortAddr");
const StaticString A_LUT_PORT_HIT_EN("lutPortHitEn");
const StaticString A_LUT_WIRE_EN_HIT("lutWireEnHit");
// The text has no "Wire" in it, unlike lutWireEnHit.
const StaticString A_LUT_WIRE_PURE_HIT("lutPureHit");

// Dual-port memory.
const StaticString A_DUAL_MEM_BLOCK("dualMemBlock");
const StaticString A_DUAL_MEM_WRITE_DEPTH("dualMemWriteDepth");
const StaticString A_DUAL_MEM_READ_DEPTH("dualMemReadDepth");
const StaticString A_DUAL_MEM_DATA("dualMemData");
const StaticString A_DUAL_MEM_TYPE_DATA1("dualMemTypeData1");
// When this setting is missing, read port 2 falls back to the type set for side 1.
const StaticString A_DUAL_MEM_TYPE_DATA2("dualMemTypeData2");
const StaticString A_DUAL_MEM_PHYSICAL_WIDTH1("dualMemPhysicalWidth1");
const StaticString A_DUAL_MEM_PHYSICAL_WIDTH2("dualMemPhysicalWidth2");
const StaticString A_DUAL_MEM_RW_CONFLICT_MODE("dualMemRWConflictMode");
const StaticString A_DUAL_MEM_RW_CONFLICT_RESOLVE("dualMemRWConflictResolve");
const StaticString A_DUAL_MEM_RW_CONFLICT_IGNORE("dualMemRWConflictIgnore");
const StaticString A_DUAL_MEM_PORT_DATA1("dualMemPortData1");
const StaticString A_DUAL_MEM_PORT_ADDR1("dualMemPortAddr1");
const StaticString A_DUAL_MEM_PORT_WRITE1_EN("dualMemPortWrite1En");
const StaticString A_DUAL_MEM_PORT_ADDR2("dualMemPortAddr2");
const StaticString A_DUAL_MEM_PORT_WRITE2_EN("dualMemPortWrite2En");
const StaticString A_DUAL_MEM_PORT_DATA2("dualMemPortData2");
const StaticString A_DUAL_MEM_WIRE_DATA1("dualMemWireData1");
const StaticString A_DUAL_MEM_WIRE_DATA2("dualMemWireData2");

// Bit count.
const StaticString A_BIT_COUNT_BLOCK("bitCountBlock");
const StaticString A_BIT_COUNT_MODE("bitCountMode");
const StaticString A_BIT_COUNT_MODE_LEAD_ZEROS("bitCountModeLeadZeros");
const StaticString A_BIT_COUNT_MODE_LEAD_ONES("bitCountModeLeadOnes");
const StaticString A_BIT_COUNT_MODE_LEAD_DIGITS("bitCountModeLeadDigits");

// Counters and sequence.
const StaticString A_COUNTER_BLOCK("counterBlock");
const StaticString A_COUNTER_INITIAL("counterInitial");
const StaticString A_COUNTER_STEP("counterStep");
const StaticString A_COUNTER_LIMIT("counterLimit");
const StaticString A_SEQUENCE_BLOCK("sequenceBlock");
const StaticString A_SEQUENCE_PHASE("sequencePhase");
const StaticString A_SEQUENCE_STEP("sequenceStep");
const StaticString A_SEQUENCE_PERIOD("sequencePeriod");
const StaticString A_LD_COUNTER_BLOCK("ldCounterBlock");
const StaticString A_LD_COUNTER_INITIAL("ldCounterInitial");
const StaticString A_LD_COUNTER_STEP("ldCounterStep");
const StaticString A_LD_COUNTER_LIMIT("ldCounterLimit");
const StaticString A_LD_COUNTER_PORT_ENABLE("ldCounterPortEnable");
const StaticString A_LD_COUNTER_PORT_LOAD("ldCounterPortLoad");
// An input of the block, distinct from the ldCounterInitial parameter; step and limit come in the
// same two forms.
const StaticString A_LD_COUNTER_PORT_INITIAL("ldCounterPortInitial");
const StaticString A_LD_COUNTER_PORT_STEP("ldCounterPortStep");
const StaticString A_LD_COUNTER_PORT_LIMIT("ldCounterPortLimit");

// FIFO.
const StaticString A_FIFO_BLOCK("fifoBlock");
const StaticString A_FIFO_DEPTH("fifoDepth");
const StaticString A_FIFO_LOW_THRESHOLD("fifoLowThreshold");
// The text says "Sclr" where the constant says FLUSH.
const StaticString A_FIFO_USE_FLUSH("fifoUseSclr");
const StaticString A_FIFO_HIGH_THRESHOLD("fifoHighThreshold");
const StaticString A_FIFO_PORT_WRITE_EN("fifoPortWriteEn");
const StaticString A_FIFO_PORT_DATA("fifoPortData");
const StaticString A_FIFO_PORT_READ_ACK("fifoPortReadAck");
const StaticString A_FIFO_PORT_FLUSH("fifoPortFlush");
const StaticString A_FIFO_WIRE_VALID("fifoWireValid");
const StaticString A_FIFO_WIRE_DATA("fifoWireData");
const StaticString A_FIFO_WIRE_LOW("fillWireLow");
// The texts of the low and high wires start with "fill" and not "fifo", so a search by the FIFO
// prefix misses them.
const StaticString A_FIFO_WIRE_HIGH("fillWireHigh");

// Loop.
const StaticString A_LOOP_BLOCK("loopBlock");
const StaticString A_LOOP_PORT_GO("loopPortGo");
const StaticString A_LOOP_PORT_LIMIT("loopPortLimit");
const StaticString A_LOOP_PORT_ENABLE("loopPortEnable");
const StaticString A_LOOP_WIRE_VALID("loopWireValid");
const StaticString A_LOOP_WIRE_VALUE("loopWireValue");
const StaticString A_LOOP_WIRE_FIRST_ITER("loopWireFirstIter");
const StaticString A_LOOP_WIRE_LAST_ITER("loopWireLastIter");

// For loop.
const StaticString A_FOR_LOOP_BLOCK("forLoopBlock");
const StaticString A_FOR_LOOP_TEST_MODE("forLoopTestMode");
const StaticString A_FOR_LOOP_TEST_LT("forLoopTestLT");
// LT and LE differ by one pass when the limit is hit exactly. From 0 by steps of 1 to a limit of
// 4, LT runs 0 to 3 and LE runs 0 to 4; starting at 4, LT runs no pass at all.
const StaticString A_FOR_LOOP_TEST_LE("forLoopTestLE");
const StaticString A_FOR_LOOP_TEST_GT("forLoopTestGT");
const StaticString A_FOR_LOOP_TEST_GE("forLoopTestGE");
const StaticString A_FOR_LOOP_VECTOR_TYPE("forLoopVectorType");
const StaticString A_FOR_LOOP_PORT_BODY_DONE("forLoopPortBodyDone");
const StaticString A_FOR_LOOP_PORT_LOOP_START("forLoopPortLoopStart");
const StaticString A_FOR_LOOP_PORT_INITIAL("forLoopPortInitial");
const StaticString A_FOR_LOOP_PORT_STEP("forLoopPortStep");
const StaticString A_FOR_LOOP_PORT_LIMIT("forLoopPortLimit");
const StaticString A_FOR_LOOP_PORT_ENABLE("forLoopPortEnable");
const StaticString A_FOR_LOOP_WIRE_BODY_START("forLoopWireBodyStart");
const StaticString A_FOR_LOOP_WIRE_LOOP_DONE("forLoopWireLoopDone");
const StaticString A_FOR_LOOP_WIRE_EMPTY_LOOP("forLoopWireEmptyLoop");
const StaticString A_FOR_LOOP_WIRE_FIRST_ITER("forLoopWireFirstIter");
const StaticString A_FOR_LOOP_WIRE_LAST_ITER("forLoopWireLastIter");
const StaticString A_FOR_LOOP_WIRE_VALID("forLoopWireValid");
const StaticString A_FOR_LOOP_WIRE_COUNT("forLoopWireCount");

// Address decoder.
const StaticString A_DECODE_BLOCK("decodeBlock");
const StaticString A_DECODE_HIGH_BIT("decodeHighBit");
const StaticString A_DECODE_LOW_BIT("decodeLowBit");
const StaticString A_DECODE_ADDRESS("decodeAddress");
const StaticString A_DECODE_PORT_ADDR("decodePortAddr");
const StaticString A_DECODE_PORT_WREN("decodePortWren");
const StaticString A_DECODE_WIRE_WREN("decodeWireWren");
const StaticString A_DECODE_WIRE_MATCH("decodeWireMatch");

// Multi-function units.
const StaticString A_FIXED_MFUNC_BLOCK("fixedMFuncBlock");
const StaticString A_FIXED_MFUNC_PORT_OPCODE("fixedMFuncPortOpcode");
const StaticString A_FIXED_MFUNC_PORT_S("fixedMFuncPortS");
const StaticString A_FIXED_MFUNC_WIRE_OUT("fixedMFuncWireOut");
const StaticString A_FIXED_MFUNC_WIRE_FLAG("fixedMFuncWireFlag");
const StaticString A_FLOAT_MFUNC_BLOCK("floatMFuncBlock");
const StaticString A_FLOAT_MFUNC_PORT_OPCODE("floatMFuncPortOpcode");
const StaticString A_FLOAT_MFUNC_PORT_S("floatMFuncPortS");
const StaticString A_FLOAT_MFUNC_WIRE_OUT("floatMFuncWireOut");
const StaticString A_FLOAT_MFUNC_WIRE_FLAG("floatMFuncWireFlag");

// Enable and ready.
const StaticString A_ENABLE_SINK_BLOCK("enableSinkBlock");
const StaticString A_ENABLE_SRC_BLOCK("enableSrcBlock");
const StaticString A_READY_BLOCK("readyBlock");

}  // namespace fsdk
