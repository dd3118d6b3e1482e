// Kind ranks and the shallow order of interning, shared by the value kinds
// and the Context's intern table.
#pragma once

#include "fsdk/value.h"

namespace fsdk {
namespace internal {

// Rank of a value's kind in both orders, lowest first: NodeValue,
// NumberValue, PureTupleValue, StringValue, TupleValue; kOtherKinds for
// any other kind.
enum KindRanks { kNodeRank, kNumberRank, kPureTupleRank, kStringRank, kTupleRank, kOtherKinds };
// The rank an interned value keeps, else rankOfKind.
int kindRank(const Value& value);
// The rank found from the value's type.
int rankOfKind(const Value& value);
// Whether two values of one rank are of one kind: the kit's kinds are
// their ranks; other kinds are compared by type, and values of two of them
// are unordered.
bool oneKind(int rank, const Value& a, const Value& b);

// Kind rank first, then the kind's own `before`.
struct ShallowValueLess {
    bool operator()(const Value* a, const Value* b) const;
};

// The intern table's hash and equality: values that the shallow order
// leaves unordered are one value.
struct ShallowValueHash {
    std::size_t operator()(const Value* value) const { return value->hashValue(); }
};
struct ShallowValueEqual {
    // Neither before the other in the shallow order, each rank taken once.
    bool operator()(const Value* a, const Value* b) const {
        if (a == b) return true;
        const int rank = kindRank(*a);
        if (rank != kindRank(*b)) return false;
        return !oneKind(rank, *a, *b) || (!a->before(b) && !b->before(a));
    }
};

// A PureValue (number, string) or a PureTupleValue.
bool isPure(const Value* value);

}  // namespace internal
}  // namespace fsdk
