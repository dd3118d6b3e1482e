/*
 * Splits complex signals into a real and an imaginary signal. By default a block becomes two
 * copies, one per part, while boundary blocks get one replacement with a port or wire per part.
 * The block unroller collects signals and attach modes first, then lets the unroller build its
 * blocks, attaches inputs and then wires through cunpack and cpack blocks, and finally has the old
 * block removed. A separate check reports complex inputs on block kinds that accept real ones
 * only; it changes nothing and does not stop the unrolling.
 */
#include "fsdk/unrollcomplexpass.h"

#include <map>
#include <memory>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "primblocks/primblocks_inputs.h"
#include "unrollsupport.h"

namespace fsdk {

// ------------------------------------------------------------ interfaces

ComplexUnroller::~ComplexUnroller() = default;

// Out of line like the other interface destructors.
ComplexUnrollHandler::~ComplexUnrollHandler() = default;

// The fallback for a handler that does not choose an unroller of its own: the two-copy scheme,
// which treats the parts independently of each other.
ComplexUnroller* ComplexUnrollHandler::createUnroller(Block& block) const { return new DefaultComplexUnroller(block); }

// ------------------------------------------------------- default unroller

namespace {

// The imaginary counterpart of numeric data: every number, also inside
// tuples, becomes 0.
ValueRefBase<Value> zeroLike(const ValueRefBase<Value>& value, Context* ctx) {
    // Works through nested tuples and keeps their shape: (1, (2, "a")) becomes (0, (0, "a")).
    if (const TupleValue* tuple = dynamic_cast<const TupleValue*>(value.get_ptr())) {
        TupleValue::Elements elements;
        elements.reserve(tuple->size());
        for (const ValueRefBase<Value>& element : *tuple) elements.push_back(zeroLike(element, ctx));
        return TupleValue::get(elements, ctx);
    }
    // Strings and other values without a number pass through unchanged, so tags inside a tuple
    // survive.
    if (dynamic_cast<const NumberValue*>(value.get_ptr())) return NumberValue::get(0, ctx);
    return value;
}

// The size is compared before the head is read, so an empty tuple is never indexed as long as
// `size` is at least 1. The result points into `value` and lives no longer than it.
const TupleValue* tupleHeadedBy(const ValueRefBase<Value>& value, std::size_t size, const StaticString& head,
                                Context* ctx) {
    const TupleValue* tuple = dynamic_cast<const TupleValue*>(value.get_ptr());
    return tuple && tuple->size() == size && tuple->at(0) == head.get(ctx) ? tuple : nullptr;
}

}  // namespace

// The two copies do not exist until preAttach; the attach calls would find null pointers before
// that.
DefaultComplexUnroller::DefaultComplexUnroller(Block& block) : mBlock(&block), mReal(nullptr), mImag(nullptr) {}

DefaultComplexUnroller::~DefaultComplexUnroller() = default;

ComplexUnroller::AttachMode DefaultComplexUnroller::originalWire(Wire&, const ComplexDecorSpec&) { return AttachParts; }

// A real input of a split block still needs something on the imaginary copy, and this mode
// supplies a constant 0 there.
ComplexUnroller::AttachMode DefaultComplexUnroller::originalPort(Port&, const ComplexDecorSpec&) {
    return AttachPartsZeroImag;
}

// With false for every key, an ordinary parameter reaches both copies unchanged. Where the answer
// is true, preAttach turns the numbers of the imaginary copy into 0, as suits a constant that is
// added to the signal.
bool DefaultComplexUnroller::isNumericParam(const PureValueRef&) const { return false; }

void DefaultComplexUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    Model& model = mBlock->getModel();
    // The names are (block, "real") and (block, "imag"). Both copies take the source's block type
    // along with its other parameters in the loop below.
    mReal = Block::create(model, PureTupleValue::get(mBlock->getName(), StringValue::get("real", ctx), ctx));
    mImag = Block::create(model, PureTupleValue::get(mBlock->getName(), StringValue::get("imag", ctx), ctx));

    const Block& source = *mBlock;
    for (auto it = source.param_begin(); it != source.param_end(); ++it) {
        const PureValueRef& key = it->first;
        const ValueRefBase<Value>& value = it->second;
        if (const TupleValue* complexType = tupleHeadedBy(value, 2, A_TYPE_COMPLEX, ctx)) {
            PureValueRef real;
            // Constructed for its second argument alone: the constructor fills `real` with the
            // element type, which both copies then use in place of the complex type.
            const ComplexDecorSpec inner(PureValueRef(complexType->at(1)), real, ctx);
            mReal->setParam(key, real);
            mImag->setParam(key, real);
        } else if (const TupleValue* parts = tupleHeadedBy(value, 3, A_COMPLEX_ROLL_TAG, ctx)) {
            // A rolled pair (tag, 3, 4) gives 3 to the real copy and 4 to the imaginary one.
            mReal->setParam(key, parts->at(1));
            mImag->setParam(key, parts->at(2));
        } else if (dynamic_cast<const NodeValue*>(value.get_ptr())) {
            // Input connections are made by attachPort.
        } else {
            // Reached only by values that are neither complex types, rolled pairs nor connections.
            // Without the branch above, both copies would start out reading the undivided complex
            // wires.
            mReal->setParam(key, value);
            mImag->setParam(key, isNumericParam(key) ? zeroLike(value, ctx) : value);
        }
    }
    // The copies keep the source's wire names, because attachWire finds the matching wire by name.
    for (const Wire& wire : source) {
        Wire* realWire = Wire::create(*mReal, wire.getName());
        Wire* imagWire = Wire::create(*mImag, wire.getName());
        for (auto it = wire.param_begin(); it != wire.param_end(); ++it) {
            realWire->setParam(it->first, it->second);
            imagWire->setParam(it->first, it->second);
        }
    }
}

// Reads the copy's wire, so preAttach must have made it; `wire` is used for its name only.
void DefaultComplexUnroller::attachWire(Wire& wire, const ComplexDecorSpec&, bool imag, MaybePort& consumer) {
    consumer.setWire((imag ? mImag : mReal)->getWire(wire.getName()));
}

void DefaultComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    (imag ? mImag : mReal)->setParam(port.getName(), wire);
}

// Comes last: until then the old block's wires still have to hand over their readers, and its
// inputs still tell where the signals come from.
void DefaultComplexUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

// ------------------------------------------------------ boundary unroller

BoundaryComplexUnroller::BoundaryComplexUnroller(Block& block) : BoundaryUnrollerBase(block) {}

BoundaryComplexUnroller::~BoundaryComplexUnroller() = default;

// A real signal keeps its name whatever `imag` says. A complex `x` gives (x, "real") and (x,
// "imag"), and a complex (a, b) gives (a, "real", b) and (a, "imag", b).
PureValueRef BoundaryComplexUnroller::partName(const PureValueRef& name, const ComplexDecorSpec& spec, bool imag,
                                               Context* ctx) {
    if (!spec.isComplex()) return name;
    return internal::pieceName(name, StringValue::get(imag ? "imag" : "real", ctx), ctx);
}

ComplexUnroller::AttachMode BoundaryComplexUnroller::originalWire(Wire& wire, const ComplexDecorSpec& spec) {
    Context* ctx = wire.getContext();
    notePieceWire(partName(wire.getName(), spec, false, ctx));
    // Noted only for complex wires; a real one has a single piece, and noting its unchanged name
    // again would ask for the same wire twice.
    if (spec.isComplex()) notePieceWire(partName(wire.getName(), spec, true, ctx));
    return AttachParts;
}

ComplexUnroller::AttachMode BoundaryComplexUnroller::originalPort(Port&, const ComplexDecorSpec&) {
    // Not the zero-filling mode of the default unroller: a real boundary input stays one input
    // under its old name, so no imaginary piece may be attached for it.
    return AttachParts;
}

void BoundaryComplexUnroller::preAttach() { buildReplacement("cunroll"); }

void BoundaryComplexUnroller::attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) {
    attachPieceReader(partName(wire.getName(), spec, imag, wire.getContext()), consumer);
}

void BoundaryComplexUnroller::attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) {
    attachPieceSource(partName(port.getName(), spec, imag, wire.getContext()), wire);
}

void BoundaryComplexUnroller::postAttach() { removeBlock(); }

// ---------------------------------------------------------- block unroller

namespace internal_complex {

class BlockUnrollerImpl {
public:
    // The family's unroller is asked for its mode on each wire and input here, before the design
    // changes. A block whose signals are all real ends up with mNeedsUnroll false and is left
    // alone.
    BlockUnrollerImpl(Block& block, const RefChain& refChain, GlobalTypePass& types,
                      const ComplexUnrollHandler& handler)
        : mBlock(&block), mUnroller(handler.createUnroller(block)), mNeedsUnroll(false), mFailed(false) {
        Context* ctx = block.getContext();
        mFailed = !internal::collectSignals(
            block, refChain, types, "UNCOMPLEX_INVALID_WIRE_TYPE", "UNCOMPLEX_INVALID_PORT_TYPE",
            [&](Wire& wire, const PureValueRef& type) {
                const ComplexDecorSpec spec(type, ctx);
                mWires.push_back({&wire, spec, mUnroller->originalWire(wire, spec)});
                if (spec.isComplex()) mNeedsUnroll = true;
                return spec.valid();
            },
            [&](Port& port, const PureValueRef& type) {
                // Kept beside the spec because a zero constant for the imaginary part of a real
                // input has to be given a type.
                PureValueRef elementType;
                const ComplexDecorSpec spec(type, elementType, ctx);
                mPorts.push_back({MaybePort(port), spec, elementType, mUnroller->originalPort(port, spec)});
                if (spec.isComplex()) mNeedsUnroll = true;
                return spec.valid();
            });
    }

    // One signal of unreadable type holds back the whole block, so it is not left partly split.
    bool readyToUnroll() const { return mNeedsUnroll && !mFailed; }

    void unroll(GlobalTypePass&) {
        if (!readyToUnroll()) return;
        // Cleared before the work starts, so a repeated call returns early and never reaches
        // mBlock after postAttach has deleted it.
        mNeedsUnroll = false;
        mUnroller->preAttach();
        for (PortEntry& entry : mPorts) {
            Port* portPtr = entry.port.getPort();
            if (FSDK_ASSERT(portPtr)) attachPort(*portPtr, entry);
        }
        // Runs after the inputs, so a wire that feeds its own block already has the new cunpack or
        // copy among its readers when they are moved.
        for (WireEntry& entry : mWires) attachWire(entry);
        mUnroller->postAttach();
    }

private:
    struct PortEntry {
        MaybePort port;
        ComplexDecorSpec spec;
        PureValueRef elementType;
        ComplexUnroller::AttachMode mode;
    };
    struct WireEntry {
        Wire* wire;
        ComplexDecorSpec spec;
        ComplexUnroller::AttachMode mode;
    };

    PureValueRef partTag(const char* tag) const {
        Context* ctx = mBlock->getContext();
        return PureTupleValue::get(mBlock->getName(), StringValue::get(tag, ctx), ctx);
    }

    Block* createBlock(const char* tag, const StaticString& kind) const {
        Block* block = Block::create(mBlock->getModel(), partTag(tag));
        block->setParam(A_BLOCK_TYPE.get(mBlock->getContext()), kind.get(mBlock->getContext()));
        return block;
    }

    // Uses the port's wire as it is now, not as it was at collection. A complex input in a parts
    // mode goes through a cunpack block; a real one goes straight to the real part, and the mode
    // decides what the imaginary part receives.
    void attachPort(Port& port, const PortEntry& entry) {
        Context* ctx = mBlock->getContext();
        Wire& wire = port.getWire();
        switch (entry.mode) {
            case ComplexUnroller::AttachNone:
                return;
            case ComplexUnroller::AttachWhole:
                break;
            case ComplexUnroller::AttachParts:
            case ComplexUnroller::AttachPartsRepeatReal:
            case ComplexUnroller::AttachPartsZeroImag:
                if (entry.spec.isComplex()) {
                    Block* unpack = createBlock("cunpack", A_CUNPACK_BLOCK);
                    unpack->setParam(A_CUNPACK_PORT_IN.get(ctx), wire);
                    Wire* real = Wire::create(*unpack, A_CUNPACK_WIRE_REAL.get(ctx));
                    Wire* imag = Wire::create(*unpack, A_CUNPACK_WIRE_IMAG.get(ctx));
                    mUnroller->attachPort(port, entry.spec, false, *real);
                    mUnroller->attachPort(port, entry.spec, true, *imag);
                    return;
                }
                // In plain AttachParts mode this is the only attachment of a real input; the
                // imaginary side gets none.
                mUnroller->attachPort(port, entry.spec, false, wire);
                if (entry.mode == ComplexUnroller::AttachPartsRepeatReal) {
                    // Both parts read the same wire, for blocks whose two copies need the same
                    // real input, such as a shared control signal.
                    mUnroller->attachPort(port, entry.spec, true, wire);
                } else if (entry.mode == ComplexUnroller::AttachPartsZeroImag) {
                    Block* zero = createBlock("imagZero", A_CONST_BLOCK);
                    zero->setParam(A_CONST_VALUE.get(ctx), NumberValue::get(0, ctx));
                    // The constant takes the real input's own element type, so both parts of the
                    // input agree in type.
                    zero->setParam(A_CONST_TYPE.get(ctx), entry.elementType);
                    mUnroller->attachPort(port, entry.spec, true, *Wire::create(*zero, A_PRIM_WIRE_OUT.get(ctx)));
                }
                return;
            default:
                // An unknown mode trips the assertion and then falls back to attaching the whole
                // wire once.
                FSDK_ASSERT(0);
                break;
        }
        // The undivided wire is passed as the real part, even when its type is complex.
        mUnroller->attachPort(port, entry.spec, false, wire);
    }

    // Moves the readers of an old wire to the new blocks. A complex wire in parts mode is rebuilt
    // by a cpack block whose output takes over the readers; otherwise each reader is handed to the
    // real part.
    void attachWire(const WireEntry& entry) {
        Context* ctx = mBlock->getContext();
        bool packing = false;
        switch (entry.mode) {
            case ComplexUnroller::AttachNone:
                return;
            case ComplexUnroller::AttachWhole:
                break;
            case ComplexUnroller::AttachParts:
                packing = true;
                break;
            default:
                // The two modes that repeat or zero a part describe inputs and have no meaning for
                // a wire, so they land here too.
                FSDK_ASSERT(0);
                break;
        }
        Wire& wire = *entry.wire;
        // A snapshot, because attachWire takes readers off the wire. For a real wire with three
        // readers the loop below moves those three, and the imaginary piece gets no reader.
        std::vector<MaybePort> realParts(wire.port_begin(), wire.port_end());
        std::vector<MaybePort> imagParts;
        if (packing && entry.spec.isComplex()) {
            Block* pack = createBlock("cpack", A_CPACK_BLOCK);
            // Done before the attach calls, so the old readers already hang on the pack's output;
            // the snapshot above is then replaced by the pack's two inputs.
            wire.replace(*Wire::create(*pack, A_CPACK_WIRE_OUT.get(ctx)));
            realParts = {MaybePort(*pack, A_CPACK_PORT_REAL.get(ctx))};
            imagParts = {MaybePort(*pack, A_CPACK_PORT_IMAG.get(ctx))};
        }
        for (MaybePort& consumer : realParts) mUnroller->attachWire(wire, entry.spec, false, consumer);
        for (MaybePort& consumer : imagParts) mUnroller->attachWire(wire, entry.spec, true, consumer);
    }

    Block* mBlock;
    // Held by shared_ptr since the pending list of the cross-model run stores copies of this
    // object.
    std::shared_ptr<ComplexUnroller> mUnroller;
    bool mNeedsUnroll;
    bool mFailed;
    std::vector<PortEntry> mPorts;
    std::vector<WireEntry> mWires;
};

// The block types whose inputs must never be complex (the primitive
// library's tables): every input, or the inputs of listed keys.
class RealOnlyPorts {
public:
    explicit RealOnlyPorts(Context* ctx) : mCtx(ctx) {
        for (const StaticString* kind : internal::realOnlyKinds()) addAllPorts(*kind);
        for (const auto& input : internal::realOnlyInputs()) addPort(*input.first, *input.second);
    }

    // Reports the block once, naming the last complex input met, when a
    // listed input is complex. An input listed but absent is not complex.
    void check(Block& block, const RefChain& refChain, GlobalTypePass& types) const {
        auto entry = mPorts.find(block.getParam(A_BLOCK_TYPE.get(mCtx)).get_ptr());
        // Kinds absent from the tables accept complex inputs, so their types are not even looked
        // up.
        if (entry == mPorts.end()) return;
        PureValueRef complexPort;
        const auto note = [&](const Port& port) {
            // Each hit overwrites the one before, and a reference that stays invalid means that no
            // complex input was found.
            if (ComplexDecorSpec(types.getType(port, refChain), mCtx).isComplex()) complexPort = port.getName();
        };
        if (entry->second.allPorts) {
            for (const Port& port : block.ports()) note(port);
        } else {
            for (const PureValueRef& key : entry->second.keys)
                if (const Port* port = block.getPort(key)) note(*port);
        }
        if (complexPort.valid())
            log::error("REAL_ONLY_PORT_IS_COMPLEX",
                       log::makeLogParams("block", block.value()) % log::makeLogParams("port", complexPort));
    }

private:
    // Every input, or the inputs of the keys.
    struct Entry {
        bool allPorts = false;
        std::vector<PureValueRef> keys;
    };

    // Replaces an entry made earlier for the same kind, dropping its keys, since the flag covers
    // them.
    void addAllPorts(const StaticString& kind) { mPorts[kind.get(mCtx).get_ptr()] = Entry{true, {}}; }

    void addPort(const StaticString& kind, const StaticString& key) {
        // Creates the entry on first use with allPorts false; for a kind that already covers all
        // inputs the key adds nothing.
        Entry& entry = mPorts[kind.get(mCtx).get_ptr()];
        if (!entry.allPorts) entry.keys.push_back(key.get(mCtx));
    }

    Context* mCtx;
    // By the identity of the interned block type.
    std::map<const Value*, Entry> mPorts;
};

}  // namespace internal_complex

// ---------------------------------------------------------------- passes

const std::string UnrollComplexPass::sName("UnrollComplexPass");

Pass* UnrollComplexPass::create() { return new UnrollComplexPass; }

void UnrollComplexPass::declare(PassDeclarations& declarations) { internal::declareTreeAndTypes(declarations); }

void UnrollComplexPass::before(PassContext& context) { internal::freezeTypes(context); }

void UnrollComplexPass::after(PassContext& context) { internal::thawTypes(context); }

// The check runs on each block of the model, also on those whose class has no handler.
void UnrollComplexPass::apply(ModelPassContext& context) {
    internal::unrollModel<ComplexUnrollHandler, internal_complex::BlockUnrollerImpl, internal_complex::RealOnlyPorts>(
        context);
}

const std::string UnrollComplexCrossModelPass::sName("UnrollComplexCrossModelPass");

Pass* UnrollComplexCrossModelPass::create() { return new UnrollComplexCrossModelPass; }

void UnrollComplexCrossModelPass::declare(PassDeclarations& declarations) {
    internal::declareTreeAndTypes(declarations);
}

// Boundary blocks of the whole design are changed in one run, so that both sides of a model
// reference move to the part names together.
void UnrollComplexCrossModelPass::apply(PassContext& context) {
    internal::unrollBoundaries<ComplexUnrollHandlerT<BoundaryComplexUnroller>, internal_complex::BlockUnrollerImpl,
                               internal_complex::RealOnlyPorts>(context);
}

}  // namespace fsdk
