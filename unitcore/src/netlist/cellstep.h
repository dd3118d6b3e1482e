// The execution step of a primitive cell that neither the engine's pattern
// steps nor its other operators compute exactly (concatenations of many or
// wide inputs, wide leading-zero counts, ordered comparisons of wide signed
// operands, wide selects and shift amounts, the floating-point cells outside
// the engine's single precision, watches): it computes the cell's result from
// its definition in unitcore/cells.h, on the patterns in the model's
// storage.
//
// A watch counts the cycles of its page in a location of its own, which a
// reset clears, and remembers in the step, which every page shares, that it
// has reported.
//
// The step reads its operands through the model's shared references and
// keeps its own working values, allocated when it is made, so a cycle
// allocates nothing. It is transcribed as "Cell:<kind>" with the cell's
// parameters.
#pragma once

#include <vector>

#include <simulation/execution_steps.h>

#include "unitcore/cells.h"
#include "units/fpcell.h"

namespace unitcore {

class ExecStepCell : public simulation::ExecStepNode {
public:
    // The cell's input locations in port order and its output location;
    // a watch also takes the location of its cycle count.
    ExecStepCell(const CCell& cell, const std::vector<int>& inputs, int output, int cycles = -1);

    void execute(simulation::ExecutionModel& model) override;
    void transcribeOp(TranscriptionStep& sink) override;

private:
    // The operand of input k, read signed (two's complement of its width)
    // into its working value when `asSigned`.
    mpz_srcptr operand(size_t k, bool asSigned);

    CellKind mKind;
    CellParams mParams;
    std::vector<int> mWidths;  // of the inputs
    int mOutWidth;
    std::vector<mpz_srcptr> mOperands;
    std::vector<simulation::MPZ> mScratch;  // one per input, then the result
    FloatCellArithmetic mFloats;
    bool mReported = false;  // a watch's warning
};

}  // namespace unitcore
