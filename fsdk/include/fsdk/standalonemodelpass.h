// Standalone top levels of bus-connected subsystems. Every model with a
// Simulink path whose "busDisableIndividualATB" is true (and that is no
// generation root) gets a top-level model of its own, ("standaloneTopLevel",
// model name), next to the bus slave fabric: the slave bus comes in from the
// top-level input through a bus input block, each bus request runs through an
// unscheduled block to the fabric and, for a readable subsystem, to the
// subsystem; the read data go back through a bus output block (chosen
// between fabric and subsystem by a selector when both answer); every
// subsystem signal gets a type pin and every fabric input left open a typed
// zero. Designs without a fabric model, an internal root or a fabric block
// are left as they are. A subsystem with read data but no read-data-valid
// output is refused with "STANDALONE_READ_DATA_WITHOUT_VALID" and gets no
// top level.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class StandaloneModelPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    // The model tree, then the type store.
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

}  // namespace fsdk
