// The scale block's S-function: ports from the block's dialog, and in the
// simulation the block's scale unit model (CScaleBlock), which the control
// block built and registered under the block's path. A model with an
// execution model runs on that model's groups "xIn" and "qOut" (valid at 0,
// channel at 1, the N data from 2, then the shift select, respectively the
// N flags), any other on its own Execute step with its port units bound to
// buffers of the block.
//
// Dialog: 0 and 1 the output type (its name and scale; default sfix10_En8),
// 3 the multiplication factor, 5 the shift values; 2 and 4 are the unit
// model's. The factor, a power of two, moves the output's binary point.
#define S_FUNCTION_NAME scalesim
// Both macros have to be defined before simstruc.h is included, and the simulink.c or cg_sfun.h at
// the end of the file relies on them too.
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "fixedpoint.h"

#include <sim_util/callback_guard.h>
#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>
#include <sim_util/unit_model.h>

#include <simulation/amath.h>
#include <simulation/execution_model.h>
#include <unitcore/boundary.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Port 0 carries the data on both sides. Index 3 has two names because it is the shift select
// among the inputs and the flags among the outputs.
enum { kValid = 1, kChannel = 2, kSelect = 3, kFlags = 3 };

// The block's work from the first step that finds its model.
struct ScaleWork {
    // Declared first: the bound port units go before the model's reference.
    std::unique_ptr<BoundUnitModel> bound;
    // Belongs to the model and is not deleted here. Null means that the model is stepped through
    // Execute, and only then are the two port units below made.
    simulation::ExecutionModel* engine = nullptr;
    std::unique_ptr<BoundPortUnit> in, out;
    int dataCount = 0;
    // The model's data inputs.
    int inputBits = 0;
    bool inputSigned = false;
    // Set once the pool has been requested and allocated, so the destructor gives back only a
    // share that this work holds.
    bool holdsScratch = false;

    ~ScaleWork() {
        if (holdsScratch) GlobalTempVars::instance().Release();
    }
};

// The binary point the factor moves: its power of two, rounded.
int shiftFactorOf(SimStruct* S, double m) {
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(m > 0.0) || !std::isfinite(m))
        FENBA_showErrorMessageNoLookup("The multiplication factor of '" + std::string(ssGetPath(S)) +
                                       "' must be a positive number.");
    // A factor of 8 has 4 bits and gives 3; a factor of 0.25 is inverted to 4, which has 3 bits,
    // and gives -2. Adding 0.5 before the cast rounds to the nearest integer.
    int shift = 0;
    if (std::fabs(m - 1.0) < 0.001)
        shift = 0;
    else if (m > 1.0)
        shift = static_cast<int>(simulation::bitsForValue(static_cast<long long>(m + 0.5))) - 1;
    else
        shift = 1 - static_cast<int>(simulation::bitsForValue(static_cast<long long>(1.0 / m + 0.5)));
    if (g_debug) mexPrintf("multFactor:%f\nshiftFactor:%d\n", m, shift);
    return shift;
}

// The largest select value is one less than the number of shifts: 5 shifts need to reach 4 and so
// take 3 bits. A single shift still gets a port of one bit.
int selectBits(int shifts) {
    return std::max(1, static_cast<int>(simulation::bitsForValue(static_cast<long long>(shifts) - 1)));
}

void initializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 6);
    // Simulink itself reports a wrong number of dialog parameters, so the ports are left undefined
    // here.
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    invalidateDataConversionCache();
    initFloatPrecisions(S);
    if (!ssSetNumInputPorts(S, 4)) return;
    ssSetInputPortWidth(S, 0, DYNAMICALLY_SIZED);
    ssSetInputPortDataType(S, 0, DYNAMICALLY_TYPED);
    ssSetInputPortWidth(S, kValid, 1);
    ssSetInputPortDataType(S, kValid, SS_BOOLEAN);
    ssSetInputPortWidth(S, kChannel, 1);
    ssSetInputPortDataType(S, kChannel, SS_UINT8);
    ssSetInputPortWidth(S, kSelect, 1);
    // The select port's type follows the dialog: it is unsigned, has no fraction bits and is just
    // wide enough to index the shift values.
    ssSetInputPortDataType(
        S, kSelect,
        registerFixedPointType(S, false, selectBits(static_cast<int>(mxGetNumberOfElements(ssGetSFcnParam(S, 5)))), 0));
    // The outputs of a step are computed from the inputs of the same step, so all four inputs must
    // be up to date when mdlOutputs runs.
    for (int p = 0; p < 4; ++p) ssSetInputPortDirectFeedThrough(S, p, 1);
    // Only the data and the select need contiguous memory. Valid and channel are read through
    // their signal pointers in byteOf.
    ssSetInputPortRequiredContiguous(S, 0, 1);
    ssSetInputPortRequiredContiguous(S, kSelect, 1);

    if (!ssSetNumOutputPorts(S, 4)) return;
    dataType_t out;
    std::string why;
    // A bad output type sets the error, and the code still goes on with 10 bits and 8 fraction
    // bits so that the output port gets a definite type.
    if (!getFixedPointOutputType(S, 0, 1, out, why)) {
        setErrorFromText(S, ("Error in Output data format: " + why + "\n").c_str());
        out = dataType_t();
        out.width = 10;
        out.fractionBits = 8;
    }
    const int shift = shiftFactorOf(S, mxGetScalar(ssGetSFcnParam(S, 3)));
    ssSetOutputPortWidth(S, 0, DYNAMICALLY_SIZED);
    // The factor changes no stored bits, only how they are read. With sfix10_En8 and a factor of 4
    // the shift is 2 and the port becomes sfix10_En6, so the same integer stands for four times
    // the value.
    ssSetOutputPortDataType(S, 0, registerFixedPointType(S, out.isSigned, out.width, out.fractionBits - shift));
    ssSetOutputPortWidth(S, kValid, 1);
    ssSetOutputPortDataType(S, kValid, SS_BOOLEAN);
    ssSetOutputPortWidth(S, kChannel, 1);
    ssSetOutputPortDataType(S, kChannel, SS_UINT8);
    ssSetOutputPortWidth(S, kFlags, DYNAMICALLY_SIZED);
    ssSetOutputPortDataType(S, kFlags, SS_BOOLEAN);
    ssSetNumSampleTimes(S, 1);
    // The one pointer slot holds the ScaleWork: null after mdlStart, filled by bind and emptied
    // again by terminate.
    ssSetNumPWork(S, 1);
    ssSetOptions(S, 0);
}

ScaleWork* workOf(SimStruct* S) { return static_cast<ScaleWork*>(ssGetPWork(S)[0]); }

// The work of the first step that finds the model; null while it is absent.
ScaleWork* bind(SimStruct* S, CModelCache& cache) {
    // The work stays in a unique_ptr until it is complete, so leaving early deletes it and,
    // through its destructor, returns any share of the pool.
    auto work = std::make_unique<ScaleWork>();
    work->bound = BoundUnitModel::find(S, cache);
    if (!work->bound) return nullptr;
    CModel& model = work->bound->model();
    const CPortBase& in = findPortUnit(model, "xIn");
    const CPortBase& out = findPortUnit(model, "qOut");
    // xIn has valid, channel, N data and the select, N + 3 ports in all; qOut has valid, channel,
    // N data and N flags, 2N + 2 in all. For N = 4 that is 7 and 10. A model whose counts do not
    // fit this pattern is refused.
    work->dataCount = in.countBoundaryPorts() - 3;
    if (work->dataCount < 1 || out.countBoundaryPorts() != 2 * work->dataCount + 2)
        FENBA_showErrorMessageNoLookup("The model '" + model.get_name() + "' of '" + ssGetPath(S) +
                                       "' is no scale block model.");
    // Boundary port 2 is the first datum. Its width and sign are used for all N data inputs.
    work->inputBits = in.getBoundaryPort(2).getWidth();
    work->inputSigned = in.getBoundaryPort(2).isSigned();
    startTestbenchRecords(model);
    work->engine = model.getExecutionModel();
    if (work->engine) {
        GlobalTempVars& pool = GlobalTempVars::instance();
        // The N data and the select share the input side, the N data and N flags the output side.
        pool.Request(work->dataCount + 1, 2 * work->dataCount);
        pool.Alloc();
        work->holdsScratch = true;
        // The sizes are checked again after the allocation, because stepOnEngine indexes the pool
        // up to these counts without further checks.
        if (pool.inputCount() < work->dataCount + 1 || pool.outputCount() < 2 * work->dataCount)
            FENBA_showErrorMessageNoLookup("The scale block '" + std::string(ssGetPath(S)) + "' has more data than " +
                                           std::to_string(pool.inputCount() - 1) + " values.");
        work->engine->initStorage(ssGetPath(S), storageIndexFor(S));
    } else {
        work->in = std::make_unique<BoundPortUnit>(model, "xIn");
        work->out = std::make_unique<BoundPortUnit>(model, "qOut");
        model.Reset();
    }
    // From here the slot owns the work, and terminate has to take it back.
    ssGetPWork(S)[0] = work.get();
    return work.release();
}

// The first element of a port that need not be contiguous.
std::uint8_t byteOf(SimStruct* S, int port) {
    // Boolean and uint8 signals both take one byte, so this serves the valid and the channel port
    // alike.
    return *static_cast<const std::uint8_t*>(ssGetInputPortSignalPtrs(S, port)[0]);
}

// A port's values, which must fit the model's data.
int valuesOf(SimStruct* S, int port, int dataCount) {
    // A complex element counts as two values, its real and its imaginary part, so a complex port
    // of width 2 fills four data inputs.
    const int values = ssGetInputPortWidth(S, port) * (ssGetInputPortComplexSignal(S, port) == COMPLEX_YES ? 2 : 1);
    if (values > dataCount)
        FENBA_showErrorMessageNoLookup("Input port " + std::to_string(port + 1) + " of '" + ssGetPath(S) + "' has " +
                                       std::to_string(values) + " values; the model takes " +
                                       std::to_string(dataCount) + ".");
    return values;
}

// valid and channel carry the input values in and the model's output values out.
void stepOnEngine(SimStruct* S, ScaleWork& work, bool& valid, int& channel) {
    simulation::ExecutionModel& engine = *work.engine;
    GlobalTempVars& pool = GlobalTempVars::instance();
    const int N = work.dataCount;
    simulation::WideTypedFormat* x = pool.inputs();
    simulation::WideTypedFormat* q = pool.outputs();
    const int given = valuesOf(S, 0, N);
    setInputWide(S, 0, work.inputBits, work.inputSigned, x);
    // The pool is shared with other blocks, so inputs the port does not supply are cleared, or
    // they would keep values left there before. With N = 4 and three values given, x[3] becomes 0.
    for (int k = given; k < N; ++k) mpz_set_ui(x[k].value, 0);
    setInputWide(S, kSelect, ssGetDataTypeFxpWordLength(S, ssGetInputPortDataType(S, kSelect)), false, x + N);
    if (ssGetErrorStatus(S)) return;

    simulation::InOutLocations* in = engine.getInOut("xIn");
    simulation::InOutLocations* out = engine.getInOut("qOut");
    if (!in || !out)
        FENBA_showErrorMessageNoLookup("The execution model of '" + std::string(ssGetPath(S)) +
                                       "' has no groups xIn and qOut.");
    simulation::MPZ v;
    mpz_set_ui(v.value, valid);
    engine.write(in, 0, v);
    mpz_set_ui(v.value, static_cast<unsigned long>(channel));
    engine.write(in, 1, v);
    // The last pass, k = N, writes the select, which lies right behind the data both in x and in
    // the group.
    for (int k = 0; k <= N; ++k) engine.write(in, static_cast<std::uint32_t>(2 + k), x[k].value);
    engine.executeSteps(in);

    // The output group is executed after the input group and before anything is read from it.
    engine.executeSteps(out);
    engine.read(out, 0, v);
    valid = mpz_sgn(v.value) != 0;
    engine.read(out, 1, v);
    channel = static_cast<int>(mpz_get_ui(v.value));
    // The first N entries of q are the data and the next N the flags, the order in which the two
    // output ports take them below.
    for (int k = 0; k < 2 * N; ++k) engine.read(out, static_cast<std::uint32_t>(2 + k), q[k].value);
    setOutputWide(S, 0, ssGetDataTypeFxpWordLength(S, ssGetOutputPortDataType(S, 0)),
                  ssGetDataTypeFxpIsSigned(S, ssGetOutputPortDataType(S, 0)) != 0, q);
    setOutputWide(S, kFlags, 1, false, q + N);
    // A unit without a record for this cycle returns null and is skipped. The others write the
    // group that matches their direction.
    for (CInOutBase* unit : work.bound->model().getBoundaryUnits())
        if (std::FILE* file = unit->recordCycle())
            engine.writeStimulusRecord(file, unit->m_fuType == FU_PORTIN ? in : out);
}

void stepOnModel(SimStruct* S, ScaleWork& work, bool& valid, int& channel) {
    const int N = work.dataCount;
    work.in->valid = valid;
    work.in->channel = channel;
    setInput(S, 0, work.in->values.data(), N);
    setInput(S, kSelect, work.in->values.data() + N, 1);
    if (ssGetErrorStatus(S)) return;
    CModel& model = work.bound->model();
    // The bound buffers must be filled before Execute and read after it. They keep the same layout
    // as the pool: data first, then the select or the flags from index N on.
    model.Execute();
    model.StepTestbench();
    setOutput(S, 0, work.out->values.data(), N);
    setOutput(S, kFlags, work.out->values.data() + N, N);
    valid = work.out->valid;
    channel = work.out->channel;
}

void outputs(SimStruct* S, int_T tid) {
    const CacheScope scope(S);
    ScaleWork* work = workOf(S);
    // While no model is registered, the step ends without writing any output, and the next step
    // looks for it again.
    if (!work && !(work = bind(S, scope.cache()))) return;
    if (isFirstSampleHit(S, tid)) setLatencyParameter(S, work->bound->model());
    // Only the lowest bit of the byte counts as valid.
    bool valid = (byteOf(S, kValid) & 1) != 0;
    int channel = byteOf(S, kChannel);
    if (work->engine)
        stepOnEngine(S, *work, valid, channel);
    else
        stepOnModel(S, *work, valid, channel);
    // setOutput takes 64-bit values, so the flag and the channel are widened here first.
    const std::int64_t shown[] = {valid, channel};
    setOutput(S, kValid, &shown[0], 1);
    setOutput(S, kChannel, &shown[1], 1);
}

void terminate(SimStruct* S) {
    // The slot's work moves into this unique_ptr and is deleted on return, after the testbench
    // files are closed. It is null if no step found a model.
    const std::unique_ptr<ScaleWork> work = takeWorkObject<ScaleWork>(S);
    if (work) work->bound->model().CloseTestbenchHandles();
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    guardedCallback(S, [&] { initializeSizes(S); });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    guardedCallback(S, [&] {
        // The block runs at the rate of whatever drives it.
        ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
        ssSetOffsetTime(S, 0, 0.0);
    });
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    // The type Simulink proposes is taken as it is. Among the inputs only port 0 was left open in
    // initializeSizes.
    guardedCallback(S, [&] { ssSetInputPortDataType(S, port, id); });
}

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    guardedCallback(S, [&] { ssSetOutputPortDataType(S, port, id); });
}

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
static void mdlSetDefaultPortDataTypes(SimStruct* S) {
    guardedCallback(S, [&] { checkPortDataTypesKnown(S); });
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    // Clearing the slot makes the first step of each run bind anew.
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
