// Dimension, complexity and sample-time propagation: the shapes the works
// lay their wires out by.
#include "block_info.h"
#include "primsim_callbacks.h"
#include "primsim_check.h"

#include <sim_util/shared_state.h>

#include <unitcore/messages.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace primsim {
namespace {

const char kSource[] = "s_functions/primsim";

// A merged shape has at most this many dimensions.
constexpr int kMaxMergedDims = 9;

// A port's dimensions: the width and the size of each dimension; no
// dimensions while unknown.
struct Dims {
    int width = DYNAMICALLY_SIZED;
    std::vector<int> sizes;

    bool known() const { return !sizes.empty() && sizes[0] != DYNAMICALLY_SIZED; }
    int numDims() const { return static_cast<int>(sizes.size()); }
    // Size of dimension d, 1 beyond the record's own dimensions.
    int size(int d) const { return d < numDims() ? sizes[static_cast<std::size_t>(d)] : 1; }
    bool allOnes() const {
        return std::all_of(sizes.begin(), sizes.end(), [](int s) { return s == 1; });
    }
    static Dims of(const DimsInfo_T* info) {
        Dims d;
        d.width = info->width;
        if (info->numDims > 0 && info->dims) d.sizes.assign(info->dims, info->dims + info->numDims);
        return d;
    }
    static Dims vector(int n) {
        Dims d;
        d.width = n;
        d.sizes = {n};
        return d;
    }
    // A width of 1 is always one dimension of size 1.
    void normalise() {
        long long w = 1;
        for (int s : sizes) w *= s;
        width = static_cast<int>(w);
        if (width == 1) sizes = {1};
    }
};

// The dimensions of input (or output) port k.
Dims portDims(SimStruct* S, int k, bool input) {
    Dims d;
    d.width = input ? ssGetInputPortWidth(S, k) : ssGetOutputPortWidth(S, k);
    const int n = input ? ssGetInputPortNumDimensions(S, k) : ssGetOutputPortNumDimensions(S, k);
    const int_T* sizes = input ? ssGetInputPortDimensions(S, k) : ssGetOutputPortDimensions(S, k);
    if (n > 0 && sizes) d.sizes.assign(sizes, sizes + n);
    return d;
}

Dims inputDims(SimStruct* S, int k) { return portDims(S, k, true); }

bool setInput(SimStruct* S, int k, Dims d) {
    DimsInfo_T info{d.width, d.numDims(), d.sizes.data()};
    return ssSetInputPortDimensionInfo(S, k, &info) != 0;
}

bool isPassThrough(PRIM_TYPE type) {
    switch (type) {
        case P_CHANNELIN:
        case P_CHANNELOUT:
        case P_GPIN:
        case P_GPOUT:
        case P_STALLBOUNDARY0:
        case P_STALLBOUNDARY1:
            return true;
        default:
            return false;
    }
}

// The channel count and rate of a channel block with timing of its own:
// dialog parameter 10 holds three values.
bool hasChannelTiming(SimStruct* S) { return mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)) == 3; }

int channelCount(SimStruct* S) {
    const double n = DialogDoubles(S, kValueParam).real()[1];
    if (!(n >= 1 && n <= MAX_PORT_WIRES))
        FENBA_showErrorMessage("CHANNEL_COUNT_INVALID", {{"block", ssGetPath(S)}, {"channels", numberText(n)}});
    return static_cast<int>(n);
}

void setOutputDimensions(SimStruct* S, int j, Dims r) {
    if (j >= ssGetNumOutputPorts(S)) return;
    if (r.numDims() == 0 || std::any_of(r.sizes.begin(), r.sizes.end(), [](int s) { return s < 1; }))
        FENBA_showErrorMessage("OUTPUT_PORT_DIMENSION_ZERO", {{"port", std::to_string(j)}});
    const Dims has = portDims(S, j, false);
    if (has.known()) {
        if (has.numDims() != r.numDims())
            FENBA_showErrorMessage("OUTPUT_PORT_DIMENSIONALITY_MISMATCH", {{"port", std::to_string(j)},
                                                                           {"dim0", std::to_string(has.numDims())},
                                                                           {"dim1", std::to_string(r.numDims())}});
        return;
    }
    DimsInfo_T info{r.width, r.numDims(), r.sizes.data()};
    ssSetOutputPortDimensionInfo(S, j, &info);
}

// Two non-scalar inputs of one operation must have one shape (a missing
// dimension counting as 1; an input of all ones goes with any).
void checkInputDimensionality(SimStruct* S, int numInputs, int port, const Dims& d) {
    if (d.width == 1) return;
    for (int k = 0; k < numInputs; ++k) {
        if (k == port) continue;
        const Dims other = inputDims(S, k);
        if (!other.known() || other.allOnes()) continue;
        const int n = std::max(other.numDims(), d.numDims());
        for (int i = 0; i < n; ++i) {
            if (other.size(i) > 0 && d.size(i) > 0 && other.size(i) != d.size(i))
                FENBA_showErrorMessage("DIMENSIONALITY_MISMATCH", {{"portA", std::to_string(std::min(k, port))},
                                                                   {"portB", std::to_string(std::max(k, port))},
                                                                   {"block", ssGetPath(S)}});
        }
    }
}

// The inputs' shapes merged: the most dimensions, the largest size of each.
Dims mergeInputs(SimStruct* S, bool& allKnown) {
    Dims merged;
    allKnown = true;
    for (int k = 0; k < ssGetNumInputPorts(S); ++k) {
        const Dims d = inputDims(S, k);
        if (!d.known()) {
            allKnown = false;
            continue;
        }
        if (d.numDims() > merged.numDims()) merged.sizes.resize(d.sizes.size(), 0);
        for (int i = 0; i < d.numDims(); ++i)
            merged.sizes[static_cast<std::size_t>(i)] =
                std::max(merged.sizes[static_cast<std::size_t>(i)], d.sizes[static_cast<std::size_t>(i)]);
    }
    const int dims = merged.numDims();
    PRIMSIM_CHECK_IN(kSource, dims <= kMaxMergedDims);
    if (merged.sizes.empty()) merged.sizes = {1};
    merged.normalise();
    return merged;
}

// A vector of the dialog's n values (constants, bit positions) against
// the merged input.
void checkValueLength(const Dims& merged, int n, const char* key) {
    if (merged.size(0) == n || merged.size(0) == 1 || merged.width == n || merged.width == 1) return;
    FENBA_showErrorMessage(key, {{"inputlen", std::to_string(merged.size(0))}, {"initlen", std::to_string(n)}});
}

// The shape a channel block's data port gives its output.
Dims channelData(SimStruct* S, PRIM_TYPE type, Dims d) {
    const int n = channelCount(S);
    if (type == P_CHANNELIN) {
        if (d.numDims() == 1 && d.sizes[0] == 1) return Dims::vector(n);
        if (n >= 2) FENBA_showErrorMessage("FOLDER_VECTOR_TDM_SLOTS", {{"block", ssGetPath(S)}});
        d.sizes.push_back(n);
        d.width *= n;
        return d;
    }
    if (d.numDims() == 1) {
        d.sizes[0] /= n;
        d.width /= n;
    } else {
        d.sizes.pop_back();
        d.width /= n;
    }
    return d;
}

// ---------------------------------------------------------------- complexity

struct Forced {
    std::vector<bool> real, complex;
};

Forced setForcedOutputs(SimStruct* S, PRIM_TYPE type) {
    const int nOutputs = ssGetNumOutputPorts(S);
    Forced f{std::vector<bool>(static_cast<std::size_t>(nOutputs)),
             std::vector<bool>(static_cast<std::size_t>(nOutputs))};
    switch (type) {
        case P_CONSTMULT:
        case P_DUALMEM:
        case P_LUT:
        case P_CONST:
            if (DialogDoubles(S, kValueParam).isComplex()) f.complex.assign(f.complex.size(), true);
            break;
        case P_CMPEQ:
        case P_CMPNE:
        case P_CMPCTRL:
            PRIMSIM_CHECK_IN(kSource, nOutputs == 1);
            f.real[0] = true;
            break;
        case P_FIFO:
            PRIMSIM_CHECK_IN(kSource, nOutputs == 4);
            for (int j : {0, 2, 3}) f.real[static_cast<std::size_t>(j)] = true;
            break;
        default:
            break;
    }
    return f;
}

const char* complexityName(CSignal_T c) { return c == COMPLEX_YES ? "Complex" : "Real"; }

void reportComplexMismatch(int port, CSignal_T wanted, CSignal_T other) {
    FENBA_showErrorMessage(
        "COMPLEX_OUTPUT_PORT_SET_REAL",
        {{"port", std::to_string(port)}, {"compset1", complexityName(wanted)}, {"compset2", complexityName(other)}});
}

}  // namespace

// ---------------------------------------------------------------- dimensions

void setInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo) {
    if (!ssSetInputPortDimensionInfo(S, port, dimsInfo)) return;
    Dims d = Dims::of(dimsInfo);
    const PRIM_TYPE type = getPrimBlockType(S);
    switch (type) {
        case P_GPIN:
        case P_GPOUT:
        case P_STALLBOUNDARY0:
        case P_STALLBOUNDARY1:
            setOutputDimensions(S, port, d);
            return;
        case P_CHANNELIN:
        case P_CHANNELOUT:
            if (hasChannelTiming(S) && !ChannelBlockDossier(S).isControlPort(port)) d = channelData(S, type, d);
            setOutputDimensions(S, port, d);
            return;
        case P_FIFO: {
            const int rows = static_cast<int>(mxGetM(ssGetSFcnParam(S, kValueParam)));
            if (port != 1 && d.width != 1 && d.width != rows)
                FENBA_showErrorMessage("FIFO_CTRL_VECTOR_MISMATCH", {{"vecsize", std::to_string(d.width)},
                                                                     {"port", std::to_string(port)},
                                                                     {"rows", std::to_string(rows)}});
            if (port == 1 && d.width == 1 && rows != 1) {
                d.width = rows;
                d.sizes[0] = rows;
            } else if (port == 1 && d.width != 1 && d.width != rows && rows != 1) {
                FENBA_showErrorMessage("FIFO_DATA_VECTOR_MISMATCH",
                                       {{"vecsize", std::to_string(d.width)}, {"rows", std::to_string(rows)}});
            }
            if (d.width > 1) setOutputDimensions(S, 1, d);
            break;
        }
        default:
            break;
    }

    bool allKnown = false;
    const Dims merged = mergeInputs(S, allKnown);
    if (!allKnown && merged.width == 1) return;  // the other inputs decide
    const int numInputs = ssGetNumInputPorts(S);
    switch (type) {
        case P_ADD:
        case P_BITCOMBINE:
        case P_ADD_ALT:
            if (numInputs == 1) {
                setOutputDimensions(S, 0, Dims::vector(1));
            } else {
                checkInputDimensionality(S, numInputs, port, d);
                setOutputDimensions(S, 0, merged);
            }
            break;
        case P_CONSTMULT: {
            const int n = static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)));
            if (n >= 2) {
                checkValueLength(merged, n, "CONSTMULT_VECTOR_INPUT_WIDTH_MISMATCH");
                setOutputDimensions(S, 0, Dims::vector(n));
            } else {
                setOutputDimensions(S, 0, merged);
            }
            break;
        }
        case P_SCALARPRODUCT:
        case P_DEMUX:
            setOutputDimensions(S, 0, Dims::vector(1));
            break;
        case P_MUX:
            setOutputDimensions(S, 0, merged);
            break;
        case P_BITEXTRACT: {
            const int n = static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)));
            const bool vector = n >= 2;
            if (vector) checkValueLength(merged, n, "BITEXTRACT_VECTOR_INPUT_WIDTH_MISMATCH");
            for (int j = 0; j < ssGetNumOutputPorts(S); ++j)
                setOutputDimensions(S, j, vector ? Dims::vector(n) : merged);
            break;
        }
        default:
            if (numInputs >= 2 && ssGetNumOutputPorts(S) == 1) checkInputDimensionality(S, numInputs, port, d);
            for (int j = 0; j < ssGetNumOutputPorts(S); ++j) setOutputDimensions(S, j, merged);
            break;
    }
}

void setDefaultPortDimensionInfo(SimStruct* S) {
    const PRIM_TYPE type = getPrimBlockType(S);
    // A general-purpose or stall boundary block passes input k on as output
    // k, each pair apart from the others, whose shapes say nothing about it:
    // an open input takes its output's shape when that is known, else a
    // scalar's, and gives it to its output as a proposal would.
    const bool paired = isPassThrough(type) && type != P_CHANNELIN && type != P_CHANNELOUT;
    int w = 1;
    if (!paired && type != P_CHANNELIN && type != P_CHANNELOUT && type != P_FIFO)
        for (int k = 0; k < ssGetNumInputPorts(S); ++k) w = std::max(w, ssGetInputPortWidth(S, k));
    for (int k = 0; k < ssGetNumInputPorts(S); ++k) {
        if (ssGetInputPortWidth(S, k) != DYNAMICALLY_SIZED) continue;
        if (!paired) {
            if (!setInput(S, k, Dims::vector(w))) return;
            continue;
        }
        const Dims output = k < ssGetNumOutputPorts(S) ? portDims(S, k, false) : Dims();
        Dims d = output.known() ? output : Dims::vector(1);
        const DimsInfo_T info{d.width, d.numDims(), d.sizes.data()};
        setInputPortDimensionInfo(S, k, &info);
        if (ssGetInputPortWidth(S, k) == DYNAMICALLY_SIZED) return;
    }
    for (int j = 0; j < ssGetNumOutputPorts(S); ++j) {
        if (ssGetOutputPortWidth(S, j) != DYNAMICALLY_SIZED) continue;
        const int n = type == P_BITEXTRACT && j == 0
                          ? static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)))
                          : 1;
        if (n < 1) FENBA_showErrorMessage("OUTPUT_PORT_DIMENSION_ZERO", {{"port", std::to_string(j)}});
        Dims d = Dims::vector(n);
        DimsInfo_T info{d.width, d.numDims(), d.sizes.data()};
        if (!ssSetOutputPortDimensionInfo(S, j, &info)) return;
    }
}

// ---------------------------------------------------------------- complexity

void setDefaultPortComplexSignals(SimStruct* S) {
    const PRIM_TYPE type = getPrimBlockType(S);
    const int nIn = ssGetNumInputPorts(S);
    const int nOut = ssGetNumOutputPorts(S);
    if (isPassThrough(type)) {
        for (int k = 0; k < nIn; ++k) {
            if (ssGetInputPortComplexSignal(S, k) != COMPLEX_INHERITED) continue;
            const CSignal_T o = k < nOut ? ssGetOutputPortComplexSignal(S, k) : COMPLEX_INHERITED;
            ssSetInputPortComplexSignal(S, k, o == COMPLEX_INHERITED ? COMPLEX_NO : o);
        }
        for (int j = 0; j < nOut; ++j) {
            if (ssGetOutputPortComplexSignal(S, j) != COMPLEX_INHERITED) continue;
            const CSignal_T i = j < nIn ? ssGetInputPortComplexSignal(S, j) : COMPLEX_INHERITED;
            ssSetOutputPortComplexSignal(S, j, i == COMPLEX_INHERITED ? COMPLEX_NO : i);
        }
        return;
    }
    bool anyComplex = false;
    for (int k = 0; k < nIn; ++k) {
        if (ssGetInputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetInputPortComplexSignal(S, k, COMPLEX_NO);
        anyComplex = anyComplex || ssGetInputPortComplexSignal(S, k) == COMPLEX_YES;
    }
    const Forced forced = setForcedOutputs(S, type);
    for (int j = 0; j < nOut; ++j) {
        if (ssGetOutputPortComplexSignal(S, j) != COMPLEX_INHERITED) continue;
        const bool complex = forced.real[j] ? false : forced.complex[j] ? true : anyComplex;
        ssSetOutputPortComplexSignal(S, j, complex ? COMPLEX_YES : COMPLEX_NO);
    }
}

void setInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    if (ssGetInputPortComplexSignal(S, port) == COMPLEX_INHERITED) ssSetInputPortComplexSignal(S, port, complexity);
    const PRIM_TYPE type = getPrimBlockType(S);
    const int nIn = ssGetNumInputPorts(S);
    const int nOut = ssGetNumOutputPorts(S);
    int real = 0, complex = 0;
    for (int k = 0; k < nIn; ++k) {
        const CSignal_T c = ssGetInputPortComplexSignal(S, k);
        real += c == COMPLEX_NO;
        complex += c == COMPLEX_YES;
    }
    if (isPassThrough(type)) {
        if (port < nOut && ssGetOutputPortComplexSignal(S, port) == COMPLEX_INHERITED)
            ssSetOutputPortComplexSignal(S, port, complexity);
        return;
    }
    if ((type == P_FLOATMULTACC || type == P_ACCUMULATOR) && ssGetInputPortComplexSignal(S, port) == COMPLEX_YES)
        FENBA_showErrorMessage("BLOCK_DOES_NOT_SUPPORT_COMPLEX",
                               {{"block", ssGetPath(S)}, {"port", std::to_string(port)}});
    if (complex == 0 && real + complex < nIn) return;
    const Forced forced = setForcedOutputs(S, type);
    for (int j = 0; j < nOut; ++j) {
        const CSignal_T wanted = forced.real[j]      ? COMPLEX_NO
                                 : forced.complex[j] ? COMPLEX_YES
                                 : complex > 0       ? COMPLEX_YES
                                                     : COMPLEX_NO;
        const CSignal_T has = ssGetOutputPortComplexSignal(S, j);
        if (has == COMPLEX_INHERITED)
            ssSetOutputPortComplexSignal(S, j, wanted);
        else if (has != wanted)
            reportComplexMismatch(j, wanted, has);
    }
}

void setOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    if (ssGetOutputPortComplexSignal(S, port) != COMPLEX_INHERITED) return;
    ssSetOutputPortComplexSignal(S, port, complexity);
    const PRIM_TYPE type = getPrimBlockType(S);
    if (isPassThrough(type)) {
        if (port < ssGetNumInputPorts(S) && ssGetInputPortComplexSignal(S, port) == COMPLEX_INHERITED)
            ssSetInputPortComplexSignal(S, port, complexity);
        return;
    }
    const Forced forced = setForcedOutputs(S, type);
    bool metPlain = false;
    for (int j = 0; j < ssGetNumOutputPorts(S); ++j) {
        if (forced.complex[j]) {
            if (j == port && complexity == COMPLEX_NO) reportComplexMismatch(port, complexity, COMPLEX_YES);
            return;
        }
        if (forced.real[j]) {
            if (j == port && complexity == COMPLEX_YES) reportComplexMismatch(port, complexity, COMPLEX_NO);
            continue;
        }
        if (ssGetOutputPortComplexSignal(S, j) != COMPLEX_NO) return;
        metPlain = true;
    }
    if (!metPlain) return;
    for (int k = 0; k < ssGetNumInputPorts(S); ++k)
        if (ssGetInputPortComplexSignal(S, k) == COMPLEX_INHERITED) ssSetInputPortComplexSignal(S, k, COMPLEX_NO);
}

// ---------------------------------------------------------------- sample times

void setInputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    ssSetInputPortSampleTime(S, port, period);
    ssSetInputPortOffsetTime(S, port, offset);
    const PRIM_TYPE type = getPrimBlockType(S);
    if (!((type == P_CHANNELIN || type == P_CHANNELOUT) && hasChannelTiming(S))) PRIMSIM_UNREACHABLE_IN(kSource);
    const DialogDoubles timing(S, kValueParam);
    const double frequency = getSignalsBlockFrequency(S);
    const double ratio = frequency / timing.real()[2];
    // Without a Signals block (frequency -1) or with a rate that is no
    // positive number there is no sample time to give.
    if (!(std::isfinite(ratio) && ratio > 0))
        FENBA_showErrorMessage(
            "CHANNEL_RATE_RATIO_INVALID",
            {{"block", ssGetPath(S)}, {"freq", numberText(frequency)}, {"rate", numberText(timing.real()[2])}});
    for (int j = 0; j < ssGetNumOutputPorts(S); ++j) {
        if (type == P_CHANNELIN) {
            ssSetOutputPortSampleTime(S, j, period * ratio);
            ssSetOutputPortOffsetTime(S, j, (timing.real()[1] - 1) * period);
        } else {
            ssSetOutputPortSampleTime(S, j, period / ratio);
            ssSetOutputPortOffsetTime(S, j, 0.0);
        }
    }
}

void setOutputPortSampleTime(SimStruct* S, int_T port, real_T period, real_T offset) {
    ssSetOutputPortSampleTime(S, port, period);
    ssSetOutputPortOffsetTime(S, port, offset);
}

}  // namespace primsim
