// The fixed-point services of fixedpoint.h: registration, properties and
// the 32-bit regions of stored integers.
#include "regions.h"
#include "simstruct.h"

#include <stdexcept>

using slhost::detail::DataType;

namespace {

// Answers the S-function fixed-point calls from the type registry of the engine that runs the
// block. Registrations pass straight to that registry and report failure by the invalid id, while
// property queries go through typeOf, which throws for an unknown id. The region calls go through
// integerType first, which also watches whether the block declared its use of regions.
const DataType& typeOf(SimStruct* S, DTypeId id) { return S->engine->types.at(id); }

// Throws for floats, scaled doubles and custom types. The warning comes once per SimStruct, and
// the flag is set even if there is no host to receive it.
const DataType& integerType(SimStruct* S, DTypeId id, const char* call) {
    const DataType& t = typeOf(S, id);
    if (!t.storesInteger())
        throw std::invalid_argument(std::string(call) + ": '" + t.name + "' holds no stored integer, in '" + S->path +
                                    "'");
    if (!S->regionCompliant && !S->regionWarned) {
        S->regionWarned = true;
        if (S->engine->host)
            S->engine->host->warn("'" + S->path + "' reads or writes 32-bit regions without declaring it.");
    }
    return t;
}

}  // namespace

extern "C" {

// The override argument is accepted for the signature's sake and has no effect, here and in the
// two registrations below.
DTypeId ssRegisterDataTypeFxpBinaryPoint(SimStruct* S, int_T isSigned, int_T wordLength, int_T fractionLength,
                                         int_T /*obeyOverride*/) {
    return S->engine->types.registerFixedPoint(isSigned != 0, wordLength, fractionLength);
}

DTypeId ssRegisterDataTypeFxpSlopeBias(SimStruct* S, int_T isSigned, int_T wordLength, real_T slope, real_T bias,
                                       int_T /*obeyOverride*/) {
    return S->engine->types.registerSlopeBias(isSigned != 0, wordLength, slope, bias, false);
}

DTypeId ssRegisterDataTypeFxpScaledDouble(SimStruct* S, int_T isSigned, int_T wordLength, real_T slope, real_T bias,
                                          int_T /*obeyOverride*/) {
    return S->engine->types.registerSlopeBias(isSigned != 0, wordLength, slope, bias, true);
}

int_T ssGetDataTypeFxpIsSigned(SimStruct* S, DTypeId id) { return typeOf(S, id).isSigned; }
int_T ssGetDataTypeFxpWordLength(SimStruct* S, DTypeId id) { return typeOf(S, id).wordLength; }
int_T ssGetDataTypeFractionLength(SimStruct* S, DTypeId id) { return typeOf(S, id).fractionLength; }
// Bits of the container, not of the word: a 12-bit type stored in 2 bytes reports 16.
int_T ssGetDataTypeFxpContainWordLen(SimStruct* S, DTypeId id) { return typeOf(S, id).size * 8; }
int_T ssGetDataTypeIsFloatingPoint(SimStruct* S, DTypeId id) { return typeOf(S, id).floating; }
int_T ssGetDataTypeIsFxpFltApiCompat(SimStruct* S, DTypeId id) { return !typeOf(S, id).custom; }
int_T ssGetDataTypeIsScalingPow2(SimStruct* S, DTypeId id) { return typeOf(S, id).scalingPow2(); }
fxpStorageContainerCategory ssGetDataTypeStorageContainCat(SimStruct* S, DTypeId id) { return typeOf(S, id).category; }
int_T ssGetDataTypeStorageContainerSize(SimStruct* S, DTypeId id) { return typeOf(S, id).size; }

uint32_T ssFxpGetU32BitRegion(SimStruct* S, const void* value, DTypeId id, int_T region) {
    // The type is checked before the region, so a wrong type is reported first even if the region
    // is negative as well.
    const DataType& t = integerType(S, id, "ssFxpGetU32BitRegion");
    if (region < 0) throw std::out_of_range("ssFxpGetU32BitRegion: a negative region, in '" + S->path + "'");
    return slhost::detail::getRegion(t, static_cast<const unsigned char*>(value), region);
}

void ssFxpSetU32BitRegion(SimStruct* S, void* value, DTypeId id, uint32_T bits, int_T region) {
    const DataType& t = integerType(S, id, "ssFxpSetU32BitRegion");
    if (region < 0) throw std::out_of_range("ssFxpSetU32BitRegion: a negative region, in '" + S->path + "'");
    slhost::detail::setRegion(t, static_cast<unsigned char*>(value), bits, region);
}

// Takes effect only for later region accesses: a block must declare itself before its first one to
// avoid the warning.
void ssFxpSetU32BitRegionCompliant(SimStruct* S, int_T compliant) { S->regionCompliant = compliant != 0; }

}  // extern "C"
