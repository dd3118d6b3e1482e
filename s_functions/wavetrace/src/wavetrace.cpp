// The waveform S-function: a block without outputs that records the values
// of its inputs, bit by bit, as a value change dump, with a wave script that
// converts the dump and shows every signal (vcd_trace.h). The control block
// gives the clock and the files; a model without a control object records
// nothing.
//
// Dialog: the number of inputs. Each input takes the width, data type and
// complexity of its signal.
#define S_FUNCTION_NAME wavetrace
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "vcd_trace.h"

#include <sim_util/callback_guard.h>
#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>
#include <sim_util/unit_model.h>

#include <sfuncbase/modelcache.h>
#include <unitcore/messages.h>

#include <cmath>
#include <memory>

namespace {

void initializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 1);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    invalidateDataConversionCache();
    initFloatPrecisions(S);
    const mxArray* count = ssGetSFcnParam(S, 0);
    if (mxIsEmpty(count)) return ssSetErrorStatus(S, "Input number parameter must not be empty.");
    // A text is no count: 'a' would be read as the code of its letter.
    const bool numeric = mxIsNumeric(count) || mxIsLogical(count);
    const double inputs = numeric ? mxGetScalar(count) : 0.0;
    if (inputs < 0) return ssSetErrorStatus(S, "Input number parameter must not be negative.");
    if (!numeric || !std::isfinite(inputs) || inputs != std::floor(inputs) || inputs > MAX_PORT_WIRES)
        refusePortCount(S, count, "inputs", MAX_PORT_WIRES);
    if (!ssSetNumInputPorts(S, static_cast<int>(inputs)) || !ssSetNumOutputPorts(S, 0)) return;
    for (int p = 0; p < static_cast<int>(inputs); ++p) {
        ssSetInputPortWidth(S, p, DYNAMICALLY_SIZED);
        ssSetInputPortDataType(S, p, DYNAMICALLY_TYPED);
        ssSetInputPortComplexSignal(S, p, COMPLEX_INHERITED);
        ssSetInputPortDirectFeedThrough(S, p, 1);
        ssSetInputPortRequiredContiguous(S, p, 1);
    }
    ssSetNumSampleTimes(S, 1);
    ssSetNumPWork(S, 1);
}

VcdTrace* traceOf(SimStruct* S) { return static_cast<VcdTrace*>(ssGetPWork(S)[0]); }

void start(SimStruct* S) { ssGetPWork(S)[0] = std::make_unique<VcdTrace>(S).release(); }

void outputs(SimStruct* S) {
    VcdTrace* trace = traceOf(S);
    if (!trace) return;
    if (!trace->isOpen()) {
        CControl* control = CModelCache::find(S) ? findControlForBlock(S) : nullptr;
        if (!control) return;
        trace->open(S, *control);
    }
    trace->dump(S);
}

void terminate(SimStruct* S) { takeWorkObject<VcdTrace>(S); }

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    guardedCallback(S, [&] { initializeSizes(S); });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    guardedCallback(S, [&] {
        ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
        ssSetOffsetTime(S, 0, 0.0);
    });
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    guardedCallback(S, [&] {
        if (g_debug) mexPrintf("mdlSetInputPortDataType(%p)\n", static_cast<void*>(S));
        if (isDataTypeSupported(S, id)) ssSetInputPortDataType(S, port, id);
    });
}

#define MDL_SET_INPUT_PORT_COMPLEX_SIGNAL
static void mdlSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    guardedCallback(S, [&] { ssSetInputPortComplexSignal(S, port, complexity); });
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) {
    guardedCallback(S, [&] { checkPortDataTypesKnown(S); });
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    guardedCallback(S, [&] { start(S); });
}

static void mdlOutputs(SimStruct* S, int_T) {
    guardedCallback(S, [&] { outputs(S); });
}

static void mdlTerminate(SimStruct* S) {
    guardedCallback(S, [&] { terminate(S); });
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
