// Helpers of the bus passes and handlers: the access mode of a bus block,
// the bus port keys of an interface, and the tagged goto and from blocks
// that carry a relocated bus block's other signals across models.
#pragma once

#include "fsdk/design.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {

// Which way the bus reaches a block or model, from its "busAccessMode".
struct BusAccess {
    bool read = false;
    bool write = false;
    bool any() const { return read || write; }
};
BusAccess busAccessOf(const Node& node);

// The unsigned integer type of the width, in the current Context.
PureValueRef unsignedType(int width);
// The value as an int, when it is a number.
bool numberOf(const ValueRefBase<const Value>& value, int& number);

// Whether the node's parameter holds the interned "true".
bool isTrueParam(const Node& node, const StaticString& key);
// Sets "busUsePipelinedReads" to A_TRUE or A_FALSE.
void setPipelinedReads(Node& node, const StaticString& value);

// The key of bus signal `role` (an A_CORRIDOR_MM_ signal identifier) on the
// interface: (role word, interface name).
PureValueRef busKey(const StaticString& role, const ValueRefBase<StringValue>& interfaceName);

// A block ("from", name) or ("goto", name) of the model carrying the bus tag.
Block* newBusFromBlock(Model& model, const PureValueRef& name, const PureValueRef& tag);
Block* newBusGotoBlock(Model& model, const PureValueRef& name, const PureValueRef& tag);

// Whether the port is fed by a constant block whose value is the number 0.
bool isConstZeroPort(const Port* port);

}  // namespace internal
}  // namespace fsdk
