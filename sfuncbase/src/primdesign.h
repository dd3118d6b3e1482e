// What a primitive block of the tree sets on its design block: the kind's
// type and value attributes and the settings its type inference and its
// model read, in the forms the design kit takes them.
#pragma once

class TPrimBlock;

namespace fsdk {
class Block;
}

// Sets `design`, a block of `block`'s design type, from `block`.
void describePrimitive(const TPrimBlock& block, fsdk::Block& design);
