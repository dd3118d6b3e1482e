// The exponentials' general datapath steps.
#include "explog/exp_reduction.h"

#include <cstdio>
#include <memory>

#include <unitcore/model.h>

#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace opmath {
namespace explog {

Alignment alignmentShift(const Operand& s, const std::string& suffix) {
    const int limit = s.wF + s.wE + 2;
    const int S = static_cast<int>(simulation::bitsForValue(limit));
    Signal* origin = s.cst(s.wE, s.bias + s.wE, "cstBiasPWE");
    Signal* d = sub(origin, s.expX, s.en, "shiftValuePreSat" + suffix);
    Signal* overflow = msbU(d, "expOvfInitial" + suffix);
    Signal* cstLimit = s.cst(S, limit, "cstBiasPWE");
    Signal* udf = compareLTE(cstLimit, d, s.en, "shiftUdf" + suffix);
    Signal* low = range(d, S - 1, 0, Unsigned(S), "shiftValuePreSatRed" + suffix);
    return {mux(low, cstLimit, udf, s.en, "shiftVal" + suffix), overflow};
}

Signal* signedSignificand(const Operand& s, Signal* negative, const char* name) {
    return fracPadSignExtend2C(s.fracX, negative, s.en, name);
}

Signal* integerPart(const Operand& s, Signal* m, mpfr_srcptr c, const Alignment& a, const std::string& productName) {
    Signal* ext = fxpCstMult(m, c, s.wF + 6, s.en, productName + "Ext", 0, -1);
    // m c with its integer bits (the sign included) on top.
    const int k = ext->fxp()->fraction();
    const int n = ext->width();
    Signal* below = sub(reinterpret(ext, FixedPoint::get(n, k, true)), ulp(ext), s.en, productName + "Low");
    Signal* red = range(below, n - 1, 0, FixedPoint::get(n, k, true), productName + "Red");
    // wE zero bits below, so that a shift by up to wE moves no bit out.
    Signal* word = reinterpret(conc(red, s.cst(s.wE, 0, "cstZeroWE"), "oFracXZwE"), Signed(n + s.wE), "fxpEPreRndR");
    Signal* shifted = rightShiftNoSticky(word, a.shift, s.wF + s.wE + 2, s.en, "fxpInPostAlign");
    // The shifted word read with k fraction bits holds m c 2^(wE - d) = x c.
    return range(shifted, n + s.wE - 1, k, Signed(n + s.wE - k), "ePreRnd");
}

Signal* alignedOperand(const Operand& s, Signal* m, const Alignment& a) {
    const int w = s.wF + s.wE + 3;
    Signal* word = reinterpret(conc(m, s.cst(s.wE + 1, 0, "cstZeroWEP1"), "oFracXZwE"), Signed(w), "fxpInPreAlign_X");
    Signal* shifted = rightShiftNoSticky(word, a.shift, s.wF + s.wE + 2, s.en, "fxpInPostAlign_X");
    return reinterpret(shifted, FixedPoint::get(w, s.wF + 1, true), "fxpInPostAlignR_X");
}

Signal* reducedArgument(const Operand& s, Signal* alignedX, Signal* E, mpfr_srcptr logb2,
                        const std::string& productName) {
    return reducedArgument(s, alignedX, E, logb2, productName, s.wF + s.wE + 12);
}

Signal* reducedArgument(const Operand& s, Signal* alignedX, Signal* E, mpfr_srcptr logb2,
                        const std::string& productName, int productBits) {
    Signal* product = fxpCstMult(E, logb2, productBits, s.en, productName, 0, -1);
    Signal* reint = reinterpret(product, FixedPoint::get(product->width(), product->fxp()->fraction(), true),
                                productName + "Reint");
    return sub(alignedX, reint, s.en, "yExt");
}

Signal* reducedFraction(const Operand& s, Signal* yExt, int top) { return reducedFraction(s, yExt, top, s.wF + 3); }

Signal* reducedFraction(const Operand& s, Signal* yExt, int top, int bits) {
    const int f = yExt->fxp()->fraction();
    Signal* yRed = range(yExt, f - top, f - top - (bits - 1), Fraction(bits), "yRed");
    Signal* zY = constant(s.model, Fraction(bits), 0, "zY", s.base);
    return mux(yRed, zY, msbU(yExt), s.en, "yRedPostMux");
}

Signal* tablePolynomial(const Operand& s, Signal* t, const TabGenParams& params, const char* cache,
                        const char* tableUnit, const char* evaluatorUnit, const char* output) {
    CNet* enable = s.en->net();
    const int w = t->width();
    const CoefficientTable table = coefficientTable(
        s.model,
        std::make_unique<DMFxPTableGenerator>(s.model->getOptions(), std::vector<TabGenParams>{params},
                                              std::vector<std::string>{cache}),
        [&](int a) {
            std::printf("Nb of bits for addr = %d \n", a);
            return range(t, w - 1, w - a, Unsigned(a), "addr");
        },
        enable, tableUnit);
    return evaluatePolynomial(t, w, table, enable, evaluatorUnit, "yPPolyEval", output, s.base);
}

Mantissa mantissaOfTwice(const Operand& s, Signal* p, int bits, const FixedPoint* type) {
    const int f = p->fxp()->fraction();
    Signal* twice = reinterpret(p, FixedPoint::get(p->width(), f - 1, p->fxp()->sign()), "twiceP");
    return {multNormNoLeadOne(twice, bits, type, s.en, "peOR"), of(p, f, "peORExpInc")};
}

LogConstants logConstants(Base base, int wF) {
    LogConstants c{simulation::MPFR(wF + 6), simulation::MPFR(wF + 11)};
    simulation::MPFR two(2), logAtP(wF + 6);
    mpfr_set_ui(two, 2, MPFR_RNDN);
    if (base == Base::E) {
        mpfr_const_log2(logAtP, MPFR_RNDN);
        mpfr_const_log2(c.log, MPFR_RNDN);
    } else {
        mpfr_log10(logAtP, two, MPFR_RNDN);
        mpfr_log10(c.log, two, MPFR_RNDN);
    }
    mpfr_ui_div(c.inverse, 1, logAtP, MPFR_RNDN);
    return c;
}

Signal* exponentialClass(const Operand& s, Signal* overflowInitial, Signal* expUdf, Signal* expOvf) {
    Signal* en = s.en;
    Signal* positive = inv(s.signX, en, "signXInv");
    Signal* inRange = inv(overflowInitial, en, "expNotOvfInitial");
    Signal* negInf = And(s.exc.infinity, s.signX, en, "negInf");
    Signal* beyondNeg = And({s.exc.normal, overflowInitial, s.signX}, en, "regXAndExpOverflowAndNeg");
    Signal* udf = And({s.exc.normal, expUdf, inRange}, en, "regXAndUdf");
    Signal* excRZero = Or({negInf, beyondNeg, udf}, en, "excRZero");
    Signal* posInf = And(s.exc.infinity, positive, en, "posInf");
    Signal* ovf = And({s.exc.normal, expOvf, inRange}, en, "regInAndOvf");
    Signal* beyondPos = And({s.exc.normal, overflowInitial, positive}, en, "regXAndExpOverflowAndPos");
    Signal* excRInf = Or({posInf, ovf, beyondPos}, en, "excRInf");
    return classCode(s, s.exc.nan, excRInf, excRZero);
}

ExpResult expDatapath(const Operand& s, const TabGenParams& params, const ExpNames& names) {
    const Alignment a = alignmentShift(s, "");
    Signal* m = signedSignificand(s, s.signX, "fxpInPreAlign");
    const LogConstants constants = logConstants(Base::E, s.wF);
    Signal* E = integerPart(s, m, constants.inverse, a, "xTimesOOlog2");
    Signal* X = alignedOperand(s, m, alignmentShift(s, "_X"));
    Signal* yExt = reducedArgument(s, X, E, constants.log, "eRndXlog2");
    Signal* t = reducedFraction(s, yExt, 1);
    Signal* p = tablePolynomial(s, t, params, "eatxo2.cache", names.tableUnit, names.evaluatorUnit, names.output);

    // p = e^y / 2: 2p's fraction, and one more in the exponent where p
    // reached 1.
    const Mantissa twoP = mantissaOfTwice(s, p, s.wF, Unsigned(s.wF));
    Signal* eR = biasedExponent(s, E, twoP.inc);
    Signal* expUdf = compareLTE(eR, zero(s.model, s.base), s.en, "expUdf");
    Signal* expOvf = compareGTE(eR, s.cst(s.wE, (SINT{1} << s.wE) - 1, "expWEOutAllO"), s.en, "expOvf");
    Signal* expR = range(eR, s.wE - 1, 0, Unsigned(s.wE), "expR");
    return {exponentialClass(s, a.overflow, expUdf, expOvf), exactOneWhen(s, tinyOperand(s, 0), {expR, twoP.fraction})};
}

Signal* biasedExponent(const Operand& s, Signal* E, Signal* inc) {
    Signal* biased = add(E, s.cst(s.wE, s.bias, "cstBias"), s.en, "expRPostBiasPreExc0");
    return add(biased, CastUnsigned(inc), s.en, "expRPostBiasPreExc");
}

}  // namespace explog
}  // namespace opmath
