// The test-bench block: no ports, nothing computed. Compiling the model has
// the block's Java peer prepared for simulation; the end of the run tells
// it the time span that was simulated.
#define S_FUNCTION_NAME sCapture
#define S_FUNCTION_LEVEL 2

#include "BlockSetSupport.h"

#include "simstruc.h"

static void mdlInitializeSizes(SimStruct* S)
{
    // Whatever number of parameters the block was given is accepted.
    ssSetNumSFcnParams(S, ssGetSFcnParamsCount(S));
    ssSetNumContStates(S, 0);
    ssSetNumDiscStates(S, 0);
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0))
        return;
    ssSetNumSampleTimes(S, 1);
    ssSetNumIWork(S, 0);
    ssSetNumRWork(S, 0);
    ssSetNumPWork(S, 1); // never used
}

static void mdlInitializeSampleTimes(SimStruct* S)
{
    ssSetSampleTime(S, 0, CONTINUOUS_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
    if (BlockDossier* record = blockset::requireRecord(S))
        blockset::prepareRecord(S, *record);
}

static void mdlOutputs(SimStruct*, int_T) {}

// A block without a record has no peer to tell.
static void mdlTerminate(SimStruct* S)
{
    if (BlockDossier* record = blockset::findRecord(S))
        record->output_simdata(ssGetTStart(S), ssGetT(S));
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
