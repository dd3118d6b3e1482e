// Turns every raw shift block, which shifts by a fixed number of bit
// positions held as a parameter, into a barrel shifter of the matching
// direction whose shift amount comes from a new constant block
// "shiftamount", so that later stages handle one kind of shifter. A
// negative whole amount shifts the other way. A raw shift without a mode, or
// without a number amount, or with a negative fraction as amount, is
// reported as "PRIM_BLOCK_INVALID_PARAMETER" and stays as it is.
#pragma once

#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class ElideConstShiftsPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void apply(ModelPassContext& context) override;
};

}  // namespace fsdk
