/*
 * Records a role and an interface name for model inputs and outputs in mConduitInfos. The pass
 * first derives entries from the channel, signal and IP blocks inside the models. It then climbs
 * the model references upwards and copies the entries of a referenced model to the model around
 * it, through the ports and wires of the model block. Entries must exist below before they can be
 * copied, so the loop over the design is complete before the queue is worked off.
 */
#include "fsdk/conduitsetuppass.h"

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/utils.h"

namespace fsdk {

const std::string ConduitSetupPass::sName = "ConduitSetupPass";

Pass* ConduitSetupPass::create() { return new ConduitSetupPass; }

// The climb asks ModelTreePass which blocks refer to a model, and apply fetches that pass from the
// context.
void ConduitSetupPass::declare(PassDeclarations& declarations) { declarations.requirePass(ModelTreePass::sName); }

namespace {

bool isConduitBlock(const Block& block) {
    const ValueRefBase<const Value> kind = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
    return kind == A_CHANNEL_IN_BLOCK || kind == A_CHANNEL_OUT_BLOCK || kind == A_SIGNAL_IN_BLOCK ||
           kind == A_SIGNAL_OUT_BLOCK || util::isIPBlock(block);
}

std::vector<ValueRefBase<const Value>> kinds(const StaticString& kind, Context* ctx) { return {kind.get(ctx)}; }

// The model input a port is fed from through pass-through blocks, or null.
const Wire* modelInputOf(const Port& port, Context* ctx) {
    return util::findIndirConnectWire(port, kinds(A_INPUT_BLOCK, ctx));
}

// The model outputs a wire reaches through pass-through blocks.
std::vector<const Port*> modelOutputsOf(const Wire& wire, Context* ctx) {
    std::vector<const Port*> ports;
    util::findIndirConnectPorts(wire, kinds(A_OUTPUT_BLOCK, ctx), ports);
    return ports;
}

// In a streaming model a name that is a tuple may carry the signal's role;
// a name without one keeps the role of its key.
void streamingRole(const PureValueRef& name, ValueRefBase<StringValue>& role, Context* ctx) {
    const ValueRefBase<PureTupleValue> tuple = valueAs<PureTupleValue>(name);
    if (!tuple.valid()) return;
    const ValueRefBase<StringValue> streamRole = getCorridorSTRoleFromTuple(tuple);
    if (streamRole.valid()) role = StringValue::get(streamRole->toString(), ctx);
}

}  // namespace

void ConduitSetupPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    const ModelTreePass& tree = static_cast<ModelTreePass&>(context.getPass(ModelTreePass::sName));
    // A queued model block carries the models its climb has passed through,
    // so a loop of references ends at the block that closes it.
    struct Climb {
        Block* ref;
        std::vector<const Model*> passed;
    };
    // Model blocks of a model go to the front, so the walk climbs straight
    // up from each model block before it turns to those queued earlier.
    std::deque<Climb> queue;
    // The path is taken by value, so each queued block has its own copy and two branches never see
    // each other's models. A model that is reached twice by separate paths is therefore not
    // mistaken for a loop.
    const auto queueRefs = [&](const Model& model, std::vector<const Model*> passed) {
        passed.push_back(&model);
        const std::vector<Block*> refs = tree.getRefBlocks(model);
        // Going backwards while pushing to the front keeps the tree's order: for refs r1, r2 the
        // queue gets r2 and then r1, and r1 is taken first.
        for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) queue.push_front(Climb{*ref, passed});
    };
    for (const Model& model : design) {
        bool handled = false;
        for (const Block& block : model) {
            if (!isConduitBlock(block)) continue;
            setupBlockConduits(block, model);
            handled = true;
        }
        // Queued once per model, after its last block. Models without conduit blocks start no
        // climb and get entries only from below.
        if (handled) queueRefs(model, {});
    }
    // Several climbs can end at the same closing block; the set limits it to one error.
    std::set<const Block*> reported;
    while (!queue.empty()) {
        const Climb climb = queue.front();
        queue.pop_front();
        const Model& model = climb.ref->getModel();
        // Example: M and N refer to each other and M has a conduit block. The climb enters N with
        // M passed, then comes to the block in M with M and N passed. M is found, the error is
        // logged and nothing more is queued on this path.
        if (std::find(climb.passed.begin(), climb.passed.end(), &model) != climb.passed.end()) {
            if (reported.insert(climb.ref).second)
                log::error("RECURSIVE_MODEL_REFERENCE",
                           log::makeLogParams("block", climb.ref->value()) %
                               log::makeLogParams("model", climb.ref->getParam(A_MODEL_NODE)));
            continue;
        }
        // The entries must be copied before the next references are queued, because the step above
        // reads them from this model.
        setupModelConduits(*climb.ref, model);
        queueRefs(model, climb.passed);
    }
}

void ConduitSetupPass::setupBlockConduits(const Block& block, const Model& model) {
    Context* ctx = model.getContext();
    // A streaming model gives its own name as the interface name, while the others share the fixed
    // name "exp".
    const bool streaming = model.getParam(A_CORRIDOR_ST_MODE.get(ctx)).valid();
    const ValueRefBase<StringValue> interfaceName =
        streaming ? valueAs<StringValue>(model.getName()) : StringValue::get("exp", ctx);
    ModelConduits& conduits = mConduitInfos[&model];

    for (const Port& port : block.ports()) {
        const PureValueRef key = port.getName();
        // The key alone decides the first guess: any port that is neither valid nor channel counts
        // as data.
        ValueRefBase<StringValue> role = StringValue::get(key == A_PORT_VALID     ? "valid"
                                                          : key == A_PORT_CHANNEL ? "channel"
                                                                                  : "data",
                                                          ctx);
        const Wire* input = modelInputOf(port, ctx);
        if (!input) continue;
        if (streaming) streamingRole(input->getName(), role, ctx);
        // Entries are keyed by the model input, so when two ports are fed from the same input the
        // later one stays.
        conduits[input->getName()] = ConduitInfo{role, interfaceName};
    }
    // The ready wire has no fixed name; the block carries it as a parameter. Without that
    // parameter no wire gets the ready role from its name.
    const ValueRefBase<const Value> readyName = block.getParam(A_CHANNEL_OUT_READY_PORT_NAME.get(ctx));
    for (const Wire& wire : block) {
        const PureValueRef name = wire.getName();
        const char* word = "data";
        if (name == A_WIRE_VALID)
            word = "valid";
        else if (name == A_WIRE_CHANNEL)
            word = "channel";
        else if (readyName.valid() && name == readyName)
            word = "ready";
        ValueRefBase<StringValue> role = StringValue::get(word, ctx);
        for (const Port* output : modelOutputsOf(wire, ctx)) {
            if (streaming) streamingRole(output->getName(), role, ctx);
            conduits[output->getName()] = ConduitInfo{role, interfaceName};
        }
    }
}

void ConduitSetupPass::setupModelConduits(const Block& block, const Model& model) {
    Context* ctx = model.getContext();
    // When the reference leads to no model nothing is copied, yet apply still climbs on from the
    // surrounding model.
    const Model* below = nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(ctx)));
    if (!below) return;
    ModelConduits& inner = mConduitInfos[below];
    ModelConduits& conduits = mConduitInfos[&model];
    for (const Port& port : block.ports()) {
        // A port of the model block bears the name of the input inside the referenced model, so it
        // serves directly as the key below; the wires do the same for the outputs.
        const ConduitInfo info = inner[port.getName()];
        if (const Wire* input = modelInputOf(port, ctx)) conduits[input->getName()] = info;
    }
    for (const Wire& wire : block) {
        const ConduitInfo info = inner[wire.getName()];
        for (const Port* output : modelOutputsOf(wire, ctx)) conduits[output->getName()] = info;
    }
}

}  // namespace fsdk
