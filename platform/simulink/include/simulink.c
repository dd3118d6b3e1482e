/* Included last by every S-function source: the table of the callbacks the
 * source defines (the optional ones announced by their MDL_* macros) and
 * the module's MEX entry point. The engine calls every entry inside a MEX
 * call scope and an exception net, so nothing that escapes a callback ends
 * the process: it becomes the block's error status. */
#ifndef S_FUNCTION_NAME
#error "S_FUNCTION_NAME must be defined before simulink.c is included"
#endif
#if !defined(S_FUNCTION_LEVEL) || S_FUNCTION_LEVEL != 2
#error "only level-2 S-functions are supported"
#endif

#include "slhost/callbacks.h"

#define SLHOST_STRINGIFY2(x) #x
#define SLHOST_STRINGIFY(x) SLHOST_STRINGIFY2(x)

/* Declared first so that the table is exported with C linkage (a const
 * definition alone would be file-local in C++). */
#ifdef __cplusplus
extern "C" SL_API const slhostCallbacks slhostCallbackTable;
#else
SL_API extern const slhostCallbacks slhostCallbackTable;
#endif

const slhostCallbacks slhostCallbackTable = {
    SLHOST_STRINGIFY(S_FUNCTION_NAME),
    mdlInitializeSizes,
    mdlInitializeSampleTimes,
    mdlOutputs,
    mdlTerminate,
#if defined(MDL_CHECK_PARAMETERS)
    mdlCheckParameters,
#else
    NULL,
#endif
#if defined(MDL_SET_INPUT_PORT_DIMENSION_INFO)
    mdlSetInputPortDimensionInfo,
#else
    NULL,
#endif
#if defined(MDL_SET_OUTPUT_PORT_DIMENSION_INFO)
    mdlSetOutputPortDimensionInfo,
#else
    NULL,
#endif
#if defined(MDL_SET_DEFAULT_PORT_DIMENSION_INFO)
    mdlSetDefaultPortDimensionInfo,
#else
    NULL,
#endif
#if defined(MDL_SET_INPUT_PORT_SAMPLE_TIME)
    mdlSetInputPortSampleTime,
#else
    NULL,
#endif
#if defined(MDL_SET_OUTPUT_PORT_SAMPLE_TIME)
    mdlSetOutputPortSampleTime,
#else
    NULL,
#endif
#if defined(MDL_SET_INPUT_PORT_DATA_TYPE)
    mdlSetInputPortDataType,
#else
    NULL,
#endif
#if defined(MDL_SET_OUTPUT_PORT_DATA_TYPE)
    mdlSetOutputPortDataType,
#else
    NULL,
#endif
#if defined(MDL_SET_DEFAULT_PORT_DATA_TYPES)
    mdlSetDefaultPortDataTypes,
#else
    NULL,
#endif
#if defined(MDL_SET_INPUT_PORT_COMPLEX_SIGNAL)
    mdlSetInputPortComplexSignal,
#else
    NULL,
#endif
#if defined(MDL_SET_OUTPUT_PORT_COMPLEX_SIGNAL)
    mdlSetOutputPortComplexSignal,
#else
    NULL,
#endif
#if defined(MDL_SET_DEFAULT_PORT_COMPLEX_SIGNALS)
    mdlSetDefaultPortComplexSignals,
#else
    NULL,
#endif
#if defined(MDL_SET_WORK_WIDTHS)
    mdlSetWorkWidths,
#else
    NULL,
#endif
#if defined(MDL_START)
    mdlStart,
#else
    NULL,
#endif
#if defined(MDL_UPDATE)
    mdlUpdate,
#else
    NULL,
#endif
};

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    slhostMexFunction(&slhostCallbackTable, nlhs, plhs, nrhs, prhs);
}
