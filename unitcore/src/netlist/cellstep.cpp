// The cell step: ordered comparisons, selects, leading zeros, shifts and the
// floating-point cells on storage patterns.
#include "netlist/cellstep.h"

#include <simulation/execution_model.h>
#include <simulation/messages.h>

#include "base/check.h"

namespace unitcore {

namespace {

// Evaluates one cell per step on multiple-precision integers. The constructor sizes the working
// values and registers the storage locations; execute then binds the operands, computes the result
// in the last scratch value and stores it cut to the output width. The kinds accepted here have to
// agree with the cases in execute, whose default branch hands everything else to the
// floating-point evaluator. A watch step also keeps a cycle count in model storage and remembers
// whether it has already reported.
bool handled(CellKind kind) {
    switch (kind) {
        case CellKind::Concat:
        case CellKind::Compare:
        case CellKind::Mux:
        case CellKind::Lzc:
        case CellKind::ShiftLeft:
        case CellKind::ShiftRight:
        case CellKind::FPAdd:
        case CellKind::FPMul:
        case CellKind::FPFma:
        case CellKind::Watch:
            return true;
        default:
            return false;
    }
}

// Whether the unsigned `amount` is `limit` or more.
bool atLeast(mpz_srcptr amount, int limit) { return mpz_cmp_ui(amount, static_cast<unsigned long>(limit)) >= 0; }

}  // namespace

// The cell's inputs must be connected, since their widths are read from the nets.
ExecStepCell::ExecStepCell(const CCell& cell, const std::vector<int>& inputs, int output, int cycles)
    : mKind(cell.getKind()), mParams(cell.getParams()), mOutWidth(cell.getOutputWidth()), mOperands(inputs.size()) {
    UNITCORE_CHECK(handled(mKind), (std::string("no cell step computes a ") + cellKindName(mKind) + " cell").c_str());
    // `cycles` is the location of the watch's counter, and a negative value means there is none.
    UNITCORE_CHECK((mKind == CellKind::Watch) == (cycles >= 0), "a watch step, and only one, counts cycles");
    // Working values large enough for every intermediate of the cell.
    int bits = mOutWidth + 64;
    for (int i = 0; i < cell.countInputPorts(); ++i) {
        mWidths.push_back(cell.getInPort(i).getNet()->getWidth());
        bits += mWidths.back();
    }
    // One value per operand, so that two signed operands can be held at once, and a last one for
    // the result.
    mScratch.resize(inputs.size() + 1);
    for (simulation::MPZ& v : mScratch) mpz_realloc2(v.value, static_cast<mp_bitcnt_t>(bits));
    if (!mParams.floats.empty()) mFloats.reserve(mParams);
    for (int location : inputs) addInput(location);
    // The order matters: execute expects the result at m_outAddr[0] and the counter at
    // m_outAddr[1].
    addOutput(output);
    if (cycles >= 0) addOutput(cycles);
}

// Returns the stored pattern itself unless it must be read as negative, in which case the signed
// value is built in the operand's own scratch. For 4 bits, 1101 is 13 and its top bit is set, so
// the result is 13 - 16 = -3.
mpz_srcptr ExecStepCell::operand(size_t k, bool asSigned) {
    mpz_srcptr v = mOperands[k];
    const auto top = static_cast<mp_bitcnt_t>(mWidths[k] - 1);
    if (!asSigned || !mpz_tstbit(v, top)) return v;
    // v - 2^w
    mpz_ptr s = mScratch[k].value;
    mpz_set_ui(s, 0);
    mpz_setbit(s, top + 1);
    mpz_sub(s, v, s);
    return s;
}

void ExecStepCell::execute(simulation::ExecutionModel& model) {
    // Storage stays where it is while a step runs, so the operands can be
    // held as values behind one shared reference bound in turn.
    simulation::FixedRef& ref = model.inputRef();
    for (size_t k = 0; k < mOperands.size(); ++k) {
        model.bindToStorage(ref, m_inAddr[k]);
        mOperands[k] = ref.getRef();
    }
    mpz_ptr const r = mScratch.back().value;
    switch (mKind) {
        case CellKind::Concat:
            // The first operand in the lowest bits.
            mpz_set_ui(r, 0);
            // Runs from the last operand down, making room for each by its width. With 01 first
            // and 110 second, r goes from 6 to 24 and then to 25, which is 11001.
            for (size_t k = mOperands.size(); k-- > 0;) {
                mpz_mul_2exp(r, r, static_cast<mp_bitcnt_t>(mWidths[k]));
                mpz_ior(r, r, mOperands[k]);
            }
            break;
        case CellKind::Compare: {
            const bool s = mParams.signedCompare;
            // The 4-bit patterns 1111 and 0001 compare as -1 and 1 when signed, but as 15 and 1
            // when unsigned.
            const int c = mpz_cmp(operand(0, s), operand(1, s));
            bool holds = false;
            switch (mParams.compare) {
                case CompareOp::EQ:
                    holds = c == 0;
                    break;
                case CompareOp::NE:
                    holds = c != 0;
                    break;
                case CompareOp::LT:
                    holds = c < 0;
                    break;
                case CompareOp::LE:
                    holds = c <= 0;
                    break;
                case CompareOp::GT:
                    holds = c > 0;
                    break;
                case CompareOp::GE:
                    holds = c >= 0;
                    break;
            }
            mpz_set_ui(r, holds ? 1 : 0);
            break;
        }
        case CellKind::Mux: {
            const int data = static_cast<int>(mOperands.size()) - 1;
            // A select past the last data input gives zero: with three data inputs, 2 picks
            // operand 3 and 3 gives 0. Testing the full value first matters because mpz_get_ui
            // keeps only the low bits of a large number.
            if (atLeast(mOperands[0], data))
                mpz_set_ui(r, 0);
            else
                mpz_set(r, mOperands[1 + mpz_get_ui(mOperands[0])]);
            break;
        }
        case CellKind::Lzc: {
            const int width = mWidths[0];
            // mpz_sizeinbase returns 1 for zero, hence the special case. For the 8-bit 00010110 it
            // returns 5, which leaves 3 leading zeros.
            const int used = mpz_sgn(mOperands[0]) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(mOperands[0], 2));
            mpz_set_ui(r, static_cast<unsigned long>(width - used));
            break;
        }
        case CellKind::ShiftLeft:
            // Such an amount shifts every kept bit out. The test also keeps a huge amount from
            // being truncated by mpz_get_ui or from growing r far beyond its reserved size.
            if (atLeast(mOperands[1], mOutWidth))
                mpz_set_ui(r, 0);
            else
                mpz_mul_2exp(r, mOperands[0], mpz_get_ui(mOperands[1]));
            break;
        case CellKind::ShiftRight: {
            mpz_srcptr x = operand(0, mParams.arithmetic);
            // Past the width only the sign remains, and -1 becomes all ones in the final
            // reduction. Below it, floor division copies the sign bit in: 1011 is -5, shifted by 1
            // it gives -3, stored as 1101.
            if (atLeast(mOperands[1], mOutWidth))
                mpz_set_si(r, mpz_sgn(x) < 0 ? -1 : 0);
            else
                mpz_fdiv_q_2exp(r, x, mpz_get_ui(mOperands[1]));
            break;
        }
        case CellKind::Watch: {
            // The output reference is bound to the output below.
            simulation::FixedRef& count = model.outputRef();
            model.bindToStorage(count, m_outAddr[1]);
            // Only the first nonzero input is reported; later ones still advance the count.
            if (mpz_sgn(mOperands[0]) != 0 && !mReported) {
                mReported = true;  // before reporting: a handler may throw
                simulation::reportMessage(
                    simulation::MT_WARNING, mParams.warning,
                    {{"path", mParams.path}, {"time", std::to_string(mpz_get_ui(count.getRef()))}});
            }
            // Incremented after the report, so the time in the message is the count before this
            // cycle.
            mpz_add_ui(count.getRef(), count.getRef(), 1);
            mpz_set(r, mOperands[0]);
            break;
        }
        default: {  // the floating-point kinds
            // Only a three-operand kind fills the last place; the others pass null there.
            mpz_srcptr operands[3] = {mOperands[0], mOperands[1], mOperands.size() > 2 ? mOperands[2] : nullptr};
            mFloats.evaluate(mKind, mParams, operands, r);
            break;
        }
    }
    simulation::FixedRef& out = model.outputRef();
    model.bindToStorage(out, m_outAddr[0]);
    // The floor remainder drops bits above the output width and turns a negative result into its
    // pattern: -3 at width 4 is stored as 13.
    mpz_fdiv_r_2exp(out.getRef(), r, static_cast<mp_bitcnt_t>(mOutWidth));
}

// Beyond the kind and width, writes the settings that alter the arithmetic of comparisons, right
// shifts and floating-point kinds.
void ExecStepCell::transcribeOp(TranscriptionStep& sink) {
    sink.putName(std::string("Cell:") + cellKindName(mKind));
    sink.putParam("width", mOutWidth);
    switch (mKind) {
        case CellKind::Compare:
            sink.putParam("compare", static_cast<int>(mParams.compare));
            sink.putParam("signed", mParams.signedCompare ? 1 : 0);
            break;
        case CellKind::ShiftRight:
            sink.putParam("arithmetic", mParams.arithmetic ? 1 : 0);
            break;
        case CellKind::FPAdd:
        case CellKind::FPMul:
        case CellKind::FPFma:
            // The formats follow the operand order with the result's last, so their position tells
            // the repeated names apart.
            for (const FloatFormat& f : mParams.floats) {
                sink.putParam("wE", f.wE);
                sink.putParam("wF", f.wF);
            }
            sink.putParam("subnormals", mParams.subnormals ? 1 : 0);
            sink.putParam("ties_away", mParams.tiesAway ? 1 : 0);
            sink.putParam("negate", mParams.negate ? 1 : 0);
            break;
        default:
            break;
    }
}

}  // namespace unitcore
