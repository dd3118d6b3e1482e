// The primitive types of the block set: one declarative table that names
// every primitive block, gives it its number, and says how a block of it
// becomes part of the block tree and of a design. The lookup of a block's
// type from its name, the primitive blocks of the tree and the design
// builder all read this one table.
//
// Names: a primitive block carries its type name as its first dialog
// parameter (and in the block table); the multi-function blocks carry their
// group's name there and the member's name in their "functionExpr"
// parameter. Names match exactly (case-sensitive).
//
// Numbers are fixed: stored models, the primitive S-function's work factory
// and its tables of rules use them. 0 is no primitive; 39 and 111 are
// reserved and never given out.
#pragma once

#include <string>
#include <vector>

namespace fsdk {
class StaticString;
}
struct SimStruct_tag;
typedef struct SimStruct_tag SimStruct;

enum PRIM_TYPE : int {
    P_INVALID = 0,
    P_ADD = 1,
    P_SUB = 2,
    P_ADDSUB = 3,
    P_MULT = 4,
    P_CONSTMULT = 5,
    P_SCALARPRODUCT = 6,
    P_NEG = 7,
    P_CMPGE = 8,
    P_CMPLT = 9,
    P_CMPEQ = 10,
    P_CMPNE = 11,
    P_MUX = 12,
    P_AND = 13,
    P_OR = 14,
    P_NAND = 15,
    P_NOR = 16,
    P_NOT = 17,
    P_XOR = 18,
    P_XNOR = 19,
    P_RSHIFT = 20,
    P_BITEXTRACT = 21,
    P_CHOOSEBITS = 22,
    P_BITCOMBINE = 23,
    P_CONVERT = 24,
    P_DELAY = 25,
    P_RECIPROCAL = 26,
    P_SYNTHINFO = 27,  // subsystem settings; no signal
    P_DUALMEM = 28,
    P_MINIMUM = 29,
    P_MAXIMUM = 30,
    P_ABS = 31,
    P_SATURATE = 32,
    P_MINMAXCTRL = 33,
    P_CMPCTRL = 34,
    P_LUT = 35,
    P_CHANNELIN = 36,
    P_CHANNELOUT = 37,
    P_CONST = 38,
    P_SELECTOR = 40,
    P_SEQUENCER = 41,
    P_GPIN = 42,
    P_ADDSLOAD = 43,
    P_LSHIFT = 44,
    P_SAMPLEDELAY = 45,
    P_COUNTER = 46,
    P_GPOUT = 47,
    P_COUNTLEADING = 48,
    P_ADDSLOADVALID = 49,
    P_CORDIC = 50,
    P_BITREVERSE = 51,
    P_ADD_ALT = 52,
    P_CONJUGATE = 53,
    P_DEMUX = 54,
    P_FIFO = 55,
    P_NESTEDLOOPS = 56,
    P_FORLOOPA = 57,
    P_FORLOOPB = 58,
    P_FORLOOP = 59,  // the for-loop array block
    P_RECIPSQRT = 60,
    P_LOG = 61,
    P_EXP = 62,
    P_DIV = 63,
    P_SIN = 64,
    P_COS = 65,
    P_TAN = 66,
    P_COT = 67,
    P_SINPI = 68,
    P_COSPI = 69,
    P_TANPI = 70,
    P_COTPI = 71,
    P_ACOSPI = 72,
    P_ASINPI = 73,
    P_ATANPI = 74,
    P_CBRT = 75,
    P_RINT = 76,
    P_ROUND = 77,
    P_HYPOT = 78,
    P_HYPOT3D = 79,
    P_ATAN2 = 80,
    P_DIM = 81,
    P_SINCOS = 82,
    P_SINCOSPI = 83,
    P_ADDSUBFUSED = 84,
    P_FLOOR = 85,
    P_CEIL = 86,
    P_MOD = 87,
    P_SQRT = 88,
    P_MAGMIN = 89,
    P_MAGMAX = 90,
    P_EXP2 = 91,
    P_EXP10 = 92,
    P_LOG2 = 93,
    P_LOG10 = 94,
    P_EXPM1 = 95,
    P_LOG1P = 96,
    P_POW = 97,
    P_POWR = 98,
    P_FRAC = 99,
    P_FLOATMULTACC = 100,
    P_FLOATACC = 101,
    P_ASIN = 102,
    P_ACOS = 103,
    P_ATAN = 104,
    P_POLYNOMIAL = 105,
    P_LDEXP = 106,
    P_ILOGB = 107,
    P_ACCUMULATOR = 108,
    P_FLOATCLASSIFIER = 109,
    P_WRAP = 110,
    P_LOADABLECOUNTER = 112,
    P_CONST_ALT = 113,
    P_STALLBOUNDARY0 = 114,
    P_STALLBOUNDARY1 = 115,
    P_END = 116,
};

// How the tree names a primitive block's ports (the names the block's
// dialog and the wiring use); kinds without names get unnamed ports, one per
// compiled port.
enum class PrimPortNaming {
    Unnamed,
    Adder,          // "d0" ... "d{n-1}" from nInputs; "q"
    TwoInputs,      // "a", "b"; "q"
    OneInput,       // "a"; "q"
    Mux,            // "s", then "d0" ... from the first element of value; "q"
    Channel,        // [packet begin,] "dv", "dc"; [packet begin,] "qv", "qc"
    Source,         // no inputs; "q"
    Selector,       // "d", then "0", "a", "1", "b", ...; "q", "v"
    AddSLoad,       // "a", "b", "s", "v"; "q"
    AddSLoadValid,  // "a", "b", "l", "v", "i", "o"; "q", "c"
    ChannelDemux,   // "q", "v", "c"; none
};

// What the tree reads from a primitive block's parameters when it is made.
enum class PrimParams {
    None,
    AdderInputs,    // nInputs and the array value (value[0] == nInputs)
    MuxInputs,      // the array value (value[0] inputs)
    Matrix,         // the matrix of "Value"
    ChannelMatrix,  // the channel checks and packet begin, then "Value"
    SelectorPairs,  // value: the number of pairs, 0 to 26
    CountMode,      // value: "Count Leading Zeroes", "... Ones", "... Digits"
    ChannelSelect,  // value (channel count) and shift_vec
    FifoSettings,   // the array value with its dimensions; 3 or 4 columns
    Polynomial,     // the coefficient matrix "Value" and banks, its count of
                    // banks
    Value,          // the array value: delay lengths, constant values, bit
                    // positions, counter settings
    SynthSettings,  // the holding subsystem's generation settings
};

// How a primitive block's ports and wires are keyed in a design, in
// Simulink port order.
enum class PrimKeys {
    None,         // no design block of its own: an unsupported block
    Operands,     // inputs 0, 1, ...; outputs primWireOut, primWireAux
    Cast,         // input 0; outputs primWireOut, castWireClip
    Enable,       // the enable; primWireOut
    LoadCounter,  // enable, load, initial, step, limit; primWireOut
    Loop,         // go, limit, enable; valid, value, first, last
    Signals,      // inputs 0, 1, ...; outputs 0, 1, ...: wire k carries input k
    SelectFirst,  // the kind's select key, then operands 0, 1, ...
    AddSLoad,     // 0, 1, load control, load value
    Shift,        // 0, barrel shift amount
    Channel,      // [packet begin,] valid, channel, then data 0, 1, ...
    DualMem,      // data 1, address 1, write enable 1, address 2, write enable 2, data 2
    Selector,     // default data, then (control, k) and (data, k) in turn
    Cordic,       // x, y, angle, mode; x, y, angle
    Lut,          // address; primWireOut
    Fifo,         // write enable, data, read acknowledge, flush; valid, data, low, high
    Accumulator,  // inputs 0, 1; primWireOut, input overflow, input underflow, overflow
    FloatClass,   // input 0; zero, sign, infinity, not-a-number
    Demux,        // data, valid, channel; output k by the channel it selects
};

// Checks a primitive block's dialog before its simulation work is made, so
// that what the user set is reported as an error, never met as a failed
// check of the work. Called inside a callback of the block's S-function; a
// problem is raised as a FENBAException, which ends the check.
using PrimValidator = void (*)(SimStruct* S);

// The delays' check (both delay kinds). Dialog parameter 10 holds the delay
// lengths: one for all elements of output 0, or one per element; lengths
// are truncated toward zero. In this order:
//   a single length that is negative    NEGATIVE_SAMPLEDELAY_LENGTH "block"
//   not one length per element          SAMPDELAY_VECTOR_INIT_MISMATCH
//                                       "block", "vecsize", "initlen"
//   "flexible" set, and the model has
//   no control object                   MINIMUM_DELAY_WITHOUT_CONTROL "block"
//   a negative length of several        NEGATIVE_SAMPLEDELAY_LENGTH "block"
// A parameter 10 that holds no numbers: TYPE_UNSUPPORTED_ARRAY_INITIALIZE.
void validateSampleDelay(SimStruct* S);

struct PrimTypeInfo {
    PRIM_TYPE type;
    const char* enumName;  // "P_ADD"
    const char* name;      // the block set's name, "Add"
    const char* group;     // the multi-function group it belongs to, or nullptr
    PrimPortNaming naming;
    PrimParams params;
    // The design's block type; nullptr when the design has none for it.
    const fsdk::StaticString* designType;
    PrimKeys keys;
    const fsdk::StaticString* selectKey;  // SelectFirst: the select input's key
    // The parameter the output port's type goes to, and the one the block's
    // value goes to; nullptr when the kind has none.
    const fsdk::StaticString* typeAttribute;
    const fsdk::StaticString* valueAttribute;
    // The dialog check of the kind's blocks; nullptr when they have none.
    PrimValidator validator;
};

// Whether a block of the kind becomes hardware of its own: a design block,
// for the first for-loop controller the logic of its flags, for a stall
// boundary its constant flag and its data passed on. Settings primitives
// (SynthInfo) carry no signal and are no hardware either.
bool generatesHardware(const PrimTypeInfo& info);

// Every primitive type, in number order.
const std::vector<PrimTypeInfo>& primTypeTable();
// The entry of a type; nullptr for a number that names none.
const PrimTypeInfo* primTypeInfo(int type);

// Whether the kind's output 0 is a number at the scale of its operands
// (their common binary point once aligned): sums, differences, negations,
// absolute values, minima and maxima, clamps, selections and delays. The
// type Simulink compiled for that output holds the number as a value,
// rounded down to the type's binary point and wrapped into its width, in
// simulation and in the generated hardware alike.
bool isScaledValueKind(PRIM_TYPE type);

// The type of a block type name (a member name, never a group name);
// P_INVALID when no primitive has that name.
PRIM_TYPE LookupBlockType(const std::string& name);
// Whether the name is a multi-function group's name, whose member is then
// named by the block's "functionExpr" parameter.
bool isMultiFunctionBlock(const std::string& name);
