// The component descriptions of a generation: "<model>_hw.tcl" in the
// model's directory for every generation root (a model with
// "synthOutputMode") whose "generateHwTcl" is not "false".
//
// A description names the component after its model and carries: its
// entity and the cell package as the VHDL files of a simulation and a
// synthesis file set; a clock and a reset interface on the entity's clock
// and reset; and one conduit per interface name of the model's conduits
// (ConduitSetupPass), each port with its role, direction and width; and,
// for a model with a slave interface name, a corridor slave of the
// boundary ports that carry that interface's bus signals.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class HwTclGenPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    // Needs the generated models and the conduits.
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

}  // namespace fsdk
