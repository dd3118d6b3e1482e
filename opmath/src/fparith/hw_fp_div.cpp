// The divider: front end (classes, sign, exponent), the reciprocal of y's
// mantissa from the coefficient table and the polynomial evaluator, the
// quotient's mantissa as a product, its rounding (correct or faithful), the
// exponent range, and the packing of the special values.
#include "opmath/fparith/hw_fp_div.h"

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_div";
constexpr const char* kArchitectureError = "Invalid choice of flags for the divider architecture";

const FixedPoint* fxp(int width, int fraction, bool isSigned = false) {
    return FixedPoint::get(width, fraction, isSigned);
}

// What the datapaths share: the operands, their fields and classes, and the
// quotient's biased exponent for a mantissa in [1/2, 1).
struct Operands {
    CModel* model;
    std::string base;
    int wE;
    int wF;
    Signal* en;
    Signal* fracX;  // Unsigned(wF)
    Signal* fracY;
    Signal* expX;  // Unsigned(wE)
    Signal* expY;
    Signal* fracYZero;
    _ExceptionSignals x;
    _ExceptionSignals y;
    // With subnormals: x and y are subnormal, else null; "regular" is a
    // normal or subnormal number, else the normal flag.
    Signal* xSubnormal;
    Signal* ySubnormal;
    Signal* xRegular;
    Signal* yRegular;
    Signal* signR;
    Signal* expR;  // signed
};

// The rounded quotient before the special values: its fraction and biased
// exponent fields, and its exponent as a signed number for the range check.
struct Rounded {
    Signal* fraction;  // Unsigned(wF)
    Signal* exponent;  // Unsigned(wE)
    Signal* exponentExt;
    Signal* subnormal = nullptr;  // a subnormal result (which is no underflow), with subnormals only
};

// 1/(1.f) for the fraction f (of y) from the table (p, g, d) of `cache`:
// the top a bits of f address it, the polynomial takes the rest at its
// weight. Returns the evaluator's output.
Signal* reciprocal(const Operands& op, Signal* f, TabGenParams params, const char* cache) {
    const opmath::CoefficientTable table =
        opmath::coefficientTable(f, params, cache, op.en->net(), "invTab", "fracYAddr");
    return opmath::evaluatePolynomial(f, op.wF, table, op.en->net(), "invPE", "yPE", "invYExt", op.base);
}

// A mantissa m in [0, 2), its leading one moved to bit wF: the shifted
// value as FixedPoint(wF + 1, wF) and the shift. `leading` is m's bit wF
// (the normal flag), `fraction` its bits below.
std::pair<Signal*, Signal*> normalised(const Operands& op, Signal* leading, Signal* fraction, const char* name,
                                       const char* countName, const char* shiftedName) {
    const int wF = op.wF;
    Signal* m = conc(leading, fraction, name, Unsigned(wF + 1));
    Signal* count = lzc(m, op.en, countName);
    Signal* shifted = leftShift(m, count, wF, op.en, shiftedName);
    return {reinterpret(shifted, fxp(wF + 1, wF)), count};
}

// The candidate of correct rounding: R, the quotient rounded to wF + 1
// fraction bits (ties up) over its exponent field, with F1 and E1 its
// fraction and exponent fields; whether candidate * y lies below x and
// whether it equals x.
struct Candidate {
    Signal* R;
    Signal* F1;  // Unsigned(wF + 1)
    Signal* E1;  // Unsigned(wE)
    Signal* below;
    Signal* equal;  // with subnormals only (a subnormal quotient may be a tie), else null
    Signal* subnormal;
};

// The normalised fraction of candidate * y (norm: its top bit, the product
// is 2 or more); `full` keeps every bit, else wF + 1 of them.
Signal* productFraction(const Operands& op, Signal* product, Signal* norm, bool full, const char* name) {
    const int W = product->width(), wF = op.wF;
    const int bits = full ? W - 1 : wF + 1;
    Signal* low = range(product, W - 3, W - 2 - bits, Unsigned(bits));
    Signal* high = range(product, W - 2, W - 1 - bits, Unsigned(bits));
    return reinterpret(mux(low, high, norm, op.en), Fraction(bits), name);
}

// The candidate's fields in R: F1 the wF + 1 bits below the point, E1 the
// wE bits above it.
std::pair<Signal*, Signal*> candidateFields(const Operands& op, Signal* R) {
    const int fr = R->fxp()->fraction();  // wF + 2
    return {range(R, fr - 1, fr - op.wF - 1, Unsigned(op.wF + 1), "fracPostRndF"),
            range(R, fr + op.wE - 1, fr, Unsigned(op.wE), "expPostRndF")};
}

Candidate normalCandidate(const Operands& op, Signal* norm, Signal* normFracRnd) {
    const int wE = op.wE, wF = op.wF;
    Signal* en = op.en;
    // Round to wF + 1 bits, ties up, and count norm in the exponent.
    Signal* expFracRnd = add(op.expR, normFracRnd, en, "expFracRnd");
    Signal* increment = add(norm, ulp(normFracRnd, "rndOne"), en, "normUlpExpRnd");
    Signal* R = add(expFracRnd, increment, en, "expFracPostRnd");
    const auto [F1, E1] = candidateFields(op, R);

    // candidate * y < x, compared as exponent and fraction fields.
    Signal* oneF1 = addLeadingOne(reinterpret(F1, Fraction(wF + 1)), "oFracPostRndF");
    Signal* oneY = addLeadingOne(reinterpret(op.fracY, Fraction(wF)), "oFracY");
    Signal* qDivProd = mult(oneF1, oneY, en, "qDivProd");
    Signal* pNorm = of(qDivProd, qDivProd->width() - 1, "qDivProdNorm");
    Signal* pFrac = productFraction(op, qDivProd, pNorm, false, "qDivProdFrac");
    Signal* cstBias = constant(op.model, Unsigned(wE), (SINT(1) << (wE - 1)) - 1, "cstBias", op.base);
    Signal* pExp = sub(add(op.expY, E1, en), sub(cstBias, pNorm, en), en, "qDivProdExp");
    Signal* opA = conc(range(pExp, wE - 1, 0, Unsigned(wE)), range(pFrac, wF, 1, Unsigned(wF)), "qDivProdLTX_opA");
    Signal* opB = conc(op.expX, op.fracX, "qDivProdLTX_opB");
    return {R, F1, E1, compareLT(opA, opB, en, "qDividerProdLTX"), nullptr, nullptr};
}

// With subnormals: x and y normalised (xMant, yMant with their shifts), the
// quotient's exponent E, a subnormal result shifted to its place, and the
// back multiplication at the operands' true exponents.
Candidate subnormalCandidate(const Operands& op, Signal* Q, Signal* norm, Signal* normFracRnd, Signal* lzX, Signal* lzY,
                             Signal* xMant, Signal* yMant) {
    const int wE = op.wE, wF = op.wF, W = Q->width();
    Signal* en = op.en;
    CModel* model = op.model;
    Signal* E = add({op.expR, norm, sub(lzY, lzX, en, "addSubnormAdditions")}, en, "expRPostNormHandling");
    Signal* forShift = range(Q, W - 1, W - wF - 4, fxp(wF + 4, wF + 3), "divValPreNormForShift");
    Signal* subnormalRes = compareLTE(E, zero(model, op.base), en, "subnormalRes");
    // 0.f of a subnormal result is Q * 2^-(norm - E).
    Signal* amount = mux(inv(norm, en, "muxNotSubnormalRightShiftValue"),
                         CastUnsigned(sub(norm, E, en), "mExpRPostNormHandling"), subnormalRes, en, "shiftAmount");
    Signal* aligned = rightShift(forShift, amount, wF + 2, en, "alignedResultFraction");
    const int W2 = aligned->width();
    Signal* alignedForRnd = range(aligned, W2 - 2, W2 - wF - 3, Fraction(wF + 2), "alignedResultFracForRnd");
    Signal* fwdFrac = mux(normFracRnd, alignedForRnd, subnormalRes, en, "fwdAlignedResultFracForRnd");
    Signal* fwdExp =
        range(And(E, inv(msb(E), en), en, "forwardExponentResult"), wE + 1, 0, Signed(wE + 2), "fwdExponentResult");
    Signal* R = add({fwdExp, fwdFrac, ulp(fwdFrac, "rndOne")}, en, "expFracPostRnd");
    const auto [F1, E1] = candidateFields(op, R);

    // The candidate normalised, with its unbiased exponent c.
    Signal* oF1 = conc(inv(subnormalRes, en), F1, "ofracPostRndF", fxp(wF + 2, wF + 1));
    Signal* lzF1 = lzc(oF1, en, "lzFracWfP1");
    Signal* oF1Norm = leftShift(oF1, lzF1, wF + 1, en, "ofracPostRndFNorm");
    Signal* cstBias = constant(model, Unsigned(wE), (SINT(1) << (wE - 1)) - 1, "cstBias", op.base);
    Signal* c = sub(sub(add(E1, subnormalRes, en, "resExpIncludingSubnormals0"), lzF1, en, "resExpIncludingSubnormals"),
                    cstBias, en, "c");
    const auto unbiased = [&](Signal* exponent, Signal* subnormal, Signal* lz, const char* name) {
        return sub(sub(add(exponent, subnormal, en), lz, en), cstBias, en, name);
    };
    Signal* expYUnbiased = unbiased(op.expY, op.ySubnormal, lzY, "expYIncludingSubnormalsMBias");
    Signal* expXUnbiased = unbiased(op.expX, op.xSubnormal, lzX, "expXIncludingSubnormalsMBias");

    Signal* qDivProd = mult(reinterpret(oF1Norm, fxp(wF + 2, wF + 1)), yMant, en, "qDivProd");
    Signal* pNorm = of(qDivProd, qDivProd->width() - 1, "qDivProdNorm");
    Signal* pExp = add({c, expYUnbiased, pNorm}, en, "prodExpPostNorm");
    Signal* xFrac = range(xMant, wF - 1, 0, Fraction(wF), "normFracX");
    Signal* expEq = compareEQ(pExp, expXUnbiased, en, "expProdEqExpX");
    Signal* below = Or(compareLT(pExp, expXUnbiased, en, "expProdLtExpX"),
                       And(expEq, compareLT(productFraction(op, qDivProd, pNorm, false, "qDivProdFrac"), xFrac, en), en,
                           "expEqFracLT"),
                       en, "qDivProdLTX");
    // A subnormal quotient can lie exactly half-way: the whole product
    // equals x.
    Signal* equal = And(expEq, compareEQ(productFraction(op, qDivProd, pNorm, true, "qDivProdFracFull"), xFrac, en), en,
                        "qDivProdEQX");
    return {R, F1, E1, below, equal, subnormalRes};
}

// Correct rounding: the candidate of wF + 1 bits, and its last bit decided
// by candidate times y against x.
Rounded correctlyRounded(const Operands& op, bool subnormals) {
    const int wF = op.wF;
    Signal* en = op.en;
    // The mantissas, normalised when subnormals are numbers.
    Signal *xMant = nullptr, *yMant = nullptr, *lzX = nullptr, *lzY = nullptr, *yFraction = op.fracY;
    Signal* isOne = op.fracYZero;
    if (subnormals) {
        std::tie(yMant, lzY) = normalised(op, op.y.normal, op.fracY, "fracOYForLZC", "lzFracY", "normY");
        std::tie(xMant, lzX) = normalised(op, op.x.normal, op.fracX, "hiddenOnefracXForLZC", "lzoFracX", "normOFracX");
        yFraction = range(yMant, wF - 1, 0, Unsigned(wF), "ypnFrac");
        isOne = Or(isOne, inv(OrR(yFraction, en), en, "fracPostNormIsZero"), en);
    } else {
        xMant = addLeadingOne(reinterpret(op.fracX, Fraction(wF)), "oFracX");
    }
    const TabGenParams params = DMFloatDiv::getTableParamsPolyApproxCR(wF);
    Signal* invYExt = reciprocal(op, yFraction, params, "inverse.cache");
    const int g = params.wOut, f = invYExt->fxp()->fraction();
    Signal* invY = range(invYExt, f - 1, f - g, Fraction(g), "invY");
    // A reciprocal of exactly 1 (y's mantissa a power of two), or one that
    // reached 1, takes x's mantissa.
    isOne = Or(isOne, of(invYExt, f, "invYO"), en, "divValPreNormSelect");

    // The quotient's mantissa in [1/2, 2) with wF + 4 fraction bits.
    Signal* product = truncMult(invY, xMant, wF + 5, en, "divValPreNorm", true);
    Signal* xShifted = reinterpret(conc(xMant, constant(op.model, Unsigned(4), 0, "z4", op.base)), product->type());
    Signal* Q = mux(product, xShifted, isOne, en, "divValPreNormYPow2Exc");
    const int W = Q->width();
    Signal* norm = of(Q, W - 1, "norm");
    Signal* high = range(Q, W - 2, W - wF - 3, Fraction(wF + 2), "divValPreNormHigh");
    Signal* low = range(Q, W - 3, W - wF - 4, Fraction(wF + 2), "divValPreNormLow");
    Signal* normFracRnd = mux(low, high, norm, en, "normFracRnd");

    const Candidate cand = subnormals ? subnormalCandidate(op, Q, norm, normFracRnd, lzX, lzY, xMant, yMant)
                                      : normalCandidate(op, norm, normFracRnd);
    // A candidate half-way between two numbers goes up when it lies below
    // the quotient (or, in a tie, when that makes it even).
    Signal* between = of(cand.F1, 0, "betweenFPwF");
    Signal* goesUp = cand.below;
    if (cand.equal) goesUp = Or(goesUp, And(cand.equal, of(cand.F1, 1, "oddCandidate"), en), en, "tieOrBelow");
    Signal* extraUlp = And(goesUp, between, en, "extraUlp");
    Signal* truncated = range(cand.F1, wF, 1, Unsigned(wF), "fracPostRndFT");
    Signal* up = add(truncated, extraUlp, en, "fracRPreExcExt");
    Signal* fraction = mux(truncated, range(up, wF - 1, 0, Unsigned(wF)), extraUlp, en, "fracRPreExc");
    // An all-ones fraction rounded up carries into the exponent.
    const int fr = cand.R->fxp()->fraction();
    Signal* expPreExc = range(cand.R, fr + op.wE - 1, fr, Unsigned(op.wE), "excRPreExc");
    Signal* expUp = range(add(expPreExc, msbU(up, "ovfIncRnd"), en), op.wE - 1, 0, Unsigned(op.wE));
    Signal* exponent = mux(expPreExc, expUp, extraUlp, en, "expRPreExc");
    Signal* exponentExt = range(cand.R, cand.R->width() - 1, fr, Signed(cand.R->width() - fr), "expRExt");
    return {fraction, exponent, exponentExt, cand.subnormal};
}

// Faithful rounding of a mantissa quotient Q in [1/2, 2): wF + 1 bits kept
// after the leading one, rounded to wF, ties up.
Rounded faithfullyRounded(const Operands& op, Signal* Q) {
    const int wE = op.wE, wF = op.wF;
    Signal* en = op.en;
    const int W = Q->width();
    Signal* norm = of(Q, W - 1, "norm");
    Signal* normFracRnd =
        mux(range(Q, W - 3, W - wF - 3, Unsigned(wF + 1), "divValPreNormLow"),
            range(Q, W - 2, W - wF - 2, Unsigned(wF + 1), "divValPreNormHigh"), norm, en, "normFracRnd");
    Signal* expFracRnd = conc(op.expR, normFracRnd, "expFracRnd");
    Signal* expFracRndR = reinterpret(expFracRnd, Signed(expFracRnd->width()), "expFracRndR");
    Signal* rndOp =
        conc(std::vector<Signal*>{one(op.model, op.base), constant(op.model, Unsigned(wF), 0, "zwf", op.base), norm},
             "rndOp");
    Signal* R = add(expFracRndR, rndOp, en, "expFracPostRnd");
    Signal* fraction = range(R, wF, 1, Unsigned(wF), "fracRPreExc");
    Signal* exponent = range(R, wF + wE, wF + 1, Unsigned(wE), "excRPreExc");
    Signal* exponentExt = range(R, R->width() - 1, wF + 1, Signed(R->width() - wF - 1), "expRExt");
    return {fraction, exponent, exponentExt};
}

// Method 0: one truncated product by the table's reciprocal.
Signal* polynomialQuotient(const Operands& op) {
    const int wF = op.wF;
    Signal* en = op.en;
    const TabGenParams params = DMFloatDiv::getTableParamsPolyApproxFR(wF);
    const int g = params.wOut;
    Signal* invYExt = reciprocal(op, op.fracY, params, "inverse.cache");
    Signal* invY = rangeS(invYExt, Fraction(g), "invY", true);
    Signal* inverseIsOne = rangeS(invYExt, Unsigned(1), "inverseIsOne", true);
    Signal* isOne = Or(op.fracYZero, inverseIsOne, en, "fracYPostZ");
    Signal* X = addLeadingOne(reinterpret(op.fracX, Fraction(wF)), "oFracX");
    Signal* product;
    if (wF == 52) {
        // The reciprocal's top bit is always 1/2: a multiplier one bit
        // narrower and half of x's mantissa added.
        Signal* lowBits = rangeS(invY, fxp(g - 1, g), "invYLowBits");
        Signal* partial = truncMult(lowBits, X, g + 1, en, "prodDivPreNormProd", true);
        product = add(partial, mul2si(X, -1, "oFracYMultByHalf"), en, "divValPreNormT");
    } else {
        product = truncMult(invY, X, g, en, "prodDivPreNormProd", true);
    }
    Signal* xSE = rangeSE(X, fxp(g, g - 1), en, "oFracXSE", true, true);
    Signal* quotient = rangeS(product, fxp(g, g - 1), "divValPreNormS", true);
    return mux(quotient, xSE, isOne, en, "divValPreNormTrunc");
}

// Method 1 at double precision: a 28-bit seed r0 of 1/(1.f), one
// Newton-Raphson step r1 = r0 (2 - y r0), and the product with x.
Signal* newtonQuotient(const Operands& op) {
    const int wF = op.wF;
    Signal* en = op.en;
    Signal* invYExt = reciprocal(op, op.fracY, TabGenParams{28, 29, 2}, "inv1o1pX.cache");
    Signal* r0 = rangeS(invYExt, Fraction(28), "invY", false);
    // r0 squared as x0^2 + 2 x0 x1 + x1^2, x0 the bit of weight 1/2: x0^2 is
    // x0 / 2 and 2 x0 x1 is x1 gated by x0.
    Signal* x0 = rangeS(r0, Fraction(1), "invY27", false);
    Signal* x1 = rangeS(r0, fxp(27, 28), "invY26to0", false);
    Signal* x0sqr = mul2si(x0, -1, "x0sqr");
    Signal* x1sqr = mult(x1, x1, en, "x1sqr");
    Signal* twoX0X1 = reinterpret(And(x1, CastSigned(x0), en, "twoX0X1"), x1->type(), "twoX0X1R");
    Signal* square = add({x0sqr, x1sqr, twoX0X1}, en, "fullSquarer");
    Signal* invYSqr = rangeS(square, Fraction(56), "invYSqr", false);
    Signal* oneY = addLeadingOne(reinterpret(op.fracY, Fraction(wF)), "fxpYFull");
    Signal* yR0Sqr = truncMult(invYSqr, oneY, wF + 5, en, "yTInvYSqr", true);
    Signal* twoR0 = add(mul2si(r0, 1, "invYT2t"), ulp(yR0Sqr, "rndBit"), en, "invYT2tRnd");
    Signal* r1 = rangeS(sub(twoR0, yR0Sqr, en, "invYDPSub"), Fraction(wF + 3), "invYDP", false);
    Signal* X = addLeadingOne(reinterpret(op.fracX, Fraction(wF)), "oFracX");
    // r1's top bit is 1/2, as in method 0.
    Signal* r1Low = rangeS(r1, fxp(wF + 2, wF + 3), "invYDPLow", false);
    Signal* partial = truncMult(r1Low, X, wF + 4, en, "prodDivPreNormProd", false);
    Signal* product = add(partial, mul2si(X, -1, "operand2"), en, "divValPreNormT");
    Signal* quotient = rangeSE(product, fxp(wF + 3, wF + 2), en, "divValPreNormTruncPre", false, true);
    Signal* xExt = rangeSE(X, fxp(wF + 3, wF + 2), en, "oFracXExt", false, true);
    return mux(quotient, xExt, op.fracYZero, en, "divValPreNormTrunc");
}

// The class of the result, as the FPLib code (0 zero, 1 normal, 2
// infinity, 3 NaN), and whether it is NaN.
std::pair<Signal*, Signal*> resultClass(const Operands& op, const Rounded& r) {
    Signal* en = op.en;
    const _ExceptionSignals& x = op.x;
    const _ExceptionSignals& y = op.y;
    Signal* underflow = compareLTE(r.exponentExt, constant(op.model, Unsigned(1), 0, "zeroExp", op.base), en, "expUdf");
    if (r.subnormal) underflow = And(underflow, inv(r.subnormal, en), en, "rUnderflow");
    Signal* xReg = op.xRegular;
    Signal* yReg = op.yRegular;
    Signal* overflow =
        compareGTE(r.exponentExt, constant(op.model, Unsigned(op.wE), (SINT(1) << op.wE) - 1, "expWEOutAllO", op.base),
                   en, "expOvf");
    Signal* bothReg = And(xReg, yReg, en, "regOverReg");
    Signal* zero = Or({And(x.zero, yReg, en, "zeroOverReg"), And(underflow, bothReg, en, "regOverRegWithUf"),
                       And(Or(xReg, x.zero, en, "xRegOrZero"), y.infinity, en, "regOrZeroOverInf")},
                      en, "excRZero");
    Signal* inf = Or({And(xReg, y.zero, en, "excXRYZ"), And(overflow, bothReg, en, "excXRYROvf"),
                      And(x.infinity, y.zero, en, "excXIYZ"), And(x.infinity, yReg, en, "excXIYR")},
                     en, "excRInf");
    Signal* nan = Or({And(x.zero, y.zero, en, "excXZYZ"), x.nan, y.nan, And(x.infinity, y.infinity, en, "excXIYI")}, en,
                     "excRNaN");
    Signal* code = opmath::classCode(nan, inf, zero, en, "concExc", "excREnc");
    return {code, nan};
}

Signal* packResult(const Operands& op, const Rounded& r, bool fplib) {
    Signal* en = op.en;
    const int wE = op.wE, wF = op.wF;
    const auto [code, nan] = resultClass(op, r);
    Signal* sign = And(op.signR, inv(nan, en), en, "sRPostExc");
    if (fplib) return conc(code, sign, r.exponent, r.fraction, "divR");
    const auto [exponent, fraction] = opmath::fieldsOfClass(op.model, op.base, wE, wF, code, r.exponent, r.fraction, en,
                                                            "expRPostExc", "fracRPostExc");
    return conc(sign, exponent, fraction, "divR");
}

}  // namespace

DMFUniqueId DMFloatDiv::m_classId;

DMFloatDiv::DMFloatDiv(unsigned wE, unsigned wF, bool correctRounding, int method)
    : m_wE(wE),
      m_wF(wF),
      m_correctRounding(correctRounding),
      m_archPolyNewton(method == 1),
      m_archMethod2(method == 2) {}

TabGenParams DMFloatDiv::getTableParamsPolyApproxCR(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::A, wF);
}

TabGenParams DMFloatDiv::getTableParamsPolyApproxFR(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::D, wF);
}

bool DMFloatDiv::hostRounding(const CModelOptions* options) const {
    return options && options->hostUnderflow && m_correctRounding &&
           FloatingPoint::isHostLayout(static_cast<int>(m_wE), static_cast<int>(m_wF));
}

void DMFloatDiv::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    const CModelOptions* options = getModelOptions();
    const int ternary = mpfr_div(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    // Single and double round onto the subnormal grid also when their
    // subnormal results are flushed after, as the host divides.
    if ((options && options->subnormals) || hostRounding(options))
        opmath::subnormalizeInFormat(result.mpfr(), ternary, m_wE, roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatDiv::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!(portX.isIEEE() || portX.isFPLib()) || !(portY.isIEEE() || portY.isFPLib()))
        OPMATH_FAIL("DMFloatDiv: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatDiv");
    if (portY.getWE() != portX.getWE() || portY.getWF() != portX.getWF())
        OPMATH_FAIL("DMFloatDiv: inputs must share a common floating-point format (for now)");
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const bool subnormals = model->getOptions() && model->getOptions()->subnormals;
    // A correctly rounded single or double quotient on IEEE ports rounds
    // onto the subnormal grid as the host's division does, on the datapath
    // that supports subnormals; its operands and its subnormal results are
    // zeros all the same.
    const bool gradual = subnormals || (hostRounding(model->getOptions()) && portX.isIEEE() && portY.isIEEE() &&
                                        !unit->getOutPort(0).isFPLib());
    OPMATH_REQUIRE(!subnormals || (portX.isIEEE() && portY.isIEEE() && subnormals && m_correctRounding),
                   "!subnormals || (portX.isIEEE() && portY.isIEEE() && subnormals && m_correctRounding)",
                   "Floating-point divider requires correct rounding and IEEE-754 formats on ports in order to "
                   "support subnormal handling.");
    // Method 2 has no faithful datapath: refused like method 1 off double
    // precision.
    if (!m_correctRounding && (m_archMethod2 || (m_archPolyNewton && !(wE == 11 && wF == 52))))
        throw std::runtime_error(kArchitectureError);

    Operands op{};
    op.model = model;
    op.base = unit->GetName();
    op.wE = wE;
    op.wF = wF;
    Signal* x = buildFPSignal(portX.isIEEE(), wE, wF, portX.disconnectAndGetOldNet(), "x", op.base);
    Signal* y = buildFPSignal(portY.isIEEE(), wE, wF, portY.disconnectAndGetOldNet(), "y", op.base);
    op.en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", op.base);
    Signal* en = op.en;
    op.expX = range(x, wE + wF - 1, wF, Unsigned(wE), "expX");
    op.fracX = range(x, wF - 1, 0, Unsigned(wF), "fracX");
    op.expY = range(y, wE + wF - 1, wF, Unsigned(wE), "expY");
    op.fracY = range(y, wF - 1, 0, Unsigned(wF), "fracY");
    op.fracYZero = compareEQ(op.fracY, zero(model, op.base), en, "fracYZero");
    op.x = getExceptions(x, en, !subnormals, false);
    op.y = getExceptions(y, en, !subnormals, false);
    op.xRegular = op.x.normal;
    op.yRegular = op.y.normal;
    Signal* expX = op.expX;
    Signal* expY = op.expY;
    if (subnormals) {
        // A subnormal sets none of the four flags; its zero exponent field
        // counts as 1.
        const auto subnormal = [&](const _ExceptionSignals& e, const char* name) {
            return Nor({e.zero, e.normal, e.infinity, e.nan}, en, name);
        };
        op.xSubnormal = subnormal(op.x, "excXSubnorm");
        op.ySubnormal = subnormal(op.y, "excYSubnorm");
        op.xRegular = Or(op.x.normal, op.xSubnormal, en, "xRegOrSubnormal");
        op.yRegular = Or(op.y.normal, op.ySubnormal, en, "yRegOrSubnormal");
        expX = add(expX, op.xSubnormal, en, "expXSubnorm");
        expY = add(expY, op.ySubnormal, en, "expYSubnorm");
    } else if (gradual) {
        op.xSubnormal = op.ySubnormal = constant(model, Unsigned(1), 0, "noSubnormal", op.base);
    }
    op.signR = Xor(of(x, wE + wF, "signX"), of(y, wE + wF, "signY"), en, "signR");
    Signal* cstBiasM1 = constant(model, Unsigned(wE), (SINT(1) << (wE - 1)) - 2, "cstBiasM1", op.base);
    op.expR = add(sub(expX, expY, en, "expXmY"), cstBiasM1, en, "expR");

    Rounded r = m_correctRounding
                    ? correctlyRounded(op, gradual)
                    : faithfullyRounded(op, m_archPolyNewton ? newtonQuotient(op) : polynomialQuotient(op));
    // Flushed, a subnormal quotient is an underflow unless its rounding
    // carried it into the normal range.
    if (!subnormals && r.subnormal) r.subnormal = And(r.subnormal, OrR(r.exponent, en), en, "roundedUpToNormal");
    const bool fplib = unit->getOutPort(0).isFPLib();
    CFuncUnit::Port& out =
        opmath::driveOutput(unit, 0, packResult(op, r, fplib), "divR")->getOutPort(CBitSelect::O_DATA0);
    if (fplib)
        out.setFPLib(wE, wF);
    else
        out.setIEEE(wE, wF);
    return true;
}

// --- The builder.

Signal* fpDiv(Signal* x, Signal* y, Signal* en, std::string name, bool correctRounding) {
    OPMATH_BUILDER_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                           "fpDiv: The input signals must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    const opmath::BuilderSequence s = opmath::startSequence(x, en, name, "fpDiv");
    auto [unit, nets] =
        opmath::makeUnit(s, new DMFloatDiv(static_cast<unsigned>(e), static_cast<unsigned>(f), correctRounding, 0),
                         {x->net(), y->net()}, 1);
    unit->getInPort(0).setIEEE(e, f);
    unit->getInPort(1).setIEEE(y->fp()->exp(), y->fp()->frac());
    unit->getOutPort(0).setIEEE(e, f);
    unit->PropagateClocksAndWidths(nullptr);
    return new Signal(x->fp(), nets[0], s.uniqueName, s.base);
}
