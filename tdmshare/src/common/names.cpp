/*
 * Defines the attribute keys and values that the folder's code shares, each as one constant
 * holding its text. A constant is turned into a context's value with get(ctx), and nodes are then
 * tested by comparing such values, so the text and not the C++ name decides what matches. Changing
 * a text therefore changes the key for its readers and writers alike. A const at namespace scope
 * is local to its source unless an extern declaration came first, which is why the header must be
 * included here.
 */
#include <tdmshare/common/names.h>

namespace folder {

const fsdk::StaticString A_ADDER_UNIT_BLOCK("adderUnitBlock");
const fsdk::StaticString A_ADDER_UNIT_PORT_OPCODE("adderUnitPortOpcode");
const fsdk::StaticString A_MULTIPLY_UNIT_BLOCK("multiplyUnitBlock");
const fsdk::StaticString A_MULTIPLY_UNIT_INPUT0_TYPE("multiplyUnitInput0Type");
const fsdk::StaticString A_MULTIPLY_UNIT_INPUT1_TYPE("multiplyUnitInput1Type");
const fsdk::StaticString A_DBLCAST_UNIT_BLOCK("dblCastUnitBlock");
const fsdk::StaticString A_DBLCAST_UNIT_PRE_TYPE("dblCastUnitPreType");
const fsdk::StaticString A_DBLCAST_UNIT_POST_TYPE("dblCastUnitPostType");
const fsdk::StaticString A_DBLCAST_UNIT_CLIP_TYPE("dblCastUnitClipType");
const fsdk::StaticString A_WIDE_LUT_UNIT_BLOCK("wideLutUnitBlock");
const fsdk::StaticString A_WIDE_LUT_INPUT_TYPE("wideLutInputType");
const fsdk::StaticString A_SENSITIVE_UNIT_BLOCK("sensitiveUnitBlock");
// This text merely extends that of A_SENSITIVE_UNIT_BLOCK; values are compared whole, so the
// shared beginning does not make them match.
const fsdk::StaticString A_SENSITIVE_UNIT_BLOCK_TYPE("sensitiveUnitBlockType");
const fsdk::StaticString A_SENSITIVE_UNIT_PORT_KEY("sensitiveUnitPortKey");
const fsdk::StaticString A_SENSITIVE_UNIT_WIRE_KEY("sensitiveUnitWireKey");
const fsdk::StaticString A_WIDE_UNIT_OUTPUT_TYPE("wideUnitOutputType");

const fsdk::StaticString A_LATENCY_OF_BLOCK("latencyOfBlock");
const fsdk::StaticString A_REC_VECTOR_WIDTHS("recVectorWidths");

const fsdk::StaticString A_MBITS_PASS_FILENAME_OUT("mbitsPassFilenameOut");
const fsdk::StaticString A_MBITS_PASS_PERFORM_GENERATION("mbitsPassPerformGeneration");
const fsdk::StaticString A_MBITS_PASS_MBITS_GENERATION_SCOPE("mbitsPassMbitsGenerationScope");
// This text and the next begin with "mbitsPerform", not "mbitsPass" like their neighbours, so a
// search by prefix misses them.
const fsdk::StaticString A_MBITS_PERFORM_PER_MODEL("mbitsPerformPerModel");
const fsdk::StaticString A_MBITS_PERFORM_GLOBALLY("mbitsPerformGlobally");
const fsdk::StaticString A_MBITS_PASS_GENERATE_FOR_MODEL("mbitsPassGenerateForModel");
const fsdk::StaticString A_MBITS_PASS_GENERATE_TYPE_MAPPING("mbitsPassGenerateTypeMapping");

const fsdk::StaticString A_SPLIT_DELAY_OPERATION("splitDelayOperation");
const fsdk::StaticString A_SPLIT_DELAY_WRITE("splitDelayWrite");
const fsdk::StaticString A_SPLIT_DELAY_READ("splitDelayRead");

}  // namespace folder
