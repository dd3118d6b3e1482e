// What the boundary unrollers of the vector, complex and aggregate unroll
// passes share. Each replaces a model boundary block (input, output or model
// reference) by one with a port and a wire per piece of each signal: the
// pieces' wires are noted while the family reads the block's wires, the
// replacement is made with them, every reader of a piece moves to its wire
// and every piece's source feeds the replacement's port of that piece; the
// original block goes last. The families differ only in how a piece is
// named.
#pragma once

#include <vector>

#include "fsdk/block.h"
#include "fsdk/value.h"

namespace fsdk {

class BoundaryUnrollerBase {
protected:
    explicit BoundaryUnrollerBase(Block& block) : mBlock(&block), mUnrolled(nullptr) {}

    // A piece wire the replacement is to have.
    void notePieceWire(const PureValueRef& name) { mWireNames.push_back(name); }
    // The replacement, named (block name, tag), with every parameter of the
    // block but its input connections, and its piece wires.
    void buildReplacement(const char* tag);
    // The reader takes the replacement's wire of the piece.
    void attachPieceReader(const PureValueRef& piece, MaybePort& consumer);
    // The replacement's port of the piece reads the wire.
    void attachPieceSource(const PureValueRef& piece, Wire& wire);
    // Deletes the original block.
    void removeBlock();

private:
    Block* mBlock;
    Block* mUnrolled;
    std::vector<PureValueRef> mWireNames;
};

}  // namespace fsdk
