// Vector unrolling of the primitive kinds that are not copied per element:
// reductions and scalar products become one block with an input per
// element, a loop counts against one limit per element, a demultiplexer is
// shared out over lanes, and a table is made scalar, with a table of its
// own for each element, before it is copied.
#include <algorithm>

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_unroll.h"

namespace fsdk {
namespace internal {

using prim::integer;
using prim::numberKey;

namespace {

// The block's wire of that name, made when missing.
Wire& wireOf(Block& block, const PureValueRef& name) {
    Wire* wire = block.getWire(name);
    return wire ? *wire : *Wire::create(block, name);
}

}  // namespace

void copySettings(const Block& from, Block& to) {
    for (auto it = from.param_begin(); it != from.param_end(); ++it)
        if (!dynamic_cast<const NodeValue*>(it->second.get_ptr())) to.setParam(it->first, it->second);
}

// -------------------------------------------------------- reductions

PrimReduceVectorUnroller::PrimReduceVectorUnroller(Block& block) : mBlock(&block), mNewBlock(nullptr) {}

VectorUnroller::AttachMode PrimReduceVectorUnroller::originalWire(Wire&, const VectorDecorSpec&) { return AttachWhole; }

VectorUnroller::AttachMode PrimReduceVectorUnroller::originalPort(Port&, const VectorDecorSpec&) {
    return AttachOwnElements;
}

void PrimReduceVectorUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mNewBlock = Block::create(mBlock->getModel(), mBlock->getName()->toString() + "_vunroll");
    copySettings(*mBlock, *mNewBlock);
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const ValueRefBase<Value> kind = mNewBlock->getParam(typeKey);
    if (kind == A_ADD_REDUCE_BLOCK) mNewBlock->setParam(typeKey, A_ADD_BLOCK.get(ctx));
    if (kind == A_BIT_JOIN_REDUCE_BLOCK) mNewBlock->setParam(typeKey, A_BIT_JOIN_BLOCK.get(ctx));
}

void PrimReduceVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec&, const std::vector<int>&,
                                          MaybePort& consumer) {
    consumer.setWire(wireOf(*mNewBlock, wire.getName()));
}

void PrimReduceVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                          Wire& wire) {
    int n;
    if (!numberKey(port.getName(), n) || n != 0) return;
    mNewBlock->setParam(integer(spec.elementIndex(index)), wire);
}

void PrimReduceVectorUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

VectorUnroller::AttachMode ScalarProductVectorUnroller::originalPort(Port&, const VectorDecorSpec&) {
    return AttachUnrollElements;
}

void ScalarProductVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                             Wire& wire) {
    int n;
    if (!numberKey(port.getName(), n) || (n != 0 && n != 1)) return;
    mNewBlock->setParam(integer(2 * spec.elementIndex(index) + n), wire);
}

// -------------------------------------------------------------- loop

namespace {

bool isPerLimit(const PureValueRef& wireName) {
    return wireName == A_LOOP_WIRE_VALUE || wireName == A_LOOP_WIRE_FIRST_ITER || wireName == A_LOOP_WIRE_LAST_ITER;
}

// The key of element k of a per-limit signal: (key, k). Elements are told
// apart by their flat number, so a limit of several levels gives each
// element a limit of its own rather than folding elements onto one input.
PureValueRef perLimitKey(const PureValueRef& key, const VectorDecorSpec& spec, const std::vector<int>& index,
                         Context* ctx) {
    return PureTupleValue::get(key, integer(spec.elementIndex(index)), ctx);
}

}  // namespace

LoopVecUnroller::LoopVecUnroller(Block& block) : mBlock(&block), mNewBlock(nullptr) {}

VectorUnroller::AttachMode LoopVecUnroller::originalWire(Wire& wire, const VectorDecorSpec&) {
    return isPerLimit(wire.getName()) ? AttachOwnElements : AttachWhole;
}

VectorUnroller::AttachMode LoopVecUnroller::originalPort(Port& port, const VectorDecorSpec&) {
    return port.getName() == A_LOOP_PORT_LIMIT ? AttachOwnElements : AttachWhole;
}

void LoopVecUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mNewBlock = Block::create(mBlock->getModel(),
                              PureTupleValue::get(mBlock->getName(), StringValue::get("vunroll", ctx), ctx));
    copySettings(*mBlock, *mNewBlock);
}

void LoopVecUnroller::attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                                 MaybePort& consumer) {
    const PureValueRef name = wire.getName();
    consumer.setWire(wireOf(*mNewBlock, isPerLimit(name) ? perLimitKey(name, spec, index, wire.getContext()) : name));
}

void LoopVecUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) {
    const PureValueRef key = port.getName();
    mNewBlock->setParam(key == A_LOOP_PORT_LIMIT ? perLimitKey(key, spec, index, wire.getContext()) : key, wire);
}

void LoopVecUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

// --------------------------------------------------- demultiplexer

DemuxVectorUnroller::DemuxVectorUnroller(Block& block)
    : mBlock(&block), mLaneCount(0), mChannelCount(0), mChannelsPerLane(0) {
    const NumberValue* count =
        dynamic_cast<const NumberValue*>(block.getParam(A_DEMUX_CHANNEL_COUNT.get(block.getContext())).get_ptr());
    mChannelCount = count ? count->toInt() : 0;
}

bool DemuxVectorUnroller::sharable() const { return mChannelCount >= 1 && mLaneCount >= 1; }

VectorUnroller::AttachMode DemuxVectorUnroller::originalWire(Wire&, const VectorDecorSpec&) { return AttachWhole; }

VectorUnroller::AttachMode DemuxVectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    if (port.getName() != A_DEMUX_PORT_DATA) return AttachWhole;
    mLaneCount = spec.elementCount();
    // A block that cannot be shared out keeps its data input whole.
    return sharable() ? AttachOwnElements : AttachWhole;
}

void DemuxVectorUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    if (!sharable()) {
        // No channels to share out, or no lanes to share them over: no lane
        // is made, so every attach leaves the block as it is.
        log::error("UNVEC_DEMUX_WITHOUT_LANES",
                   log::makeLogParams("block", mBlock->value()) %
                       log::makeLogParams("channelCount", mBlock->getParam(A_DEMUX_CHANNEL_COUNT.get(ctx))) %
                       log::makeLogParams("laneCount", mLaneCount));
        return;
    }
    mChannelsPerLane = (mChannelCount + mLaneCount - 1) / mLaneCount;
    mLanes.assign(static_cast<std::size_t>(mLaneCount), nullptr);
    for (Wire& wire : *mBlock) {
        int o;
        if (!numberKey(wire.getName(), o) || o < 0) continue;
        const std::int64_t lane = o / mChannelsPerLane;
        if (lane >= mLaneCount) continue;
        Block*& block = mLanes[static_cast<std::size_t>(lane)];
        if (!block) {
            block = Block::create(
                mBlock->getModel(),
                PureTupleValue::get(mBlock->getName(), StringValue::get("vunroll", ctx), integer(lane), ctx));
            (*block)[A_BLOCK_TYPE.get(ctx)] = A_DEMUX_BLOCK.get(ctx);
        }
        Wire::create(*block, integer(o % mChannelsPerLane));
    }
}

Block* DemuxVectorUnroller::laneOf(std::int64_t o) const {
    if (o < 0 || mChannelsPerLane < 1) return nullptr;
    const std::int64_t lane = o / mChannelsPerLane;
    return lane < static_cast<std::int64_t>(mLanes.size()) ? mLanes[static_cast<std::size_t>(lane)] : nullptr;
}

void DemuxVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec&, const std::vector<int>&, MaybePort& consumer) {
    int o;
    if (!numberKey(wire.getName(), o)) return;
    if (Block* lane = laneOf(o)) consumer.setWire(lane->getWire(integer(o % mChannelsPerLane)));
}

void DemuxVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                     Wire& wire) {
    if (port.getName() != A_DEMUX_PORT_DATA) {
        for (Block* lane : mLanes)
            if (lane) lane->setParam(port.getName(), wire);
        return;
    }
    const std::int64_t k = spec.elementIndex(index);
    if (k >= 0 && k < static_cast<std::int64_t>(mLanes.size()) && mLanes[static_cast<std::size_t>(k)])
        mLanes[static_cast<std::size_t>(k)]->setParam(A_DEMUX_PORT_DATA.get(wire.getContext()), wire);
}

void DemuxVectorUnroller::postAttach() {
    if (!sharable()) return;
    delete mBlock;
    mBlock = nullptr;
}

// -------------------------------------------------------------- table

namespace {

// The value as a rolled vector (its tag and at least one element), or null.
const TupleValue* asRolled(const ValueRefBase<Value>& value, Context* ctx) {
    const TupleValue* rolled = dynamic_cast<const TupleValue*>(value.get_ptr());
    return rolled && rolled->size() >= 2 && rolled->at(0) == A_VECTOR_ROLL_TAG.get(ctx) ? rolled : nullptr;
}

// Entry `k` of a rolled vector, its last one when it has too few; a value
// that is not rolled is every element's.
ValueRefBase<Value> elementOfRolled(const ValueRefBase<Value>& value, std::size_t k, Context* ctx) {
    const TupleValue* rolled = asRolled(value, ctx);
    return rolled ? rolled->at(std::min(k + 1, rolled->size() - 1)) : value;
}

// A table whose entries are rolled vectors as a rolled vector of tables,
// one per element and level by level, which the per-element copying splits
// into a table of scalar entries for each copy. A table of scalar entries
// serves every element as it is.
ValueRefBase<Value> tablePerElement(const ValueRefBase<Value>& contents, Context* ctx) {
    const TupleValue* table = dynamic_cast<const TupleValue*>(contents.get_ptr());
    if (!table || table->size() == 0) return contents;
    const TupleValue* first = asRolled(table->at(0), ctx);
    if (!first) return contents;
    PureTupleValue::Elements tables{A_VECTOR_ROLL_TAG.get(ctx)};
    for (std::size_t k = 0; k + 1 < first->size(); ++k) {
        PureTupleValue::Elements column;
        for (std::size_t a = 0; a < table->size(); ++a) column.push_back(elementOfRolled(table->at(a), k, ctx));
        tables.push_back(tablePerElement(PureTupleValue::get(column, ctx), ctx));
    }
    return PureTupleValue::get(tables, ctx);
}

}  // namespace

void LUTVectorUnroller::preAttachExtended(const VectorDecorSpec& shape, GlobalTypePass& types,
                                          const std::vector<const Block*>& refChain) {
    Context* ctx = mBlock->getContext();
    NumTypeSpec element(types.getType(mBlock->getWire(A_PRIM_WIRE_OUT.get(ctx)), refChain), ctx);
    element.stripVectors();
    // An untyped output leaves the table's own setting to the copies.
    if (element.valid()) (*mBlock)[A_LUT_TYPE.get(ctx)] = element.toValue(ctx);
    const PureValueRef data = A_LUT_DATA.get(ctx);
    if (const ValueRefBase<Value> contents = mBlock->getParam(data); contents.valid())
        mBlock->setParam(data, tablePerElement(contents, ctx));
    preAttach(shape);
}

}  // namespace internal
}  // namespace fsdk
