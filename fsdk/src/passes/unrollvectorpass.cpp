/*
 * Splits vector signals into their elements. By default a block is copied once per element of the
 * merged shape of its signals, while boundary blocks get one replacement with a port or wire per
 * element. The block unroller records signals and modes, derives for each the shape to attach
 * along, and connects the pieces through trees of pack and unpack blocks that are built on demand.
 * Index lists run innermost dimension first throughout, whereas names and tree paths run outermost
 * first. A separate check reports inputs whose lengths disagree.
 */
#include "fsdk/unrollvectorpass.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "primblocks/primblocks_inputs.h"
#include "unrollsupport.h"

namespace fsdk {

// ------------------------------------------------------------ interfaces

void VectorUnroller::preAttachExtended(const VectorDecorSpec& shape, GlobalTypePass&,
                                       const std::vector<const Block*>&) {
    // The block unroller calls only this extended form, so forwarding is what brings unrollers
    // that need just the shape to their preAttach. The types and the chain are dropped here.
    preAttach(shape);
}

VectorUnroller::~VectorUnroller() = default;

VectorUnrollHandler::~VectorUnrollHandler() = default;

// A handler that does not choose an unroller gets one copy of the block per element.
VectorUnroller* VectorUnrollHandler::createUnroller(Block& block) const { return new DefaultVectorUnroller(block); }

// The per-model run skips a block whose class has no vector handler; registering this one opts the
// class in to element-wise copies.
void registerDefaultVectorUnrollHandler(BlockClass& blockClass) {
    blockClass.registerHandler<VectorUnrollHandler>(new VectorUnrollHandler);
}

namespace {

// The index list of a flat element number, innermost entry first.
std::vector<int> indexOf(const VectorDecorSpec& spec, std::int64_t flat) {
    // With lengths 4 (innermost) and 3, flat number 6 gives 6 % 4 = 2 and then 6 / 4 = 1, so the
    // list is {2, 1}. A shape without dimensions gives an empty list. Lengths must not be 0, as
    // they divide.
    std::vector<int> index(spec.vectorDepth());
    for (std::size_t i = 0; i < index.size(); ++i) {
        const int length = spec.vectorLength(i);
        index[i] = static_cast<int>(flat % length);
        flat /= length;
    }
    return index;
}

// A parameter value as the copy of element `index` gets it: each rolled
// vector level, outermost first, gives the element of its dimension (its
// last one when it has too few), each vector type level is stripped.
ValueRefBase<Value> splitForElement(ValueRefBase<Value> value, const std::vector<int>& index, Context* ctx) {
    const ValueRefBase<StringValue> rollTag = A_VECTOR_ROLL_TAG.get(ctx);
    const ValueRefBase<StringValue> vectorTag = A_TYPE_VECTOR.get(ctx);
    // Counts down because the list starts with the innermost dimension while the value's outer
    // tuple belongs to the outermost one.
    for (std::size_t j = index.size(); j-- > 0;) {
        const TupleValue* tuple = dynamic_cast<const TupleValue*>(value.get_ptr());
        // A scalar value has no level left to strip, so the copies share it as it is.
        if (!tuple || tuple->size() == 0) break;
        const ValueRefBase<Value> head = tuple->at(0);
        if (head == rollTag) {
            // The 1 steps over the tag. In (tag, 10, 20) index 0 reads position 1, giving 10,
            // while index 3 asks for position 4 and is held to position 2, giving 20.
            const std::size_t position = static_cast<std::size_t>(index[j]) + 1;
            value = tuple->at(position < tuple->size() ? position : tuple->size() - 1);
        } else if (head == vectorTag && tuple->size() > 2) {
            // The element type is the third entry of a vector type; a shorter tuple is left as it
            // is.
            value = tuple->at(2);
        } else {
            // An ordinary tuple ends the descent, so its own elements are not mistaken for vector
            // levels.
            break;
        }
    }
    return value;
}

}  // namespace

// ------------------------------------------------------- default unroller

DefaultVectorUnroller::DefaultVectorUnroller(Block& block) : mBlock(&block) {}

DefaultVectorUnroller::~DefaultVectorUnroller() = default;

// Asks for attachment along the merged shape, so the wire takes part in deciding how many copies
// are made.
VectorUnroller::AttachMode DefaultVectorUnroller::originalWire(Wire&, const VectorDecorSpec&) {
    return AttachUnrollElements;
}

VectorUnroller::AttachMode DefaultVectorUnroller::originalPort(Port&, const VectorDecorSpec&) {
    return AttachUnrollElements;
}

void DefaultVectorUnroller::preAttach(const VectorDecorSpec& shape) {
    // The copies may be built once only: a second set would be appended behind the first and shift
    // the flat numbers that copyAt relies on.
    if (!FSDK_ASSERT(mUnrollBlks.empty())) return;
    Context* ctx = mBlock->getContext();
    const Block& source = *mBlock;
    const std::int64_t count = shape.elementCount();
    for (std::int64_t flat = 0; flat < count; ++flat) {
        const std::vector<int> index = indexOf(shape, flat);
        // Named by the indexes outermost first.
        PureTupleValue::Elements name{source.getName()};
        // Index {2, 1} of block `b` gives the name (b, 1, 2).
        for (auto i = index.rbegin(); i != index.rend(); ++i) name.push_back(NumberValue::get(*i, ctx));
        Block* copy = Block::create(mBlock->getModel(), PureTupleValue::get(name, ctx));
        // Appended in flat order, so a copy's position in the vector is its flat element number.
        mUnrollBlks.push_back(copy);
        // Connections are copied too: every copy starts on the block's
        // input wires until attachPort moves it.
        for (auto it = source.param_begin(); it != source.param_end(); ++it)
            copy->setParam(it->first, splitForElement(it->second, index, ctx));
        for (const Wire& wire : source) {
            // Wires keep the source's names, by which attachWire finds them; their parameters are
            // copied whole, without splitting by element.
            Wire* copyWire = Wire::create(*copy, wire.getName());
            for (auto it = wire.param_begin(); it != wire.param_end(); ++it) copyWire->setParam(it->first, it->second);
        }
    }
}

// Maps an index list back to the copy made for it, which works because callers pass the shape
// preAttach was given. The sign is tested before the cast, since a negative number would turn into
// a huge unsigned one. Out of range trips the assertion and gives null.
Block* DefaultVectorUnroller::copyAt(const VectorDecorSpec& spec, const std::vector<int>& index) const {
    const std::int64_t flat = spec.elementIndex(index);
    const bool inside = flat >= 0 && static_cast<std::uint64_t>(flat) < mUnrollBlks.size();
    return FSDK_ASSERT(inside) ? mUnrollBlks[static_cast<std::size_t>(flat)] : nullptr;
}

void DefaultVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                                       MaybePort& consumer) {
    // Without a matching copy the consumer stays where it is.
    if (Block* copy = copyAt(spec, index)) consumer.setWire(copy->getWire(wire.getName()));
}

void DefaultVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                       Wire& wire) {
    // Overwrites the connection the copy took over from the source in preAttach. An input in
    // AttachNone mode never gets here and keeps that original wire.
    if (Block* copy = copyAt(spec, index)) copy->setParam(port.getName(), wire);
}

void DefaultVectorUnroller::postAttach() {
    // The copies have taken over by now, and the model keeps them; only the original goes.
    delete mBlock;
    mBlock = nullptr;
}

// ------------------------------------------------------ boundary unroller

BoundaryVectorUnroller::BoundaryVectorUnroller(Block& block) : BoundaryUnrollerBase(block) {}

BoundaryVectorUnroller::~BoundaryVectorUnroller() = default;

// Uses one flat number even for nested vectors: a 3 by 4 vector `x` gives (x, 0) to (x, 11), and
// the element with index {2, 1} is (x, 6).
PureValueRef BoundaryVectorUnroller::elementName(const PureValueRef& name, const VectorDecorSpec& spec,
                                                 std::int64_t flat, Context* ctx) {
    if (!spec.isVector()) return name;
    return internal::pieceName(name, NumberValue::fromInt64(flat, 0, ctx), ctx);
}

VectorUnroller::AttachMode BoundaryVectorUnroller::originalWire(Wire& wire, const VectorDecorSpec& spec) {
    // A scalar wire counts as one element and so notes its own unchanged name.
    const std::int64_t count = spec.isVector() ? spec.elementCount() : 1;
    for (std::int64_t flat = 0; flat < count; ++flat)
        notePieceWire(elementName(wire.getName(), spec, flat, wire.getContext()));
    // Each signal is split along its own shape and none is merged, so a boundary block may carry
    // vectors of unrelated lengths.
    return AttachOwnElements;
}

VectorUnroller::AttachMode BoundaryVectorUnroller::originalPort(Port&, const VectorDecorSpec&) {
    return AttachOwnElements;
}

// The merged shape is ignored: the pieces were already named per signal in originalWire, which
// must therefore have run for each wire.
void BoundaryVectorUnroller::preAttach(const VectorDecorSpec&) { buildReplacement("vunroll"); }

void BoundaryVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                                        MaybePort& consumer) {
    // elementIndex turns the list back into the flat number under which originalWire noted the
    // piece.
    attachPieceReader(elementName(wire.getName(), spec, spec.elementIndex(index), wire.getContext()), consumer);
}

void BoundaryVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                        Wire& wire) {
    attachPieceSource(elementName(port.getName(), spec, spec.elementIndex(index), wire.getContext()), wire);
}

void BoundaryVectorUnroller::postAttach() { removeBlock(); }

// ---------------------------------------------------------- block unroller

namespace internal_vector {

// The unpack tree in front of a vector port, or the pack tree behind a
// vector wire, along the signal's own dimensions. Nodes are made on first
// use; a node is named by the block, the signal, "_vup" or "_vp", 0 for the
// root and "-" with the index of each fixed dimension, outermost first.
class ElementTree {
public:
    // Creates no block yet, so a tree that is never asked for an element leaves the design
    // unchanged. With block `b` and signal `s` the unpack root is named "b_s_vup0", and the node
    // for outer index 1 is "b_s_vup0-1".
    ElementTree(Block& block, const PureValueRef& signal, Wire& vectorWire, bool pack)
        : mModel(block.getModel()),
          mPrefix(internal::nameText(block.getName()) + "_" + internal::nameText(signal) + (pack ? "_vp0" : "_vup0")),
          mVectorWire(vectorWire),
          mPack(pack),
          mCtx(block.getContext()) {}

    // The unpack output carrying the own element `own` (innermost first).
    Wire& elementWire(const std::vector<int>& own) {
        // `own` needs at least one dimension. For {2, 1} the path is {1}, and the element is
        // output 2 of that node.
        Block& node = nodeAt(pathOf(own));
        return outputOf(node, own.front());
    }

    // The pack input receiving the own element `own`.
    MaybePort elementInput(const std::vector<int>& own) { return MaybePort(nodeAt(pathOf(own)), number(own.front())); }

private:
    // The indexes that select the node holding the element: all but the
    // innermost, outermost first.
    static std::vector<int> pathOf(const std::vector<int>& own) {
        // Reversed and without the first entry: {2, 1, 0} becomes {0, 1}, and a list of one entry
        // becomes the empty path of the root. An empty list would step outside its range.
        return std::vector<int>(own.rbegin(), own.rend() - 1);
    }

    PureValueRef number(int n) const { return NumberValue::get(n, mCtx); }

    Wire& outputOf(Block& node, int n) {
        // Looked up before being made, because broadcasting asks for the same element once per
        // outer index, and inner nodes ask for their parent's output.
        Wire* wire = node.getWire(number(n));
        return wire ? *wire : *Wire::create(node, number(n));
    }

    // Returns the node for a path, building it and its missing ancestors on first use. Each
    // recursion drops the last path entry, so it ends at the root. For a 3 by 4 vector the root
    // has three branches, and each of its children carries four elements.
    Block& nodeAt(const std::vector<int>& path) {
        auto it = mNodes.find(path);
        if (it != mNodes.end()) return *it->second;
        std::string name = mPrefix;
        for (int x : path) name += "-" + std::to_string(x);
        Block* node = Block::create(mModel, name);
        mNodes.emplace(path, node);
        node->setParam(A_BLOCK_TYPE.get(mCtx), (mPack ? A_VPACK_BLOCK : A_VUNPACK_BLOCK).get(mCtx));
        // Guarded since stepping back from the end of an empty path is not allowed; the root never
        // uses its parent path.
        const std::vector<int> parentPath(path.begin(), path.empty() ? path.end() : path.end() - 1);
        if (mPack) {
            Wire* out = Wire::create(*node, A_VPACK_WIRE_OUT.get(mCtx));
            // The root's output takes over the readers of the vector wire; another node's output
            // goes to the parent input numbered by its last path entry.
            if (path.empty())
                mVectorWire.replace(*out);
            else
                nodeAt(parentPath).setParam(number(path.back()), *out);
        } else {
            // The direction is reversed for unpacking: the root reads the vector wire itself, and
            // another node reads the parent's output of its last path entry.
            Wire& feed = path.empty() ? mVectorWire : outputOf(nodeAt(parentPath), path.back());
            node->setParam(A_VUNPACK_PORT_IN.get(mCtx), feed);
        }
        return *node;
    }

    Model& mModel;
    const std::string mPrefix;
    Wire& mVectorWire;
    const bool mPack;
    Context* mCtx;
    // Keyed by path, with the empty path for the root. The blocks belong to the model, so they
    // stay when the tree goes out of scope.
    std::map<std::vector<int>, Block*> mNodes;
};

class BlockUnrollerImpl {
public:
    // Asks for modes and merges shapes in one pass. mExpandSpec starts without dimensions and is
    // complete only after the last input, which is why no target shape is worked out before
    // unroll.
    BlockUnrollerImpl(Block& block, const RefChain& refChain, GlobalTypePass& types, const VectorUnrollHandler& handler)
        : mBlock(&block),
          mRefChain(refChain),
          mUnroller(handler.createUnroller(block)),
          mNeedsUnroll(false),
          mFailed(false),
          mExpandSpec(0) {
        Context* ctx = block.getContext();
        mFailed = !internal::collectSignals(
            block, mRefChain, types, "UNVEC_INVALID_WIRE_TYPE", "UNVEC_INVALID_PORT_TYPE",
            [&](Wire& wire, const PureValueRef& type) {
                const VectorDecorSpec spec(type, ctx);
                const VectorUnroller::AttachMode mode = mUnroller->originalWire(wire, spec);
                mWires.push_back({&wire, spec, mode});
                note(spec, mode);
                return spec.valid();
            },
            [&](Port& port, const PureValueRef& type) {
                const VectorDecorSpec spec(type, ctx);
                const VectorUnroller::AttachMode mode = mUnroller->originalPort(port, spec);
                mPorts.push_back({MaybePort(port), spec, mode});
                note(spec, mode);
                return spec.valid();
            });
        // Each signal may be readable by itself while the merged shape is not valid; such a block
        // is reported and left unsplit.
        if (!mExpandSpec.valid()) {
            log::error("UNVEC_INVALID_EXPAND_TYPE", log::makeLogParams("block", block.value()));
            mFailed = true;
        }
    }

    bool readyToUnroll() const { return mNeedsUnroll && !mFailed; }

    void unroll(GlobalTypePass& types) {
        if (!readyToUnroll()) return;
        // Cleared at the start, because postAttach may delete the block and a further call must
        // not use mBlock.
        mNeedsUnroll = false;
        // Must come before the attach loops: it builds the blocks they connect to, from the
        // finished merged shape.
        mUnroller->preAttachExtended(mExpandSpec, types, mRefChain);
        for (PortEntry& entry : mPorts) {
            Port* portPtr = entry.port.getPort();
            VectorDecorSpec target;
            if (FSDK_ASSERT(portPtr) && targetOf(entry.mode, entry.spec, target))
                attachPort(*portPtr, entry.spec, target);
        }
        // Follows the inputs, so that with feedback the new unpack root already reads the old wire
        // and moves with its other readers.
        for (WireEntry& entry : mWires) {
            VectorDecorSpec target;
            if (targetOf(entry.mode, entry.spec, target)) attachWire(*entry.wire, entry.spec, target);
        }
        mUnroller->postAttach();
    }

private:
    struct PortEntry {
        MaybePort port;
        VectorDecorSpec spec;
        VectorUnroller::AttachMode mode;
    };
    struct WireEntry {
        Wire* wire;
        VectorDecorSpec spec;
        VectorUnroller::AttachMode mode;
    };

    void note(const VectorDecorSpec& spec, VectorUnroller::AttachMode mode) {
        // Signals in the other modes do not widen the merged shape, so they add no copies.
        if (mode == VectorUnroller::AttachUnrollElements) mExpandSpec.mergeVectors(spec);
        // A vector counts whatever its mode is, so even one that will not be attached makes the
        // block ready to unroll.
        if (spec.isVector()) mNeedsUnroll = true;
    }

    // The shape an entry is attached along; false to leave it alone.
    bool targetOf(VectorUnroller::AttachMode mode, const VectorDecorSpec& own, VectorDecorSpec& target) const {
        switch (mode) {
            case VectorUnroller::AttachNone:
                return false;
            case VectorUnroller::AttachWhole:
                // A shape without dimensions has a single element with an empty index, so the
                // attach loops run once on the whole signal.
                target = VectorDecorSpec(0);
                return true;
            case VectorUnroller::AttachOwnElements:
                target = own;
                return true;
            case VectorUnroller::AttachUnrollElements:
                target = mExpandSpec;
                return true;
        }
        // Reached only by a mode outside the four cases; the entry is then left alone.
        FSDK_ASSERT(0);
        return false;
    }

    // The own element that serves an element of the target: the signal's
    // dimensions are the innermost ones of the target, so its index is the
    // target index cut to its depth (broadcast along the outer dimensions).
    static std::vector<int> ownIndex(const std::vector<int>& index, const VectorDecorSpec& own) {
        // For target index {2, 1} a signal of depth 1 uses {2}, so target elements {2, 0}, {2, 1}
        // and {2, 2} share its element 2.
        std::vector<int> result(index.begin(), index.begin() + std::min(index.size(), own.vectorDepth()));
        // A signal deeper than the target takes index 0 in its extra outer dimensions: {2} at
        // depth 2 becomes {2, 0}.
        result.resize(own.vectorDepth(), 0);
        return result;
    }

    // A scalar signal has nothing to divide, and a target without dimensions wants the signal
    // whole; in both cases no tree node is made.
    static bool splits(const VectorDecorSpec& own, const VectorDecorSpec& target) {
        return own.isVector() && target.isVector();
    }

    void attachPort(Port& port, const VectorDecorSpec& own, const VectorDecorSpec& target) {
        Wire& wire = port.getWire();
        ElementTree tree(*mBlock, port.getName(), wire, false);
        const std::int64_t count = target.elementCount();
        for (std::int64_t flat = 0; flat < count; ++flat) {
            const std::vector<int> index = indexOf(target, flat);
            // When it is not split, the same wire goes to each target element: a scalar input of a
            // block unrolled to four copies feeds the four of them.
            Wire& element = splits(own, target) ? tree.elementWire(ownIndex(index, own)) : wire;
            mUnroller->attachPort(port, target, index, element);
        }
    }

    void attachWire(Wire& wire, const VectorDecorSpec& own, const VectorDecorSpec& target) {
        ElementTree tree(*mBlock, wire.getName(), wire, true);
        const std::int64_t count = target.elementCount();
        for (std::int64_t flat = 0; flat < count; ++flat) {
            const std::vector<int> index = indexOf(target, flat);
            if (splits(own, target)) {
                // A wire with fewer dimensions than the target comes back to the same pack input
                // for each outer index, and the last attachment stays. For length 4 under a 3 by 4
                // target, flat elements 2, 6 and 10 share input 2.
                MaybePort consumer = tree.elementInput(ownIndex(index, own));
                mUnroller->attachWire(wire, target, index, consumer);
                continue;
            }
            // Unpacked: every input the wire feeds now, each in turn.
            std::vector<MaybePort> consumers(wire.port_begin(), wire.port_end());
            // The list is taken afresh for each element. With the default unroller the first round
            // moves the readers to copy 0, and later rounds find none left.
            for (MaybePort& consumer : consumers) mUnroller->attachWire(wire, target, index, consumer);
        }
    }

    Block* mBlock;
    // A copy, since the cross-model run keeps this object after the chain it was built with has
    // gone out of scope.
    RefChain mRefChain;
    // Copies of this object share one unroller, and with it the piece names and blocks it has
    // gathered.
    std::shared_ptr<VectorUnroller> mUnroller;
    bool mNeedsUnroll;
    bool mFailed;
    std::vector<PortEntry> mPorts;
    std::vector<WireEntry> mWires;
    VectorDecorSpec mExpandSpec;
};

// Reports inputs whose vector lengths disagree. The primitive library's
// shape-free kinds are not examined; its equal-width kinds need equal
// lengths on every input; any other block may mix inputs of the widest
// length with scalar-length ones.
class PortWidthCheck {
public:
    explicit PortWidthCheck(Context* ctx)
        : mExemptTypes(kinds(internal::vectorShapeFreeKinds(), ctx)),
          mStrictTypes(kinds(internal::equalVectorWidthKinds(), ctx)) {}

    void check(Block& block, const RefChain& refChain, GlobalTypePass& types) const {
        Context* ctx = block.getContext();
        const Value* kind = block.getParam(A_BLOCK_TYPE.get(ctx)).get_ptr();
        if (mExemptTypes.count(kind)) return;
        const bool strict = mStrictTypes.count(kind) != 0;

        // Two passes are needed: the widest length of a dimension is known only once the last
        // input has been seen, and an earlier input may be the narrow one.
        std::vector<std::pair<const Port*, VectorDecorSpec>> specs;
        std::vector<int> widest;
        for (const Port& port : block.ports()) {
            specs.emplace_back(&port, VectorDecorSpec(types.getType(port, refChain), ctx));
            const VectorDecorSpec& spec = specs.back().second;
            // New dimensions start at 1, the scalar length. Entry 0 is the innermost dimension, so
            // inputs of different depth are compared from the inside out.
            if (widest.size() < spec.vectorDepth()) widest.resize(spec.vectorDepth(), 1);
            for (std::size_t i = 0; i < spec.vectorDepth(); ++i) widest[i] = std::max(widest[i], spec.vectorLength(i));
        }
        for (const auto& entry : specs) {
            // Only the dimensions an input has are compared; one with fewer is not reported for
            // those it lacks, even for an equal-width kind.
            for (std::size_t i = 0; i < entry.second.vectorDepth(); ++i) {
                const int length = entry.second.vectorLength(i);
                // Lengths 4, 1 and 4 pass for an ordinary block but are reported for an
                // equal-width kind; 4 and 2 are reported for both. An input that differs in two
                // dimensions is reported twice.
                if (length == widest[i] || (!strict && length == 1)) continue;
                log::error(strict ? "UNEQUAL_PORT_VECTOR_WIDTHS" : "UNEQUAL_PORT_VECTOR_WIDTHS_MIXING",
                           log::makeLogParams("port", entry.first->getName()) %
                               log::makeLogParams("block", block.value()) % log::makeLogParams("width", widest[i]));
            }
        }
    }

private:
    // Reduces the names to interned pointers once per run, so that each block costs only a pointer
    // lookup.
    static std::set<const Value*> kinds(const std::vector<const StaticString*>& names, Context* ctx) {
        std::set<const Value*> interned;
        for (const StaticString* name : names) interned.insert(name->get(ctx).get_ptr());
        return interned;
    }

    // Interned block types of the pass's Context, by identity.
    const std::set<const Value*> mExemptTypes;
    const std::set<const Value*> mStrictTypes;
};

}  // namespace internal_vector

// ---------------------------------------------------------------- passes

const std::string UnrollVectorPass::sName("UnrollVectorPass");

Pass* UnrollVectorPass::create() { return new UnrollVectorPass; }

void UnrollVectorPass::declare(PassDeclarations& declarations) { internal::declareTreeAndTypes(declarations); }

// Unrolling one block changes wires that later blocks read, so the type store is held frozen from
// here until `after`.
void UnrollVectorPass::before(PassContext& context) { internal::freezeTypes(context); }

void UnrollVectorPass::after(PassContext& context) { internal::thawTypes(context); }

void UnrollVectorPass::apply(ModelPassContext& context) {
    internal::unrollModel<VectorUnrollHandler, internal_vector::BlockUnrollerImpl, internal_vector::PortWidthCheck>(
        context);
}

const std::string UnrollVectorCrossModelPass::sName("UnrollVectorCrossModelPass");

Pass* UnrollVectorCrossModelPass::create() { return new UnrollVectorCrossModelPass; }

void UnrollVectorCrossModelPass::declare(PassDeclarations& declarations) {
    internal::declareTreeAndTypes(declarations);
}

// The boundary unroller's per-element names must appear on both sides of a model reference, so the
// boundary blocks are handled in one run over the design.
void UnrollVectorCrossModelPass::apply(PassContext& context) {
    internal::unrollBoundaries<VectorUnrollHandlerT<BoundaryVectorUnroller>, internal_vector::BlockUnrollerImpl,
                               internal_vector::PortWidthCheck>(context);
}

}  // namespace fsdk
