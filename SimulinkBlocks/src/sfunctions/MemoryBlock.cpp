/*
 * Turns Simulink dialog parameters and fixed-point port words into plain numbers and bytes for the
 * RAM blocks. The parameter path runs from parametersDefined, which rejects arrays without numeric
 * data, to checkGeometry, which reads each value through param and asUnsigned. Both report through
 * the block's error status and a false result. The port path is stateless: formOf picks how a
 * port's words travel, and readWord and writeWord move the byte form.
 */
#include "MemoryBlock.h"

#include <cmath>
#include <cstdio>

namespace memblock {

std::uint32_t asUnsigned(double value)
{
    // The cast goes through a signed 64-bit number because converting a negative double straight
    // to unsigned is undefined; -1 becomes 4294967295. The negated comparison also catches NaN,
    // which compares false with everything.
    double const t = std::trunc(value);
    if (!(std::fabs(t) < 9e18))
        return UINT32_MAX;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
}

// The first element is read without a look at the array, so parametersDefined has to accept the
// parameters first.
std::uint32_t param(SimStruct* S, int index) { return asUnsigned(mxGetScalar(ssGetSFcnParam(S, index))); }

bool parametersDefined(SimStruct* S, char const* const* names, int count)
{
    static char message[128]; // the engine reads the status after the callback
    for (int p = 0; p < count; ++p) {
        mxArray const* a = ssGetSFcnParam(S, p);
        if (mxIsEmpty(a) || !(mxIsNumeric(a) || mxIsLogical(a))) {
            std::snprintf(message, sizeof message, "Error!  Parameter was not defined : %s", names[p]);
            ssSetErrorStatus(S, message);
            return false;
        }
    }
    return true;
}

bool checkGeometry(SimStruct* S, int first, char const* widthMessage)
{
    std::uint32_t const width = param(S, first);
    std::uint32_t const addressWidth = param(S, first + 1);
    std::uint32_t const latency = param(S, first + 3);
    char const* error = nullptr;
    // This shift runs before the address width is checked, so the mask keeps it defined for any
    // value. Sixty-four bits are needed because a width of 32 gives 4294967296 addresses.
    std::uint64_t const addresses = std::uint64_t{1} << (addressWidth & 63);
    std::uint64_t const size = param(S, first + 4), offset = param(S, first + 5);
    // The order decides which message wins. The sum of offset and size is taken in 64 bits and
    // cannot wrap: with address width 4 there are 16 addresses, so size 10 with offset 6 passes
    // and offset 7 fails.
    if (width != 8 && width != 16 && width != 32 && width != 64 && width != 128)
        error = widthMessage;
    else if (addressWidth < 1 || addressWidth > 32)
        error = "Address width parameter cannot be less than 1 or greater than 32 ";
    else if (param(S, first + 2) > 10)
        error = "Wait states per write parameter cannot be less than 0 or greater than 10 ";
    else if (latency < 1 || latency > 255)
        error = "Latency parameter cannot be less than 1 or greater than 255 ";
    else if (size == 0 || size > addresses)
        error = "Incorrect value of parameter 'size' ";
    else if (offset > addresses)
        error = "Incorrect value of parameter 'offset' ";
    else if (offset + size > addresses)
        error = "SIZE + OFFSET must be smaller than the maximum address ";
    if (error)
        ssSetErrorStatus(S, error);
    return !error;
}

Form formOf(SimStruct* S, DTypeId id)
{
    switch (ssGetDataTypeStorageContainCat(S, id)) {
    case FXP_STORAGE_DOUBLE: return Form::Doubles;
    case FXP_STORAGE_CHUNKARRAY:
    case FXP_STORAGE_OTHER_SINGLE_WL:
    case FXP_STORAGE_MULTIWORD: return Form::Bytes;
    default: return Form::Unsupported;
    }
}

void readWord(SimStruct* S, int_T port, unsigned char* word, std::uint32_t bytes)
{
    DTypeId const id = ssGetInputPortDataType(S, port);
    // Shifting instead of copying memory makes the byte order independent of the host: region
    // 0x04030201 gives bytes 1, 2, 3, 4. An 8-byte word takes two regions.
    for (std::uint32_t k = 0; k < bytes / 4; ++k) {
        std::uint32_t const region = ssFxpGetU32BitRegion(S, ssGetInputPortSignal(S, port), id, static_cast<int_T>(k));
        for (int b = 0; b < 4; ++b)
            word[4 * k + b] = static_cast<unsigned char>(region >> (8 * b));
    }
}

void writeWord(SimStruct* S, int_T port, unsigned char const* word, std::uint32_t bytes)
{
    DTypeId const id = ssGetOutputPortDataType(S, port);
    for (std::uint32_t k = 0; k < bytes / 4; ++k) {
        // The top byte is widened to unsigned before its shift, since a byte of 0x80 or more would
        // otherwise be shifted into the sign bit of an int.
        std::uint32_t const region = word[4 * k] | word[4 * k + 1] << 8 | word[4 * k + 2] << 16 |
                                     static_cast<std::uint32_t>(word[4 * k + 3]) << 24;
        ssFxpSetU32BitRegion(S, ssGetOutputPortSignal(S, port), id, region, static_cast<int_T>(k));
    }
}

} // namespace memblock
