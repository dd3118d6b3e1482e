// Stream to array: samples that arrive with a valid flag are presented one
// step later, and the hold input is passed back as a 1.0/0.0 output.
//   inputs: 0 data, 1 valid (asserted when not 0), 2 hold (boolean,
//   feedthrough);
//   outputs: 0 1.0 when hold is false, else 0.0; 1 data; 2 valid (boolean).
#define S_FUNCTION_NAME sStreamToArray
#define S_FUNCTION_LEVEL 2

#include "StreamQueue.h"

namespace {

constexpr std::size_t kCapacity = 10;

} // namespace

static void mdlInitializeSizes(SimStruct* S)
{
    if (!acceptParameters(S, 1))
        return;
    if (!ssSetNumInputPorts(S, 3) || !ssSetNumOutputPorts(S, 3))
        return;
    declarePort(S, true, 0, SS_DOUBLE, false);
    declarePort(S, true, 1, SS_DOUBLE, false);
    declarePort(S, true, 2, SS_BOOLEAN, true);
    declarePort(S, false, 0, SS_DOUBLE);
    declarePort(S, false, 1, SS_DOUBLE);
    declarePort(S, false, 2, SS_BOOLEAN);
    declareWork(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) { setStreamSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S) { createQueue(S); }

static void mdlOutputs(SimStruct* S, int_T)
{
    const SampleQueue& queue = queueOf(S);
    *static_cast<boolean_T*>(ssGetOutputPortSignal(S, 2)) = !queue.empty();
    *ssGetOutputPortRealSignal(S, 1) = queue.empty() ? 0.0 : queue.front();
    *ssGetOutputPortRealSignal(S, 0) = inputFlag(S, 2) ? 0.0 : 1.0;
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    SampleQueue& queue = queueOf(S);
    if (!queue.empty())
        queue.pop_front();
    if (inputValue(S, 1) != 0.0 && queue.size() < kCapacity)
        queue.push_back(inputValue(S, 0));
}

static void mdlTerminate(SimStruct* S) { releaseQueue(S); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
