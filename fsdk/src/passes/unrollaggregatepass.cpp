/*
 * Splits signals of aggregate type into one signal per member, either block by block through
 * handlers found on the block classes, or in one run over the boundary blocks of the design. The
 * block unroller records wires and inputs with their types; if one is an aggregate and none is
 * unreadable, it has the family's unroller build the new logic and joins old and new with pack and
 * unpack blocks. The order is originalWire and originalPort, preAttach, the attach calls,
 * postAttach, since each step uses what the one before has left.
 */
#include "fsdk/unrollaggregatepass.h"

#include <memory>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "unrollsupport.h"

namespace fsdk {

AggregateUnroller::~AggregateUnroller() = default;

AggregateUnrollHandler::~AggregateUnrollHandler() = default;

// ------------------------------------------------------ boundary unroller

BoundaryAggregateUnroller::BoundaryAggregateUnroller(Block& block) : BoundaryUnrollerBase(block) {}

BoundaryAggregateUnroller::~BoundaryAggregateUnroller() = default;

// The name follows from the arguments alone, so boundary blocks in different models reach the same
// piece names from the same name and type. Member 2 of `x` becomes (x, 2), member 2 of (a, b)
// becomes (a, 2, b).
PureValueRef BoundaryAggregateUnroller::memberName(const PureValueRef& name, const AggregateTypeSpec& spec, int member,
                                                   Context* ctx) {
    if (!spec.isAggregate()) return name;
    return internal::pieceName(name, NumberValue::get(member, ctx), ctx);
}

AggregateUnroller::AttachMode BoundaryAggregateUnroller::originalWire(Wire& wire, const AggregateTypeSpec& spec) {
    // A wire that is no aggregate still notes one name, its own, because the replacement gets no
    // wires but the noted ones.
    const std::size_t members = spec.isAggregate() ? spec.size() : 1;
    for (std::size_t i = 0; i < members; ++i)
        notePieceWire(memberName(wire.getName(), spec, static_cast<int>(i), wire.getContext()));
    return AttachMembers;
}

// Nothing is noted for inputs: attachPort creates them on the replacement by setting the parameter
// of the piece's name.
AggregateUnroller::AttachMode BoundaryAggregateUnroller::originalPort(Port&, const AggregateTypeSpec&) {
    return AttachMembers;
}

// Has to run after the last originalWire call, as the replacement's wires are created here from
// the noted names.
void BoundaryAggregateUnroller::preAttach() { buildReplacement("aunroll"); }

void BoundaryAggregateUnroller::attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) {
    attachPieceReader(memberName(wire.getName(), spec, member, wire.getContext()), consumer);
}

void BoundaryAggregateUnroller::attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) {
    attachPieceSource(memberName(port.getName(), spec, member, wire.getContext()), wire);
}

void BoundaryAggregateUnroller::postAttach() { removeBlock(); }

// ---------------------------------------------------------- block unroller

namespace internal_aggregate {

class BlockUnrollerImpl {
public:
    BlockUnrollerImpl(Block& block, const RefChain& refChain, GlobalTypePass& types,
                      const AggregateUnrollHandler& handler)
        : mBlock(&block), mUnroller(handler.createUnroller(block)), mNeedsUnroll(false), mFailed(false) {
        Context* ctx = block.getContext();
        mFailed = !internal::collectSignals(
            block, refChain, types, "UNAGG_INVALID_WIRE_TYPE", "UNAGG_INVALID_PORT_TYPE",
            [&](Wire& wire, const PureValueRef& type) {
                const AggregateTypeSpec spec(type, ctx);
                // An unreadable type is recorded too, but the false result below sets mFailed, and
                // unroll then leaves the block as it was.
                mWires.push_back({&wire, spec, mUnroller->originalWire(wire, spec)});
                if (spec.isAggregate()) mNeedsUnroll = true;
                return spec.valid();
            },
            [&](Port& port, const PureValueRef& type) {
                const AggregateTypeSpec spec(type, ctx);
                mPorts.push_back({MaybePort(port), spec, mUnroller->originalPort(port, spec)});
                if (spec.isAggregate()) mNeedsUnroll = true;
                return spec.valid();
            });
    }

    bool readyToUnroll() const { return mNeedsUnroll && !mFailed; }

    void unroll(GlobalTypePass&) {
        if (!readyToUnroll()) return;
        mNeedsUnroll = false;
        Context* ctx = mBlock->getContext();
        mUnroller->preAttach();
        // Inputs go before wires: when the block feeds itself, the new reader already sits on the
        // old wire when the second loop moves that wire's readers.
        for (PortEntry& entry : mPorts) {
            // Resolved again, and its wire read only now, because blocks unrolled since the
            // collection may have moved the input to another wire.
            Port* portPtr = entry.port.getPort();
            if (!FSDK_ASSERT(portPtr) || entry.mode == AggregateUnroller::AttachNone) continue;
            Wire& wire = portPtr->getWire();
            // A signal that is not split crosses in one call, as member 0 on its present wire.
            if (entry.mode != AggregateUnroller::AttachMembers || !entry.spec.isAggregate()) {
                mUnroller->attachPort(*portPtr, entry.spec, 0, wire);
                continue;
            }
            Block* unpack = createBlock(portPtr->getName(), "aunpack", A_AUNPACK_BLOCK);
            unpack->setParam(A_AUNPACK_PORT_IN.get(ctx), wire);
            for (std::size_t i = 0; i < entry.spec.size(); ++i) {
                // The output's name is the member number, so three members give wires 0, 1 and 2.
                Wire* member = Wire::create(*unpack, NumberValue::get(static_cast<int>(i), ctx));
                mUnroller->attachPort(*portPtr, entry.spec, static_cast<int>(i), *member);
            }
        }
        for (WireEntry& entry : mWires) {
            if (entry.mode == AggregateUnroller::AttachNone) continue;
            Wire& wire = *entry.wire;
            if (entry.mode != AggregateUnroller::AttachMembers || !entry.spec.isAggregate()) {
                // Copied first, since attachWire moves consumers off the very list these iterators
                // walk.
                std::vector<MaybePort> consumers(wire.port_begin(), wire.port_end());
                for (MaybePort& consumer : consumers) mUnroller->attachWire(wire, entry.spec, 0, consumer);
                continue;
            }
            Block* pack = createBlock(wire.getName(), "apack", A_APACK_BLOCK);
            for (std::size_t i = 0; i < entry.spec.size(); ++i) {
                MaybePort member(*pack, NumberValue::get(static_cast<int>(i), ctx));
                mUnroller->attachWire(wire, entry.spec, static_cast<int>(i), member);
            }
            // Done once the pack's inputs are attached. An unroller must not attach a member to
            // `wire` itself, or the pack would end up reading its own output.
            wire.replace(*Wire::create(*pack, A_APACK_WIRE_OUT.get(ctx)));
        }
        mUnroller->postAttach();
    }

private:
    struct PortEntry {
        MaybePort port;
        AggregateTypeSpec spec;
        AggregateUnroller::AttachMode mode;
    };
    struct WireEntry {
        Wire* wire;
        AggregateTypeSpec spec;
        AggregateUnroller::AttachMode mode;
    };

    // Named (block, port or wire, tag), so the blocks of distinct signals of
    // one block differ.
    Block* createBlock(const PureValueRef& signal, const char* tag, const StaticString& kind) const {
        Context* ctx = mBlock->getContext();
        Block* block = Block::create(mBlock->getModel(),
                                     PureTupleValue::get(mBlock->getName(), signal, StringValue::get(tag, ctx), ctx));
        block->setParam(A_BLOCK_TYPE.get(ctx), kind.get(ctx));
        return block;
    }

    Block* mBlock;
    // Shared because the cross-model run copies this object into its pending list, and the copy
    // needs the unroller that noted the names.
    std::shared_ptr<AggregateUnroller> mUnroller;
    bool mNeedsUnroll;
    bool mFailed;
    std::vector<PortEntry> mPorts;
    std::vector<WireEntry> mWires;
};

}  // namespace internal_aggregate

// ---------------------------------------------------------------- passes

const std::string UnrollAggregatePass::sName("UnrollAggregatePass");

Pass* UnrollAggregatePass::create() { return new UnrollAggregatePass; }

void UnrollAggregatePass::declare(PassDeclarations& declarations) { internal::declareTreeAndTypes(declarations); }

void UnrollAggregatePass::before(PassContext& context) { internal::freezeTypes(context); }

void UnrollAggregatePass::after(PassContext& context) { internal::thawTypes(context); }

void UnrollAggregatePass::apply(ModelPassContext& context) {
    internal::unrollModel<AggregateUnrollHandler, internal_aggregate::BlockUnrollerImpl, internal::NoBlockCheck>(
        context);
}

const std::string UnrollAggregateCrossModelPass::sName("UnrollAggregateCrossModelPass");

Pass* UnrollAggregateCrossModelPass::create() { return new UnrollAggregateCrossModelPass; }

void UnrollAggregateCrossModelPass::declare(PassDeclarations& declarations) {
    internal::declareTreeAndTypes(declarations);
}

// Types are not frozen here: the run has collected every block's types before the first block
// changes.
void UnrollAggregateCrossModelPass::apply(PassContext& context) {
    internal::unrollBoundaries<AggregateUnrollHandlerT<BoundaryAggregateUnroller>,
                               internal_aggregate::BlockUnrollerImpl, internal::NoBlockCheck>(context);
}

}  // namespace fsdk
