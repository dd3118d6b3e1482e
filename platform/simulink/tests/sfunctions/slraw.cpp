// An S-function that puts given bytes into its output's container as they
// are, extended or not, so a test sees how the engine's blocks read them:
//   parameter 1: [signed, word length], the fixed-point type of the output;
//   parameter 2: the container's bytes, least significant first.
#define S_FUNCTION_NAME slraw
#define S_FUNCTION_LEVEL 2

#include "fixedpoint.h"
#include "simstruc.h"

#include <cstring>

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 2);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const double* type = mxGetPr(ssGetSFcnParam(S, 0));
    const DTypeId id =
        ssRegisterDataTypeFxpBinaryPoint(S, static_cast<int_T>(type[0]), static_cast<int_T>(type[1]), 0, 0);
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 1)) return;
    ssSetOutputPortWidth(S, 0, 1);
    ssSetOutputPortDataType(S, 0, id);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, 1.0);
    ssSetOffsetTime(S, 0, 0.0);
}

static void mdlOutputs(SimStruct* S, int_T) {
    const mxArray* bytes = ssGetSFcnParam(S, 1);
    auto* out = static_cast<unsigned char*>(ssGetOutputPortSignal(S, 0));
    const size_t size = static_cast<size_t>(ssGetDataTypeSize(S, ssGetOutputPortDataType(S, 0)));
    std::memset(out, 0, size);
    for (size_t k = 0; k < size && k < mxGetNumberOfElements(bytes); ++k)
        out[k] = static_cast<unsigned char>(mxGetPr(bytes)[k]);
}

static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
