// Whether a block is of a kind: its "blockType" is the interned value of a
// kind constant in the block's Context. Kinds compare by identity.
#pragma once

#include <initializer_list>

#include "fsdk/block.h"

namespace fsdk {
namespace internal {

inline bool isOfKind(const Block& block, const StaticString& kind) {
    Context* ctx = block.getContext();
    return block.getParam(A_BLOCK_TYPE.get(ctx)) == kind.get(ctx);
}

inline bool isOfKind(const Block& block, std::initializer_list<const StaticString*> kinds) {
    Context* ctx = block.getContext();
    const ValueRefBase<const Value> type = block.getParam(A_BLOCK_TYPE.get(ctx));
    for (const StaticString* kind : kinds)
        if (type == kind->get(ctx)) return true;
    return false;
}

}  // namespace internal
}  // namespace fsdk
