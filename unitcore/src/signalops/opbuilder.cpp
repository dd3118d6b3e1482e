// Shared steps of the signal operations.
#include "signalops/opbuilder.h"

#include <algorithm>
#include <climits>

#include "base/check.h"
#include "netlist/owned.h"
#include "unitcore/model.h"

namespace unitcore {
namespace detail {

// Provides the steps the signal operations share for making cells and wrapping their nets. An
// OpBuilder holds the model, label, base name and optional enable of one operation. align, widen
// and constant prepare inputs through cell, which attaches the enable to each cell it makes.
// result then wraps the final net in a Signal under the operation's label.
const FixedPoint* fixedView(const Signal* x) {
    const FixedPoint* fixed = x->fxp();
    return fixed ? fixed : Unsigned(x->width());
}

// The list must not be empty, since the INT_MIN starting values would otherwise enter the width.
const FixedPoint* unionFormat(const std::vector<const FixedPoint*>& formats, int extraIntBits, bool forceSigned) {
    bool isSigned = forceSigned;
    int fraction = INT_MIN;
    for (const FixedPoint* f : formats) {
        isSigned = isSigned || f->sign();
        fraction = std::max(fraction, f->fraction());
    }
    int intBits = INT_MIN;
    // An unsigned format needs one more integer bit inside a signed union. Unsigned 4 bits with
    // fraction 0 and signed 4 bits with fraction 2 give 5 integer bits and fraction 2, so 7 signed
    // bits.
    for (const FixedPoint* f : formats) intBits = std::max(intBits, f->intBits() + (isSigned && !f->sign() ? 1 : 0));
    return FixedPoint::get(intBits + extraIntBits + fraction, fraction, isSigned);
}

// Returns x so that the check can sit inside the expression that uses it.
const Signal* need(const Signal* x, const char* what) {
    UNITCORE_CHECK(x != nullptr, (std::string(what) + ": an operand is missing").c_str());
    return x;
}

Signal* slice(const Signal* x, int low, int width, const Type* type, const char* opName, const std::string& name) {
    OpBuilder op(opName, name, x, nullptr);
    CellParams params;
    params.low = low;
    params.signExtend = fixedView(x)->sign();
    // The cell is typed as plain bits and only the signal carries the format, so type must have
    // width bits.
    return op.result(type, op.cell(CellKind::Slice, std::move(params), {x->net()}, Unsigned(width)));
}

OpBuilder::OpBuilder(const char* op, const std::string& name, const Signal* first, const Signal* enable)
    : mModel(need(first, op)->model()),
      mLabel(name.empty() ? op : name),
      mBase(first->basename()),
      mEnableSignal(enable) {}

OpBuilder::OpBuilder(const char* op, const std::string& name, CModel* model, const std::string& base)
    : mModel(model), mLabel(name.empty() ? op : name), mBase(base), mEnableSignal(nullptr) {
    // Without an operand to take the model from, the caller must supply it; these operations have
    // no enable.
    UNITCORE_CHECK(model != nullptr, (std::string(op) + ": a model is needed").c_str());
}

CNet* OpBuilder::cell(CellKind kind, CellParams params, const std::vector<CNet*>& inputs, const Type* type,
                      const std::string& part) {
    // An empty part gives the cell the operation's own label; intermediate cells pass a part to be
    // told apart.
    const std::string& name = mModel->CreateLocalName(part.empty() ? mLabel : inner(part), mBase);
    CNet* enable = mEnableSignal ? mEnableSignal->net() : nullptr;
    return makeOwned<CCell>(mModel, name, kind, std::move(params), inputs, type, enable)->getOutput();
}

CNet* OpBuilder::align(const Signal* x, const FixedPoint* target, const std::string& part) {
    const FixedPoint* from = fixedView(x);
    // Equal weights and width: the same pattern, whatever the signs.
    if (from->width() == target->width() && from->fraction() == target->fraction()) return x->net();
    CellParams params;
    // Target bit k has the weight of source bit k - F + f.
    params.low = from->fraction() - target->fraction();
    params.signExtend = from->sign();
    return cell(CellKind::Slice, std::move(params), {x->net()}, target, part);
}

// Unlike align, this ignores the binary point: bit 0 stays bit 0 and only the top is extended.
CNet* OpBuilder::widen(const Signal* x, int width, const std::string& part) {
    if (x->width() == width) return x->net();
    CellParams params;
    params.signExtend = fixedView(x)->sign();
    return cell(CellKind::Slice, std::move(params), {x->net()}, Unsigned(width), part);
}

CNet* OpBuilder::constant(const Type* type, mpz_srcptr pattern, const std::string& part) {
    CellParams params;
    // Copies the pattern, so the caller may change or free its own afterwards.
    mpz_set(params.entries.emplace_back(), pattern);
    return cell(CellKind::Const, std::move(params), {}, type, part);
}

Signal* OpBuilder::result(const Type* type, CNet* net) const { return makeOwned<Signal>(type, net, mLabel, mBase); }

// For an intermediate net: named after the part, where result uses the operation's label.
Signal* OpBuilder::signal(const Type* type, CNet* net, const std::string& part) const {
    return makeOwned<Signal>(type, net, inner(part), mBase);
}

}  // namespace detail
}  // namespace unitcore
