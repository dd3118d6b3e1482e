// Unrolling at the boundaries of a primitive subsystem: one new boundary
// block on which every scalar part of a numbered signal has a number of its
// own, in order; named signals keep their keys.
#include "fsdk/globals.h"
#include "primblocks_support.h"
#include "primblocks_unroll.h"

namespace fsdk {
namespace internal {

using prim::integer;
using prim::numberKey;

// ------------------------------------------------------------ numbering

bool BoundaryRenumbering::Numbering::record(const PureValueRef& key, std::int64_t count) {
    int n;
    // A key that is no number, or a negative one, is not recorded, and the false return tells the
    // caller that the signal keeps its own key.
    if (!numberKey(key, n) || n < 0) return false;
    // Recording the same number again replaces its count; it does not add to it.
    places[n] = count;
    return true;
}

// Turns the recorded counts into starting numbers. Counts of 1, 3 and 2 for the numbers 0, 1 and 2
// give the offsets 0, 1 and 4. The running sum is right only if places is walked in ascending
// number order, and counts recorded after this call have no effect on the offsets until it runs
// again.
void BoundaryRenumbering::Numbering::finish() {
    // Every number below n takes one place, and a recorded one its count.
    std::int64_t extra = 0;
    offsets.clear();
    for (const auto& entry : places) {
        offsets[entry.first] = entry.first + extra;
        // A signal already owns the place of its own number, so only the places beyond the first
        // push later numbers up. A count of 0 still holds one place: the maximum keeps extra from
        // shrinking and two signals from sharing a number.
        extra += std::max<std::int64_t>(entry.second, 1) - 1;
    }
}

// Gives the new number of one scalar part, the signal's offset plus the part. With offset 4, part
// 1 becomes number 5. On false the output argument is left unset, so callers must fall back to the
// key and not read it. The part is not checked against the recorded count.
bool BoundaryRenumbering::Numbering::position(const PureValueRef& key, std::int64_t part, std::int64_t& number) const {
    int n;
    if (!numberKey(key, n) || n < 0) return false;
    // Numbers are recorded before the replacement is built.
    const auto offset = offsets.find(n);
    if (!FSDK_ASSERT(offset != offsets.end())) return false;
    number = offset->second + part;
    return true;
}

BoundaryRenumbering::BoundaryRenumbering(Block& block) : mBlock(&block), mNewBlock(nullptr) {}

// The result says whether the port is numbered; the unrollers below choose their attach mode from
// it, so recording and mode cannot disagree.
bool BoundaryRenumbering::recordPort(const PureValueRef& key, std::int64_t places) {
    return mPorts.record(key, places);
}

bool BoundaryRenumbering::recordWire(const PureValueRef& key, std::int64_t places) {
    return mWires.record(key, places);
}

// Has to run after the last record call and before the first attach call, because it fixes the
// offsets that both attach methods look up. Only wires are created here; ports appear on the new
// block one at a time as attachPort sets them.
void BoundaryRenumbering::build(const char* suffix) {
    mNewBlock = Block::create(mBlock->getModel(), mBlock->getName()->toString() + suffix);
    copySettings(*mBlock, *mNewBlock);
    // The offsets must exist before the loop below, which indexes mWires.offsets. A wire at offset
    // 3 with a count of 2 becomes the wires 3 and 4.
    mPorts.finish();
    mWires.finish();
    // A number missing from the old block's numbering gets no wire, but the
    // wires after it keep the numbers of their ports.
    for (const auto& entry : mWires.places)
        for (std::int64_t part = 0; part < entry.second; ++part)
            Wire::create(*mNewBlock, integer(mWires.offsets[entry.first] + part));
}

// A numbered port is set under its new number. For a named port the part is ignored and the source
// goes in under the old key, so a second part would address the same key again.
void BoundaryRenumbering::attachPort(const PureValueRef& key, std::int64_t part, Wire& source) {
    std::int64_t number;
    mNewBlock->setParam(mPorts.position(key, part, number) ? integer(number) : key, source);
}

// Connects a consumer to the new block's counterpart of an old wire. It is called per consumer and
// part, so it must cope with a counterpart that already exists.
void BoundaryRenumbering::attachWire(const Wire& wire, std::int64_t part, MaybePort& consumer) {
    std::int64_t number;
    Wire* wirePtr = nullptr;
    if (mWires.position(wire.getName(), part, number)) {
        // Made by build from the same numbering.
        wirePtr = mNewBlock->getWire(integer(number));
        if (!FSDK_ASSERT(wirePtr)) return;
    } else {
        // Named wires are not made by build. The first consumer creates the wire and later ones
        // find it here, which keeps one wire per name.
        wirePtr = mNewBlock->getWire(wire.getName());
        if (!wirePtr) wirePtr = Wire::create(*mNewBlock, wire.getName());
    }
    // Parameters of the old wire are carried over to the counterpart, so with several parts every
    // one that gets a consumer receives the same settings.
    for (auto it = wire.param_begin(); it != wire.param_end(); ++it) wirePtr->setParam(it->first, it->second);
    consumer.setWire(*wirePtr);
}

// Comes last: build takes the model, the name and the settings from the old block. The new block
// is not touched and stays as the replacement.
void BoundaryRenumbering::removeBlock() {
    delete mBlock;
    mBlock = nullptr;
}

// --------------------------------------------------------------- vectors

PrimBoundaryVectorUnroller::PrimBoundaryVectorUnroller(Block& block) : mNumbering(block) {}

// A numbered wire reserves one place per vector element and is attached element by element, while
// a named wire is attached whole. The port version below follows the same rule with a numbering of
// its own.
VectorUnroller::AttachMode PrimBoundaryVectorUnroller::originalWire(Wire& wire, const VectorDecorSpec& spec) {
    return mNumbering.recordWire(wire.getName(), spec.elementCount()) ? AttachOwnElements : AttachWhole;
}

VectorUnroller::AttachMode PrimBoundaryVectorUnroller::originalPort(Port& port, const VectorDecorSpec& spec) {
    return mNumbering.recordPort(port.getName(), spec.elementCount()) ? AttachOwnElements : AttachWhole;
}

// The spec is not needed, since the element counts were already recorded signal by signal.
void PrimBoundaryVectorUnroller::preAttach(const VectorDecorSpec&) { mNumbering.build("_vunroll"); }

void PrimBoundaryVectorUnroller::attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                                            MaybePort& consumer) {
    // elementIndex flattens the index into a single part number, which is added to the wire's
    // offset.
    mNumbering.attachWire(wire, spec.elementIndex(index), consumer);
}

void PrimBoundaryVectorUnroller::attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index,
                                            Wire& wire) {
    mNumbering.attachPort(port.getName(), spec.elementIndex(index), wire);
}

void PrimBoundaryVectorUnroller::postAttach() { mNumbering.removeBlock(); }

// ---------------------------------------------------------- complex

PrimBoundaryComplexUnroller::PrimBoundaryComplexUnroller(Block& block) : mNumbering(block) {}

// A complex signal takes two places, real first and then imaginary, and a real one takes one. With
// signals 0 complex, 1 real and 2 complex, the parts are numbered 0 and 1, then 2, then 3 and 4.
ComplexUnroller::AttachMode PrimBoundaryComplexUnroller::originalWire(Wire& wire, const ComplexDecorSpec& spec) {
    return mNumbering.recordWire(wire.getName(), spec.isComplex() ? 2 : 1) ? AttachParts : AttachWhole;
}

ComplexUnroller::AttachMode PrimBoundaryComplexUnroller::originalPort(Port& port, const ComplexDecorSpec& spec) {
    return mNumbering.recordPort(port.getName(), spec.isComplex() ? 2 : 1) ? AttachParts : AttachWhole;
}

void PrimBoundaryComplexUnroller::preAttach() { mNumbering.build("_cunroll"); }

// The parts 0 and 1 used here must match the two places recorded for a complex signal; a real
// signal has only part 0.
void PrimBoundaryComplexUnroller::attachWire(Wire& wire, const ComplexDecorSpec&, bool imag, MaybePort& consumer) {
    mNumbering.attachWire(wire, imag ? 1 : 0, consumer);
}

void PrimBoundaryComplexUnroller::attachPort(Port& port, const ComplexDecorSpec&, bool imag, Wire& wire) {
    mNumbering.attachPort(port.getName(), imag ? 1 : 0, wire);
}

void PrimBoundaryComplexUnroller::postAttach() { mNumbering.removeBlock(); }

// --------------------------------------------------------- aggregates

namespace {

// A signal that is no aggregate counts one member.
std::int64_t memberCount(const AggregateTypeSpec& spec) {
    // The count of 1 for other types keeps a plain numbered signal in the numbering, so that it
    // still moves up behind the aggregates before it.
    return spec.isAggregate() ? static_cast<std::int64_t>(spec.size()) : 1;
}

}  // namespace

PrimBoundaryAggregateUnroller::PrimBoundaryAggregateUnroller(Block& block) : mNumbering(block) {}

// Members of a numbered aggregate become consecutive numbers: an aggregate of three members at
// offset 2 takes 2, 3 and 4.
AggregateUnroller::AttachMode PrimBoundaryAggregateUnroller::originalWire(Wire& wire, const AggregateTypeSpec& spec) {
    return mNumbering.recordWire(wire.getName(), memberCount(spec)) ? AttachMembers : AttachWhole;
}

AggregateUnroller::AttachMode PrimBoundaryAggregateUnroller::originalPort(Port& port, const AggregateTypeSpec& spec) {
    return mNumbering.recordPort(port.getName(), memberCount(spec)) ? AttachMembers : AttachWhole;
}

void PrimBoundaryAggregateUnroller::preAttach() { mNumbering.build("_aunroll"); }

// The member index serves directly as the part, so it must lie below the size recorded for the
// wire.
void PrimBoundaryAggregateUnroller::attachWire(Wire& wire, const AggregateTypeSpec&, int member, MaybePort& consumer) {
    mNumbering.attachWire(wire, member, consumer);
}

void PrimBoundaryAggregateUnroller::attachPort(Port& port, const AggregateTypeSpec&, int member, Wire& wire) {
    mNumbering.attachPort(port.getName(), member, wire);
}

void PrimBoundaryAggregateUnroller::postAttach() { mNumbering.removeBlock(); }

}  // namespace internal
}  // namespace fsdk
