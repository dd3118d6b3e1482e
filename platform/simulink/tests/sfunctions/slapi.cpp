// An S-function that reports what the engine gives it: its work vectors
// before mdlStart, the simulation mode, the root's user data shared by all
// blocks, the model and system bdroot and gcs name, a tunable dialog parameter checked on
// every change, the options it set, and the time at terminate. Its output is the parameter's value;
// IWork 0 counts the outputs calls.
#define S_FUNCTION_NAME slapi
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

namespace {

int g_shared = 0;  // a module-wide object the blocks share through the root

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 1);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    ssSetSFcnParamTunable(S, 0, SS_PRM_TUNABLE);
    ssSetNumInputPorts(S, 0);
    ssSetNumOutputPorts(S, 1);
    ssSetOutputPortWidth(S, 0, 1);
    ssSetNumSampleTimes(S, 1);
    ssSetNumPWork(S, 2);
    ssSetNumIWork(S, 1);
    ssSetNumRWork(S, 1);
    ssSetOptions(S, 0x200000);
    if (!ssGetUserData(ssGetRootSS(S))) {
        g_shared = 0;  // a new model
        ssSetUserData(ssGetRootSS(S), &g_shared);
    }
    ++*static_cast<int*>(ssGetUserData(ssGetRootSS(S)));
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, 1.0);
    ssSetOffsetTime(S, 0, 0.0);
    ssSetOptions(S, (ssGetOptions(S) & ~0x1000u) | 0x800u);
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
    mexPrintf("%s check %g\n", ssGetPath(S), mxGetScalar(ssGetSFcnParam(S, 0)));
    if (mxGetScalar(ssGetSFcnParam(S, 0)) < 0) ssSetErrorStatus(S, "negative parameter");
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    mxArray* root = nullptr;
    mxArray* system = nullptr;
    mexCallMATLAB(1, &root, 0, nullptr, "bdroot");
    mexCallMATLAB(1, &system, 0, nullptr, "gcs");
    char name[64] = "", current[64] = "";
    mxGetString(root, name, sizeof name);
    mxGetString(system, current, sizeof current);
    mexPrintf("%s start pwork %s iwork %d rwork %g mode %d shared %d options %#x parent %s bdroot %s gcs %s\n",
              ssGetPath(S), ssGetPWork(S)[0] == nullptr && ssGetPWork(S)[1] == nullptr ? "null" : "set",
              ssGetIWork(S)[0], ssGetRWork(S)[0], static_cast<int>(ssGetSimMode(S)),
              *static_cast<int*>(ssGetUserData(ssGetRootSS(S))), ssGetOptions(S), ssGetPath(ssGetParentSS(S)), name,
              current);
}

static void mdlOutputs(SimStruct* S, int_T) {
    *ssGetOutputPortRealSignal(S, 0) = mxGetScalar(ssGetSFcnParam(S, 0));
    ++ssGetIWork(S)[0];
}

static void mdlTerminate(SimStruct* S) {
    mexPrintf("%s terminate t=%g outputs %d\n", ssGetPath(S), ssGetT(S), ssGetIWork(S)[0]);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
