/*
 * Gives a rewrite its view of one block and the means to build replacements in the same model.
 * Lookups go through the block's ports and wires, and a failed one ends in refuse, which reports
 * it and clears the completeness flag. A rewrite therefore asks for everything first, tests
 * complete(), and only then adds blocks.
 */
#include "primblocks_network.h"

#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace internal {
namespace prim {

Network::Network(Block& block, GlobalTypePass& types, const RefChain& refChain)
    : mBlock(&block), mTypes(types), mRefChain(refChain), mComplete(true) {}

void Network::refuse(const Fault& fault) {
    // Nothing sets this back to true, so one failure among several lookups is enough, and later
    // successes do not hide it.
    mComplete = false;
    reportFault(*mBlock, fault);
}

Wire* Network::input(const PureValueRef& key) {
    Port* port = mBlock->getPort(key);
    if (!port) refuse(unconnectedInput(key));
    return port ? &port->getWire() : nullptr;
}

Wire* Network::output(const PureValueRef& name) {
    // Looks up an existing wire, whereas resultOf creates one on a made block.
    Wire* wire = mBlock->getWire(name);
    if (!wire) refuse(missingOutput(name));
    return wire;
}

NumTypeSpec Network::typeOf(const Wire& wire) const { return specOf(mTypes.getType(wire, mRefChain)); }

NumTypeSpec Network::typeOf(const PureValueRef& input) const {
    return specOf(mTypes.getType(mBlock->getPort(input), mRefChain));
}

void Network::reject(const PureValueRef& where, const NumTypeSpec& type) { refuse(unusableType(where, type)); }

Block& Network::add(const StaticString& kind) { return add(kind, mBlock->getName()); }

Block& Network::add(const StaticString& kind, const PureValueRef& name) {
    // Made in the block's own model, with the kind set before the caller sees the block.
    Block* made = Block::create(mBlock->getModel(), name);
    (*made)[A_BLOCK_TYPE] = kind;
    return *made;
}

Block& Network::add(const StaticString& kind, const std::string& name) {
    return add(kind, StringValue::get(name, current()));
}

PureValueRef Network::role(const char* role) const {
    return PureTupleValue::get(mBlock->getName(), StringValue::get(role, current()), current());
}

std::string Network::named(const std::string& suffix) const { return mBlock->getName()->toString() + suffix; }

Wire& resultOf(Block& block) { return *Wire::create(block, A_PRIM_WIRE_OUT); }

Block& bitSelect(Block& made, std::int64_t offset, const NumTypeSpec& field, Wire& source) {
    // Input 0 is the one bit selection reads from.
    made.setParam(number(0), source);
    made[A_BIT_SELECT_BIT_OFFSET] = integer(offset);
    made[A_BIT_SELECT_OUTPUT_TYPE] = valueOf(field);
    return made;
}

Block& constant(Block& made, const NumTypeSpec& type, const PureValueRef& value) {
    made[A_CONST_TYPE] = valueOf(type);
    made[A_CONST_VALUE] = value;
    return made;
}

}  // namespace prim
}  // namespace internal
}  // namespace fsdk
