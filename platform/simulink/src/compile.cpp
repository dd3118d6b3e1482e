// Compiling a harness model: sizes, flattening, propagation, sorting and
// the signal buffers, in the engine's order.
#include "model_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <queue>
#include <set>
#include <unordered_map>

namespace slhost {

using detail::Block;
using detail::Driver;
using detail::Edge;
using detail::Kind;
using detail::PortAttributes;
using detail::SampleTime;

namespace {

// Ports count from zero in the code and from one in messages, so port 0 reads "input port 1".
std::string portName(bool input, int port) {
    return std::string(input ? "input" : "output") + " port " + std::to_string(port + 1);
}

bool isFile(const std::string& path) { return std::ifstream(path).good(); }

// The work vectors at the counts the block has set, zeroed where they grow;
// what the block stored in them stays.
void sizeWork(SimStruct& S) {
    // The pointers are copied out before anything changes: the copy needs the old pworkSize, and
    // the inline array they may live in is cleared below.
    void** held = ssGetPWork(&S);
    std::vector<void*> pwork(held, held + S.pworkSize);
    // A negative count is treated as zero. Shrinking drops the entries past the new count.
    pwork.resize(static_cast<std::size_t>(std::max(S.numPWork, 0)), nullptr);
    S.pworkSize = pwork.size();
    S.pworkInline.fill(nullptr);
    // Up to kInlinePWork pointers sit in the SimStruct itself, more go to the heap vector. The
    // place not in use is left null or empty, so no stale pointers remain there.
    if (S.pworkSize <= SimStruct::kInlinePWork) {
        std::copy(pwork.begin(), pwork.end(), S.pworkInline.begin());
        S.pworkHeap.clear();
    } else {
        S.pworkHeap = std::move(pwork);
    }
    S.iwork.resize(std::max(S.numIWork, 0), 0);
    S.rwork.resize(std::max(S.numRWork, 0), 0.0);
}

// A model parameter as a number: a number, or a text the evaluator reads.
double numberOf(mexhost::Host& host, const mxArray* value, const char* name) {
    // Declared outside the branch because value points into it afterwards. Inside the branch it
    // would be freed before the checks and mxGetScalar read it.
    mexhost::ArrayPtr evaluated;
    if (mxIsChar(value)) {
        try {
            evaluated = host.value(detail::textOf(value));
        } catch (const mexhost::MatlabError& e) {
            throw ModelError("", std::string(name) + ": " + e.what());
        }
        value = evaluated.get();
    }
    // Empty arrays and vectors fail the element count, and logical values fail mxIsNumeric.
    if (!mxIsNumeric(value) || mxIsComplex(value) || mxGetNumberOfElements(value) != 1)
        throw ModelError("", std::string(name) + " must be a real number");
    return mxGetScalar(value);
}

// A start or stop time: a number, infinite included (a run without end),
// never NaN, which no time compares with.
double timeOf(mexhost::Host& host, const mxArray* value, const char* name) {
    const double time = numberOf(host, value, name);
    if (std::isnan(time))
        throw ModelError("", std::string(name) + " must be a number; it is " +
                                 (mxIsChar(value) ? "'" + detail::textOf(value) + "'" : std::string("NaN")));
    return time;
}

}  // namespace

// ---------------------------------------------------------------- propagated properties

namespace {

// Every dynamic port of a block without the callback takes the proposal.
template <class P>
void acceptAll(SimStruct* S, const PortAttributes& proposal) {
    // One proposal settles every open port on both sides of the block, so an input's value also
    // reaches its open outputs. Ports that are already known keep theirs.
    for (auto& p : S->inputs)
        if (!P::known(p)) P::copy(p, proposal);
    for (auto& p : S->outputs)
        if (!P::known(p)) P::copy(p, proposal);
}

// A port callback, when the block has one; false when it has none.
template <class Fn, class Value>
bool propose(Fn fn, SimStruct* S, int port, Value value) {
    // The result says that a callback ran, not that it settled the port; propagate looks at the
    // port itself afterwards.
    if (!fn) return false;
    fn(S, port, value);
    return true;
}

// The three property structs offer the same static members, so propagate and acceptAll can run one
// algorithm over dimensions, data types and complexity. A new propagated property needs the full
// set: what, known, copy, fallback, input, output and defaults.
struct DimsProperty {
    static constexpr const char* what = "dimensions";
    static bool known(const PortAttributes& p) { return p.dimsKnown(); }
    static void copy(PortAttributes& to, const PortAttributes& from) {
        to.width = from.width;
        to.dims = from.dims;
    }
    static void fallback(PortAttributes& p) {
        p.width = 1;
        p.dims = {1};
    }
    // The attributes are taken by value and di points into that copy, so the DimsInfo_T is valid
    // during the callback and no longer.
    static bool input(SimStruct* S, int port, PortAttributes from) {
        const DimsInfo_T di{from.width, from.numDims(), from.dims.data()};
        return propose(S->callbacks->setInputPortDimensionInfo, S, port, &di);
    }
    static bool output(SimStruct* S, int port, PortAttributes from) {
        const DimsInfo_T di{from.width, from.numDims(), from.dims.data()};
        return propose(S->callbacks->setOutputPortDimensionInfo, S, port, &di);
    }
    // This can return null; propagate then uses fallback on the ports that are still open.
    static auto defaults(const slhostCallbacks& c) { return c.setDefaultPortDimensionInfo; }
};

struct TypeProperty {
    static constexpr const char* what = "data type";
    static bool known(const PortAttributes& p) { return p.dataType != DYNAMICALLY_TYPED; }
    static void copy(PortAttributes& to, const PortAttributes& from) { to.dataType = from.dataType; }
    static void fallback(PortAttributes& p) { p.dataType = SS_DOUBLE; }
    static bool input(SimStruct* S, int port, const PortAttributes& from) {
        return propose(S->callbacks->setInputPortDataType, S, port, from.dataType);
    }
    static bool output(SimStruct* S, int port, const PortAttributes& from) {
        return propose(S->callbacks->setOutputPortDataType, S, port, from.dataType);
    }
    static auto defaults(const slhostCallbacks& c) { return c.setDefaultPortDataTypes; }
};

struct ComplexProperty {
    static constexpr const char* what = "complexity";
    static bool known(const PortAttributes& p) { return p.complexity != COMPLEX_INHERITED; }
    static void copy(PortAttributes& to, const PortAttributes& from) { to.complexity = from.complexity; }
    static void fallback(PortAttributes& p) { p.complexity = COMPLEX_NO; }
    static bool input(SimStruct* S, int port, const PortAttributes& from) {
        return propose(S->callbacks->setInputPortComplexSignal, S, port, from.complexity);
    }
    static bool output(SimStruct* S, int port, const PortAttributes& from) {
        return propose(S->callbacks->setOutputPortComplexSignal, S, port, from.complexity);
    }
    static auto defaults(const slhostCallbacks& c) { return c.setDefaultPortComplexSignals; }
};

}  // namespace

// Turns error statuses left by a callback into one exception. Each text is copied into its block's
// error string and the status is pointed at that copy, so it no longer depends on the callback's
// own buffer. A status that already points there marks an error taken earlier and is skipped.
void Model::Impl::takeErrors(Block& called, const std::optional<std::string>& error) {
    seenErrors = engine->errorCount;
    std::optional<ModelError> first;
    if (error) {
        called.error = *error;
        called.simStruct->errorStatus = called.error.c_str();
        first.emplace(called.path, called.error);
    }
    // Any block's status can be set by another block's callback; the
    // called block's own comes first.
    std::vector<Block*> order{&called};
    // The called block is in this list twice. By its second visit its status points at its own
    // error string, so it isn't taken again.
    order.insert(order.end(), nodes.begin(), nodes.end());
    for (Block* b : order) {
        SimStruct* S = b->simStruct.get();
        if (!S || !S->errorStatus || S->errorStatus == b->error.c_str()) continue;
        b->error = S->errorStatus;
        S->errorStatus = b->error.c_str();
        // All new statuses are taken over before the throw, but just the first one found becomes
        // the exception.
        if (!first) first.emplace(b->path, b->error);
    }
    if (first) throw *first;
}

// ---------------------------------------------------------------- phases

void Model::Impl::compile() {
    if (phase == Phase::Started) throw ModelError("", "a started model terminates before it compiles again");
    // The blocks of the last compile end before they are made anew.
    terminate();
    // This has to follow terminate(), because it destroys the SimStructs and harness blocks that
    // the ending blocks still work with.
    reset();
    // This runs outside the try block: no node exists yet, so a bad time parameter goes straight
    // to the caller with no block to end.
    readTimes();
    lastStepTime = engine->tStart;
    try {
        // Each step builds on the ones before it. Ports must exist before lines are checked
        // against them, flatten follows the checked lines, and propagation runs over the edges
        // that flatten made. workWidths then sees settled attributes and sample times, and buffers
        // needs the final widths and types.
        createNodes();
        sizes();
        checkLines();
        flatten();
        propagate<DimsProperty>();
        sampleTimes();
        propagate<TypeProperty>();
        propagate<ComplexProperty>();
        workWidths();
        sort();
        buffers();
    } catch (const ModelError& e) {
        fail(e);
    }
    phase = Phase::Compiled;
}

void Model::Impl::reset() {
    phase = Phase::Stopped;
    for (const auto& b : blocks) {
        // The SimStruct goes before the harness block whose callbacks it points to, and both go
        // before the engine is replaced below. The node, edge and order lists hold raw pointers to
        // these blocks and structs, so they are emptied as well.
        b->simStruct.reset();
        b->harness.reset();
        b->retiredDialog.clear();
        b->error.clear();
        b->initialized = false;
    }
    nodes.clear();
    edges.clear();
    sorted.clear();
    stepOrder.clear();
    stepTasks.clear();
    steps = 0;
    engine =
        std::make_unique<detail::Engine>(&host, options.firstCustomTypeId, options.wideStorage, options.simMode, true);
    engine->root.path = name;
    engine->refusedInputCounts = options.refusedInputPortCounts;
    engine->refusedOutputCounts = options.refusedOutputPortCounts;
    // The count belongs to the engine just replaced, so it starts over with the new one.
    seenErrors = 0;
}

void Model::Impl::readTimes() {
    // The first entry with the key wins. Null means that the parameter isn't set, and each use
    // below then falls back to its default: start 0, stop 10, step auto, single tasking.
    auto param = [this](const char* key) -> const mxArray* {
        for (const auto& [k, v] : modelParams)
            if (k == key) return v.get();
        return nullptr;
    };
    detail::Engine& e = *engine;
    e.tStart = param("StartTime") ? timeOf(host, param("StartTime"), "StartTime") : 0.0;
    e.tFinal = param("StopTime") ? timeOf(host, param("StopTime"), "StopTime") : 10.0;
    // Equal times pass, so a run from 5 to 5 is allowed, and so does an infinite StopTime.
    if (!(e.tFinal >= e.tStart)) throw ModelError("", "StopTime must not be before StartTime");
    const mxArray* step = param("FixedStep");
    // Zero stays as the mark for auto until buildTasks stores the derived step; baseStep tests for
    // the same mark.
    e.stepSize = 0.0;  // auto
    if (step && !(mxIsChar(step) && detail::textOf(step) == "auto")) {
        e.stepSize = numberOf(host, step, "FixedStep");
        // Written as a negated comparison so that NaN is refused too. Infinity passes the first
        // test and is caught by the second.
        if (!(e.stepSize > 0) || !std::isfinite(e.stepSize))
            throw ModelError("", "FixedStep must be positive or 'auto'");
    }
    const std::string mode = param("SolverMode") ? detail::textOf(param("SolverMode")) : "SingleTasking";
    if (mode == "MultiTasking")
        e.solverMode = SOLVER_MODE_MULTITASKING;
    else if (mode == "SingleTasking" || mode == "Auto")
        e.solverMode = SOLVER_MODE_SINGLETASKING;
    else
        throw ModelError("", "SolverMode must be 'SingleTasking', 'MultiTasking' or 'Auto'");
    e.t = e.tStart;
}

// A module that the host already holds under this name is reused, so blocks that name the same
// S-function share its callback table. The returned pointer leads into the loaded module, so it is
// usable for as long as that module stays loaded.
const slhostCallbacks* Model::Impl::loadSFunction(const Block& b) {
    const std::string function = b.text("FunctionName");
    // The name becomes a file name: only a MATLAB name can.
    if (!mexhost::isValidName(function))
        throw ModelError(b.path, "FunctionName '" + function + "' is no S-function name");
    mexhost::Module* module = host.module(function);
    if (!module) {
        if (host.hasFunction(function))
            throw ModelError(b.path, "'" + function + "' is a MATLAB function, not an S-function");
        std::string file;
        // The directories are tried in order and the first match wins, so a file of the same name
        // further down the path is not considered.
        for (const std::string& dir : options.sfunctionPath)
            if (isFile(dir + "/" + function + ".mexa64")) {
                file = dir + "/" + function + ".mexa64";
                break;
            }
        if (file.empty()) throw ModelError(b.path, "the S-function '" + function + "' is not on the search path");
        try {
            module = &host.load(file, function);
        } catch (const std::exception& e) {
            throw ModelError(b.path, e.what());
        }
    }
    // A MEX file that isn't an S-function lacks this symbol. Four callbacks are required here,
    // which lets sizes and sampleTimes call theirs without a null test; the optional ones are
    // tested where they are used.
    const auto* table = static_cast<const slhostCallbacks*>(module->symbol(SLHOST_CALLBACKS_SYMBOL));
    if (!table || !table->initializeSizes || !table->initializeSampleTimes || !table->outputs || !table->terminate)
        throw ModelError(b.path, "'" + function + "' is a MEX file but not an S-function");
    return table;
}

// The depth-first order in which nodes are added here is the model order that later steps use to
// break ties: which block gets defaults first, which sample time settles first, and which ready
// block runs first. Changing it can change the execution order.
void Model::Impl::createNodes() {
    for (Block* b : depthFirst()) {
        if (!detail::isNode(b->kind)) continue;
        auto S = std::make_unique<SimStruct>();
        S->engine = engine.get();
        S->path = b->path;
        // These pointers are borrowed; the block's dialog list keeps ownership. Whoever replaces a
        // dialog array must also update the entry in params.
        for (const mexhost::ArrayPtr& p : b->dialog) S->params.push_back(p.get());
        S->tunable.assign(S->params.size(), true);  // until the block declares otherwise
        if (b->kind == Kind::SFunction) {
            S->callbacks = loadSFunction(*b);
        } else {
            try {
                // The block owns the harness object, while the SimStruct borrows its callback
                // table and address.
                b->harness = detail::makeHarnessBlock(*b);
            } catch (const std::invalid_argument& e) {
                throw ModelError(b->path, e.what());
            }
            S->callbacks = &b->harness->callbacks();
            S->harness = b->harness.get();
        }
        // The SimStruct is set and the block listed together, so loops over nodes can use
        // simStruct without a null test.
        b->simStruct = std::move(S);
        nodes.push_back(b);
    }
}

void Model::Impl::sizes() {
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        invoke(*b, [S] { S->callbacks->initializeSizes(S); });
        // An expectedParams of -1 switches the comparison off. Otherwise the counts must be equal:
        // 3 expected and 2 given stops the compile.
        const int_T given = ssGetSFcnParamsCount(S);
        if (S->expectedParams != -1 && S->expectedParams != given)
            throw ModelError(b->path, "the S-function expects " + std::to_string(S->expectedParams) +
                                          " dialog parameters, but " + std::to_string(given) + " were given");
        // Zeroed work vectors from here on: a compile that fails later
        // terminates the block, which finds them empty.
        sizeWork(*S);
        // Set after the parameter check, so a block refused there is not marked as initialized.
        b->initialized = true;
    }
}

// ---------------------------------------------------------------- structure

void Model::Impl::checkLines() {
    for (const Block* b : depthFirst()) {
        if (b->kind != Kind::Inport && b->kind != Kind::Outport) continue;
        const int n = portNumber(*b);
        // Inport and Outport blocks at the model's root have no parent and skip the number check;
        // for the others the range comes from the subsystem they sit in.
        const auto [inputs, outputs] = b->parent ? portCounts(*b->parent) : std::pair<int, int>(0, 0);
        const int count = b->kind == Kind::Inport ? inputs : outputs;
        // A number is taken when portBlock finds a different block for it. If two Inports in one
        // subsystem are both numbered 1, the number is in range for both, but the one that
        // portBlock does not return is refused.
        if (b->parent && (n < 1 || n > count || portBlock(*b->parent, b->kind, n) != b))
            throw ModelError(
                b->path, "Port " + std::to_string(n) + " is not one of 1 to " + std::to_string(count) + " or is taken");
    }
    for (const auto& line : lines) {
        const auto [inputs, unused] = portCounts(*line->destination);
        const auto [unusedIn, outputs] = portCounts(*line->source);
        (void)unused;
        (void)unusedIn;
        // Line ports count from zero: with two outputs, 0 and 1 pass, and 2 is refused as output
        // port 3.
        if (line->sourcePort >= outputs)
            throw ModelError(line->source->path, "a line leaves output port " + std::to_string(line->sourcePort + 1) +
                                                     ", which the block does not have");
        const int in = line->destinationPort;
        // Enable and trigger use negative port numbers, which would pass a plain comparison with
        // the input count on any block, so they are tested first.
        const bool exists = in == detail::kEnablePort    ? line->destination->hasEnable()
                            : in == detail::kTriggerPort ? line->destination->hasTrigger()
                                                         : in < inputs;
        if (!exists)
            throw ModelError(
                line->destination->path,
                "a line enters " +
                    (in < 0 ? std::string(in == detail::kEnablePort ? "the enable port" : "the trigger port")
                            : "input port " + std::to_string(in + 1)) +
                    ", which the block does not have");
    }
}

// driverOf and behind call each other until they reach a node. This one goes from an input back
// over its line to the source's output; behind looks inside that source. Each line followed adds
// one to depth, and the loop check in behind relies on that.
std::optional<Driver> Model::Impl::driverOf(const Block& b, int input, int depth) const {
    auto line = b.lineIn.find(input);
    if (line == b.lineIn.end()) return std::nullopt;
    return behind(*line->second->source, line->second->sourcePort, depth + 1);
}

std::optional<Driver> Model::Impl::behind(const Block& b, int output, int depth) const {
    // The limit grows with the model: 10 blocks allow a depth of 22. Without it, a From block
    // whose Goto is fed by that same From would recurse without end.
    if (depth > static_cast<int>(2 * blocks.size() + 2))
        throw ModelError(b.path, "its lines through subsystem ports and Goto blocks form a loop");
    // The search is const, but its callers need a mutable node: flatten marks the driver's output
    // as connected.
    if (detail::isNode(b.kind)) return Driver{const_cast<Block*>(&b), output};
    switch (b.kind) {
        case Kind::SubSystem: {
            // Outputs count from zero and Port parameters from one, so output 0 belongs to the
            // Outport numbered 1. Whatever feeds that Outport's input is the signal.
            const Block* port = portBlock(b, Kind::Outport, output + 1);
            return port ? driverOf(*port, 0, depth) : std::nullopt;
        }
        case Kind::Inport:
            // Steps out of the subsystem: an Inport numbered 2 carries whatever enters input 1 of
            // its parent, counted from zero. An Inport at the root has no driver.
            return b.parent ? driverOf(*b.parent, portNumber(b) - 1, depth) : std::nullopt;
        case Kind::From:
            return driverOf(gotoFor(b), 0, depth);
        default:
            return std::nullopt;
    }
}

const Block& Model::Impl::gotoFor(const Block& from) const {
    const std::string tag = from.text("GotoTag");
    // Whether system `inner` is `outer` or lies inside it (null: the model).
    auto within = [](const Block* inner, const Block* outer) {
        // Equality is tested before null, so a null outer, the model itself, contains every
        // system, while a null inner lies in nothing but the model.
        for (;; inner = inner->parent) {
            if (inner == outer) return true;
            if (!inner) return false;
        }
    };
    std::vector<const Block*> local, scoped, global;
    for (const Block* b : depthFirst()) {
        if (b->kind != Kind::Goto || b->text("GotoTag") != tag) continue;
        const std::string visibility = b->param("TagVisibility") ? b->text("TagVisibility") : "local";
        if (visibility == "local") {
            // Local means exactly the same system as the From block; a Goto in a nested or
            // enclosing system does not count.
            if (b->parent == from.parent) local.push_back(b);
        } else if (visibility == "scoped") {
            // The Goto and the From must both lie in the system that holds the visibility block,
            // or below it. The break keeps a Goto covered by two visibility blocks from being
            // listed twice, which would be reported as several Gotos.
            for (const Block* v : depthFirst())
                if (v->kind == Kind::GotoTagVisibility && v->text("GotoTag") == tag && within(b->parent, v->parent) &&
                    within(from.parent, v->parent)) {
                    scoped.push_back(b);
                    break;
                }
        } else if (visibility == "global") {
            global.push_back(b);
        } else {
            throw ModelError(b->path, "TagVisibility must be 'local', 'scoped' or 'global'");
        }
    }
    // The first list with an entry decides, so a local Goto hides scoped and global ones of the
    // same tag. Two matches are an error just within that list: one local and two global Gotos
    // resolve to the local one.
    for (const auto* found : {&local, &scoped, &global}) {
        if (found->size() > 1) throw ModelError(from.path, "several Goto blocks of the tag '" + tag + "' are visible");
        if (found->size() == 1) return *found->front();
    }
    throw ModelError(from.path, "no Goto block of the tag '" + tag + "' is visible");
}

void Model::Impl::flatten() {
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        // This gives at most one edge per input, grouped by destination in model order. An input
        // without a driver gets no edge and stays unconnected, and buffers later gives it a ground
        // signal.
        for (int in = 0; in < ssGetNumInputPorts(S); ++in)
            if (const std::optional<Driver> d = driverOf(*b, in)) {
                edges.push_back({d->node, d->output, b, in});
                S->inputs[in].connected = true;
                d->node->simStruct->outputs[d->output].connected = true;
            }
    }
}

// ---------------------------------------------------------------- propagation

// A fixpoint over the flattened signals: a known side proposes itself to
// the unknown one, whose block's callback (or acceptance) settles it; each
// callback is called once per port, only while the port is unknown. With
// no proposal left, the first block still unsettled gets its defaults and
// the proposals go on; what stays unknown is reported.
template <class P>
void Model::Impl::propagate() {
    // Blocks that already got their defaults. Without this record, a block whose defaults callback
    // leaves a port open would be picked again and again.
    std::set<const Block*> defaulted;
    for (;;) {
        bool progress = false;
        for (const Edge& e : edges) {
            SimStruct* src = e.source->simStruct.get();
            SimStruct* dst = e.destination->simStruct.get();
            const bool outKnown = P::known(src->outputs[e.output]);
            const bool inKnown = P::known(dst->inputs[e.input]);
            // Two unknown ends wait for a later pass. Two known ends are left alone even when they
            // differ; buffers compares them at the end.
            if (outKnown == inKnown) continue;
            const bool forward = outKnown;
            Block& b = forward ? *e.destination : *e.source;
            SimStruct* S = b.simStruct.get();
            const int port = forward ? e.input : e.output;
            // A copy of the attributes, so the proposal stays the same while the callback writes
            // to ports.
            const PortAttributes proposal =
                forward ? PortAttributes(src->outputs[e.output]) : PortAttributes(dst->inputs[e.input]);
            bool called = false;
            invoke(b, [&] { called = forward ? P::input(S, port, proposal) : P::output(S, port, proposal); });
            // Take a chain A, B, C with width 3 known at A's output. B's input is proposed 3; if B
            // has no callback, its open output becomes 3 here as well, and the edge to C can carry
            // it on, in the same pass if it comes later in the list.
            if (!called) acceptAll<P>(S, proposal);
            // A port left unknown would get the same proposal in each pass and the loop would not
            // end, so this is an error at once.
            if (forward ? !P::known(S->inputs[port]) : !P::known(S->outputs[port]))
                throw ModelError(b.path, std::string("its callback left the ") + P::what + " of " +
                                             portName(forward, port) + " unset");
            progress = true;
        }
        if (progress) continue;
        Block* stuck = nullptr;
        for (Block* b : nodes) {
            const SimStruct* S = b->simStruct.get();
            const bool open =
                std::any_of(S->inputs.begin(), S->inputs.end(), [](const auto& p) { return !P::known(p); }) ||
                std::any_of(S->outputs.begin(), S->outputs.end(), [](const auto& p) { return !P::known(p); });
            // Just one block gets defaults before the proposals resume, so its values can reach
            // its neighbours before they fall back to their own.
            if (open && !defaulted.count(b)) {
                stuck = b;
                break;
            }
        }
        if (!stuck) break;
        defaulted.insert(stuck);
        SimStruct* S = stuck->simStruct.get();
        // A defaults callback replaces the fallback altogether: ports it leaves open are not
        // filled in here, and unless a later proposal settles them they end up in the error below.
        if (auto fn = P::defaults(*S->callbacks)) {
            invoke(*stuck, [&] { fn(S); });
        } else {
            for (auto& p : S->inputs)
                if (!P::known(p)) P::fallback(p);
            for (auto& p : S->outputs)
                if (!P::known(p)) P::fallback(p);
        }
    }
    for (const Block* b : nodes) {
        const SimStruct* S = b->simStruct.get();
        // The open ports of a block are gathered into one message, so it names them all rather
        // than just the first.
        std::string open;
        for (size_t k = 0; k < S->inputs.size(); ++k)
            if (!P::known(S->inputs[k])) open += (open.empty() ? "" : ", ") + portName(true, static_cast<int>(k));
        for (size_t k = 0; k < S->outputs.size(); ++k)
            if (!P::known(S->outputs[k])) open += (open.empty() ? "" : ", ") + portName(false, static_cast<int>(k));
        if (!open.empty())
            throw ModelError(b->path, std::string("the ") + P::what + " of " + open + " cannot be determined");
    }
}

// ---------------------------------------------------------------- sample times

namespace {

bool isConstant(const SampleTime& t) { return std::isinf(t.period); }

std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string timeText(const SampleTime& t) { return "[" + numberText(t.period) + ", " + numberText(t.offset) + "]"; }
bool isInherited(const SampleTime& t) { return t.period == INHERITED_SAMPLE_TIME; }

// Continuous first, then discrete times by period and offset, constant last.
bool faster(const SampleTime& a, const SampleTime& b) {
    // This gives, for example, [0, 0], [0.1, 0], [0.1, 0.05], [0.2, 0], [inf, 0]. Inherited times
    // have no meaningful place here, so callers sort them out first.
    auto rank = [](const SampleTime& t) { return t.period == 0.0 ? 0 : isConstant(t) ? 2 : 1; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.period != b.period ? a.period < b.period : a.offset < b.offset;
}

// The comparison is exact: two periods that differ in the last bit are different times and become
// separate tasks.
bool sameTime(const SampleTime& a, const SampleTime& b) { return a.period == b.period && a.offset == b.offset; }

// A block-based block's rate as a driver or reader: its fastest sample
// time, once none is inherited.
std::optional<SampleTime> blockRate(const SimStruct* S) {
    if (S->sampleTimes.empty()) return std::nullopt;
    // The first entry may itself be inherited, but the loop starts with it and then returns no
    // rate at all. An inherited entry anywhere in the table makes the whole block's rate unknown.
    SampleTime best = S->sampleTimes[0];
    for (const SampleTime& t : S->sampleTimes) {
        if (isInherited(t)) return std::nullopt;
        if (faster(t, best)) best = t;
    }
    return best;
}

std::optional<SampleTime> outputRate(const SimStruct* S, int port) {
    // A port-based block has a rate for each port, so one output can be known while another is
    // still open. In a block-based one all ports share the block's rate.
    if (S->portBased)
        return isInherited(S->outputs[port].time) ? std::nullopt : std::optional<SampleTime>(S->outputs[port].time);
    return blockRate(S);
}

std::optional<SampleTime> inputRate(const SimStruct* S, int port) {
    if (S->portBased)
        return isInherited(S->inputs[port].time) ? std::nullopt : std::optional<SampleTime>(S->inputs[port].time);
    return blockRate(S);
}

void checkTime(const Block& b, const SampleTime& t) {
    // A period of 0.1 takes an offset of 0.05 but not 0.1, since the offset must stay below the
    // period. The offset isn't looked at for inherited, continuous or constant times.
    const bool ok = isInherited(t) || t.period == 0.0 || isConstant(t) ||
                    (t.period > 0 && std::isfinite(t.period) && t.offset >= 0 && t.offset < t.period);
    if (!ok)
        throw ModelError(b.path, "the sample time " + timeText(t) +
                                     " is none of: a positive period with 0 <= offset < period, -1 (inherited), "
                                     "0 (continuous), inf (constant)");
}

double gcd(double a, double b) {
    const double tolerance = 1e-9 * std::max(a, b);
    while (b > tolerance) {
        const double r = std::fmod(a, b);
        a = b;
        b = r < b - tolerance ? r : 0.0;
    }
    return a;
}

bool isMultiple(double value, double step) {
    // An exact test would fail on rounding: 0.3 / 0.1 comes out just below 3 and must still pass.
    // 0.25 / 0.1 is 2.5 and fails; an offset of 0 passes with any step.
    const double ratio = value / step;
    return std::fabs(ratio - std::round(ratio)) <= 1e-9 * std::max(1.0, std::fabs(ratio));
}

}  // namespace

double Model::Impl::baseStep() const {
    // A fixed step that is given, or was stored by buildTasks, takes precedence. Otherwise the
    // step is the greatest common divisor of the discrete periods and offsets: 0.2 and 0.3 give
    // 0.1.
    if (engine->stepSize > 0) return engine->stepSize;
    double step = 0.0;
    auto add = [&step](const SampleTime& t) {
        // Inherited (-1), continuous (0) and constant (infinite) periods add nothing, which lets
        // settleTimes ask for the step while some times are still open.
        if (t.period > 0 && std::isfinite(t.period)) {
            step = step == 0.0 ? t.period : gcd(step, t.period);
            // Offsets count too, since a hit must fall on a step: a period of 0.2 with an offset
            // of 0.05 needs a step of 0.05.
            if (t.offset > 0) step = gcd(step, t.offset);
        }
    };
    for (const Block* b : nodes) {
        const SimStruct* S = b->simStruct.get();
        for (const SampleTime& t : S->sampleTimes) add(t);
        for (const auto& p : S->inputs) add(p.time);
        for (const auto& p : S->outputs) add(p.time);
    }
    if (step == 0.0) throw ModelError("", "FixedStep is 'auto' and no block has a discrete sample time");
    return step;
}

void Model::Impl::sampleTimes() {
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        // Block-based blocks must declare their times first, because settleTimes checks them and
        // spreads them to the neighbours.
        if (!S->portBased) invoke(*b, [S] { S->callbacks->initializeSampleTimes(S); });
    }
    settleTimes();
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        // Port-based blocks are called after settling, when their ports' times are known, and
        // before buildTasks makes their table from those times.
        if (S->portBased) invoke(*b, [S] { S->callbacks->initializeSampleTimes(S); });
    }
    buildTasks();
}

// Inherited sample times take those of their neighbours: a block its
// drivers' fastest (constant only when all are constant), a block without
// drivers its readers' fastest, else the base step; a port-based port is
// proposed its neighbour's time through the block's callback.
void Model::Impl::settleTimes() {
    for (const Block* b : nodes) {
        const SimStruct* S = b->simStruct.get();
        // Declared times are checked before they spread, so a bad one is reported at the block
        // that set it and not at a neighbour.
        for (const SampleTime& t : S->sampleTimes) checkTime(*b, t);
        for (const auto& p : S->inputs) checkTime(*b, p.time);
        for (const auto& p : S->outputs) checkTime(*b, p.time);
    }
    // Each node's edges in and out, in the order of the edges, found once:
    // a search through all edges for every port settled costs the square of
    // the model.
    std::unordered_map<const Block*, std::size_t> position;
    for (std::size_t k = 0; k < nodes.size(); ++k) position.emplace(nodes[k], k);
    std::vector<std::vector<const Edge*>> into(nodes.size()), outOf(nodes.size());
    // The lists point into edges, which must not change while they are in use.
    for (const Edge& e : edges) {
        const auto source = position.find(e.source), destination = position.find(e.destination);
        if (destination != position.end()) into[destination->second].push_back(&e);
        if (source != position.end()) outOf[source->second].push_back(&e);
    }
    // A negative output number asks for the readers of all outputs.
    auto readers = [&outOf](std::size_t k, int output) {
        std::vector<const Edge*> found;
        for (const Edge* e : outOf[k])
            if (output < 0 || e->output == output) found.push_back(e);
        return found;
    };
    auto proposePort = [this](Block& b, bool input, int port, SampleTime t) {
        SimStruct* S = b.simStruct.get();
        bool called = false;
        invoke(b, [&] {
            auto fn = input ? S->callbacks->setInputPortSampleTime : S->callbacks->setOutputPortSampleTime;
            if (fn) {
                fn(S, port, t.period, t.offset);
                called = true;
            }
        });
        // Without a callback, every inherited port of the block takes the time, not just the one
        // proposed to. With a callback, the other ports may stay open and get proposals of their
        // own later.
        if (!called) {
            for (auto& p : S->inputs)
                if (isInherited(p.time)) p.time = t;
            for (auto& p : S->outputs)
                if (isInherited(p.time)) p.time = t;
        }
        // The callback may set a time other than the one proposed, so the port is read back and
        // checked.
        const SampleTime& now = input ? S->inputs[port].time : S->outputs[port].time;
        if (isInherited(now))
            throw ModelError(b.path, "its callback left the sample time of " + portName(input, port) + " unset");
        checkTime(b, now);
    };
    auto setBlock = [](SimStruct* S, const SampleTime& t) {
        // Entries that already have a time keep it; just the inherited ones are replaced.
        for (SampleTime& own : S->sampleTimes)
            if (isInherited(own)) own = t;
    };
    // The fastest of the known rates, and whether all were known.
    auto fastest = [](const std::vector<std::optional<SampleTime>>& rates, bool& all) {
        std::optional<SampleTime> best;
        all = true;
        bool allConstant = true;
        for (const auto& r : rates) {
            if (!r) {
                all = false;
                continue;
            }
            if (!isConstant(*r)) allConstant = false;
            // Constant rates don't compete: [inf, 0] with [0.1, 0] gives [0.1, 0]. The line after
            // the loop yields a constant result when there is at least one rate and all of them
            // are known and constant.
            if (!isConstant(*r) && (!best || faster(*r, *best))) best = r;
        }
        if (!best && !rates.empty() && allConstant && all) best = SampleTime{mxGetInf(), 0.0};
        return best;
    };

    // What the known neighbours decide: at the first level only when all
    // are known, then from those known, and last the base step.
    enum Level { kComplete, kPartial, kBase };
    auto decide = [&](const std::vector<std::optional<SampleTime>>& rates, Level level) {
        bool all = false;
        // With the rates 0.2 and unknown, kComplete decides nothing and kPartial takes 0.2. With
        // no known rate at all, kBase gives the base step with offset 0, and baseStep throws if no
        // discrete time exists to derive it from.
        std::optional<SampleTime> t = fastest(rates, all);
        if (!t && level == kBase) t = SampleTime{baseStep(), 0.0};
        return t && (all || level != kComplete) ? t : std::nullopt;
    };
    // Per level, the nodes it may decide at, in model order: what a level
    // decides at a node changes only when the node or a neighbour settles,
    // so a node it decided nothing at is looked at again only then.
    std::set<std::size_t> candidates[3];
    for (std::set<std::size_t>& level : candidates)
        for (std::size_t k = 0; k < nodes.size(); ++k) level.insert(level.end(), k);
    // The node itself is put back as well as its neighbours, because decideAt settles one port at
    // a time and others may still be open.
    auto settled = [&](std::size_t k) {
        const auto again = [&](const Block* node) {
            const auto found = position.find(node);
            if (found != position.end())
                for (std::set<std::size_t>& level : candidates) level.insert(found->second);
        };
        again(nodes[k]);
        for (const Edge* e : into[k]) again(e->source);
        for (const Edge* e : outOf[k]) again(e->destination);
    };
    // Settles the first open port or block the level decides.
    auto decideAt = [&](std::size_t k, Level level) {
        Block* b = nodes[k];
        SimStruct* S = b->simStruct.get();
        if (S->portBased) {
            // Inputs come before outputs, so an input with a known driver settles before the block
            // looks at its readers.
            for (int in = 0; in < static_cast<int>(S->inputs.size()); ++in) {
                if (!isInherited(S->inputs[in].time)) continue;
                std::vector<std::optional<SampleTime>> rates;
                // An input has at most one edge. An unconnected one gives no rates, so it stays
                // open until kBase decides it or the block's callback settles it along with
                // another port.
                for (const Edge* e : into[k])
                    if (e->input == in) rates.push_back(outputRate(e->source->simStruct.get(), e->output));
                if (const auto t = decide(rates, level)) {
                    proposePort(*b, true, in, *t);
                    return true;
                }
            }
            for (int out = 0; out < static_cast<int>(S->outputs.size()); ++out) {
                if (!isInherited(S->outputs[out].time)) continue;
                std::vector<std::optional<SampleTime>> rates;
                for (const Edge* e : readers(k, out))
                    rates.push_back(inputRate(e->destination->simStruct.get(), e->input));
                if (const auto t = decide(rates, level)) {
                    proposePort(*b, false, out, *t);
                    return true;
                }
            }
            return false;
        }
        if (blockRate(S)) return false;
        std::vector<std::optional<SampleTime>> rates;
        for (const Edge* e : into[k]) rates.push_back(outputRate(e->source->simStruct.get(), e->output));
        // Readers are asked just when the block has no drivers. With drivers that are still
        // unknown, it waits for them instead.
        if (rates.empty())
            for (const Edge* e : readers(k, -1)) rates.push_back(inputRate(e->destination->simStruct.get(), e->input));
        if (const auto t = decide(rates, level)) {
            // A block with this option can't run at a constant time, so when all its drivers are
            // constant it gets the base step instead: with a step of 0.1 it runs at [0.1, 0].
            const bool stateful = (S->options & SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME) != 0;
            setBlock(S, stateful && isConstant(*t) ? SampleTime{baseStep(), 0.0} : *t);
            return true;
        }
        return false;
    };
    auto round = [&](Level level) {
        std::set<std::size_t>& open = candidates[level];
        while (!open.empty()) {
            // The lowest index goes first, which keeps the result in model order. A node that the
            // level can't decide is dropped from its list until settled puts it back.
            const std::size_t k = *open.begin();
            if (decideAt(k, level)) {
                settled(k);
                return true;
            }
            open.erase(open.begin());
        }
        return false;
    };
    // Each round settles at most one port or block, and after a success the search starts over at
    // kComplete. A guess from partial knowledge is thus made just when no complete decision is
    // left.
    while (round(kComplete) || round(kPartial) || round(kBase)) {
    }
}

void Model::Impl::buildTasks() {
    detail::Engine& e = *engine;
    // The times are settled here, so an auto step becomes final; baseStep returns this stored
    // value from now on.
    if (e.stepSize == 0.0) e.stepSize = baseStep();
    std::vector<SampleTime> all;
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        if (S->portBased) {
            // The block's table: its distinct port times, fastest first.
            std::vector<SampleTime> own;
            for (const auto& p : S->inputs) own.push_back(p.time);
            for (const auto& p : S->outputs) own.push_back(p.time);
            // The sort must come before unique, which removes just adjacent duplicates. Inputs at
            // 0.2 and 0.1 with an output at 0.2 give the table 0.1, 0.2 and the indices 1, 0 and
            // 1.
            std::sort(own.begin(), own.end(), faster);
            own.erase(std::unique(own.begin(), own.end(), sameTime), own.end());
            S->sampleTimes = own;
            auto index = [&own](const SampleTime& t) {
                return static_cast<int_T>(
                    std::find_if(own.begin(), own.end(), [&t](const SampleTime& o) { return sameTime(o, t); }) -
                    own.begin());
            };
            for (auto& p : S->inputs) p.sampleTimeIndex = index(p.time);
            for (auto& p : S->outputs) p.sampleTimeIndex = index(p.time);
        }
        for (const SampleTime& t : S->sampleTimes) {
            // A step given by the user may not fit: a period of 0.25 with a step of 0.1 is
            // refused. Continuous and constant times have no grid to fit.
            if (t.period > 0 && std::isfinite(t.period) &&
                (!isMultiple(t.period, e.stepSize) || !isMultiple(t.offset, e.stepSize)))
                throw ModelError(b->path, "the sample time " + timeText(t) + " is not a multiple of the fixed step " +
                                              numberText(e.stepSize));
            if (!isConstant(t)) all.push_back(t);
        }
    }
    // The position in this list becomes the task id. Times of 0, 0.2 and 0.1 give task 0 for 0.1,
    // task 1 for 0.2 and task 2 for the continuous one, so faster alone would not do, as it puts
    // continuous first.
    std::sort(all.begin(), all.end(), [](const SampleTime& a, const SampleTime& b) {
        // Discrete times fastest first, continuous after them.
        if ((a.period == 0.0) != (b.period == 0.0)) return b.period == 0.0;
        return faster(a, b);
    });
    all.erase(std::unique(all.begin(), all.end(), sameTime), all.end());
    e.tasks = all;
    // hits and taskTimes run parallel to tasks and use the task id as index, so all three must be
    // resized together.
    e.hits.assign(all.size(), 0);
    e.taskTimes.assign(all.size(), e.tStart);
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        // taskIds runs parallel to sampleTimes, so an index into one is valid for the other.
        // Constant times have no entry in tasks and get CONSTANT_TID in their place.
        S->taskIds.clear();
        for (const SampleTime& t : S->sampleTimes)
            S->taskIds.push_back(
                isConstant(t) ? CONSTANT_TID
                              : static_cast<int_T>(std::find_if(all.begin(), all.end(),
                                                                [&t](const SampleTime& o) { return sameTime(o, t); }) -
                                                   all.begin()));
    }
}

// ---------------------------------------------------------------- order and storage

void Model::Impl::workWidths() {
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        // Called once port attributes and sample times are settled, so a block can size its work
        // vectors by them. The counts set here take effect in buffers, through sizeWork.
        if (S->callbacks->setWorkWidths) invoke(*b, [S] { S->callbacks->setWorkWidths(S); });
    }
}

// Topological over direct-feedthrough inputs, model order among the ready.
void Model::Impl::sort() {
    std::map<const Block*, size_t> index;
    for (size_t k = 0; k < nodes.size(); ++k) index[nodes[k]] = k;
    std::vector<std::vector<size_t>> after(nodes.size());
    std::vector<int> waiting(nodes.size(), 0);
    // An input without direct feedthrough does not need its driver to run first. Leaving those
    // edges out lets a feedback loop through such an input be sorted.
    for (const Edge& e : edges)
        if (e.destination->simStruct->inputs[e.input].directFeedthrough) {
            after[index[e.source]].push_back(index[e.destination]);
            // Two edges between the same pair of blocks are counted twice here and listed twice in
            // after, so the count still comes down to zero.
            ++waiting[index[e.destination]];
        }
    // std::greater makes this a min-heap, so the ready block with the lowest model index is taken
    // first.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<size_t>> ready;
    for (size_t k = 0; k < nodes.size(); ++k)
        if (waiting[k] == 0) ready.push(k);
    while (!ready.empty()) {
        const size_t k = ready.top();
        ready.pop();
        sorted.push_back(nodes[k]);
        for (size_t next : after[k])
            if (--waiting[next] == 0) ready.push(next);
    }
    // Blocks left over wait on each other. The first one found may just lie downstream of the
    // loop, so the loop itself still has to be found.
    if (sorted.size() != nodes.size()) {
        // Walk back along waiting feedthrough drivers until a block repeats.
        size_t k = std::find_if(waiting.begin(), waiting.end(), [](int w) { return w > 0; }) - waiting.begin();
        std::vector<size_t> walk;
        while (std::find(walk.begin(), walk.end(), k) == walk.end()) {
            walk.push_back(k);
            // A block still waiting has at least one feedthrough driver that was not sorted and so
            // waits too. The walk therefore finds a next step each time, and with finitely many
            // nodes it must come to a repeat.
            for (const Edge& e : edges)
                if (e.destination == nodes[k] && e.destination->simStruct->inputs[e.input].directFeedthrough &&
                    waiting[index[e.source]] > 0) {
                    k = index[e.source];
                    break;
                }
        }
        // walk[i + 1] drives walk[i], and k drives the last one.
        const size_t first = std::find(walk.begin(), walk.end(), k) - walk.begin();
        // With the walk C, B, A and A driven by B, k is B and first is 1. The text becomes 'B' ->
        // 'A' -> 'B', in signal direction and without C, which merely reads from the loop.
        std::string loop = "'" + nodes[k]->path + "'";
        for (size_t i = walk.size(); i-- > first;) loop += " -> '" + nodes[walk[i]]->path + "'";
        throw ModelError(nodes[k]->path, "algebraic loop: " + loop);
    }
    for (Block* b : sorted) {
        SimStruct* S = b->simStruct.get();
        // stepTasks is one flat list for all blocks, and each StepEntry holds its own range in it,
        // end excluded. Tasks are unique within a range, and a block with just constant times gets
        // an empty one.
        const std::size_t first = stepTasks.size();
        for (int_T t : S->taskIds)
            if (t != CONSTANT_TID && std::find(stepTasks.begin() + first, stepTasks.end(), t) == stepTasks.end())
                stepTasks.push_back(t);
        stepOrder.push_back(StepEntry{b, S, S->callbacks, first, stepTasks.size()});
    }
}

void Model::Impl::buffers() {
    const detail::DataTypeRegistry& types = engine->types;
    auto elementSize = [&types](const Block& b, const PortAttributes& p, bool input, int port) {
        const detail::DataType& t = types.at(p.dataType);
        if (t.size == 0)
            throw ModelError(b.path, "the data type '" + t.name + "' of " + portName(input, port) + " has no size");
        return static_cast<size_t>(t.size);
    };
    auto fill = [&types](detail::Buffer& buffer, const PortAttributes& p) {
        const detail::DataType& t = types.at(p.dataType);
        const size_t count = static_cast<size_t>(p.width) * (p.complexity == COMPLEX_YES ? 2 : 1);
        // A complex signal stores two values per element, so width 3 needs six. Each is set to the
        // type's own zero value, which for a custom type need not be all zero bytes.
        buffer.assign(count * t.size);
        for (size_t k = 0; k < count; ++k) std::memcpy(buffer.data() + k * t.size, t.zero.data(), t.size);
    };
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        for (size_t k = 0; k < S->outputs.size(); ++k) {
            // Called for its check alone: a type without a size stops the compile before a buffer
            // is made from it.
            elementSize(*b, S->outputs[k], false, static_cast<int>(k));
            // All output buffers are filled before any input points into one. Assigning a buffer
            // again later could move its data and leave the readers' signal pointers dangling.
            fill(S->outputs[k].buffer, S->outputs[k]);
        }
        // The second sizing picks up counts changed in setWorkWidths and keeps what the block has
        // stored since the first.
        sizeWork(*S);
    }
    for (const Edge& e : edges) {
        const auto& out = e.source->simStruct->outputs[e.output];
        auto& in = e.destination->simStruct->inputs[e.input];
        // Propagation fills open ports but doesn't compare ports that are known on both sides, so
        // a fixed output of width 3 on a fixed input of width 2 is found here.
        if (out.width != in.width || out.dataType != in.dataType || out.complexity != in.complexity)
            throw ModelError(e.destination->path, portName(true, e.input) + " is " + types.at(in.dataType).name + "[" +
                                                      std::to_string(in.width) + "]" +
                                                      (in.complexity == COMPLEX_YES ? " complex" : "") +
                                                      ", but the signal from '" + e.source->path + "' is " +
                                                      types.at(out.dataType).name + "[" + std::to_string(out.width) +
                                                      "]" + (out.complexity == COMPLEX_YES ? " complex" : ""));
        // The input reads the driver's output buffer directly, with no copy, so it sees a new
        // value as soon as the driver writes it.
        in.signal = out.buffer.data();
    }
    for (Block* b : nodes) {
        SimStruct* S = b->simStruct.get();
        for (size_t k = 0; k < S->inputs.size(); ++k) {
            auto& in = S->inputs[k];
            const size_t size = elementSize(*b, in, true, static_cast<int>(k));
            // An unconnected input gets a buffer of its own filled with zeros, so a block can read
            // it like any other.
            if (!in.connected) {
                fill(in.ground, in);
                in.signal = in.ground.data();
            }
            // For a complex double the size is 8 and the stride 16, so element 2 starts at byte
            // 32. The pointers in elements depend on signal and must be made again whenever it
            // changes.
            const size_t stride = size * (in.complexity == COMPLEX_YES ? 2 : 1);
            in.elements.resize(in.width);
            for (int_T j = 0; j < in.width; ++j) in.elements[j] = in.signal + j * stride;
        }
    }
}

}  // namespace slhost
