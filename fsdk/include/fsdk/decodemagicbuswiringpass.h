// Decode-magic bus wiring: the address decoding of a design's slave
// interface is built once, in a bus slave fabric model instantiated by a
// block "busSlaveFabric" inside the model that owns the interface (a model
// with "synthOutputMode" and a string interface name). Every unexposed
// register and shared memory of the owner's hierarchy moves into the fabric,
// onto one bus; each of its other signals goes back to its old place through
// a pair of bus goto and from blocks, which the goto/from elision resolves
// afterwards.
#pragma once

#include <string>

#include "fsdk/design.h"
#include "fsdk/pass.h"

namespace fsdk {

class DecodeMagicBusWiringPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
};

// Fills the fabric model with the bus blocks of the hierarchy below the
// fabric block's model (the owner) and marks the fabric block as a bus
// block of the access mode they need; deletes the fabric block when nothing
// moves. The fabric's "busUsePipelinedReads" ends "false" when a bus-signals
// block sits on the bus.
void buildBusSlaveFabric(Design& design, Block& fabricBlock, Model& fabric, const std::string& interfaceName);

}  // namespace fsdk
