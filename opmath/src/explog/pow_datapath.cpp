// The power generators' shared datapath.
#include "explog/pow_datapath.h"

#include <simulation/amath.h>
#include <unitcore/model.h>

#include "explog/exp_reduction.h"
#include "explog/log_steps.h"
#include "framework/check.h"

namespace opmath {
namespace explog {

PowOperands takePowOperands(CMathFunc* unit, const char* sourceFile, const char* formatMessage) {
    const CFuncUnit::Port& portY = unit->getInPort(1);
    const CFuncUnit::Port& portX = unit->getInPort(0);
    if (!floatingPointInput(unit) || !(portY.isIEEE() || portY.isFPLib()))
        umbrel_assert_handler(nullptr, sourceFile, static_cast<unsigned>(__LINE__), __PRETTY_FUNCTION__, formatMessage);
    const int m_wEX = portX.getWE(), m_wFX = portX.getWF(), m_wEY = portY.getWE(), m_wFY = portY.getWF();
    OPMATH_REQUIRE_IN(sourceFile, m_wEX == m_wEY && m_wFX == m_wFY, "m_wEX==m_wEY && m_wFX==m_wFY",
                      "The same wE/wF format is expected on both inputs in FPPowr");
    const Operand x = takeOperand(unit, true, 2);
    return PowOperands(x, takeSecondOperand(unit, x, 1));
}

TabGenParams powLogBank0(int wF) { return selectTableParams(TableSelector::H, wF); }
TabGenParams powLogBank1(int wF) { return selectTableParams(TableSelector::I, wF); }
TabGenParams powExp(int a) { return selectTableParams(TableSelector::J, a); }

namespace {

constexpr int kGuard = 10;  // the fraction bits ln|x| and p carry beyond wF

// ln|x| = (-1)^sign 1.fraction 2^(exponent - bias), wF + 10 fraction bits.
struct Logarithm {
    Signal* sign;
    Signal* exponent;  // Signed(wE + 1)
    Signal* fraction;  // Fraction(wF + 10)
};

Logarithm logOfX(const Operand& s) {
    Signal* en = s.en;
    const int wE = s.wE, wF = s.wF;
    simulation::MPFR ln2(wF + 12);
    mpfr_const_log2(ln2, MPFR_RNDN);
    Signal* e = sub(s.expX, s.cst(wE, s.bias, "cstBias"), en, "e");
    Signal* eLn2 = fxpCstMult(e, ln2, wE + wF + 14, en, "eLn2", 0, -1);
    Signal* caseLog = compareEQ(s.expX, s.cst(wE, s.bias - 1, "cstBiasMO"), en, "caseLog");
    Signal* P = twoBankPolynomial(s, s.fracX, caseLog, powLogBank0(wF), powLogBank1(wF), "log1pxox.cache",
                                  "log1pxo2oxm1.cache", {"natLogTabGen", "natLogPolyEval", "natLogPolyEvalOut"});
    const int F = P->fxp()->fraction();
    Signal* peOR =
        range(P, F + 1, F - (wF + kGuard), FixedPoint::get(wF + kGuard + 2, wF + kGuard, true), "peORNatLog");
    Signal* oMz = sub(s.cst(1, 1, "o"), s.fracX, en, "oMzLog");
    Signal* multTermOne = mux(s.fracX, oMz, caseLog, en, "multTermOneLog");
    Signal* postPEMul = mult(multTermOne, peOR, en, "postPEMulLog");
    Signal* wideZero = constant(s.model, eLn2->type(), 0, "wideZeroLogAdd", s.base);
    Signal* finalSum = add(mux(eLn2, wideZero, caseLog, en, "addTermOneLog"), postPEMul, en, "finalSumLog");

    Operand wide = s;
    wide.wF = wF + kGuard;
    const Normalised n = normaliseMagnitude(wide, finalSum);
    const Fields rounded = roundNormalised(wide, n.expRExt, n.normVal, Signed(wE + 1));
    Signal* signLog0 = Or(caseLog, And(inv(caseLog, en, "notCaseLog"), n.sign, en, "signSignLog"), en, "signRLog0");
    return {And(s.exc.normal, signLog0, en, "signRLog"), rounded.exponent,
            reinterpret(rounded.fraction, Fraction(wF + kGuard), "fracRLog")};
}

}  // namespace

PowResult powDatapath(const PowOperands& in, Signal* oFracY, bool clampProductExponent) {
    const Operand& s = in.x;
    Signal* en = s.en;
    const int wE = s.wE, wF = s.wF;
    const Logarithm lnX = logOfX(s);

    // p = y ln|x| with wF + 10 fraction bits.
    Signal* prod = mult(oFracY, addLeadingOne(lnX.fraction, "oFracLog"), en, "prodYLogX");
    Signal* prodNormBit = msbU(prod, "prodNormBit");
    Signal* normProd = multNormNoLeadOne(prod, wF + kGuard, Fraction(wF + kGuard), en, "normProdYLogX");
    Signal* expProdPhase2 = add(add(in.expY, lnX.exponent, en, "expProdPhase1"), prodNormBit, en, "expProdPhase2");
    Signal* expProd = sub(expProdPhase2, s.cst(wE, s.bias, "cstBias"), en, "expProdPre");
    if (clampProductExponent) expProd = And(expProd, CastSigned(inv(msbU(expProd), en)), en, "expProd");
    Signal* signProd = Xor(lnX.sign, in.signY, en, "signProd");

    // e^p by the exponential's reduction at wF + 10 fraction bits.
    Operand p = s;
    p.wF = wF + kGuard;
    p.expX = expProd;
    p.fracX = normProd;
    p.signX = signProd;
    const Alignment a = alignmentShift(p, "Exp");
    Signal* m = signedSignificand(p, signProd, "fxpInQPreConstMult");
    const LogConstants constants = logConstants(Base::E, p.wF);
    Signal* k = integerPart(p, m, constants.inverse, a, "qTimesOOlog2");
    Signal* X = alignedOperand(p, m, alignmentShift(p, "_X"));
    simulation::MPFR ln2(wF + 14);
    mpfr_const_log2(ln2, MPFR_RNDN);
    Signal* yExt = reducedArgument(p, X, k, ln2, "eRndXlog2", wE + wF + 15);
    Signal* r = reducedFraction(p, yExt, 1, wF + kGuard + 1);
    Signal* P =
        tablePolynomial(p, r, powExp(wF + kGuard), "eatxo2.cache", "expTabGen", "expPolyEval", "exp10PolyEvalOut");
    const Mantissa twoP = mantissaOfTwice(s, P, wF, Unsigned(wF));
    Signal* eR = biasedExponent(s, k, twoP.inc);
    Signal* expOvf = compareGTE(eR, s.cst(wE, (SINT{1} << wE) - 1, "expWEOutAllO"), en, "expOvf");
    // A computed value within the error bound below the smallest normal
    // may stand for one at or above it (2^-7 squared at half precision is
    // the smallest normal exactly): it gives the smallest normal, the other
    // faithful result of a value below the normal range, and only what lies
    // further below is a zero. The bound, 1.5 ulps up to single precision
    // and 3 beyond, is twice as many ulps of the binade below, plus the
    // truncation.
    const SINT nearUlps = wF <= 23 ? 4 : 7;
    Signal* nearNormal =
        And(compareEQ(eR, zero(s.model, s.base), en, "expRZero"),
            compareGTE(twoP.fraction, s.cst(wF, (SINT{1} << wF) - nearUlps, "cstNearNormal"), en, "fracNearNormal"), en,
            "nearSmallestNormal");
    Signal* expUdf =
        And(compareLTE(eR, zero(s.model, s.base), en, "expUdfComputed"), inv(nearNormal, en), en, "expUdf");
    Signal* expComputed = mux(range(eR, wE - 1, 0, Unsigned(wE), "expRComputed"), s.cst(wE, 1, "cstExpOne"), nearNormal,
                              en, "expRNearNormal");
    Signal* fracComputed = mux(twoP.fraction, s.cst(wF, 0, "cstFracZero"), nearNormal, en, "fracRNearNormal");
    // x^1 is x itself, which e^(ln x) may miss by its last bit or carry
    // out of the range at either end.
    Signal* yIsOne =
        And({inv(in.signY, en, "yPositive"), in.excY.normal,
             compareEQ(conc(in.expY, in.fracY, "expFracY"),
                       conc(s.cst(wE, s.bias, "cstBiasY"), s.cst(wF, 0, "cstZeroFracY"), "cstOneY"), en, "yFieldsOne")},
            en, "yIsOne");
    Signal* notYOne = inv(yIsOne, en, "yIsNotOne");
    return {mux(expComputed, s.expX, yIsOne, en, "expR"),
            mux(fracComputed, reinterpret(s.fracX, Unsigned(wF)), yIsOne, en, "fracR"),
            signProd,
            And(a.overflow, notYOne, en, "expOvfInitialExpR"),
            And(expUdf, notYOne, en, "expUdfR"),
            And(expOvf, notYOne, en, "expOvfR")};
}

PowCompare compareWithOne(const PowOperands& in, const PowResult& r) {
    const Operand& s = in.x;
    Signal* en = s.en;
    PowCompare c{};
    c.positiveX = inv(s.signX, en, "signXInv");
    c.positiveY = inv(in.signY, en, "signYInv");
    c.onePattern = conc(s.cst(s.wE, s.bias, "cstBias"), s.cst(s.wF, 0, "cstAllZWF"), "cstOneFPExpFrac");
    c.expFracX = conc(s.expX, s.fracX, "expFracX");
    c.below = compareLT(c.expFracX, c.onePattern, en, "xLTOneAbs");
    c.above = compareGT(c.expFracX, c.onePattern, en, "xGTOneAbs");
    c.equal = compareEQ(c.expFracX, c.onePattern, en, "xEQOneAbs");
    c.notOne = inv(c.equal, en, "xNEQOneAbs");
    c.notOvfI = inv(r.expOvfInitialExp, en, "notExpOvfInitialExp");
    return c;
}

}  // namespace explog
}  // namespace opmath
