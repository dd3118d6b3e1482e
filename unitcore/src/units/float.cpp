// The native floating-point units: adders, multipliers, the multiply-add,
// the multiply-accumulator, the absolute value, the constant multiplier and
// the scalar product.
#include <algorithm>

#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/numeric.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"
#include "units/reference.h"

namespace {

// The tie rule of the adders: to even only in the single-path adder.
bool tiesAway(int tieBreaksToEven, int architecture) { return !(tieBreaksToEven == 1 && architecture == 0); }

}  // namespace

// --- CFloatAdd

CFloatAdd::CFloatAdd(CModel* model, const std::string& name, unsigned wE, unsigned wF, int, bool, int tieBreaksToEven,
                     int architecture, bool, bool subtract)
    : CNativeUnit(model, name, 2, 1, FU_FLOATADD, static_cast<int>(wE), static_cast<int>(wF)),
      mTiesAway(tiesAway(tieBreaksToEven, architecture)),
      mSubtract(subtract) {}

// The sum or difference is computed by MPFR with one rounding. The rounding mode comes from the
// caller, so mTiesAway affects just the netlist.
void CFloatAdd::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    mpfr_ptr r = result(out, precisions);
    (mSubtract ? mpfr_sub : mpfr_add)(r, operand(in, 0), operand(in, 1), rounding(roundings));
}

bool CFloatAdd::buildNetlist() {
    const FloatingPoint* fx = floatFormatOf(getInPort(I_X));
    Signal* x = input(I_X, fx, "x");
    Signal* y = input(I_Y, floatFormatOf(getInPort(I_Y)), "y");
    OpBuilder op("fpAdd", "R", x, enable());
    // The output port's format is used if it has one, otherwise that of x.
    const FloatingPoint* fr = floatFormatOf(getOutPort(O_R), fx);
    // mSubtract is fixed when the unit is constructed, so it can be a property of the cell; no
    // sign logic is built for it.
    drive(O_R, floatCell(op, CellKind::FPAdd, {x, y}, fr, mTiesAway, mSubtract), fr);
    return true;
}

// --- CFloatUnit and its adder-subtracter and multiplier

CFloatUnit::CFloatUnit(CModel* model, const std::string& name, int dataInputs, int fuType, int wE, int wF)
    : CNativeUnit(model, name, dataInputs, 1, fuType, wE, wF) {}

// The format of the output port, falling back to that of input A. The adder-subtracter and the
// multiplier share it.
const FloatingPoint* CFloatUnit::formatOfOutput() const {
    return floatFormatOf(getOutPort(O_Q), floatFormatOf(getInPort(I_A)));
}

CFloatAddSub::CFloatAddSub(CModel* model, const std::string& name, int wE, int wF, int, bool, int tieBreaksToEven,
                           int architecture, int)
    : CFloatUnit(model, name, 3, FU_FLOATADDSUB, wE, wF), mTiesAway(tiesAway(tieBreaksToEven, architecture)) {}

// The third input selects the operation at run time: set means a + b, clear means a - b.
void CFloatAddSub::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    mpfr_ptr r = result(out, precisions);
    (isSet(in, 2) ? mpfr_add : mpfr_sub)(r, operand(in, 0), operand(in, 1), rounding(roundings));
}

// The choice between sum and difference is a signal here, so it can't be the cell's fixed negate
// flag. The netlist changes the sign of b instead and always builds an addition.
bool CFloatAddSub::buildNetlist() {
    const FloatingPoint* fb = floatFormatOf(getInPort(I_B));
    Signal* a = input(I_A, floatFormatOf(getInPort(I_A)), "a");
    Signal* b = input(I_B, fb, "b");
    Signal* add = input(I_ADD, formatOf(getInPort(I_ADD), Boolean()), "add");
    Signal* en = enable();
    // a - b is a + (-b): the sign of b flips while I_ADD is 0.
    Signal* sign = Xor(b->sign(), inv(add, en, "sub"), en, "bSign");
    // Puts the new sign on top of the untouched exponent and fraction. In a 32-bit format these
    // are bits 30 to 0. With add = 1, `sub` is 0 and b passes unchanged; with add = 0 its sign bit
    // is inverted.
    Signal* turned = conc(sign, range(b, fb->width() - 2, 0, nullptr, "bMagnitude"), "bTurned", fb);
    OpBuilder op("fpAddSub", "Q", a, en);
    const FloatingPoint* fq = formatOfOutput();
    // The negate argument stays false, because `turned` already carries the subtraction; setting
    // it too would undo the sign change.
    drive(O_Q, floatCell(op, CellKind::FPAdd, {a, turned}, fq, mTiesAway, false), fq);
    return true;
}

CFloatMult::CFloatMult(CModel* model, const std::string& name, int wE, int wF, int, bool ieeeTieBreakRule, bool)
    : CFloatUnit(model, name, 2, FU_FLOATMULT, wE, wF), mTiesAway(!ieeeTieBreakRule) {}

// One rounding of the exact product, in the caller's mode; the tie rule in mTiesAway belongs to
// the netlist.
void CFloatMult::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    mpfr_mul(result(out, precisions), operand(in, 0), operand(in, 1), rounding(roundings));
}

bool CFloatMult::buildNetlist() {
    Signal* a = input(I_A, floatFormatOf(getInPort(I_A)), "a");
    Signal* b = input(I_B, floatFormatOf(getInPort(I_B)), "b");
    OpBuilder op("fpMul", "Q", a, enable());
    const FloatingPoint* fq = formatOfOutput();
    drive(O_Q, floatCell(op, CellKind::FPMul, {a, b}, fq, mTiesAway, false), fq);
    return true;
}

// --- CFloatMultAdd

CFloatMultAdd::CFloatMultAdd(CModel* model, const std::string& name, int wE, int wF, int, bool, bool subtract)
    : CNativeUnit(model, name, 3, 1, FU_FLOATMULTADD, wE, wF), mSubtract(subtract) {}

// Computes a * b + c, or a * b - c with mSubtract. MPFR's fused functions round once, after the
// addition, as the FPFma cell must; a separate multiply and add could differ in the last bit.
void CFloatMultAdd::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    (mSubtract ? mpfr_fms : mpfr_fma)(result(out, precisions), operand(in, 0), operand(in, 1), operand(in, 2),
                                      rounding(roundings));
}

bool CFloatMultAdd::buildNetlist() {
    std::vector<Signal*> operands;
    // The names follow from the port numbers: port 0 is "a", port 1 is "b" and port 2 is "c".
    for (int i : {I_A, I_B, I_C})
        operands.push_back(input(i, floatFormatOf(getInPort(i)), std::string(1, static_cast<char>('a' + i))));
    OpBuilder op("fpMultAdd", "Q", operands.front(), enable());
    const FloatingPoint* fa = operands.front()->fp();
    const FloatingPoint* fq = floatFormatOf(getOutPort(O_Q), fa);
    // Ties go to even here, as the tiesAway argument is false; this unit has no setting for it.
    drive(O_Q, floatCell(op, CellKind::FPFma, operands, fq, false, mSubtract), fq);
    return true;
}

// --- CFloatMultAcc

CFloatMultAcc::CFloatMultAcc(CModel* model, const std::string& name, int wE, int wF, bool accOnly)
    : CNativeUnit(model, name, 3, 1, FU_FLOATMULTACC, wE, wF), mAccOnly(accOnly) {}

// Computes one step of the accumulation. The previous sum arrives as a further input, so the
// function itself keeps no state between calls.
void CFloatMultAcc::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    // The old sum follows the data: inputs are acc, a, sum when just accumulating, and acc, a, b,
    // sum when multiplying as well.
    const size_t accumulator = mAccOnly ? 2 : 3;
    const bool accumulate = isSet(in, 0);
    mpfr_ptr r = result(out, precisions);
    const mpfr_rnd_t rnd = rounding(roundings);
    // With acc clear the old sum is left out and a new one starts from a; the other branch starts
    // it from a * b.
    if (mAccOnly) {
        if (accumulate)
            mpfr_add(r, operand(in, accumulator), operand(in, 1), rnd);
        else
            mpfr_set(r, operand(in, 1), rnd);
    } else {
        if (accumulate)
            mpfr_fma(r, operand(in, 1), operand(in, 2), operand(in, accumulator), rnd);
        else
            mpfr_mul(r, operand(in, 1), operand(in, 2), rnd);
    }
    // While accumulating, the don't-care mark of the old sum carries over to the new one. A new
    // sum doesn't depend on the old value, so its mark is cleared.
    out.back().dontCare = accumulate ? in[accumulator].dontCare : 0;
}

// Builds a loop: the register output r and -0 enter a mux, its output is added to a or a * b, and
// the sum q goes back into the register. A net for r has to exist before q does, so `fed` is
// created first and gets its driver at the end.
bool CFloatMultAcc::buildNetlist() {
    CModel* model = getModel();
    const FloatingPoint* f = floatFormatOf(getInPort(I_A));
    Signal* accumulate = input(I_ACC, formatOf(getInPort(I_ACC), Boolean()), "acc");
    Signal* a = input(I_A, f, "a");
    Signal* b = mAccOnly ? nullptr : input(I_B, floatFormatOf(getInPort(I_B), f), "b");
    Signal* en = enable();
    // The loop: r feeds the sum whose value r takes at the clock edge. A new
    // sum starts from -0, which leaves every product and zero as it is.
    auto* fed = unitcore::makeOwned<CNet>(model);
    Signal* r = unitcore::makeOwned<Signal>(f, fed, "r", GetName());
    simulation::MPZ negativeZero;
    // Sets the sign bit alone, bit 31 in a 32-bit format. Starting from +0 would turn a first term
    // of -0 into +0.
    mpz_setbit(negativeZero, static_cast<mp_bitcnt_t>(f->width() - 1));
    // The mux takes input 0, the -0, while acc is 0 and the stored sum while it is 1.
    Signal* addend = mux(constant(model, f, negativeZero, "negZero", GetName()), r, accumulate, en, "addend");
    OpBuilder op("fpMultAcc", "Q", a, en);
    // b is null in accumulate-only mode, so the three-operand cell may be built in the other mode
    // only.
    Signal* q = mAccOnly ? floatCell(op, CellKind::FPAdd, {a, addend}, f, false, false)
                         : floatCell(op, CellKind::FPFma, {a, b, addend}, f, false, false);
    CellParams state;
    state.entries.emplace_back();
    // The unit may have no enable signal, in which case the register gets a null enable net.
    auto* reg = unitcore::makeOwned<CCell>(model, model->CreateLocalName("accumulator", GetName()), CellKind::Register,
                                           std::move(state), std::vector<CNet*>{q->net()}, f, en ? en->net() : nullptr);
    // Closes the loop by selecting all bits of the register output onto `fed`. Without it r, and
    // with it the addend, would have no source.
    unitcore::makeOwned<CBitSelect>(model, model->CreateLocalName("feedback", GetName()), f->width() - 1, 0)
        ->Connect(fed, reg->getOutput());
    // The output is the new sum q, taken ahead of the register, and not the stored value r.
    drive(O_Q, q, floatFormatOf(getOutPort(O_Q), f));
    return true;
}

// --- CFloatAbs

CFloatAbs::CFloatAbs(CModel* model, const std::string& name) : CNativeUnit(model, name, 1, 1, FU_FLOATABS) {}

void CFloatAbs::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    mpfr_abs(result(out, precisions), operand(in, 0), rounding(roundings));
}

// Replaces the sign bit by 0 and copies the other bits, so no arithmetic or rounding is involved:
// infinities, subnormals and the fraction of a NaN pass through as they are.
bool CFloatAbs::buildNetlist() {
    const FloatingPoint* f = floatFormatOf(getInPort(I_X));
    Signal* x = input(I_X, f, "x");
    Signal* magnitude = range(x, f->width() - 2, 0, nullptr, "magnitude");
    drive(O_R, conc(zero(getModel(), GetName()), magnitude, "R", f), f);
    return true;
}

// --- CFPConstMult

CFPConstMult::CFPConstMult(CModel* model, const std::string& name, unsigned wE, unsigned wF, mpfr_srcptr c)
    : CNativeUnit(model, name, 1, 1, FU_FPCONSTMULT, static_cast<int>(wE), static_cast<int>(wF)),
      mConstant(c ? mpfr_get_prec(c) : 2) {
    // As the initializer list gives a null constant precision 2, the error surfaces here.
    UNITCORE_CHECK(c, "CFPConstMult: the constant is missing");
    mpfr_set(mConstant.value, c, MPFR_RNDN);
}

// Multiplies by the constant at its full given precision, so the result is rounded just once.
void CFPConstMult::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    mpfr_mul(result(out, precisions), operand(in, 0), mConstant.value, rounding(roundings));
}

bool CFPConstMult::buildNetlist() {
    const FloatingPoint* fx = floatFormatOf(getInPort(I_X));
    Signal* x = input(I_X, fx, "x");
    // The product of x and the constant as given, rounded once: the
    // constant in a format that holds it exactly.
    int wE = fx->exp();
    // Zero, infinity and NaN have no MPFR exponent to compare, so for them the exponent width
    // stays that of x.
    if (mpfr_regular_p(mConstant.value))
        while ((1L << (wE - 1)) - 2 < std::labs(static_cast<long>(mpfr_get_exp(mConstant.value)))) ++wE;
    // MPFR's precision counts the leading 1, which the IEEE format leaves implicit: precision 24
    // needs 23 fraction bits. A one-bit constant still gets a fraction of 1 bit.
    const int wF = std::max<int>(1, static_cast<int>(mpfr_get_prec(mConstant.value)) - 1);
    Signal* c = floatConstant(mConstant.value, FloatingPoint::get(wE, wF), "constant");
    OpBuilder op("fpConstMult", "R", x, enable());
    const FloatingPoint* fr = floatFormatOf(getOutPort(O_R), fx);
    // The operands have different formats: x has its own, and the constant one wide enough for its
    // bits. The result takes the port's format or that of x.
    drive(O_R, floatCell(op, CellKind::FPMul, {x, c}, fr, false, false), fr);
    return true;
}

// --- CFP_ScalarProduct

CFP_ScalarProduct::CFP_ScalarProduct(CModel* model, const std::string& name, int n, bool)
    : CFP_ScalarProduct(model, name, n, 0, 0) {}

// max(n, 1) gives the base class a positive input count even for a bad n, which the check in the
// body then reports.
CFP_ScalarProduct::CFP_ScalarProduct(CModel* model, const std::string& name, int n, int wE, int wF)
    : CNativeUnit(model, name, 2 * std::max(n, 1), 1, FU_SCALARPRODUCT, wE, wF), mN(n) {
    UNITCORE_CHECK(n >= 1, ("CFP_ScalarProduct '" + name + "': at least one pair").c_str());
}

CFloatScalarProduct::CFloatScalarProduct(CModel* model, const std::string& name, int n, bool, int wE, int wF)
    : CFP_ScalarProduct(model, name, n, wE, wF) {}

// Joins the caller's two vectors to interleaved ports: a0, b0, a1, b1 and so on, with the enable
// after the data. For two pairs, the second a goes to I_A0 + 2 and the enable to port 4.
void CFP_ScalarProduct::Connect(CNet* output, CNet* enable, const std::vector<CNet*>& a, const std::vector<CNet*>& b) {
    // Both sizes must match before the loop indexes the vectors up to mN.
    UNITCORE_CHECK(static_cast<int>(a.size()) == mN && static_cast<int>(b.size()) == mN,
                   ("Connect: unit '" + GetName() + "' takes " + std::to_string(mN) + " pairs").c_str());
    getOutPort(O_Q).connect(output);
    for (int k = 0; k < mN; ++k) {
        getInPort(I_A0 + 2 * k).connect(a[static_cast<size_t>(k)]);
        getInPort(I_B0 + 2 * k).connect(b[static_cast<size_t>(k)]);
    }
    getInPort(2 * mN).connect(enable);
}

// The one format of the intermediate sums and the result: that of the output port, or else of the
// first a.
const FloatingPoint* CFP_ScalarProduct::resultFormat() const {
    const FloatingPoint* first = floatFormatOf(getInPort(I_A0));
    return floatFormatOf(getOutPort(O_Q), first);
}

// Follows the netlist's chain step by step: one product, then a fused multiply-add for each
// further pair, rounded at each step. The order of the pairs therefore affects the result, and
// rounding once at the end would not match the cells.
void CFP_ScalarProduct::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                                 std::vector<mpfr_rnd_t> roundings) {
    const FloatingPoint* f = resultFormat();
    const bool subnormals = getModel()->getOptions()->subnormals;
    // The fraction width plus the leading 1 gives the significand precision of the format, so MPFR
    // rounds at the same bit as the cells.
    simulation::MPFR sum(f->frac() + 1), product(f->frac() + 1);
    mpfr_ptr r = result(out, precisions);
    for (int k = 0; k < mN; ++k) {
        mpfr_srcptr a = operand(in, 2 * static_cast<size_t>(k));
        mpfr_srcptr b = operand(in, 2 * static_cast<size_t>(k) + 1);
        const bool last = k + 1 == mN;
        // The last step writes straight to the output and uses the caller's rounding mode; the
        // earlier ones go to `sum` and round to nearest.
        mpfr_ptr target = last ? r : sum.value;
        const mpfr_rnd_t rnd = last ? rounding(roundings) : MPFR_RNDN;
        if (k > 0) {
            // MPFR's exponent range is far wider than the format's, so an overflow shows up as
            // infinity only after this call. With 8 exponent bits 2^100 * 2^100 is an ordinary
            // MPFR number but too large for the format.
            unitcore::fitIntoFormat(product.value, mpfr_mul(product.value, a, b, MPFR_RNDN), f->exp(), f->frac(),
                                    subnormals);
            if (mpfr_inf_p(sum.value) && mpfr_inf_p(product.value) &&
                mpfr_signbit(sum.value) != mpfr_signbit(product.value)) {
                mpfr_set_nan(target);  // once NaN, the chain stays NaN
                mpfr_set_nan(sum.value);
                continue;
            }
        }
        // The first pair has no earlier sum to add. Later on `sum` may be both an input and the
        // target, which MPFR allows.
        const int inexact = k == 0 ? mpfr_mul(target, a, b, rnd) : mpfr_fma(target, a, b, sum.value, rnd);
        // Brings the intermediate sum into the format's exponent range before the next pair reads
        // it. MPFR's return value goes along because it tells on which side of the exact result
        // the rounding fell.
        if (!last) unitcore::fitIntoFormat(sum.value, inexact, f->exp(), f->frac(), subnormals);
    }
}

// Chains the cells in the order Function uses: an FPMul for the first pair and an FPFma for each
// later one, which takes the sum so far as its third operand. With n pairs, n - 1 steps carry the
// check for infinities of opposite sign.
bool CFP_ScalarProduct::buildNetlist() {
    const FloatingPoint* f = resultFormat();
    Signal* en = enable();
    Signal* sum = nullptr;
    // The NaN of the cells: sign 0, exponent all ones, fraction 1.
    simulation::MPZ nanPattern;
    mpz_set_ui(nanPattern, 1);
    // Fills the exponent field, which lies just above the fraction: bits 23 to 30 for 23 fraction
    // and 8 exponent bits.
    for (int i = f->frac(); i < f->frac() + f->exp(); ++i) mpz_setbit(nanPattern, static_cast<mp_bitcnt_t>(i));
    Signal* nan = constant(getModel(), f, nanPattern, "nan", GetName());
    for (int k = 0; k < mN; ++k) {
        const int ia = I_A0 + 2 * k, ib = I_B0 + 2 * k;
        Signal* a = input(ia, floatFormatOf(getInPort(ia)), "a" + std::to_string(k));
        Signal* b = input(ib, floatFormatOf(getInPort(ib)), "b" + std::to_string(k));
        OpBuilder op("fpScalarProduct", "s" + std::to_string(k), a, en);
        // The first product needs no check, as there is no sum yet that could be an infinity of
        // the other sign.
        if (k == 0) {
            sum = floatCell(op, CellKind::FPMul, {a, b}, f, false, false);
            continue;
        }
        Signal* fma = floatCell(op, CellKind::FPFma, {a, b, sum}, f, false, false);
        // A running sum that overflowed and a product that overflows the
        // other way are infinity - infinity: NaN, not the fused step's
        // infinity of the sum's sign.
        OpBuilder check("fpScalarProduct", "p" + std::to_string(k), a, en);
        // This separate, rounded product feeds the check alone; the sum itself comes from the
        // fused cell, which doesn't reveal whether the product would overflow by itself.
        Signal* product = floatCell(check, CellKind::FPMul, {a, b}, f, false, false);
        const _ExceptionSignals s = getExceptions(sum, en, true);
        const _ExceptionSignals p = getExceptions(product, en, true);
        // True when the sum so far and the product are both infinite and their signs differ. It
        // reads `sum` before the assignment below replaces it.
        Signal* opposite = And({s.infinity, p.infinity, Xor(sum->sign(), product->sign(), en)}, en,
                               "overflowsOfBothSigns" + std::to_string(k));
        // Input 1, the NaN, is taken when `opposite` is 1. The checked value becomes the sum for
        // the next pair, so a NaN reaches the later steps as well.
        sum = mux(fma, nan, opposite, en, "s" + std::to_string(k) + "Checked");
    }
    drive(O_Q, sum, f);
    return true;
}
