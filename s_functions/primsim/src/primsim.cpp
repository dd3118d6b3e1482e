// The primitive S-function: Simulink's entry for every primitive block of
// the block set. Each callback runs its work (primsim_callbacks.h) inside
// the S-function's exception net: whatever the work raises becomes the
// block's error status, and the host goes on.
#define S_FUNCTION_NAME primsim
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "primsim_callbacks.h"

#include <sim_util/shared_state.h>

#include <unitcore/messages.h>

#include <exception>
#include <string>

namespace {

template <class Work>
void guarded(SimStruct* S, const char* callback, Work&& work) {
    try {
        work();
    } catch (const FENBAException& e) {
        setErrorFromException(S, e);
    } catch (const std::exception& e) {
        setErrorFromText(S, e.what());
    } catch (...) {
        setErrorFromText(S, (std::string("Unexpected exception in primsim ") + callback + ".").c_str());
    }
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    guarded(S, "mdlInitializeSizes", [&] { primsim::initializeSizes(S); });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    guarded(S, "mdlInitializeSampleTimes", [&] { primsim::initializeSampleTimes(S); });
}

#define MDL_SET_INPUT_PORT_DIMENSION_INFO
static void mdlSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo) {
    guarded(S, "mdlSetInputPortDimensionInfo", [&] { primsim::setInputPortDimensionInfo(S, port, dimsInfo); });
}

// The output dimension callback is the utilities' (sim_util/shared_state.h).
#define MDL_SET_OUTPUT_PORT_DIMENSION_INFO

#define MDL_SET_DEFAULT_PORT_DIMENSION_INFO
static void mdlSetDefaultPortDimensionInfo(SimStruct* S) {
    guarded(S, "mdlSetDefaultPortDimensionInfo", [&] { primsim::setDefaultPortDimensionInfo(S); });
}

#define MDL_SET_INPUT_PORT_SAMPLE_TIME
static void mdlSetInputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    guarded(S, "mdlSetInputPortSampleTime", [&] { primsim::setInputPortSampleTime(S, port, period, offset); });
}

#define MDL_SET_OUTPUT_PORT_SAMPLE_TIME
static void mdlSetOutputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    guarded(S, "mdlSetOutputPortSampleTime", [&] { primsim::setOutputPortSampleTime(S, port, period, offset); });
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    guarded(S, "mdlSetInputPortDataType", [&] { primsim::setInputPortDataType(S, port, id); });
}

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    guarded(S, "mdlSetOutputPortDataType", [&] { primsim::setOutputPortDataType(S, port, id); });
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) {
    guarded(S, "mdlSetDefaultPortDataTypes", [&] { primsim::setDefaultPortDataTypes(S); });
}

#define MDL_SET_INPUT_PORT_COMPLEX_SIGNAL
static void mdlSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    guarded(S, "mdlSetInputPortComplexSignal", [&] { primsim::setInputPortComplexSignal(S, port, complexity); });
}

#define MDL_SET_OUTPUT_PORT_COMPLEX_SIGNAL
static void mdlSetOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    guarded(S, "mdlSetOutputPortComplexSignal", [&] { primsim::setOutputPortComplexSignal(S, port, complexity); });
}

#define MDL_SET_DEFAULT_PORT_COMPLEX_SIGNALS
static void mdlSetDefaultPortComplexSignals(SimStruct* S) {
    guarded(S, "mdlSetDefaultPortComplexSignals", [&] { primsim::setDefaultPortComplexSignals(S); });
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    guarded(S, "mdlStart", [&] { primsim::start(S); });
}

static void mdlOutputs(SimStruct* S, int_T tid) {
    guarded(S, "mdlOutputs", [&] { primsim::outputs(S, tid); });
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid) {
    guarded(S, "mdlUpdate", [&] { primsim::update(S, tid); });
}

static void mdlTerminate(SimStruct* S) {
    guarded(S, "mdlTerminate", [&] { primsim::terminate(S); });
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
