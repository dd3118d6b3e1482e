// The NCO block's S-function: the block's dialog checked against the clock
// of the model's Signals block, its ports, and in the simulation the NCO
// unit model (CNCO) that the control block built and registered under the
// block's path, run on its own Execute step with its port units bound to
// buffers of the block.
//
// Dialog: 0 and 1 the output type (its name and scale; default sfix10_En8),
// 2 the accumulator width, 3 the output sample rate, 4 the phase increments
// (banks as rows, channels as columns), 5 "on" to expose the memory-mapped
// bus. There are cycles = clock / rate clock cycles between two outputs of
// a channel, so lanes = ceil(channels / cycles) sine and cosine values come
// out per cycle.
#define S_FUNCTION_NAME oscsim
// Both S_FUNCTION macros must stand before simstruc.h is included, since that header reads them.
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "fixedpoint.h"

#include <sim_util/callback_guard.h>
#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>
#include <sim_util/unit_model.h>

#include <sfuncbase/params.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Input port indices. kBankIn holds when the block has more than one bank; with a single bank,
// index 4 is the first bus input instead, so bus ports are numbered from Shape::busPort().
enum { kChannelIn = 0, kValidIn = 1, kPhase = 2, kInversion = 3, kBankIn = 4 };
// Output port indices, with the same condition on index 4 as for the inputs.
enum { kSine = 0, kCosine = 1, kValidOut = 2, kChannelOut = 3, kBankOut = 4 };

// An expression of type void, so it can be used like a function call; the condition is evaluated
// once and its text goes to the handler.
#define OSCSIM_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : umbrel_assert_handler(#cond, "s_functions/oscsim", __LINE__, __func__, nullptr))

// What the dialog makes of the block.
struct Shape {
    // Banks and channels are the rows and columns of the increments matrix.
    int banks;
    int channels;
    // Width of the phase, inversion, sine and cosine ports; at least 1.
    int lanes;
    // In 15..40 once checkedShape has returned true, so port types can be built from it without
    // another check.
    int accumulatorBits;
    bool exposed;
    // First port of the bus, and the same number for inputs and outputs, because both sides have
    // four fixed ports and then the optional bank port. With two banks the bus inputs are 5, 6 and
    // 7 and the bus outputs 5 and 6; with one bank each number is one lower.
    int busPort() const { return banks > 1 ? 5 : 4; }
};

// GCC takes the format attribute on a declaration but not after the head of a definition, hence
// the separate line. It lets the compiler check the arguments against the format: the format is
// parameter 1, its arguments start at 2.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first, with no buffer, returns the length, the second writes into a
// string of that length. A formatting error (negative n) gives an empty string.
std::string formatted(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up its va_list, so the second pass needs a copy taken before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(static_cast<size_t>(std::max(n, 0)), '\0');
    // The size counts the terminating null, which lands on the string's own terminator; without
    // the + 1 the last character would be cut.
    std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    return text;
}

// Each refusal is the error status, and the end of the sizes call.
bool refuse(SimStruct* S, const std::string& text) {
    // The result is false in every case, so that a check can end with "return refuse(...)" and its
    // caller stops at once.
    setErrorFromText(S, text.c_str());
    return false;
}

// The address width of the bus: the control block's, else 16 bits.
DTypeId addressType(SimStruct* S) {
    // The first control block found decides. Its addrwidth counts if it is one positive number:
    // '12' gives ufix12. A missing block, an empty list, a non-numeric or non-scalar value, zero
    // or NaN falls through to the 16-bit type.
    const mexhost::ArrayPtr blocks = findSignalsBlock("Control Block");
    if (blocks && mxIsCell(blocks.get()) && mxGetNumberOfElements(blocks.get()) > 0) {
        const mexhost::ArrayPtr width = getParam(mxGetCell(blocks.get(), 0), "addrwidth", true);
        if (width && mxIsNumeric(width.get()) && mxGetNumberOfElements(width.get()) == 1 &&
            mxGetScalar(width.get()) > 0)
            return registerFixedPointType(S, false, static_cast<int>(mxGetScalar(width.get())), 0);
    }
    return SS_UINT16;
}

// Sets width and type alone; direct feedthrough and contiguity are set by the loops in setUpInputs
// and initializeSizes.
void scalarInput(SimStruct* S, int port, DTypeId type) {
    ssSetInputPortWidth(S, port, 1);
    ssSetInputPortDataType(S, port, type);
}

void scalarOutput(SimStruct* S, int port, DTypeId type) {
    ssSetOutputPortWidth(S, port, 1);
    ssSetOutputPortDataType(S, port, type);
}

// Fills the shape from dialog parameters 2 to 5 and sets the number of input ports on the way. On
// false the shape may be half filled, so the caller must not use it. The order of the checks
// decides which message a dialog with several mistakes shows.
bool checkedShape(SimStruct* S, Shape& shape) {
    const std::string path = ssGetPath(S);
    char* expose = mxArrayToString(ssGetSFcnParam(S, 5));
    OSCSIM_CHECK(expose != NULL);
    shape.exposed = std::string(expose) == "on";
    // mxArrayToString allocates the text, so it is released here, after the comparison.
    mxFree(expose);
    const mxArray* increments = ssGetSFcnParam(S, 4);
    shape.banks = static_cast<int>(mxGetM(increments));
    shape.channels = static_cast<int>(mxGetN(increments));
    if (shape.banks == 0) return refuse(S, "The number of banks must be greater than 0.\n");
    if (mxGetNumberOfElements(increments) != static_cast<size_t>(shape.banks) * static_cast<size_t>(shape.channels))
        return refuse(S, formatted("In NCO '%s' the total number of frequencies must be equal to "
                                   "(numChannels * numBanks)",
                                   path.c_str()));
    // The count must be set before setUpInputs touches a port. It is four fixed ports, one for
    // banks and three for the bus: two banks with the bus make 8.
    if (!ssSetNumInputPorts(S, 4 + (shape.banks > 1 ? 1 : 0) + (shape.exposed ? 3 : 0))) return false;
    const double rate = mxGetScalar(ssGetSFcnParam(S, 3));
    // Written as a negation so that NaN is refused too; every comparison with NaN is false.
    if (!(rate > 0.0)) return refuse(S, formatted("The output rate (%f) must be greater than zero.", rate));
    double clock = getSignalsBlockFrequency(S);
    // Without a usable clock the rate itself serves, so there is one cycle per output and each
    // channel gets its own lane.
    if (!(clock > 0.0)) clock = rate;
    const double ratio = clock / rate;
    const double cycles = std::round(ratio);
    // A clock below half the rate rounds to 0 and ends here: 240 / 500 = 0.48. This check also
    // keeps the division by cycles below from dividing by zero. A ratio such as 0.8 rounds to 1
    // and is refused by the next check.
    if (!(cycles > 0.0))
        return refuse(S, formatted("The NCO '%s' has a output sample rate (%f)that is greater than the clock rate "
                                   "(%f).\nOnly sample rates less than the clock rate are supported.",
                                   path.c_str(), rate, clock));
    // The tolerance absorbs the rounding of a rate given in decimals. 240 / 100 = 2.4 is 0.4 away
    // from its rounded value 2 and is refused.
    if (std::fabs(cycles - ratio) > 1e-5)
        return refuse(S, formatted("The NCO '%s' has a non-integer number of clock cycles (%g) between outputs.\n"
                                   "Only an integer ratio of (Clock Frequency) / (Output Sample Rate) is supported. "
                                   "Please check that these two parameters are defined to sufficient precision "
                                   "such that this ratio is an integer.",
                                   path.c_str(), ratio));
    // The fraction is dropped before the range checks, so 40.7 counts as 40 and 14.9 as 14. The
    // value stays a double until it is known to be in range, because converting NaN or 1e30 to int
    // is undefined.
    const double accumulator = std::trunc(mxGetScalar(ssGetSFcnParam(S, 2)));
    if (accumulator > 63)
        return refuse(S, formatted("The NCO '%s' has an accumulator bitwidth set greater than 64. (The memory "
                                   "interface supports up to 32-bits and there are maximum of 2 bus-words per "
                                   "accumulator register).",
                                   path.c_str()));
    // The phase input has this width: one outside the range (no number, no
    // bits) is refused before any port takes it.
    if (!(accumulator >= 15 && accumulator <= 40))
        return refuse(S, formatted("The NCO '%s' Accumumator Bit Width (%s) is out of the supported range [15..40].\n",
                                   path.c_str(), numberText(accumulator).c_str()));
    // In range here, so the conversion to int is exact.
    shape.accumulatorBits = static_cast<int>(accumulator);
    // For example, 8 channels at 3 cycles give ceil(2.67) = 3 lanes, and 3 channels give 1. cycles
    // is a double, so the division keeps its fraction for ceil. The max keeps one lane for a
    // matrix with rows but no columns.
    shape.lanes = std::max(1, static_cast<int>(std::ceil(shape.channels / cycles)));
    return true;
}

// Needs the port count that checkedShape has set. The bus inputs get their types later, in
// initializeSizes.
void setUpInputs(SimStruct* S, const Shape& shape) {
    scalarInput(S, kChannelIn, SS_UINT8);
    scalarInput(S, kValidIn, SS_BOOLEAN);
    ssSetInputPortWidth(S, kPhase, shape.lanes);
    ssSetInputPortDataType(S, kPhase, registerFixedPointType(S, false, shape.accumulatorBits, 0));
    ssSetInputPortWidth(S, kInversion, shape.lanes);
    ssSetInputPortDataType(S, kInversion, SS_BOOLEAN);
    if (shape.banks > 1) scalarInput(S, kBankIn, SS_UINT8);
    for (int p = 0; p < ssGetNumInputPorts(S); ++p) {
        // outputs() reads the inputs of the same step, and Simulink must know this to run the
        // driving blocks first.
        ssSetInputPortDirectFeedThrough(S, p, 1);
        // Asks Simulink to lay the elements of the port out in one piece of memory.
        ssSetInputPortRequiredContiguous(S, p, 1);
    }
}

// Reads the type from dialog parameters 0 and 1. A type that isn't fixed point comes back with its
// reason in why, which goes into the message; sign and width are checked after that, on a type
// known to be fixed point.
bool checkedOutputType(SimStruct* S, dataType_t& out) {
    const std::string path = ssGetPath(S);
    std::string why;
    if (!getFixedPointOutputType(S, 0, 1, out, why))
        return refuse(
            S, formatted("The NCO '%s' has an error the in output data format: %s\n", path.c_str(), why.c_str()));
    if (!out.isSigned)
        return refuse(
            S, formatted("The NCO '%s' has an unsigned output type. Output must be a signed type.\n", path.c_str()));
    if (out.width < 3 || out.width > 28)
        return refuse(S, formatted("The NCO '%s' has output type width (%d) which is out of the supported range "
                                   "[3..28].\n",
                                   path.c_str(), out.width));
    return true;
}

// Sets up parameters, inputs, outputs and work storage in that order, and returns at the first
// refusal with the error status set. Port counts come before the ports they cover, and the dialog
// is checked before a port gets a type that depends on it.
void initializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 6);
    // Simulink reports a wrong number of parameters itself. Returning here keeps checkedShape from
    // reading a parameter that isn't there.
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    invalidateDataConversionCache();
    initFloatPrecisions(S);
    Shape shape{};
    if (!checkedShape(S, shape)) return;
    setUpInputs(S, shape);
    // Four fixed outputs, one for banks and two for the bus, so at most 7.
    if (!ssSetNumOutputPorts(S, 4 + (shape.banks > 1 ? 1 : 0) + (shape.exposed ? 2 : 0))) return;
    dataType_t out;
    if (!checkedOutputType(S, out)) return;
    // Sine and cosine share one signed type; checkedOutputType has already refused an unsigned
    // one.
    const DTypeId wave = registerFixedPointType(S, true, out.width, out.fractionBits);
    for (const int p : {kSine, kCosine}) {
        ssSetOutputPortWidth(S, p, shape.lanes);
        ssSetOutputPortDataType(S, p, wave);
    }
    scalarOutput(S, kValidOut, SS_BOOLEAN);
    scalarOutput(S, kChannelOut, SS_UINT8);
    if (shape.banks > 1) scalarOutput(S, kBankOut, SS_UINT8);
    if (shape.exposed) {
        const int b = shape.busPort();
        // Bus data, in and out, are two bits wider than the accumulator: 20 bits give ufix22.
        const DTypeId word = registerFixedPointType(S, false, shape.accumulatorBits + 2, 0);
        scalarInput(S, b, word);
        scalarInput(S, b + 1, addressType(S));
        scalarInput(S, b + 2, SS_BOOLEAN);
        for (int p = b; p < b + 3; ++p) {
            ssSetInputPortDirectFeedThrough(S, p, 1);
            ssSetInputPortRequiredContiguous(S, p, 1);
        }
        scalarOutput(S, b, SS_BOOLEAN);
        scalarOutput(S, b + 1, word);
    }
    ssSetNumSampleTimes(S, 1);
    // One pointer for the OscWork, null until bind succeeds.
    ssSetNumPWork(S, 1);
    ssSetOptions(S, 0);
}

// The block's work from the first step that finds its model.
struct OscWork {
    // Declared first: the bound port units go before the model's reference.
    std::unique_ptr<BoundUnitModel> bound;
    // Both refer to the model held by bound. Members are destroyed in reverse order, so reordering
    // the fields would let the model's reference go first.
    std::unique_ptr<BoundPortUnit> in, out;
    // Taken from the model's input unit in bind, and equal to the width of the phase port.
    int lanes = 0;
    bool hasBank = false;
};

// Null before the first successful bind; outputs() tests for this.
OscWork* workOf(SimStruct* S) { return static_cast<OscWork*>(ssGetPWork(S)[0]); }

// Finds the model, binds its port units and compares it with the dialog. Null means that no model
// was found; the slot then stays null and outputs() returns without writing a port.
OscWork* bind(SimStruct* S, CModelCache& cache) {
    auto work = std::make_unique<OscWork>();
    work->bound = BoundUnitModel::find(S, cache);
    if (!work->bound) return nullptr;
    CModel& model = work->bound->model();
    work->in = std::make_unique<BoundPortUnit>(model, "xIn");
    work->out = std::make_unique<BoundPortUnit>(model, "qOut");
    // The input unit has a phase and an inversion element per lane and, with banks, one bank
    // element. The total is 2L or 2L + 1, so an odd count means banks: 7 elements are 3 lanes and
    // a bank, 6 are 3 lanes without.
    work->hasBank = work->in->dataCount() % 2 == 1;
    work->lanes = work->in->dataCount() / 2;
    // The ports were shaped from the dialog, the model by the control block, so the two can
    // differ. outputs() copies whole ports by the model's lane count and relies on this
    // comparison.
    if (work->lanes != ssGetInputPortWidth(S, kPhase) || work->hasBank != (mxGetM(ssGetSFcnParam(S, 4)) > 1))
        FENBA_showErrorMessageNoLookup("The NCO model '" + model.get_name() + "' of '" + ssGetPath(S) + "' has " +
                                       std::to_string(work->lanes) + " lanes" + (work->hasBank ? " and banks" : "") +
                                       ", unlike the block.");
    startTestbenchRecords(model);
    model.Reset();
    // The slot is filled last: an exception in any earlier step destroys the work through its
    // unique_ptr and leaves no dangling pointer in the slot. From here the slot owns the object
    // until terminate takes it back.
    ssGetPWork(S)[0] = work.get();
    return work.release();
}

// Reads one element as a 64-bit integer. An unsigned 16-bit address such as 0x8000 must arrive as
// 32768, not as a negative number, to match the model's bus addresses.
std::int64_t scalarOf(SimStruct* S, int port) {
    std::int64_t v = 0;
    setInput(S, port, &v, 1);
    return v;
}

// One clock cycle of the model; an error of the model ends the simulation
// with a line that says where.
void execute(SimStruct* S, CModel& model) {
    try {
        model.Execute();
    } catch (const FENBAException& e) {
        // Printed before the rethrow, while the time of the failing step is at hand.
        umbrel_error_printf("Error occured executing model %s, at time %f, error: %s\n", ssGetPath(S), ssGetT(S),
                            e.getMessage().c_str());
        // A bare throw passes on the original exception object, without slicing a derived type.
        throw;
    }
}

// One step: bind if needed, fill the input buffer, run the model for one cycle, then copy the
// results to the ports. The buffers belong to the port units, so no data is allocated per step.
void outputs(SimStruct* S, int_T tid) {
    // Gives access to the cache in which bind looks for the model, and lives to the end of the
    // step.
    const CacheScope scope(S);
    OscWork* work = workOf(S);
    if (!work && !(work = bind(S, scope.cache()))) return;
    CModel& model = work->bound->model();
    BoundPortUnit& in = *work->in;
    BoundPortUnit& out = *work->out;
    const int L = work->lanes;
    in.valid = (scalarOf(S, kValidIn) & 1) != 0;
    in.channel = static_cast<int>(scalarOf(S, kChannelIn) & 0xff);
    // The buffer holds the phases at 0..L-1, the inversions at L..2L-1 and the bank at 2L. With 3
    // lanes the bank is element 6.
    setInput(S, kPhase, in.values.data(), L);
    setInput(S, kInversion, in.values.data() + L, L);
    if (work->hasBank) in.values[static_cast<size_t>(2 * L)] = scalarOf(S, kBankIn);
    // The output count tells whether the bus is there, without reading the dialog again: 4 or 5
    // ports without it, 6 or 7 with it.
    const bool exposed = ssGetNumOutputPorts(S) > (work->hasBank ? 5 : 4);  // the bus's two
    const int b = work->hasBank ? 5 : 4;
    // The bus inputs must be set before Execute, since they belong to the cycle about to run.
    if (exposed) model.setCorridorInputValues(scalarOf(S, b), scalarOf(S, b + 1), scalarOf(S, b + 2) != 0);
    // One test covers all the reads above. It stands before Execute so that a failed read doesn't
    // advance the model's state.
    if (ssGetErrorStatus(S)) return;

    execute(S, model);
    if (exposed) {
        bool readValid = false;
        std::int64_t readData = 0;
        // Read after Execute, so the ports show the bus as this cycle leaves it.
        model.readCorridorValues(readValid, readData);
        const std::int64_t valid = readValid;
        setOutput(S, b, &valid, 1);
        setOutput(S, b + 1, &readData, 1);
    }
    // Called once per step, right after the cycle it belongs to; a recording therefore has one
    // line per step.
    model.StepTestbench();
    // The output buffer is laid out like the input's: sines at 0..L-1, cosines at L..2L-1, then
    // the bank.
    setOutput(S, kSine, out.values.data(), L);
    setOutput(S, kCosine, out.values.data() + L, L);
    // Widened to 64 bits because setOutput takes a pointer to such elements.
    const std::int64_t valid = out.valid, channel = out.channel;
    setOutput(S, kValidOut, &valid, 1);
    setOutput(S, kChannelOut, &channel, 1);
    if (work->hasBank) setOutput(S, kBankOut, out.values.data() + 2 * L, 1);
    // Done on the first sample hit, when the model is bound, because the latency comes from the
    // model and not from the dialog.
    if (isFirstSampleHit(S, tid)) setLatencyParameter(S, model);
}

// Takes the work back from the slot, so it is destroyed when this function ends. The test-bench
// handles are closed before that, while the model's reference is still held. A run that never
// bound a model has no work and closes nothing.
void terminate(SimStruct* S) {
    const std::unique_ptr<OscWork> work = takeWorkObject<OscWork>(S);
    if (work) work->bound->model().CloseTestbenchHandles();
}

}  // namespace

// Like the other callbacks, the body runs within guardedCallback, because a C++ exception must not
// leave through Simulink's C code.
static void mdlInitializeSizes(SimStruct* S) {
    guardedCallback(S, [&] { initializeSizes(S); });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    guardedCallback(S, [&] {
        // The block runs at the rate of the signals that drive it; one step is one clock cycle of
        // the model.
        ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
        ssSetOffsetTime(S, 0, 0.0);
    });
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) {
    guardedCallback(S, [&] { checkPortDataTypesKnown(S); });
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    // Null is what outputs() takes as "not bound yet". Binding waits for the first step instead of
    // being done here.
    guardedCallback(S, [&] { ssGetPWork(S)[0] = nullptr; });
}

static void mdlOutputs(SimStruct* S, int_T tid) {
    guardedCallback(S, [&] { outputs(S, tid); });
}

static void mdlTerminate(SimStruct* S) {
    guardedCallback(S, [&] { terminate(S); });
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
