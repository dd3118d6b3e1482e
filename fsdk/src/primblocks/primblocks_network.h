// What the primitive library's rewrites share: reading the block being
// rewritten, and making the blocks of its network beside it. A rewrite reads
// everything it needs first; an input that is not connected, an output
// that is missing or a type it cannot use is reported once and marks the
// read incomplete, so that the rewrite leaves the block as it was.
#pragma once

#include "fsdk/block.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"
#include "primblocks_support.h"

namespace fsdk {
namespace internal {
namespace prim {

class Network {
public:
    Network(Block& block, GlobalTypePass& types, const RefChain& refChain);

    Block& block() const { return *mBlock; }
    // The wire on the input; null, reported, when it is not connected.
    Wire* input(const PureValueRef& key);
    Wire* input(int n) { return input(number(n)); }
    // The block's output wire; null, reported, when the block has none.
    Wire* output(const PureValueRef& name);
    // Whether every input and output asked for was there and every type
    // was usable.
    bool complete() const { return mComplete; }

    NumTypeSpec typeOf(const Wire& wire) const;
    NumTypeSpec typeOf(const PureValueRef& input) const;
    // Reports a type of the block that the rewrite cannot build from.
    void reject(const PureValueRef& where, const NumTypeSpec& type);
    // Reports what else keeps the block from being rebuilt.
    void refuse(const Fault& fault);

    // A new block of the kind beside the block, under the block's own name
    // (which the model makes unique) or the given one.
    Block& add(const StaticString& kind);
    Block& add(const StaticString& kind, const PureValueRef& name);
    Block& add(const StaticString& kind, const std::string& name);
    // The name (block name, role).
    PureValueRef role(const char* role) const;
    // The block's printed name followed by the text.
    std::string named(const std::string& suffix) const;

private:
    Block* mBlock;
    GlobalTypePass& mTypes;
    const RefChain& mRefChain;
    bool mComplete;
};

// The new primary output wire of a made block.
Wire& resultOf(Block& block);

// The settings of made blocks; each returns the block.
// Bits offset and up of the source, read as the field's type.
Block& bitSelect(Block& made, std::int64_t offset, const NumTypeSpec& field, Wire& source);
Block& constant(Block& made, const NumTypeSpec& type, const PureValueRef& value);

}  // namespace prim
}  // namespace internal
}  // namespace fsdk
