// The resource estimate of a netlist (unitcore/schedule.h).
#include <algorithm>
#include <map>

#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "units/fpdatapath.h"

namespace {

constexpr int kDspSide = 27;           // bits of a multiplier block's operands
constexpr int kLutInputs = 6;          // inputs of a LUT
constexpr int kLutEntries = 64;        // entries of a 6-input table
constexpr int kBlockBits = 20 * 1024;  // bits of a memory block

int tiles(int a, int b) { return ((a + kDspSide - 1) / kDspSide) * ((b + kDspSide - 1) / kDspSide); }

int inputWidth(const CCell& cell, int i) { return cell.getInPort(i).getNet()->getWidth(); }

struct Tally {
    long luts = 0;
    long registers = 0;
    long dsps = 0;
    long ramBits = 0;
    long ramBlocks = 0;
};

// A floating-point cell left whole: on a hard block, a multiply-add, or a
// cell of a model not yet made.
void countFloat(const CCell& cell, bool hardSingle, Tally& tally) {
    const std::vector<unitcore::FloatFormat>& f = cell.getParams().floats;
    if (hardSingle) {
        ++tally.dsps;
        return;
    }
    const int w = cell.getOutputWidth();
    if (cell.getKind() == unitcore::CellKind::FPAdd) {
        tally.luts += 4L * w;  // aligning shifter, adder, normalising shifter, rounding
        return;
    }
    tally.dsps += tiles(f[0].wF + 1, f[1].wF + 1);
    tally.luts += (cell.getKind() == unitcore::CellKind::FPMul ? 2L : 5L) * w;
}

// Whether the net's value is fixed: a constant, or computed from constants
// alone (state excepted).
bool isConstant(const CNet* net, std::map<const CNet*, bool>& known) {
    const auto found = known.find(net);
    if (found != known.end()) return found->second;
    known[net] = false;  // a loop through the net is not constant
    const CCell* cell = unitcore::driverCell(net);
    bool fixed =
        cell && cell->getKind() != unitcore::CellKind::Register && cell->getKind() != unitcore::CellKind::Watch;
    for (int i = 0; fixed && i < cell->countInputPorts(); ++i) fixed = isConstant(cell->getInPort(i).getNet(), known);
    return known[net] = fixed;
}

// A copy of every bit of a net, from bit 0: wiring.
bool copies(const CCell* cell) {
    return cell && cell->getKind() == unitcore::CellKind::Slice && cell->getParams().low == 0 &&
           cell->getOutputWidth() == cell->getInPort(0).getNet()->getWidth();
}

// The net whose value `net` copies, through wiring.
const CNet* copied(const CNet* net) {
    for (;;) {
        const CCell* cell = unitcore::driverCell(net);
        if (!copies(cell)) return net;
        net = cell->getInPort(0).getNet();
    }
}

// Whether the net is 0 whatever the inputs: a zero constant, or wiring of
// zeros.
bool isZero(const CNet* net) {
    const CCell* cell = unitcore::driverCell(net);
    if (!cell) return false;
    switch (cell->getKind()) {
        case unitcore::CellKind::Const:
            return mpz_sgn(cell->getParams().entries.front().value) == 0;
        case unitcore::CellKind::Slice:
        case unitcore::CellKind::Concat:
            for (int i = 0; i < cell->countInputPorts(); ++i)
                if (!isZero(cell->getInPort(i).getNet())) return false;
            return true;
        default:
            return false;
    }
}

// An Add with a carry in that is not 0.
bool carriesIn(const CCell& cell) {
    return cell.getKind() == unitcore::CellKind::Add && cell.countInputPorts() > 2 &&
           !isZero(cell.getInPort(2).getNet());
}

// An adder that passes one operand through: the other 0, and no carry in.
bool addsZero(const CCell& cell) {
    const unitcore::CellKind kind = cell.getKind();
    if ((kind != unitcore::CellKind::Add && kind != unitcore::CellKind::Sub && kind != unitcore::CellKind::AddSub) ||
        carriesIn(cell))
        return false;
    return isZero(cell.getInPort(1).getNet()) ||
           (kind == unitcore::CellKind::Add && isZero(cell.getInPort(0).getNet()));
}

// 0 - x.
bool negates(const CCell* cell) {
    return cell && cell->getKind() == unitcore::CellKind::Sub && isZero(cell->getInPort(0).getNet());
}

// Wiring that a negation passes through unchanged: bits moved up, the top
// bits dropped or sign-extended.
bool keepsNegation(const CCell* cell) {
    if (!cell || cell->getKind() != unitcore::CellKind::Slice || cell->getParams().low > 0) return false;
    return cell->getParams().signExtend ||
           cell->getParams().low + cell->getOutputWidth() <= cell->getInPort(0).getNet()->getWidth();
}

// The input port that alone reads the net, through wiring a negation
// passes; null if several read it.
const CFuncUnitPort* soleReader(const CNet* net) {
    for (;;) {
        if (net->getReaders().size() != 1) return nullptr;
        const CFuncUnitPort* port = net->getReaders().front();
        const auto* cell = dynamic_cast<const CCell*>(port->getUnit());
        if (!keepsNegation(cell)) return port;
        net = cell->getOutput();
    }
}

// The negation whose value the adder's operand `i` alone takes; null if
// none.
const CCell* negationInto(const CCell& adder, int i) {
    const CNet* net = adder.getInPort(i).getNet();
    for (const CCell* cell = unitcore::driverCell(net);; cell = unitcore::driverCell(net)) {
        if (negates(cell)) return soleReader(cell->getOutput()) == &adder.getInPort(i) ? cell : nullptr;
        if (!keepsNegation(cell)) return nullptr;
        net = cell->getInPort(0).getNet();
    }
}

// A negation that an adder reading it alone takes in as a subtraction: a +
// (0 - b) is a - b, one per adder, and a - (0 - b) is a + b.
bool foldsIntoAdder(const CCell& negation) {
    const CFuncUnitPort* port = soleReader(negation.getOutput());
    const auto* adder = port ? dynamic_cast<const CCell*>(port->getUnit()) : nullptr;
    if (!adder || port->getIndex() > 1 || addsZero(*adder)) return false;
    if (adder->getKind() == unitcore::CellKind::Sub) return port->getIndex() == 1;
    if (adder->getKind() != unitcore::CellKind::Add || carriesIn(*adder)) return false;
    return port->getIndex() == 0 || !negationInto(*adder, 0);
}

// The register that alone reads the net, through wiring; null if none.
const CCell* registerReading(const CNet* net) {
    for (;;) {
        if (net->getReaders().size() != 1) return nullptr;
        const auto* cell = dynamic_cast<const CCell*>(net->getReaders().front()->getUnit());
        if (cell && cell->getKind() == unitcore::CellKind::Register) return cell;
        if (!copies(cell)) return nullptr;
        net = cell->getOutput();
    }
}

void count(const CCell& cell, const CModel& model, Tally& tally, std::map<const CNet*, bool>& known) {
    const int w = cell.getOutputWidth();
    // What constant propagation leaves: nothing of a cell of fixed value, and
    // a two-input function of one varying input is absorbed into the logic
    // around it.
    int varying = 0;
    for (int i = 0; i < cell.countInputPorts(); ++i) varying += isConstant(cell.getInPort(i).getNet(), known) ? 0 : 1;
    if (cell.getKind() == unitcore::CellKind::Register) {
        tally.registers += w;
        return;
    }
    if (varying == 0) return;
    switch (cell.getKind()) {
        case unitcore::CellKind::And:
        case unitcore::CellKind::Or:
        case unitcore::CellKind::Xor:
            if (varying == 1) return;
            break;
        default:
            break;
    }
    // An add of 0 is wiring, and a negation an adder takes in is its
    // subtraction.
    if (addsZero(cell) || (negates(&cell) && foldsIntoAdder(cell))) return;
    switch (cell.getKind()) {
        case unitcore::CellKind::Not:
        case unitcore::CellKind::And:
        case unitcore::CellKind::Or:
        case unitcore::CellKind::Xor:
        case unitcore::CellKind::Add:
        case unitcore::CellKind::Sub:
        case unitcore::CellKind::AddSub:
        case unitcore::CellKind::Lzc:
        case unitcore::CellKind::ShiftLeft:
        case unitcore::CellKind::ShiftRight:
            tally.luts += w;
            return;
        case unitcore::CellKind::Mux: {
            // A LUT selects among three of the data besides the select
            // bits; a constant datum is a gate with the select, absorbed,
            // and so is the value a register holds when the selection feeds
            // it back (the register's clock enable).
            const CCell* target = registerReading(cell.getOutput());
            int data = 0;
            for (int i = 1; i < cell.countInputPorts(); ++i) {
                const CNet* datum = cell.getInPort(i).getNet();
                const bool held = target && copied(datum) == target->getOutput();
                data += isConstant(datum, known) || held ? 0 : 1;
            }
            if (data > 1) tally.luts += static_cast<long>(w) * ((data - 1 + 2) / 3);
            return;
        }
        case unitcore::CellKind::Compare:
            // Against a constant, a LUT takes a slice of its bits.
            if (varying == 1) {
                tally.luts += (inputWidth(cell, 0) + kLutInputs - 1) / kLutInputs;
                return;
            }
            tally.luts += inputWidth(cell, 0);
            return;
        case unitcore::CellKind::ReduceAnd:
        case unitcore::CellKind::ReduceOr:
            tally.luts += inputWidth(cell, 0);
            return;
        case unitcore::CellKind::Table: {
            const long entries = static_cast<long>(cell.getParams().entries.size());
            if (cell.getParams().memoryBlock) {
                const long bits = entries * w;
                tally.ramBits += bits;
                tally.ramBlocks += (bits + kBlockBits - 1) / kBlockBits;
            } else {
                tally.luts += w * std::max(1L, (entries + kLutEntries - 1) / kLutEntries);
            }
            return;
        }
        case unitcore::CellKind::Mul:
            tally.dsps += tiles(inputWidth(cell, 0), inputWidth(cell, 1));
            return;
        case unitcore::CellKind::FPAdd:
        case unitcore::CellKind::FPMul:
        case unitcore::CellKind::FPFma:
            countFloat(cell, unitcore::onHardFloatBlock(cell, model), tally);
            return;
        case unitcore::CellKind::Const:
        case unitcore::CellKind::Slice:
        case unitcore::CellKind::Concat:
        case unitcore::CellKind::Register:
        case unitcore::CellKind::Watch:
            return;
    }
}

}  // namespace

ResourceUsage CModel::GetResourceUsage() const {
    Tally tally;
    std::map<const CNet*, bool> known;
    for (const auto& unit : mUnits)
        if (const auto* cell = dynamic_cast<const CCell*>(unit.get()))
            if (cell->getOutput()) count(*cell, *this, tally, known);
    return ResourceUsage(static_cast<int>(tally.luts), static_cast<int>(tally.dsps), static_cast<int>(tally.ramBits),
                         static_cast<int>(tally.ramBlocks), static_cast<int>(tally.registers));
}
