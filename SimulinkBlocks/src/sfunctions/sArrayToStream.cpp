// Array to stream: samples are queued, up to a tunable depth, and released
// one per step under the advance input, each shown with a valid flag.
//   inputs: 0 sample (feedthrough), 1 hold (boolean, feedthrough: the
//   sample is not queued), 2 advance (asserted when not 0);
//   outputs: 0 valid (1.0 or 0.0), 1 data.
// A sample leaves the queue only once it was shown as valid: an advance
// removes the front only when a step showed it, else it lets the next step
// show it.
#define S_FUNCTION_NAME sArrayToStream
#define S_FUNCTION_LEVEL 2

#include "StreamQueue.h"

#include <cstdint>
#include <limits>

namespace {

enum Param { SAMPLE_TIME, DEPTH };

// Slot 1: the previous update saw advance; slot 2: a step showed the
// queue's front. Each holds its flag as the pointer value 0 or 1.
enum Slot { QUEUE, ADVANCED, FRONT_SHOWN, SLOTS };

bool flag(SimStruct* S, Slot slot) { return ssGetPWork(S)[slot] != nullptr; }
void setFlag(SimStruct* S, Slot slot, bool on) { ssGetPWork(S)[slot] = reinterpret_cast<void*>(std::uintptr_t{on}); }

// The depth as a count; below zero (or not a number) nothing is queued.
std::uint64_t depth(SimStruct* S)
{
    const double d = mxGetScalar(ssGetSFcnParam(S, DEPTH));
    if (!(d > 0))
        return 0;
    if (d >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(d);
}

bool showsValid(SimStruct* S) { return flag(S, ADVANCED) && !queueOf(S).empty(); }

} // namespace

static void mdlInitializeSizes(SimStruct* S)
{
    if (!acceptParameters(S, 2))
        return;
    if (!ssSetNumInputPorts(S, 3) || !ssSetNumOutputPorts(S, 2))
        return;
    declarePort(S, true, 0, SS_DOUBLE, true);
    declarePort(S, true, 1, SS_BOOLEAN, true);
    declarePort(S, true, 2, SS_DOUBLE, false);
    declarePort(S, false, 0, SS_DOUBLE);
    declarePort(S, false, 1, SS_DOUBLE);
    declareWork(S, SLOTS);
}

static void mdlInitializeSampleTimes(SimStruct* S) { setStreamSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S)
{
    createQueue(S);
    setFlag(S, ADVANCED, false);
    setFlag(S, FRONT_SHOWN, false);
}

static void mdlOutputs(SimStruct* S, int_T)
{
    const bool valid = showsValid(S);
    *ssGetOutputPortRealSignal(S, 0) = valid ? 1.0 : 0.0;
    *ssGetOutputPortRealSignal(S, 1) = valid ? queueOf(S).front() : 0.0;
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    const double sample = inputValue(S, 0);
    const bool hold = inputFlag(S, 1);
    const bool advance = inputValue(S, 2) != 0.0;
    SampleQueue& queue = queueOf(S);
    if (showsValid(S))
        setFlag(S, FRONT_SHOWN, true); // this step's outputs showed it
    if (advance && flag(S, FRONT_SHOWN)) {
        queue.pop_front();
        setFlag(S, FRONT_SHOWN, false);
    }
    setFlag(S, ADVANCED, advance);
    if (!hold && queue.size() < depth(S))
        queue.push_back(sample);
}

static void mdlTerminate(SimStruct* S) { releaseQueue(S); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
