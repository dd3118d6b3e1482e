// A block with port-based sample times. Its dialog parameters give the
// [period offset] rows of its input and output ports ([-1 0]: inherited);
// every port is a real double scalar. An output with a hit copies the input
// of the same number (or the time, past the inputs) and prints the hit.
#define S_FUNCTION_NAME slrates
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 2);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const mxArray* in = ssGetSFcnParam(S, 0);
    const mxArray* out = ssGetSFcnParam(S, 1);
    const int_T nIn = static_cast<int_T>(mxGetM(in));
    const int_T nOut = static_cast<int_T>(mxGetM(out));
    if (!ssSetNumInputPorts(S, nIn) || !ssSetNumOutputPorts(S, nOut)) return;
    for (int_T k = 0; k < nIn; ++k) {
        ssSetInputPortWidth(S, k, 1);
        ssSetInputPortDirectFeedThrough(S, k, 1);
        ssSetInputPortRequiredContiguous(S, k, 1);
        ssSetInputPortSampleTime(S, k, mxGetPr(in)[k]);
        ssSetInputPortOffsetTime(S, k, mxGetPr(in)[k + nIn]);
    }
    for (int_T k = 0; k < nOut; ++k) {
        ssSetOutputPortWidth(S, k, 1);
        ssSetOutputPortSampleTime(S, k, mxGetPr(out)[k]);
        ssSetOutputPortOffsetTime(S, k, mxGetPr(out)[k + nOut]);
    }
    ssSetNumSampleTimes(S, PORT_BASED_SAMPLE_TIMES);
}

#define MDL_SET_INPUT_PORT_SAMPLE_TIME
static void mdlSetInputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    mexPrintf("%s input %d takes [%g %g]\n", ssGetPath(S), port, period, offset);
    ssSetInputPortSampleTime(S, port, period);
    ssSetInputPortOffsetTime(S, port, offset);
}

#define MDL_SET_OUTPUT_PORT_SAMPLE_TIME
static void mdlSetOutputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    mexPrintf("%s output %d takes [%g %g]\n", ssGetPath(S), port, period, offset);
    ssSetOutputPortSampleTime(S, port, period);
    ssSetOutputPortOffsetTime(S, port, offset);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        mexPrintf("%s input %d runs at [%g %g]\n", ssGetPath(S), k, ssGetInputPortSampleTime(S, k),
                  ssGetInputPortOffsetTime(S, k));
}

static void mdlOutputs(SimStruct* S, int_T tid) {
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k) {
        if (!ssIsSampleHit(S, ssGetOutputPortSampleTimeIndex(S, k), tid)) continue;
        mexPrintf("t=%g tid=%d output %d\n", ssGetT(S), tid, k);
        *ssGetOutputPortRealSignal(S, k) = k < ssGetNumInputPorts(S) ? *ssGetInputPortRealSignal(S, k) : ssGetT(S);
    }
}

static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
