// The base-2 exponential 2^x.
#include "opmath/explog/hw_fp_exp2.h"

#include <unitcore/model.h>

#include "explog/exp_reduction.h"
#include "framework/check.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_exp2";

}  // namespace

DMFUniqueId DMFloatExp2::m_classId;

TabGenParams DMFloatExp2::getTableParamsCase1(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatExp2::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatExp2::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_exp2(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatExp2::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatExp2: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatExp2");
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;

    // x as (wE + wF + 2, wF, signed): E its integer part, y its fraction.
    const Alignment a = alignmentShift(s, "");
    Signal* m = signedSignificand(s, s.signX, "fxpInPreAlign");
    const int w = wE + wF + 2;
    Signal* word = reinterpret(conc(m, s.cst(wE, 0, "cstZeroWE"), "oFracXZwE"), Signed(w), "fxpInPreAlignZwE");
    Signal* aligned = rightShiftNoSticky(word, a.shift, wF + wE + 2, en, "fxpInPostAlign");
    Signal* fixed = reinterpret(aligned, FixedPoint::get(w, wF, true), "fxpInPostAlignR");
    Signal* E = range(fixed, w - 1, wF, Signed(wE + 2), "ePre");
    Signal* y = range(fixed, wF - 1, 0, Fraction(wF), "y");

    // p = 2^y / 2, below 1 in the cache's records; where it reaches 1 all
    // the same the exponent moves up rather than the fraction wrap to 0.
    const TabGenParams params = getTableParamsCase1(wF);
    Signal* p = tablePolynomial(s, y, params, "twoatxo2.cache", "exp2TabGen", "exp2PolyEval", "exp2PolyEvalOut");
    const Mantissa twoP = mantissaOfTwice(s, p, wF, Unsigned(wF));
    Signal* fracR = twoP.fraction;
    Signal* eR = biasedExponent(s, E, twoP.inc);

    Signal* expUdf = compareLTE(eR, zero(s.model, s.base), en, "expUdf");
    Signal* expOvf = compareGTE(eR, s.cst(wE, (SINT{1} << wE) - 1, "expWEOutAllO"), en, "expOvf");
    Signal* expR = range(eR, wE - 1, 0, Unsigned(wE), "expR");
    Signal* code = exponentialClass(s, a.overflow, expUdf, expOvf);
    // |x| < 2^-(wF + 1) gives 1, 2^0 exactly, where the datapath would give
    // 2^-1 (2 p(1 - 2^-wF)) for the E = -1 of a negative x.
    const Fields fields = exactOneWhen(s, tinyOperand(s, 0), {expR, fracR});
    driveResult(unit, s, code, s.cst(1, 0, "z"), fields.exponent, fields.fraction, "RExp2", "exp2R");
    return true;
}
