// The arccosine.
#include "opmath/trig/hw_fp_arccosx.h"

#include <memory>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/subnormals.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Builds the arccosine from two table approximations, one for |x| >= 1/2 and one for smaller |x|.
// decompose turns |x| into the fixed-point value y, feeds both paths with it and lets the top bit
// of y choose between them. Each path computes arccos|x| and, for negative x, subtracts it from
// pi. |x| = 1 bypasses both paths with a constant result, and |x| > 1, infinities and NaN give
// NaN.
constexpr const char* kSourceFile = "opmath/hw_fp_arccosx";

using opmath::invtrig::Operand;

// An IEEE value as its two fields.
struct FP {
    Signal* exp;
    Signal* frac;
};

// |x| >= 1/2: arccos|x| = 2 asin(s) = s (2 asin(s)/s), s = sqrt((1 - |x|)/2),
// and pi minus it for negative x.
FP largePath(const Operand& op, Signal* y, Signal* pi, const TabGenParams& params) {
    using namespace opmath::invtrig;
    const int wF = op.wF;
    Signal* s = halfComplementSqrt(op, y);
    // s is largest at |x| = 1/2, where it is sqrt(1/4) = 1/2, so exponent bias - 1 is the
    // reference for the alignment.
    Signal* aligned = alignSignificand(op, s, op.cst(op.wE, op.bias - 1, "cstBiasM1"), 0, "sqrt");
    const Approximation q = approximate(op, aligned, params, "arcsinxo2x.cache", "arcsinXO2XTabGen",
                                        "arcsinXO2XPolyEval", "peArcsinXO2XOut", wF);
    const int f = q.value->fxp()->fraction();
    // Q = asin(s)/(2s) in [1/2, 0.524): the bits below its leading one at
    // exponent bias + 1 give 4Q = 2 asin(s)/s.
    Signal* qBits = bitsBelow(q.value, f, q.g, Fraction(q.g), "fxpArcSinXO2XRes");
    Signal* qFraction = bitsBelow(qBits, q.g - 1, wF, Fraction(wF), "fxpArcsinXO2XResWFRange");
    Signal* cstBiasP1 = op.cst(op.wE, op.bias + 1, "cstBiasP1");
    Signal* fourQ = reinterpret(conc(zero(op.model, op.base), cstBiasP1, qFraction, "fpArcsinXO2XRes"),
                                FloatingPoint::get(op.wE, wF), "fpArcsinXO2XResR");
    // At |x| = 1/2, s is 1/2 and 4Q is about 2.094; the product is about 1.047, which is pi/3.
    Signal* acosAbs = fpMul(s, fourQ, op.en, "arcsinL", false);

    // pi - arccos|x|, arccos|x| <= pi/3 as a value of one integer bit.
    Signal* fixed = reinterpret(alignSignificand(op, acosAbs, op.cst(op.wE, op.bias, "cstBias"), 0, "arcsinL"),
                                FixedPoint::get(wF + 1, wF, false), "fxpArcsinL");
    Signal* diff = sub(pi, fixed, op.en, "path1NegCase");
    const Normalised n = normalise(op, diff, diff->fxp()->fraction() + 1, wF, "path1NegCaseFrac");
    Signal* negExp = add(op.cst(op.wE, op.bias, "cstBias"), n.norm, op.en, "path1NegCaseExp");
    Signal* negExpRange = range(negExp, op.wE - 1, 0, Unsigned(op.wE), "path1NegCaseExpRange");
    return {mux(acosAbs->exponent(), negExpRange, op.signX, op.en, "path1ResExp"),
            mux(acosAbs->fraction(), n.fraction, op.signX, op.en, "path1ResFrac")};
}

// |x| < 1/2: arccos|x| = 2 acos(|x|)/2 from the table, and pi minus it for
// negative x.
FP smallPath(const Operand& op, Signal* y, const TabGenParams& params) {
    using namespace opmath::invtrig;
    const int wF = op.wF;
    const Approximation h =
        approximate(op, y, params, "arccosxo2.cache", "arccosXO2TabGen", "arccosXO2PolyEval", "peArccosXOut", wF);
    const int f = h.value->fxp()->fraction();
    // Twice the table's value: arccos|x| in (pi/3, pi/2], one integer bit.
    Signal* acosAbs = bitsBelow(h.value, f, wF + 4, FixedPoint::get(wF + 4, wF + 3, false), "fxpArccosX");
    // The angle lies between about 1.047 and 1.571, so its integer bit is one: the fraction starts
    // right below it, and the exponent is the constant bias.
    Signal* posFrac = bitsBelow(acosAbs, wF + 3, wF, Fraction(wF), "path2PosCaseFPFraction");

    Signal* pi = constantPi(op.model, wF + 4, "pi2", op.base);
    Signal* diff = sub(pi, acosAbs, op.en, "path2Diff");
    const Normalised n = normalise(op, diff, diff->fxp()->fraction() + 1, wF, "path2NegCase");
    // pi minus the angle runs from about 1.571 to 2.094 and crosses 2, so the exponent depends on
    // n.norm. x = -0.25 gives about 1.823 and keeps bias; x = -0.45 gives about 2.038 and needs
    // bias + 1.
    Signal* negExp = mux(op.cst(op.wE, op.bias, "cstBias"), op.cst(op.wE, op.bias + 1, "cstBiasP1"), n.norm, op.en,
                         "path2NegCaseExp");
    return {mux(op.cst(op.wE, op.bias, "cstBias"), negExp, op.signX, op.en, "path2ResExp"),
            mux(posFrac, n.fraction, op.signX, op.en, "path2ResFrac")};
}

}  // namespace

DMFUniqueId DMFloatArcCosX::m_classId;

TabGenParams DMFloatArcCosX::getTableParamsAcos(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::B, wF);
}

TabGenParams DMFloatArcCosX::getTableParamsAsin(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::C, wF);
}

void DMFloatArcCosX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::reference(mpfr_acos, this, out, in, precisions, roundings);
}

bool DMFloatArcCosX::decompose(CMathFunc* unit) {
    using namespace opmath::invtrig;
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatArcCosX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcCosX");
    // The port is IEEE, so subnormal support needs no further check.
    const Operand op = openOperand(unit, true, !opmath::subnormalSupport(unit));
    m_wE = static_cast<unsigned>(op.wE);
    m_wF = static_cast<unsigned>(op.wF);
    const int wF = op.wF, k = op.k;

    Signal* cstBias = op.cst(op.wE, op.bias, "cstBias");
    Signal* expGT0 = compareGT(op.expX, cstBias, op.en, "expGT0");
    Signal* expEQ0 = compareEQ(op.expX, cstBias, op.en, "expEQ0");
    Signal* fracXIsZero = compareEQ(op.fracX, zero(op.model, op.base), op.en, "fracXIsZero");
    // |x| = 1 has exponent bias and a zero fraction, so it stays in range; 1.5 has the same
    // exponent but a nonzero fraction and ends as NaN.
    Signal* expZFracNotZero = And(expEQ0, inv(fracXIsZero, op.en), op.en, "expXZFracNotZero");
    Signal* outOfRange = Or(expGT0, expZFracNotZero, op.en, "inputOutOfRange");

    // |x| as a fixed-point value: 1.fracX shifted right by bias minus its
    // exponent, every bit shifted out below 2^-(wF + k).
    const int shiftBits = static_cast<int>(simulation::bitsForValue(wF + 1 + k));
    // bias - wF - k is negative when the exponent is narrow and the fraction wide, hence a signed
    // constant with an extra bit.
    Signal* shiftedOut =
        compareLTE(op.expX, constant(op.model, Signed(op.wE + 1), op.bias - wF - k, "cstBiasMwFMwShift", op.base),
                   op.en, "shiftedOut");
    Signal* shiftPre = sub(cstBias, op.expX, op.en, "shiftValuePre");
    Signal* shiftRange = range(shiftPre, shiftBits - 1, 0, Unsigned(shiftBits), "fxpShifterBits");
    // shiftRange keeps only the low bits of the distance, so for a tiny |x| it could wrap round to
    // a small shift. The replacement shift puts the leading one on bit 0 of fxpX, which y leaves
    // out; y is then zero and the angle pi/2.
    Signal* shift = mux(shiftRange, op.cst(shiftBits, wF + 1 + k, "shiftOutVal"), shiftedOut, op.en, "shiftValue");
    Signal* extended = conc(addLeadingOne(op.fracX, "oFracX"), op.cst(k + 1, 0, "cst01pWShift"), "oFracXExt");
    Signal* fxpX = rightShiftNoSticky(extended, shift, wF + 1 + k, op.en, "fxpX");
    // The bit of weight 1. Since larger inputs become NaN, it matters only for |x| = 1.
    Signal* isMax = of(fxpX, wF + 1 + k, "inputIsMax");
    Signal* y = range(fxpX, wF + k, 1, Fraction(wF + k), "y");
    Signal* firstPath = of(y, wF + k - 1, "firstPath");

    // pi with two integer bits.
    Signal* pi = constantPi(op.model, wF + 5, "pi", op.base);
    const FP large = largePath(op, y, pi, getTableParamsAsin(wF));
    const FP small = smallPath(op, y, getTableParamsAcos(wF));
    // pi is 2 times 1.5707..., so its floating-point fraction starts just below the top bit and
    // goes with exponent bias + 1.
    Signal* piCut = bitsBelow(pi, pi->width() - 1, wF, Fraction(wF), "piF");

    Signal* xRegOutOfRange = And(op.classes.normal, outOfRange, op.en, "xRegAndOutOfRange");
    Signal* nan = Or({op.classes.nan, op.classes.infinity, xRegOutOfRange}, op.en, "excRNaN");
    // The select index below is 4 signX + 2 isMax + firstPath. x = -0.75 gives 5 and entry 0, the
    // large path; x = 1 gives 2 and entry 3, zero; x = -1 gives 6 and entry 2, pi. isMax has to
    // override firstPath because y is zero at |x| = 1.
    Signal* z = zero(op.model, op.base);
    // arccos(+-0) is pi/2 from the table path: no zero case.
    finish(op, conc(op.signX, isMax, firstPath, "pathSelBits"), {1, 0, 3, 3, 1, 0, 2, 2},
           {large.frac, small.frac, piCut, constant(op.model, Fraction(wF), 0, "inputZero", op.base)},
           {large.exp, small.exp, op.cst(op.wE, op.bias + 1, "cstBiasP1"), op.cst(op.wE, 0, "cstAllZWE")}, nan, z, z,
           "arcsinR");
    return true;
}

// --- The builder.

Signal* fpArccosX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpArccosX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    // Both widths come from the format of x, so the generator matches its operand.
    return opmath::ieeeUnaryUnit(x, en, name, "fpArccosX",
                                 std::make_unique<DMFloatArcCosX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
