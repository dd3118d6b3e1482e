// The single-port RAM block: dialog parameters and their checks, ports and
// data types, and the conversion of values between the signals and the
// memory object (OnePortMem.h), which does each step's work.
#define S_FUNCTION_NAME sOnePortMem
#define S_FUNCTION_LEVEL 2

#include "OnePortMem.h"

#include "fixedpoint.h"
#include "simstruc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

enum Param { DATA_WIDTH, ADDRESS_WIDTH, WAIT_STATES, LATENCY, SIZE, OFFSET, PARAM_COUNT };

const char* const kParamNames[PARAM_COUNT] = {"Data Width",      "Address Width", "Wait States Per Write",
                                              "Maximum Latency", "Size",          "Offset"};

const char* const kUnsupportedType = "This block only supports data types double and fixed-point ";

// The engine reads the status after the callback returns.
char g_message[128];

// A number truncated toward zero and taken as an unsigned 32-bit number: a
// negative value wraps and so fails every range.
std::uint32_t asUnsigned(double value)
{
    const double t = std::trunc(value);
    if (!(std::fabs(t) < 9e18))
        return UINT32_MAX;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
}

// A parameter's first element as such a number.
std::uint32_t param(SimStruct* S, Param p) { return asUnsigned(mxGetScalar(ssGetSFcnParam(S, p))); }

bool wide(SimStruct* S) { return param(S, DATA_WIDTH) > 32; }

enum class Form { Doubles, Bytes, Unsupported };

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

sOnePortMem* memory(SimStruct* S) { return static_cast<sOnePortMem*>(ssGetPWork(S)[0]); }

void reportError(SimStruct* S, const sOnePortMem& m)
{
    if (m.errorFlag())
        ssSetErrorStatus(S, m.message().c_str());
}

double input(SimStruct* S, int_T port) { return *ssGetInputPortRealSignalPtrs(S, port)[0]; }

} // namespace

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S)
{
    for (int p = 0; p < PARAM_COUNT; ++p) {
        const mxArray* a = ssGetSFcnParam(S, p);
        if (mxIsEmpty(a) || !(mxIsNumeric(a) || mxIsLogical(a))) {
            std::snprintf(g_message, sizeof g_message, "Error!  Parameter was not defined : %s", kParamNames[p]);
            ssSetErrorStatus(S, g_message);
            return;
        }
    }
    const std::uint32_t width = param(S, DATA_WIDTH);
    const std::uint32_t addressWidth = param(S, ADDRESS_WIDTH);
    if (width != 8 && width != 16 && width != 32 && width != 64 && width != 128) {
        ssSetErrorStatus(S, "Data width parameter must be 8, 16, 32, 64 or 128 ");
        return;
    }
    if (addressWidth < 1 || addressWidth > 32) {
        ssSetErrorStatus(S, "Address width parameter cannot be less than 1 or greater than 32 ");
        return;
    }
    if (param(S, WAIT_STATES) > 10) {
        ssSetErrorStatus(S, "Wait states per write parameter cannot be less than 0 or greater than 10 ");
        return;
    }
    if (param(S, LATENCY) < 1 || param(S, LATENCY) > 255) {
        ssSetErrorStatus(S, "Latency parameter cannot be less than 1 or greater than 255 ");
        return;
    }
    const std::uint64_t addresses = std::uint64_t{1} << addressWidth;
    const std::uint64_t size = param(S, SIZE), offset = param(S, OFFSET);
    if (size == 0 || size > addresses) {
        ssSetErrorStatus(S, "Incorrect value of parameter 'size' ");
        return;
    }
    if (offset > addresses) {
        ssSetErrorStatus(S, "Incorrect value of parameter 'offset' ");
        return;
    }
    if (offset + size > addresses)
        ssSetErrorStatus(S, "SIZE + OFFSET must be smaller than the maximum address ");
}

static void mdlInitializeSizes(SimStruct* S)
{
    ssSetNumSFcnParams(S, PARAM_COUNT);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) {
        ssSetErrorStatus(S, "Error - incorrect number of parameters");
        return;
    }
    mdlCheckParameters(S);
    if (ssGetErrorStatus(S))
        return;
    ssSetNumContStates(S, 0);
    ssSetNumDiscStates(S, 0);

    if (!ssSetNumInputPorts(S, 5))
        return;
    for (int_T k = 0; k < 5; ++k) {
        ssSetInputPortWidth(S, k, 1);
        ssSetInputPortDirectFeedThrough(S, k, 0);
    }
    if (!ssSetNumOutputPorts(S, 4)) {
        ssSetErrorStatus(S, "Error - incorrect number of output ports");
        return;
    }
    for (int_T k = 0; k < 4; ++k)
        ssSetOutputPortWidth(S, k, 1);

    ssSetNumSampleTimes(S, 1);
    ssSetNumRWork(S, 0);
    ssSetNumIWork(S, 0);
    ssSetNumPWork(S, 1);
    ssSetNumModes(S, 0);
    ssSetNumNonsampledZCs(S, 0);

    if (!wide(S)) {
        ssSetInputPortRequiredContiguous(S, 0, 0);
        ssSetInputPortDataType(S, 0, SS_DOUBLE);
        ssSetOutputPortDataType(S, 0, SS_DOUBLE);
        return;
    }
    ssFxpSetU32BitRegionCompliant(S, 1);
    // A sizes-only call from the command line keeps double data ports.
    if (ssGetSimMode(S) != SS_SIMMODE_SIZES_CALL_ONLY) {
        const DTypeId id = ssRegisterDataTypeFxpBinaryPoint(S, 0, static_cast<int_T>(param(S, DATA_WIDTH)), 0, 0);
        ssSetInputPortDataType(S, 0, id);
        ssSetOutputPortDataType(S, 0, id);
    }
    ssSetInputPortRequiredContiguous(S, 0, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S)
{
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S)
{
    const fxpStorageContainerCategory expected = wide(S) ? FXP_STORAGE_MULTIWORD : FXP_STORAGE_DOUBLE;
    if (ssGetDataTypeStorageContainCat(S, ssGetInputPortDataType(S, 0)) != expected ||
        ssGetDataTypeStorageContainCat(S, ssGetOutputPortDataType(S, 0)) != expected) {
        ssSetErrorStatus(S, "Data width parameter did not match either input or output data type ");
        return;
    }
    auto m = std::make_unique<sOnePortMem>(param(S, DATA_WIDTH), param(S, WAIT_STATES), param(S, LATENCY),
                                           param(S, SIZE), param(S, OFFSET));
    ssGetPWork(S)[0] = m.release(); // the work slot owns the memory until mdlTerminate
    reportError(S, *memory(S));
}

static void mdlOutputs(SimStruct* S, int_T)
{
    sOnePortMem& m = *memory(S);
    const DTypeId id = ssGetOutputPortDataType(S, 0);
    switch (formOf(S, id)) {
    case Form::Doubles: *ssGetOutputPortRealSignal(S, 0) = m.readData(); break;
    case Form::Bytes: {
        unsigned char buffer[16] = {0};
        const std::vector<unsigned char> bytes = m.readBytes();
        std::copy(bytes.begin(), bytes.end(), buffer);
        for (std::uint32_t k = 0; k < m.bytesPerWord() / 4; ++k) {
            const std::uint32_t region = buffer[4 * k] | buffer[4 * k + 1] << 8 | buffer[4 * k + 2] << 16 |
                                         static_cast<std::uint32_t>(buffer[4 * k + 3]) << 24;
            ssFxpSetU32BitRegion(S, ssGetOutputPortSignal(S, 0), id, region, static_cast<int_T>(k));
        }
        break;
    }
    case Form::Unsupported: ssSetErrorStatus(S, kUnsupportedType); return;
    }
    *ssGetOutputPortRealSignal(S, 1) = m.busy() ? 1.0 : 0.0;
    *ssGetOutputPortRealSignal(S, 2) = m.thirdFlag() ? 1.0 : 0.0;
    *ssGetOutputPortRealSignal(S, 3) = m.readValid() ? 1.0 : 0.0;
    reportError(S, m);
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    sOnePortMem& m = *memory(S);
    const DTypeId id = ssGetInputPortDataType(S, 0);
    double data = 0.0;
    unsigned char buffer[16] = {0};
    switch (formOf(S, id)) {
    case Form::Doubles: data = input(S, 0); break;
    case Form::Bytes:
        for (std::uint32_t k = 0; k < m.bytesPerWord() / 4; ++k) {
            const std::uint32_t region = ssFxpGetU32BitRegion(S, ssGetInputPortSignal(S, 0), id, static_cast<int_T>(k));
            for (int b = 0; b < 4; ++b)
                buffer[4 * k + b] = static_cast<unsigned char>(region >> (8 * b));
        }
        break;
    case Form::Unsupported: ssSetErrorStatus(S, kUnsupportedType); return;
    }
    m.step(data, buffer, asUnsigned(input(S, 1)), asUnsigned(input(S, 2)), input(S, 3) != 0.0, input(S, 4) != 0.0);
    reportError(S, m);
}

static void mdlTerminate(SimStruct* S)
{
    const std::unique_ptr<sOnePortMem> owned(memory(S));
    ssGetPWork(S)[0] = nullptr;
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
