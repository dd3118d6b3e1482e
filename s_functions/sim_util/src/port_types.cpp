// Port data types: descriptions of Simulink types, the dialog's output
// type, type support and the registration of fixed-point and wide types.
#include "sim_util/port_types.h"

#include "sim_util/float_precisions.h"

#include "check.h"

#include "fixedpoint.h"

#include <sfuncbase/params.h>
#include <unitcore/messages.h>

#include <fsdk/types.h>

#include <string>

using simulation::VarFloatType;

namespace {

// The dialog's type modes (sfuncbase getTypeMode).
enum TypeMode { kExplicit = 0, kSingle = 1, kDouble = 2, kBoolean = 3, kFullPrecision = 5, kKeep = 6, kNamed = 7 };

// An index outside the block's parameters, -1 included, gives null, so ssGetSFcnParam is not
// called with it.
const mxArray* dialogParam(SimStruct* S, int index) {
    return index >= 0 && index < ssGetSFcnParamsCount(S) ? ssGetSFcnParam(S, index) : nullptr;
}

// The precision of a float type that getTypeInfo described.
const VarFloatType* precisionOf(const fsdk::NumTypeSpec& type, SimStruct* S) {
    const int width = type.floatBits();
    // The IEEE types must resolve to the built-in objects. The width search would miss these and
    // return float32_m23 or float64_m52, which have the same widths but are separate types to
    // Simulink.
    if (type.isFloatIEEE()) return PFloatPrecisionDict::lookupName(width == 32 ? "s" : "d");
    const VarFloatType* found = PFloatPrecisionDict::instance().findByWidth(width, type.significandWidth());
    // Only formats already in the dictionary are accepted; any other pair of widths is reported
    // with the block's path.
    if (!found)
        FENBA_showErrorMessage("SPECIFY_UNSUPPORTED_FLOAT_TYPE", {{"block", ssGetPath(S)},
                                                                  {"width", std::to_string(width)},
                                                                  {"frac", std::to_string(type.significandWidth())}});
    return found;
}

// The precision the block parameter "floatPrecision" names.
const VarFloatType* namedPrecision(SimStruct* S) {
    const mexhost::ArrayPtr value = getParamFromPath(ssGetPath(S), "floatPrecision");
    // A missing parameter, one that is not text and a failed conversion all end as null and share
    // one message.
    char* text = value && mxIsChar(value.get()) ? mxArrayToString(value.get()) : nullptr;
    if (!text) FENBA_showErrorMessage("COULD_NOT_CONVERT_TYPE_STRING_DATA");
    const std::string name(text);
    // The string belongs to the caller of mxArrayToString. It is freed once copied, before the
    // check below can leave the function.
    mxFree(text);
    const VarFloatType* fpreci = PFloatPrecisionDict::lookupName(name.c_str());
    SIM_UTIL_CHECK(fpreci != NULL);
    return fpreci;
}

}  // namespace

// ---------------------------------------------------------------- PDataType

PDataType::PDataType(SimStruct* S, DTypeId id) {
    const char* constTypeName = ssGetDataTypeName(S, id);
    SIM_UTIL_CHECK(constTypeName != NULL);
    const std::string name(constTypeName);
    bool wideSigned = false;
    int wideWidth = 0, wideFraction = 0;
    // The order matters: wide and dictionary float types are custom types recognized by their
    // names, and the fixed-point queries of the last branch are left for what neither name lookup
    // knows.
    if (id == SS_BOOLEAN) {
        *this = PDataType(1, 0, true, true);
    } else if (getWideTypeInfo(name, &wideSigned, &wideWidth, &wideFraction)) {
        *this = PDataType(wideWidth, wideFraction, wideSigned, false);
    } else if (const VarFloatType* fpreci = PFloatPrecisionDict::instance().findByName(name)) {
        // This covers double and single too, as findByName knows the built-ins.
        init(fpreci);
    } else {
        *this = PDataType(ssGetDataTypeFxpWordLength(S, id), ssGetDataTypeFractionLength(S, id),
                          ssGetDataTypeFxpIsSigned(S, id) != 0, false);
    }
}

// A boolean overrides the other arguments: one bit, no fraction, marked signed. The integer bits
// are computed from the members, not the arguments, so width and fractionBits must be declared
// before integerBits. A width of 16 with 8 fraction bits leaves 8; with -3 it gives 19, since the
// binary point then lies below the lowest stored bit.
PDataType::PDataType(int width_, int fractionBits_, bool isSigned_, bool isBoolean_)
    : width(isBoolean_ ? 1 : width_),
      fractionBits(isBoolean_ ? 0 : fractionBits_),
      isSigned(isBoolean_ || isSigned_),
      isBoolean(isBoolean_),
      integerBits(width - fractionBits) {}

PDataType::PDataType(const VarFloatType* fpreci) { init(fpreci); }

// For a float, width is the total storage width, while the fraction and integer bits are zero and
// say nothing about the format. Exponent and significand have to be read from floatType.
void PDataType::init(const VarFloatType* fpreci) {
    SIM_UTIL_CHECK(fpreci != NULL);
    width = fpreci->getW();
    fractionBits = 0;
    isSigned = false;
    isBoolean = false;
    integerBits = 0;
    floatType = fpreci;
}

// Floats are only looked up by name, so a dictionary precision must have been registered with the
// model before (initFloatPrecisions). Fixed-point types are registered here on demand, which can
// raise the width errors of registerFixedPointType.
DTypeId PDataType::simulinkDataTypeId(SimStruct* S) const {
    if (isFloat()) return ssGetDataTypeId(S, floatType->getName().c_str());
    if (isBoolean) return SS_BOOLEAN;
    return registerFixedPointType(S, isSigned, width, fractionBits);
}

// ---------------------------------------------------------------- PPortInfo

PPortInfo::PPortInfo(SimStruct* S, int port, bool input)
    : vecWidth(input ? ssGetInputPortWidth(S, port) : ssGetOutputPortWidth(S, port)),
      complexity((input ? ssGetInputPortComplexSignal(S, port) : ssGetOutputPortComplexSignal(S, port)) == COMPLEX_YES
                     ? 2
                     : 1),
      dataType(S, input ? ssGetInputPortDataType(S, port) : ssGetOutputPortDataType(S, port)) {}

// ---------------------------------------------------------------- the dialog's type

void getDataTypeAndScale(SimStruct* S, int modeIdx, int typeIdx, int scaleIdx, dataType_t& result) {
    // Starting from a fresh value lets each case set only the fields that differ from the
    // defaults, whatever the caller passed in.
    result = dataType_t();
    // A negative mode index stands for a dialog without a mode parameter: its type is always given
    // explicitly.
    const int mode = modeIdx >= 0 ? getTypeMode(dialogParam(S, modeIdx)) : kExplicit;
    switch (mode) {
        case kExplicit: {
            const fsdk::NumTypeSpec type =
                getTypeInfo(dialogParam(S, typeIdx), dialogParam(S, scaleIdx), ssGetPath(S), "output type");
            if (type.isFixed()) {
                result.isSigned = type.isSigned();
                result.width = type.fixedBits();
                result.fractionBits = type.fracBits();
            } else {
                // A float leaves the sign and fraction at their defaults; floatType is what marks
                // the result as a float.
                result.width = type.floatBits();
                result.floatType = precisionOf(type, S);
            }
            break;
        }
        case kSingle:
            result.floatType = PFloatPrecisionDict::lookupName("s");
            result.width = 32;
            break;
        case kDouble:
            result.floatType = PFloatPrecisionDict::lookupName("d");
            result.width = 64;
            break;
        case kBoolean:
            result.width = 1;
            result.isBoolean = true;
            break;
        // The type comes from the block's own "floatPrecision" parameter, not from the type and
        // scale parameters.
        case kNamed:
            result.floatType = namedPrecision(S);
            result.width = result.floatType->getW();
            break;
        // This mode, the next and the default all inherit the type; the extra flags are how
        // callers tell them apart.
        case kFullPrecision:
            result.inherit = true;
            result.modeFiveSet = 1;
            break;
        case kKeep:
            result.inherit = true;
            result.keepOutputType = true;
            break;
        // Any mode not listed, such as 4, inherits with neither flag set.
        default:
            result.inherit = true;
            break;
    }
}

// Turns the exceptions of getDataTypeAndScale into a false return with the text in `why`, so the
// caller chooses how to report it. After false, `result` must not be used: it may already hold the
// float type that was refused.
bool getFixedPointOutputType(SimStruct* S, int typeIdx, int scaleIdx, dataType_t& result, std::string& why) {
    try {
        getDataTypeAndScale(S, -1, typeIdx, scaleIdx, result);
    } catch (const FENBAException& refusal) {
        why = refusal.getMessage();
        return false;
    }
    // With mode index -1 only the explicit case runs, so a null floatType means a fixed-point type
    // and never an inherited one.
    if (!result.floatType) return true;
    why = parameterRefusal(ssGetPath(S), "output type", givenText(dialogParam(S, typeIdx)),
                           "a fixed-point type, such as 'sfix16_En8'");
    return false;
}

// ---------------------------------------------------------------- compiled type names

namespace {

// Reads a decimal number without sign from `text` at `at`; false when there
// is none or it does not fit an int.
bool readNumber(const std::string& text, std::size_t& at, int& value) {
    const std::size_t start = at;
    long long v = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        v = v * 10 + (text[at++] - '0');
        // Testing after each digit keeps v far from overflow however long the text is: 2147483647
        // passes, 2147483648 is refused.
        if (v > 0x7fffffff) return false;
    }
    value = static_cast<int>(v);
    // Without a digit the position has not moved, which is how an empty number is told from a 0.
    return at > start;
}

// `text` is `prefix`, a number, then optionally `separator` and a second
// number (required when `second` is required).
bool numbered(const std::string& text, const char* prefix, int& first, const char* separator, int* second,
              bool secondRequired) {
    const std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0) return false;
    std::size_t at = p.size();
    if (!readNumber(text, at, first)) return false;
    // The text may end after the first number. `second` is then left as it was, so the caller's
    // initial 0 stands as the fraction.
    if (at == text.size()) return !secondRequired;
    const std::string sep(separator ? separator : "");
    if (!second || sep.empty() || text.compare(at, sep.size(), sep) != 0) return false;
    at += sep.size();
    // Text left over after the second number refuses the whole name, so a matching beginning is
    // not enough.
    return readNumber(text, at, *second) && at == text.size();
}

}  // namespace

// Returns 0 for a usable type, 1 for a known float that is not synthesizable, -1 for an unknown
// name and -2 for "auto". `result` is written for 0 and 1 alone; otherwise the caller's value
// stays.
int parseDataTypeName(const std::string& name, dataType_t& result) {
    if (name == "auto") return -2;
    dataType_t type;
    int w = 0, f = 0;
    // Fills in the description and reports whether the width is usable. A name such as "uint0"
    // matches its pattern but fails here, goes on to the lookups below and ends as unknown.
    auto fixed = [&type](bool isSigned, int width, int fraction) {
        type.isSigned = isSigned;
        type.width = width;
        type.fractionBits = fraction;
        return width >= 1;
    };
    bool ok = false;
    if (name == "boolean") {
        type.isBoolean = true;
        ok = fixed(false, 1, 0);
    } else if (name == "BIT") {
        ok = fixed(false, 1, 0);
    } else if (name == "single" || name == "double") {
        type.floatType = PFloatPrecisionDict::lookupName(name == "single" ? "s" : "d");
        ok = fixed(false, type.floatType->getW(), 0);
    } else if (numbered(name, "uint", w, nullptr, nullptr, false) ||
               numbered(name, "UINT_", w, nullptr, nullptr, false) ||
               numbered(name, "CXUINT_", w, nullptr, nullptr, false)) {
        ok = fixed(false, w, 0);
    } else if (numbered(name, "int", w, nullptr, nullptr, false) ||
               numbered(name, "INT_", w, nullptr, nullptr, false) ||
               numbered(name, "CXINT_", w, nullptr, nullptr, false)) {
        ok = fixed(true, w, 0);
    } else if (numbered(name, "SBF_", w, "_", &f, true) || numbered(name, "CXFRAC_", w, "_", &f, true)) {
        // Both numbers are required, width first: SBF_16_8 is signed with 16 bits, 8 of them
        // fraction.
        ok = fixed(true, w, f);
    } else if (name.size() > 4 && (name.compare(0, 4, "sfix") == 0 || name.compare(0, 4, "ufix") == 0)) {
        // "_En" gives fraction bits and "_E" a positive exponent, stored as a negative fraction:
        // sfix16_En8 yields 8, sfix16_E3 yields -3. Without a suffix the first attempt succeeds
        // with fraction 0.
        const bool isSigned = name[0] == 's';
        const std::string prefix = name.substr(0, 4);
        if (numbered(name, prefix.c_str(), w, "_En", &f, false))
            ok = fixed(isSigned, w, f);
        else if (numbered(name, prefix.c_str(), w, "_E", &f, true))
            ok = fixed(isSigned, w, -f);
    }
    bool isSigned = false;
    // Reached when no pattern gave a valid type; w and f may hold leftovers of a failed attempt,
    // which a match overwrites.
    if (!ok && getWideTypeInfo(name, &isSigned, &w, &f)) ok = fixed(isSigned, w, f);
    int outcome = 0;
    if (!ok) {
        const VarFloatType* precision = PFloatPrecisionDict::instance().findByName(name);
        if (!precision) return -1;
        type.floatType = precision;
        // Resets sign, width and fraction that a failed attempt may have left in `type`.
        fixed(false, precision->getW(), 0);
        // floatSilver is the dictionary's own example of outcome 1: it is described in full, but
        // marked as not synthesizable.
        outcome = precision->isSynthesizable() ? 0 : 1;
    }
    result = type;
    return outcome;
}

// ---------------------------------------------------------------- support and registration

bool isDataTypeSupported(SimStruct* S, DTypeId id) {
    // Each refusal sets the block's error status before returning false, so the caller has only to
    // stop.
    const char* typeName = ssGetDataTypeName(S, id);
    if (!typeName) {
        ssSetErrorStatus(S, "Unrecognized data type.");
        return false;
    }
    // The custom types are accepted by name first, ahead of the fixed-point queries, which are
    // meant for types that interface can describe.
    if (getWideTypeInfo(typeName, nullptr, nullptr, nullptr)) return true;
    if (PFloatPrecisionDict::lookupName(typeName)) return true;
    if (ssGetDataTypeIsFloatingPoint(S, id)) return true;
    if (!ssGetDataTypeIsFxpFltApiCompat(S, id)) {
        ssSetErrorStatus(S, "Unrecognized data type.");
        return false;
    }
    switch (ssGetDataTypeStorageContainCat(S, id)) {
        case FXP_STORAGE_DOUBLE:
        case FXP_STORAGE_SINGLE:
            return true;
        case FXP_STORAGE_UINT8:
        case FXP_STORAGE_INT8:
        case FXP_STORAGE_UINT16:
        case FXP_STORAGE_INT16:
        case FXP_STORAGE_UINT32:
        case FXP_STORAGE_INT32:
            // The descriptions here hold a fraction length and nothing else, so a type with
            // another slope or a bias could not be represented.
            if (ssGetDataTypeIsScalingPow2(S, id)) return true;
            ssSetErrorStatus(S, "Only fixed point data types with power of two scaling are supported.");
            return false;
        case FXP_STORAGE_SCALEDDOUBLE:
            ssSetErrorStatus(S, "Scaled doubles data types are not supported.");
            return false;
        case FXP_STORAGE_OTHER_SINGLE_WL:
        case FXP_STORAGE_MULTIWORD:
            // Matches the multiword conversion in port_data.cpp, which moves at most four 32-bit
            // regions per element.
            if (ssGetDataTypeFxpWordLength(S, id) <= 128) return true;
            ssSetErrorStatus(S, "Fixed point data types of more than 128 bits are supported only as wide types.");
            return false;
        default:
            ssSetErrorStatus(S, "Unanticipated data storage type (unconnected input).");
            return false;
    }
}

DTypeId registerWideType(SimStruct* S, const char* name, int bitWidth) {
    const DTypeId id = ssRegisterDataType(S, name);
    if (id == INVALID_DTYPE_ID) return INVALID_DTYPE_ID;
    static const unsigned char wide_zero[260] = {};
    // The zero value must be at least as long as an element; 260 bytes allow up to 2080 bits.
    SIM_UTIL_CHECK(bitWidth <= static_cast<int>(sizeof(wide_zero) * 8));
    // The size is rounded up to whole 32-bit words, as setInputWide and setOutputWide expect: 129
    // bits take 5 words, or 20 bytes.
    if (!ssSetDataTypeSize(S, id, (bitWidth + 31) / 32 * 4) || !ssSetDataTypeZero(S, id, wide_zero))
        return INVALID_DTYPE_ID;
    return id;
}

// The width picks the kind of type: up to 128 bits a Simulink fixed-point type, from 129 to
// kMaxWideTypeBits a custom wide type whose name carries sign, width and fraction. Widths below 1
// or above the limit are reported with the block's path.
DTypeId registerFixedPointType(SimStruct* S, bool isSigned, int width, int fractionBits) {
    if (width < 1)
        FENBA_showErrorMessage("OUTPUT_BITWIDTH_NOT_POSITIVE",
                               {{"block", ssGetPath(S)}, {"width", std::to_string(width)}});
    // The last argument keeps the type out of Simulink's data type override, so the port has the
    // width asked for.
    if (width <= 128) return ssRegisterDataTypeFxpBinaryPoint(S, isSigned, width, fractionBits, 0);
    if (width <= kMaxWideTypeBits)
        return registerWideType(S, setWideTypeName(isSigned, width, fractionBits).c_str(), width);
    FENBA_showErrorMessage(
        "OUTPUT_BITWIDTH_EXCEEDED",
        {{"block", ssGetPath(S)}, {"width", std::to_string(width)}, {"limit", std::to_string(kMaxWideTypeBits)}});
}

// Boolean takes precedence over float, and a float is told by its width alone: 32 is single,
// anything else double. Dictionary precisions need PDataType::simulinkDataTypeId, which goes by
// name.
DTypeId dataTypeIdFor(SimStruct* S, bool isBoolean, bool isFloat, bool isSigned, int width, int fractionBits) {
    if (isBoolean) return SS_BOOLEAN;
    if (isFloat) return width == 32 ? SS_SINGLE : SS_DOUBLE;
    return registerFixedPointType(S, isSigned, width, fractionBits);
}

// Two nulls, meaning neither side is a float, agree in any mode; one null never does. Mode 0 or
// below accepts any two floats, mode 1 compares the exponent and fraction widths, and higher modes
// want the same object. float32_m23 and a dictionary entry of another name with widths 8 and 23
// would thus agree in mode 1 but not in mode 2.
bool sameFloatPrecision(const VarFloatType* a, const VarFloatType* b, int mode) {
    if (!a || !b) return !a && !b;
    if (mode <= 0) return true;
    if (mode == 1) return a->getWE() == b->getWE() && a->getWF() == b->getWF();
    return a == b;
}
