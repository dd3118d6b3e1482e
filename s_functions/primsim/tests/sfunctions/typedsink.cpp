// A sink whose input has what its dialog fixes, so that it reaches the
// block that drives it by back propagation: {type name ('' for any),
// dimensions ([] for any), complexity (-1 any, 0 real, 1 complex)}.
#define S_FUNCTION_NAME typedsink
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 3);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 0)) return;
    char name[64];
    mxGetString(ssGetSFcnParam(S, 0), name, sizeof name);
    ssSetInputPortDataType(S, 0, name[0] ? ssGetDataTypeId(S, name) : DYNAMICALLY_TYPED);
    const mxArray* dims = ssGetSFcnParam(S, 1);
    if (mxGetNumberOfElements(dims) == 0) {
        ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    } else {
        int_T sizes[8];
        int_T width = 1;
        const int_T n = static_cast<int_T>(mxGetNumberOfElements(dims));
        for (int_T k = 0; k < n && k < 8; ++k) width *= sizes[k] = static_cast<int_T>(mxGetPr(dims)[k]);
        const DimsInfo_T info = {width, n, sizes};
        ssSetInputPortDimensionInfo(S, 0, &info);
    }
    ssSetInputPortComplexSignal(S, 0, static_cast<CSignal_T>(mxGetScalar(ssGetSFcnParam(S, 2))));
    ssSetInputPortRequiredContiguous(S, 0, 1);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

static void mdlOutputs(SimStruct*, int_T) {}
static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
