// A stand-in for the control block in tests of the model cache: sizes
// makes the control object and takes a reference on the model root's
// cache; start runs the commands the other blocks handed over; terminate
// gives the reference back.
#define S_FUNCTION_NAME sfbcontrol
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>

#include <fsdk/context.h>

#include <memory>

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 0);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0)) return;
    ssSetNumSampleTimes(S, 1);
    CModelCache* cache = CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create()));
    cache->add(ssGetPath(S),
               std::make_unique<CControl>(std::make_unique<CModelOptions>(false), ssGetPath(S), false, false, false, 0,
                                          0, 32, 32, "", false, 0, 0, 0, 0, false, false, false, -1.0, -1.0));
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    CControl* control = findControlForBlock(S);
    control->ExecutePreCommands();
    control->ExecutePostCommands();
    mexPrintf("%s started\n", ssGetPath(S));
}

static void mdlOutputs(SimStruct*, int_T) {}

static void mdlTerminate(SimStruct* S) {
    mexPrintf("%s terminated\n", ssGetPath(S));
    CModelCache::release(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
