// What every signal operation does alike: reading operands as fixed point,
// the formats of Rule A, naming, and adding cells and the result signal.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <string>
#include <vector>

#include "unitcore/cells.h"
#include "unitcore/signal.h"

namespace unitcore {
namespace detail {

// x read as fixed point: its format, or the unsigned integer of its width.
const FixedPoint* fixedView(const Signal* x);

// The union of Rule A: the largest fraction, signed when any is, the
// largest integer part (an unsigned one counting a bit more in a signed
// union), plus `extraIntBits`. Signed regardless of the operands with
// `forceSigned`.
const FixedPoint* unionFormat(const std::vector<const FixedPoint*>& formats, int extraIntBits = 0,
                              bool forceSigned = false);

// A failed check unless the signal exists; `what` names the operation.
const Signal* need(const Signal* x, const char* what);

// `width` bits of x from bit `low` (a Slice cell, extended by x's sign), as
// the result of operation `op` in `type`.
Signal* slice(const Signal* x, int low, int width, const Type* type, const char* op, const std::string& name);

class OpBuilder {
public:
    // An operation on `first` (which must exist) with an optional enable.
    OpBuilder(const char* op, const std::string& name, const Signal* first, const Signal* enable);
    // An operation without operands, such as a constant.
    OpBuilder(const char* op, const std::string& name, CModel* model, const std::string& base);

    CModel* model() const { return mModel; }
    const Signal* enableSignal() const { return mEnableSignal; }
    // The given name, or the operation's.
    const std::string& label() const { return mLabel; }
    // label() followed by "_" and `part`: names of inner signals.
    std::string inner(const std::string& part) const { return mLabel + "_" + part; }

    // A cell named after the operation, or after its inner `part`; returns
    // its output net.
    CNet* cell(CellKind kind, CellParams params, const std::vector<CNet*>& inputs, const Type* type,
               const std::string& part = "");
    // x's pattern at the bit weights of `target`, extended by x's sign: x's
    // net when x already has that format.
    CNet* align(const Signal* x, const FixedPoint* target, const std::string& part);
    // x aligned at bit 0 and extended by its sign to `width` bits.
    CNet* widen(const Signal* x, int width, const std::string& part);
    CNet* constant(const Type* type, mpz_srcptr pattern, const std::string& part);
    // The operation's result on `net`.
    Signal* result(const Type* type, CNet* net) const;
    // An inner signal on `net`.
    Signal* signal(const Type* type, CNet* net, const std::string& part) const;

private:
    CModel* mModel;
    std::string mLabel;
    std::string mBase;
    const Signal* mEnableSignal;
};

// A floating-point cell of `kind` (unitcore/cells.h) on IEEE operands, its
// result in the IEEE format `result`, subnormals as the model's options
// say. A non-IEEE operand is a failed check.
Signal* floatCell(OpBuilder& op, CellKind kind, const std::vector<Signal*>& operands, const FloatingPoint* result,
                  bool tiesAway, bool negate);

// The result format of fxpCstMult(x, c, n) for x of format `x`.
const FixedPoint* constantProductFormat(const FixedPoint& x, mpfr_srcptr c, int n);

}  // namespace detail
}  // namespace unitcore

// The names the operation sources use unqualified.
using unitcore::CellKind;
using unitcore::CellParams;
using unitcore::CompareOp;
using unitcore::detail::fixedView;
using unitcore::detail::floatCell;
using unitcore::detail::need;
using unitcore::detail::OpBuilder;
using unitcore::detail::slice;
using unitcore::detail::unionFormat;
