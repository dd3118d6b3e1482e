// The unrollers of the core blocks: type pins keep pinning the pieces;
// vector concatenation, split and selection become pack and unpack blocks
// or plain connections.
#include <boost/format.hpp>

#include "fsdk/globals.h"
#include "fsdk/miscblocks.h"
#include "miscblockssupport.h"
#include "passes/unrollsupport.h"

namespace fsdk {
namespace internal {

namespace {

PureValueRef number(std::int64_t n, Context* ctx) { return NumberValue::fromInt64(n, 0, ctx); }

// A new block of the kind in the unrolled block's model, named by the
// pattern on the block's name ("%2%" the number, when given).
Block* createNamed(Block& block, const char* pattern, const StaticString& kind, int n = -1) {
    boost::format name(pattern);
    // With the error bits off, Boost.Format does not throw when the arguments and the placeholders
    // differ in number, as when a pattern uses %2% and no n is given.
    name.exceptions(boost::io::no_error_bits);
    name % nameText(block.getName());
    // The default of -1 means no number; 0 is a real one, used for the first input or output.
    if (n >= 0) name % n;
    Block* created = Block::create(block.getModel(), name.str());
    created->setParam(A_BLOCK_TYPE.get(block.getContext()), kind.get(block.getContext()));
    return created;
}

// The first position of numbered input k on a new pin: every input below
// takes its width, at least one position each.
template <class Width>
std::int64_t firstPosition(int k, std::size_t listed, Width width) {
    // With widths 4, 1 and 2, input 0 starts at 0, input 1 at 4 and input 2 at 5. An input at or
    // beyond listed was not recorded and counts as one position. The 64-bit sum leaves room for
    // many large widths.
    std::int64_t position = 0;
    for (int i = 0; i < k; ++i) position += static_cast<std::size_t>(i) < listed ? width(i) : 1;
    return position;
}

// Connects the new pin's input: a numbered input at its position plus the
// piece, any other under the tuple (key, piece...).
template <class Width>
void connectPin(Block& pin, const PureValueRef& key, std::size_t listed, Width width, std::int64_t piece,
                const PureTupleValue::Elements& pieceKey, Wire& wire) {
    Context* ctx = pin.getContext();
    int k;
    // For an input starting at position 4, piece 2 lands on input 6 of the new pin. The pieces of
    // one input thus stay together and do not meet those of the next.
    if (numberIndex(key, k)) {
        pin.setParam(number(firstPosition(k, listed, width) + piece, ctx), wire);
        return;
    }
    // A name has no position, so the piece becomes part of the key: port x with piece key 1, 2 is
    // connected under (x, 1, 2).
    PureTupleValue::Elements elements{key};
    elements.insert(elements.end(), pieceKey.begin(), pieceKey.end());
    pin.setParam(PureTupleValue::get(elements, ctx), wire);
}

const TupleValue* asTuple(const ValueRefBase<const Value>& value) {
    return dynamic_cast<const TupleValue*>(value.get_ptr());
}

// The element count is 64-bit but the stored counts are int; a larger count is held at INT32_MAX
// rather than wrapping to a negative width.
int saturatedCount(std::int64_t count) { return static_cast<int>(std::min<std::int64_t>(count, INT32_MAX)); }

}  // namespace

// ------------------------------------------------------------- type pins

TypePinVectorUnroller::TypePinVectorUnroller(Block& block) : mBlock(&block), mNewPin(nullptr) {}

// AttachNone matches the empty attachWire below: only the inputs of a type pin are carried over.
VectorUnroller::AttachMode TypePinVectorUnroller::originalWire(Wire&, const VectorDecorSpec&) { return AttachNone; }

// Records how many elements each numbered input has. attachPort needs the counts of the lower
// inputs to find where its own pieces start, so they must be complete before the first piece is
// attached.
VectorUnroller::AttachMode TypePinVectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    int k;
    if (numberIndex(port.getName(), k)) setEntry(mCounts, k, saturatedCount(spec.elementCount()));
    return AttachOwnElements;
}

// Builds the pin that will hold the pieces. Its pin type is the old one without vector dimensions,
// since each new input carries a single element.
void TypePinVectorUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mNewPin = createNamed(*mBlock, "%1%_vunroll", A_TYPE_PIN_BLOCK);
    const PureValueRef pinType(mBlock->getParam(A_TYPE_PIN_TYPE.get(ctx)));
    if (pinType.valid()) {
        PureValueRef base;
        const VectorDecorSpec decor(pinType, base, ctx);
        mNewPin->setParam(A_TYPE_PIN_TYPE.get(ctx), base);
    }
    if (const TupleValue* perInput = asTuple(mBlock->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)))) {
        PureTupleValue::Elements types;
        for (const ValueRefBase<Value>& element : *perInput) {
            PureValueRef base;
            const VectorDecorSpec decor(PureValueRef(element), base, ctx);
            if (!decor.valid()) continue;
            // Repeats the base once per element, because every element gets an input of its own:
            // an entry with 3 elements becomes three equal entries.
            for (std::int64_t i = 0; i < decor.elementCount(); ++i) types.push_back(base);
        }
        mNewPin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), PureTupleValue::get(types, ctx));
    }
}

void TypePinVectorUnroller::attachWire(Wire&, const VectorDecorSpec&, const std::vector<int>&, MaybePort&) {}

void TypePinVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                       Wire& wire) {
    Context* ctx = wire.getContext();
    PureTupleValue::Elements pieceKey;
    for (int i : index) pieceKey.push_back(NumberValue::get(i, ctx));
    // With mCounts {4, 3}, element 2 of input 1 goes to position 4 + 2 = 6. An entry of 0 still
    // takes one position, which is what the max is for.
    connectPin(
        *mNewPin, port.getName(), mCounts.size(), [this](int i) { return std::max(mCounts[i], 1); },
        spec.elementIndex(index), pieceKey, wire);
}

// Runs after the pieces are attached. The new pin stays in the model as the replacement; only the
// old block goes, and the pointer is cleared so that it cannot be used again.
void TypePinVectorUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

TypePinComplexUnroller::TypePinComplexUnroller(Block& block) : mBlock(&block), mNewPin(nullptr) {}

ComplexUnroller::AttachMode TypePinComplexUnroller::originalWire(Wire&, const ComplexDecorSpec&) { return AttachNone; }

ComplexUnroller::AttachMode TypePinComplexUnroller::originalPort(Port& port, const ComplexDecorSpec& spec) {
    int k;
    // Stores whether the input is complex, which decides if it takes two positions or one on the
    // new pin.
    if (numberIndex(port.getName(), k)) setEntry(mComplex, k, spec.isComplex());
    return AttachParts;
}

void TypePinComplexUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    mNewPin = createNamed(*mBlock, "%1%_cunroll", A_TYPE_PIN_BLOCK);
    const PureValueRef pinType(mBlock->getParam(A_TYPE_PIN_TYPE.get(ctx)));
    if (pinType.valid()) {
        PureValueRef real = pinType;
        const ComplexDecorSpec decor(pinType, real, ctx);
        mNewPin->setParam(A_TYPE_PIN_TYPE.get(ctx), real);
    }
    if (const TupleValue* perInput = asTuple(mBlock->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)))) {
        PureTupleValue::Elements types;
        for (const ValueRefBase<Value>& element : *perInput) {
            PureValueRef real(element);
            if (!real.valid()) continue;
            const ComplexDecorSpec decor(PureValueRef(element), real, ctx);
            types.push_back(real);
            // A complex entry is listed twice, once for the real and once for the imaginary part,
            // to match the two inputs it becomes.
            if (decor.isComplex()) types.push_back(real);
        }
        mNewPin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), PureTupleValue::get(types, ctx));
    }
}

void TypePinComplexUnroller::attachWire(Wire&, const ComplexDecorSpec&, bool, MaybePort&) {}

void TypePinComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    Context* ctx = wire.getContext();
    // The real part comes first. If inputs 0 and 1 are both complex, the imaginary part of input 1
    // lands at 2 + 1 = 3. Inputs with non-numeric names get "real" or "imag" added to their key
    // instead.
    connectPin(
        *mNewPin, port.getName(), mComplex.size(), [this](int i) { return mComplex[i] ? 2 : 1; }, imag ? 1 : 0,
        {StringValue::get(imag ? "imag" : "real", ctx)}, wire);
}

void TypePinComplexUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

TypePinAggregateUnroller::TypePinAggregateUnroller(Block& block) : mBlock(&block), mNewPin(nullptr) {}

AggregateUnroller::AttachMode TypePinAggregateUnroller::originalWire(Wire&, const AggregateTypeSpec&) {
    return AttachNone;
}

AggregateUnroller::AttachMode TypePinAggregateUnroller::originalPort(Port& port, const AggregateTypeSpec& spec) {
    int k;
    // The member count is the width of this input on the new pin; attachPort raises a count of 0
    // to one position.
    if (numberIndex(port.getName(), k)) setEntry(mCounts, k, static_cast<int>(spec.size()));
    return AttachMembers;
}

// Flattens the types into one per-input list: an aggregate entry is replaced by its members in
// order, and a valid plain entry is kept as it is. With entries (A, B) and C, the new list is A,
// B, C.
void TypePinAggregateUnroller::preAttach() {
    Context* ctx = mBlock->getContext();
    mNewPin = createNamed(*mBlock, "%1%_aunroll", A_TYPE_PIN_BLOCK);
    PureTupleValue::Elements types;
    auto addMembers = [&](const PureValueRef& type) {
        const AggregateTypeSpec spec(type, ctx);
        for (std::size_t i = 0; i < spec.size(); ++i) types.push_back(spec.at(i));
    };
    const PureValueRef pinType(mBlock->getParam(A_TYPE_PIN_TYPE.get(ctx)));
    if (pinType.valid()) {
        // The members become per-input types; a pin type no longer fits.
        addMembers(pinType);
    } else if (const TupleValue* perInput = asTuple(mBlock->getParam(A_TYPE_PIN_PORT_TYPES.get(ctx)))) {
        for (const ValueRefBase<Value>& element : *perInput) {
            const PureValueRef type(element);
            if (AggregateTypeSpec(type, ctx).isAggregate())
                addMembers(type);
            else if (type.valid())
                types.push_back(type);
        }
    } else {
        // With neither a pin type nor per-input types, the new pin gets no type parameter at all
        // and merely receives the connections.
        return;
    }
    mNewPin->setParam(A_TYPE_PIN_PORT_TYPES.get(ctx), PureTupleValue::get(types, ctx));
}

void TypePinAggregateUnroller::attachWire(Wire&, const AggregateTypeSpec&, int, MaybePort&) {}

void TypePinAggregateUnroller::attachPort(Port& port, const AggregateTypeSpec&, int member, Wire& wire) {
    Context* ctx = wire.getContext();
    // The member number serves as the piece: member 1 of input 1, after an input 0 with 3 members,
    // goes to position 3 + 1 = 4.
    connectPin(
        *mNewPin, port.getName(), mCounts.size(), [this](int i) { return std::max(mCounts[i], 1); }, member,
        {NumberValue::get(member, ctx)}, wire);
}

void TypePinAggregateUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

// --------------------------------------------------------- concatenation

VecConcatUnroller::VecConcatUnroller(Block& block) : mBlock(&block), mPack(nullptr), mPackOut(nullptr) {}

// The output is handed over whole, as the new pack block already yields the complete vector.
VectorUnroller::AttachMode VecConcatUnroller::originalWire(Wire&, const VectorDecorSpec&) { return AttachWhole; }

// Keeps the signals whole and only notes each input's length, from which preAttach decides whether
// an unpack block is needed.
VectorUnroller::AttachMode VecConcatUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    int k;
    if (numberIndex(port.getName(), k)) setEntry(mLengths, k, spec.vectorLengthRev(0));
    return AttachWhole;
}

// Builds one pack block for the output and an unpack block for each input of two or more elements.
// For lengths 3, 1 and 2, pack inputs 0 to 2 come from the first unpack, 3 is left open for the
// single element, and 4 and 5 come from the second unpack.
void VecConcatUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mPack = createNamed(*mBlock, "%1%_vp", A_VPACK_BLOCK);
    mPackOut = Wire::create(*mPack, A_VPACK_WIRE_OUT.get(ctx));
    // A null entry marks an input that feeds the pack block directly; attachPort tells the two
    // cases apart by it.
    mUnpacks.assign(mLengths.size(), nullptr);
    int j = 0;
    for (std::size_t i = 0; i < mLengths.size(); ++i) {
        if (mLengths[i] < 2) {
            ++j;  // fed by its input directly
            continue;
        }
        mUnpacks[i] = createNamed(*mBlock, "%1%_vup%2%", A_VUNPACK_BLOCK, static_cast<int>(i));
        // j runs on across all inputs while l starts again at 0 for each unpack block, which joins
        // the local element numbers to positions in the whole vector.
        for (int l = 0; l < mLengths[i]; ++l, ++j)
            mPack->setParam(NumberValue::get(j, ctx), *Wire::create(*mUnpacks[i], NumberValue::get(l, ctx)));
    }
}

void VecConcatUnroller::attachWire(Wire&, const VectorDecorSpec&, const std::vector<int>&, MaybePort& consumer) {
    consumer.setWire(*mPackOut);
}

void VecConcatUnroller::attachPort(Port& port, const VectorDecorSpec&, const std::vector<int>&, Wire& wire) {
    Context* ctx = wire.getContext();
    int k;
    // Ports without a number, or beyond the recorded lengths, are not connected to the new blocks.
    // The check also guards the index into mUnpacks.
    if (!numberIndex(port.getName(), k) || static_cast<std::size_t>(k) >= mLengths.size()) return;
    if (mUnpacks[k]) {
        mUnpacks[k]->setParam(A_VUNPACK_PORT_IN.get(ctx), wire);
        return;
    }
    // Must give the position that preAttach left open. There an input shorter than 2 advances j by
    // one, hence the minimum width of 1 here. With lengths 3, 1 and 2, input 1 gets position 3.
    const std::int64_t position = firstPosition(k, mLengths.size(), [this](int i) { return std::max(mLengths[i], 1); });
    mPack->setParam(number(position, ctx), wire);
}

void VecConcatUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

// ----------------------------------------------------------------- split

VecSplitUnroller::VecSplitUnroller(Block& block) : mBlock(&block), mUnpack(nullptr) {}

VectorUnroller::AttachMode VecSplitUnroller::originalWire(Wire& wire, const VectorDecorSpec& spec) {
    int k;
    // The output lengths alone fix how the elements are shared out; the input's length is not
    // recorded.
    if (numberIndex(wire.getName(), k)) setEntry(mLengths, k, spec.vectorLengthRev(0));
    return AttachWhole;
}

VectorUnroller::AttachMode VecSplitUnroller::originalPort(Port&, const VectorDecorSpec&) { return AttachWhole; }

// The mirror image of concatenation: one unpack block for the input and a pack block for each
// output of two or more elements. For lengths 2 and 1, unpack wires 0 and 1 feed a pack block, and
// wire 2 replaces the second output directly.
void VecSplitUnroller::preAttach(const VectorDecorSpec&) {
    Context* ctx = mBlock->getContext();
    mUnpack = createNamed(*mBlock, "%1%_vup", A_VUNPACK_BLOCK);
    mReplacements.assign(mLengths.size(), nullptr);
    int j = 0;
    for (std::size_t i = 0; i < mLengths.size(); ++i) {
        if (mLengths[i] < 2) {
            // j advances here and in the pack loop alike, so each element of the input is used
            // once and in order.
            mReplacements[i] = Wire::create(*mUnpack, NumberValue::get(j++, ctx));
            continue;
        }
        Block* pack = createNamed(*mBlock, "%1%_vp%2%", A_VPACK_BLOCK, static_cast<int>(i));
        mReplacements[i] = Wire::create(*pack, A_VPACK_WIRE_OUT.get(ctx));
        for (int l = 0; l < mLengths[i]; ++l)
            pack->setParam(NumberValue::get(l, ctx), *Wire::create(*mUnpack, NumberValue::get(j++, ctx)));
    }
}

void VecSplitUnroller::attachWire(Wire& wire, const VectorDecorSpec&, const std::vector<int>&, MaybePort& consumer) {
    int k;
    // Every entry of mReplacements was filled in preAttach, so after the range check the pointer
    // is valid. A consumer of any other wire is left as it is.
    if (numberIndex(wire.getName(), k) && static_cast<std::size_t>(k) < mReplacements.size())
        consumer.setWire(*mReplacements[k]);
}

void VecSplitUnroller::attachPort(Port& port, const VectorDecorSpec&, const std::vector<int>&, Wire& wire) {
    Context* ctx = wire.getContext();
    if (port.getName() == A_VSPLIT_PORT_IN.get(ctx)) mUnpack->setParam(A_VUNPACK_PORT_IN.get(ctx), wire);
}

void VecSplitUnroller::postAttach() {
    delete mBlock;
    mBlock = nullptr;
}

// -------------------------------------------------------------- selector

VecSelectorUnroller::VecSelectorUnroller(Block& block) : mBlock(&block), mSelectionSize(0) {
    // Without a pure tuple in the parameter the size stays 0, and attachWire then picks index 0 in
    // each input dimension.
    mSelection = valueAs<PureTupleValue>(block.getParam(A_VSELECTOR_INDICIES.get(block.getContext())));
    if (mSelection.valid()) mSelectionSize = mSelection->size();
}

VectorUnroller::AttachMode VecSelectorUnroller::originalWire(Wire& wire, const VectorDecorSpec&) {
    return wire.getName() == A_VSELECTOR_WIRE_OUT.get(wire.getContext()) ? AttachOwnElements : AttachNone;
}

// Keeps the input's shape and makes one empty slot per element. attachPort fills the slots, and
// one that stays null later means that no wire was attached. The max turns a negative element
// count into an empty table.
VectorUnroller::AttachMode VecSelectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    if (port.getName() != A_VSELECTOR_PORT_IN.get(mBlock->getContext())) return AttachNone;
    mInput = spec;
    mElements.assign(static_cast<std::size_t>(std::max<std::int64_t>(spec.elementCount(), 0)), nullptr);
    return AttachOwnElements;
}

// No block is created: a selection only rewires its consumers to the chosen input elements.
void VecSelectorUnroller::preAttach(const VectorDecorSpec&) {}

void VecSelectorUnroller::attachPort(Port&, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) {
    const std::int64_t n = spec.elementIndex(index);
    if (n >= 0 && static_cast<std::uint64_t>(n) < mElements.size()) mElements[static_cast<std::size_t>(n)] = &wire;
}

void VecSelectorUnroller::attachWire(Wire&, const VectorDecorSpec&, const std::vector<int>& index,
                                     MaybePort& consumer) {
    // Dimensions the output dropped (a single selected index) take their
    // first selected index.
    std::vector<int> source(mInput.vectorDepth(), 0);
    bool inside = true;
    // Translates an output index into an input index, dimension by dimension. With selection ((0,
    // 2), (1)) and output index {1}, dimension 0 takes entry 1 of its list, which is 2. Dimension
    // 1 has no output index and takes its first entry, so the source is {2, 1}.
    for (std::size_t i = 0; i < source.size() && i < mSelectionSize; ++i) {
        const PureTupleValue* indexes = dynamic_cast<const PureTupleValue*>(mSelection->at(i).get_ptr());
        // Without an index list for this dimension, the source index stays 0.
        if (!indexes) continue;
        const std::size_t position = i < index.size() ? static_cast<std::size_t>(std::max(index[i], 0)) : 0;
        if (const NumberValue* selected = dynamic_cast<const NumberValue*>(indexes->maybeAt(position).get_ptr()))
            source[i] = selected->toInt();
        // An index beyond its dimension selects nothing, not a neighbour.
        inside = inside && source[i] >= 0 && source[i] < mInput.vectorLength(i);
    }
    // Only the element number is stored, with -1 for a selection outside the input. The wire is
    // looked up in postAttach, so it does not matter whether the input elements are attached
    // before or after the consumers.
    mPending.emplace_back(inside ? mInput.elementIndex(source) : -1, consumer);
}

// Connects the waiting consumers now that the table of input wires is complete. Several consumers
// may share one element, as when a selection names the same index twice.
void VecSelectorUnroller::postAttach() {
    for (const auto& pending : mPending) {
        const std::int64_t n = pending.first;
        // An element outside the input, or never attached, cuts the consumer.
        const bool inside = n >= 0 && static_cast<std::uint64_t>(n) < mElements.size();
        pending.second.setWire(inside ? mElements[static_cast<std::size_t>(n)] : nullptr);
    }
    // The old block goes last, after its consumers have been moved to the input wires.
    delete mBlock;
    mBlock = nullptr;
}

}  // namespace internal
}  // namespace fsdk
