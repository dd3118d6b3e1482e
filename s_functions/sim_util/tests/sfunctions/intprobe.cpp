// A probe of the 64-bit integer port conversion: each step reads input 0
// into a buffer of room for the dialog's count, prints each integer
// ("<path> in <index> <value>") and the complex flag ("<path> complex
// <0|1>"), and writes the dialog's values to output 0, of the dialog's
// type: {count, values, kind, signed, bits}, kind 0 fixed point of that
// signedness and width (binary point 0), 1 double, 2 single, 3 boolean.
#define S_FUNCTION_NAME intprobe
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sim_util/port_data.h>
#include <sim_util/port_types.h>

#include <cstdint>
#include <vector>

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 5);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    invalidateDataConversionCache();
    if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetInputPortComplexSignal(S, 0, COMPLEX_INHERITED);
    ssSetInputPortDirectFeedThrough(S, 0, 1);
    ssSetInputPortRequiredContiguous(S, 0, 1);
    const int kind = static_cast<int>(mxGetScalar(ssGetSFcnParam(S, 2)));
    const DTypeId types[] = {0, SS_DOUBLE, SS_SINGLE, SS_BOOLEAN};
    ssSetOutputPortWidth(S, 0, static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(S, 1))));
    ssSetOutputPortDataType(S, 0,
                            kind == 0 ? registerFixedPointType(S, mxGetScalar(ssGetSFcnParam(S, 3)) != 0,
                                                               static_cast<int>(mxGetScalar(ssGetSFcnParam(S, 4))), 0)
                                      : types[kind]);
    ssSetOutputPortComplexSignal(S, 0, COMPLEX_NO);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_SET_INPUT_PORT_DIMENSION_INFO
static void mdlSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo) {
    ssSetInputPortDimensionInfo(S, port, dimsInfo);
}

static void mdlOutputs(SimStruct* S, int_T) {
    std::vector<std::int64_t> in(static_cast<size_t>(mxGetScalar(ssGetSFcnParam(S, 0))), 0);
    const bool complex = setInput(S, 0, in.data(), static_cast<int>(in.size()));
    if (ssGetErrorStatus(S)) return;
    for (size_t k = 0; k < in.size(); ++k)
        mexPrintf("%s in %d %lld\n", ssGetPath(S), static_cast<int>(k), static_cast<long long>(in[k]));
    mexPrintf("%s complex %d\n", ssGetPath(S), complex ? 1 : 0);
    const mxArray* values = ssGetSFcnParam(S, 1);
    std::vector<std::int64_t> out;
    for (size_t k = 0; k < mxGetNumberOfElements(values); ++k)
        out.push_back(static_cast<std::int64_t>(mxGetPr(values)[k]));
    setOutput(S, 0, out.data(), static_cast<int>(out.size()));
}

static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
