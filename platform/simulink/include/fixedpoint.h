/* The fixed-point side of the data-type services: registering binary-point
 * (and, for tests of the callers' checks, slope-bias and scaled-double)
 * types, their properties and storage, and the stored bits of a value read
 * and written 32 bits at a time.
 *
 * Names follow the usual scheme: sfix16_En15 (signed, 16 bits, 15 fraction
 * bits), ufix8_En3, sfix16_E3 (fraction length -3), ufix1 (a one-bit
 * unsigned type, not boolean); a signed or unsigned 8, 16 or 32-bit type
 * without fraction bits is the built-in integer type of that size. */
#ifndef FENBA_SIMULINK_FIXEDPOINT_H
#define FENBA_SIMULINK_FIXEDPOINT_H

#include "simstruc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How a value of a type is stored. */
typedef enum {
    FXP_STORAGE_UNKNOWN = 0, /* a custom type registered by name */
    FXP_STORAGE_DOUBLE = 1,
    FXP_STORAGE_SINGLE = 2,
    FXP_STORAGE_UINT8 = 3, /* boolean too */
    FXP_STORAGE_INT8 = 4,
    FXP_STORAGE_UINT16 = 5,
    FXP_STORAGE_INT16 = 6,
    FXP_STORAGE_UINT32 = 7,
    FXP_STORAGE_INT32 = 8,
    FXP_STORAGE_CHUNKARRAY = 9, /* four 32-bit words, least significant first */
    FXP_STORAGE_SCALEDDOUBLE = 10,
    FXP_STORAGE_OTHER_SINGLE_WL = 11, /* one 64-bit word */
    FXP_STORAGE_MULTIWORD = 12        /* ceil(w/32) 32-bit words, least significant first */
} fxpStorageContainerCategory;

/* Word lengths 1 to 128; INVALID_DTYPE_ID for any other. obeyOverride is
 * accepted and has no effect: the engine has no data type override. */
SL_API DTypeId ssRegisterDataTypeFxpBinaryPoint(SimStruct* S, int_T isSigned, int_T wordLength, int_T fractionLength,
                                                int_T obeyOverride);
SL_API DTypeId ssRegisterDataTypeFxpSlopeBias(SimStruct* S, int_T isSigned, int_T wordLength, real_T slope, real_T bias,
                                              int_T obeyOverride);
SL_API DTypeId ssRegisterDataTypeFxpScaledDouble(SimStruct* S, int_T isSigned, int_T wordLength, real_T slope,
                                                 real_T bias, int_T obeyOverride);

/* Properties. double and single are signed floating-point types of 64 and
 * 32 bits; boolean is 1 unsigned bit in an 8-bit container. */
SL_API int_T ssGetDataTypeFxpIsSigned(SimStruct* S, DTypeId id);
SL_API int_T ssGetDataTypeFxpWordLength(SimStruct* S, DTypeId id);
SL_API int_T ssGetDataTypeFractionLength(SimStruct* S, DTypeId id);
SL_API int_T ssGetDataTypeFxpContainWordLen(SimStruct* S, DTypeId id);
SL_API int_T ssGetDataTypeIsFloatingPoint(SimStruct* S, DTypeId id);
/* Whether the fixed-point services describe the type: false for custom types. */
SL_API int_T ssGetDataTypeIsFxpFltApiCompat(SimStruct* S, DTypeId id);
/* Slope a power of two and no bias. */
SL_API int_T ssGetDataTypeIsScalingPow2(SimStruct* S, DTypeId id);
SL_API fxpStorageContainerCategory ssGetDataTypeStorageContainCat(SimStruct* S, DTypeId id);
/* Bytes of one real element. */
SL_API int_T ssGetDataTypeStorageContainerSize(SimStruct* S, DTypeId id);

/* Region k of the stored integer at value: bits 32k + 31 .. 32k, region 0
 * the least significant. Regions above the word read as its sign
 * extension. Setting a region keeps the container's bits above the word
 * length at the sign (or zero) extension of the value. Only for integer
 * and fixed-point types. */
SL_API uint32_T ssFxpGetU32BitRegion(SimStruct* S, const void* value, DTypeId id, int_T region);
SL_API void ssFxpSetU32BitRegion(SimStruct* S, void* value, DTypeId id, uint32_T bits, int_T region);
/* A block declares that it reads and writes values through the regions;
 * the engine warns once when an undeclared block uses them. */
SL_API void ssFxpSetU32BitRegionCompliant(SimStruct* S, int_T compliant);

#ifdef __cplusplus
}
#endif

#endif
