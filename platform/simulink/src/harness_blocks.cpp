// Sources, sinks and the copying blocks of the harness.
#include "harness_blocks.h"

#include "values.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace slhost::detail {

// Runs the harness's built-in blocks through the same callback tables that S-functions use.
// makeHarnessBlock picks a class by the block's kind, and the constructor reads and checks
// whatever parameters that class takes. After that the engine works through static callbacks,
// which find their object again through the SimStruct: sizes declares the ports, the dimension
// callbacks of Mux and Demux settle widths left open, and outputs moves the bytes of a step.
// Widths, types and complexity must be settled before outputs runs, because it computes its byte
// counts from them.
HarnessBlock::~HarnessBlock() = default;

namespace {

// Fillers for table(). The classes here declare their sample times in the sizes callback, so
// nothing is left to do later.
void noSampleTimes(SimStruct*) {}
void noOutputs(SimStruct*, int_T) {}
void noTerminate(SimStruct*) {}

slhostCallbacks table(const char* name, void (*sizes)(SimStruct*), void (*outputs)(SimStruct*, int_T)) {
    // Value initialization leaves every other callback null; a class adds those it needs to the
    // returned copy.
    slhostCallbacks t{};
    t.name = name;
    t.initializeSizes = sizes;
    t.initializeSampleTimes = noSampleTimes;
    t.outputs = outputs;
    t.terminate = noTerminate;
    return t;
}

template <class T>
T& self(SimStruct* S) {
    // The cast is unchecked: T must be the class whose callback table this SimStruct runs.
    return *static_cast<T*>(static_cast<HarnessBlock*>(S->harness));
}

// For the parameter checks, where the Block is at hand. The callbacks only have a SimStruct and
// throw standard exceptions instead.
[[noreturn]] void refuse(const Block& block, const std::string& message) { throw ModelError(block.path, message); }

double numberParam(const Block& block, const char* name, double fallback) {
    const mxArray* a = block.param(name);
    // Only an absent parameter gets the fallback; one that is present but unsuitable is an error.
    // Logical values are accepted and read as 0 or 1.
    if (!a) return fallback;
    if (!(mxIsNumeric(a) || mxIsLogical(a)) || mxGetNumberOfElements(a) != 1 || mxIsComplex(a))
        refuse(block, std::string(name) + " must be a real number");
    return mxGetScalar(a);
}

bool flagParam(const Block& block, const char* name) {
    const mxArray* a = block.param(name);
    // For text only the exact word on is true; an absent parameter is false.
    return a && (mxIsChar(a) ? textOf(a) == "on" : mxGetScalar(a) != 0.0);
}

// The harness's signals and port lists stay small enough for any test.
constexpr int_T kMaxElements = 1 << 20;
// Also limits how many entries a list read by sizesParam may have.
constexpr int_T kMaxPorts = 1024;

// Positive whole numbers up to `max`: dimensions, widths, port counts.
std::vector<int_T> sizesParam(const Block& block, const char* name, std::vector<int_T> fallback, int_T max) {
    const mxArray* a = block.param(name);
    if (!a) return fallback;
    std::vector<int_T> sizes;
    const std::string refusal = std::string(name) + " must hold whole numbers from 1 to " + std::to_string(max);
    // Any other kind of array leaves the list empty and is refused by the emptiness test below.
    if (mxIsDouble(a) && !mxIsComplex(a))
        for (size_t k = 0; k < mxGetNumberOfElements(a); ++k) {
            const double v = mxGetPr(a)[k];
            // Written as a negated range so that NaN is refused too, and placed before the cast so
            // that only values that fit reach it.
            if (!(v >= 1 && v <= max && std::trunc(v) == v)) refuse(block, refusal);
            sizes.push_back(static_cast<int_T>(v));
        }
    if (sizes.empty() || static_cast<int_T>(sizes.size()) > kMaxPorts) refuse(block, refusal);
    return sizes;
}

int_T product(const std::vector<int_T>& sizes) {
    // The limit is tested after every factor, so the running product stays at or below 2^20 before
    // the next multiplication and cannot overflow 64 bits.
    long long p = 1;
    for (int_T s : sizes) {
        p *= s;
        if (p > kMaxElements)
            throw std::invalid_argument("a signal of more than " + std::to_string(kMaxElements) + " elements");
    }
    return static_cast<int_T>(p);
}

void setDims(SimStruct* S, bool input, int_T port, std::vector<int_T> dims) {
    // The structure points into the by-value dims, so it is valid only during this call.
    DimsInfo_T di{product(dims), static_cast<int_T>(dims.size()), dims.data()};
    if (!(input ? ssSetInputPortDimensionInfo(S, port, &di) : ssSetOutputPortDimensionInfo(S, port, &di)))
        throw std::invalid_argument("the dimensions were refused");
}

// Leaves width, type and complexity to be settled by propagation. Contiguous input is required
// because the outputs callbacks read the signal as one block of memory.
void dynamicInput(SimStruct* S, int_T port, bool feedthrough) {
    ssSetInputPortWidth(S, port, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, port, DYNAMICALLY_TYPED);
    ssSetInputPortComplexSignal(S, port, COMPLEX_INHERITED);
    ssSetInputPortDirectFeedThrough(S, port, feedthrough);
    ssSetInputPortRequiredContiguous(S, port, 1);
}

void dynamicOutput(SimStruct* S, int_T port) {
    ssSetOutputPortWidth(S, port, DYNAMICALLY_SIZED);
    ssSetOutputPortDataType(S, port, DYNAMICALLY_TYPED);
    ssSetOutputPortComplexSignal(S, port, COMPLEX_INHERITED);
}

size_t elementBytes(SimStruct* S, bool input, int_T port) {
    const DTypeId id = input ? ssGetInputPortDataType(S, port) : ssGetOutputPortDataType(S, port);
    const CSignal_T c = input ? ssGetInputPortComplexSignal(S, port) : ssGetOutputPortComplexSignal(S, port);
    // A complex element is a real part followed by an imaginary one of the same size: complex
    // int16 takes 4 bytes.
    return static_cast<size_t>(ssGetDataTypeSize(S, id)) * (c == COMPLEX_YES ? 2 : 1);
}

// ---------------------------------------------------------------- sources

// Stimulus and Constant: a type, a shape and the samples of every hit.
class Source : public HarnessBlock {
public:
    // Without a SampleTime, a Constant gets an infinite period and a Stimulus inherits its own.
    // The data is only checked and measured here; encoding waits for sizes, where the type is
    // known.
    Source(const Block& block, bool constant)
        : mOutType(block.param("OutType") ? block.text("OutType") : "double"),
          mPeriod(numberParam(block, "SampleTime", constant ? mxGetInf() : INHERITED_SAMPLE_TIME)),
          mOffset(numberParam(block, "Offset", 0.0)),
          mTypeBytes(static_cast<int>(numberParam(block, "TypeBytes", 0.0))) {
        const char* dataName = constant ? "Value" : block.param("Stored") ? "Stored" : "Values";
        mStored = !constant && block.param("Stored");
        if (!constant && block.param("Stored") && block.param("Values")) refuse(block, "give either Stored or Values");
        // Zero stands for an absent TypeBytes.
        if (mTypeBytes < 0 || mTypeBytes > kMaxTypeBytes || (mTypeBytes > 0 && !block.param("Stored")))
            refuse(block, "TypeBytes must be from 1 to " + std::to_string(kMaxTypeBytes) +
                              " bytes, with the samples given as Stored");
        mData = block.param(dataName);
        if (!mData || mxGetNumberOfElements(mData) == 0)
            refuse(block, std::string(dataName) + " must hold at least one sample");
        // Stored integers may come as decimal texts because a double holds whole numbers exactly
        // only up to 2^53.
        if (mStored ? !(mxIsDouble(mData) || mxIsCell(mData)) : !mxIsDouble(mData))
            refuse(block, std::string(dataName) +
                              (mStored ? " must be numbers or a cell of decimal texts" : " must be numbers"));
        const int_T count = static_cast<int_T>(mxGetNumberOfElements(mData));
        // Without Dims, a Constant is one sample as wide as its data, while a Stimulus is a scalar
        // signal.
        mDims = sizesParam(block, "Dims", {constant ? count : 1}, kMaxElements);
        mComplex = flagParam(block, "Complex") || mxIsComplex(mData);
        const int_T width = product(mDims);
        // For a scalar signal, a row or a column both list one sample per step. Otherwise rows are
        // steps and columns are elements: a 4-by-3 matrix for a signal of width 3 gives 4 steps.
        const bool vector = mxGetNumberOfDimensions(mData) == 2 && (mxGetM(mData) == 1 || mxGetN(mData) == 1);
        if (width == 1 && vector)
            mSteps = count;
        else if (mxGetNumberOfDimensions(mData) == 2 && static_cast<int_T>(mxGetN(mData)) == width)
            mSteps = static_cast<int_T>(mxGetM(mData));
        else
            refuse(block, std::string(dataName) + " must have one column per element of the signal (" +
                              std::to_string(width) + ")");
    }

    const slhostCallbacks& callbacks() const override {
        // One table serves every Source, which is why the callbacks are static and must look up
        // their own object.
        static const slhostCallbacks t = [] {
            slhostCallbacks c = table("Source", sizes, outputs);
            c.start = start;
            return c;
        }();
        return t;
    }

private:
    static void sizes(SimStruct* S) {
        Source& s = self<Source>(S);
        DataTypeRegistry& types = S->engine->types;
        DTypeId id = types.parseName(s.mOutType);
        // Tried only after the name failed as a built-in or fixed-point type, so TypeBytes has no
        // effect on a name such as int16.
        if (id == INVALID_DTYPE_ID && s.mTypeBytes > 0) id = s.registerCustom(types);
        if (id == INVALID_DTYPE_ID)
            throw std::invalid_argument("'" + s.mOutType + "' is neither a built-in nor a fixed-point data type");
        ssSetNumInputPorts(S, 0);
        ssSetNumOutputPorts(S, 1);
        setDims(S, false, 0, s.mDims);
        ssSetOutputPortDataType(S, 0, id);
        ssSetOutputPortComplexSignal(S, 0, s.mComplex ? COMPLEX_YES : COMPLEX_NO);
        ssSetNumSampleTimes(S, 1);
        ssSetSampleTime(S, 0, s.mPeriod);
        ssSetOffsetTime(S, 0, s.mOffset);
        // Comes last because the element size is known only from the type. Unsuitable stored
        // values are therefore reported here, before the first step.
        s.encode(S->engine->types.at(id));
    }

    void encode(const DataType& type) {
        const int_T width = product(mDims);
        const size_t parts = mComplex ? 2 : 1;
        // One buffer per step, laid out as the output port's memory, so that outputs needs a
        // single copy.
        mSamples.assign(mSteps, std::vector<unsigned char>(width * parts * type.size));
        const double* re = mxIsDouble(mData) ? mxGetPr(mData) : nullptr;
        const double* im = mxIsDouble(mData) ? mxGetPi(mData) : nullptr;
        for (int_T k = 0; k < mSteps; ++k)
            for (int_T j = 0; j < width; ++j) {
                // MATLAB arrays are stored column by column. With 4 steps, step 1 of element 2 is
                // at 1 + 2 * 4 = 9.
                const size_t index = k + static_cast<size_t>(j) * mSteps;
                unsigned char* element = mSamples[k].data() + j * parts * type.size;
                put(type, re, index, element);
                if (mComplex) put(type, im, index, element + type.size);
            }
    }

    // A custom type of TypeBytes bytes whose zero is all clear, registered
    // as any S-function registers one: the same id when the name is known
    // with that size.
    DTypeId registerCustom(DataTypeRegistry& types) const {
        const DTypeId id = types.registerName(mOutType);
        const std::vector<unsigned char> zero(static_cast<size_t>(mTypeBytes), 0);
        // The short circuit keeps the order the registry demands: name, size, zero. A name such as
        // sfix200 ends here as an error, since parseName finds it too long and registerName does
        // not accept fixed-point names.
        if (id == INVALID_DTYPE_ID || !types.setSize(id, mTypeBytes) || !types.setZero(id, zero.data()))
            throw std::invalid_argument("'" + mOutType + "' cannot be a custom type of " + std::to_string(mTypeBytes) +
                                        " bytes");
        return id;
    }

    // Element `index` of the real (or imaginary) data; a missing imaginary
    // part is zero.
    void put(const DataType& type, const double* data, size_t index, unsigned char* element) const {
        // Three encodings: custom types take the integer as raw words, Values are real-world
        // numbers to be converted to the type, and Stored gives the integer to be held as it is.
        if (type.custom) {
            std::string text;
            if (mxIsCell(mData)) {
                const mxArray* cell = mxGetCell(mData, index);
                // mxGetCell returns null for a cell that was never filled.
                if (!cell || !mxIsChar(cell)) throw std::invalid_argument("Stored texts must be decimal integers");
                text = textOf(cell);
            }
            const double v = data ? data[index] : 0.0;
            // Must precede the mpz_class construction, which would drop a fraction silently and
            // has no meaning for infinity or NaN.
            if (!mxIsCell(mData) && (!std::isfinite(v) || std::trunc(v) != v))
                throw std::invalid_argument("Stored values must be whole numbers");
            // Only the chosen branch is evaluated, so the text is parsed only for cell data.
            // mpz_class throws std::invalid_argument for text that is no decimal integer.
            encodeCustomWords(type, mxIsCell(mData) ? mpz_class(text, 10) : mpz_class(v), element);
        } else if (!mStored) {
            encodeValue(type, data ? data[index] : 0.0, element);
        } else if (mxIsCell(mData)) {
            const mxArray* text = mxGetCell(mData, index);
            if (!text || !mxIsChar(text)) throw std::invalid_argument("Stored texts must be decimal integers");
            encodeStored(type, mpz_class(textOf(text), 10), element);
        } else {
            const double v = data ? data[index] : 0.0;
            if (!std::isfinite(v) || std::trunc(v) != v)
                throw std::invalid_argument("Stored values must be whole numbers");
            encodeStored(type, mpz_class(v), element);
        }
    }

    // Lets a repeated run begin with the first sample again.
    static void start(SimStruct* S) { self<Source>(S).mNext = 0; }

    static void outputs(SimStruct* S, int_T) {
        if (!ssIsMajorTimeStep(S)) return;  // a sample per hit, not per call
        Source& s = self<Source>(S);
        // After the data runs out the last sample is held: with 3 samples, the fifth hit has mNext
        // 4 and takes index 2. The constructor ensures at least one sample, so size() - 1 cannot
        // wrap.
        const std::vector<unsigned char>& sample = s.mSamples[std::min<size_t>(s.mNext, s.mSamples.size() - 1)];
        std::memcpy(ssGetOutputPortSignal(S, 0), sample.data(), sample.size());
        ++s.mNext;
    }

    // The widest custom element a source gives: a wide type of 2080 bits.
    static constexpr int kMaxTypeBytes = 260;

    std::string mOutType;
    double mPeriod, mOffset;
    int mTypeBytes;
    // Borrowed, not copied: the array must stay alive until sizes has encoded it.
    const mxArray* mData = nullptr;
    // True if the data gives stored integers rather than real-world values.
    bool mStored = false;
    std::vector<int_T> mDims;
    bool mComplex = false;
    int_T mSteps = 0;
    std::vector<std::vector<unsigned char>> mSamples;
    // Counts major-step hits and keeps growing past the last sample.
    size_t mNext = 0;
};

// ---------------------------------------------------------------- sinks

class Recorder : public HarnessBlock {
public:
    const slhostCallbacks& callbacks() const override {
        static const slhostCallbacks t = [] {
            slhostCallbacks c = table("Recorder", sizes, outputs);
            c.start = start;
            return c;
        }();
        return t;
    }
    // Points at the live list, which grows with each major step and is emptied by start.
    const std::vector<RecordedSample>* recording() const override { return &mSamples; }

private:
    static void sizes(SimStruct* S) {
        ssSetNumInputPorts(S, 1);
        ssSetNumOutputPorts(S, 0);
        dynamicInput(S, 0, true);
        ssSetNumSampleTimes(S, 1);
    }

    static void start(SimStruct* S) { self<Recorder>(S).mSamples.clear(); }

    static void outputs(SimStruct* S, int_T) {
        // Minor steps of a solver are intermediate evaluations and would add samples that belong
        // to no hit.
        if (!ssIsMajorTimeStep(S)) return;
        const DataType& type = S->engine->types.at(ssGetInputPortDataType(S, 0));
        const size_t bytes = elementBytes(S, true, 0) * ssGetInputPortWidth(S, 0);
        const auto* signal = static_cast<const unsigned char*>(ssGetInputPortSignal(S, 0));
        RecordedSample sample;
        sample.time = ssGetT(S);
        sample.raw.assign(signal, signal + bytes);
        // Steps by the size of a real element, so a complex signal yields two entries per element:
        // width 2 gives real, imaginary, real, imaginary.
        for (size_t at = 0; at < bytes; at += type.size) {
            const unsigned char* element = signal + at;
            if (!type.custom) {
                sample.values.push_back(valueOf(type, element));
            } else if (type.convert) {
                double value = 0;
                const char* error = nullptr;
                // Converts one element at a time to double, which valueOf is not asked to do for a
                // custom type.
                if (!type.convert(SS_DOUBLE, ssGetInputPortDataType(S, 0), 1, element, &value, &error))
                    throw std::runtime_error("the conversion of '" + type.name +
                                             "' failed: " + (error ? error : "no reason given"));
                sample.values.push_back(value);
            }
            // Kept as decimal text, so wide integers lose no digits.
            if (type.storesInteger()) sample.stored.push_back(storedOf(type, element).get_str());
        }
        self<Recorder>(S).mSamples.push_back(std::move(sample));
    }

    std::vector<RecordedSample> mSamples;
};

// Accepts a signal of any type and width and ignores it. Its input has no direct feedthrough
// because no callback reads it.
class Terminator : public HarnessBlock {
public:
    const slhostCallbacks& callbacks() const override {
        static const slhostCallbacks t = table("Terminator", sizes, noOutputs);
        return t;
    }

private:
    static void sizes(SimStruct* S) {
        ssSetNumInputPorts(S, 1);
        ssSetNumOutputPorts(S, 0);
        dynamicInput(S, 0, false);
        ssSetNumSampleTimes(S, 1);
    }
};

// Its output keeps the zero element of whatever type its readers want.
class Ground : public HarnessBlock {
public:
    const slhostCallbacks& callbacks() const override {
        static const slhostCallbacks t = table("Ground", sizes, noOutputs);
        return t;
    }

private:
    static void sizes(SimStruct* S) {
        ssSetNumInputPorts(S, 0);
        ssSetNumOutputPorts(S, 1);
        dynamicOutput(S, 0);
        ssSetNumSampleTimes(S, 1);
        // An infinite period marks the output as constant, in keeping with an outputs callback
        // that writes nothing.
        ssSetSampleTime(S, 0, mxGetInf());
    }
};

// ---------------------------------------------------------------- copying blocks

// A copying block's whole signal (the Mux output, the Demux input) against
// its pieces: once all are known, their widths must add up, or the copy
// could not be made.
void checkPieces(SimStruct* S, bool wholeIsOutput) {
    const int_T whole = wholeIsOutput ? ssGetOutputPortWidth(S, 0) : ssGetInputPortWidth(S, 0);
    const int_T pieces = wholeIsOutput ? ssGetNumInputPorts(S) : ssGetNumOutputPorts(S);
    int_T sum = 0;
    for (int_T k = 0; k < pieces; ++k) {
        const int_T w = wholeIsOutput ? ssGetInputPortWidth(S, k) : ssGetOutputPortWidth(S, k);
        // With any piece still open there is nothing to compare yet; the callback that settles the
        // last width calls again and gets the full check.
        if (w == DYNAMICALLY_SIZED) return;
        sum += w;
    }
    // Pieces of 2 and 3 need a whole of 5; a whole of 6 is refused.
    if (whole != DYNAMICALLY_SIZED && whole != sum)
        throw std::invalid_argument("the signal of width " + std::to_string(whole) + " does not hold its pieces' " +
                                    std::to_string(sum) + " elements");
}

// The callbacks of a copying block: its own dimension rules, the types and
// complexity accepted as proposed.
slhostCallbacks copyingTable(const char* name, void (*sizes)(SimStruct*), void (*outputs)(SimStruct*, int_T),
                             void (*inputDims)(SimStruct*, int_T, const DimsInfo_T*),
                             void (*outputDims)(SimStruct*, int_T, const DimsInfo_T*),
                             void (*defaultDims)(SimStruct*)) {
    // The type and complexity callbacks stay null here, as table() left them.
    slhostCallbacks c = table(name, sizes, outputs);
    c.setInputPortDimensionInfo = inputDims;
    c.setOutputPortDimensionInfo = outputDims;
    c.setDefaultPortDimensionInfo = defaultDims;
    return c;
}

// The flag is a template parameter so that each variant is a plain function that fits the callback
// table, with no place needed to keep the flag.
template <bool WholeIsOutput>
void copyingOutputDims(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    if (!ssSetOutputPortDimensionInfo(S, port, dims)) throw std::invalid_argument("the dimensions were refused");
    checkPieces(S, WholeIsOutput);
}

// Mux and BusCreator: the inputs one after another.
class Mux : public HarnessBlock {
public:
    // Only the first entry of Inputs is used, as the number of ports.
    Mux(const Block& block, bool bus) : mInputs(sizesParam(block, "Inputs", {2}, kMaxPorts).at(0)), mBus(bus) {}

    const slhostCallbacks& callbacks() const override {
        static const slhostCallbacks t =
            copyingTable("Mux", sizes, outputs, inputDims, copyingOutputDims<true>, defaultDims);
        return t;
    }
    bool simulated() const override { return !mBus; }

private:
    static void sizes(SimStruct* S) {
        const int_T n = self<Mux>(S).mInputs;
        ssSetNumInputPorts(S, n);
        ssSetNumOutputPorts(S, 1);
        for (int_T k = 0; k < n; ++k) dynamicInput(S, k, true);
        dynamicOutput(S, 0);
        ssSetNumSampleTimes(S, 1);
    }

    // The output is as wide as all inputs once each is known.
    static void settle(SimStruct* S) {
        int_T width = 0;
        for (int_T k = 0; k < ssGetNumInputPorts(S); ++k) {
            // Runs after each input becomes known and does nothing until the last one is.
            if (ssGetInputPortWidth(S, k) == DYNAMICALLY_SIZED) return;
            width += ssGetInputPortWidth(S, k);
        }
        // Inputs of 2 and 3 make an output of 5. A width already set is left alone and must then
        // agree in checkPieces.
        if (ssGetOutputPortWidth(S, 0) == DYNAMICALLY_SIZED) setDims(S, false, 0, {width});
        checkPieces(S, true);
    }

    static void inputDims(SimStruct* S, int_T port, const DimsInfo_T* dims) {
        // The port must be set before settle, which reads the widths back from the SimStruct.
        if (!ssSetInputPortDimensionInfo(S, port, dims)) throw std::invalid_argument("the dimensions were refused");
        settle(S);
    }

    static void defaultDims(SimStruct* S) {
        // Inputs that propagation left open become scalars. If the output was already fixed at 5
        // over two open inputs, the sum of 2 does not match and settle throws.
        for (int_T k = 0; k < ssGetNumInputPorts(S); ++k)
            if (ssGetInputPortWidth(S, k) == DYNAMICALLY_SIZED) setDims(S, true, k, {1});
        settle(S);
    }

    static void outputs(SimStruct* S, int_T) {
        auto* out = static_cast<unsigned char*>(ssGetOutputPortSignal(S, 0));
        for (int_T k = 0; k < ssGetNumInputPorts(S); ++k) {
            // Bytes are copied without conversion, so all ports must share one type and
            // complexity. The width check in checkPieces keeps the copies within the output.
            const size_t bytes = elementBytes(S, true, k) * ssGetInputPortWidth(S, k);
            std::memcpy(out, ssGetInputPortSignal(S, k), bytes);
            out += bytes;
        }
    }

    int_T mInputs;
    bool mBus;
};

// Demux and BusSelector: the input in consecutive pieces, of the given
// widths or of equal width.
class Demux : public HarnessBlock {
public:
    Demux(const Block& block, bool bus) : mBus(bus) {
        const std::vector<int_T> outputs = sizesParam(block, "Outputs", {2}, kMaxElements);
        // A single entry is a number of ports, so it has the lower limit; as one of several it is
        // a width and may be as large as a signal.
        if (outputs.size() == 1 && outputs[0] > kMaxPorts)
            refuse(block, "Outputs must count at most " + std::to_string(kMaxPorts) + " ports");
        // An entry of 3 means three equal outputs, while the list 2, 3 means two outputs of those
        // widths. Exactly one of mCount and mWidths is filled.
        if (outputs.size() == 1)
            mCount = outputs[0];
        else
            mWidths = outputs;
    }

    const slhostCallbacks& callbacks() const override {
        static const slhostCallbacks t =
            copyingTable("Demux", sizes, outputs, inputDims, copyingOutputDims<false>, defaultDims);
        return t;
    }
    bool simulated() const override { return !mBus; }

private:
    int_T count() const { return mWidths.empty() ? mCount : static_cast<int_T>(mWidths.size()); }

    static void sizes(SimStruct* S) {
        const Demux& d = self<Demux>(S);
        ssSetNumInputPorts(S, 1);
        ssSetNumOutputPorts(S, d.count());
        dynamicInput(S, 0, true);
        for (int_T k = 0; k < d.count(); ++k) {
            dynamicOutput(S, k);
            // Given widths are fixed at once; equal ones must wait until the input's width is
            // known.
            if (!d.mWidths.empty()) setDims(S, false, k, {d.mWidths[k]});
        }
        ssSetNumSampleTimes(S, 1);
    }

    static void inputDims(SimStruct* S, int_T port, const DimsInfo_T* dims) {
        const Demux& d = self<Demux>(S);
        if (!ssSetInputPortDimensionInfo(S, port, dims)) throw std::invalid_argument("the dimensions were refused");
        const int_T width = dims->width;
        int_T expected = 0;
        // Cannot overflow: at most 1024 widths of at most 2^20 each add up to 2^30.
        for (int_T w : d.mWidths) expected += w;
        // Three equal outputs split a width of 6 into 2 each, but 7 leaves a remainder of 1 and is
        // refused. Given widths must match the input exactly.
        if (d.mWidths.empty() ? width % d.mCount != 0 : width != expected)
            throw std::invalid_argument(
                "an input of width " + std::to_string(width) + " does not split into " +
                (d.mWidths.empty() ? std::to_string(d.mCount) + " equal outputs" : "outputs of the given widths"));
        if (d.mWidths.empty())
            for (int_T k = 0; k < d.count(); ++k)
                if (ssGetOutputPortWidth(S, k) == DYNAMICALLY_SIZED) setDims(S, false, k, {width / d.mCount});
        checkPieces(S, false);
    }

    static void defaultDims(SimStruct* S) {
        const Demux& d = self<Demux>(S);
        int_T width = 0;
        // Works from the pieces to the whole, opposite to inputDims: open outputs become scalars,
        // and an input still open takes their sum.
        for (int_T k = 0; k < d.count(); ++k) {
            if (ssGetOutputPortWidth(S, k) == DYNAMICALLY_SIZED) setDims(S, false, k, {1});
            width += ssGetOutputPortWidth(S, k);
        }
        if (ssGetInputPortWidth(S, 0) == DYNAMICALLY_SIZED) setDims(S, true, 0, {width});
        checkPieces(S, false);
    }

    static void outputs(SimStruct* S, int_T) {
        const auto* in = static_cast<const unsigned char*>(ssGetInputPortSignal(S, 0));
        for (int_T k = 0; k < ssGetNumOutputPorts(S); ++k) {
            // The piece's own byte count also advances the read position, so the pieces follow
            // each other without gaps.
            const size_t bytes = elementBytes(S, false, k) * ssGetOutputPortWidth(S, k);
            std::memcpy(ssGetOutputPortSignal(S, k), in, bytes);
            in += bytes;
        }
    }

    // Stays 0 when widths are given; inputDims divides by it only when mWidths is empty.
    int_T mCount = 0;
    std::vector<int_T> mWidths;
    bool mBus;
};

}  // namespace

// The caller owns the result and must keep it alive as long as callbacks can run, since they reach
// it through a plain pointer. Constructors that read parameters may throw ModelError; a kind not
// listed is a programming error and throws std::logic_error.
std::unique_ptr<HarnessBlock> makeHarnessBlock(const Block& block) {
    switch (block.kind) {
        case Kind::Stimulus:
            return std::make_unique<Source>(block, false);
        case Kind::Constant:
            return std::make_unique<Source>(block, true);
        case Kind::Recorder:
            return std::make_unique<Recorder>();
        case Kind::Terminator:
            return std::make_unique<Terminator>();
        case Kind::Ground:
            return std::make_unique<Ground>();
        case Kind::Mux:
        case Kind::BusCreator:
            // Bus variants share ports, width rules and copying with the plain blocks; the flag
            // only makes simulated() return false.
            return std::make_unique<Mux>(block, block.kind == Kind::BusCreator);
        case Kind::Demux:
        case Kind::BusSelector:
            return std::make_unique<Demux>(block, block.kind == Kind::BusSelector);
        default:
            throw std::logic_error("'" + block.path + "' is no harness block");
    }
}

}  // namespace slhost::detail
