// Design-wide attribute names: settings of designs and models, the kinds of
// the core structural blocks with the keys of their ports, wires and
// parameters, and the enumerated values those take. Stored designs and dumps
// hold these literals, so they never change (misspellings included).
#pragma once

#include "fsdk/staticstring.h"

namespace fsdk {

// Design-level generation settings, written by the control block.
extern const StaticString A_DESIGN_GENERATOR;
extern const StaticString A_GENERATE_OUTPUT_PATH;
extern const StaticString A_GENERATE_ABSOLUTE_OUTPUT_PATH;
extern const StaticString A_GENERATE_SUB_PATH;
extern const StaticString A_GENERATE_LANGUAGE;

// Synthesis settings and their values. A model carrying A_SYNTH_OUTPUT_MODE
// (with any value) is a root of generation.
extern const StaticString A_SYNTH_OUTPUT_MODE;
extern const StaticString A_SYNTH_OUTPUT_HDL_ROOT;
extern const StaticString A_SYNTH_OUTPUT_INTERNAL_ROOT;
extern const StaticString A_SYNTH_OUTPUT_STANDALONE_ROOT;
extern const StaticString A_SYNTH_CLOCK_NAME;
extern const StaticString A_SYNTH_CLOCK_FREQ;
extern const StaticString A_SYNTH_CLOCK_MARGIN;
extern const StaticString A_SYNTH_RESET_NAME;
extern const StaticString A_SYNTH_RESET_ACTIVE_MODE;
extern const StaticString A_SYNTH_RESET_ACTIVE_HIGH;
extern const StaticString A_SYNTH_RESET_ACTIVE_LOW;
extern const StaticString A_SYNTH_BUS_ADDR_WIDTH;
extern const StaticString A_SYNTH_BUS_DATA_WIDTH;
extern const StaticString A_SYNTH_BUS_ENDIAN_MODE;
extern const StaticString A_SYNTH_BUS_ENDIAN_BIG;
extern const StaticString A_SYNTH_BUS_ENDIAN_LITTLE;
extern const StaticString A_SYNTH_BUS_CLOCK_MODE;
extern const StaticString A_SYNTH_BUS_CLOCK_SYS;
extern const StaticString A_SYNTH_BUS_CLOCK_SYNCH;
extern const StaticString A_SYNTH_BUS_CLOCK_ASYNCH;
extern const StaticString A_SYNTH_BUS_FREQ;
extern const StaticString A_SYNTH_BUS_BURST_COUNT_WIDTH;
extern const StaticString A_SYNTH_DELAY_RAM_THRESHOLD;
extern const StaticString A_SYNTH_MEM_MEDIUM_THRESHOLD;
extern const StaticString A_SYNTH_MEM_LARGE_THRESHOLD;
extern const StaticString A_SYNTH_DSP_HARDWARE_THRESHOLD;
extern const StaticString A_SYNTH_DEVICE_FAMILY;
// The A_SYNTH_DEVICE_FAMILY texts of the families with hard floating point.
extern const StaticString A_DEVICE_FAMILY_QUORIN_10;
extern const StaticString A_DEVICE_FAMILY_OPALON_10;
extern const StaticString A_DEVICE_FAMILY_OPALON_10_EARLY_ACCESS;
extern const StaticString A_SYNTH_DEVICE_SUBFAMILY;
extern const StaticString A_SYNTH_DEVICE_PART;
extern const StaticString A_SYNTH_DEVICE_SPEED_GRADE;
extern const StaticString A_SYNTH_DEVICE_INITIALISE_MEMORIES;
extern const StaticString A_SYNTH_CIRCUIT_TIMED;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_VALUE;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_MODE;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_GE;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_GT;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_EQ;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_LT;
extern const StaticString A_SYNTH_LATENCY_CONSTRAINT_LE;
extern const StaticString A_SYNTH_BIT_ACCURATE;
extern const StaticString A_SYNTH_CYCLE_ACCURATE;
extern const StaticString A_SYNTH_GENERATE_HDL;
extern const StaticString A_SYNTH_GENERATE_ATB;
extern const StaticString A_SYNTH_ATB_CHANNEL_MISMATCH;
extern const StaticString A_SYNTH_ATB_GPIO_MISMATCH;
extern const StaticString A_SYNTH_ATB_MODE_ERROR;
extern const StaticString A_SYNTH_ATB_MODE_WARNING;
extern const StaticString A_SYNTH_ATB_EXPORT_DEVICE_OUTPUT;
extern const StaticString A_SYNTH_ATB_FLOAT_THRESHOLD;
extern const StaticString A_SYNTH_ATB_FLOAT_ZERO_THRESHOLD;
extern const StaticString A_SYNTH_ENTITY_PREFIX;
extern const StaticString A_SYNTH_FORCE_ROUTING_COEFF;
extern const StaticString A_SYNTH_SCHEDULE_TIER;

// Folding settings, read by the folder and the generation driver.
extern const StaticString A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD;
extern const StaticString A_FOLDING_IS_HIER_TOPLEVEL;
extern const StaticString A_FOLDING_IS_ENABLED_BELOW;
extern const StaticString A_FOLDING_FOLDING_FACTOR;
extern const StaticString A_FOLDING_SAMPLE_RATE;
extern const StaticString A_FOLDING_NUM_CHANNELS;
extern const StaticString A_FOLDING_MAX_LATENCY;
extern const StaticString A_FOLDING_INPUT_FORMAT;
extern const StaticString A_FOLDING_OUTPUT_FORMAT;
extern const StaticString A_FOLDING_LATCH_OUTPUTS;
extern const StaticString A_FOLDING_ORIGINAL_RATE;
extern const StaticString A_FOLDING_GEN_SYS_FILENAME;
extern const StaticString A_FOLDING_HAS_IDLE_STATE;
extern const StaticString A_FOLDING_PAD_INPUTS;
extern const StaticString A_FOLDING_USING_EXTERNAL_FLOW;
extern const StaticString A_FOLDING_LATENCY;

// Model flags and the Simulink origin of a model.
extern const StaticString A_HAS_BOOLEAN_TYPE;
extern const StaticString A_HAS_BOOLEAN_TYPES_TUPLE;
extern const StaticString A_SIMULINK_PATH;
extern const StaticString A_SIMULINK_EXTRA_CACHE_KEYS;
extern const StaticString A_SIMULINK_HAS_DEVICE_BLOCK;
extern const StaticString A_SIMULINK_HAS_ENHPREC_BLOCK;

// Boolean words: a flag is set only when it holds the interned A_TRUE.
extern const StaticString A_TRUE;
extern const StaticString A_FALSE;

// Rolled vector and complex constants.
extern const StaticString A_VECTOR_ROLL_TAG;
extern const StaticString A_COMPLEX_ROLL_TAG;

// Type values: class names and the complex, vector and aggregate wrappers.
extern const StaticString A_TYPE_SFLOAT;
extern const StaticString A_TYPE_SFLOAT_IEEE;
extern const StaticString A_TYPE_SFLOAT_FPLIB;
extern const StaticString A_TYPE_SFIXED;
extern const StaticString A_TYPE_UFIXED;
extern const StaticString A_TYPE_COMPLEX;
extern const StaticString A_TYPE_VECTOR;
extern const StaticString A_TYPE_AGGREGATE;

// A model reference: the block stands for the model its "modelNode" names.
extern const StaticString A_MODEL_BLOCK;
extern const StaticString A_MODEL_NODE;

// Blocks the kit does not model; their port and wire types are parameters
// keyed by (A_UNSUPPORTED_PORTKEY, key) and (A_UNSUPPORTED_WIREKEY, name).
extern const StaticString A_UNSUPPORTED_BLOCK;
extern const StaticString A_UNSUPPORTED_PORTKEY;
extern const StaticString A_UNSUPPORTED_WIREKEY;

// Model boundary.
extern const StaticString A_INPUT_BLOCK;
extern const StaticString A_OUTPUT_BLOCK;
extern const StaticString A_OUTPUT_READY_PORT_NAME;
extern const StaticString A_CORRIDOR_IFACE_ROLE;
extern const StaticString A_TERMINAL_BLOCK;

// Signal routing by tag.
extern const StaticString A_FROM_BLOCK;
extern const StaticString A_FROM_WIRE_OUT;
extern const StaticString A_GOTO_BLOCK;
extern const StaticString A_GOTO_PORT_IN;
extern const StaticString A_GOTO_TAG;
extern const StaticString A_GOTO_TAG_TYPE;
extern const StaticString A_GOTO_TAG_TYPE_LOCAL;
extern const StaticString A_GOTO_TAG_TYPE_SCOPED;
extern const StaticString A_GOTO_TAG_TYPE_GLOBAL;
extern const StaticString A_GOTO_TAG_TYPE_BUS;

// Type pins.
extern const StaticString A_TYPE_PIN_BLOCK;
extern const StaticString A_TYPE_PIN_TYPE;
extern const StaticString A_TYPE_PIN_PORT_TYPES;

// Vector packing blocks.
extern const StaticString A_VPACK_BLOCK;
extern const StaticString A_VPACK_WIRE_OUT;
extern const StaticString A_VUNPACK_BLOCK;
extern const StaticString A_VUNPACK_PORT_IN;
extern const StaticString A_VCONCAT_BLOCK;
extern const StaticString A_VCONCAT_WIRE_OUT;
extern const StaticString A_VSPLIT_BLOCK;
extern const StaticString A_VSPLIT_LAYOUT;
extern const StaticString A_VSPLIT_PORT_IN;
extern const StaticString A_VSELECTOR_BLOCK;
extern const StaticString A_VSELECTOR_INDICIES;
extern const StaticString A_VSELECTOR_PORT_IN;
extern const StaticString A_VSELECTOR_WIRE_OUT;

// Complex packing blocks.
extern const StaticString A_CPACK_BLOCK;
extern const StaticString A_CPACK_PORT_REAL;
extern const StaticString A_CPACK_PORT_IMAG;
extern const StaticString A_CPACK_WIRE_OUT;
extern const StaticString A_CUNPACK_BLOCK;
extern const StaticString A_CUNPACK_PORT_IN;
extern const StaticString A_CUNPACK_WIRE_REAL;
extern const StaticString A_CUNPACK_WIRE_IMAG;

// Aggregate packing blocks.
extern const StaticString A_APACK_BLOCK;
extern const StaticString A_APACK_WIRE_OUT;
extern const StaticString A_AUNPACK_BLOCK;
extern const StaticString A_AUNPACK_PORT_IN;

// Scheduling and pass-through boundaries.
extern const StaticString A_UNSCHED_BLOCK;
extern const StaticString A_BOUNDARY_BLOCK;
extern const StaticString A_LATENCY_PLACEHOLDER_BLOCK;
extern const StaticString A_LATENCY_PLACEHOLDER_VALUE;

// Hidden interfaces.
extern const StaticString A_HIDDEN_IFACE_BLOCK;
extern const StaticString A_HIDDEN_IFACE_TYPE_KEY_PORT;
extern const StaticString A_HIDDEN_IFACE_TYPE_KEY_WIRE;

// External (imported HDL) interfaces.
extern const StaticString A_EXT_IFACE_BLOCK;
extern const StaticString A_EXT_IFACE_FILE;
extern const StaticString A_EXT_IFACE_FILE_COPY;
extern const StaticString A_EXT_IFACE_ENTITY;
extern const StaticString A_EXT_IFACE_LATENCY;
extern const StaticString A_EXT_IFACE_CLOCK_NAME;
extern const StaticString A_EXT_IFACE_RESET_NAME;
extern const StaticString A_EXT_IFACE_PARAM_KEY;
extern const StaticString A_EXT_IFACE_TYPE_KEY_PORT;
extern const StaticString A_EXT_IFACE_TYPE_KEY_WIRE;
extern const StaticString A_EXT_IFACE_BOOLEAN_DECL_PORTS;
extern const StaticString A_EXT_IFACE_BOOLEAN_DECL_WIRES;
extern const StaticString A_EXT_IFACE_LANGUAGE;
extern const StaticString A_EXT_IFACE_LANGUAGE_VHDL;
extern const StaticString A_EXT_IFACE_LANGUAGE_VERILOG;
extern const StaticString A_EXT_IFACE_LANGUAGE_SYS_VERILOG;

// Streaming control signals shared by many block kinds.
extern const StaticString A_PORT_ENABLE;
extern const StaticString A_PORT_VALID;
extern const StaticString A_PORT_CHANNEL;
extern const StaticString A_PORT_PACKET_BEGIN;
extern const StaticString A_WIRE_VALID;
extern const StaticString A_WIRE_CHANNEL;
extern const StaticString A_WIRE_PACKET_BEGIN;

// HDL type names.
extern const StaticString A_HDLTYPE_SIGNED;
extern const StaticString A_HDLTYPE_UNSIGNED;
extern const StaticString A_HDLTYPE_VECTOR_UNSIGNED;
extern const StaticString A_HDLTYPE_VECTOR_SIGNED;
extern const StaticString A_HDLTYPE_BIT;
extern const StaticString A_HDLTYPE_UNSIGNED_LITERAL;
extern const StaticString A_HDLTYPE_SIGNED_LITERAL;
extern const StaticString A_HDLTYPE_BIT_LITERAL;
extern const StaticString A_HDLTYPE_STRING;
extern const StaticString A_HDLTYPE_BOOLEAN;
extern const StaticString A_HDLTYPE_BOOLEAN_LITERAL;

// Rounding and saturation modes of primitive blocks. The unbiased rounding
// literal is misspelt in stored designs and must stay so.
extern const StaticString A_ROUNDING_TRUNC;
extern const StaticString A_ROUNDING_BIASED;
extern const StaticString A_ROUNDING_UNBIASED;
extern const StaticString A_SATURATE_NONE;
extern const StaticString A_SATURATE_ASYM;
extern const StaticString A_SATURATE_SYM;

}  // namespace fsdk
