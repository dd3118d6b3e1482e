/*
 * Reads and writes the bus parameters of nodes and builds the keys and types that the bus passes
 * share. Absent or unfamiliar parameter values give a plain negative answer and not an error.
 */
#include "bus/bussupport.h"

#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/globals.h"

namespace fsdk {
namespace internal {

PureValueRef unsignedType(int width) { return NumTypeSpec::ufixed(width, 0).toValue(ContextMgr::get()); }

// On false, `number` keeps its old value, so a caller can preset a default.
bool numberOf(const ValueRefBase<const Value>& value, int& number) {
    const ValueRefBase<const NumberValue> n = valueAs<const NumberValue>(value);
    if (!n.valid()) return false;
    number = n->toInt();
    return true;
}

BusAccess busAccessOf(const Node& node) {
    const ValueRefBase<const Value> mode = node.getParam(A_BUS_ACCESS_MODE.get(node.getContext()));
    BusAccess access;
    // busAccessReadWrite satisfies both tests; an absent mode satisfies neither, leaving any()
    // false.
    access.read = mode == A_BUS_ACCESS_READ || mode == A_BUS_ACCESS_READ_WRITE;
    access.write = mode == A_BUS_ACCESS_WRITE || mode == A_BUS_ACCESS_READ_WRITE;
    return access;
}

bool isTrueParam(const Node& node, const StaticString& key) {
    return node.getParam(key.get(node.getContext())) == A_TRUE;
}

void setPipelinedReads(Node& node, const StaticString& value) {
    Context* ctx = node.getContext();
    node.setParam(A_BUS_USE_PIPELINED_READS.get(ctx), value.get(ctx));
}

PureValueRef busKey(const StaticString& role, const ValueRefBase<StringValue>& interfaceName) {
    return getCorridorMMPortName(role.get(ContextMgr::get()), interfaceName);
}

}  // namespace internal
}  // namespace fsdk
