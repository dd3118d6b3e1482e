// Primitive cells: construction and the arity and width rules of each kind.
#include "unitcore/cells.h"

#include "base/check.h"
#include "netlist/owned.h"
#include "unitcore/model.h"

using unitcore::CellKind;
using unitcore::CellParams;

namespace unitcore {

// Constructs primitive cells and enforces how many inputs each kind takes and which widths go
// together. The constructor that is given nets delegates to the one that only sets up ports and
// parameters, then wires the inputs, creates the output net and ends with validate. CBitSelect
// uses the second constructor directly, so its nets arrive later through Connect, and neither step
// runs validate. The name lookup serves the error messages, and driverCell lets callers walk from
// a net back to the cell behind it.
const char* cellKindName(CellKind kind) {
    switch (kind) {
        case CellKind::Const:
            return "Const";
        case CellKind::Slice:
            return "Slice";
        case CellKind::Concat:
            return "Concat";
        case CellKind::Not:
            return "Not";
        case CellKind::And:
            return "And";
        case CellKind::Or:
            return "Or";
        case CellKind::Xor:
            return "Xor";
        case CellKind::ReduceAnd:
            return "ReduceAnd";
        case CellKind::ReduceOr:
            return "ReduceOr";
        case CellKind::Add:
            return "Add";
        case CellKind::Sub:
            return "Sub";
        case CellKind::AddSub:
            return "AddSub";
        case CellKind::Mul:
            return "Mul";
        case CellKind::Compare:
            return "Compare";
        case CellKind::Mux:
            return "Mux";
        case CellKind::Table:
            return "Table";
        case CellKind::Lzc:
            return "Lzc";
        case CellKind::ShiftLeft:
            return "ShiftLeft";
        case CellKind::ShiftRight:
            return "ShiftRight";
        case CellKind::Register:
            return "Register";
        case CellKind::FPAdd:
            return "FPAdd";
        case CellKind::FPMul:
            return "FPMul";
        case CellKind::FPFma:
            return "FPFma";
        case CellKind::Watch:
            return "Watch";
    }
    // Reached only by a value that is none of the enumerators. The switch has no default, which
    // lets a compiler warn about a kind that is left out.
    return "?";
}

// Returns null for a null net, for a net without a driver and for a driver that is not a CCell, so
// callers have to test the result.
const CCell* driverCell(const CNet* net) {
    const CFuncUnitPort* port = net ? net->getDriver() : nullptr;
    return port ? dynamic_cast<const CCell*>(port->getUnit()) : nullptr;
}

}  // namespace unitcore

namespace {

// The inputs a kind takes: at least `low`, at most `high` (-1: no limit).
void arity(CellKind kind, int& low, int& high) {
    switch (kind) {
        case CellKind::Const:
            low = high = 0;
            return;
        case CellKind::Concat:
            low = 1;
            high = -1;
            return;
        case CellKind::And:
        case CellKind::Or:
        case CellKind::Xor:
        case CellKind::Mux:
            low = 2;
            high = -1;
            return;
        case CellKind::Add:
            low = 2;
            high = 3;
            return;
        case CellKind::Sub:
        case CellKind::Mul:
        case CellKind::Compare:
        case CellKind::ShiftLeft:
        case CellKind::ShiftRight:
        case CellKind::FPAdd:
        case CellKind::FPMul:
            low = high = 2;
            return;
        case CellKind::AddSub:
        case CellKind::FPFma:
            low = high = 3;
            return;
        // Covers the one-input kinds: Slice, Not, ReduceAnd, ReduceOr, Table, Lzc, Register and
        // Watch. A new kind also lands here unless it gets its own case.
        default:
            low = high = 1;
            return;
    }
}

// One format per operand and one for the result, each of its net's width,
// with exponents the evaluator's long arithmetic holds.
bool floatsFit(const std::vector<unitcore::FloatFormat>& floats, const std::vector<int>& widths, int w) {
    // The size test has to come first: it guarantees that back() has an element and that every
    // operand has a format. Two operands need three formats, the last being the result's.
    if (floats.size() != widths.size() + 1 || floats.back().width() != w) return false;
    for (size_t i = 0; i < floats.size(); ++i) {
        const unitcore::FloatFormat& f = floats[i];
        if (f.wE < 2 || f.wE > 30 || f.wF < 1) return false;
        if (i < widths.size() && f.width() != widths[i]) return false;
    }
    return true;
}

}  // namespace

// The delegated constructor runs first, so the output width is known and the entries are reduced
// before any wiring. Each input port takes an unsigned type of its net's width. validate comes
// last because it reads the widths from the connected nets.
CCell::CCell(CModel* model, const std::string& name, CellKind kind, CellParams params, const std::vector<CNet*>& inputs,
             const Type* outputType, CNet* enable)
    : CCell(model, name, kind, std::move(params), static_cast<int>(inputs.size()), outputType) {
    mEnable = enable;
    for (size_t i = 0; i < inputs.size(); ++i) {
        UNITCORE_CHECK(inputs[i] && inputs[i]->getWidth() > 0,
                       ("cell '" + name + "': input " + std::to_string(i) + " is no net of known width").c_str());
        Port& port = getInPort(static_cast<int>(i));
        port.setType(Unsigned(inputs[i]->getWidth()));
        port.connect(inputs[i]);
    }
    CNet* output = unitcore::makeOwned<CNet>(model);
    output->nameIfUnnamed(name);
    getOutPort(0).connect(output);
    output->claimWidth(mOutputWidth);
    validate();
}

// Leaves all ports unconnected and does not validate; whoever uses it directly has to supply the
// nets.
CCell::CCell(CModel* model, const std::string& name, CellKind kind, CellParams params, int inputs,
             const Type* outputType)
    : CFuncUnit(model, name, inputs, 1, FU_PRIMITIVE),
      mKind(kind),
      mParams(std::move(params)),
      mOutputWidth(outputType ? outputType->width() : 0) {
    // The initializer above turns a null type into width 0 instead of dereferencing it, so that
    // this check can report the cell by name.
    UNITCORE_CHECK(outputType != nullptr, ("cell '" + name + "' has no output format").c_str());
    getOutPort(0).setType(outputType);
    // Entries are patterns of the output width.
    for (simulation::MPZ& entry : mParams.entries)
        mpz_fdiv_r_2exp(entry, entry, static_cast<mp_bitcnt_t>(mOutputWidth));
}

// Requires connected inputs of known width, and throws nothing away: it only reads the cell and
// its nets.
void CCell::validate() const {
    const std::string what = std::string("cell '") + GetName() + "' (" + unitcore::cellKindName(mKind) + "): ";
    int low = 0, high = 0;
    arity(mKind, low, high);
    const int n = countInputPorts();
    // Checked before the switch, whose cases index widths[0] to widths[2] on the strength of these
    // limits.
    UNITCORE_CHECK(n >= low && (high < 0 || n <= high), (what + "wrong number of inputs").c_str());
    std::vector<int> widths;
    for (int i = 0; i < n; ++i) {
        const CNet* net = getInPort(i).getNet();
        UNITCORE_CHECK(net && net->getWidth() > 0,
                       (what + "input " + std::to_string(i) + " is unconnected or of unknown width").c_str());
        widths.push_back(net->getWidth());
    }
    const int w = mOutputWidth;
    // Tests the inputs from `from` up to but not including `to` against the output width.
    const auto allOutputWidth = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (widths[static_cast<size_t>(i)] != w) return false;
        return true;
    };
    const size_t entries = mParams.entries.size();
    bool fits = true;
    switch (mKind) {
        case CellKind::Const:
        case CellKind::Register:
            // Both kinds need exactly one entry. A Const has no inputs, so the kind is tested
            // first to keep widths[0] from being read for it.
            fits = entries == 1 && (mKind == CellKind::Const || widths[0] == w);
            break;
        case CellKind::Concat: {
            int total = 0;
            for (int width : widths) total += width;
            // Inputs of 3 and 5 bits need an output of exactly 8.
            fits = total == w;
            break;
        }
        case CellKind::Not:
        case CellKind::And:
        case CellKind::Or:
        case CellKind::Xor:
        case CellKind::Sub:
            fits = allOutputWidth(0, n);
            break;
        case CellKind::ReduceAnd:
        case CellKind::ReduceOr:
            fits = w == 1;
            break;
        case CellKind::Watch:
            fits = w == 1 && widths[0] == 1 && !mParams.warning.empty();
            break;
        case CellKind::Add:
            // The first two inputs match the output; the optional third is a single bit.
            fits = allOutputWidth(0, 2) && (n == 2 || widths[2] == 1);
            break;
        case CellKind::AddSub:
            fits = allOutputWidth(0, 2) && widths[2] == 1;
            break;
        case CellKind::Compare:
            fits = w == 1 && widths[0] == widths[1];
            break;
        case CellKind::Mux:
            // Input 0 is the select and may have any width; the data inputs start at 1.
            fits = allOutputWidth(1, n);
            break;
        case CellKind::Lzc:
            // The count can equal the input width itself, when all bits are zero. An 8-bit input
            // can thus give 8, which takes four output bits, not three.
            fits = static_cast<int>(simulation::bitsForValue(widths[0])) <= w;
            break;
        case CellKind::ShiftLeft:
        case CellKind::ShiftRight:
            // The width of the shift amount, input 1, is left free.
            fits = widths[0] == w;
            break;
        case CellKind::FPAdd:
        case CellKind::FPMul:
        case CellKind::FPFma:
            fits = floatsFit(mParams.floats, widths, w);
            break;
        // These kinds have no width rule here, so fits stays true for them.
        case CellKind::Slice:
        case CellKind::Mul:
        case CellKind::Table:
            break;
    }
    UNITCORE_CHECK(fits, (what + "the widths do not fit the kind").c_str());
    UNITCORE_CHECK(getOutPort(0).getWidth() == w, (what + "the output's format changed its width").c_str());
}

namespace {

CellParams sliceFrom(int lo) {
    CellParams params;
    params.low = lo;
    return params;
}

// Runs while the base constructor's arguments are evaluated, so a bad range is caught before the
// cell is built. Both ends are included: hi 7 and lo 4 give 4 bits.
const Type* bitSelectType(int hi, int lo) {
    UNITCORE_CHECK(hi >= lo && lo >= 0, "CBitSelect: the bits must satisfy hi >= lo >= 0");
    return Unsigned(hi - lo + 1);
}

}  // namespace

CBitSelect::CBitSelect(CModel* model, const std::string& name, int hi, int lo)
    : CCell(model, name, CellKind::Slice, sliceFrom(lo), 1, bitSelectType(hi, lo)) {}

// A null output is handed to the port as it is, but there is then no net to claim the width on.
void CBitSelect::Connect(CNet* output, CNet* input) {
    getInPort(I_A).connect(input);
    Port& out = getOutPort(O_DATA0);
    out.connect(output);
    if (output) output->claimWidth(getOutputWidth());
}

// Only records the flag; the port's type and the cell's parameters stay as they are.
void CBitSelect::SetUnsignedInput(int port, bool isUnsigned) {
    UNITCORE_CHECK(port == I_A, "CBitSelect::SetUnsignedInput: the unit has one input");
    mUnsignedInput = isUnsigned;
}
