// Bitwise operations (Rule B), reductions and the watch.
#include <algorithm>

#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/signalops.h"

namespace {

// Builds bitwise operations, reductions to one Boolean bit, bit reversal and a watch cell. The
// named gates differ only in the cell kind and the invert flag they hand to bitwise or reduce.
// bitwise first brings its operands to the widest width, lined up at bit 0 and not at the binary
// point. For the inverted forms a Not cell follows the plain gate, and the enable is given to
// both.
Signal* bitwise(const char* opName, CellKind kind, bool invert, const std::vector<Signal*>& operands, Signal* en,
                const std::string& name) {
    // Checked before front() is taken below.
    UNITCORE_CHECK(operands.size() >= 2, (std::string(opName) + ": two or more operands").c_str());
    OpBuilder op(opName, name, operands.front(), en);
    int width = 0;
    bool isSigned = false;
    for (const Signal* x : operands) {
        width = std::max(width, need(x, opName)->width());
        // One signed operand makes the result signed. This affects only the result's format; each
        // operand is still widened by its own sign.
        isSigned = isSigned || fixedView(x)->sign();
    }
    // The fraction comes from the first operand alone, so swapping operands with different
    // fractions changes how the result reads, though not its bits.
    const FixedPoint* type = FixedPoint::get(width, fixedView(operands.front())->fraction(), isSigned);
    std::vector<CNet*> inputs;
    // A one-bit 1 widened to four bits becomes 1111 if signed and 0001 if unsigned, so a signed
    // flag can mask a whole word while an unsigned one reaches bit 0 only.
    for (size_t i = 0; i < operands.size(); ++i)
        inputs.push_back(op.widen(operands[i], width, "in" + std::to_string(i)));
    // With invert, the inner gate takes the part name "direct", which leaves the operation's own
    // label to the Not cell that drives the result.
    CNet* out = op.cell(kind, CellParams(), inputs, type, invert ? "direct" : "");
    if (invert) out = op.cell(CellKind::Not, CellParams(), {out}, type);
    return op.result(type, out);
}

Signal* reduce(const char* opName, CellKind kind, bool invert, Signal* x, Signal* en, const std::string& name) {
    OpBuilder op(opName, name, x, en);
    CNet* out = op.cell(kind, CellParams(), {x->net()}, Boolean(), invert ? "direct" : "");
    if (invert) out = op.cell(CellKind::Not, CellParams(), {out}, Boolean());
    return op.result(Boolean(), out);
}

}  // namespace

Signal* And(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("And", CellKind::And, false, {a, b}, en, name);
}

Signal* Or(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("Or", CellKind::Or, false, {a, b}, en, name);
}

Signal* Xor(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("Xor", CellKind::Xor, false, {a, b}, en, name);
}

// Inversion comes after widening, so it covers the filled bits too: 1111 with an unsigned one-bit
// 1 gives 0001 and then 1110.
Signal* Nand(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("Nand", CellKind::And, true, {a, b}, en, name);
}

Signal* Nor(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("Nor", CellKind::Or, true, {a, b}, en, name);
}

Signal* Xnor(Signal* a, Signal* b, Signal* en, const std::string& name, bool) {
    return bitwise("Xnor", CellKind::Xor, true, {a, b}, en, name);
}

Signal* And(const std::vector<Signal*>& operands, Signal* en, const std::string& name, bool) {
    return bitwise("And", CellKind::And, false, operands, en, name);
}

Signal* Or(const std::vector<Signal*>& operands, Signal* en, const std::string& name, bool) {
    return bitwise("Or", CellKind::Or, false, operands, en, name);
}

Signal* Xor(const std::vector<Signal*>& operands, Signal* en, const std::string& name, bool) {
    return bitwise("Xor", CellKind::Xor, false, operands, en, name);
}

// Inverts once, after the And of the whole list. Three ones give 0, whereas chaining the
// two-operand form would give 1.
Signal* Nand(const std::vector<Signal*>& operands, Signal* en, const std::string& name, bool) {
    return bitwise("Nand", CellKind::And, true, operands, en, name);
}

Signal* Nor(const std::vector<Signal*>& operands, Signal* en, const std::string& name, bool) {
    return bitwise("Nor", CellKind::Or, true, operands, en, name);
}

// Keeps x's type, even a floating-point one, and flips every bit of the pattern.
Signal* inv(Signal* x, Signal* en, const std::string& name) {
    OpBuilder op("inv", name, x, en);
    return op.result(x->type(), op.cell(CellKind::Not, CellParams(), {x->net()}, x->type()));
}

Signal* rev(Signal* x, Signal* en, const std::string& name) {
    OpBuilder op("rev", name, x, en);
    const int w = x->width();
    std::vector<CNet*> bits;  // least significant first: x's top bit first
    for (int k = 0; k < w; ++k) {
        CellParams params;
        // Result bit k is source bit w - 1 - k. For w = 4 the slices start at 3, 2, 1, 0, so 0011
        // becomes 1100.
        params.low = w - 1 - k;
        bits.push_back(op.cell(CellKind::Slice, std::move(params), {x->net()}, Unsigned(1), "bit" + std::to_string(k)));
    }
    return op.result(x->type(), op.cell(CellKind::Concat, CellParams(), bits, x->type()));
}

Signal* AndR(Signal* x, Signal* en, const std::string& name) {
    return reduce("AndR", CellKind::ReduceAnd, false, x, en, name);
}

Signal* OrR(Signal* x, Signal* en, const std::string& name) {
    return reduce("OrR", CellKind::ReduceOr, false, x, en, name);
}

// True exactly when every bit of x is zero; getExceptions uses it to detect zero exponents and
// fractions.
Signal* NOrR(Signal* x, Signal* en, const std::string& name) {
    return reduce("NOrR", CellKind::ReduceOr, true, x, en, name);
}

// Nothing is returned: the Watch cell is created for its effect and its output net is ignored. No
// enable is attached, and the empty name makes the builder label the cell "warnOnce".
void warnOnce(Signal* condition, const std::string& warning, const std::string& path) {
    OpBuilder op("warnOnce", "", condition, nullptr);
    CellParams params;
    params.warning = warning;
    params.path = path;
    op.cell(CellKind::Watch, std::move(params), {condition->net()}, Boolean());
}
