// The lowering of a netlist into an execution model: locations, groups,
// segments, the steps of every cell and the register updates.
#include "netlist/lowering.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include <simulation/operator_steps.h>
#include <simulation/pattern_steps.h>

#include "base/check.h"
#include "netlist/cellstep.h"
#include "unitcore/blackbox.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"

namespace unitcore {

namespace {

// The engine's control values are 32-bit signed: wider selects and shift
// amounts take the cell step. A left shift also makes its operand longer by
// the amount before the mask, so its amount stays small.
constexpr int kControlBits = 31;
// The largest amount of 12 bits is 4095, which bounds the extra length of a shifted operand to
// 4096 reserved bits; an amount of 13 bits takes the cell step.
constexpr int kLeftShiftAmountBits = 12;

// Constants and register states are there when a cycle starts, so no cell has to wait for them.
bool isCombinational(CellKind kind) { return kind != CellKind::Const && kind != CellKind::Register; }

// The port must have a net; it is read without a test.
int inWidth(const CCell& cell, int port) { return cell.getInPort(port).getNet()->getWidth(); }

// A description filled as the engine's operators read it.
simulation::OperatorInfo description(std::vector<int> params = {}) {
    simulation::OperatorInfo d;
    d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
    d.m_params = std::move(params);
    return d;
}

// Single precision with subnormals flushed on both sides, rounded to
// nearest even: what the engine's float steps compute.
bool engineFloat(const CellParams& p) {
    // Each format of the cell must have 8 exponent and 23 fraction bits; one operand or result of
    // another format sends the whole cell to the cell step.
    if (p.subnormals || p.tiesAway || !simulation::IEEE_Single::subnormalsToZero) return false;
    return std::all_of(p.floats.begin(), p.floats.end(), [](const FloatFormat& f) { return f.wE == 8 && f.wF == 23; });
}

}  // namespace

int boundaryPortWidth(const CFuncUnitPort& port) {
    // A net of unknown width falls back to the port's own format, say 16 bits, and a port without
    // either gets 1. The result is at least 1, which the sign extension of output buffers relies
    // on.
    if (port.getNet() && port.getNet()->getWidth() > 0) return port.getNet()->getWidth();
    return port.getWidth() > 0 ? port.getWidth() : 1;
}

Lowering::Lowering(Executable& target, const CModel& model)
    : mTarget(target), mModel(model), mEngine(*target.mEngine) {}

// The order is fixed. Locations must exist before steps name them, and the registers need the
// segments planned for the cells. Emission still adds working locations, watch counts and register
// copies, so the layout, which fixes the number of locations, comes last.
void Lowering::run() {
    collect();
    allocate();
    planSegments(order());
    emitRegisters();
    layOut();
}

void Lowering::collect() {
    for (const auto& unit : mModel.getUnits()) {
        if (const auto* cell = dynamic_cast<const CCell*>(unit.get())) {
            if (!cell->getOutput()) continue;  // a cell without output is dead
            // Validated before anything reads the parameters: allocate takes the first entry of a
            // constant or register without a test.
            cell->validate();
            if (cell->getKind() == CellKind::Register)
                mRegisters.push_back(cell);
            else if (cell->getKind() == CellKind::Const)
                mConstants.push_back(cell);
            else
                mCells.push_back(cell);
            continue;
        }
        // The group and the widths stay empty until allocate fills them.
        if (auto* io = dynamic_cast<CInOutBase*>(unit.get())) {
            (io->isInput() ? mTarget.mInputs : mTarget.mOutputs).push_back({io, nullptr, {}});
            continue;
        }
        // The cells around a black box compile, but the model never runs.
        if (const auto* box = dynamic_cast<const CBlackBoxUnit*>(unit.get())) {
            if (!mTarget.mBlackBox) mTarget.mBlackBox = box;
            continue;
        }
        // A unit with no net at all is passed over. One with a net is an error, because no step
        // would compute its outputs.
        bool connected = false;
        for (int i = 0; i < unit->countInputPorts(); ++i) connected = connected || unit->getInPort(i).getNet();
        for (int j = 0; j < unit->countOutputPorts(); ++j) connected = connected || unit->getOutPort(j).getNet();
        UNITCORE_CHECK(!connected, ("model '" + mModel.get_name() + "': unit '" + unit->GetName() +
                                    "' is connected but neither a primitive cell nor decomposed")
                                       .c_str());
    }
}

// mWidths and mReserve grow together with mNextLocation, so a location is also its index in both.
// A width of -1 marks a working location: it reserves nothing by itself and layOut describes no
// width for it.
int Lowering::newLocation(int width) {
    mWidths.push_back(width);
    mTarget.mReserve.push_back(std::max(width, 0));
    return mNextLocation++;
}

void Lowering::reserve(int location, int bits) {
    // The room only grows. The temporaries are shared between cells, so each ends with the largest
    // need of any of them.
    int& room = mTarget.mReserve[static_cast<size_t>(location)];
    room = std::max(room, bits);
}

// Temporaries are shared by all cells, so a value in one lasts only through the steps of the cell
// that wrote it. A cell that needs two at once must use different k, as a signed product does with
// 0 and 1.
int Lowering::temp(int k) {
    while (static_cast<int>(mTemps.size()) <= k) mTemps.push_back(newLocation(-1));
    return mTemps[static_cast<size_t>(k)];
}

void Lowering::allocate() {
    // A net without a width gets no location, and a cell that uses it ends in the error of
    // locationOf.
    for (const auto& net : mModel.getNets())
        if (net->getWidth() > 0) mTarget.mLocations[net.get()] = newLocation(net->getWidth());
    // A constant has no step: its value enters as the reset value of its location, and no step
    // writes there afterwards.
    for (const CCell* cell : mConstants) mResetValues[out(*cell)] = cell->getParams().entries.front();
    for (const CCell* cell : mRegisters) mResetValues[out(*cell)] = cell->getParams().entries.front();

    const auto makeGroup = [this](Executable::Boundary& b) {
        const std::string& name = b.unit->getGroupName();
        // Groups are found by name, so a second unit of the same name would be mixed up with the
        // first.
        UNITCORE_CHECK(mEngine.getInOut(name) == nullptr,
                       ("model '" + mModel.get_name() + "': two boundary units are named '" + name + "'").c_str());
        const bool input = b.unit->isInput();
        std::vector<int> locations;
        for (int k = 0; k < b.unit->countBoundaryPorts(); ++k) {
            const CFuncUnitPort& port = b.unit->getBoundaryPort(k);
            b.widths.push_back(boundaryPortWidth(port));
            // The location of port k is entry k of the group; the entry steps, the output copies
            // and the buffer exchange index by it.
            locations.push_back(newLocation(b.widths.back()));
            // Lets setInput find the group location that feeds this net.
            if (input && port.getNet()) mTarget.mEntries[port.getNet()] = locations.back();
        }
        b.group = mEngine.nameInOutStorage(name, locations);
        b.group->isTrigger = input;
    };
    for (Executable::Boundary& b : mTarget.mInputs) makeGroup(b);
    for (Executable::Boundary& b : mTarget.mOutputs) makeGroup(b);
    mTarget.mClock = mEngine.nameInOutStorage("#clock", {newLocation(1)});
}

std::vector<const CCell*> Lowering::order() const {
    // Kahn's algorithm over the combinational cells; registers and constants
    // are sources.
    std::unordered_map<const CCell*, int> pending;
    std::unordered_map<const CNet*, std::vector<const CCell*>> readers;
    pending.reserve(mCells.size());
    readers.reserve(mCells.size());
    for (const CCell* cell : mCells) {
        // The count is per port, not per driver. An adder with the same net on both inputs counts
        // 2 and stands twice in that net's reader list, so the two decrements below bring it to 0.
        int& count = pending[cell];
        for (int i = 0; i < cell->countInputPorts(); ++i) {
            const CNet* net = cell->getInPort(i).getNet();
            const CCell* driver = driverCell(net);
            if (!driver || !isCombinational(driver->getKind())) continue;
            ++count;
            readers[net].push_back(cell);
        }
    }
    std::deque<const CCell*> ready;
    for (const CCell* cell : mCells)
        if (pending[cell] == 0) ready.push_back(cell);
    std::vector<const CCell*> sorted;
    // A cell enters the queue when its last combinational operand has been sorted, so operands
    // precede their readers in the result.
    while (!ready.empty()) {
        const CCell* cell = ready.front();
        ready.pop_front();
        sorted.push_back(cell);
        const auto found = readers.find(cell->getOutput());
        if (found == readers.end()) continue;
        for (const CCell* reader : found->second)
            if (--pending[reader] == 0) ready.push_back(reader);
    }
    // Cells on a loop, and those fed by one, never reach a count of 0 and are missing from the
    // result.
    if (sorted.size() == mCells.size()) return sorted;

    // Walk back from a cell left over through left-over drivers until a cell
    // repeats: the net last crossed lies on the loop.
    const CCell* cell = nullptr;
    // Any cell left over will do as the start; it may lie behind the loop and not on it.
    for (const CCell* c : mCells)
        if (pending[c] > 0) cell = c;
    std::unordered_map<const CCell*, bool> seen;
    const CNet* crossed = nullptr;
    // A cell left over has at least one driver left over, so each round moves on, and among
    // finitely many cells one must repeat. With A and B in a loop and C fed by B, the walk goes C,
    // B, A, B and ends with the output of B, which is on the loop.
    while (!seen[cell]) {
        seen[cell] = true;
        for (int i = 0; i < cell->countInputPorts(); ++i) {
            const CNet* net = cell->getInPort(i).getNet();
            const CCell* driver = driverCell(net);
            if (driver && isCombinational(driver->getKind()) && pending[driver] > 0) {
                crossed = net;
                cell = driver;
                break;
            }
        }
    }
    FENBA_showErrorMessage("COMBINATIONAL_LOOP", {{"model", mModel.get_name()}, {"net", crossed->getName()}});
}

int Lowering::intern(const GroupSet& set) {
    // The same set must give the same id, so callers pass the groups sorted and without repeats.
    // The id is the set's index in mSets, and a new set gets the next one.
    const auto found = mSetIds.find(set);
    if (found != mSetIds.end()) return found->second;
    mSets.push_back(set);
    return mSetIds[set] = static_cast<int>(mSets.size()) - 1;
}

int Lowering::setOf(const CNet* net) const {
    // A net not entered here is a register state, a constant or undriven. It depends on no input
    // group, which is set 0.
    const auto found = mNetSets.find(net);
    return found == mNetSets.end() ? 0 : found->second;
}

int Lowering::in(const CCell& cell, int port) const { return mTarget.locationOf(cell.getInPort(port).getNet()); }
int Lowering::out(const CCell& cell) const { return mTarget.locationOf(cell.getOutput()); }

void Lowering::planSegments(const std::vector<const CCell*>& cells) {
    // Interned first so that the empty set has id 0, the value setOf returns for nets it does not
    // know.
    intern({});
    const int groups = static_cast<int>(mTarget.mInputs.size());
    for (int g = 0; g < groups; ++g) {
        // The single sets follow directly, so input group g gets id g + 1.
        const int set = intern({g});
        const CInOutBase& unit = *mTarget.mInputs[static_cast<size_t>(g)].unit;
        for (int k = 0; k < unit.countOutputPorts(); ++k)
            if (const CNet* net = unit.getOutPort(k).getNet()) mNetSets[net] = set;
    }
    // A value depends on the union of what its operands depend on.
    const auto unite = [this](const std::vector<const CNet*>& nets) {
        GroupSet all;
        for (const CNet* net : nets) {
            // This reference points into mSets, which intern may move as it adds a set; intern is
            // therefore called only after the loop.
            const GroupSet& s = mSets[static_cast<size_t>(setOf(net))];
            all.insert(all.end(), s.begin(), s.end());
        }
        // Sorting and removing repeats gives each set one form: operands that depend on {1} and
        // {0, 1} unite to {0, 1}, not to {1, 0, 1}.
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return intern(all);
    };
    // The cells come in the order of their operands, so the sets of all nets a cell reads are
    // known here. Each segment's list keeps that order, and its steps are later emitted in it.
    for (const CCell* cell : cells) {
        std::vector<const CNet*> nets;
        for (int i = 0; i < cell->countInputPorts(); ++i) nets.push_back(cell->getInPort(i).getNet());
        const int set = unite(nets);
        mNetSets[cell->getOutput()] = set;
        mSegmentCells[set].push_back(cell);
    }
    for (const Executable::Boundary& b : mTarget.mOutputs) {
        std::vector<const CNet*> nets;
        for (int k = 0; k < b.unit->countInputPorts(); ++k)
            if (const CNet* net = b.unit->getInPort(k).getNet()) nets.push_back(net);
        // Stands at the same index as its unit in mOutputs.
        mOutputSets.push_back(unite(nets));
    }

    // Segments of fewer groups first: a segment's operands come from
    // segments of subsets of its groups.
    std::vector<int> sets(mSets.size());
    for (size_t i = 0; i < sets.size(); ++i) sets[i] = static_cast<int>(i);
    // Two different sets of equal size cannot contain each other, so neither segment needs the
    // other's results and their order is free. The stable sort keeps it the same from run to run.
    std::stable_sort(sets.begin(), sets.end(), [this](int a, int b) {
        return mSets[static_cast<size_t>(a)].size() < mSets[static_cast<size_t>(b)].size();
    });
    // All segments are made before any step is emitted. The size order matters here as well: a
    // merged segment is asked for with the segments of its single groups, which must already be in
    // mSegments.
    mSegments.assign(mSets.size(), nullptr);
    for (int set : sets) {
        const GroupSet& groupSet = mSets[static_cast<size_t>(set)];
        // A single group opens a segment of its own; the empty set takes the engine's segment 0,
        // and larger sets a merge of single ones.
        if (groupSet.size() == 1)
            mEngine.newSegment(mTarget.mInputs[static_cast<size_t>(groupSet[0])].group);
        else
            selectSegment(set);
        mSegments[static_cast<size_t>(set)] = mEngine.getSegment();
    }
    for (int set : sets) {
        // Within a segment the inputs are masked into their nets first, then the cells run, then
        // the outputs copy their nets. A cell placed before the entries would read the values of
        // the previous cycle.
        selectSegment(set);
        const GroupSet& groupSet = mSets[static_cast<size_t>(set)];
        if (groupSet.size() == 1) emitEntries(groupSet[0]);
        for (const CCell* cell : mSegmentCells[set]) emitCell(*cell);
        for (size_t o = 0; o < mOutputSets.size(); ++o) {
            if (mOutputSets[o] != set) continue;
            emitCopies(mTarget.mOutputs[o]);
            // Tells the engine that asking for this output group needs the segment holding its
            // copies.
            mEngine.outputRequiresCurrentSegment(mTarget.mOutputs[o].group);
        }
    }
}

void Lowering::selectSegment(int set) {
    const GroupSet& groupSet = mSets[static_cast<size_t>(set)];
    if (groupSet.empty()) {
        mEngine.selectSegment(0);
        return;
    }
    std::vector<simulation::ExecutionModel::ExecSegment*> singles;
    // The single sets were interned at the start of planSegments, so this only looks up their ids
    // and adds no set.
    for (int g : groupSet) singles.push_back(mSegments[static_cast<size_t>(intern({g}))]);
    mEngine.mergedSegment(singles);
}

// The step goes to the segment selected last, so whoever emits steps must select the segment
// first.
void Lowering::append(simulation::ExecStepNode* step) { mEngine.appendStep(step); }

void Lowering::emitEntries(int group) {
    const Executable::Boundary& b = mTarget.mInputs[static_cast<size_t>(group)];
    for (int k = 0; k < b.unit->countOutputPorts(); ++k) {
        const CNet* net = b.unit->getOutPort(k).getNet();
        // A port without a net, or with a net of unknown width, has a group location but nothing
        // to feed.
        if (!net || net->getWidth() <= 0) continue;
        append(simulation::createExecStepMask(static_cast<unsigned>(net->getWidth()), mTarget.locationOf(net),
                                              b.group->locations[static_cast<size_t>(k)]));
    }
}

void Lowering::emitCopies(const Executable::Boundary& output) {
    for (int k = 0; k < output.unit->countInputPorts(); ++k) {
        const CNet* net = output.unit->getInPort(k).getNet();
        // Such a port keeps its location in the group, so the numbering of the other ports does
        // not shift.
        if (!net || net->getWidth() <= 0) continue;
        simulation::OperatorInfo d = description();
        append(
            simulation::createExecStepId(d, output.group->locations[static_cast<size_t>(k)], mTarget.locationOf(net)));
    }
}

// Appends a step that reads the pattern as a two's complement number into temporary k, and returns
// that location for the cell's own step: 1010 of 4 bits becomes -6. The original location is left
// alone, since other cells read it as a pattern.
int Lowering::signedOperand(int location, int width, int k) {
    const int t = temp(k);
    reserve(t, width + 1);
    // The engine's scratch value serves all these readings, so it needs the room of the widest.
    mTarget.mScratchBits = std::max(mTarget.mScratchBits, width + 1);
    append(simulation::createExecStepReduce(static_cast<unsigned>(width), t, location));
    return t;
}

namespace {

namespace sim = simulation;

sim::TableOp patternOp(CellKind kind) {
    switch (kind) {
        case CellKind::Slice:
            return sim::TableOp::Slice;
        case CellKind::Concat:
            return sim::TableOp::Concat;
        case CellKind::Not:
            return sim::TableOp::Not;
        case CellKind::And:
            return sim::TableOp::And;
        case CellKind::Or:
            return sim::TableOp::Or;
        case CellKind::Xor:
            return sim::TableOp::Xor;
        case CellKind::ReduceAnd:
            return sim::TableOp::ReduceAnd;
        case CellKind::ReduceOr:
            return sim::TableOp::ReduceOr;
        case CellKind::Add:
            return sim::TableOp::Add;
        case CellKind::Sub:
            return sim::TableOp::Sub;
        case CellKind::AddSub:
            return sim::TableOp::AddSub;
        case CellKind::Mul:
            return sim::TableOp::Mul;
        case CellKind::Compare:
            return sim::TableOp::Compare;
        case CellKind::Mux:
            return sim::TableOp::Mux;
        case CellKind::Lzc:
            return sim::TableOp::Lzc;
        case CellKind::ShiftLeft:
            return sim::TableOp::ShiftLeft;
        case CellKind::ShiftRight:
            return sim::TableOp::ShiftRight;
        default:
            // Tables, floating-point cells and watches have no pattern step and go on to the
            // switch in emitCell.
            return sim::TableOp::None;
    }
}

sim::PatternCompare patternCompare(CompareOp op) {
    switch (op) {
        case CompareOp::EQ:
            return sim::PatternCompare::EQ;
        case CompareOp::NE:
            return sim::PatternCompare::NE;
        case CompareOp::LT:
            return sim::PatternCompare::LT;
        case CompareOp::LE:
            return sim::PatternCompare::LE;
        case CompareOp::GT:
            return sim::PatternCompare::GT;
        case CompareOp::GE:
            break;
    }
    // GE shares this return, so the function gives a value on every path.
    return sim::PatternCompare::GE;
}

}  // namespace

bool Lowering::emitPattern(const CCell& cell) {
    // Tries to cover the cell with one pattern step. False means that nothing was appended and
    // emitCell has to choose other steps.
    const sim::TableOp op = patternOp(cell.getKind());
    const int inputs = cell.countInputPorts();
    // The table holds three inputs: two-input logic and concatenations,
    // multiplexers of two data inputs.
    if (op == sim::TableOp::None || inputs > 3 ||
        (inputs > 2 && op != sim::TableOp::Add && op != sim::TableOp::AddSub && op != sim::TableOp::Mux))
        return false;
    const CellParams& p = cell.getParams();
    const int w = cell.getOutputWidth();
    std::vector<int> locations;
    int inputBits = 0;
    for (int i = 0; i < inputs; ++i) {
        locations.push_back(in(cell, i));
        // The widest input decides, a multiplexer's select or a shift amount included.
        inputBits = std::max(inputBits, inWidth(cell, i));
    }
    const int x = inWidth(cell, 0);
    int a = 0, b = 0, c = 0, d = 0;
    switch (cell.getKind()) {
        case CellKind::Slice:
            // Sign bits only where the field reaches above the operand; a
            // wide field is shifted before its mask.
            a = p.low;
            b = x;
            // An 8-bit operand with low 4 and 8 output bits is read up to bit 12, so with
            // signExtend the upper 4 bits are sign bits. With low 0 the field ends at bit 8 and
            // the plain pattern is enough.
            c = p.signExtend && p.low + w > x ? 1 : 0;
            // A negative low moves the operand up before the mask: 8 bits with low -3 need 8 + 3 +
            // 1 = 12.
            reserve(out(cell), x + std::max(0, -p.low) + 1);
            break;
        case CellKind::Concat:
        case CellKind::Lzc:
        case CellKind::ReduceAnd:
            // The width cannot be told from the value, which does not show its leading zeros: 0011
            // is all ones in 2 bits but not in 4.
            b = x;
            break;
        case CellKind::Mul:
            a = p.drop;
            b = x;
            c = inWidth(cell, 1);
            // Bit 0 marks the first operand as signed and bit 1 the second, so two signed operands
            // give 3.
            d = (p.signedA ? 1 : 0) | (p.signedB ? 2 : 0);
            break;
        case CellKind::Compare:
            // Equal patterns of one width are equal values, signed or not.
            a = static_cast<int>(patternCompare(p.compare));
            b = x;
            c = p.signedCompare && p.compare != CompareOp::EQ && p.compare != CompareOp::NE ? 1 : 0;
            break;
        case CellKind::ShiftRight:
            c = p.arithmetic ? 1 : 0;
            break;
        default:
            break;
    }
    sim::ExecStepPattern* step = sim::createExecStepPattern(op, w, inputBits, out(cell), locations, a, b, c, d);
    // The table has no step for this operator at these widths.
    if (!step) return false;
    append(step);
    return true;
}

void Lowering::emitCell(const CCell& cell) {
    namespace sim = simulation;
    const CellParams& p = cell.getParams();
    const int w = cell.getOutputWidth();
    const int o = out(cell);
    const int inputs = cell.countInputPorts();
    // Intermediates before the mask: a carry, a sign, a product, a shift.
    reserve(o, w + 2);
    // Brings the output back to its w-bit pattern in place. Readers take a net's location as a
    // value from 0 to 2^w - 1, so a case whose steps can leave that range must end with this.
    const auto mask = [&] { append(sim::createExecStepMask(static_cast<unsigned>(w), o, o)); };
    const auto withInputs = [&](sim::ExecStepNode* step, int from = 0) {
        for (int i = from; i < inputs; ++i) step->addInput(in(cell, i));
        append(step);
    };
    const auto cellStep = [&] {
        std::vector<int> locations;
        for (int i = 0; i < inputs; ++i) locations.push_back(in(cell, i));
        append(new ExecStepCell(cell, locations, o));
    };
    // Tried first for every kind; the cases below see only what it refused.
    if (emitPattern(cell)) return;
    switch (cell.getKind()) {
        case CellKind::Slice: {
            // The field of w bits from bit `low`; sign bits only where the
            // field reaches above the operand.
            const int x = p.signExtend && p.low + w > inWidth(cell, 0) ? signedOperand(in(cell, 0), inWidth(cell, 0), 0)
                                                                       : in(cell, 0);
            reserve(o, inWidth(cell, 0) + std::max(0, -p.low) + 1);
            sim::OperatorInfo d = description({0, w, p.low});
            append(sim::createExecStepBitExtract(d, o, x));
            return;
        }
        case CellKind::Concat: {
            // A concatenation of one operand is that operand, so a copy is enough.
            if (inputs > 1) return cellStep();
            sim::OperatorInfo d = description();
            return append(sim::createExecStepId(d, o, in(cell, 0)));
        }
        case CellKind::Not: {
            sim::OperatorInfo d = description({w, 1});
            append(sim::createExecStepNot(d, o, in(cell, 0)));
            return mask();
        }
        case CellKind::And:
        case CellKind::Or:
        case CellKind::Xor: {
            sim::OperatorInfo d = description({w, 1});
            const CellKind k = cell.getKind();
            return withInputs(k == CellKind::And  ? static_cast<sim::ExecStepNode*>(sim::createExecStepAnd(d, o))
                              : k == CellKind::Or ? static_cast<sim::ExecStepNode*>(sim::createExecStepOr(d, o))
                                                  : static_cast<sim::ExecStepNode*>(sim::createExecStepXor(d, o)));
        }
        case CellKind::ReduceAnd: {
            sim::OperatorInfo d = description({inWidth(cell, 0), 0});
            return append(sim::createExecStepRedAnd(d, o, in(cell, 0)));
        }
        case CellKind::ReduceOr: {
            sim::OperatorInfo d = description({inWidth(cell, 0)});
            return append(sim::createExecStepRedOr(d, o, in(cell, 0)));
        }
        case CellKind::AddSub: {
            sim::OperatorInfo d = description();
            // A difference can be negative: 3 - 5 = -2, which the mask turns into 14 on 4 bits.
            append(sim::createExecStepAddSub(d, o, in(cell, 0), in(cell, 1), in(cell, 2)));
            return mask();
        }
        case CellKind::Mul: {
            // The two readings use different temporaries because both are alive when the product
            // is taken.
            const int a = p.signedA ? signedOperand(in(cell, 0), inWidth(cell, 0), 0) : in(cell, 0);
            const int b = p.signedB ? signedOperand(in(cell, 1), inWidth(cell, 1), 1) : in(cell, 1);
            // Room for the full product before anything is cut off: 8 by 8 bits with drop -2 take
            // 8 + 8 + 2 + 1 = 19.
            reserve(o, inWidth(cell, 0) + inWidth(cell, 1) + std::max(0, -p.drop) + 1);
            sim::OperatorInfo d = description();
            append(sim::createExecStepMult(d, o, a, b));
            // The shift must come before the mask. For 15 * 15 = 225 with drop 4 and 4 output
            // bits, shifting gives 14; masking first would leave 1, and shifting that gives 0.
            if (p.drop != 0) append(sim::createExecStepShift(p.drop, o, o));
            return mask();
        }
        case CellKind::Mux: {
            if (inWidth(cell, 0) > kControlBits) return cellStep();
            // Input 0 is the select, so one less than the inputs are data.
            sim::OperatorInfo d = description({inputs - 1});
            return withInputs(sim::createExecStepMux(d, o));
        }
        case CellKind::Table: {
            sim::ExecStepLookupMap* step = sim::createExecStepLookupMap(o, in(cell, 0));
            sim::MPZ key;
            // The index of an entry is the address that reads it.
            for (size_t i = 0; i < p.entries.size(); ++i) {
                if (mpz_sgn(p.entries[i].value) == 0) continue;  // a missing key reads 0 as well
                mpz_set_ui(key.value, static_cast<unsigned long>(i));
                step->addToMap(key, p.entries[i]);
            }
            return append(step);
        }
        case CellKind::ShiftLeft: {
            if (inWidth(cell, 1) > kLeftShiftAmountBits) return cellStep();
            // An n-bit amount is at most 2^n - 1. With w = 8 and a 3-bit amount the room is 16
            // bits, and 255 shifted by 7 takes 15.
            reserve(o, w + (1 << inWidth(cell, 1)));
            sim::OperatorInfo d = description({0});
            withInputs(sim::createExecStepLdExp(d, o));
            return mask();
        }
        case CellKind::ShiftRight: {
            if (inWidth(cell, 1) > kControlBits) return cellStep();
            // The sign is taken from bit w-1, so the operand is read at the output width.
            const int x = p.arithmetic ? signedOperand(in(cell, 0), w, 0) : in(cell, 0);
            sim::OperatorInfo d = description({1});  // reversed: a right shift by the amount
            sim::ExecStepNode* step = sim::createExecStepLdExp(d, o);
            step->addInput(x);
            step->addInput(in(cell, 1));
            append(step);
            // A logical shift right cannot leave the range of the pattern. An arithmetic one can
            // give a negative value: 1000 of 4 bits is -8, shifted by 1 it is -4, and the mask
            // makes it 1100.
            if (p.arithmetic) mask();
            return;
        }
        case CellKind::FPAdd:
        case CellKind::FPMul: {
            // The engine's flushing product rounds with its exponent
            // unbounded; a product on the subnormal grid is the cell's.
            if (!engineFloat(p) || (cell.getKind() == CellKind::FPMul && p.subnormalGrid)) return cellStep();
            sim::OperatorInfo d = description();
            const int a = in(cell, 0), b = in(cell, 1);
            if (cell.getKind() == CellKind::FPMul) return append(sim::createExecStepFPMult(d, o, a, b));
            return append(p.negate ? static_cast<sim::ExecStepNode*>(sim::createExecStepFPSub(d, o, a, b))
                                   : static_cast<sim::ExecStepNode*>(sim::createExecStepFPAdd(d, o, a, b)));
        }
        case CellKind::Compare:  // wide and ordered on signed operands
        case CellKind::Lzc:
        case CellKind::FPFma:
            return cellStep();
        // The count's location is made during emission, one of the reasons why layOut runs last.
        case CellKind::Watch:
            // Its cycle count: a paged location of its own, 0 after a reset.
            return append(new ExecStepCell(cell, {in(cell, 0)}, o, newLocation(-1)));
        // Nothing is emitted here: additions and subtractions were taken by emitPattern, and
        // collect keeps constants and registers out of the cell list.
        case CellKind::Add:
        case CellKind::Sub:  // pattern steps at every width
        case CellKind::Const:
        case CellKind::Register:
            break;
    }
}

void Lowering::emitRegisters() {
    // Each register takes its input at the edge. A register that reads the
    // output of another (as input or enable) is updated first, so that it
    // reads the state before the edge; a ring is broken by copying one
    // state before any update.
    const size_t n = mRegisters.size();
    // From a state net to the index of the register that holds it.
    std::unordered_map<const CNet*, size_t> owner;
    for (size_t r = 0; r < n; ++r) owner[mRegisters[r]->getOutput()] = r;
    std::vector<std::vector<size_t>> reads(n);  // the registers whose state r reads
    std::vector<int> readers(n, 0);             // readers of r not yet updated
    for (size_t r = 0; r < n; ++r) {
        const CCell& cell = *mRegisters[r];
        for (const CNet* net : {cell.getInPort(0).getNet(), cell.getEnable()}) {
            const auto found = net ? owner.find(net) : owner.end();
            // Nets that are no register's state are not touched at the edge. A register that reads
            // its own state needs no order either, as its one step reads before it writes.
            if (found == owner.end() || found->second == r) continue;
            // A register that reads the same state as input and as enable is entered twice here
            // and counted twice below, so the decrements later come out even.
            reads[r].push_back(found->second);
            ++readers[found->second];
        }
    }
    std::vector<simulation::ExecStepNode*> snapshots, updates;
    std::unordered_map<int, int> redirect;  // a state location to its copy
    // Gives the copy once a state has one. Readers updated before the copy was made used the state
    // itself, which is still right because its own update comes later.
    const auto source = [&](const CNet* net) {
        const int location = mTarget.locationOf(net);
        const auto found = redirect.find(location);
        return found == redirect.end() ? location : found->second;
    };
    std::vector<bool> done(n, false);
    std::deque<size_t> ready;
    for (size_t r = 0; r < n; ++r)
        if (readers[r] == 0) ready.push_back(r);
    // In a chain where r1 reads r0 and r2 reads r1, only r2 has no reader. It is updated first,
    // then r1, then r0, so each takes the state from before the edge.
    for (size_t emitted = 0; emitted < n;) {
        if (ready.empty()) {
            // Only rings are left: copy one state and let its readers read
            // the copy.
            size_t r = 0;
            while (done[r] || readers[r] == 0) ++r;
            // For two registers that swap, A and B, the state of A is copied, A then takes B, and
            // B takes the copy of A.
            const int state = out(*mRegisters[r]);
            const int copy = newLocation(-1);
            reserve(copy, mRegisters[r]->getOutputWidth());
            simulation::OperatorInfo d = description();
            snapshots.push_back(simulation::createExecStepId(d, copy, state));
            redirect[state] = copy;
            // Set to 0 so that the register can go next; the test on readers below then keeps its
            // remaining readers from counting it down or queueing it again.
            readers[r] = 0;
            ready.push_back(r);
        }
        const size_t r = ready.front();
        ready.pop_front();
        if (done[r]) continue;
        done[r] = true;
        ++emitted;
        const CCell& cell = *mRegisters[r];
        simulation::OperatorInfo d = description();
        simulation::ExecStepNode* update =
            simulation::createExecStepId(d, out(cell), source(cell.getInPort(0).getNet()));
        // With an enable the update happens only in cycles where it is set, and it too must be the
        // value from before the edge, hence the redirection.
        if (cell.getEnable()) update->setEnable(source(cell.getEnable()));
        updates.push_back(update);
        mUpdates[&cell] = update;
        // This register has now read its sources. A source whose last reader is done may be
        // overwritten.
        for (size_t s : reads[r])
            if (!done[s] && readers[s] > 0 && --readers[s] == 0) ready.push_back(s);
    }
    // The final segment, which runs after the cells and output copies. All copies go before all
    // updates, whatever order the loop found them in, so a copy holds the old state.
    mEngine.selectSegment(1);
    for (simulation::ExecStepNode* step : snapshots) append(step);
    for (simulation::ExecStepNode* step : updates) append(step);

    // What the registers read depends on, for the engine's dependency query.
    std::vector<simulation::ExecutionModel::ExecSegment*> feeding;
    // Register states and constants lead to segment 0 through setOf. A segment may appear more
    // than once.
    for (const CCell* cell : mRegisters)
        for (const CNet* net : {cell->getInPort(0).getNet(), cell->getEnable()})
            if (net) feeding.push_back(mSegments[static_cast<size_t>(setOf(net))]);
    mEngine.updateDepends(feeding);
}

void Lowering::layOut() {
    // From here on no location may be added: the layout is fixed with this number.
    mEngine.setStorageLayout(mNextLocation, 0);
    for (const auto& entry : mResetValues) mEngine.locationResetValue(entry.first, entry.second);
    // Working locations have width -1 and are left without a description, since they may hold
    // signed or longer values.
    for (int location = 0; location < mNextLocation; ++location)
        if (mWidths[static_cast<size_t>(location)] > 0)
            mEngine.setLocationInfo(static_cast<std::uint32_t>(location),
                                    simulation::ExecutionModel::LocationInfo(mWidths[static_cast<size_t>(location)]));
    mEngine.setCycleAccurate(true);
}

}  // namespace unitcore
