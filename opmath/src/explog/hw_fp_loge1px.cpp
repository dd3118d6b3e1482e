// ln(1 + x).
#include "opmath/explog/hw_fp_loge1px.h"

#include <vector>

#include "explog/log_steps.h"
#include "framework/check.h"

namespace {

// Builds ln(1 + x) without losing accuracy near x = 0. reduce forms B = 1 + x as exponent and
// fraction, with separate treatment for each range of x, and decompose adds the exponent's
// multiple of ln 2 to a polynomial term. For small |x| the ln 2 term is dropped and the polynomial
// is multiplied by x's own significand, its scale being restored in the exponent afterwards.
// Special values are settled last, from x's class and its comparison with -1.
constexpr const char* kSourceFile = "opmath/hw_fp_loge1px";

using opmath::explog::Operand;

// B = 1 + x (or x itself) as an exponent and a fraction of wF + 1 bits,
// each of the four ranges of x its own way, and the selection.
struct Reduced {
    Signal* expB;
    Signal* fracB;        // Unsigned(wF + 1)
    // ln(1 + x) differs from x by about x^2 / 2, less than half a unit in x's last place in this
    // range.
    Signal* resIsX;       // |x| < 2^-(wF + 1): the result is x
    Signal* branch3OrC;   // the polynomial is taken at x's own fraction
    Signal* c;            // x in (-0.5, -2^-(wF + 1)]: the second bank
    // Meaningful when |x| < 1 and x is not tiny, where it lies in 1 to wF + 1; elsewhere the cut
    // bits are not selected.
    Signal* shifterAddr;  // -E
};

Reduced reduce(const Operand& s) {
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    Signal* cstBias = s.cst(wE, s.bias, "cstBias");
    Signal* cstBiasMO = s.cst(wE, s.bias - 1, "cstBiasMO");
    Signal* cstBiasPWFP1 = s.cst(wE, s.bias + wF + 1, "cstBiasPWFP1");
    Signal* cstBiasMWFP1 = s.cst(wE, s.bias - wF - 1, "cstBiasMWFP1");
    Signal* o = s.cst(1, 1, "o");
    Signal* oFracX = conc(o, s.fracX, "oFracX", FixedPoint::get(wF + 1, wF, false));
    // Enough bits for shift amounts up to wF + 1: 5 bits for wF = 23.
    const int k = static_cast<int>(simulation::bitsForValue(wF + 1));

    // Branch 1, x >= 2^(wF + 1): B = x.
    Signal* fracXz = conc(s.fracX, zero(s.model, s.base), "fracXz");
    // Branch 2, x in [1, 2^(wF + 1)): B = 1.f + 2^-E, exact.
    Signal* addrMaskExt = sub(s.expX, cstBias, en, "addrMaskExt");
    Signal* addrMask = range(addrMaskExt, k - 1, 0, Unsigned(k), "addrMask");
    std::vector<SINT> increments;
    // Entry i is 2^-i in a number with wF fraction bits. E = wF is the last exponent of this
    // branch and gives an increment of one last-place unit.
    for (int i = 0; i <= wF; ++i) increments.push_back(SINT{1} << (wF - i));
    Signal* increment = table(addrMask, increments, FixedPoint::get(wF + 1, wF, false), en, "maskIncrementTable", true);
    Signal* sum2 = add(oFracX, increment, en, "oPlusOFracX");
    Signal* carry2 = msbU(sum2, "msbUoPlusOFracX");
    Signal* exp2 = range(add(s.expX, carry2, en, "eUpdateOPOFracX"), wE - 1, 0, Unsigned(wE), "eUpdateOPOFracXRed");
    // The sum may reach 2 or more, hence the carry into the exponent and the extra fraction bit
    // that keeps it exact. x = 3 is 1.5 * 2^1: 1.5 + 0.5 = 2 carries, so the exponent becomes 2,
    // the fraction 0 and B = 4.
    Signal* frac2 = multNormNoLeadOne(sum2, wF + 1, Unsigned(wF + 1), en, "oPlusOFracXNorm");
    // Branch 3, x in [2^-(wF + 1), 1): B = 1 + x, x's first wF + 1 fraction
    // bits.
    Signal* shifterAddrExt = sub(cstBias, s.expX, en, "shifterAddrExt");
    Signal* shifterAddr = range(shifterAddrExt, k - 1, 0, Unsigned(k), "shifterAddr");
    Signal* fracXRSExt = rightShift(oFracX, shifterAddr, wF + 1, en, "fracXRSExt");  // |x|, exact
    const int f3 = fracXRSExt->fxp()->fraction();                                    // 2wF + 1
    // The cut loses low bits of x, but only in the polynomial's argument; the factor applied later
    // is x's full significand.
    Signal* frac3 = range(fracXRSExt, f3 - 1, f3 - wF - 1, Unsigned(wF + 1), "fracXRSRange");
    // Branch 4, x in (-1, -2^-(wF + 1)]: B = 1 - |x|, normalised.
    Signal* oneMinus = sub(o, fracXRSExt, en, "oMfracXRSExt");
    const int f4 = oneMinus->fxp()->fraction();  // 2wF + 1
    // The wF + 1 bits suffice to find the leading one: the x nearest to -1 has |x| = 1 - 2^-(wF +
    // 1), leaving 2^-(wF + 1), the lowest bit looked at.
    Signal* lzcIn = range(oneMinus, f4 - 1, f4 - wF - 1, Unsigned(wF + 1), "oMfracXRSLZCIn");
    Signal* leadingZeros = lzc(lzcIn, en, "leadingZeros");
    Signal* exp4 = range(sub(cstBiasMO, leadingZeros, en, "expBran3PreExt"), wE - 1, 0, Unsigned(wE), "expBran3Pre");
    Signal* redLO = range(oneMinus, f4 - 1, 0, Unsigned(f4), "redLO");
    Signal* shifted4 = leftShift(redLO, leadingZeros, wF + 1, en, "fracXBranch4Ext");
    // The leading one now sits at bit f4 - 1 and is left out. x = -0.75 gives 0.25, one leading
    // zero, exponent bias - 2 and fraction 0.
    Signal* frac4 = range(shifted4, f4 - 2, f4 - wF - 2, Unsigned(wF + 1), "fracXBranch4Red");

    Signal* positive = inv(s.signX, en, "signXInv");
    Signal* resIsX = compareLT(s.expX, cstBiasMWFP1, en, "resIsX");
    Signal* branch1 = And(positive, compareGTE(s.expX, cstBiasPWFP1, en, "branch12"), en, "branch1");
    Signal* branch2 =
        And({positive, compareLT(s.expX, cstBiasPWFP1, en, "branch221"), compareGTE(s.expX, cstBias, en, "branch22")},
            en, "branch2");
    Signal* below1 = compareLT(s.expX, cstBias, en, "branch30");
    Signal* notTiny = inv(resIsX, en, "notResIsX");
    Signal* branch3 = And({below1, notTiny, positive}, en, "branch3");
    Signal* branch4 = And({below1, notTiny, s.signX}, en, "branch4");
    Signal* concBranch = conc(branch4, branch3, branch2, branch1, "concBranch");
    // The index is one-hot, 1, 2, 4 or 8 for branches 1 to 4, giving 0 to 3. Index 0 arises for
    // tiny x and for x <= -1; it selects branch 1's values, which the tiny-x selection or the
    // class code later overrides.
    Signal* branEnc =
        table(concBranch, {0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, Unsigned(2), en, "branEnc", false);
    Signal* expB = mux(s.expX, exp2, cstBias, exp4, branEnc, en, "expB");
    Signal* fracB = mux(fracXz, frac2, frac3, frac4, branEnc, en, "fracB");
    // An exponent below bias - 1 means |x| < 0.5. Here B is close to 1 from below, where -ln 2 +
    // ln(1 + z) would cancel.
    Signal* c = And(branch4, compareLT(s.expX, cstBiasMO, en, "expXIsMo"), en, "c");
    return {expB, fracB, resIsX, Or(branch3, c, en, "branch3OrC"), c, shifterAddr};
}

}  // namespace

DMFUniqueId DMFloatLoge1px::m_classId;

TabGenParams DMFloatLoge1px::getTableParamsCase1(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

TabGenParams DMFloatLoge1px::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

void DMFloatLoge1px::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_log1p(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatLoge1px::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatLoge1px: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatLoge1px");
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    const Reduced b = reduce(s);

    // ln B = (expB - bias) ln 2 + z P(z); in branch 3 P is taken at x and
    // multiplied by 1.f (ln(1 + x) 2^-E), for c by 1.f of |x| =
    // (1 - z) / 2 (|ln(1 + x)| 2^(-E - 1)).
    simulation::MPFR ln2(wF + 2);
    mpfr_const_log2(ln2, MPFR_RNDN);
    Signal* e = sub(b.expB, s.cst(wE, s.bias, "cstBias"), en, "e");
    Signal* eLn2 = fxpCstMult(e, ln2, wF + wE + 4, en, "eLn2", 0, -1);
    Signal* z = reinterpret(b.fracB, Fraction(wF + 1), "fracBR");
    Signal* P = twoBankPolynomial(s, z, b.c, getTableParamsCase1(wF), getTableParamsCase2(wF), "log1pxox.cache",
                                  "log1pxo2oxm1.cache", {"natLogTabGen", "natLogPolyEval", "natLogPolyEvalOut"});
    const int F = P->fxp()->fraction();
    // One integer bit and wF + 2 fraction bits; the integer bit is needed because ln(1 + z) / z
    // approaches 1 at z = 0.
    Signal* peOR = range(P, F, F - wF - 2, FixedPoint::get(wF + 3, wF + 2, false), "peOR");
    // Dropping the lowest bit costs under 2^-(wF + 1) absolutely. This operand is used only for x
    // >= 1 or x <= -0.5, where the result is at least ln 2 in magnitude.
    Signal* fracBRed = range(b.fracB, wF, 1, Fraction(wF), "fracBRed");
    Signal* significand = conc(s.cst(1, 1, "o"), s.fracX, "oFracXSEz", FixedPoint::get(wF + 1, wF, false));
    Signal* sEz = mux(fracBRed, significand, b.branch3OrC, en, "sEz");
    Signal* postPEMul = mult(sEz, peOR, en, "postPEMul");
    Signal* wideZero = constant(s.model, eLn2->type(), 0, "wideZero", s.base);
    Signal* finalSum = add(mux(eLn2, wideZero, b.branch3OrC, en, "addTermOne"), postPEMul, en, "finalSum");

    // The scaling 2^-E (2^(-E - 1) for c) undone in the exponent.
    const Normalised n = normaliseMagnitude(s, finalSum);
    // x = -0.25 has E = -2 and c set: z = 0.5, P = 0.28768 / 0.5 = 0.57536, the product with 1.f =
    // 1 is the same, and the correction 2 - 1 = 1 halves it to 0.28768.
    Signal* correction = sub(b.shifterAddr, b.c, en, "branch4ExpCorrection");
    Signal* expRExt1 = sub(n.expRExt, correction, en, "expRExt1");
    Signal* expRExt1Red = range(expRExt1, n.expRExt->width() - 1, 0, n.expRExt->type(), "expRExt1Red");
    Signal* expRExt = mux(n.expRExt, expRExt1Red, b.branch3OrC, en, "expRExtSel");
    // Rounding follows the exponent correction, so that a carry out of the fraction is added to
    // the final exponent.
    const Fields rounded = roundNormalised(s, expRExt, n.normVal);
    Signal* fracR = mux(rounded.fraction, reinterpret(s.fracX, Unsigned(wF)), b.resIsX, en, "fracRSel");
    Signal* expR = mux(rounded.exponent, s.expX, b.resIsX, en, "expRSel");

    // -1 gives -infinity, below it NaN; +-0 stay; the sign is x's.
    Signal* xVal = range(s.x, wF + wE, 0, Unsigned(wF + wE + 1), "xVal");
    Signal* mO =
        conc(s.cst(1, 1, "o"), s.cst(wE, s.bias, "cstBias"), s.cst(wF, 0, "cstAllZWF"), "mO", Unsigned(wF + wE + 1));
    Signal* xM1 = compareEQ(xVal, mO, en, "xM1");
    // As unsigned patterns with the sign bit on top, larger means more negative: for wE = 8 and wF
    // = 23, -1 is BF800000 and -2 is C0000000. Positive x has a top bit of 0 and never exceeds mO.
    Signal* xLTM1 = compareGT(xVal, mO, en, "xLTM1");
    Signal* excRInf =
        Or(And(inv(s.signX, en), s.exc.infinity, en, "posInf"), And(s.exc.normal, xM1, en, "xIsM1"), en, "excRInf0");
    Signal* excRNaN =
        Or({s.exc.nan, And(s.exc.normal, xLTM1, en, "excRNaN0"), And(s.signX, s.exc.infinity, en, "negInf")}, en,
           "excRNaN");
    // ln(1 + x) has the sign of x, so x = -1 turns the infinity class into -infinity; NaN gets
    // sign 0.
    Signal* sign = And(inv(excRNaN, en), s.signX, en, "signRFull");
    Signal* code = classCode(s, excRNaN, excRInf, s.exc.zero);
    driveResult(unit, s, code, sign, expR, fracR, "RLn", "lnR");
    return true;
}
