// What the array-to-stream and stream-to-array blocks share: their queue of
// samples, kept in a pointer work slot from mdlStart to mdlTerminate, the
// check of their dialog parameters and their sample time.
#ifndef SFUNCTIONS_STREAMQUEUE_H
#define SFUNCTIONS_STREAMQUEUE_H

#include "simstruc.h"

#include <deque>
#include <memory>

using SampleQueue = std::deque<double>;

inline SampleQueue& queueOf(SimStruct* S) { return *static_cast<SampleQueue*>(ssGetPWork(S)[0]); }

// The slot owns the queue from mdlStart to mdlTerminate.
inline void createQueue(SimStruct* S) { ssGetPWork(S)[0] = std::make_unique<SampleQueue>().release(); }

// Sizes that stopped early declared no work; the engine terminates the
// block all the same.
inline void releaseQueue(SimStruct* S)
{
    if (!ssGetPWork(S))
        return;
    const std::unique_ptr<SampleQueue> owned(static_cast<SampleQueue*>(ssGetPWork(S)[0]));
    ssGetPWork(S)[0] = nullptr;
}

// Declares the parameter count and marks every parameter tunable; false
// (with the error status when a parameter holds no data) when the block
// cannot go on. A wrong count is left to the engine's own check.
inline bool acceptParameters(SimStruct* S, int_T count)
{
    ssSetNumSFcnParams(S, count);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S))
        return false;
    for (int_T k = 0; k < count; ++k)
        if (mxIsEmpty(ssGetSFcnParam(S, k))) {
            ssSetErrorStatus(S, "Variables aren't defined.");
            return false;
        }
    for (int_T k = 0; k < count; ++k)
        ssSetSFcnParamTunable(S, k, SS_PRM_TUNABLE);
    return true;
}

// The first parameter, or inherited when it is negative.
inline void setStreamSampleTime(SimStruct* S)
{
    const double period = mxGetScalar(ssGetSFcnParam(S, 0));
    ssSetSampleTime(S, 0, period < 0 ? INHERITED_SAMPLE_TIME : period);
    ssSetOffsetTime(S, 0, 0.0);
}

inline void declarePort(SimStruct* S, bool input, int_T port, DTypeId type, bool feedthrough = false)
{
    if (input) {
        ssSetInputPortWidth(S, port, 1);
        ssSetInputPortDataType(S, port, type);
        ssSetInputPortDirectFeedThrough(S, port, feedthrough);
    } else {
        ssSetOutputPortWidth(S, port, 1);
        ssSetOutputPortDataType(S, port, type);
    }
}

// No states but one unused discrete state, no real or integer work, no
// modes or zero crossings; `pwork` pointer slots.
inline void declareWork(SimStruct* S, int_T pwork)
{
    ssSetNumSampleTimes(S, 1);
    ssSetNumContStates(S, 0);
    ssSetNumDiscStates(S, 1);
    ssSetNumRWork(S, 0);
    ssSetNumIWork(S, 0);
    ssSetNumPWork(S, pwork);
    ssSetNumModes(S, 0);
    ssSetNumNonsampledZCs(S, 0);
}

inline double inputValue(SimStruct* S, int_T port) { return *ssGetInputPortRealSignalPtrs(S, port)[0]; }

inline bool inputFlag(SimStruct* S, int_T port)
{
    return *static_cast<const boolean_T*>(ssGetInputPortSignalPtrs(S, port)[0]) != 0;
}

#endif
