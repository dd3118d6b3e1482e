// A pass-through S-function without port callbacks: its ports take what
// propagation proposes, and each step copies its input to its output. With
// one dialog parameter, not 0, it disallows a constant sample time.
#define S_FUNCTION_NAME slpass
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <cstring>

static void mdlInitializeSizes(SimStruct* S) {
    const bool steady = ssGetSFcnParamsCount(S) == 1;
    ssSetNumSFcnParams(S, steady ? 1 : 0);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (steady && mxGetScalar(ssGetSFcnParam(S, 0)) != 0) ssSetOptions(S, SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME);
    if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetInputPortComplexSignal(S, 0, COMPLEX_INHERITED);
    ssSetInputPortDirectFeedThrough(S, 0, 1);
    ssSetInputPortRequiredContiguous(S, 0, 1);
    ssSetOutputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetOutputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetOutputPortComplexSignal(S, 0, COMPLEX_INHERITED);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

static void mdlOutputs(SimStruct* S, int_T) {
    const size_t bytes = static_cast<size_t>(ssGetOutputPortWidth(S, 0)) *
                         ssGetDataTypeSize(S, ssGetOutputPortDataType(S, 0)) *
                         (ssGetOutputPortComplexSignal(S, 0) == COMPLEX_YES ? 2 : 1);
    std::memcpy(ssGetOutputPortSignal(S, 0), ssGetInputPortSignal(S, 0), bytes);
}

static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
