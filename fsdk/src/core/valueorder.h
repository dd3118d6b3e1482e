// Kind ranks and the shallow order of interning, shared by the value kinds
// and the Context's intern table.
#pragma once

#include "fsdk/value.h"

namespace fsdk {
namespace internal {

// Rank of a value's kind in both orders, lowest first: NodeValue,
// NumberValue, PureTupleValue, StringValue, TupleValue.
int kindRank(const Value& value);

// Kind rank first, then the kind's own `before`.
struct ShallowValueLess {
    bool operator()(const Value* a, const Value* b) const;
};

// A PureValue (number, string) or a PureTupleValue.
bool isPure(const Value* value);

}  // namespace internal
}  // namespace fsdk
