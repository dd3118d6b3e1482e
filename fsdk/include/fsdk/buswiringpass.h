// Connects, model by model, every block that the model's slave bus reads or
// writes to the model's bus interface. Each bus block gets the whole bus of
// its model (address, write data and write strobe, and the read strobe with
// pipelined reads) through an unscheduled block of its own and answers its
// own addresses itself; no address is decoded here. The read data of the
// readable blocks come back through a priority selector. Model blocks carry
// an access mode too, so over every model the bus becomes a tree that
// follows the model hierarchy. A block that already has its address port is
// left alone, so a second run adds nothing.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class BusWiringPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
