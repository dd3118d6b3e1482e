/*
 * Replaces an IP block with vector signals by one whose ports and wires carry single elements, and
 * registers type and unroll handlers for six block kinds. The steps depend on each other:
 * originalWire and originalPort record the element counts, preAttach uses them to build the new
 * block's wires, and attachPort and attachWire then move the connections over. postAttach comes
 * last, since the steps before it still read the old block that it deletes. Both sides classify a
 * signal by its name alone.
 */
#include "fsdk/context.h"
#include "fsdk/design.h"
#include "fsdk/ipblocks.h"
#include "fsdk/log.h"
#include "passes/unrollsupport.h"

namespace fsdk {
namespace internal {

namespace {

// The class settles whether a signal's length is recorded as the data count and how its pieces are
// keyed. With four elements a Data signal gets the keys 0 to 3, a PairedData one (name, 0) to
// (name, 3).
enum class SignalClass {
    Data,        // elements keyed by number, setting the data count
    PairedData,  // elements keyed (name, k), setting the data count
    SetSelect,   // input: elements keyed (name, k), split with the data
    Auxiliary,   // input: elements keyed (name, k) by its own count
    Companion,   // output: elements keyed (name, k), split with the data
    Other,       // kept whole
};

bool isAnyOf(const PureValueRef& key, std::initializer_list<const StaticString*> names) {
    for (const StaticString* name : names)
        if (key == *name) return true;
    return false;
}

SignalClass classOfInput(const PureValueRef& key) {
    if (isAnyOf(key, {&A_CIC_PORT_DATA, &A_FIR_PORT_DATA, &A_SCALE_PORT_DATA, &A_CHANVIEW_PORT_DATA}))
        return SignalClass::Data;
    if (isAnyOf(key, {&A_MIXER_PORT_REAL, &A_MIXER_PORT_QUAD, &A_NCO_PORT_PHASE, &A_NCO_PORT_SYNC}))
        return SignalClass::PairedData;
    if (key == A_FIR_PORT_BANK) return SignalClass::SetSelect;
    if (isAnyOf(key, {&A_MIXER_PORT_SIN, &A_MIXER_PORT_COS})) return SignalClass::Auxiliary;
    return SignalClass::Other;
}

// One output per kind sets the count and the companions follow it. A companion of another length
// therefore asks attachWire for elements by the wrong count.
SignalClass classOfOutput(const PureValueRef& name) {
    if (isAnyOf(name, {&A_CIC_WIRE_DATA, &A_FIR_WIRE_DATA, &A_SCALE_WIRE_DATA})) return SignalClass::Data;
    if (isAnyOf(name, {&A_MIXER_WIRE_REAL, &A_NCO_WIRE_SIN})) return SignalClass::PairedData;
    if (isAnyOf(name, {&A_SCALE_WIRE_OVERFLOW, &A_MIXER_WIRE_QUAD, &A_NCO_WIRE_COS})) return SignalClass::Companion;
    return SignalClass::Other;
}

template <class Handler>
void registerIPBlock(Context* ctx, const StaticString& type) {
    BlockClass* blockClass = ctx->getBlockClass(type.get(ctx));
    blockClass->registerHandler<TypeInferHandler2>(new Handler);
    blockClass->registerHandler<VectorUnrollHandler>(new VectorUnrollHandlerT<IPVectorUnroller>);
}

}  // namespace

VectorUnroller::AttachMode IPVectorUnroller::originalWire(Wire& wire, const VectorDecorSpec& spec) {
    switch (classOfOutput(wire.getName())) {
        case SignalClass::Data:
        case SignalClass::PairedData:
            mDataWireLen = spec.vectorLength(0);
            return AttachOwnElements;
        case SignalClass::Companion:
            return AttachOwnElements;
        default:
            return AttachWhole;
    }
}

VectorUnroller::AttachMode IPVectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    switch (classOfInput(port.getName())) {
        case SignalClass::Data:
        case SignalClass::PairedData:
            mDataPortLen = spec.vectorLength(0);
            return AttachOwnElements;
        case SignalClass::SetSelect:
        case SignalClass::Auxiliary:
            mAuxPortLen = spec.vectorLength(0);
            return AttachOwnElements;
        default:
            return AttachWhole;
    }
}

void IPVectorUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mUnrollBlk = createBoundaryReplacement(*mBlock, "vunroll");
    for (const Wire& wire : *mBlock) {
        const SignalClass signalClass = classOfOutput(wire.getName());
        // A count of one or less is no split, so the wire keeps its own name. attachWire makes the
        // same test; the two must agree or it would look for wires that were not made here.
        if (signalClass == SignalClass::Other || mDataWireLen <= 1) {
            Wire::create(*mUnrollBlk, wire.getName());
            continue;
        }
        const PureValueRef prefix = signalClass == SignalClass::Data ? PureValueRef() : wire.getName();
        for (int k = 0; k < mDataWireLen; ++k) Wire::create(*mUnrollBlk, ipElementKey(prefix, k, ctx));
    }
}

// Only the first index enters the key. With index {2}, a numbered signal becomes element 2 and any
// other (key, 2); an unsplit signal or an empty index keeps the key as it is.
PureValueRef IPVectorUnroller::pieceKey(const PureValueRef& key, bool split, bool numbered,
                                        const std::vector<int>& index) const {
    if (!split || index.empty()) return key;
    return ipElementKey(numbered ? PureValueRef() : key, index[0], mBlock->getContext());
}

void IPVectorUnroller::reportMismatch(const char* side, const PureValueRef& key) const {
    log::error("IP_UNROLL_ELEMENT_MISMATCH",
               log::makeLogParams("block", mBlock->value()) % log::makeLogParams(side, key));
}

void IPVectorUnroller::attachPort(Port& port, const VectorDecorSpec&, const std::vector<int>& index, Wire& wire) {
    const PureValueRef key = port.getName();
    const SignalClass signalClass = classOfInput(key);
    bool split = false;
    // A set select goes by the data input's count, although originalPort stored its own length in
    // mAuxPortLen.
    if (signalClass == SignalClass::Data || signalClass == SignalClass::PairedData ||
        signalClass == SignalClass::SetSelect)
        split = mDataPortLen > 1;
    if (signalClass == SignalClass::Auxiliary) split = mAuxPortLen > 1;
    // A signal without a dimension of its own where its class is split (a
    // FIR set select beside a split data input) has no element to name: it
    // stays whole.
    if (split && index.empty()) reportMismatch("port", key);
    // The connection is made even after a reported mismatch, under the whole name, so the wire is
    // not lost.
    mUnrollBlk->setParam(pieceKey(key, split, signalClass == SignalClass::Data, index), wire);
}

void IPVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec&, const std::vector<int>& index,
                                  MaybePort& consumer) {
    const PureValueRef name = wire.getName();
    const SignalClass signalClass = classOfOutput(name);
    const bool split = signalClass != SignalClass::Other && mDataWireLen > 1;
    const PureValueRef target = pieceKey(name, split, signalClass == SignalClass::Data, index);
    Wire* piece = mUnrollBlk->getWire(target);
    if (!piece) {
        // Unsplit where the data are split, or beyond the data count: the
        // consumer keeps a wire, and the mismatch is told.
        reportMismatch("wire", target);
        // Created under the target key, so the next consumer of the same piece finds it above and
        // no second error is logged.
        piece = Wire::create(*mUnrollBlk, target);
    }
    consumer.setWire(*piece);
}

void IPVectorUnroller::postAttach() {
    // The name is copied out before the delete, and given to the new block only once the old one
    // no longer holds it.
    const PureValueRef name = mBlock->getName();
    delete mBlock;
    mBlock = nullptr;
    mUnrollBlk->setName(name);
}

}  // namespace internal

void registerIPBlocks(Context* ctx) {
    // Makes ctx the current context for as long as the registrations run.
    ContextMgr current(ctx);
    internal::registerIPBlock<internal::CICTypeHandler>(ctx, A_CIC_BLOCK);
    internal::registerIPBlock<internal::FIRTypeHandler>(ctx, A_FIR_BLOCK);
    internal::registerIPBlock<internal::ScaleTypeHandler>(ctx, A_SCALE_BLOCK);
    internal::registerIPBlock<internal::MixerTypeHandler>(ctx, A_MIXER_BLOCK);
    internal::registerIPBlock<internal::NCOTypeHandler>(ctx, A_NCO_BLOCK);
    internal::registerIPBlock<internal::ChanViewTypeHandler>(ctx, A_CHANVIEW_BLOCK);
}

}  // namespace fsdk
