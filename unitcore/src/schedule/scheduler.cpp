// The scheduler: loops, clock enables, stages, and the registers they need.
#include "schedule/scheduler.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/check.h"
#include "netlist/owned.h"
#include "unitcore/blackbox.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/device.h"
#include "unitcore/features.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace unitcore {

namespace {

constexpr double kLevel = 0.4;         // ns per level of 4-input functions
constexpr double kAdderBase = 0.3;     // ns
constexpr double kAdderPerBit = 0.02;  // ns
constexpr double kPeriodShare = 0.9;   // of the clock period, for one stage's logic
constexpr int kDspSide = 27;           // bits of a multiplier block's operands

// The delay of functions of `inputs` bits built from 4-input levels.
double levels(long inputs) {
    // Even a single input costs one level. Up to 4 inputs take one, 5 to 16 take two and 17 to 64
    // take three, so 32 inputs give 1.2 ns.
    int depth = 1;
    for (long span = 4; span < inputs; span *= 4) ++depth;
    return kLevel * depth;
}

int inputWidth(const CCell& cell, int i) { return cell.getInPort(i).getNet()->getWidth(); }

// The smallest l with 2^l >= n.
int ceilLog2(long n) {
    // Gives 0 for n of 1 or less, 3 for both 5 and 8, and 4 for 9.
    int l = 0;
    while ((1L << l) < n) ++l;
    return l;
}

}  // namespace

Scheduler::Scheduler(CModel& model) : mModel(model) {
    const CModelOptions& options = *model.getOptions();
    mPipelined = !options.combinatorial && GetFeatureIntegerWithDefault("SchedulerMethod", 1) != 0;
    double mhz = options.clockMHz;
    if (mhz <= 0 && options.getDevice()) mhz = options.getDevice()->getClockMHz();
    // At 250 MHz a stage gets 0.9 * 1000 / 250 = 3.6 ns of logic. Without pipelining or a known
    // clock the budget is infinite, so no cell is moved to a later stage for its delay.
    mBudget = mPipelined && mhz > 0 ? kPeriodShare * 1000.0 / mhz : std::numeric_limits<double>::infinity();
    if (mPipelined) {
        const auto mask = static_cast<unsigned>(options.forcedRegisterMask);
        // Bit 0 of the mask asks for an output stage, and each higher bit that is set adds one
        // input stage: binary 1011 gives one output and two input stages.
        mOutputStages = static_cast<int>(mask & 1U);
        mInputStages = static_cast<int>(std::bitset<32>(mask >> 1).count());
    }
}

void Scheduler::run() {
    collect();
    // A cell cannot be split, so the slowest one sets the least budget. With 3.6 ns and a 200-bit
    // adder of 0.3 + 200 * 0.02 = 4.3 ns, all stages get 4.3 ns.
    for (const CCell* cell : mCells) mBudget = std::max(mBudget, delay(*cell));
    findLoops();
    findEnables();
    // Drivers come before readers in this order, so the timings of a group's outside inputs are
    // final when it is scheduled.
    for (const Group& group : mOrder) {
        if (group.loop)
            scheduleLoop(group.cells);
        else
            scheduleCell(group.cells.front());
    }
    scheduleOutputs();
    // The stages and the list of reads must be complete by now, since this reconnects ports. The
    // registers it makes are not in mCells, so the steps after it do not treat them as the model's
    // own state.
    insertRegisters();
    holdStateUntilFilled();
    record();
    recordSlack();
    lengthenFlexibleDelays();
}

void Scheduler::collect() {
    for (const auto& unit : mModel.getUnits()) {
        if (auto* cell = dynamic_cast<CCell*>(unit.get())) {
            if (!cell->getOutput()) continue;  // a dead cell
            mCells.push_back(cell);
            // A cell that reads a net on two ports is listed twice. The count of pending inputs in
            // scheduleLoop relies on this, as it goes down once per entry.
            for (int i = 0; i < cell->countInputPorts(); ++i) mCellReaders[cell->getInPort(i).getNet()].push_back(cell);
        } else if (auto* io = dynamic_cast<CInOutBase*>(unit.get())) {
            (io->isInput() ? mInputs : mOutputs).push_back(io);
        }
    }
    // The model's inputs: undriven nets and those of input units.
    const auto input = [this](const CNet* net) {
        // Inputs arrive at stage 0 but may be used only after the input stages. The wait becomes
        // real registers in insertRegisters, which counts from base.
        Timing& t = mTimings[net];
        t.base = 0;
        t.wait = mInputStages;
    };
    for (const auto& net : mModel.getNets())
        if (!net->getDriver()) input(net.get());
    for (const CInOutBase* io : mInputs)
        for (int k = 0; k < io->countOutputPorts(); ++k)
            if (const CNet* net = io->getOutPort(k).getNet()) input(net);
    // A black box's core keeps its own timing: its outputs count as inputs.
    for (const auto& unit : mModel.getUnits())
        if (const auto* box = dynamic_cast<const CBlackBoxUnit*>(unit.get()))
            for (int k = 0; k < box->countOutputPorts(); ++k)
                if (const CNet* net = box->getOutPort(k).getNet()) input(net);
}

void Scheduler::findLoops() {
    // Tarjan's strongly connected components, without recursion; a
    // component is complete when its root is left, readers before drivers.
    std::unordered_map<const CCell*, int> index, low;
    // Cells whose component is still open. A reader in a finished component must not lower the low
    // number of the cell being visited, or separate loops would merge.
    std::unordered_set<const CCell*> onStack;
    index.reserve(mCells.size());
    low.reserve(mCells.size());
    std::vector<CCell*> stack;
    // Stands for one suspended call of the recursive form: the cell, its readers and the position
    // to resume at.
    struct Frame {
        CCell* cell;
        const std::vector<CCell*>* readers;
        size_t next;
    };
    static const std::vector<CCell*> kNone;
    const auto readersOf = [this](const CCell* cell) {
        const auto found = mCellReaders.find(cell->getOutput());
        return found == mCellReaders.end() ? &kNone : &found->second;
    };
    int counter = 0;
    std::vector<Frame> frames;
    const auto enter = [&](CCell* cell) {
        index[cell] = low[cell] = counter++;
        stack.push_back(cell);
        onStack.insert(cell);
        frames.push_back({cell, readersOf(cell), 0});
    };
    for (CCell* root : mCells) {
        if (index.count(root)) continue;
        enter(root);
        while (!frames.empty()) {
            Frame& f = frames.back();
            if (f.next < f.readers->size()) {
                // The position moves on before enter is called: enter appends to frames, which may
                // move them and leave f dangling. The reference is therefore not used again after
                // that call.
                CCell* next = (*f.readers)[f.next++];
                if (!index.count(next))
                    enter(next);
                else if (onStack.count(next))
                    low[f.cell] = std::min(low[f.cell], index[next]);
                continue;
            }
            CCell* done = f.cell;
            frames.pop_back();
            // Hands the result to the cell that entered this one, as a return from the recursion
            // would.
            if (!frames.empty()) low[frames.back().cell] = std::min(low[frames.back().cell], low[done]);
            // A cell that reaches something entered earlier is not a root; it stays on the stack
            // until its root is left.
            if (low[done] != index[done]) continue;
            Group group;
            CCell* member = nullptr;
            do {
                member = stack.back();
                stack.pop_back();
                onStack.erase(member);
                group.cells.push_back(member);
            } while (member != done);
            const auto* readers = readersOf(done);
            // A single cell is a loop only when it reads its own output, as an accumulator built
            // in one cell would.
            group.loop = group.cells.size() > 1 || std::find(readers->begin(), readers->end(), done) != readers->end();
            mOrder.push_back(std::move(group));
        }
    }
    // Components were completed readers first; scheduling needs the drivers first.
    std::reverse(mOrder.begin(), mOrder.end());
}

void Scheduler::findEnables() {
    // A cell without a clock enable of its own (wiring, mostly) takes one
    // of its readers', else one of its drivers'.
    for (const CCell* cell : mCells) mEnables[cell] = cell->getEnable();
    // Going from readers to drivers, a cell finds its readers' choices already made, so an enable
    // passes back through a whole chain of wiring in one walk.
    for (auto group = mOrder.rbegin(); group != mOrder.rend(); ++group)
        for (const CCell* cell : group->cells) {
            if (mEnables[cell]) continue;
            const auto readers = mCellReaders.find(cell->getOutput());
            if (readers == mCellReaders.end()) continue;
            for (const CCell* reader : readers->second)
                if ((mEnables[cell] = mEnables[reader])) break;
        }
    // What is still without an enable takes one from its drivers, this time in driver order so
    // that it passes forward along a chain.
    for (const Group& group : mOrder)
        for (const CCell* cell : group.cells)
            for (int i = 0; i < cell->countInputPorts() && !mEnables[cell]; ++i)
                if (const CCell* driver = driverCell(cell->getInPort(i).getNet())) mEnables[cell] = mEnables[driver];
    // The enable every enabled cell shares, if there is one, for registers
    // between the boundary units alone.
    bool shared = true;
    // Cells without an enable do not count against a common one, but two different enables rule it
    // out for good, as shared never turns true again.
    for (const auto& entry : mEnables) {
        if (!entry.second) continue;
        shared = shared && (!mCommonEnable || mCommonEnable == entry.second);
        mCommonEnable = entry.second;
    }
    if (!shared) mCommonEnable = nullptr;
}

double Scheduler::delay(const CCell& cell) const {
    // Such a cell adds neither delay nor latency, so it is never the reason for a cut.
    if (cell.keepsCycleTiming()) return 0;
    const int n = cell.countInputPorts();
    switch (cell.getKind()) {
        case CellKind::Not:
            return levels(1);
        case CellKind::And:
        case CellKind::Or:
        case CellKind::Xor:
            return levels(n);
        case CellKind::ReduceAnd:
        case CellKind::ReduceOr:
            return levels(inputWidth(cell, 0));
        case CellKind::Lzc:
            // A tree of pairs: a level of two-way selection per doubling.
            return kLevel * (ceilLog2(inputWidth(cell, 0)) + 1);
        case CellKind::Add:
        case CellKind::Sub:
        case CellKind::AddSub:
        case CellKind::Compare:
            // The wider operand sets the carry chain: 32 bits take 0.3 + 32 * 0.02 = 0.94 ns.
            return kAdderBase + kAdderPerBit * std::max(inputWidth(cell, 0), inputWidth(cell, 1));
        case CellKind::Mux:
            // Input 0 is the select and the rest are data: four data inputs and a 2-bit select
            // make a function of 6 inputs, so two levels.
            return levels(n - 1 + inputWidth(cell, 0));
        case CellKind::Table:
            // A memory block costs cycles instead, which latency counts.
            return cell.getParams().memoryBlock ? 0 : levels(inputWidth(cell, 0));
        case CellKind::ShiftLeft:
        case CellKind::ShiftRight: {
            // A level of two-way selection per amount bit that can move a
            // bit within the word.
            const int steps = std::min(inputWidth(cell, 1), ceilLog2(inputWidth(cell, 0)) + 1);
            // A 32-bit word with an 8-bit amount takes min(8, 5 + 1) = 6 levels, or 2.4 ns; a
            // 1-bit word still takes one.
            return kLevel * std::max(1, steps);
        }
        default:
            return 0;  // wiring, registers and the cells of fixed latency
    }
}

int Scheduler::latency(const CCell& cell) const {
    if (!mPipelined || cell.keepsCycleTiming()) return 0;
    switch (cell.getKind()) {
        case CellKind::Mul:
            // The wider operand decides: up to 27 bits take 3 cycles, 28 to 54 take 4, and 55 take
            // 5.
            return 3 + (std::max(inputWidth(cell, 0), inputWidth(cell, 1)) - 1) / kDspSide;
        case CellKind::Table:
            return cell.getParams().memoryBlock ? 2 : 0;
        case CellKind::FPAdd:
        case CellKind::FPMul:
            return 3;
        case CellKind::FPFma:
            return 4;
        default:
            return 0;
    }
}

Scheduler::Timing& Scheduler::timing(const CNet* net) { return mTimings[net]; }

int Scheduler::readyStage(const CCell& cell) {
    int stage = kFree;
    // The latest input decides. The result stays kFree only if all inputs are free, as those from
    // constants are.
    for (int i = 0; i < cell.countInputPorts(); ++i)
        stage = std::max(stage, timing(cell.getInPort(i).getNet()).ready());
    return stage;
}

double Scheduler::arrivalAt(const CCell& cell, int stage) {
    double arrival = 0;
    for (int i = 0; i < cell.countInputPorts(); ++i) {
        const Timing& t = timing(cell.getInPort(i).getNet());
        // An input ready at an earlier stage reaches the cell from a register, so it starts this
        // stage at 0 and adds no arrival.
        if (t.ready() == stage) arrival = std::max(arrival, t.arrival);
    }
    return arrival;
}

void Scheduler::scheduleCell(CCell* cell) {
    Timing& out = timing(cell->getOutput());
    int stage = readyStage(*cell);
    if (cell->getKind() == CellKind::Register) {
        // State is anchored to a stage even when it is fed constants.
        out.base = stage == kFree ? 0 : stage;
        // The output keeps the stage of the input: the cycle this register delays by is part of
        // the model's function, not of the pipeline. Its arrival stays 0, as the value starts at a
        // clock edge.
        mStages[cell] = out.base;
        return;
    }
    // The output stays free and the cell gets no stage, so no register is ever placed on either
    // side of it.
    if (stage == kFree) return;  // constants and what they alone give
    const Timing result = computed(*cell, stage, latency(*cell) ? 0 : arrivalAt(*cell, stage));
    out.base = result.base;
    out.wait = result.wait;
    out.arrival = result.arrival;
    mStages[cell] = result.base;
}

Scheduler::Timing Scheduler::computed(const CCell& cell, int stage, double arrival) const {
    Timing out;
    out.base = stage;
    if (const int cycles = latency(cell)) {
        // The cell's cycles are put after its output: a product at stage 2 with 3 cycles has base
        // 2 and is used from stage 5 on, through three registers.
        out.wait = cycles;
        return out;
    }
    const double d = delay(cell);
    // With a budget of 3.6 ns, an arrival at 3.0 and a delay of 0.94 the cell moves one stage on
    // and ends at 0.94. When the inputs come at 0 a later stage gains nothing, so the cell stays.
    if (arrival > 0 && arrival + d > mBudget) {
        ++out.base;  // its inputs come from registers at the next stage
        arrival = 0;
    }
    out.arrival = arrival + d;
    return out;
}

void Scheduler::scheduleLoop(const std::vector<CCell*>& loop) {
    const std::unordered_set<const CCell*> members(loop.begin(), loop.end());
    int stage = kFree;
    for (const CCell* cell : loop)
        for (int i = 0; i < cell->countInputPorts(); ++i) {
            const CNet* net = cell->getInPort(i).getNet();
            // The loop gets one stage as a whole, set by its outside inputs alone. A pipeline
            // register between its members would add a cycle to the feedback and change the
            // values.
            if (members.count(driverCell(net))) continue;
            stage = std::max(stage, timing(net).ready());
        }
    if (stage == kFree) stage = 0;

    // Arrivals inside the loop at a stage, its registers starting at 0, in
    // the order of its combinational cells.
    std::unordered_map<const CNet*, double> arrivals;
    // Visits the combinational members once all their combinational drivers in the loop are done.
    // Each call overwrites arrivals, and the last one made supplies the timings recorded below.
    // With outsideLate, inputs that become ready at this very stage bring their arrival along.
    const auto arrive = [&](int at, bool outsideLate) {
        arrivals.clear();
        std::unordered_map<const CCell*, int> pending;
        std::vector<const CCell*> ready;
        for (const CCell* cell : loop) {
            int& count = pending[cell];
            if (cell->getKind() == CellKind::Register) continue;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const CCell* driver = driverCell(cell->getInPort(i).getNet());
                // The membership test comes first because a net without a driver cell gives null,
                // which is not a member. Registers are not waited for; without this a loop would
                // have no cell to start from.
                if (members.count(driver) && driver->getKind() != CellKind::Register) ++count;
            }
            if (count == 0) ready.push_back(cell);
        }
        double latest = 0;
        while (!ready.empty()) {
            const CCell* cell = ready.back();
            ready.pop_back();
            double arrival = 0;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const CNet* net = cell->getInPort(i).getNet();
                const auto inside = arrivals.find(net);
                if (inside != arrivals.end())
                    arrival = std::max(arrival, inside->second);
                else if (outsideLate && !members.count(driverCell(net)) && timing(net).ready() == at)
                    arrival = std::max(arrival, timing(net).arrival);
            }
            arrivals[cell->getOutput()] = arrival + delay(*cell);
            latest = std::max(latest, arrival + delay(*cell));
            const auto readers = mCellReaders.find(cell->getOutput());
            if (readers == mCellReaders.end()) continue;
            for (const CCell* reader : readers->second)
                if (members.count(reader) && reader->getKind() != CellKind::Register && --pending[reader] == 0)
                    ready.push_back(reader);
        }
        return latest;
    };
    const double early = arrive(stage, false);
    // Run second so that arrivals holds these values if the loop stays where it is.
    const double late = arrive(stage, true);
    // Moving helps only when the outside inputs cause the excess. If the loop is as slow without
    // them, a later stage would cost a cycle for nothing.
    if (late > mBudget && early < late) {
        ++stage;  // the inputs from outside come from registers
        arrive(stage, false);
    }
    for (CCell* cell : loop) {
        mStages[cell] = stage;
        Timing& out = timing(cell->getOutput());
        out.base = stage;
        const auto found = arrivals.find(cell->getOutput());
        out.arrival = found == arrivals.end() ? 0 : found->second;
    }
}

void Scheduler::constrain(std::map<const CInOutBase*, int>& latency, int shortest) {
    const ModelSchedulerConstraints& constraints = mModel.getSchedulerConstraints();
    if (constraints.getConstraintRelation() != ModelSchedulerConstraints::S_EQ || latency.empty()) return;
    const int limit = constraints.getConstraintLimit();
    int longest = 0;
    for (const auto& entry : latency) longest = std::max(longest, entry.second);
    // A limit below the longest latency cannot be met by adding registers, so the latencies stay
    // as they were and only messages are given.
    if (longest > limit) {
        const std::map<std::string, std::string> params = {
            {"model", mModel.get_name()}, {"latency", std::to_string(longest)}, {"limit", std::to_string(limit)}};
        if (constraints.isLatencyUserConstrained()) FENBA_showErrorMessage("LATENCY_CONSTRAINT_UNSATISFIABLE", params);
        FENBA_showWarningMessage("LATENCY_CONSTRAINT_UNSATISFIABLE", params);
        return;
    }
    // With limit 10 and shortest 7, latencies of 5 and 7 become 8 and 10; under every pair both
    // become 10.
    for (auto& entry : latency) entry.second = constraints.isEveryPair() ? limit : entry.second + limit - shortest;
}

void Scheduler::scheduleOutputs() {
    std::map<const CInOutBase*, int> latency;
    for (const CInOutBase* io : mOutputs) {
        // An output that no input reaches counts alike: the registers fed
        // by constants on its way start at their reset values, so it too
        // shows the simulation's values as many cycles late as its stage.
        int own = kFree;
        for (int k = 0; k < io->countInputPorts(); ++k)
            if (const CNet* net = io->getInPort(k).getNet()) own = std::max(own, timing(net).ready());
        latency[io] = (own == kFree ? 0 : own) + mOutputStages;
    }
    int longest = 0;
    for (const auto& entry : latency) longest = std::max(longest, entry.second);
    // Unless outputs may be split, the early ones wait for the latest so that all values of one
    // input set appear together.
    if (!mModel.getOptions()->splitOutputPorts)
        for (auto& entry : latency) entry.second = longest;
    // Without every pair, the limit moves all outputs alike.
    constrain(latency, longest);
    for (const auto& entry : latency) mOutputLatency[entry.first] = entry.second;

    for (CInOutBase* io : mOutputs)
        for (int k = 0; k < io->countInputPorts(); ++k) {
            CFuncUnitPort& port = io->getInPort(k);
            if (!port.getNet()) continue;
            const Timing& t = timing(port.getNet());
            if (t.base == kFree) continue;
            // Compared with base and not with the ready stage, because the cycles a driver waits
            // are built from these registers too. Free nets were left out above, as a constant
            // needs no delay.
            if (mOutputLatency[io] > t.base) mReads.push_back({&port, mOutputLatency[io]});
        }
    for (const CCell* cell : mCells) {
        const auto stage = mStages.find(cell);
        if (stage == mStages.end()) continue;
        for (int i = 0; i < cell->countInputPorts(); ++i) {
            CFuncUnitPort& port = const_cast<CCell*>(cell)->getInPort(i);
            const Timing& t = timing(port.getNet());
            // Members of a loop share one stage, so this finds no read between them.
            if (t.base != kFree && stage->second > t.base) mReads.push_back({&port, stage->second});
        }
    }
}

CNet* Scheduler::enableFor(const CNet* net, const CFuncUnit* reader) const {
    // The driver's enable comes first, so that a delayed value moves on in the same cycles as the
    // cell that made it; the reader's and then the common one are fallbacks.
    if (const CCell* driver = driverCell(net))
        if (CNet* enable = mEnables.at(driver)) return enable;
    const auto* cell = dynamic_cast<const CCell*>(reader);
    CNet* enable = cell ? mEnables.at(cell) : nullptr;
    return enable ? enable : mCommonEnable;
}

void Scheduler::insertRegisters() {
    // Readers of a net with the same enable share a chain: reads one and three stages later need
    // three registers, with the first one tapped for the earlier read.
    std::map<std::pair<const CNet*, CNet*>, std::vector<CNet*>> chains;
    for (const Read& read : mReads) {
        CNet* net = read.port->getNet();
        const int base = timing(net).base;
        const auto cycles = static_cast<size_t>(read.stage - base);
        CNet* enable = enableFor(net, read.port->getUnit());
        std::vector<CNet*>& chain = chains[{net, enable}];
        while (chain.size() < cycles) {
            CellParams params;
            params.entries.emplace_back();
            const std::string name =
                mModel.CreateLocalName(net->getName() + "_z" + std::to_string(chain.size() + 1), "");
            auto* reg = makeOwned<CCell>(&mModel, name, CellKind::Register, std::move(params),
                                         std::vector<CNet*>{chain.empty() ? net : chain.back()},
                                         Unsigned(net->getWidth()), enable);
            // Set here because record covers only the collected cells. From base 2 the chain gets
            // steps 3, 4 and so on.
            reg->mTStep = base + static_cast<int>(chain.size()) + 1;
            chain.push_back(reg->getOutput());
        }
        // A read is listed only when its stage is above the base, so cycles is at least 1.
        read.port->connect(chain[cycles - 1]);
    }
}

void Scheduler::holdStateUntilFilled() {
    // Without resets a register's first values are undefined anyway.
    if (mModel.getOptions()->dontCareOnReset) return;
    // Per clock enable, the flags that stages 1, 2, ... have filled: a chain
    // of registers that takes a 1 in after reset.
    std::map<CNet*, std::vector<CNet*>> filled;
    std::map<std::pair<CNet*, CNet*>, CNet*> gated;  // (own enable, flag) -> both
    for (CCell* cell : mCells) {
        const auto found = mStages.find(cell);
        // At stage 0 the first input is already there, so state there needs no holding. At a later
        // stage the register would otherwise take in the pipeline's reset values before real data
        // arrives.
        if (cell->getKind() != CellKind::Register || found == mStages.end() || found->second <= 0) continue;
        const auto stage = static_cast<size_t>(found->second);
        CNet* enable = mEnables.at(cell);
        std::vector<CNet*>& flags = filled[enable];
        // State at stage 3 waits for the third flag, which turns 1 after three enabled cycles. The
        // chain runs on the enable found by findEnables, in step with pipeline registers on that
        // enable, and grows to the deepest stage that asks for it.
        while (flags.size() < stage) {
            CellParams params;
            params.entries.emplace_back();
            auto* reg = makeOwned<CCell>(
                &mModel, mModel.CreateLocalName("filled" + std::to_string(flags.size() + 1), ""), CellKind::Register,
                std::move(params), std::vector<CNet*>{flags.empty() ? mModel.GetVCC() : flags.back()}, Unsigned(1),
                enable);
            reg->mTStep = static_cast<int>(flags.size()) + 1;
            flags.push_back(reg->getOutput());
        }
        CNet* flag = flags[stage - 1];
        CNet* own = cell->getEnable();
        if (!own) {
            cell->setEnable(flag);
            continue;
        }
        // A new entry is null, so the gate is built for the first register with this pair and
        // shared by later ones.
        CNet*& both = gated[{own, flag}];
        if (!both) {
            auto* cut =
                makeOwned<CCell>(&mModel, mModel.CreateLocalName(cell->GetName() + "_filled", ""), CellKind::And,
                                 CellParams{}, std::vector<CNet*>{own, flag}, Unsigned(1), nullptr);
            cut->mTStep = found->second;
            both = cut->getOutput();
        }
        cell->setEnable(both);
    }
}

void Scheduler::record() {
    for (CCell* cell : mCells) {
        const auto stage = mStages.find(cell);
        // Free cells have no stage and are recorded at step 0.
        cell->mTStep = stage == mStages.end() ? 0 : stage->second;
    }
    for (CInOutBase* io : mInputs) io->mTStep = 0;
    // Stays -1 when the model has no outputs.
    int latency = -1;
    for (CInOutBase* io : mOutputs) {
        const int own = mOutputLatency[io];
        io->mTStep = std::max(own, 0);
        latency = std::max(latency, own);
    }
    mModel.mLatency = latency;
    double deepest = 0;
    for (const auto& entry : mTimings) deepest = std::max(deepest, entry.second.arrival);
    // A deepest arrival of 0.94 ns is 2.35 levels and counts as 3.
    mModel.mStageLevels = static_cast<int>(std::ceil(deepest / kLevel - 1e-9));  // sums of levels stay whole
    mModel.mOutputLatencies.clear();
    for (const auto& entry : mOutputLatency) mModel.mOutputLatencies[entry.first] = entry.second;
}

}  // namespace unitcore
