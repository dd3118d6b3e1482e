// The folder's attribute keys: read and written on blocks, models and the
// design by the folding passes, the operation graph and the design-script
// export. Each is built from its text when the library loads; the kit
// interns the text per context on first use.
#pragma once

#include <fsdk/staticstring.h>

namespace folder {

// The unit blocks that widening and mapping put in place of the design's
// primitives, and their parameters.
extern const fsdk::StaticString A_ADDER_UNIT_BLOCK;
extern const fsdk::StaticString A_ADDER_UNIT_PORT_OPCODE;
extern const fsdk::StaticString A_MULTIPLY_UNIT_BLOCK;
extern const fsdk::StaticString A_MULTIPLY_UNIT_INPUT0_TYPE;
extern const fsdk::StaticString A_MULTIPLY_UNIT_INPUT1_TYPE;
extern const fsdk::StaticString A_DBLCAST_UNIT_BLOCK;
extern const fsdk::StaticString A_DBLCAST_UNIT_PRE_TYPE;
extern const fsdk::StaticString A_DBLCAST_UNIT_POST_TYPE;
extern const fsdk::StaticString A_DBLCAST_UNIT_CLIP_TYPE;
extern const fsdk::StaticString A_WIDE_LUT_UNIT_BLOCK;
extern const fsdk::StaticString A_WIDE_LUT_INPUT_TYPE;
extern const fsdk::StaticString A_SENSITIVE_UNIT_BLOCK;
extern const fsdk::StaticString A_SENSITIVE_UNIT_BLOCK_TYPE;
extern const fsdk::StaticString A_SENSITIVE_UNIT_PORT_KEY;
extern const fsdk::StaticString A_SENSITIVE_UNIT_WIRE_KEY;
extern const fsdk::StaticString A_WIDE_UNIT_OUTPUT_TYPE;

// Recorded by the preparation, read by the operation graph and the script.
extern const fsdk::StaticString A_LATENCY_OF_BLOCK;
extern const fsdk::StaticString A_REC_VECTOR_WIDTHS;

// The design-script export: design and model attributes.
extern const fsdk::StaticString A_MBITS_PASS_FILENAME_OUT;
extern const fsdk::StaticString A_MBITS_PASS_PERFORM_GENERATION;
extern const fsdk::StaticString A_MBITS_PASS_MBITS_GENERATION_SCOPE;
extern const fsdk::StaticString A_MBITS_PERFORM_PER_MODEL;
extern const fsdk::StaticString A_MBITS_PERFORM_GLOBALLY;
extern const fsdk::StaticString A_MBITS_PASS_GENERATE_FOR_MODEL;
extern const fsdk::StaticString A_MBITS_PASS_GENERATE_TYPE_MAPPING;

// Private to the library: the operation types made by the sample-delay
// splitter carry A_SPLIT_DELAY_OPERATION with one of the two values.
extern const fsdk::StaticString A_SPLIT_DELAY_OPERATION;
extern const fsdk::StaticString A_SPLIT_DELAY_WRITE;
extern const fsdk::StaticString A_SPLIT_DELAY_READ;

}  // namespace folder
