// Names of relocated bus blocks, and the propagation of the bus settings
// through the model hierarchy that the bus wiring relies on: a model's bus
// access mode is the union of its bus blocks' modes and is copied onto the
// model blocks that instantiate it, up to the top; a bus block that refuses
// pipelined reads switches them off upwards through every model with a slave
// interface name, and from the top down through every nested model.
#pragma once

#include <string>

#include "fsdk/design.h"
#include "fsdk/pass.h"

namespace fsdk {

// (name of the block's model, name of the block).
ValueRefBase<PureTupleValue> generateBusBlockName(const Block& block);
// (key, bus block name of the block): the second element is the nested pair.
ValueRefBase<PureTupleValue> generateBusBlockPortName(const PureValueRef& key, const Block& block);

// Works on every model with a string slave interface name; every other
// model only gets its pipelined-reads default ("true" when unset).
class BusModelSetupPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // Needs the model tree.
    void declare(PassDeclarations& declarations) override;
};

}  // namespace fsdk
