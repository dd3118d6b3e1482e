// A block kind's part in the floating-point decomposition. The pass gives
// every floating-point block a component model of its own, shared by the
// blocks whose component keys are equal; the kind's handler adds to the key
// what else tells its components apart, and may rebuild the block's copy
// inside its component from simpler blocks. A kind takes part in the pass
// exactly when its block class holds this handler; the base adds nothing and
// rebuilds nothing.
#pragma once

#include <vector>

#include "fsdk/blockclass.h"
#include "fsdk/value.h"

namespace fsdk {

class Block;
class GlobalTypePass;

class DecomposeFloatHandler : public BlockHandler {
public:
    // Called once per new component with the block's copy inside it. Types
    // inside the component are asked for with an empty reference chain; a
    // rewrite moves the consumers of the copy's outputs onto its own.
    virtual void decompose(Block& /*copy*/, GlobalTypePass& /*types*/) const {}
    // Appends, in a fixed order, the values of the parameters that tell the
    // kind's components apart, with the kind's defaults for absent ones.
    virtual void appendBlockParameters(std::vector<PureValueRef>& /*key*/, const Block& /*block*/) const {}
};

}  // namespace fsdk
