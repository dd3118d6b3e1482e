// Gives every floating-point block a model of its own, a floating-point
// component, which later passes and the model generator handle like any
// other model. A block takes part when its kind's class holds a
// DecomposeFloatHandler and one of its ports or wires carries a
// floating-point type; it stays where it was as a reference to its
// component. The component holds a copy "block" of it between an "input"
// and an "output" block, with a type pin "pin" on each signal giving the
// types the block has in the design.
//
// Components are shared by the blocks of one model that agree in kind, in
// the types of all their ports and wires and in the parameters the kind's
// handler declares characteristic: the component's name is the tuple
// ("floatComponent", model name, block type, port types in port order, wire
// types in wire order, the handler's values), a contract with the model
// generation. Blocks of models without a single chain of references stay.
#pragma once

#include <string>

#include "fsdk/decomposefloathandler.h"
#include "fsdk/pass.h"

namespace fsdk {

class DecomposeFloatPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // The type store, then the model tree.
    void declare(PassDeclarations& declarations) override;
};

}  // namespace fsdk
