// A probe of propagation: its ports are declared by its dialog parameters
// and it has every port callback, each of which prints what it was asked.
//   parameter 1, 2: cells of input and output port specs, each a row
//       [data type id, complexity, dimensions...] (-1 and no dimensions:
//       dynamic);
//   parameter 3: flags: "stubborn" leaves a proposed input type unset;
//       "lazy" makes the default callbacks set nothing; "delay" makes the
//       inputs not direct feedthrough;
//   parameter 4: the sample time.
// A callback settles the port proposed and gives the value to the other
// side's dynamic ports; the defaults are width 3, int16 and complex, so
// they are told from the engine's own. It prints its terminate.
#define S_FUNCTION_NAME slprobe
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string text(const mxArray* a) {
    char buffer[128] = "";
    mxGetString(a, buffer, sizeof buffer);
    return buffer;
}

bool flag(SimStruct* S, const char* name) { return text(ssGetSFcnParam(S, 2)).find(name) != std::string::npos; }

std::string dimsText(const DimsInfo_T* d) {
    if (d->width == DYNAMICALLY_SIZED) return "[dynamic]";
    std::string s = "[";
    for (int_T k = 0; k < d->numDims; ++k) s += (k ? "x" : "") + std::to_string(d->dims[k]);
    return s + "]";
}

void report(SimStruct* S, const char* what, int_T port, const std::string& value) {
    mexPrintf("%s %s %d %s\n", ssGetPath(S), what, port, value.c_str());
}

void declare(SimStruct* S, bool input, int_T port, const mxArray* spec) {
    const double* v = mxGetPr(spec);
    const size_t n = mxGetNumberOfElements(spec);
    const DTypeId type = static_cast<DTypeId>(v[0]);
    const CSignal_T complexity = static_cast<CSignal_T>(v[1]);
    std::vector<int_T> dims;
    for (size_t k = 2; k < n; ++k) dims.push_back(static_cast<int_T>(v[k]));
    int_T width = dims.empty() ? DYNAMICALLY_SIZED : 1;
    for (int_T d : dims) width *= d;
    DimsInfo_T di = {width, dims.empty() ? DYNAMICALLY_SIZED : static_cast<int_T>(dims.size()), dims.data()};
    if (input) {
        ssSetInputPortDimensionInfo(S, port, &di);
        ssSetInputPortDataType(S, port, type);
        ssSetInputPortComplexSignal(S, port, complexity);
        ssSetInputPortRequiredContiguous(S, port, 1);
    } else {
        ssSetOutputPortDimensionInfo(S, port, &di);
        ssSetOutputPortDataType(S, port, type);
        ssSetOutputPortComplexSignal(S, port, complexity);
    }
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 4);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const mxArray* inputs = ssGetSFcnParam(S, 0);
    const mxArray* outputs = ssGetSFcnParam(S, 1);
    if (!ssSetNumInputPorts(S, static_cast<int_T>(mxGetNumberOfElements(inputs))) ||
        !ssSetNumOutputPorts(S, static_cast<int_T>(mxGetNumberOfElements(outputs))))
        return;
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k) {
        declare(S, true, k, mxGetCell(inputs, k));
        ssSetInputPortDirectFeedThrough(S, k, !flag(S, "delay"));
    }
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k) declare(S, false, k, mxGetCell(outputs, k));
    ssSetNumSampleTimes(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, mxGetScalar(ssGetSFcnParam(S, 3)));
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_SET_INPUT_PORT_DIMENSION_INFO
static void mdlSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    report(S, "input-dims", port, dimsText(dims));
    ssSetInputPortDimensionInfo(S, port, dims);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortWidth(S, k) == DYNAMICALLY_SIZED) ssSetOutputPortDimensionInfo(S, k, dims);
}

#define MDL_SET_OUTPUT_PORT_DIMENSION_INFO
static void mdlSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    report(S, "output-dims", port, dimsText(dims));
    ssSetOutputPortDimensionInfo(S, port, dims);
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortWidth(S, k) == DYNAMICALLY_SIZED) ssSetInputPortDimensionInfo(S, k, dims);
}

#define MDL_SET_DEFAULT_PORT_DIMENSION_INFO
static void mdlSetDefaultPortDimensionInfo(SimStruct* S) {
    report(S, "default-dims", -1, "");
    if (flag(S, "lazy")) return;
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortWidth(S, k) == DYNAMICALLY_SIZED) ssSetInputPortWidth(S, k, 3);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortWidth(S, k) == DYNAMICALLY_SIZED) ssSetOutputPortWidth(S, k, 3);
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    report(S, "input-type", port, ssGetDataTypeName(S, id));
    if (flag(S, "stubborn")) return;
    ssSetInputPortDataType(S, port, id);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortDataType(S, k) == DYNAMICALLY_TYPED) ssSetOutputPortDataType(S, k, id);
}

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    report(S, "output-type", port, ssGetDataTypeName(S, id));
    ssSetOutputPortDataType(S, port, id);
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortDataType(S, k) == DYNAMICALLY_TYPED) ssSetInputPortDataType(S, k, id);
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) {
    report(S, "default-types", -1, "");
    if (flag(S, "lazy")) return;
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortDataType(S, k) == DYNAMICALLY_TYPED) ssSetInputPortDataType(S, k, SS_INT16);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortDataType(S, k) == DYNAMICALLY_TYPED) ssSetOutputPortDataType(S, k, SS_INT16);
}

#define MDL_SET_INPUT_PORT_COMPLEX_SIGNAL
static void mdlSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T c) {
    report(S, "input-complexity", port, c == COMPLEX_YES ? "complex" : "real");
    ssSetInputPortComplexSignal(S, port, c);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetOutputPortComplexSignal(S, k, c);
}

#define MDL_SET_OUTPUT_PORT_COMPLEX_SIGNAL
static void mdlSetOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T c) {
    report(S, "output-complexity", port, c == COMPLEX_YES ? "complex" : "real");
    ssSetOutputPortComplexSignal(S, port, c);
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetInputPortComplexSignal(S, k, c);
}

#define MDL_SET_DEFAULT_PORT_COMPLEX_SIGNALS
static void mdlSetDefaultPortComplexSignals(SimStruct* S) {
    report(S, "default-complexity", -1, "");
    if (flag(S, "lazy")) return;
    for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetInputPortComplexSignal(S, k, COMPLEX_YES);
    for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k)
        if (ssGetOutputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetOutputPortComplexSignal(S, k, COMPLEX_YES);
}

// Input 0 to output 0 when they hold the same number of bytes.
static void mdlOutputs(SimStruct* S, int_T) {
    if (ssGetNumInputPorts(S) == 0 || ssGetNumOutputPorts(S) == 0) return;
    auto bytes = [S](bool input) {
        const DTypeId id = input ? ssGetInputPortDataType(S, 0) : ssGetOutputPortDataType(S, 0);
        const bool complex =
            (input ? ssGetInputPortComplexSignal(S, 0) : ssGetOutputPortComplexSignal(S, 0)) == COMPLEX_YES;
        const int_T width = input ? ssGetInputPortWidth(S, 0) : ssGetOutputPortWidth(S, 0);
        return static_cast<size_t>(width) * ssGetDataTypeSize(S, id) * (complex ? 2 : 1);
    };
    if (bytes(true) == bytes(false)) std::memcpy(ssGetOutputPortSignal(S, 0), ssGetInputPortSignal(S, 0), bytes(false));
}

static void mdlTerminate(SimStruct* S) { mexPrintf("terminate %s\n", ssGetPath(S)); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
