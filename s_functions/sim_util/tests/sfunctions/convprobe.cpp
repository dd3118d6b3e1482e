// A probe of the port data conversion: each step reads input 0 into wide
// values of the shared pool, prints each value ("<path> in <index> <kind>
// <hexadecimal>"), adds the dialog's multiple of 2^width to every
// fixed-point value (0: none; otherwise the value no longer fits the port)
// and writes them to output 0, which takes the input's type and shape.
// Dialog parameter 1, when not 0, sets an error status before the output is
// written, and prints what the writer returned.
#define S_FUNCTION_NAME convprobe
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>

#include "fixedpoint.h"

#include <cstdlib>

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 2);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    invalidateDataConversionCache();
    ssFxpSetU32BitRegionCompliant(S, 1);
    initFloatPrecisions(S);
    if (!ssSetNumInputPorts(S, 1) || !ssSetNumOutputPorts(S, 1)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetInputPortComplexSignal(S, 0, COMPLEX_INHERITED);
    ssSetInputPortDirectFeedThrough(S, 0, 1);
    ssSetInputPortRequiredContiguous(S, 0, 1);
    ssSetOutputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetOutputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetOutputPortComplexSignal(S, 0, COMPLEX_INHERITED);
    ssSetNumSampleTimes(S, 1);
    ssSetNumPWork(S, 0);
    GlobalTempVars::instance().Request(MAX_PORT_WIRES, MAX_PORT_WIRES);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct*) { GlobalTempVars::instance().Alloc(); }

static void mdlOutputs(SimStruct* S, int_T) {
    const PPortInfo in(S, 0, true);
    const PPortInfo out(S, 0, false);
    simulation::WideTypedFormat* wires = GlobalTempVars::instance().inputs();
    const int n = setInputWide(S, 0, in.dataType.width, in.dataType.isSigned, wires);
    if (ssGetErrorStatus(S)) return;
    const long multiple = static_cast<long>(mxGetScalar(ssGetSFcnParam(S, 0)));
    for (int i = 0; i < n; ++i) {
        char* hex = mpz_get_str(nullptr, 16, wires[i].value);
        mexPrintf("%s in %d %d %s\n", ssGetPath(S), i, static_cast<int>(wires[i].getSPType()), hex);
        std::free(hex);
        if (multiple != 0 && wires[i].isFixed()) {
            simulation::MPZ offset;
            mpz_set_si(offset, multiple);
            mpz_mul_2exp(offset, offset, static_cast<mp_bitcnt_t>(out.dataType.width));
            mpz_add(wires[i].value, wires[i].value, offset);
        }
    }
    if (mxGetScalar(ssGetSFcnParam(S, 1)) != 0) {
        ssSetErrorStatus(S, "preset error");
        mexPrintf("%s out returned %d\n", ssGetPath(S),
                  setOutputWide(S, 0, out.dataType.width, out.dataType.isSigned, wires));
        return;
    }
    setOutputWide(S, 0, out.dataType.width, out.dataType.isSigned, wires);
}

static void mdlTerminate(SimStruct*) { GlobalTempVars::instance().Release(); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
