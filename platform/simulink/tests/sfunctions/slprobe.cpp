// A probe of propagation: its ports are declared by its dialog parameters
// and it has every port callback, each of which prints what it was asked.
//   parameter 1, 2: cells of input and output port rows, each
//       [data type id, complexity, dimensions...] (-1 and no dimensions:
//       dynamic);
//   parameter 3: flags: "stubborn" leaves a proposed input type unset;
//       "lazy" makes the default callbacks set nothing; "delay" makes the
//       inputs not direct feedthrough; "stateful" disallows a constant
//       sample time;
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

void declare(SimStruct* S, bool input, int_T port, const mxArray* row) {
    const double* v = mxGetPr(row);
    const size_t n = mxGetNumberOfElements(row);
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

enum class Prop { Dims, Type, Complexity };

bool dynamic(SimStruct* S, bool input, int_T k, Prop p) {
    switch (p) {
        case Prop::Dims:
            return (input ? ssGetInputPortWidth(S, k) : ssGetOutputPortWidth(S, k)) == DYNAMICALLY_SIZED;
        case Prop::Type:
            return (input ? ssGetInputPortDataType(S, k) : ssGetOutputPortDataType(S, k)) == DYNAMICALLY_TYPED;
        default:
            return (input ? ssGetInputPortComplexSignal(S, k) : ssGetOutputPortComplexSignal(S, k)) ==
                   COMPLEX_INHERITED;
    }
}

// Every port of one side whose property is still dynamic takes the value
// (the dimensions, or the type id or complexity).
void settleSide(SimStruct* S, bool inputs, Prop p, const DimsInfo_T* dims, int_T value) {
    const int_T n = inputs ? ssGetNumInputPorts(S) : ssGetNumOutputPorts(S);
    for (int_T k = 0; k < n; ++k) {
        if (!dynamic(S, inputs, k, p)) continue;
        if (p == Prop::Dims)
            inputs ? ssSetInputPortDimensionInfo(S, k, dims) : ssSetOutputPortDimensionInfo(S, k, dims);
        else if (p == Prop::Type)
            inputs ? ssSetInputPortDataType(S, k, value) : ssSetOutputPortDataType(S, k, value);
        else
            inputs ? ssSetInputPortComplexSignal(S, k, value) : ssSetOutputPortComplexSignal(S, k, value);
    }
}

// The defaults, unless the block is lazy.
void defaults(SimStruct* S, const char* what, Prop p, int_T value) {
    report(S, what, -1, "");
    if (flag(S, "lazy")) return;
    int_T three = 3;
    const DimsInfo_T dims = {3, 1, &three};
    settleSide(S, true, p, &dims, value);
    settleSide(S, false, p, &dims, value);
}

const char* complexityText(CSignal_T c) { return c == COMPLEX_YES ? "complex" : "real"; }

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
    if (flag(S, "stateful")) ssSetOptions(S, SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME);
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
    settleSide(S, false, Prop::Dims, dims, 0);
}

#define MDL_SET_OUTPUT_PORT_DIMENSION_INFO
static void mdlSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    report(S, "output-dims", port, dimsText(dims));
    ssSetOutputPortDimensionInfo(S, port, dims);
    settleSide(S, true, Prop::Dims, dims, 0);
}

#define MDL_SET_DEFAULT_PORT_DIMENSION_INFO
static void mdlSetDefaultPortDimensionInfo(SimStruct* S) { defaults(S, "default-dims", Prop::Dims, 0); }

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    report(S, "input-type", port, ssGetDataTypeName(S, id));
    if (flag(S, "stubborn")) return;
    ssSetInputPortDataType(S, port, id);
    settleSide(S, false, Prop::Type, nullptr, id);
}

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    report(S, "output-type", port, ssGetDataTypeName(S, id));
    ssSetOutputPortDataType(S, port, id);
    settleSide(S, true, Prop::Type, nullptr, id);
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) { defaults(S, "default-types", Prop::Type, SS_INT16); }

#define MDL_SET_INPUT_PORT_COMPLEX_SIGNAL
static void mdlSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T c) {
    report(S, "input-complexity", port, complexityText(c));
    ssSetInputPortComplexSignal(S, port, c);
    settleSide(S, false, Prop::Complexity, nullptr, c);
}

#define MDL_SET_OUTPUT_PORT_COMPLEX_SIGNAL
static void mdlSetOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T c) {
    report(S, "output-complexity", port, complexityText(c));
    ssSetOutputPortComplexSignal(S, port, c);
    settleSide(S, true, Prop::Complexity, nullptr, c);
}

#define MDL_SET_DEFAULT_PORT_COMPLEX_SIGNALS
static void mdlSetDefaultPortComplexSignals(SimStruct* S) {
    defaults(S, "default-complexity", Prop::Complexity, COMPLEX_YES);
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
