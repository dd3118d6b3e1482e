// Steps shared by the inverse trigonometric decompositions.
#include "trig/inverse_trig.h"

#include <cmath>
#include <memory>

#include <unitcore/model.h>
#include <unitcore/units.h>

#include "framework/frame.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath::invtrig {

void reference(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const DecomposeMathFunc* subnormalize,
               std::vector<NumValue>& out, const std::vector<NumValue>& in, const std::vector<unsigned>& precisions,
               const std::vector<mpfr_rnd_t>& roundings) {
    NumValue result(precisions[0]);
    const int ternary = f(result.mpfr(), in[0].mpfr(), roundings[0]);
    if (subnormalize) subnormalizeReference(*subnormalize, result.mpfr(), ternary, roundings[0]);
    out.push_back(std::move(result));
}

Signal* Operand::cst(int width, long value, const std::string& name) const {
    return constant(model, Unsigned(width), value, name, base);
}

Operand openOperand(CMathFunc* unit, bool ieee, bool flush) {
    Operand op{};
    op.unit = unit;
    op.model = unit->getModel();
    op.base = unit->GetName();
    CFuncUnit::Port& portX = unit->getInPort(0);
    op.wE = portX.getWE();
    op.wF = portX.getWF();
    op.bias = (1 << (op.wE - 1)) - 1;
    op.k = static_cast<int>(std::ceil((op.wF + 1) / 2.0));
    op.x = buildFPSignal(ieee, op.wE, op.wF, portX.disconnectAndGetOldNet(), "x", op.base);
    op.en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", op.base);
    op.expX = op.x->exponent();
    op.fracX = op.x->fraction();
    op.signX = op.x->sign();
    op.classes = getExceptions(op.x, op.en, flush, false);
    return op;
}

Approximation approximate(const Operand& op, Signal* y, const TabGenParams& params, const char* cache,
                          const char* tableName, const char* evalName, const char* outName, int argFraction) {
    const int w = y->width();
    const CoefficientTable table = coefficientTable(
        op.model,
        std::make_unique<DMFxPTableGenerator>(op.model->getOptions(), static_cast<unsigned>(params.wIn),
                                              static_cast<unsigned>(params.wOut), static_cast<unsigned>(params.degree),
                                              cache, ""),
        [&](int a) { return range(y, w - 1, w - a, Unsigned(a), std::string(tableName) + "Addr"); }, op.en->net(),
        op.model->CreateLocalName(tableName, op.base));
    const int a = table.addressBits;
    Signal* argument = range(y, w - a - 1, w - argFraction, FixedPoint::get(argFraction - a, argFraction, false),
                             std::string(evalName) + "Arg");
    return {evaluatePolynomial(argument, table, op.en->net(), op.model->CreateLocalName(evalName, op.base), outName,
                               argument->basename()),
            params.wOut};
}

Signal* bitsBelow(Signal* v, int top, int n, const Type* type, const std::string& name) {
    return range(v, top - 1, top - n, type, name);
}

Normalised normalise(const Operand& op, Signal* v, int lead, int n, const std::string& name) {
    Signal* norm = of(v, lead, name + "Norm");
    Signal* high = bitsBelow(v, lead, n, Fraction(n), name + "High");
    Signal* low = bitsBelow(v, lead - 1, n, Fraction(n), name + "Low");
    return {norm, mux(low, high, norm, op.en, name + "Pre")};
}

Fields roundFields(const Operand& op, Signal* exponent, Signal* fraction, const std::string& name) {
    Signal* joined = conc(exponent, fraction, name + "ExpFracConc");
    Signal* rounded = add(joined, one(op.model, op.base), op.en, name + "PostRnd");
    return {range(rounded, op.wF + op.wE, op.wF + 1, Unsigned(op.wE), name + "Exp"),
            range(rounded, op.wF, 1, Fraction(op.wF), name + "Frac")};
}

Signal* halfComplementSqrt(const Operand& op, Signal* y) {
    const int f = y->fxp()->fraction();
    Signal* oMy = sub(op.cst(1, 1, "o"), y, op.en, "oMy");
    Signal* l = range(oMy, f - 1, 0, Fraction(f), "l");
    // 1 - y is a multiple of 2^-(wF + 1) in (0, 1/2]: its significand fits
    // the format, so the normalised value is exact.
    auto [normalised, zeros] = lzcShifter(l, op.en, "fpLOut");
    Signal* expL = sub(op.cst(op.wE, op.bias - 2, "cstBiasM2"), zeros, op.en, "expL");
    Signal* fraction = bitsBelow(normalised, f - 1, op.wF, Fraction(op.wF), "fpLOutFrac");
    Signal* exponent = range(expL, op.wE - 1, 0, Unsigned(op.wE), "expLRange");
    Signal* halfL = conc(zero(op.model, op.base), exponent, fraction, "fpL");
    Signal* halfLFP = reinterpret(halfL, FloatingPoint::get(op.wE, op.wF), "fpLR");
    return fpSqrt(halfLFP, op.en, "sqrtFPL", false);
}

Signal* alignSignificand(const Operand& op, Signal* v, Signal* reference, int zeros, const std::string& name) {
    const int shiftBits = static_cast<int>(simulation::bitsForValue(op.wF + 1));
    Signal* shift = sub(reference, v->exponent(), op.en, name + "SrVal");
    Signal* shiftRange = range(shift, shiftBits - 1, 0, Unsigned(shiftBits), name + "SrValRange");
    Signal* significand = conc(op.cst(1, 1, "o"), v->fraction(), name + "OFrac");
    if (zeros > 0) significand = conc(significand, op.cst(zeros, 0, "z" + std::to_string(zeros)), name + "OFracZ");
    return rightShiftNoSticky(significand, shiftRange, significand->width(), op.en, name + "Align");
}

void finish(const Operand& op, Signal* pathBits, const std::vector<SINT>& paths, const std::vector<Signal*>& fracs,
            const std::vector<Signal*>& exps, Signal* nan, Signal* zeroFlag, Signal* sign, const char* prefix) {
    Signal* pathSel = table(pathBits, paths, Unsigned(2), op.en, "fracOutMuxSelEnc", true);
    Signal* fracCalc = mux(fracs[0], fracs[1], fracs[2], fracs[3], pathSel, op.en, "fracRCalc");
    Signal* expCalc = mux(exps[0], exps[1], exps[2], exps[3], pathSel, op.en, "expRCalc");

    // Zero (selector 0), computed (1), NaN (3).
    Signal* excBits = conc(nan, zero(op.model, op.base), zeroFlag, "excSelBits");
    Signal* excSel = table(excBits, {1, 0, 2, 1, 3, 1, 1, 1}, Unsigned(2), op.en, "outMuxSelEnc", true);
    Signal* allZWF = op.cst(op.wF, 0, "cstAllZWF");
    Signal* allZWE = op.cst(op.wE, 0, "cstAllZWE");
    Signal* allOWE = op.cst(op.wE, (1L << op.wE) - 1, "cstAllOWE");
    Signal* fracR = range(fracCalc, op.wF - 1, 0, Unsigned(op.wF), "fracRCalcR");
    Signal* expR = range(expCalc, op.wE - 1, 0, Unsigned(op.wE), "expRCalcR");
    Signal* fracPost = mux(allZWF, fracR, allZWF, op.cst(op.wF, 1, "cstNaNWF"), excSel, op.en, "fracRPostExc");
    Signal* expPost = mux(allZWE, expR, allOWE, allOWE, excSel, op.en, "expRPostExc");
    Signal* result = conc(sign, expPost, fracPost, "R");
    driveOutput(op.unit, 0, result, prefix)->getOutPort(CBitSelect::O_DATA0).setIEEE(op.wE, op.wF);
}

}  // namespace opmath::invtrig
