// An S-function that fails on purpose, as its first dialog parameter says:
//   "throw", "mexerr", "unknown": an exception (std::runtime_error,
//       mexErrMsgTxt, an int) from mdlOutputs once the time reaches the
//       second parameter;
//   "status": the error status from a static buffer that the next callback
//       (terminate) overwrites;
//   "start": mdlStart throws; "sizes": mdlInitializeSizes sets the status;
//   "victim" and "culprit": the culprit's mdlStart sets the status of the
//       victim's SimStruct, as a block can for another;
//   anything else: no fault.
// Every block prints its start and its terminate with the time. The second
// parameter is declared not tunable; the first is left undeclared.
#define S_FUNCTION_NAME slfaults
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

char g_status[64];
SimStruct* g_victim = nullptr;

std::string mode(SimStruct* S) {
    char buffer[32] = "";
    mxGetString(ssGetSFcnParam(S, 0), buffer, sizeof buffer);
    return buffer;
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 2);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    ssSetSFcnParamTunable(S, 1, SS_PRM_NOT_TUNABLE);  // the first stays tunable, as undeclared ones are
    if (mode(S) == "sizes") {
        ssSetErrorStatus(S, "bad sizes");
        return;
    }
    if (mode(S) == "victim") g_victim = S;
    ssSetNumInputPorts(S, 0);
    ssSetNumOutputPorts(S, 1);
    ssSetOutputPortWidth(S, 0, 1);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, 1.0);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    mexPrintf("start %s\n", ssGetPath(S));
    if (mode(S) == "start") throw std::logic_error("start failed");
    if (mode(S) == "culprit" && g_victim) ssSetErrorStatus(g_victim, "set by culprit");
}

static void mdlOutputs(SimStruct* S, int_T) {
    const std::string m = mode(S);
    const double t = ssGetT(S);
    *ssGetOutputPortRealSignal(S, 0) = t;
    if (t < mxGetScalar(ssGetSFcnParam(S, 1))) return;
    std::snprintf(g_status, sizeof g_status, "%s at t=%g", m.c_str(), t);
    if (m == "throw") throw std::runtime_error(g_status);
    if (m == "mexerr") mexErrMsgTxt(g_status);
    if (m == "unknown") throw 42;
    if (m == "status") ssSetErrorStatus(S, g_status);
}

static void mdlTerminate(SimStruct* S) {
    mexPrintf("terminate %s at t=%g\n", ssGetPath(S), ssGetT(S));
    std::strcpy(g_status, "overwritten");
    if (S == g_victim) g_victim = nullptr;
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
