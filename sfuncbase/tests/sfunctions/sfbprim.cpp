// A stand-in for a primitive block in tests of the block tree: its ports
// take whatever drives them (outputs as wide as the first input), and its outputs are of the types its dialog
// names, each input the type that drives it.
//   parameter 0: the primitive's name (read by the tree; a SampleDelay's
//       inputs reach its outputs a step later, as the primitive's do);
//   parameter 1, 2: the number of inputs and outputs;
//   parameter 3: a cell of the outputs' type names ("sfix17_En15",
//       "boolean", "double", "single").
#define S_FUNCTION_NAME sfbprim
#define S_FUNCTION_LEVEL 2

#include "fixedpoint.h"
#include "simstruc.h"

#include <sfuncbase/params.h>

#include <memory>

namespace {

DTypeId typeId(SimStruct* S, const std::string& name) {
    if (name == "boolean") return SS_BOOLEAN;
    if (name == "double") return SS_DOUBLE;
    if (name == "single") return SS_SINGLE;
    const fsdk::NumTypeSpec type = parseTypeName(name);
    if (!type.isFixed()) return INVALID_DTYPE_ID;
    return ssRegisterDataTypeFxpBinaryPoint(S, type.isSigned(), type.fixedBits(), type.fracBits(), 0);
}

std::string text(const mxArray* a) {
    std::unique_ptr<char, decltype(&mxFree)> t(mxArrayToString(a), &mxFree);
    return t ? t.get() : "";
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 4);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const int_T inputs = static_cast<int_T>(mxGetScalar(ssGetSFcnParam(S, 1)));
    const int_T outputs = static_cast<int_T>(mxGetScalar(ssGetSFcnParam(S, 2)));
    if (!ssSetNumInputPorts(S, inputs) || !ssSetNumOutputPorts(S, outputs)) return;
    const bool delayed = text(ssGetSFcnParam(S, 0)) == "SampleDelay";
    for (int_T k = 0; k < inputs; ++k) {
        ssSetInputPortWidth(S, k, DYNAMICALLY_SIZED);
        ssSetInputPortDataType(S, k, DYNAMICALLY_TYPED);
        ssSetInputPortComplexSignal(S, k, COMPLEX_INHERITED);
        ssSetInputPortDirectFeedThrough(S, k, delayed ? 0 : 1);
    }
    for (int_T k = 0; k < outputs; ++k) {
        ssSetOutputPortWidth(S, k, DYNAMICALLY_SIZED);
        ssSetOutputPortDataType(S, k, typeId(S, text(mxGetCell(ssGetSFcnParam(S, 3), k))));
        ssSetOutputPortComplexSignal(S, k, COMPLEX_INHERITED);
    }
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

// Each input takes the dimensions that drive it; the outputs take those of
// the first input unless they were settled from what they drive.
#define MDL_SET_INPUT_PORT_DIMENSION_INFO
static void mdlSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    ssSetInputPortDimensionInfo(S, port, dims);
    if (port != 0) return;
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortWidth(S, k) == DYNAMICALLY_SIZED) ssSetOutputPortDimensionInfo(S, k, dims);
}

#define MDL_SET_OUTPUT_PORT_DIMENSION_INFO
static void mdlSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    ssSetOutputPortDimensionInfo(S, port, dims);
}

// Each port takes its own proposal; the outputs keep their types.
#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) { ssSetInputPortDataType(S, port, id); }

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) { ssSetOutputPortDataType(S, port, id); }

static void mdlOutputs(SimStruct*, int_T) {}
static void mdlTerminate(SimStruct*) {}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
