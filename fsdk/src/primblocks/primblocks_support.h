// Helpers of the primitive block library's type handlers: numbers, types
// and flags in the current Context, width arithmetic that cannot overflow,
// and the report of a fault that keeps a block untyped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "fsdk/log.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {
namespace prim {

Context* current();
PureValueRef number(int n);
// A number of any 64-bit size, for counts and widths worked out wide.
PureValueRef integer(std::int64_t n);
// The number type a type value holds (invalid for anything else), and back.
NumTypeSpec specOf(const ValueRefBase<const Value>& type);
PureValueRef valueOf(const NumTypeSpec& spec);
// u(1, 0), scalar and real.
NumTypeSpec boolType();
// u(1, 0) with the reference's decorations; the scalar real u(1, 0) for an
// invalid reference.
NumTypeSpec flagOf(NumTypeSpec reference);
// Whether a flag parameter holds the kit's "true".
bool isTrue(const ValueRefBase<const Value>& flag);
// The port number a key names: true for a number value.
bool numberKey(const PureValueRef& key, int& n);

// New widths of a fixed-point type, computed in 64 bits: the type becomes
// invalid when it is not fixed point or a width leaves the int range.
void setFixedBitsChecked(NumTypeSpec& spec, std::int64_t intBits, std::int64_t fracBits);

// A fault that keeps a block untyped: an input the rule cannot do without
// is unconnected, or a parameter it needs is absent or unusable.
struct Fault {
    std::string message;
    log::LogParams params;
};
Fault unconnectedInput(const PureValueRef& key);
Fault invalidParameter(const StaticString& key, const ValueRefBase<const Value>& value);
// A type setting (constType, castOutputType) whose value is no type; the
// fault says what the setting takes.
Fault invalidTypeSetting(const StaticString& key, const ValueRefBase<const Value>& value);
// A rewrite also needs the outputs it rebuilds, and types it can build from.
Fault missingOutput(const PureValueRef& name);
Fault unexpectedOutput(const PureValueRef& name);
Fault unusableType(const PureValueRef& where, const NumTypeSpec& type);

// Logs the fault as an error about the block, after its "blockType" and
// "block".
void reportFault(const Block& block, const Fault& fault);

// Logs the fault as reportFault does, at a visit that finds every connected
// input of the block typed and the result still without a type from either
// side. The inference visits a block again only when a type around it
// changes, so once its inputs have settled the report comes once (per model
// instance of a store); a result that its consumers typed leaves nothing to
// report.
void reportUntyped(TypeInferAPI& api, const PureValueRef& result, const Fault& fault);
// The same from a forward step, which runs only once every connected input
// is typed.
void reportUntyped(TypeInferAPI2& api, const PureValueRef& result, const Fault& fault);

// Reports the first of the inputs that is not connected, if any. In a
// forward step an input without a type is one without a port.
void reportUnconnected(TypeInferAPI& api, const PureValueRef& result, std::initializer_list<PureValueRef> inputs);
void reportUnconnected(TypeInferAPI2& api, const PureValueRef& result, std::initializer_list<PureValueRef> inputs);

}  // namespace prim
}  // namespace internal
}  // namespace fsdk
