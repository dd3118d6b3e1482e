/* The table of an S-function's callbacks. "simulink.c", included at the end
 * of every S-function source, fills it from the functions the source
 * defines and exports it under SLHOST_CALLBACKS_SYMBOL beside mexFunction;
 * the engine finds it in the loaded module and calls through it, always
 * inside a MEX call scope and the exception net.
 *
 * The first four entries are present in every S-function; any other is
 * NULL when the source does not define it. */
#ifndef FENBA_SLHOST_CALLBACKS_H
#define FENBA_SLHOST_CALLBACKS_H

#include "simstruc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SLHOST_CALLBACKS_SYMBOL "slhostCallbackTable"

typedef struct slhostCallbacks_tag {
    const char* name; /* S_FUNCTION_NAME */
    void (*initializeSizes)(SimStruct* S);
    void (*initializeSampleTimes)(SimStruct* S);
    void (*outputs)(SimStruct* S, int_T tid);
    void (*terminate)(SimStruct* S);

    void (*checkParameters)(SimStruct* S);
    void (*setInputPortDimensionInfo)(SimStruct* S, int_T port, const DimsInfo_T* dims);
    void (*setOutputPortDimensionInfo)(SimStruct* S, int_T port, const DimsInfo_T* dims);
    void (*setDefaultPortDimensionInfo)(SimStruct* S);
    void (*setInputPortSampleTime)(SimStruct* S, int_T port, real_T period, real_T offset);
    void (*setOutputPortSampleTime)(SimStruct* S, int_T port, real_T period, real_T offset);
    void (*setInputPortDataType)(SimStruct* S, int_T port, DTypeId id);
    void (*setOutputPortDataType)(SimStruct* S, int_T port, DTypeId id);
    void (*setDefaultPortDataTypes)(SimStruct* S);
    void (*setInputPortComplexSignal)(SimStruct* S, int_T port, CSignal_T complexity);
    void (*setOutputPortComplexSignal)(SimStruct* S, int_T port, CSignal_T complexity);
    void (*setDefaultPortComplexSignals)(SimStruct* S);
    void (*setWorkWidths)(SimStruct* S);
    void (*start)(SimStruct* S);
    void (*update)(SimStruct* S, int_T tid);
} slhostCallbacks;

/* The MEX entry of an S-function called as a MATLAB function:
 * sizes = name(t, x, u, 0, p1, p2, ...) runs mdlInitializeSizes alone, in
 * the sizes-only mode, with the parameters p1, p2, ..., and returns
 * [continuous states, discrete states, output width, input width, 0,
 * direct feedthrough, sample times] (widths summed over the ports, -1 when
 * one is dynamic). Any other flag is an error. */
SL_API void slhostMexFunction(const slhostCallbacks* callbacks, int nlhs, mxArray* plhs[], int nrhs,
                              const mxArray* prhs[]);

#ifdef __cplusplus
}
#endif

#endif
