// The cycle evaluator: slots, cell order, word instructions and the GMP
// path for wide cells.
#include "evaluator.h"

#include <algorithm>
#include <deque>

#include "check.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/messages.h"
#include "unitcore/model.h"

namespace unitcore {

namespace {

// Word instructions: one per cell whose operands and result fit in words.
enum class WOp : std::uint8_t {
    // The slice forms split by direction because a C++ shift count must be non-negative and below
    // the operand's width; compileWord turns a negative low into a left shift and sends counts of
    // 64 or more with zero fill to Clear.
    SliceR,   // x >> p0, zero fill
    SliceRS,  // sign-extended x >> p0
    SliceL,   // x << p0, zero-extended x
    SliceLS,  // sign-extended x << p0
    Clear,    // all bits come from outside x and are 0
    Concat,
    Not,
    And,
    Or,
    Xor,
    // The forms with N read their operands through a list in mArgs, while the plain ones use the
    // slots a and b directly.
    AndN,
    OrN,
    XorN,
    RedAnd,
    RedOr,
    Add,
    AddC,
    Sub,
    AddSub,
    MulU,
    MulS,
    CmpEq,
    CmpNe,
    CmpLtU,
    CmpLeU,
    CmpLtS,
    CmpLeS,
    Mux2,
    MuxN,
    Table,
    Lzc,
    Shl,
    Shr,
    Sar,
    Wide  // p0 indexes the wide cells
};

// Width 64 and above is a case of its own because shifting a 64-bit word by 64 is undefined. A
// width of 8 gives 255.
std::uint64_t maskOf(int width) { return width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1; }

// The pattern x of `width` bits in two's complement.
std::int64_t sext(std::uint64_t x, int width) {
    // Moves the pattern's sign bit to bit 63 and shifts it back down arithmetically. For x = 0xF0
    // and width 8, unused is 56 and the result is -16. The width must lie in 1 to 64, and bits of
    // x above it are discarded.
    const int unused = 64 - width;
    return static_cast<std::int64_t>(x << unused) >> unused;
}

// Constants and registers hold values that do not depend on the evaluation order within a cycle,
// so order treats them as sources and never waits for them.
bool isCombinational(CellKind kind) { return kind != CellKind::Const && kind != CellKind::Register; }

// The cell driving a net, if any.
const CCell* driverCell(const CNet* net) {
    // Gives null both for a net without a driver and for one driven by a unit that is not a cell,
    // such as an input boundary unit; order treats both as ready from the start.
    const CFuncUnitPort* port = net ? net->getDriver() : nullptr;
    return port ? dynamic_cast<const CCell*>(port->getUnit()) : nullptr;
}

std::vector<const CNet*> inputNets(const CCell& cell) {
    std::vector<const CNet*> nets;
    for (int i = 0; i < cell.countInputPorts(); ++i) nets.push_back(cell.getInPort(i).getNet());
    return nets;
}

}  // namespace

// One step of the program. a, b and c are indexes into mWords, -1 when the cell has no such input.
// args and nargs give a range in mArgs, or in mTableWords for Table. The meaning of p0, p1, p2 and
// aux depends on op and is fixed in compileWord; step must read them the same way.
struct Evaluator::Instr {
    WOp op = WOp::Clear;
    bool signedA = false;
    bool signedB = false;
    std::int32_t out = 0;
    std::int32_t a = -1;
    std::int32_t b = -1;
    std::int32_t c = -1;
    std::int32_t p0 = 0;
    std::int32_t p1 = 0;
    std::int32_t p2 = 0;
    std::uint32_t args = 0;
    std::uint32_t nargs = 0;
    std::uint64_t mask = 0;
    std::uint64_t aux = 0;
};

// A cell with an operand or result above 64 bits, or a floating-point cell of any width. The
// scratch position is an index, so it stays good while later cells append their own working
// values.
struct Evaluator::WideCell {
    const CCell* cell;
    std::vector<Slot> ins;
    Slot out;
    std::size_t scratch;  // one working value per input, then the result
};

// Ties a boundary unit's port numbers to slots. Unconnected ports are left out, so the position in
// ports need not equal the port number.
struct Evaluator::Boundary {
    CInOutBase* unit;
    std::vector<std::pair<int, Slot>> ports;  // the unit's port number and its net's slot
    bool narrow;                              // every port fits a buffer word
};

// Registers are not part of the instruction program; step updates them in two passes after it has
// run.
struct Evaluator::Reg {
    Slot d;
    Slot q;
    int enable;  // word slot of the enable, or -1
    int next;    // into the latched words or wide values
    // Points into the parameters of the register's cell, so the cell has to live as long as the
    // evaluator uses it.
    const simulation::MPZ* reset;
};

// Builds everything step needs in a fixed order: cells are validated before their parameters are
// used, and slots are allocated before bind, the constants, the registers and compile look them up
// through slotOf.
Evaluator::Evaluator(const CModel& model) : mModel(model) {
    std::vector<const CCell*> cells;
    std::vector<CInOutBase*> boundary;
    for (const auto& unit : model.getUnits()) {
        if (const auto* cell = dynamic_cast<const CCell*>(unit.get())) {
            if (cell->getOutput()) cells.push_back(cell);  // a cell without output is dead
            continue;
        }
        if (auto* io = dynamic_cast<CInOutBase*>(unit.get())) {
            boundary.push_back(io);
            continue;
        }
        // A unit that is no cell and no boundary unit is tolerated only when none of its ports has
        // a net. A connected one would leave its output nets without a value.
        bool connected = false;
        for (int i = 0; i < unit->countInputPorts(); ++i) connected = connected || unit->getInPort(i).getNet();
        for (int j = 0; j < unit->countOutputPorts(); ++j) connected = connected || unit->getOutPort(j).getNet();
        UNITCORE_CHECK(!connected, ("model '" + model.get_name() + "': unit '" + unit->GetName() +
                                    "' is connected but neither a primitive cell nor decomposed")
                                       .c_str());
    }
    for (const CCell* cell : cells) cell->validate();
    allocate(cells);
    for (CInOutBase* io : boundary) bind(*io);

    std::vector<const CCell*> combinational;
    for (const CCell* cell : cells) {
        const Slot& out = slotOf(cell->getOutput());
        const CellParams& params = cell->getParams();
        if (cell->getKind() == CellKind::Const) {
            // The copy is needed because write reduces its argument in place. A constant is stored
            // here once; no instruction is made for it and reset does not touch it.
            simulation::MPZ value(params.entries.front());
            write(out, value);
        } else if (cell->getKind() == CellKind::Register) {
            const CNet* enable = cell->getEnable();
            int enableSlot = -1;
            if (enable) {
                const Slot& e = slotOf(enable);
                UNITCORE_CHECK(e.width == 1, ("register '" + cell->GetName() + "': its enable is not one bit").c_str());
                enableSlot = e.index;
            }
            // The next state gets its own storage, indexed separately from the net slots, in the
            // wide or the word list depending on the output's width.
            const int next = static_cast<int>(out.wide ? mNextWide.size() : mNextWords.size());
            if (out.wide)
                mpz_realloc2(mNextWide.emplace_back(), static_cast<mp_bitcnt_t>(out.width + 64));
            else
                mNextWords.push_back(0);
            mRegs.push_back({slotOf(cell->getInPort(0).getNet()), out, enableSlot, next, &params.entries.front()});
        } else {
            combinational.push_back(cell);
        }
    }
    // Instructions are appended in sorted order, so when step runs through mProgram each cell
    // finds its operands already computed for this cycle.
    for (const CCell* cell : order(combinational)) compile(*cell);
}

Evaluator::~Evaluator() = default;

void Evaluator::bind(CInOutBase& unit) {
    Boundary b{&unit, {}, true};
    // An input unit feeds the netlist through its output ports, and an output unit reads it
    // through its input ports, so the side to walk depends on the direction.
    const int ports = unit.isInput() ? unit.countOutputPorts() : unit.countInputPorts();
    for (int k = 0; k < ports; ++k) {
        const CNet* net = (unit.isInput() ? unit.getOutPort(k) : unit.getInPort(k)).getNet();
        if (!net) continue;
        b.ports.emplace_back(k, slotOf(net));
        // One wide port is enough to clear the flag. That is not an error here: it matters only if
        // the unit is bound to a buffer, which checkNarrow tests in each step.
        b.narrow = b.narrow && !b.ports.back().second.wide;
    }
    (unit.isInput() ? mInputUnits : mOutputUnits).push_back(std::move(b));
}

// Fails for a null net as well as for one that allocate gave no slot.
const Evaluator::Slot& Evaluator::slotOf(const CNet* net) const {
    const auto found = mSlots.find(net);
    UNITCORE_CHECK(found != mSlots.end(),
                   ("net '" + (net ? net->getName() : std::string("?")) + "' has no width")
                       .c_str());
    return found->second;
}

void Evaluator::allocate(const std::vector<const CCell*>& cells) {
    // Gives a net its storage on first sight and does nothing for a net met again, so a net shared
    // by several cells has a single slot. Up to 64 bits it is an index into mWords, from 65 bits
    // an index into mWide; the two index ranges are independent.
    const auto slot = [this](const CNet* net) {
        if (mSlots.count(net)) return;
        const int width = net->getWidth();
        UNITCORE_CHECK(width > 0, ("net '" + net->getName() + "' has no width").c_str());
        const bool wide = width > 64;
        const int index = static_cast<int>(wide ? mWide.size() : mWords.size());
        if (wide)
            mpz_realloc2(mWide.emplace_back(), static_cast<mp_bitcnt_t>(width + 64));
        else
            mWords.push_back(0);
        mSlots.emplace(net, Slot{index, width, wide});
    };
    // Cell nets first, so that their widths are checked; then every other
    // net a signal or port gave a width, which may be read or set too.
    for (const CCell* cell : cells) {
        for (const CNet* net : inputNets(*cell)) slot(net);
        slot(cell->getOutput());
        if (cell->getKind() == CellKind::Register && cell->getEnable()) slot(cell->getEnable());
    }
    for (const auto& net : mModel.getNets())
        if (net->getWidth() > 0) slot(net.get());
}

std::vector<const CCell*> Evaluator::order(const std::vector<const CCell*>& combinational) const {
    // Kahn's algorithm over the combinational cells; registers and constants
    // are sources.
    std::unordered_map<const CCell*, int> pending;
    std::unordered_map<const CNet*, std::vector<const CCell*>> readers;
    for (const CCell* cell : combinational) {
        // The reference also creates the entry for a cell that waits for nothing, with a count of
        // 0.
        int& count = pending[cell];
        for (const CNet* net : inputNets(*cell)) {
            const CCell* driver = driverCell(net);
            if (!driver || !isCombinational(driver->getKind())) continue;
            // Counted per input port, not per distinct driver. A cell that reads the same net on
            // two ports gets a count of 2 and two entries in readers, so the two decrements below
            // bring it to 0 exactly once.
            ++count;
            readers[net].push_back(cell);
        }
    }
    std::deque<const CCell*> ready;
    for (const CCell* cell : combinational)
        if (pending[cell] == 0) ready.push_back(cell);
    std::vector<const CCell*> sorted;
    while (!ready.empty()) {
        const CCell* cell = ready.front();
        ready.pop_front();
        sorted.push_back(cell);
        const auto found = readers.find(cell->getOutput());
        if (found == readers.end()) continue;
        for (const CCell* reader : found->second)
            if (--pending[reader] == 0) ready.push_back(reader);
    }
    // A cell on a loop, or fed by one, never reaches a count of 0. A shorter result therefore
    // means that a loop exists.
    if (sorted.size() == combinational.size()) return sorted;

    // Walk back from a cell left over through left-over drivers until a cell
    // repeats: the net last crossed lies on the loop.
    const CCell* cell = nullptr;
    // The cell picked may merely lie downstream of the loop, which is why the walk goes backwards.
    // Each cell left over still has a driver left over, so every step of the walk finds one, and
    // with finitely many cells one must repeat.
    for (const CCell* c : combinational)
        if (pending[c] > 0) cell = c;
    std::unordered_map<const CCell*, bool> seen;
    const CNet* crossed = nullptr;
    while (!seen[cell]) {
        seen[cell] = true;
        for (const CNet* net : inputNets(*cell)) {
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

// Prefers a word instruction and falls back to GMP. A false return of compileWord has added
// nothing to the program or the lists, so the fallback starts clean.
void Evaluator::compile(const CCell& cell) {
    if (compileWord(cell)) return;
    WideCell wide{&cell, {}, slotOf(cell.getOutput()), mScratch.size()};
    // Working values large enough for every intermediate of the cell.
    int bits = wide.out.width + 64 + std::max(0, -cell.getParams().low) + std::max(0, -cell.getParams().drop);
    for (const CNet* net : inputNets(cell)) {
        wide.ins.push_back(slotOf(net));
        bits += net->getWidth();
    }
    // The bound is inclusive because the value after those of the inputs is the result.
    for (size_t k = 0; k <= wide.ins.size(); ++k)
        mpz_realloc2(mScratch.emplace_back(), static_cast<mp_bitcnt_t>(bits));
    if (!cell.getParams().floats.empty()) mFloats.reserve(cell.getParams());
    Instr instr;
    instr.op = WOp::Wide;
    instr.p0 = static_cast<std::int32_t>(mWideCells.size());
    mWideCells.push_back(std::move(wide));
    mProgram.push_back(instr);
}

// Translates a cell into one instruction, or returns false if a net is wider than 64 bits or the
// kind has no word form. Out-of-range shift counts that are known from the parameters are dealt
// with here, so step can shift without testing them.
bool Evaluator::compileWord(const CCell& cell) {
    const Slot& out = slotOf(cell.getOutput());
    if (out.wide) return false;
    std::vector<Slot> ins;
    for (const CNet* net : inputNets(cell)) {
        ins.push_back(slotOf(net));
        if (ins.back().wide) return false;
    }
    const CellParams& p = cell.getParams();
    Instr in;
    in.out = out.index;
    // step applies this mask to each word result, which lets the operations themselves leave
    // arbitrary bits above the output's width.
    in.mask = maskOf(out.width);
    if (!ins.empty()) in.a = ins[0].index;
    if (ins.size() > 1) in.b = ins[1].index;
    if (ins.size() > 2) in.c = ins[2].index;
    // Appends the slots of the inputs from number `from` on to mArgs and records the range in the
    // instruction.
    const auto argList = [&](size_t from) {
        in.args = static_cast<std::uint32_t>(mArgs.size());
        in.nargs = static_cast<std::uint32_t>(ins.size() - from);
        for (size_t k = from; k < ins.size(); ++k) mArgs.push_back(ins[k].index);
    };
    switch (cell.getKind()) {
    case CellKind::Slice:
        in.p1 = ins[0].width;
        if (p.low >= 0) {
            if (p.signExtend) {
                in.op = WOp::SliceRS;
                // A signed shift by 63 already leaves nothing but copies of the sign, so a low of
                // 70 gives the same result with 63 and stays within the defined range of shift
                // counts.
                in.p0 = std::min(p.low, 63);
            } else {
                in.op = p.low >= 64 ? WOp::Clear : WOp::SliceR;
                in.p0 = p.low;
            }
        } else {
            // Shifting left by 64 or more pushes all of x out of the word, whether or not x is
            // sign-extended.
            in.op = -p.low >= 64 ? WOp::Clear : (p.signExtend ? WOp::SliceLS : WOp::SliceL);
            in.p0 = -p.low;
        }
        break;
    case CellKind::Concat: {
        in.op = WOp::Concat;
        in.args = static_cast<std::uint32_t>(mArgs.size());
        in.nargs = static_cast<std::uint32_t>(ins.size());
        // Each input takes two entries in mArgs, its slot and its bit offset. Inputs of 4 and 8
        // bits get the offsets 0 and 4, so the first input ends up in the lowest bits.
        int offset = 0;
        for (const Slot& s : ins) {
            mArgs.push_back(s.index);
            mArgs.push_back(offset);
            offset += s.width;
        }
        break;
    }
    case CellKind::Not: in.op = WOp::Not; break;
    case CellKind::And:
    case CellKind::Or:
    case CellKind::Xor: {
        const bool two = ins.size() == 2;
        const CellKind k = cell.getKind();
        in.op = k == CellKind::And ? (two ? WOp::And : WOp::AndN)
                                   : k == CellKind::Or ? (two ? WOp::Or : WOp::OrN) : (two ? WOp::Xor : WOp::XorN);
        if (!two) argList(0);
        break;
    }
    case CellKind::ReduceAnd:
        in.op = WOp::RedAnd;
        // All bits are set exactly when the word equals the mask of the input's width, since bits
        // above the width are 0 in a slot.
        in.aux = maskOf(ins[0].width);
        break;
    case CellKind::ReduceOr: in.op = WOp::RedOr; break;
    case CellKind::Add: in.op = ins.size() == 3 ? WOp::AddC : WOp::Add; break;
    case CellKind::Sub: in.op = WOp::Sub; break;
    case CellKind::AddSub: in.op = WOp::AddSub; break;
    case CellKind::Mul:
        // One signed operand is enough to need the signed product; signedA and signedB then decide
        // for each operand how its pattern is read.
        in.op = p.signedA || p.signedB ? WOp::MulS : WOp::MulU;
        in.signedA = p.signedA;
        in.signedB = p.signedB;
        in.p0 = p.drop;
        in.p1 = ins[0].width;
        in.p2 = ins[1].width;
        break;
    case CellKind::Compare: {
        in.p1 = ins[0].width;
        const bool s = p.signedCompare;
        switch (p.compare) {
        case CompareOp::EQ: in.op = WOp::CmpEq; break;
        case CompareOp::NE: in.op = WOp::CmpNe; break;
        case CompareOp::LT: in.op = s ? WOp::CmpLtS : WOp::CmpLtU; break;
        case CompareOp::LE: in.op = s ? WOp::CmpLeS : WOp::CmpLeU; break;
        case CompareOp::GT:  // a > b is b < a
        case CompareOp::GE:
            in.op = p.compare == CompareOp::GT ? (s ? WOp::CmpLtS : WOp::CmpLtU) : (s ? WOp::CmpLeS : WOp::CmpLeU);
            // p1 stays as it is, because step uses that one width to sign-extend both operands.
            std::swap(in.a, in.b);
            break;
        }
        break;
    }
    case CellKind::Mux:
        if (ins.size() == 3) {
            in.op = WOp::Mux2;
        } else {
            in.op = WOp::MuxN;
            // The list starts at the second input, so the select value in a indexes the data
            // inputs directly.
            argList(1);
        }
        break;
    case CellKind::Table:
        in.op = WOp::Table;
        // The entries of all tables share mTableWords. args is where this table starts and nargs
        // its length, which step uses as the address limit.
        in.args = static_cast<std::uint32_t>(mTableWords.size());
        in.nargs = static_cast<std::uint32_t>(p.entries.size());
        for (const simulation::MPZ& entry : p.entries) mTableWords.push_back(mpz_get_ui(entry));
        break;
    case CellKind::Lzc:
        in.op = WOp::Lzc;
        in.p1 = ins[0].width;
        break;
    case CellKind::ShiftLeft:
    case CellKind::ShiftRight:
        in.op = cell.getKind() == CellKind::ShiftLeft ? WOp::Shl : (p.arithmetic ? WOp::Sar : WOp::Shr);
        in.p1 = out.width;
        break;
    // Constants and registers are handled in the constructor and never get here. The
    // floating-point kinds are left to evalWide even when all their nets fit in words.
    case CellKind::Const:
    case CellKind::Register:
    case CellKind::FPAdd:
    case CellKind::FPMul:
    case CellKind::FPFma: return false;
    }
    mProgram.push_back(in);
    return true;
}

// Only register outputs change here; combinational nets keep their old values until the next step.
// The reset value is copied because write modifies its argument.
void Evaluator::reset() {
    for (const Reg& reg : mRegs) {
        simulation::MPZ value(*reg.reset);
        write(reg.q, value);
    }
    mReset = true;
}

void Evaluator::step() {
    UNITCORE_CHECK(mReset, ("model '" + mModel.get_name() + "': Execute before Reset").c_str());
    // The pointer stays valid through the whole step, since slots are added only during
    // construction.
    std::uint64_t* const w = mWords.data();
    for (const Boundary& b : mInputUnits) {
        // The nets of an unbound input unit are left alone, so values given through setInput stay
        // in force from cycle to cycle.
        if (!b.unit->isBound()) continue;
        checkNarrow(b);
        // The buffer value is cut to the port's width, so -1 on an 8-bit port is stored as 255.
        for (const auto& port : b.ports)
            w[port.second.index] = static_cast<std::uint64_t>(b.unit->getBufferValue(port.first)) & maskOf(port.second.width);
    }
    const std::int32_t* const args = mArgs.data();
    const std::uint64_t* const tables = mTableWords.data();
    for (const Instr& in : mProgram) {
        std::uint64_t r = 0;
        switch (in.op) {
        case WOp::SliceR: r = w[in.a] >> in.p0; break;
        case WOp::SliceRS: r = static_cast<std::uint64_t>(sext(w[in.a], in.p1) >> in.p0); break;
        case WOp::SliceL: r = w[in.a] << in.p0; break;
        case WOp::SliceLS: r = static_cast<std::uint64_t>(sext(w[in.a], in.p1)) << in.p0; break;
        case WOp::Clear: break;
        case WOp::Concat:
            // The fields do not overlap and each slot is 0 above its width, so OR is enough to
            // join them.
            for (std::uint32_t k = 0; k < in.nargs; ++k) r |= w[args[in.args + 2 * k]] << args[in.args + 2 * k + 1];
            break;
        case WOp::Not: r = ~w[in.a]; break;
        case WOp::And: r = w[in.a] & w[in.b]; break;
        case WOp::Or: r = w[in.a] | w[in.b]; break;
        case WOp::Xor: r = w[in.a] ^ w[in.b]; break;
        case WOp::AndN:
            r = ~std::uint64_t(0);
            for (std::uint32_t k = 0; k < in.nargs; ++k) r &= w[args[in.args + k]];
            break;
        case WOp::OrN:
            for (std::uint32_t k = 0; k < in.nargs; ++k) r |= w[args[in.args + k]];
            break;
        case WOp::XorN:
            for (std::uint32_t k = 0; k < in.nargs; ++k) r ^= w[args[in.args + k]];
            break;
        case WOp::RedAnd: r = w[in.a] == in.aux; break;
        case WOp::RedOr: r = w[in.a] != 0; break;
        case WOp::Add: r = w[in.a] + w[in.b]; break;
        case WOp::AddC: r = w[in.a] + w[in.b] + w[in.c]; break;
        case WOp::Sub: r = w[in.a] - w[in.b]; break;
        case WOp::AddSub: r = w[in.c] ? w[in.a] + w[in.b] : w[in.a] - w[in.b]; break;
        case WOp::MulU: {
            // The full 128-bit product is formed before the low p0 bits are dropped, so no upper
            // bits are lost. A negative p0 appends zeros instead.
            const unsigned __int128 product = static_cast<unsigned __int128>(w[in.a]) * w[in.b];
            if (in.p0 >= 0)
                r = in.p0 >= 128 ? 0 : static_cast<std::uint64_t>(product >> in.p0);
            else
                r = -in.p0 >= 64 ? 0 : static_cast<std::uint64_t>(product) << -in.p0;
            break;
        }
        case WOp::MulS: {
            // Operands of at most 64 bits, one of them signed: the product
            // fits in 127 bits and a sign.
            const __int128 a = in.signedA ? sext(w[in.a], in.p1) : static_cast<__int128>(w[in.a]);
            // An unsigned operand is widened with zeros, a signed one by its sign. With an 8-bit
            // signed 0xFF and an unsigned 200 the product is -200, and dropping 4 bits gives -13,
            // since the arithmetic shift rounds towards minus infinity.
            const __int128 b = in.signedB ? sext(w[in.b], in.p2) : static_cast<__int128>(w[in.b]);
            const __int128 product = a * b;
            if (in.p0 >= 0)
                r = in.p0 >= 128 ? (product < 0 ? ~std::uint64_t(0) : 0) : static_cast<std::uint64_t>(product >> in.p0);
            else
                r = -in.p0 >= 64 ? 0 : static_cast<std::uint64_t>(product) << -in.p0;
            break;
        }
        case WOp::CmpEq: r = w[in.a] == w[in.b]; break;
        case WOp::CmpNe: r = w[in.a] != w[in.b]; break;
        case WOp::CmpLtU: r = w[in.a] < w[in.b]; break;
        case WOp::CmpLeU: r = w[in.a] <= w[in.b]; break;
        case WOp::CmpLtS: r = sext(w[in.a], in.p1) < sext(w[in.b], in.p1); break;
        case WOp::CmpLeS: r = sext(w[in.a], in.p1) <= sext(w[in.b], in.p1); break;
        case WOp::Mux2: {
            const std::uint64_t select = w[in.a];
            // The select net may be wider than one bit; a value of 2 or more picks no input and
            // gives 0, as in MuxN.
            r = select == 0 ? w[in.b] : select == 1 ? w[in.c] : 0;
            break;
        }
        case WOp::MuxN: {
            const std::uint64_t select = w[in.a];
            r = select < in.nargs ? w[args[in.args + select]] : 0;
            break;
        }
        case WOp::Table: {
            const std::uint64_t address = w[in.a];
            r = address < in.nargs ? tables[in.args + address] : 0;
            break;
        }
        case WOp::Lzc: {
            const std::uint64_t x = w[in.a];
            // The builtin counts in 64 bits, so the 64 - p1 bits above the operand are subtracted:
            // 5 in 8 bits gives 61 - 56 = 5. Zero is handled apart because the builtin is
            // undefined for it; the result is then the full width.
            r = x == 0 ? static_cast<std::uint64_t>(in.p1) : static_cast<std::uint64_t>(__builtin_clzll(x) - (64 - in.p1));
            break;
        }
        case WOp::Shl: {
            const std::uint64_t amount = w[in.b];
            // An amount of the output width or more gives 0, which also keeps the C++ shift count
            // below 64.
            r = amount >= static_cast<std::uint64_t>(in.p1) ? 0 : w[in.a] << amount;
            break;
        }
        case WOp::Shr: {
            const std::uint64_t amount = w[in.b];
            r = amount >= static_cast<std::uint64_t>(in.p1) ? 0 : w[in.a] >> amount;
            break;
        }
        case WOp::Sar: {
            // Larger amounts are capped instead of giving 0, because a negative value must end as
            // all ones.
            const std::uint64_t amount = std::min<std::uint64_t>(w[in.b], 63);
            r = static_cast<std::uint64_t>(sext(w[in.a], in.p1) >> amount);
            break;
        }
        // This must be continue, not break: the store below would otherwise write 0 to word slot
        // 0, the default `out` of a Wide instruction. evalWide stores its own result.
        case WOp::Wide: evalWide(mWideCells[static_cast<size_t>(in.p0)]); continue;
        }
        // Keeps the rule that a slot has no bits above its net's width, on which the comparisons,
        // reductions and right shifts rely. In 8 bits, 200 + 100 is stored as 44 and 3 - 5 as 254.
        w[in.out] = r & in.mask;
    }

    // Buffers are filled before the clock edge. An output fed directly by a register therefore
    // delivers the state held during this cycle, while get called after the step already sees the
    // new state.
    for (const Boundary& b : mOutputUnits) {
        if (!b.unit->isBound()) continue;
        checkNarrow(b);
        for (const auto& port : b.ports) {
            const std::uint64_t v = w[port.second.index];
            // The sign comes from the port, as a slot holds only a bit pattern: 255 on an 8-bit
            // port is delivered as -1 if signed, else as 255.
            const bool isSigned = b.unit->getInPort(port.first).isSigned();
            b.unit->setBufferValue(port.first, isSigned ? sext(v, port.second.width) : static_cast<std::int64_t>(v));
        }
    }

    // The clock edge: every register latches, then all take the new state.
    for (const Reg& reg : mRegs) {
        // A disabled register latches its own output and so keeps its state. The two passes are
        // needed where one register feeds another: with a single pass the second could take the
        // value the first has just received, and a chain of two would lose a cycle of delay.
        const Slot& from = reg.enable >= 0 && w[reg.enable] == 0 ? reg.q : reg.d;
        if (reg.q.wide)
            mpz_set(mNextWide[static_cast<size_t>(reg.next)], read(from, mNextWide[static_cast<size_t>(reg.next)]));
        else
            mNextWords[static_cast<size_t>(reg.next)] = w[from.index];
    }
    for (const Reg& reg : mRegs) {
        if (reg.q.wide)
            mpz_set(mWide[static_cast<size_t>(reg.q.index)], mNextWide[static_cast<size_t>(reg.next)]);
        else
            w[reg.q.index] = mNextWords[static_cast<size_t>(reg.next)];
    }
}

// A wide slot is returned without a copy and must not be modified through the result; a word is
// placed in scratch. Operands in use at the same time therefore need separate scratch values.
mpz_srcptr Evaluator::read(const Slot& slot, mpz_ptr scratch) const {
    if (slot.wide) return mWide[static_cast<size_t>(slot.index)];
    mpz_set_ui(scratch, mWords[static_cast<size_t>(slot.index)]);
    return scratch;
}

// Returns the value itself when the sign bit is clear, and otherwise builds the negative number in
// scratch, leaving the net's stored value untouched.
mpz_srcptr Evaluator::readSigned(const Slot& slot, mpz_ptr scratch) const {
    mpz_srcptr v = read(slot, scratch);
    if (!mpz_tstbit(v, static_cast<mp_bitcnt_t>(slot.width - 1))) return v;
    // v - 2^w = -((~v mod 2^w) + 1)
    mpz_com(scratch, v);
    // For the 4-bit pattern 13 the complement is -14, which modulo 16 is 2; adding 1 and negating
    // gives -3, that is 13 - 16.
    mpz_fdiv_r_2exp(scratch, scratch, static_cast<mp_bitcnt_t>(slot.width));
    mpz_add_ui(scratch, scratch, 1);
    mpz_neg(scratch, scratch);
    return scratch;
}

void Evaluator::write(const Slot& slot, mpz_ptr value) {
    // The floor remainder is never negative, so a negative result turns into its two's complement
    // pattern: -1 in 8 bits becomes 255. The caller's value is overwritten, so callers pass a
    // working copy.
    mpz_fdiv_r_2exp(value, value, static_cast<mp_bitcnt_t>(slot.width));
    if (slot.wide)
        mpz_set(mWide[static_cast<size_t>(slot.index)], value);
    else
        mWords[static_cast<size_t>(slot.index)] = mpz_get_ui(value);
}

// Computes the result in r at full precision and lets write cut it to the output's width at the
// end. Each input has its own working value, so reading one operand does not disturb another or r.
void Evaluator::evalWide(const WideCell& cell) {
    const CellParams& p = cell.cell->getParams();
    mpz_ptr const r = mScratch[cell.scratch + cell.ins.size()];
    const auto in = [&](size_t k) { return read(cell.ins[k], mScratch[cell.scratch + k]); };
    const auto inSigned = [&](size_t k) { return readSigned(cell.ins[k], mScratch[cell.scratch + k]); };
    // Compares the whole GMP number. Only after this test may an amount or index be narrowed with
    // mpz_get_ui, which would drop the upper bits of a larger one.
    const auto exceeds = [](mpz_srcptr amount, int limit) { return mpz_cmp_ui(amount, static_cast<unsigned long>(limit)) >= 0; };
    const int outWidth = cell.out.width;
    switch (cell.cell->getKind()) {
    case CellKind::Slice: {
        // Floor division by a power of two acts as an arithmetic shift on a negative x, so the
        // sign fills the upper bits when the slice reaches beyond the input.
        mpz_srcptr x = p.signExtend ? inSigned(0) : in(0);
        if (p.low >= 0)
            mpz_fdiv_q_2exp(r, x, static_cast<mp_bitcnt_t>(p.low));
        else
            mpz_mul_2exp(r, x, static_cast<mp_bitcnt_t>(-p.low));
        break;
    }
    case CellKind::Concat:
        mpz_set_ui(r, 0);
        // Runs from the last input to the first, shifting up what is there each time, so the first
        // input ends in the lowest bits as in the word form. Inputs of 4 and 8 bits holding 0x5
        // and 0xA1 give 0xA15.
        for (size_t k = cell.ins.size(); k-- > 0;) {
            mpz_mul_2exp(r, r, static_cast<mp_bitcnt_t>(cell.ins[k].width));
            mpz_ior(r, r, in(k));
        }
        break;
    case CellKind::Not: mpz_com(r, in(0)); break;
    case CellKind::And:
    case CellKind::Or:
    case CellKind::Xor:
        mpz_set(r, in(0));
        for (size_t k = 1; k < cell.ins.size(); ++k) {
            if (cell.cell->getKind() == CellKind::And)
                mpz_and(r, r, in(k));
            else if (cell.cell->getKind() == CellKind::Or)
                mpz_ior(r, r, in(k));
            else
                mpz_xor(r, r, in(k));
        }
        break;
    case CellKind::ReduceAnd:
        // The operand is non-negative with no bits above its width, so a bit count equal to the
        // width means that every bit is set.
        mpz_set_ui(r, mpz_popcount(in(0)) == static_cast<mp_bitcnt_t>(cell.ins[0].width));
        break;
    case CellKind::ReduceOr: mpz_set_ui(r, mpz_sgn(in(0)) != 0); break;
    case CellKind::Add:
        mpz_add(r, in(0), in(1));
        if (cell.ins.size() == 3) mpz_add(r, r, in(2));
        break;
    // The difference may be negative here; write wraps it to the output's width.
    case CellKind::Sub: mpz_sub(r, in(0), in(1)); break;
    case CellKind::AddSub:
        if (mpz_sgn(in(2)) != 0)
            mpz_add(r, in(0), in(1));
        else
            mpz_sub(r, in(0), in(1));
        break;
    case CellKind::Mul:
        mpz_mul(r, p.signedA ? inSigned(0) : in(0), p.signedB ? inSigned(1) : in(1));
        if (p.drop >= 0)
            mpz_fdiv_q_2exp(r, r, static_cast<mp_bitcnt_t>(p.drop));
        else
            mpz_mul_2exp(r, r, static_cast<mp_bitcnt_t>(-p.drop));
        break;
    case CellKind::Compare: {
        const int c = p.signedCompare ? mpz_cmp(inSigned(0), inSigned(1)) : mpz_cmp(in(0), in(1));
        bool holds = false;
        switch (p.compare) {
        case CompareOp::EQ: holds = c == 0; break;
        case CompareOp::NE: holds = c != 0; break;
        case CompareOp::LT: holds = c < 0; break;
        case CompareOp::LE: holds = c <= 0; break;
        case CompareOp::GT: holds = c > 0; break;
        case CompareOp::GE: holds = c >= 0; break;
        }
        mpz_set_ui(r, holds);
        break;
    }
    case CellKind::Mux: {
        mpz_srcptr select = in(0);
        const size_t data = cell.ins.size() - 1;
        // The select counts data inputs only. A value beyond the last one gives 0, and in(1 +
        // select) skips the select itself.
        if (exceeds(select, static_cast<int>(data)))
            mpz_set_ui(r, 0);
        else
            mpz_set(r, in(1 + mpz_get_ui(select)));
        break;
    }
    case CellKind::Table: {
        mpz_srcptr address = in(0);
        if (exceeds(address, static_cast<int>(p.entries.size())))
            mpz_set_ui(r, 0);
        else
            mpz_set(r, p.entries[mpz_get_ui(address)]);
        break;
    }
    case CellKind::Lzc: {
        mpz_srcptr x = in(0);
        const int width = cell.ins[0].width;
        // The size in base 2 is exact, so 5 in 100 bits gives 100 - 3 = 97. GMP reports a size of
        // 1 for zero, hence the separate case.
        mpz_set_ui(r, static_cast<unsigned long>(mpz_sgn(x) == 0 ? width : width - static_cast<int>(mpz_sizeinbase(x, 2))));
        break;
    }
    case CellKind::ShiftLeft: {
        mpz_srcptr amount = in(1);
        if (exceeds(amount, outWidth))
            mpz_set_ui(r, 0);
        else
            mpz_mul_2exp(r, in(0), mpz_get_ui(amount));
        break;
    }
    case CellKind::ShiftRight: {
        mpz_srcptr amount = in(1);
        mpz_srcptr x = p.arithmetic ? inSigned(0) : in(0);
        // A shift past the output width leaves only the sign. The -1 becomes all ones in write,
        // and a logical shift always takes the 0 because its x is not negative.
        if (exceeds(amount, outWidth))
            mpz_set_si(r, mpz_sgn(x) < 0 ? -1 : 0);
        else
            mpz_fdiv_q_2exp(r, x, mpz_get_ui(amount));
        break;
    }
    case CellKind::FPAdd:
    case CellKind::FPMul:
    case CellKind::FPFma: {
        // The third operand is null for cells with two inputs. compile has already passed the
        // parameters to mFloats.reserve if they name float formats.
        mpz_srcptr operands[3] = {in(0), in(1), cell.ins.size() > 2 ? in(2) : nullptr};
        mFloats.evaluate(cell.cell->getKind(), p, operands, r);
        break;
    }
    case CellKind::Const:
    case CellKind::Register: break;
    }
    write(cell.out, r);
}

// Tested in each step and only for bound units, so a model with wide boundary ports can still run
// as long as those units are unbound and their nets are accessed through setInput and get.
void Evaluator::checkNarrow(const Boundary& b) const {
    UNITCORE_CHECK(b.narrow, ("unit '" + b.unit->GetName() + "' is bound to a buffer but has a port wider than 64 bits")
                                 .c_str());
}

void Evaluator::setInput(const CNet* net, mpz_srcptr value) {
    const Slot& slot = slotOf(net);
    const CFuncUnitPort* driver = net->getDriver();
    const auto* io = driver ? dynamic_cast<const CInOutBase*>(driver->getUnit()) : nullptr;
    // Accepts a net without a driver or one driven by an input boundary unit. Combinational nets
    // do not change until the next step, and a bound input unit then overwrites the value set
    // here.
    UNITCORE_CHECK(!driver || (io && io->isInput()),
                   ("net '" + net->getName() + "' is driven; only inputs take values").c_str());
    // The caller's number is read-only and write reduces in place, so the value goes through a
    // member copy first.
    mpz_set(mInputValue, value);
    write(slot, mInputValue);
}

// Gives the unsigned bit pattern in either case; a signed reading is up to the caller.
void Evaluator::get(const CNet* net, mpz_ptr value) const {
    const Slot& slot = slotOf(net);
    if (slot.wide)
        mpz_set(value, mWide[static_cast<size_t>(slot.index)]);
    else
        mpz_set_ui(value, mWords[static_cast<size_t>(slot.index)]);
}

}  // namespace unitcore
