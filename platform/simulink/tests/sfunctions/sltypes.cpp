// An S-function with a custom data type: "Probe_Type", whose 8-byte element
// points to a double. The zero element points to 42; from time 1 on the
// block points its output at 10 t. The type's conversion gives the double
// pointed to, and refuses any destination but double.
#define S_FUNCTION_NAME sltypes
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

namespace {

const double g_zeroValue = 42.0;
const double* const g_zero = &g_zeroValue;
double g_value = 0.0;

boolean_T convert(DTypeId dstId, DTypeId, int_T count, const void* src, void* dst, const char** error) {
    if (dstId != SS_DOUBLE) {
        if (error) *error = "Probe_Type converts to double only";
        return 0;
    }
    for (int_T k = 0; k < count; ++k) {
        const double* p = static_cast<const double* const*>(src)[k];
        static_cast<double*>(dst)[k] = p ? *p : 0.0;
    }
    return 1;
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 0);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const DTypeId id = ssRegisterDataType(S, "Probe_Type");
    if (id == INVALID_DTYPE_ID || !ssSetDataTypeSize(S, id, sizeof(const double*)) ||
        !ssSetDataTypeZero(S, id, &g_zero)) {
        ssSetErrorStatus(S, "Probe_Type cannot be registered");
        return;
    }
    if (!dtaSetConvertBetweenFcn(ssGetDataTypeAccess(S), ssGetPath(S), id, convert)) {
        ssSetErrorStatus(S, "Probe_Type has no conversion");
        return;
    }
    ssSetNumInputPorts(S, 0);
    ssSetNumOutputPorts(S, 1);
    ssSetOutputPortWidth(S, 0, 1);
    ssSetOutputPortDataType(S, 0, id);
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, 1.0);
    ssSetOffsetTime(S, 0, 0.0);
}

static void mdlOutputs(SimStruct* S, int_T) {
    if (ssGetT(S) < 1.0) return;
    g_value = 10.0 * ssGetT(S);
    *static_cast<const double**>(ssGetOutputPortSignal(S, 0)) = &g_value;
}

static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
