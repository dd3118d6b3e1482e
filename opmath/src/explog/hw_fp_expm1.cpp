// The exponential minus one, e^x - 1.
#include "opmath/explog/hw_fp_expm1.h"

#include <cstdio>
#include <memory>

#include <unitcore/model.h>
#include <unitcore/numeric.h>

#include "explog/exp_reduction.h"
#include "framework/check.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/hw_fxp_table_generator.h"

namespace {

// Builds e^x - 1 from four branches evaluated side by side, and gives the MPFR reference value.
// One exponential datapath supplies e^x to the two far branches, which subtract 1 from it or
// subtract it from 1. For |x| up to ln 2 that would cancel leading bits, so a second polynomial
// gives the result as x times a factor. decompose settles first whether x is negated, since the
// datapath works on |x| in the close range, and later selects one branch's exponent and fraction
// and the class code.
constexpr const char* kSourceFile = "opmath/hw_fp_expm1";

using opmath::explog::Fields;
using opmath::explog::Operand;

// e^x = 2^E' 1.fracR as far as the branches need it: the biased exponent
// expR (0 where e^x underflows) and the fraction.
struct ExpOfX {
    Signal* expR;
    Signal* fracR;
    Signal* expOvf;           // e^x beyond the format
    Signal* overflowInitial;  // |x| >= 2^(wE + 1)
    Signal* alignedX;         // x, or |x| in the close range, as (wF + wE + 3, wF + 1, signed)
};

ExpOfX expOfX(const Operand& s, Signal* negate) {
    using namespace opmath::explog;
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    const Alignment a = alignmentShift(s, "");
    // In the close range negate is 0 for a negative x, so everything from here on, E and p
    // included, describes e^|x| rather than e^x.
    Signal* m = signedSignificand(s, negate, "fxpInPreAlign");
    const LogConstants constants = logConstants(Base::E, wF);
    Signal* E = integerPart(s, m, constants.inverse, a, "xTimesOOlog2");
    Signal* X = alignedOperand(s, m, alignmentShift(s, "_X"));
    Signal* yExt = reducedArgument(s, X, E, constants.log, "eRndXlog2");
    Signal* t = reducedFraction(s, yExt, 1);
    Signal* p = tablePolynomial(s, t, DMFloatExpEM1::getTableParamsCase1(wF), "eatxo2.cache", "exp10TabGen",
                                "exp10PolyEval", "exp10PolyEvalOut");
    const Mantissa twoP = mantissaOfTwice(s, p, wF, Unsigned(wF));
    Signal* eR = biasedExponent(s, E, twoP.inc);
    Signal* fracR = twoP.fraction;
    Signal* expUdf = compareLTE(eR, zero(s.model, s.base), en, "expUdf");
    Signal* expOvf = compareGTE(eR, s.cst(wE, (SINT{1} << wE) - 1, "expWEOutAllO"), en, "expOvf");
    // There are three ways to fall below the range: the biased exponent is 0 or less, x is
    // negative and too large to align, or x is -infinity. The last two cannot be read off eR, so
    // the exponent is forced to 0, which makes decompose take the negative far branch.
    Signal* underflow = Or(
        {And(s.exc.normal, expUdf, en, "regInAndUndeflowExp"),
         And({a.overflow, s.exc.normal, s.signX}, en, "expUnderflow"), And(s.exc.infinity, s.signX, en, "expInIsMInf")},
        en, "expUndeflowCondition");
    Signal* expR = mux(range(eR, wE - 1, 0, Unsigned(wE), "expRPostBiasPreExcRange"), s.cst(wE, 0, "cstZeroWe"),
                       underflow, en, "expR");
    return {expR, fracR, expOvf, a.overflow, X};
}

// e^x - 1 = 2^E' (1.fracR - 2^-E') for E' >= 1, the difference truncated.
Fields positiveFar(const Operand& s, const ExpOfX& e) {
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    const int t = static_cast<int>(simulation::bitsForValue(wF + 2));
    // Entry k: -2^(1 - k) in (wF + 2, wF, signed), its top k + 1 bits set;
    // the last entry 0.
    std::vector<simulation::MPZ> masks(static_cast<std::size_t>(wF + 3));
    for (int k = 0; k <= wF + 1; ++k) {
        mpz_set_ui(masks[k], 1);
        mpz_mul_2exp(masks[k], masks[k], static_cast<mp_bitcnt_t>(k + 1));
        mpz_sub_ui(masks[k], masks[k], 1);
        mpz_mul_2exp(masks[k], masks[k], static_cast<mp_bitcnt_t>(wF + 1 - k));
    }
    // E' addresses the table and is held at wF + 2, where the entry is 0: from there on the 1 lies
    // below the last bit of the sum. This keeps a large E' within the wF + 3 entries.
    Signal* tableAddrPosExt = sub(e.expR, s.cst(wE, s.bias, "cstBias"), en, "tableAddrPosExt");
    Signal* cstTabWidth = s.cst(t, wF + 2, "cstTabWidth");
    Signal* expSatValue = compareLTE(cstTabWidth, tableAddrPosExt, en, "expSatValue");
    Signal* addrDecTable = mux(range(tableAddrPosExt, t - 1, 0, Unsigned(t), "tableAddrPos"), cstTabWidth, expSatValue,
                               en, "addrDecTable");
    Signal* mask = table(addrDecTable, masks, FixedPoint::get(wF + 2, wF, true), en, "subDecrementMask", true);
    // Read with wF - 1 fraction bits, the bits 0, 1, fracR are worth twice 1.fracR, which matches
    // the doubled masks.
    Signal* twiceSignificand =
        conc(s.cst(1, 0, "z"), s.cst(1, 1, "o"), e.fracR, "zOFracRExp", FixedPoint::get(wF + 2, wF - 1, true));
    Signal* sum = add(twiceSignificand, mask, en, "zoFracRPosPostSub");
    // The sum 2 (1.fracR - 2^-E') lies in [1, 4).
    Signal* udfBitSubPos = of(sum, wF + 1, "udfBitSubPos");
    // For e^x = 2.5, E' = 1 and the sum is 2.5 - 1 = 1.5. Below 2 the leading one is a bit lower,
    // so the fraction is taken a bit lower and the exponent drops by 1, giving 2^0 * 1.5.
    Signal* fraction = mux(range(sum, wF - 1, 0, Unsigned(wF), "udfBitSubPosLow"),
                           range(sum, wF, 1, Unsigned(wF), "udfBitSubPosHigh"), udfBitSubPos, en, "normFracRPosPost");
    Signal* exponent = sub(e.expR, CastUnsigned(inv(udfBitSubPos, en)), en, "expRPosPost");
    return {range(exponent, wE - 1, 0, Unsigned(wE), "expRPosPostRange"), fraction};
}

// -(1 - e^x) for e^x < 1/2: e^x's significand shifted by -E', truncated.
Fields negativeFar(const Operand& s, const ExpOfX& e) {
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    const int t = static_cast<int>(simulation::bitsForValue(wF + 2));
    Signal* significand =
        conc(s.cst(1, 1, "o"), e.fracR, s.cst(1, 0, "z"), "oFracRZ", FixedPoint::get(wF + 2, wF + 1, false));
    Signal* shiftAddrPreSaturate = sub(s.cst(wE, s.bias, "cstBias"), e.expR, en, "shiftAddrPreSaturate");
    Signal* cstMaxShiftValue = s.cst(t, wF + 2, "cstMaxShiftValue");
    Signal* saturate0 = compareLTE(cstMaxShiftValue, shiftAddrPreSaturate, en, "negShiftValueSaturate0");
    // This explicit test makes -infinity shift e^x out entirely, however bias compares with wF +
    // 2, so that the result is exactly -1.
    Signal* negInf = And(s.exc.infinity, s.signX, en, "negInf");
    Signal* saturate = Or(negInf, saturate0, en, "negShiftValueSaturate");
    Signal* amount = mux(range(shiftAddrPreSaturate, t - 1, 0, Unsigned(t), "shiftAddrPreSaturateShort"),
                         cstMaxShiftValue, saturate, en, "negShiftValAddr");
    Signal* ex = rightShiftNoSticky(significand, amount, wF + 2, en, "shiftedFracForNegBranch");
    Signal* diff = sub(s.cst(1, 1, "o"), ex, en, "negBranchFracNotNorm");
    // e^x is below 1/2, so the difference lies above 1/2 and needs no search for its leading one:
    // e^x = 0.25 leaves 0.75 = 2^-1 * 1.5. It reaches 1 when e^x has been shifted out; then the
    // exponent is bias and the fraction 0.
    Signal* isOne = of(diff, wF + 1, "expNegBranchIsZero");
    Signal* fraction = mux(range(diff, wF - 1, 0, Unsigned(wF), "negBranchFracNotNormLow"),
                           range(diff, wF, 1, Unsigned(wF), "negBranchFracNotNormHigh"), isOne, en, "negBranchFrac");
    Signal* exponent = mux(s.cst(wE, s.bias - 1, "cstBiasM1"), s.cst(wE, s.bias, "cstBias"), isOne, en, "negBranchExp");
    return {exponent, fraction};
}

// x p(|x|) close to zero: the fraction, and the exponents of the positive
// and the negative branch.
struct Close {
    Signal* fraction;
    Signal* expPos;
    Signal* expNeg;
    Signal* expNegUdf;  // the negative branch's result below the normal range
};

Close closeBranches(const Operand& s, Signal* alignedX) {
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;
    CModel* model = s.model;
    Signal* yBranchClose = range(alignedX, wF, 0, Fraction(wF + 1), "yBranchClose");
    const TabGenParams params = DMFloatExpEM1::getTableParamsCase2(wF);
    const opmath::CoefficientTable table = opmath::coefficientTable(
        model,
        std::make_unique<DMFxPTableGenerator>(model->getOptions(), std::vector<TabGenParams>{params, params},
                                              std::vector<std::string>{"eatxm1o2x.cache", "eatmxm1omx.cache"}),
        [&](int a2) {
            std::printf("Nb of bits for addr = %d \n", a2);
            OPMATH_REQUIRE(a2 <= wF + 2, "a2 <= wF + 2",
                           "DMFloatExpEM1: the fraction is narrower than the table's address");
            Signal* addrPE2 = range(yBranchClose, wF, wF + 2 - a2, Unsigned(a2 - 1), "addrPE2");
            // The sign picks the bank, and a2 - 1 bits of |x| pick the interval within it.
            return conc(s.signX, addrPE2, "addrPE2FusedClose");
        },
        en->net(), "expm1PE2TabGen");
    const int a2 = table.addressBits;
    Signal* argument = range(yBranchClose, wF + 1 - a2, 0, FixedPoint::get(wF + 2 - a2, wF + 1, false), "yPPolyEval2");
    Signal* p2 =
        opmath::evaluatePolynomial(argument, table, en->net(), "expm1PE2PolyEval", "expm1PE2PolyEvalOut", s.base);
    // p / 2 times x's significand; four times the product is 1.f (2p) in [1, 4).
    const int f2 = p2->fxp()->fraction();
    // Reading p2 from its bit of weight 2^0 as a pure fraction halves it, which gives the p / 2 of
    // the product.
    Signal* pe2OR = range(p2, f2, f2 - wF - 3, FixedPoint::get(wF + 4, wF + 4, false), "pe2OR");
    Signal* prod2 = mult(addLeadingOne(s.fracX, "oFracX"), pe2OR, en, "prod2");
    const int w = prod2->width();
    Signal* normBit2Pos = of(prod2, w - 2, "normBit2Pos");
    Signal* prod2ForPos = range(prod2, w - 2, w - wF - 4, FixedPoint::get(wF + 3, wF + 1, false), "prod2ForPos");
    Signal* fraction = multNormNoLeadOne(prod2ForPos, wF, Unsigned(wF), en, "fracBranchClosePos");
    // The two banks differ in scale: the factor is 2p for a positive x and p for a negative one,
    // so the negative exponent is one less for the same product. For |x| = 0.5 the values of 1.f
    // (2p) are about 1.297 and 1.574, both below 2, giving 2^-1 * 1.297 = 0.649 and 2^-2 * 1.574 =
    // 0.393.
    Signal* expPos = add(s.expX, normBit2Pos, en, "expBranchClosePosExt");
    Signal* expNeg = sub(s.expX, CastUnsigned(inv(normBit2Pos, en)), en, "expBranchCloseNegExt");
    // Only this exponent needs the test: the positive one is at least expX, while this one can
    // drop to 0 when expX is 1.
    Signal* expNegUdf = compareLTE(expNeg, zero(model, s.base), en, "expBranchCloseNegUdf");
    return {fraction, range(expPos, wE - 1, 0, Unsigned(wE), "expBranchClosePos"),
            range(expNeg, wE - 1, 0, Unsigned(wE), "expBranchCloseNeg"), expNegUdf};
}

}  // namespace

DMFUniqueId DMFloatExpEM1::m_classId;

TabGenParams DMFloatExpEM1::getTableParamsCase1(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

TabGenParams DMFloatExpEM1::getTableParamsCase2(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::G, wF);
}

void DMFloatExpEM1::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_expm1(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatExpEM1::decompose(CMathFunc* unit) {
    using namespace opmath::explog;
    if (!floatingPointInput(unit)) OPMATH_FAIL("DMFloatExpEM1: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatExpEM1");
    const Operand s = takeOperand(unit, true);
    m_wE = static_cast<unsigned>(s.wE);
    m_wF = static_cast<unsigned>(s.wF);
    const int wE = s.wE, wF = s.wF;
    Signal* en = s.en;

    // |x| <= ln 2 (ln 2 rounded into the format), compared as patterns: a
    // negative x there is processed as |x|.
    simulation::MPFR ln2(wF + 1);
    mpfr_const_log2(ln2, MPFR_RNDN);
    Signal* cstFPLogZpf = constant(s.model, Unsigned(wE + wF + 1),
                                   unitcore::packFloatingPointToMPZ(ln2, wE, wF, false, false), "cstFPLogZpf", s.base);
    Signal* expFracCstLogZ5 = range(cstFPLogZpf, wE + wF - 1, 0, Unsigned(wE + wF), "expFracCstLogZ5");
    // With the sign left out, exponent and fraction read as one integer order the magnitudes, so
    // an integer comparison is enough.
    Signal* inCloseBranch = compareLTE(conc(s.expX, s.fracX, "expFracX"), expFracCstLogZ5, en, "inCloseBranch");
    Signal* negate = And(s.signX, inv(inCloseBranch, en), en, "oneSComplementOption");

    const ExpOfX e = expOfX(s, negate);
    const Fields posFar = positiveFar(s, e);
    const Fields negFar = negativeFar(s, e);
    const Close close = closeBranches(s, e.alignedX);

    // The branch: 0 positive far (e^x >= 2), 1 negative far (e^x < 1),
    // 2 positive close (x < 1, e^x < 2), 3 negative close.
    Signal* positive = inv(s.signX, en, "signXInv");
    Signal* posFarBranch =
        And(positive, compareLTE(s.cst(wE, s.bias + 1, "cstBiasP1"), e.expR, en, "expRGTEBiasP1"), en, "posFarBranch");
    // A negative x in the close range has e^|x| >= 1 in the datapath, so its exponent is at least
    // bias and this flag stays 0. That is how branch 3 is told from branch 1.
    Signal* negFarBranch =
        And(s.signX, compareLTE(e.expR, s.cst(wE, s.bias - 1, "cstBiasM1"), en, "expRLTEBiasM1"), en, "negFarBranch");
    Signal* posCloseBranch = And(positive, compareLTE(s.expX, s.cst(wE, s.bias - 1, "cstBiasM1"), en, "expXLTEBiasM1"),
                                 en, "posCloseBranch");
    Signal* concBranch = conc(posCloseBranch, negFarBranch, posFarBranch, "concBranch", Unsigned(3));
    // The index is posCloseBranch, negFarBranch, posFarBranch from the top. No flag set means a
    // negative close operand, hence 3 at index 0. Index 5 has both positive flags, for x between
    // ln 2 and 1 such as 0.8 (e^x about 2.23), and goes to the far branch.
    Signal* branch = table(concBranch, {3, 0, 1, 3, 2, 0, 2, 2}, Unsigned(2), en, "branchSelEnc", false);
    Signal* exponent =
        mux(posFar.exponent, negFar.exponent, close.expPos, close.expNeg, branch, en, "expPostBranchSel");
    Signal* fraction =
        mux(posFar.fraction, negFar.fraction, close.fraction, close.fraction, branch, en, "fracPostBranchSel");

    // A negative close result below the normal range is a zero: its
    // exponent field of 0 would read as a subnormal of half its value.
    Signal* negClose = compareEQ(branch, s.cst(2, 3, "cstNegCloseBranch"), en, "negCloseBranch");
    Signal* closeUdf = And({negClose, close.expNegUdf, s.exc.normal}, en, "regXAndCloseUdf");
    Signal* zeroResult = Or(s.exc.zero, closeUdf, en, "excRZero");
    // A large negative x must give -1, not infinity: once |x| is too large to align, expOvf no
    // longer tells, so the sign decides in its place. -infinity sets none of these terms.
    Signal* excRInf = Or({And(s.exc.infinity, positive, en, "posInf"),
                          And({s.exc.normal, e.expOvf, inv(e.overflowInitial, en)}, en, "regInAndOvf"),
                          And({s.exc.normal, e.overflowInitial, positive}, en, "regXAndExpOverflowAndPos")},
                         en, "excRInf");
    Signal* code = classCode(s, s.exc.nan, excRInf, zeroResult);
    // e^x - 1 has x's sign, so signX is passed on as it is and the branches deliver magnitudes.
    driveResult(unit, s, code, s.signX, exponent, fraction, "RExpE", "expEM1R");
    return true;
}
