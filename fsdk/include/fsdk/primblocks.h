// The primitive block library: the handlers that give every primitive block
// kind (arithmetic, logic, bit manipulation, selection, storage, counters,
// loops, subsystem boundaries) its behaviour in the kit's passes. They reach
// the passes only through the block classes that registerPrimBlocks fills.
#pragma once

namespace fsdk {

class Context;

// Registers the primitive handlers into the Context's block classes, with
// the Context current meanwhile. Run once for every new Context, after the
// core and IP libraries.
void registerPrimBlocks(Context* context);

}  // namespace fsdk
