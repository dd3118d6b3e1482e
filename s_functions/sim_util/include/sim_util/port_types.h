// Port data types as the simulation sees them.
//
// A Simulink data type of a simulated port is one of: boolean; fixed point
// up to 128 bits, a type of the fixed-point services; wide fixed point of
// 129 to 2080 bits, a custom type named by setWideTypeName (sfuncbase) of
// ceil(width / 32) 32-bit words; or a float precision of the precision
// dictionary (sim_util/float_precisions.h), the built-in single and double
// among them. PDataType says what the simulation needs of one: width,
// binary point, signedness, the boolean flag and the float precision.
//
// Simulink ids with a fixed meaning: 0 double, 1 single, 8 boolean,
// INVALID_DTYPE_ID (-10) when a registration fails.
//
// Errors for the user (a type wider than 2080 bits, a width below 1, an
// unsupported float type) are raised through FENBA_showErrorMessage as a
// FENBAException; isDataTypeSupported reports through the S-function's error
// status instead, as the propagation callbacks expect.
#pragma once

#include "simstruc.h"

#include <simulation/amath_types.h>

#include <string>

// The widest wide fixed-point type.
constexpr int kMaxWideTypeBits = 2080;

struct PDataType {
    // The description of the Simulink type `id` of S's model.
    PDataType(SimStruct* S, DTypeId id);
    // Fixed point, or boolean (then width 1, fraction 0, signed whatever
    // else is passed).
    PDataType(int width, int fractionBits, bool isSigned, bool isBoolean);
    // A float description of the precision.
    explicit PDataType(const simulation::VarFloatType* fpreci);

    // Makes the record a float description: width wE + wF + 1, fraction 0,
    // unsigned, not boolean.
    void init(const simulation::VarFloatType* fpreci);

    bool isFloat() const { return floatType != nullptr; }
    bool isSingle() const { return floatType == &simulation::SysSingleType::builtIn; }
    bool isDouble() const { return floatType == &simulation::SysDoubleType::builtIn; }
    // Whether the word's range is the signed one: a boolean holds 0 and 1
    // whatever its signed flag says.
    bool hasSignedRange() const { return isSigned && !isBoolean; }

    // The Simulink id of this description, registering the type when
    // needed: the precision's custom id for a float (INVALID_DTYPE_ID when
    // the model has none), 8 for boolean, else registerFixedPointType.
    DTypeId simulinkDataTypeId(SimStruct* S) const;

    int width = 0;
    int fractionBits = 0;
    bool isSigned = true;
    bool isBoolean = false;
    // width - fractionBits; for fixed point and boolean only.
    int integerBits = 0;
    // Owned by the precision dictionary (or a built-in); null unless float.
    const simulation::VarFloatType* floatType = nullptr;
};

// One port of a block.
class PPortInfo {
public:
    // Input (`input` true) or output `port` of S: its width, complexity and
    // data type.
    PPortInfo(SimStruct* S, int port, bool input);

    int vecWidth;
    // 2 for a complex port, else 1.
    int complexity;
    // In the description itself: a step reads it for every port.
    PDataType dataType;
    // Inputs: bits by which every value is multiplied (2^shift) before a
    // step, so that aligned inputs share one binary point; 0 unless a work
    // sets it.
    int inputShift = 0;
};

// The output type a block dialog asks for, filled completely by
// getDataTypeAndScale.
struct dataType_t {
    bool inherit = false;  // no type named: the callbacks derive it
    bool isBoolean = false;
    bool isSigned = true;
    bool keepOutputType = false;  // type mode 6
    const simulation::VarFloatType* floatType = nullptr;
    int width = 0;
    int fractionBits = 0;
    int modeFiveSet = 0;  // 1 for type mode 5 (full precision)
};

// Reads the dialog's output type from the type-mode parameter `modeIdx`
// (negative: none, as mode 0), the type parameter `typeIdx` and the scale
// parameter `scaleIdx` into `result`. Mode 7 reads the block parameter
// "floatPrecision". Errors: mode 0 with a type or scale that names no type,
// getTypeInfo's PARAMETER_NOT_ALLOWED for the "output type" (or its
// scale); COULD_NOT_CONVERT_TYPE_STRING_DATA, SPECIFY_UNSUPPORTED_FLOAT_TYPE
// {block, width, frac}.
void getDataTypeAndScale(SimStruct* S, int modeIdx, int typeIdx, int scaleIdx, dataType_t& result);
// The output type of dialog parameters `typeIdx` and `scaleIdx` (a type
// without a mode), as blocks that compute in fixed point take it. False
// when it is no fixed-point type, with `why` the refusal naming the block,
// the output type as given and what it takes.
bool getFixedPointOutputType(SimStruct* S, int typeIdx, int scaleIdx, dataType_t& result, std::string& why);

// The type a compiled port's data-type name describes, in `result` (width,
// fraction bits, signedness, boolean and float precision; inherit, the
// output-type keeping and the full-precision mark cleared):
//   "boolean"; "int<w>", "uint<w>"; "sfix<w>_En<f>", "ufix<w>_En<f>",
//   "sfix<w>_E<e>", "ufix<w>_E<e>" (e fraction bits below the point taken
//   as -e), "sfix<w>", "ufix<w>"; "INT_<w>", "UINT_<w>"; "SBF_<w>_<f>"
//   (signed, f fraction bits); "BIT" (one unsigned bit); the complex forms
//   "CXINT_<w>", "CXUINT_<w>", "CXFRAC_<w>_<f>" (the element's type);
//   "single", "double"; a wide name (setWideTypeName); a name of the float
//   precision dictionary.
// Numbers are decimal without sign (the width at least 1). 0 on success,
// 1 for a precision of the dictionary that cannot be generated (the result
// is filled), -2 for "auto", -1 for any other text (the result is left as
// it was).
int parseDataTypeName(const std::string& name, dataType_t& result);

// Whether a port of type `id` can be simulated; otherwise the S-function's
// error status says why and the result is false.
bool isDataTypeSupported(SimStruct* S, DTypeId id);

// A custom type of ceil(bitWidth / 32) 32-bit words (at most 2080 bits)
// whose zero is all clear; INVALID_DTYPE_ID when Simulink refuses it.
DTypeId registerWideType(SimStruct* S, const char* name, int bitWidth);
// Up to 128 bits a type of the fixed-point services, up to 2080 bits a wide
// type; wider is OUTPUT_BITWIDTH_EXCEEDED {block, width, limit} and below 1
// bit OUTPUT_BITWIDTH_NOT_POSITIVE {block, width}.
DTypeId registerFixedPointType(SimStruct* S, bool isSigned, int width, int fractionBits);
// 8 for boolean; for a float, 1 at 32 bits and 0 at any other width;
// otherwise registerFixedPointType.
DTypeId dataTypeIdFor(SimStruct* S, bool isBoolean, bool isFloat, bool isSigned, int width, int fractionBits);

// Whether two precisions (either may be null) match: both null, or both set
// and, by mode, any (mode <= 0), equal wE and wF (1), the same instance
// (otherwise).
bool sameFloatPrecision(const simulation::VarFloatType* a, const simulation::VarFloatType* b, int mode);
