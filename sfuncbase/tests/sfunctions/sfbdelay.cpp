// A stand-in for the primitive S-function's delay blocks in tests of their
// dialog check: its dialog has the primitive's layout, parameter 0 the
// primitive's name and parameter 10 the delay lengths (parameters 1 to 9
// are unused here); its output takes the width and type of its input. Start
// checks the block with the check the primitive table gives its kind.
#define S_FUNCTION_NAME sfbdelay
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sfuncbase/primtypes.h>

#include <memory>

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 11);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetOutputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetOutputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    std::unique_ptr<char, decltype(&mxFree)> name(mxArrayToString(ssGetSFcnParam(S, 0)), &mxFree);
    const PrimTypeInfo* info = primTypeInfo(LookupBlockType(name ? name.get() : ""));
    if (info && info->validator) info->validator(S);
}

static void mdlOutputs(SimStruct*, int_T) {}
static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
