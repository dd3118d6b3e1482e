// The arctangent.
#include "opmath/trig/hw_fp_arctanx.h"

#include <memory>

#include <unitcore/model.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_arctanx";

}  // namespace

DMFUniqueId DMFloatArcTanX::m_classId;

TabGenParams DMFloatArcTanX::getTableParamsAtanxOx(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::E, wF);
}

void DMFloatArcTanX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::reference(mpfr_atan, nullptr, out, in, precisions, roundings);
}

bool DMFloatArcTanX::decompose(CMathFunc* unit) {
    using namespace opmath::invtrig;
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatArcTanX: input format unsupported");
    const Operand op = openOperand(unit, true, true);
    m_wE = static_cast<unsigned>(op.wE);
    m_wF = static_cast<unsigned>(op.wF);
    const int wE = op.wE, wF = op.wF, k = op.k;

    // +-1 and +-infinity give +-pi/4 and +-pi/2 cut to wF bits.
    Signal* cstBias = op.cst(wE, op.bias, "cstBias");
    Signal* cstBiasM1 = op.cst(wE, op.bias - 1, "cstBiasM1");
    Signal* fracXIsZero = compareEQ(op.fracX, op.cst(wF, 0, "cstAllZWF"), op.en, "fracXIsZero");
    Signal* expXIsBias = compareEQ(op.expX, cstBias, op.en, "expXIsBias");
    Signal* inIsOne = And(fracXIsZero, expXIsBias, op.en, "inIsOne");
    Signal* piO2 = constantPiO2(op.model, wF + 3, "piO2", op.base);
    Signal* piO4 = constantPiO4(op.model, wF + 1, "piO4", op.base);
    Signal* cstPiO2 = bitsBelow(piO2, piO2->width() - 1, wF, Fraction(wF), "cstPiO2");
    Signal* cstPiO4 = bitsBelow(piO4, piO4->width() - 1, wF, Fraction(wF), "cstPiO4");
    Signal* constFrac = mux(cstPiO4, cstPiO2, op.classes.infinity, op.en, "fracOutCst");
    Signal* constExp = mux(cstBiasM1, cstBias, op.classes.infinity, op.en, "expOutCst");
    Signal* isConst = Or(op.classes.infinity, inIsOne, op.en, "arctanIsConst");

    // u = 1/x for |x| >= 1, else x.
    Signal* path2 = compareGTE(op.expX, cstBias, op.en, "path2");
    Signal* recip = fpRecip(op.x, op.en, "z", false);
    Signal* u = mux(op.x, recip, path2, op.en, "u");
    Signal* expU = u->exponent();
    Signal* significand = addLeadingOne(u->fraction(), "oFracU");
    Signal* uIsU = compareLTE(expU, op.cst(wE, op.bias - k, "biasMwShift"), op.en, "atanUIsU");

    // |u| as a fixed-point value: 1.fracU shifted left by its exponent minus
    // bias - k - 1, a negative amount taken as 0.
    const int shiftBits = static_cast<int>(simulation::bitsForValue(k + 1));
    Signal* shift = sub(expU, op.cst(wE, op.bias - k - 1, "shiftBias"), op.en, "shiftValue");
    Signal* clamped = mux(shift, constant(op.model, Signed(wE + 1), 0, "zS", op.base),
                          msbU(shift, "msbShiftValNegDetect"), op.en, "shiftValuePostNeg");
    Signal* shiftRange = range(clamped, shiftBits - 1, 0, Unsigned(shiftBits), "fxpShifterBits");
    Signal* extended = conc(op.cst(k + 1, 0, "cst01pWShift"), significand, "oFracUExt");
    Signal* fxpU = leftShift(extended, shiftRange, k, op.en, "fxpU");
    Signal* y = range(fxpU, wF + k, 1, Fraction(wF + k), "y");

    // |u| < 1: arctan|u| = |u| Q(y), Q(v) = atan(v)/v in (pi/4, 1].
    const Approximation q = approximate(op, y, getTableParamsAtanxOx(wF), "arctanxox.cache", "atanXOXTabGen",
                                        "atanXOXPolyEval", "peAtanXOXOut", wF + 3);
    const int f = q.value->fxp()->fraction();
    Signal* qBits = bitsBelow(q.value, f + 1, q.g + 1, Unsigned(q.g + 1), "fxpAtanXOXRes");
    Signal* product = mult(significand, qBits, op.en, "mulXAtanXOXRes");
    const Normalised n = normalise(op, product, q.g + wF, wF + 1, "fracRPath3");
    Signal* expTable = sub(expU, inv(n.norm, op.en), op.en, "expRPath3Ext");
    const Fields tablePath = roundFields(op, expTable, n.fraction, "expfracRPath3");

    // |x| > 1: arctan|x| = pi/2 - arctan(1/|x|), from the unrounded value;
    // below 2^-wF every bit of arctan(1/|x|) is shifted out.
    const int alignBits = static_cast<int>(simulation::bitsForValue(wF + 2));
    Signal* alignPre = sub(cstBias, expTable, op.en, "shiftValPath2PreSub");
    // Signed: bias - wF is negative for narrow exponents.
    Signal* shiftOut =
        compareLT(expU, constant(op.model, Signed(wE + 1), op.bias - wF, "cstBiasMWF", op.base), op.en, "shiftOut");
    Signal* alignRange = range(alignPre, wE - 1, 0, Unsigned(wE), "shiftValPath2PreSubR");
    Signal* align = mux(alignRange, op.cst(wE, wF + 2, "cstWFP2"), shiftOut, op.en, "sValPostSOut");
    Signal* alignAmount = range(align, alignBits - 1, 0, Unsigned(alignBits), "sValPostSOutR");
    Signal* atanU =
        rightShiftNoSticky(addLeadingOne(n.fraction, "oFracRPath2"), alignAmount, wF + 2, op.en, "fxpOp2Path2");
    Signal* diff = sub(piO2, atanU, op.en, "path2Diff");
    const Normalised d = normalise(op, diff, diff->fxp()->fraction(), wF + 1, "path2Diff");
    Signal* expDiff = mux(cstBiasM1, cstBias, d.norm, op.en, "expRPath2Pre");
    const Fields recipPath = roundFields(op, expDiff, d.fraction, "expFracRPath2");

    Signal* sign = And(op.signX, inv(op.classes.nan, op.en), op.en, "signR");
    finish(op, conc(isConst, uIsU, path2, "pathSelBits"), {2, 1, 0, 1, 3, 3, 3, 3},
           {op.fracX, recipPath.frac, tablePath.frac, constFrac}, {op.expX, recipPath.exp, tablePath.exp, constExp},
           op.classes.nan, op.classes.zero, sign, "atanR");
    return true;
}

// --- The builder.

Signal* fpArctanX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpArctanX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpArctanX",
                                 std::make_unique<DMFloatArcTanX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
