// Attribute names of the primitive block library: the kinds of primitive
// blocks and the keys of their ports, wires and parameters. The primitive
// library's handlers are registered under these names; the core uses a few
// of them (the duplicate-name tag, the dot colours, connection tracing).
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

extern const StaticString A_DUPLICATE_NAME;
extern const StaticString A_SIGNAL_IN_BLOCK;
extern const StaticString A_SIGNAL_OUT_BLOCK;
extern const StaticString A_CHANNEL_IN_BLOCK;
extern const StaticString A_CHANNEL_OUT_BLOCK;
extern const StaticString A_CONST_BLOCK;
extern const StaticString A_CONST_VALUE;
extern const StaticString A_CONST_TYPE;
extern const StaticString A_DELAY_BLOCK;
extern const StaticString A_DELAY_LENGTH;
extern const StaticString A_AND_BLOCK;
extern const StaticString A_NAND_BLOCK;
extern const StaticString A_OR_BLOCK;
extern const StaticString A_NOR_BLOCK;
extern const StaticString A_XOR_BLOCK;
extern const StaticString A_XNOR_BLOCK;
extern const StaticString A_NOT_BLOCK;
extern const StaticString A_CMP_EQ_BLOCK;
extern const StaticString A_CMP_NE_BLOCK;
extern const StaticString A_CMP_GE_BLOCK;
extern const StaticString A_CMP_LT_BLOCK;
extern const StaticString A_ADD_BLOCK;
extern const StaticString A_MULT_BLOCK;
extern const StaticString A_CAST_BLOCK;
extern const StaticString A_MUX_BLOCK;
extern const StaticString A_MUX_PORT_SELECT;
extern const StaticString A_SELECT_BLOCK;
extern const StaticString A_SELECT_PORT_DEFAULT_DATA;
extern const StaticString A_SELECT_PORTKEY_CTRL;
extern const StaticString A_SELECT_PORTKEY_DATA;
extern const StaticString A_DUAL_MEM_BLOCK;
extern const StaticString A_DUAL_MEM_PORT_DATA1;
extern const StaticString A_DUAL_MEM_PORT_ADDR1;
extern const StaticString A_DUAL_MEM_PORT_WRITE1_EN;
extern const StaticString A_DUAL_MEM_PORT_ADDR2;
extern const StaticString A_DUAL_MEM_PORT_WRITE2_EN;
extern const StaticString A_DUAL_MEM_PORT_DATA2;
extern const StaticString A_DUAL_MEM_WIRE_DATA1;
extern const StaticString A_DUAL_MEM_WIRE_DATA2;
extern const StaticString A_MINMAX_BLOCK;
extern const StaticString A_MINMAX_PORT_SELECT;
extern const StaticString A_ADD_SLOAD_BLOCK;
extern const StaticString A_ADD_SLOAD_PORT_LOAD_CTRL;
extern const StaticString A_ADD_SLOAD_PORT_LOAD_VALUE;
extern const StaticString A_ADDSUB_BLOCK;
extern const StaticString A_ADDSUB_PORT_SELECT;
extern const StaticString A_COMPARECTRL_BLOCK;
extern const StaticString A_COMPARE_PORT_SELECT;
extern const StaticString A_CORDIC_BLOCK;
extern const StaticString A_CORDIC_PORT_X;
extern const StaticString A_CORDIC_PORT_Y;
extern const StaticString A_CORDIC_PORT_ANGLE;
extern const StaticString A_CORDIC_PORT_MODE;
extern const StaticString A_CORDIC_WIRE_X;
extern const StaticString A_CORDIC_WIRE_Y;
extern const StaticString A_CORDIC_WIRE_ANGLE;
extern const StaticString A_ADDSUBFUSED_BLOCK;
extern const StaticString A_SINCOSFUSED_BLOCK;
extern const StaticString A_PRIM_WIRE_OUT;
extern const StaticString A_PRIM_WIRE_AUX;

}  // namespace fsdk
