/*
 * Builds the numbers, types and faults that type handlers need, fetching the Context from
 * ContextMgr on each call so that callers need not pass one. The fault builders only pair a
 * message id with its parameters; nothing is logged until reportFault runs. The reportUntyped
 * overloads stand in front of it and drop a fault while the result may still get a type or already
 * has one. The reportUnconnected overloads pick the first missing input and hand its fault to
 * them.
 */
#include "primblocks_support.h"

#include <climits>

#include "fsdk/context.h"
#include "fsdk/globals.h"

namespace fsdk {
namespace internal {
namespace prim {

Context* current() { return ContextMgr::get(); }

PureValueRef number(int n) { return NumberValue::get(n, current()); }

PureValueRef integer(std::int64_t n) { return NumberValue::fromInt64(n, 0, current()); }

NumTypeSpec specOf(const ValueRefBase<const Value>& type) { return NumTypeSpec(type, current()); }

PureValueRef valueOf(const NumTypeSpec& spec) { return spec.toValue(current()); }

NumTypeSpec boolType() { return NumTypeSpec::ufixed(1, 0); }

NumTypeSpec flagOf(NumTypeSpec reference) {
    // The reference arrives by value, so the caller's type keeps its own width.
    reference.setToFixed(false, 1, 0);
    return reference;
}

bool isTrue(const ValueRefBase<const Value>& flag) { return flag == A_TRUE; }

bool numberKey(const PureValueRef& key, int& n) {
    // The cast yields null for a null key as well as for another kind of value; n is then left as
    // the caller set it.
    const NumberValue* number = dynamic_cast<const NumberValue*>(key.get_ptr());
    if (!number) return false;
    n = number->toInt();
    return true;
}

void setFixedBitsChecked(NumTypeSpec& spec, std::int64_t intBits, std::int64_t fracBits) {
    // The range is tested in 64 bits, before the narrowing casts: 2147483648, one above INT_MAX,
    // would not survive the cast to int and could pass for a legal width.
    if (intBits < INT_MIN || intBits > INT_MAX || fracBits < INT_MIN || fracBits > INT_MAX)
        spec.invalidate();
    else
        spec.setFixedBits(static_cast<int>(intBits), static_cast<int>(fracBits));
}

Fault unconnectedInput(const PureValueRef& key) {
    return {"PRIM_BLOCK_UNCONNECTED_INPUT", log::makeLogParams("port", key)};
}

Fault invalidParameter(const StaticString& key, const ValueRefBase<const Value>& value) {
    return {"PRIM_BLOCK_INVALID_PARAMETER",
            log::makeLogParams("parameter", PureValueRef(key)) % log::makeLogParams("value", value)};
}

Fault invalidTypeSetting(const StaticString& key, const ValueRefBase<const Value>& value) {
    Fault fault = invalidParameter(key, value);
    // Left out, a constant takes the type of its value and a cast that of its
    // input.
    fault.params = fault.params % log::makeLogParams("allowed", std::string("an optional type"));
    return fault;
}

Fault missingOutput(const PureValueRef& name) {
    return {"PRIM_BLOCK_MISSING_OUTPUT", log::makeLogParams("wire", name)};
}

Fault unexpectedOutput(const PureValueRef& name) {
    return {"PRIM_BLOCK_UNEXPECTED_OUTPUT", log::makeLogParams("wire", name)};
}

Fault unusableType(const PureValueRef& where, const NumTypeSpec& type) {
    return {"PRIM_BLOCK_UNUSABLE_TYPE",
            log::makeLogParams("signal", where) % log::makeLogParams("type", valueOf(type))};
}

void reportFault(const Block& block, const Fault& fault) {
    log::error(fault.message, log::makeLogParams("blockType", block.getParam(A_BLOCK_TYPE)) %
                                  log::makeLogParams("block", block.value()) % fault.params);
}

void reportUntyped(TypeInferAPI& api, const PureValueRef& result, const Fault& fault) {
    // One connected input without a type ends the call silently, because a later visit may still
    // settle the result.
    for (const Port& port : api.getBlock().ports())
        if (!api.getConnectedType(port).valid()) return;
    if (api.getConnectedType(api.getWire(result)).valid()) return;
    reportFault(api.getBlock(), fault);
}

void reportUntyped(TypeInferAPI2& api, const PureValueRef& result, const Fault& fault) {
    if (api.getOutputType(result).valid()) return;
    reportFault(api.getBlock(), fault);
}

void reportUnconnected(TypeInferAPI& api, const PureValueRef& result, std::initializer_list<PureValueRef> inputs) {
    for (const PureValueRef& key : inputs) {
        if (api.getPort(key)) continue;
        // The search ends at this input even if reportUntyped stays silent, so one call logs at
        // most one fault.
        reportUntyped(api, result, unconnectedInput(key));
        return;
    }
}

void reportUnconnected(TypeInferAPI2& api, const PureValueRef& result, std::initializer_list<PureValueRef> inputs) {
    for (const PureValueRef& key : inputs) {
        if (api.getInputType(key).valid()) continue;
        reportUntyped(api, result, unconnectedInput(key));
        return;
    }
}

}  // namespace prim
}  // namespace internal
}  // namespace fsdk
