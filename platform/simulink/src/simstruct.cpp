// The SimStruct services of simstruc.h over the structures of simstruct.h.
#include "simstruct.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using slhost::detail::Engine;
using slhost::detail::InputPort;
using slhost::detail::OutputPort;
using slhost::detail::PortAttributes;

namespace slhost::detail {

// Answers the calls an S-function makes by reading and writing the fields of its SimStruct and of
// the Engine that it points to. Indices are checked first: most accessors throw std::out_of_range
// through misuse, while the setters for port counts and sizes answer 0 instead. Counts come before
// details, because setting a count of ports or sample times replaces the whole list with defaults.
// The root SimStruct lives in the engine and answers sample time queries from the engine's tasks.
// Several getters hand out pointers into these structures, which stay valid only while the vectors
// behind them are left alone.
Engine::Engine(mexhost::Host* host_, DTypeId firstCustomId, WideStorage wide, SS_SimMode simMode_, bool dataTypeAccess)
    : host(host_), types(firstCustomId, wide), hasDataTypeAccess(dataTypeAccess), simMode(simMode_) {
    // The root points back at its engine, so the engine has to stay at one address for as long as
    // the root is used.
    root.engine = this;
    // This flag ends the walk up in ssGetParentSS and sends the sample time getters to the
    // engine's tasks.
    root.isRoot = true;
}

}  // namespace slhost::detail

namespace {

// Does not return, so the accessors below can index straight after their check. The message names
// the call and the block's path.
[[noreturn]] void misuse(SimStruct* S, const char* call, const std::string& what) {
    throw std::out_of_range(std::string(call) + ": " + what + " of '" + S->path + "'");
}

// The reference points into S->inputs and is void once the number of input ports is set again.
InputPort& inPort(SimStruct* S, int_T port, const char* call) {
    if (port < 0 || port >= static_cast<int_T>(S->inputs.size()))
        misuse(S, call, "no input port " + std::to_string(port));
    return S->inputs[port];
}

OutputPort& outPort(SimStruct* S, int_T port, const char* call) {
    if (port < 0 || port >= static_cast<int_T>(S->outputs.size()))
        misuse(S, call, "no output port " + std::to_string(port));
    return S->outputs[port];
}

// Looks up the block's own sample times. Right after a port-based declaration that list is empty,
// so every index is refused.
slhost::detail::SampleTime& sampleTime(SimStruct* S, int_T sti, const char* call) {
    if (sti < 0 || sti >= static_cast<int_T>(S->sampleTimes.size()))
        misuse(S, call, "no sample time " + std::to_string(sti));
    return S->sampleTimes[sti];
}

// Translates a block's sample time index into the engine's task number, or CONSTANT_TID. Callers
// must handle that value before they index an engine array with the result.
int_T taskOf(SimStruct* S, int_T sti, const char* call) {
    if (sti < 0 || sti >= static_cast<int_T>(S->taskIds.size()))
        misuse(S, call, "no compiled sample time " + std::to_string(sti));
    return S->taskIds[sti];
}

// A port count the engine accepts: not negative, not one it was told to refuse.
int_T setPortCount(SimStruct* S, int_T count, const std::set<int>& refused, bool inputs) {
    // A refused count gives 0 and leaves the existing ports as they were.
    if (count < 0 || refused.count(count)) return 0;
    // All ports are replaced by default ones, even if the count stays the same, so widths, types
    // and the like have to be set after this.
    if (inputs)
        S->inputs.assign(count, InputPort{});
    else
        S->outputs.assign(count, OutputPort{});
    return 1;
}

// Sizes positive or dynamic, the width their product (dynamic when any is).
int_T setDims(PortAttributes& port, int_T width, int_T numDims, const int_T* dims) {
    // With both values dynamic nothing is known about the shape; dims is not read and may be null.
    if (width == DYNAMICALLY_SIZED && numDims == DYNAMICALLY_SIZED) {
        port.width = DYNAMICALLY_SIZED;
        port.dims.clear();
        return 1;
    }
    if (numDims < 1 || !dims) return 0;
    long long product = 1;
    bool dynamic = false;
    // The loop goes on after a dynamic size, so an invalid size behind it is still refused.
    for (int_T k = 0; k < numDims; ++k) {
        if (dims[k] == DYNAMIC_DIMENSION)
            dynamic = true;
        else if (dims[k] < 1)
            return 0;
        else
            product = std::min(product * dims[k], 1LL << 40);
    }
    // The width must agree with the sizes: 2 by 3 needs width 6, and one dynamic size needs a
    // dynamic width. A mismatch gives 0 before the port is touched.
    if (dynamic ? width != DYNAMICALLY_SIZED : width != product) return 0;
    if (dynamic) {
        // One dynamic size makes the whole port dynamic; the sizes that were known are not kept.
        port.width = DYNAMICALLY_SIZED;
        port.dims.clear();
        return 1;
    }
    port.width = width;
    // The sizes are copied, so the caller's array may be a temporary, as it is in setWidth.
    port.dims.assign(dims, dims + numDims);
    return 1;
}

// A plain width is a shape with one dimension: 4 gives the sizes {4}. A width of 0 is refused by
// setDims.
int_T setWidth(PortAttributes& port, int_T width) {
    if (width == DYNAMICALLY_SIZED) return setDims(port, width, DYNAMICALLY_SIZED, nullptr);
    return setDims(port, width, 1, &width);
}

// The setters of a port that may not exist: zero then.
template <class Ports>
int_T setWidthOf(Ports& ports, int_T port, int_T width) {
    // The range check stands first, so ports is not indexed for a port that does not exist.
    return port >= 0 && port < static_cast<int_T>(ports.size()) && setWidth(ports[port], width);
}

template <class Ports>
int_T setDimsOf(Ports& ports, int_T port, const DimsInfo_T* dims) {
    // A null description is refused in the same way as a missing port.
    return port >= 0 && port < static_cast<int_T>(ports.size()) && dims &&
           setDims(ports[port], dims->width, dims->numDims, dims->dims);
}

// A dynamic port has no sizes stored, and callers get null for it.
const int_T* dimsOf(const PortAttributes& port) { return port.dims.empty() ? nullptr : port.dims.data(); }

// A type must be registered before a port can use its id; the dynamic mark passes without a
// lookup.
void requireType(SimStruct* S, DTypeId id, const char* call) {
    if (id != DYNAMICALLY_TYPED && !S->engine->types.find(id))
        misuse(S, call, "data type id " + std::to_string(id) + " names no type, for a port");
}

void requireComplexity(SimStruct* S, CSignal_T c, const char* call) {
    if (c != COMPLEX_INHERITED && c != COMPLEX_NO && c != COMPLEX_YES)
        misuse(S, call, "complexity " + std::to_string(c) + " is none, for a port");
}

// Work counts: not negative, or dynamic until mdlSetWorkWidths.
void setWorkCount(SimStruct* S, int_T& slot, int_T count, const char* call) {
    // DYNAMICALLY_SIZED itself passes as the mark for a count still to be settled; anything below
    // it is refused.
    if (count < DYNAMICALLY_SIZED) misuse(S, call, "a negative count");
    slot = count;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- parameters

void ssSetNumSFcnParams(SimStruct* S, int_T count) { S->expectedParams = count; }
// This is the number the S-function expects, while ssGetSFcnParamsCount gives the number it was
// handed. The two are not compared here.
int_T ssGetNumSFcnParams(SimStruct* S) { return S->expectedParams; }
int_T ssGetSFcnParamsCount(SimStruct* S) { return static_cast<int_T>(S->params.size()); }

const mxArray* ssGetSFcnParam(SimStruct* S, int_T index) {
    if (index < 0 || index >= static_cast<int_T>(S->params.size()))
        misuse(S, "ssGetSFcnParam", "no dialog parameter " + std::to_string(index));
    return S->params[index];
}

void ssSetSFcnParamTunable(SimStruct* S, int_T index, int_T tunable) {
    if (index < 0 || index >= static_cast<int_T>(S->params.size()))
        misuse(S, "ssSetSFcnParamTunable", "no dialog parameter " + std::to_string(index));
    // The index was checked against params, so tunable must hold an entry for each of them. Any
    // value other than SS_PRM_NOT_TUNABLE counts as tunable.
    S->tunable[index] = tunable != SS_PRM_NOT_TUNABLE;
}

// ---------------------------------------------------------------- ports

int_T ssSetNumInputPorts(SimStruct* S, int_T count) {
    // The S-function has to look at the result: on 0 the ports it asked for do not exist.
    return setPortCount(S, count, S->engine->refusedInputCounts, true);
}

int_T ssSetNumOutputPorts(SimStruct* S, int_T count) {
    return setPortCount(S, count, S->engine->refusedOutputCounts, false);
}

int_T ssGetNumInputPorts(SimStruct* S) { return static_cast<int_T>(S->inputs.size()); }
int_T ssGetNumOutputPorts(SimStruct* S) { return static_cast<int_T>(S->outputs.size()); }

// A missing port gives 0 here, whereas the setters for feedthrough, complexity, data type and port
// times throw for it.
int_T ssSetInputPortWidth(SimStruct* S, int_T port, int_T width) { return setWidthOf(S->inputs, port, width); }
int_T ssSetInputPortVectorDimension(SimStruct* S, int_T port, int_T width) {
    return setWidthOf(S->inputs, port, width);
}
int_T ssSetInputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    return setDimsOf(S->inputs, port, dims);
}
int_T ssSetOutputPortWidth(SimStruct* S, int_T port, int_T width) { return setWidthOf(S->outputs, port, width); }
int_T ssSetOutputPortVectorDimension(SimStruct* S, int_T port, int_T width) {
    return setWidthOf(S->outputs, port, width);
}
int_T ssSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dims) {
    return setDimsOf(S->outputs, port, dims);
}

// Gives DYNAMICALLY_SIZED while the port's size is open, so the result is not yet fit for a loop
// bound at that stage.
int_T ssGetInputPortWidth(SimStruct* S, int_T port) { return inPort(S, port, "ssGetInputPortWidth").width; }
int_T ssGetInputPortNumDimensions(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortNumDimensions").numDims();
}
const int_T* ssGetInputPortDimensions(SimStruct* S, int_T port) {
    return dimsOf(inPort(S, port, "ssGetInputPortDimensions"));
}
int_T ssGetOutputPortWidth(SimStruct* S, int_T port) { return outPort(S, port, "ssGetOutputPortWidth").width; }
int_T ssGetOutputPortNumDimensions(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortNumDimensions").numDims();
}
const int_T* ssGetOutputPortDimensions(SimStruct* S, int_T port) {
    return dimsOf(outPort(S, port, "ssGetOutputPortDimensions"));
}

void ssSetInputPortDirectFeedThrough(SimStruct* S, int_T port, int_T feedthrough) {
    inPort(S, port, "ssSetInputPortDirectFeedThrough").directFeedthrough = feedthrough != 0;
}
int_T ssGetInputPortDirectFeedThrough(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortDirectFeedThrough").directFeedthrough;
}
// This choice decides how the signal may be read later: ssGetInputPortSignal throws for a port
// that did not ask for contiguous elements.
void ssSetInputPortRequiredContiguous(SimStruct* S, int_T port, int_T contiguous) {
    inPort(S, port, "ssSetInputPortRequiredContiguous").contiguous = contiguous != 0;
}
int_T ssGetInputPortRequiredContiguous(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortRequiredContiguous").contiguous;
}
int_T ssGetInputPortConnected(SimStruct* S, int_T port) { return inPort(S, port, "ssGetInputPortConnected").connected; }
int_T ssGetOutputPortConnected(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortConnected").connected;
}

void ssSetInputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    requireComplexity(S, complexity, "ssSetInputPortComplexSignal");
    inPort(S, port, "ssSetInputPortComplexSignal").complexity = complexity;
}
void ssSetOutputPortComplexSignal(SimStruct* S, int_T port, CSignal_T complexity) {
    requireComplexity(S, complexity, "ssSetOutputPortComplexSignal");
    outPort(S, port, "ssSetOutputPortComplexSignal").complexity = complexity;
}
CSignal_T ssGetInputPortComplexSignal(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortComplexSignal").complexity;
}
CSignal_T ssGetOutputPortComplexSignal(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortComplexSignal").complexity;
}

// The type is checked before the assignment, so an unknown id leaves the port's type unchanged.
void ssSetInputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    requireType(S, id, "ssSetInputPortDataType");
    inPort(S, port, "ssSetInputPortDataType").dataType = id;
}
void ssSetOutputPortDataType(SimStruct* S, int_T port, DTypeId id) {
    requireType(S, id, "ssSetOutputPortDataType");
    outPort(S, port, "ssSetOutputPortDataType").dataType = id;
}
DTypeId ssGetInputPortDataType(SimStruct* S, int_T port) { return inPort(S, port, "ssGetInputPortDataType").dataType; }
DTypeId ssGetOutputPortDataType(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortDataType").dataType;
}

// ---------------------------------------------------------------- signals

const void* ssGetInputPortSignal(SimStruct* S, int_T port) {
    InputPort& p = inPort(S, port, "ssGetInputPortSignal");
    // One pointer can stand for the whole signal only if its elements lie side by side; other
    // ports are read through ssGetInputPortSignalPtrs.
    if (!p.contiguous) misuse(S, "ssGetInputPortSignal", "input port " + std::to_string(port) + " is not contiguous");
    return p.signal;
}

// The cast does not look at the port's data type, so the caller must know that it holds real_T.
const real_T* ssGetInputPortRealSignal(SimStruct* S, int_T port) {
    return static_cast<const real_T*>(ssGetInputPortSignal(S, port));
}

// Gives a table of element pointers, which lets the elements of one input lie in different places.
InputPtrsType ssGetInputPortSignalPtrs(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortSignalPtrs").elements.data();
}

InputRealPtrsType ssGetInputPortRealSignalPtrs(SimStruct* S, int_T port) {
    // The same table seen as pointers to real_T; the elements are not converted.
    return reinterpret_cast<InputRealPtrsType>(inPort(S, port, "ssGetInputPortRealSignalPtrs").elements.data());
}

void* ssGetOutputPortSignal(SimStruct* S, int_T port) {
    OutputPort& p = outPort(S, port, "ssGetOutputPortSignal");
    // Null while the buffer holds no bytes, instead of whatever address an empty buffer would
    // report.
    return p.buffer.size() ? p.buffer.data() : nullptr;
}

real_T* ssGetOutputPortRealSignal(SimStruct* S, int_T port) {
    return static_cast<real_T*>(ssGetOutputPortSignal(S, port));
}

// ---------------------------------------------------------------- sample times

void ssSetNumSampleTimes(SimStruct* S, int_T count) {
    // The block's own times are dropped; the times are then given port by port with the port
    // setters below.
    if (count == PORT_BASED_SAMPLE_TIMES) {
        S->portBased = true;
        S->sampleTimes.clear();
        return;
    }
    if (count < 1) misuse(S, "ssSetNumSampleTimes", "a count below 1");
    S->portBased = false;
    // Periods and offsets start again from their defaults, so they have to be set after the count.
    S->sampleTimes.assign(count, slhost::detail::SampleTime{});
}

int_T ssGetNumSampleTimes(SimStruct* S) {
    // For the root this is the number of tasks in the whole model.
    if (S->isRoot) return static_cast<int_T>(S->engine->tasks.size());
    // A port-based block keeps reporting the marker until it has task ids; from then on it has a
    // real count of sample times.
    if (S->portBased && S->taskIds.empty()) return PORT_BASED_SAMPLE_TIMES;
    return static_cast<int_T>(S->sampleTimes.size());
}

void ssSetSampleTime(SimStruct* S, int_T sti, time_T period) { sampleTime(S, sti, "ssSetSampleTime").period = period; }
void ssSetOffsetTime(SimStruct* S, int_T sti, time_T offset) { sampleTime(S, sti, "ssSetOffsetTime").offset = offset; }
time_T ssGetSampleTime(SimStruct* S, int_T sti) {
    // For the root the index is a task number, checked against the engine's tasks and not against
    // the block list.
    if (S->isRoot) {
        if (sti < 0 || sti >= static_cast<int_T>(S->engine->tasks.size()))
            misuse(S, "ssGetSampleTime", "no sample time " + std::to_string(sti));
        return S->engine->tasks[sti].period;
    }
    return sampleTime(S, sti, "ssGetSampleTime").period;
}
time_T ssGetOffsetTime(SimStruct* S, int_T sti) {
    if (S->isRoot) {
        if (sti < 0 || sti >= static_cast<int_T>(S->engine->tasks.size()))
            misuse(S, "ssGetOffsetTime", "no sample time " + std::to_string(sti));
        return S->engine->tasks[sti].offset;
    }
    return sampleTime(S, sti, "ssGetOffsetTime").offset;
}

// Kept with the port, apart from the block's sampleTimes; portBased is not consulted here.
void ssSetInputPortSampleTime(SimStruct* S, int_T port, time_T period) {
    inPort(S, port, "ssSetInputPortSampleTime").time.period = period;
}
void ssSetInputPortOffsetTime(SimStruct* S, int_T port, time_T offset) {
    inPort(S, port, "ssSetInputPortOffsetTime").time.offset = offset;
}
void ssSetOutputPortSampleTime(SimStruct* S, int_T port, time_T period) {
    outPort(S, port, "ssSetOutputPortSampleTime").time.period = period;
}
void ssSetOutputPortOffsetTime(SimStruct* S, int_T port, time_T offset) {
    outPort(S, port, "ssSetOutputPortOffsetTime").time.offset = offset;
}
time_T ssGetInputPortSampleTime(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortSampleTime").time.period;
}
time_T ssGetInputPortOffsetTime(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortOffsetTime").time.offset;
}
time_T ssGetOutputPortSampleTime(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortSampleTime").time.period;
}
time_T ssGetOutputPortOffsetTime(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortOffsetTime").time.offset;
}
// In a port-based block this is the index to pass as sti to ssIsSampleHit or ssGetTaskTime.
int_T ssGetInputPortSampleTimeIndex(SimStruct* S, int_T port) {
    return inPort(S, port, "ssGetInputPortSampleTimeIndex").sampleTimeIndex;
}
int_T ssGetOutputPortSampleTimeIndex(SimStruct* S, int_T port) {
    return outPort(S, port, "ssGetOutputPortSampleTimeIndex").sampleTimeIndex;
}

// ---------------------------------------------------------------- time and hits

time_T ssGetT(SimStruct* S) { return S->engine->t; }
time_T ssGetTStart(SimStruct* S) { return S->engine->tStart; }
time_T ssGetTFinal(SimStruct* S) { return S->engine->tFinal; }
time_T ssGetStepSize(SimStruct* S) { return S->engine->stepSize; }

time_T ssGetTaskTime(SimStruct* S, int_T sti) {
    const int_T task = taskOf(S, sti, "ssGetTaskTime");
    // CONSTANT_TID is not a position in taskTimes, so it is sorted out first and gets the start
    // time.
    return task == CONSTANT_TID ? S->engine->tStart : S->engine->taskTimes[task];
}

int_T ssIsSampleHit(SimStruct* S, int_T sti, int_T tid) {
    const int_T task = taskOf(S, sti, "ssIsSampleHit");
    // Constant sample times match only a call made for the constant task, and no other sample time
    // matches such a call. This is settled before the step kind is looked at, so it holds in minor
    // steps too.
    if (task == CONSTANT_TID || tid == CONSTANT_TID) return task == tid;
    const Engine& e = *S->engine;
    if (!e.majorStep) return 0;
    // In multitasking mode tid names the task being run, so only a sample time of that task hits.
    // Otherwise tid is ignored and the hit flags decide. With task ids {0, 2}, sti 1 is task 2:
    // multitasking gives 1 for tid 2 and 0 for tid 0, the other mode gives hits[2].
    return e.solverMode == SOLVER_MODE_MULTITASKING ? tid == task : e.hits[task];
}

int_T ssIsMajorTimeStep(SimStruct* S) { return S->engine->majorStep; }
SolverMode ssGetSolverMode(SimStruct* S) { return S->engine->solverMode; }
// Indexed by the block's sample time, and its entries index the array from ssGetSampleHitPtr. An
// entry of CONSTANT_TID must not be used that way.
int_T* ssGetSampleTimeTaskIDPtr(SimStruct* S) { return S->taskIds.data(); }
int_T* ssGetSampleHitPtr(SimStruct* S) { return S->engine->hits.data(); }

// ---------------------------------------------------------------- work and states

void ssSetNumPWork(SimStruct* S, int_T count) { setWorkCount(S, S->numPWork, count, "ssSetNumPWork"); }
int_T ssGetNumPWork(SimStruct* S) { return S->numPWork; }
void** ssGetPWork(SimStruct* S) {
    // The decision rests on pworkSize and not on numPWork, which may still hold the dynamic mark.
    if (S->pworkSize == 0) return nullptr;
    // Up to kInlinePWork pointers live inside the SimStruct and larger arrays on the heap.
    // Whatever fills them must use the same limit, or this returns the wrong array.
    return S->pworkSize <= SimStruct::kInlinePWork ? S->pworkInline.data() : S->pworkHeap.data();
}
void ssSetNumIWork(SimStruct* S, int_T count) { setWorkCount(S, S->numIWork, count, "ssSetNumIWork"); }
int_T ssGetNumIWork(SimStruct* S) { return S->numIWork; }
// data() of an empty vector need not be null, so the empty case is answered explicitly.
int_T* ssGetIWork(SimStruct* S) { return S->iwork.empty() ? nullptr : S->iwork.data(); }
void ssSetNumRWork(SimStruct* S, int_T count) { setWorkCount(S, S->numRWork, count, "ssSetNumRWork"); }
int_T ssGetNumRWork(SimStruct* S) { return S->numRWork; }
real_T* ssGetRWork(SimStruct* S) { return S->rwork.empty() ? nullptr : S->rwork.data(); }

int_T ssSetNumDWork(SimStruct* S, int_T count) {
    // Unlike the other work counts, a bad DWork count is reported by a 0 and does not throw.
    if (count < DYNAMICALLY_SIZED) return 0;
    S->numDWork = count;
    return 1;
}
int_T ssGetNumDWork(SimStruct* S) { return S->numDWork; }
void ssSetNumContStates(SimStruct* S, int_T count) { S->numContStates = count; }
int_T ssGetNumContStates(SimStruct* S) { return S->numContStates; }
void ssSetNumDiscStates(SimStruct* S, int_T count) { S->numDiscStates = count; }
int_T ssGetNumDiscStates(SimStruct* S) { return S->numDiscStates; }
void ssSetNumModes(SimStruct* S, int_T count) { S->numModes = count; }
int_T ssGetNumModes(SimStruct* S) { return S->numModes; }
void ssSetNumNonsampledZCs(SimStruct* S, int_T count) { S->numNonsampledZCs = count; }
int_T ssGetNumNonsampledZCs(SimStruct* S) { return S->numNonsampledZCs; }

// ---------------------------------------------------------------- identity

const char* ssGetPath(SimStruct* S) { return S->path.c_str(); }
// The hierarchy has two levels: the root is the parent of every other SimStruct, however deep its
// block is drawn. Null for the root ends a walk upwards.
SimStruct* ssGetParentSS(SimStruct* S) { return S->isRoot ? nullptr : &S->engine->root; }
SimStruct* ssGetRootSS(SimStruct* S) { return &S->engine->root; }
void* ssGetUserData(SimStruct* S) { return S->userData; }
// The pointer is stored and handed back as it is; no call here frees what it points to.
void ssSetUserData(SimStruct* S, void* data) { S->userData = data; }
SS_SimMode ssGetSimMode(SimStruct* S) { return S->engine->simMode; }

void ssSetOptions(SimStruct* S, uint_T options) { S->options = options; }
uint_T ssGetOptions(SimStruct* S) { return S->options; }

void ssSetErrorStatus(SimStruct* S, const char* message) {
    // The pointer is stored and not the text, so the message must outlive the callback that sets
    // it; a local buffer would not do.
    S->errorStatus = message;
    // Counts every call, also one that sets null or the same pointer again. Model::Impl::invoke
    // compares this count with the last one it saw to find out cheaply whether a callback touched
    // any error status.
    ++S->engine->errorCount;
}

const char* ssGetErrorStatus(SimStruct* S) { return S->errorStatus; }

// ---------------------------------------------------------------- data types

DTypeId ssRegisterDataType(SimStruct* S, const char* name) {
    // A null name is answered here and does not reach the type table.
    return name ? S->engine->types.registerName(name) : INVALID_DTYPE_ID;
}

int_T ssSetDataTypeSize(SimStruct* S, DTypeId id, int_T size) { return S->engine->types.setSize(id, size); }
int_T ssGetDataTypeSize(SimStruct* S, DTypeId id) { return S->engine->types.at(id).size; }
int_T ssSetDataTypeZero(SimStruct* S, DTypeId id, const void* zero) { return S->engine->types.setZero(id, zero); }

const void* ssGetDataTypeZero(SimStruct* S, DTypeId id) {
    const slhost::detail::DataType& t = S->engine->types.at(id);
    // Null tells the caller that no zero was set for the type, which is different from a zero
    // whose bytes are all 0.
    return t.zeroSet ? t.zero.data() : nullptr;
}

const char* ssGetDataTypeName(SimStruct* S, DTypeId id) { return S->engine->types.at(id).name.c_str(); }
DTypeId ssGetDataTypeId(SimStruct* S, const char* name) {
    return name ? S->engine->types.idOf(name) : INVALID_DTYPE_ID;
}

slDataTypeAccess* ssGetDataTypeAccess(SimStruct* S) {
    // Null when the engine was built without this access, so callers have to test it;
    // dtaSetConvertBetweenFcn accepts that null and answers 0.
    return S->engine->hasDataTypeAccess ? &S->engine->access : nullptr;
}

int_T dtaSetConvertBetweenFcn(slDataTypeAccess* access, const char* blockPath, DTypeId id, ConvertBetweenFcn fcn) {
    // There is no SimStruct among the arguments, so the type table is reached through the engine
    // pointer in access. A null access or function gives 0 before that pointer is followed.
    return access && fcn && access->engine->types.setConversion(id, blockPath, fcn);
}

}  // extern "C"
