/*
 * Copies models and designs and follows connections between blocks. Cloning makes the nodes first
 * and then redirects the parameters that refer to other nodes, since a reference can lead to a
 * node made later. The trace functions walk from a port or wire to the ends their flags ask for,
 * while the indirect searches follow chains of single-input, single-output blocks to given block
 * types. ConnectionTrace walks element by element, asks keep what to record and where to stop, and
 * with a model tree also crosses model boundaries. Its visited sets and results last until reset.
 */
#include "fsdk/utils.h"

#include <algorithm>
#include <deque>
#include <set>
#include <unordered_set>

#include "blockkinds.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/ipblocks_names.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {

namespace {

Node* copyOf(const FsdkUtils::NodeMap& copies, const Node* source) {
    auto it = copies.find(source);
    return it == copies.end() ? nullptr : it->second;
}

// The map is optional: null means the caller wants no record. Entries of earlier clones stay, so
// one map can serve several calls, as in cloneDesign.
void setOldNewNodeMapping(FsdkUtils::NodeMap* nodeMap, const Node* oldNode, Node* newNode) {
    if (nodeMap) (*nodeMap)[oldNode] = newNode;
}

}  // namespace

// Sets key by key and clears nothing first. A value that refers to a node still refers to the
// source's node afterwards, which is why both clone functions have a second pass.
void FsdkUtils::copyParams(Node& target, const Node& source) {
    for (auto it = source.param_begin(); it != source.param_end(); ++it) target.setParam(it->first, it->second);
}

// Model references held by the blocks are copied unchanged and keep naming the source's models;
// cloneDesign redirects them.
Model* FsdkUtils::cloneModel(Design& target, const Model& source, NodeMap* nodeMap) {
    Model* model = Model::create(target, source.getName());
    copyParams(*model, source);
    setOldNewNodeMapping(nodeMap, &source, model);

    // The copied connection parameters still name the source wires until
    // they are moved below.
    NodeMap copies;
    // All copies are made before any connection is moved: if block A is fed by a wire of a later
    // block B, that wire has no copy yet when A is made. The local map is needed because nodeMap
    // may be null.
    for (const Block& block : source) {
        Block* newBlock = Block::create(*model, block.getName());
        copyParams(*newBlock, block);
        copies[&block] = newBlock;
        setOldNewNodeMapping(nodeMap, &block, newBlock);
        for (const Wire& wire : block) {
            Wire* newWire = Wire::create(*newBlock, wire.getName());
            copyParams(*newWire, wire);
            copies[&wire] = newWire;
            setOldNewNodeMapping(nodeMap, &wire, newWire);
        }
    }
    for (const Block& block : source) {
        Node* newBlock = copyOf(copies, &block);
        // Setting the parameter of the port's name on the copy replaces the source wire with its
        // copy, and so moves the connection.
        for (const Port& port : block.ports())
            newBlock->setParam(port.getName(), NodeValue::get(copyOf(copies, &port.getWire())));
    }
    return model;
}

// The result comes from new and is not kept here, so the caller takes it over. A given nodeMap
// receives the design and its models, blocks and wires.
Design* FsdkUtils::cloneDesign(const Design& source, NodeMap* nodeMap) {
    Design* design = new Design(ContextMgr::get());
    copyParams(*design, source);
    setOldNewNodeMapping(nodeMap, &source, design);

    NodeMap copies;
    for (const Model& model : source) copies[&model] = cloneModel(*design, model, nodeMap);

    Context* ctx = design->getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const PureValueRef modelKey = A_MODEL_NODE.get(ctx);
    const ValueRefBase<StringValue> modelBlock = A_MODEL_BLOCK.get(ctx);
    // Waits until all models are cloned, for a block may refer to a model that comes later in the
    // design.
    for (Model& model : *design) {
        for (Block& block : model) {
            if (block.getParam(typeKey) != modelBlock) continue;
            // The parameter still names the source's model here, and that is the key copies needs;
            // once it is set below, the block names the clone.
            const Model* referenced = nodeParamToNode<const Model>(block[modelKey]);
            block.setParam(modelKey, NodeValue::get(copyOf(copies, referenced)));
        }
    }
    return design;
}

}  // namespace fsdk

// ------------------------------------------------------ connection walks

namespace fsdk {
namespace util {

namespace {

using internal::isOfKind;

bool isPacking(const Block& block) {
    return isOfKind(block, {&A_VPACK_BLOCK, &A_VUNPACK_BLOCK, &A_CPACK_BLOCK, &A_CUNPACK_BLOCK});
}

bool isOfType(const Block& block, const std::vector<ValueRefBase<const Value>>& blockTypes) {
    const ValueRefBase<const Value> type = block.getParam(A_BLOCK_TYPE.get(block.getContext()));
    return std::find(blockTypes.begin(), blockTypes.end(), type) != blockTypes.end();
}

// One connected input and one output wire: a link of a chain of blocks.
bool isLink(const Block& block) { return block.port_size() == 1 && block.size() == 1; }

// Packing blocks on the current path: a loop of them ends the walk there
// instead of running it without end.
using Path = std::unordered_set<const Block*>;

// An end of a kind the flags do not ask for gives TRACE_NONE and is not collected. With
// TRACE_NO_COLLECT the result still names the kind, but the vector stays as it was.
template <class E>
TraceFlags reach(TraceFlags flags, TraceFlags kind, E& element, std::vector<E*>* collected) {
    if (!(flags & kind)) return TRACE_NONE;
    if (collected && !(flags & TRACE_NO_COLLECT)) collected->push_back(&element);
    return kind;
}

// P and W are Port and Wire, const or not.
template <class P, class W>
TraceFlags walkBackward(P& port, TraceFlags flags, std::vector<W*>* wires, Path& path) {
    W& wire = port.getWire();
    auto& block = wire.getBlock();
    if (isOfKind(block, {&A_INPUT_BLOCK})) return reach(flags, TRACE_MODEL_BOUNDARY, wire, wires);
    if (isOfKind(block, {&A_SIGNAL_OUT_BLOCK, &A_CHANNEL_OUT_BLOCK}))
        return reach(flags, TRACE_SIGNAL_BOUNDARY, wire, wires);
    if (isOfKind(block, {&A_BUS_OUT_BLOCK})) return reach(flags, TRACE_BUS_BOUNDARY, wire, wires);
    // Without TRACE_THROUGH_PACKING a packing block is an end like any other block. With it the
    // walk goes on at all its inputs, whichever of them the wire's data came from, and the block
    // itself is not reported.
    if (!(flags & TRACE_THROUGH_PACKING) || !isPacking(block)) return reach(flags, TRACE_OTHER_BLOCK, wire, wires);
    TraceFlags result = TRACE_NONE;
    if (!path.insert(&block).second) return result;
    for (P& input : block.ports()) result |= walkBackward(input, flags, wires, path);
    // The path holds just the blocks being walked now, so a block shared by two branches is walked
    // in both. If two outputs of an unpack block feed one pack block, walking back through the
    // pack block reaches the wire before the unpack block twice and collects it twice.
    path.erase(&block);
    return result;
}

template <class P, class W>
TraceFlags walkForward(W& wire, TraceFlags flags, std::vector<P*>* ports, Path& path) {
    TraceFlags result = TRACE_NONE;
    for (P& port : wire.ports()) {
        auto& block = port.getBlock();
        if (isOfKind(block, {&A_OUTPUT_BLOCK})) {
            result |= reach(flags, TRACE_MODEL_BOUNDARY, port, ports);
        } else if (isOfKind(block, {&A_SIGNAL_IN_BLOCK, &A_CHANNEL_IN_BLOCK})) {
            result |= reach(flags, TRACE_SIGNAL_BOUNDARY, port, ports);
        } else if (isOfKind(block, {&A_BUS_IN_BLOCK})) {
            result |= reach(flags, TRACE_BUS_BOUNDARY, port, ports);
        } else if (!(flags & TRACE_THROUGH_PACKING) || !isPacking(block)) {
            result |= reach(flags, TRACE_OTHER_BLOCK, port, ports);
        } else if (path.insert(&block).second) {
            for (W& output : block) result |= walkForward(output, flags, ports, path);
            path.erase(&block);
        }
    }
    return result;
}

}  // namespace

TraceFlags tracePortBackward(const Port& port, TraceFlags flags) {
    Path path;
    // The types are spelled out because W cannot be deduced from a null pointer.
    return walkBackward<const Port, const Wire>(port, flags, nullptr, path);
}

// Appends to the vector without clearing it, as the other collecting overloads do.
TraceFlags tracePortBackward(const Port& port, TraceFlags flags, std::vector<const Wire*>& wires) {
    Path path;
    return walkBackward(port, flags, &wires, path);
}

TraceFlags tracePortBackward(Port& port, TraceFlags flags, std::vector<Wire*>& wires) {
    Path path;
    return walkBackward(port, flags, &wires, path);
}

TraceFlags traceWireForward(const Wire& wire, TraceFlags flags) {
    Path path;
    return walkForward<const Port, const Wire>(wire, flags, nullptr, path);
}

TraceFlags traceWireForward(const Wire& wire, TraceFlags flags, std::vector<const Port*>& ports) {
    Path path;
    return walkForward(wire, flags, &ports, path);
}

TraceFlags traceWireForward(Wire& wire, TraceFlags flags, std::vector<Port*>& ports) {
    Path path;
    return walkForward(wire, flags, &ports, path);
}

const Wire* findIndirConnectWire(const Port& port, const std::vector<ValueRefBase<const Value>>& blockTypes) {
    std::unordered_set<const Wire*> walked;
    for (const Port* current = &port;;) {
        const Wire& wire = current->getWire();
        if (!walked.insert(&wire).second) return nullptr;
        const Block& block = wire.getBlock();
        // Tested before isLink, so the block looked for may have any number of ports and wires. If
        // the port is fed by a link A, and A by a block B of a listed type, the first round steps
        // to A's input and the second returns B's wire.
        if (isOfType(block, blockTypes)) return &wire;
        if (!isLink(block)) return nullptr;
        current = &*block.port_begin();
    }
}

// Walks breadth first, as a wire can feed many ports. A port on a block of a listed type is added
// and not followed further; a block that is neither listed nor a link ends its branch.
void findIndirConnectPorts(const Wire& wire, const std::vector<ValueRefBase<const Value>>& blockTypes,
                           std::vector<const Port*>& ports) {
    std::deque<const Wire*> queue{&wire};
    std::unordered_set<const Wire*> queued{&wire};
    while (!queue.empty()) {
        const Wire* current = queue.front();
        queue.pop_front();
        for (const Port& port : current->ports()) {
            const Block& block = port.getBlock();
            if (isOfType(block, blockTypes)) {
                ports.push_back(&port);
            } else if (isLink(block)) {
                const Wire* next = &*block.begin();
                // A link has one connected input, so its output comes up again only when links
                // loop back to the starting wire. That is why the starting wire is in the set from
                // the beginning.
                if (queued.insert(next).second) queue.push_back(next);
            }
        }
    }
}

bool isIPBlock(const Block& block) {
    return isOfKind(block, {&A_CIC_BLOCK, &A_FIR_BLOCK, &A_SCALE_BLOCK, &A_MIXER_BLOCK, &A_NCO_BLOCK});
}

std::string parseName(const PureValueRef& name) {
    if (!name.valid()) return "*INVALID*";
    // A tuple gives its last element when that is a string: the tuple of "a" and "b" gives b. An
    // empty tuple, or one that ends in another kind, is printed whole.
    if (const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(name.get_ptr())) {
        if (tuple->size()) {
            if (const StringValue* last = dynamic_cast<const StringValue*>(tuple->at(tuple->size() - 1).get_ptr()))
                return last->getString();
        }
    }
    return name->toString();
}

// ------------------------------------------------------ general tracer

class ConnectionTrace::Impl {
public:
    Impl(ConnectionTrace& owner, ModelTreePass* modelTree)
        : mOwner(owner), mModelTree(modelTree), mRefChain(&mOwnChain) {}

    void reset() {
        mWiresVisited.clear();
        mPortsVisited.clear();
        mBlocksVisited.clear();
        mPorts.clear();
        mWires.clear();
        mBlocks.clear();
        // Also drops a chain set by startRefChain, so that call has to come after reset, not
        // before it.
        mRefChain = &mOwnChain;
    }

    void wireForward(const Wire& wire, const RefChain& chain) {
        if (!visit(mWiresVisited, wire, chain, mWires)) return;
        for (const Port& port : wire.ports()) portForward(port, chain);
    }

    void portForward(const Port& port, const RefChain& chain) {
        if (!visit(mPortsVisited, port, chain, mPorts)) return;
        const Block& block = port.getBlock();
        // The model block goes through decide and not visit: each of its ports leads to another
        // place inside, and a block marked as visited would shut out the second port. So keep is
        // asked about it, and may record it, once for each port reached.
        if (mModelTree && isOfKind(block, {&A_MODEL_BLOCK})) {
            // Into the referenced model, at its inputs of the port's name.
            if (!decide(mOwner.keep(block, chain), block, mBlocks)) return;
            const Model* model = referencedModel(block, chain);
            if (!model) return;
            const RefChain inner = extended(chain, block);
            for (const Block& input : *model) {
                if (!isOfKind(input, {&A_INPUT_BLOCK})) continue;
                if (const Wire* wire = input.getWire(port.getName())) wireForward(*wire, inner);
            }
        } else if (mModelTree && isOfKind(block, {&A_OUTPUT_BLOCK})) {
            // Out of the model, at the outputs of the referencing blocks.
            const RefChain outer = shortened(chain);
            // With the chain M1, M2 the walk leaves at the wire of M2 and goes on with the chain
            // M1. With the empty chain it leaves at every block that refers to the model, and the
            // chain stays empty.
            for (const Block* ref : referencingBlocks(block, chain))
                if (const Wire* wire = ref->getWire(port.getName())) wireForward(*wire, outer);
        } else {
            blockForward(block, chain);
        }
    }

    void blockForward(const Block& block, const RefChain& chain) {
        if (!visit(mBlocksVisited, block, chain, mBlocks)) return;
        for (const Wire& wire : block) wireForward(wire, chain);
    }

    void portBackward(const Port& port, const RefChain& chain) {
        if (!visit(mPortsVisited, port, chain, mPorts)) return;
        wireBackward(port.getWire(), chain);
    }

    void wireBackward(const Wire& wire, const RefChain& chain) {
        if (!visit(mWiresVisited, wire, chain, mWires)) return;
        const Block& block = wire.getBlock();
        // The mirror of portForward. Names tie the levels together: a model block's wire has the
        // name of an output block's port inside, and its port has the name of an input block's
        // wire.
        if (mModelTree && isOfKind(block, {&A_MODEL_BLOCK})) {
            if (!decide(mOwner.keep(block, chain), block, mBlocks)) return;
            const Model* model = referencedModel(block, chain);
            if (!model) return;
            const RefChain inner = extended(chain, block);
            for (const Block& output : *model) {
                if (!isOfKind(output, {&A_OUTPUT_BLOCK})) continue;
                if (const Port* port = output.getPort(wire.getName())) portBackward(*port, inner);
            }
        } else if (mModelTree && isOfKind(block, {&A_INPUT_BLOCK})) {
            const RefChain outer = shortened(chain);
            for (const Block* ref : referencingBlocks(block, chain))
                if (const Port* port = ref->getPort(wire.getName())) portBackward(*port, outer);
        } else {
            blockBackward(block, chain);
        }
    }

    void blockBackward(const Block& block, const RefChain& chain) {
        if (!visit(mBlocksVisited, block, chain, mBlocks)) return;
        for (const Port& port : block.ports()) portBackward(port, chain);
    }

    ConnectionTrace& mOwner;
    ModelTreePass* mModelTree;
    const RefChain mOwnChain;
    const RefChain* mRefChain;
    // Keyed by the chain as well as the element, so that a model used by two blocks is walked once
    // for each of them.
    std::set<std::pair<RefChain, const Wire*>> mWiresVisited;
    std::set<std::pair<RefChain, const Port*>> mPortsVisited;
    std::set<std::pair<RefChain, const Block*>> mBlocksVisited;
    std::vector<const Port*> mPorts;
    std::vector<const Wire*> mWires;
    std::vector<const Block*> mBlocks;

private:
    template <class E>
    using Visited = std::set<std::pair<RefChain, const E*>>;

    // The first visit of the element in the chain's instance: asks keep,
    // records, and tells whether the walk goes on.
    template <class E>
    bool visit(Visited<E>& visited, const E& element, const RefChain& chain, std::vector<const E*>& recorded) {
        // Entered before keep is asked, so an element is judged once per chain and loops end even
        // when keep says to continue.
        if (!visited.insert({chain, &element}).second) return false;
        return decide(mOwner.keep(element, chain), element, recorded);
    }

    // Records on 2 and 3; true when the walk goes on (0 and 2).
    template <class E>
    static bool decide(KeepResult result, const E& element, std::vector<const E*>& recorded) {
        if (result == RecordAndContinue || result == RecordAndStop) recorded.push_back(&element);
        return result == SkipAndContinue || result == RecordAndContinue;
    }

    // The model the block refers to; none when the block is already on the
    // chain, for a model that references itself would be entered without end.
    static const Model* referencedModel(const Block& block, const RefChain& chain) {
        // If block a refers to a model whose block b refers back to the model of a, the walk meets
        // a again with a and b on the chain and ends there.
        if (std::find(chain.begin(), chain.end(), &block) != chain.end()) return nullptr;
        return nodeValueToNode<const Model>(block.getParam(A_MODEL_NODE.get(block.getContext())));
    }

    // The blocks that instantiate the boundary block's model in the chain's
    // instance: the chain's last block, or every one for the empty chain.
    std::vector<const Block*> referencingBlocks(const Block& boundary, const RefChain& chain) const {
        std::vector<const Block*> refs;
        for (const Block* ref : mModelTree->getRefBlocks(boundary.getModel()))
            if (chain.empty() || ref == chain.back()) refs.push_back(ref);
        return refs;
    }

    static RefChain extended(const RefChain& chain, const Block& block) {
        RefChain result(chain);
        result.push_back(&block);
        return result;
    }

    static RefChain shortened(const RefChain& chain) {
        return chain.empty() ? chain : RefChain(chain.begin(), chain.end() - 1);
    }
};

ConnectionTrace::ConnectionTrace() : mImpl(new Impl(*this, nullptr)) {}

ConnectionTrace::ConnectionTrace(ModelTreePass& modelTree) : mImpl(new Impl(*this, &modelTree)) {}

ConnectionTrace::~ConnectionTrace() = default;

void ConnectionTrace::reset() { mImpl->reset(); }

// The defaults walk on and record nothing, so a subclass overrides keep just for the elements it
// cares about.
ConnectionTrace::KeepResult ConnectionTrace::keep(const Port&, const RefChain&) { return SkipAndContinue; }

ConnectionTrace::KeepResult ConnectionTrace::keep(const Wire&, const RefChain&) { return SkipAndContinue; }

ConnectionTrace::KeepResult ConnectionTrace::keep(const Block&, const RefChain&) { return SkipAndContinue; }

// Keeps the address, not a copy: the chain has to outlive the traces that follow, until reset or
// another startRefChain.
void ConnectionTrace::startRefChain(const RefChain& refChain) { mImpl->mRefChain = &refChain; }

void ConnectionTrace::traceForward(const Wire& wire) { mImpl->wireForward(wire, *mImpl->mRefChain); }

// The starting block is put to keep too, which can end the trace at once. A model block given as
// the start is not entered: the walk goes on at its own output wires.
void ConnectionTrace::traceForward(const Block& block) { mImpl->blockForward(block, *mImpl->mRefChain); }

void ConnectionTrace::traceBackward(const Port& port) { mImpl->portBackward(port, *mImpl->mRefChain); }

void ConnectionTrace::traceBackward(const Block& block) { mImpl->blockBackward(block, *mImpl->mRefChain); }

// These iterators point into the result vectors, so a further trace or a reset can invalidate
// them.
ConnectionTrace::port_iterator ConnectionTrace::port_begin() const { return port_iterator(mImpl->mPorts.begin()); }
ConnectionTrace::port_iterator ConnectionTrace::port_end() const { return port_iterator(mImpl->mPorts.end()); }
std::size_t ConnectionTrace::port_size() const { return mImpl->mPorts.size(); }
ConnectionTrace::wire_iterator ConnectionTrace::wire_begin() const { return wire_iterator(mImpl->mWires.begin()); }
ConnectionTrace::wire_iterator ConnectionTrace::wire_end() const { return wire_iterator(mImpl->mWires.end()); }
std::size_t ConnectionTrace::wire_size() const { return mImpl->mWires.size(); }
ConnectionTrace::block_iterator ConnectionTrace::block_begin() const { return block_iterator(mImpl->mBlocks.begin()); }
ConnectionTrace::block_iterator ConnectionTrace::block_end() const { return block_iterator(mImpl->mBlocks.end()); }
std::size_t ConnectionTrace::block_size() const { return mImpl->mBlocks.size(); }

ConnectedToScheduledSubSystem::ConnectedToScheduledSubSystem(ModelTreePass& modelTree) : ConnectionTrace(modelTree) {}

ConnectedToScheduledSubSystem::~ConnectedToScheduledSubSystem() = default;

ConnectionTrace::KeepResult ConnectedToScheduledSubSystem::keep(const Block& block, const RefChain&) {
    Context* ctx = block.getContext();
    if (isOfKind(block, {&A_MODEL_BLOCK})) {
        const Model* model = nodeValueToNode<const Model>(block.getParam(A_MODEL_NODE.get(ctx)));
        // A scheduled subsystem is recorded; a timed model is walked into.
        if (model && model->getParam(A_SYNTH_CIRCUIT_TIMED.get(ctx)) != A_TRUE.get(ctx)) return RecordAndStop;
        return SkipAndContinue;
    }
    if (isOfKind(block, {&A_DELAY_BLOCK})) {
        // A delay of length 0 is passed like a wire. Any other length ends the walk, and so does
        // one that is missing or not an integer.
        const NumberValue* length = dynamic_cast<const NumberValue*>(block.getParam(A_DELAY_LENGTH.get(ctx)).get_ptr());
        return length && length->isInteger() && length->toInt() == 0 ? SkipAndContinue : SkipAndStop;
    }
    if (isIPBlock(block)) return RecordAndStop;
    // Other blocks end the walk. Input and output blocks met along the way do not come here, as
    // the tracer crosses them without asking keep about the block.
    return SkipAndStop;
}

}  // namespace util
}  // namespace fsdk
