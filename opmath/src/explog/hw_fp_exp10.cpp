// The base-10 exponential 10^x.
#include "opmath/explog/hw_fp_exp10.h"

#include "explog/exp_reduction.h"
#include "framework/check.h"

namespace {

// Builds 10^x as 2^E times 10^y and gives the MPFR reference value. The operand is aligned to
// fixed point, E is the integer part of x log2 10, and y = x - E log10 2 is what remains. A
// polynomial on t = 2y gives half of 10^y, which is doubled, rounded together with the exponent,
// classified for overflow and underflow, and replaced by 1 for a tiny operand.
constexpr const char* kSourceFile = "opmath/hw_fp_exp10";

}  // namespace

DMFUniqueId DMFloatExp10::m_classId;

TabGenParams DMFloatExp10::getTableParamsCase1(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatExp10::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatExp10::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_exp10(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatExp10::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatExp10: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatExp10");
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;

    const Alignment a = alignmentShift(s, "");
    Signal* m = signedSignificand(s, s.signX, "fxpInPreAlign");
    const LogConstants constants = logConstants(Base::Ten, wF);
    // For x = 1, x log2 10 is about 3.32, so E = 3 and y is about 0.0969; then 10^y = 1.25 and 2^3
    // * 1.25 = 10.
    Signal* E = integerPart(s, m, constants.inverse, a, "xTimesOOlog102");
    Signal* X = alignedOperand(s, m, alignmentShift(s, "_X"));
    Signal* yExt = reducedArgument(s, X, E, constants.log, "eRndXlog102");
    // t = 2y: y lies below log10 2 < 1/2, so its bit of weight 2^-1 is 0.
    Signal* t = reducedFraction(s, yExt, 2);
    Signal* p = tablePolynomial(s, t, getTableParamsCase1(wF), "tenatxo2o2.cache", "exp10TabGen", "exp10PolyEval",
                                "exp10PolyEvalOut");

    // 2p's fraction with a guard bit, rounded with the exponent: a carry out
    // of the fraction moves the exponent up.
    const Mantissa twoP = mantissaOfTwice(s, p, wF + 1, Fraction(wF + 1));
    Signal* eR = biasedExponent(s, E, twoP.inc);
    Signal* fracRPreRnd = twoP.fraction;
    Signal* expFracPreRnd = add(eR, fracRPreRnd, en, "expFracPreRnd");
    // The guard bit is half of the last kept place, so adding 1 there and cutting it off rounds to
    // nearest.
    Signal* expFracRnd = add(expFracPreRnd, ulp(expFracPreRnd), en, "expFracRnd");
    Signal* eRounded = range(expFracRnd, wE + 4 + wF, wF + 1, Signed(wE + 4), "expRPostBiasPostRndPreExc");
    Signal* fracR = range(expFracRnd, wF, 1, Unsigned(wF), "fracRPostRnd");

    // Tested after rounding, so that a carry into the all-ones exponent still counts as an
    // overflow. eRounded is signed and wider than the field, so negative values are seen too.
    Signal* expUdf = compareLTE(eRounded, zero(s.model, s.base), en, "expUdf");
    Signal* expOvf = compareGTE(eRounded, s.cst(wE, (SINT{1} << wE) - 1, "expWEOutAllO"), en, "expOvf");
    Signal* expR = range(eRounded, wE - 1, 0, Unsigned(wE), "expR");
    Signal* code = exponentialClass(s, a.overflow, expUdf, expOvf);
    // |x| < 2^-(wF + 3) gives 1, 10^0 exactly, which the datapath would
    // miss for a negative x (E = -1).
    const Fields fields = exactOneWhen(s, tinyOperand(s, 2), {expR, fracR});
    driveResult(unit, s, code, s.cst(1, 0, "z"), fields.exponent, fields.fraction, "RExp10", "exp10R");
    return true;
}
