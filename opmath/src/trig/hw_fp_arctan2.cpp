// The two-argument arctangent.
#include "opmath/trig/hw_fp_arctan2.h"

#include <cmath>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_arctan2";

}  // namespace

DMFUniqueId DMFloatArcTan2::m_classId;

TabGenParams DMFloatArcTan2::getTableParamsAtanxOx(int wF) {
    return opmath::selectTableParams(opmath::TableSelector::E, wF);
}

void DMFloatArcTan2::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_atan2(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatArcTan2::decompose(CMathFunc* unit) {
    using namespace opmath::invtrig;
    CFuncUnit::Port& portY = unit->getInPort(0);
    CFuncUnit::Port& portX = unit->getInPort(1);
    if (!(portX.isIEEE() || portX.isFPLib()) || !(portY.isIEEE() || portY.isFPLib()))
        OPMATH_FAIL("DMFloatArcTan2: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcTan2");
    if (portY.getWE() != portX.getWE() || portY.getWF() != portX.getWF())
        OPMATH_FAIL("DMFloatArcTan2: inputs have different formats (wE,wF). Currently unsupported.");
    const int wE = portX.getWE(), wF = portX.getWF();
    // The table's argument keeps bits down to k - 3, k = ceil((wF + 1) / 2).
    OPMATH_REQUIRE(wF >= 4, "m_wF >= 4", "DMFloatArcTan2: the fraction width must be at least 4");
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);

    // The quotient as the operand of the arctangent's paths.
    Operand q{};
    q.unit = unit;
    q.model = unit->getModel();
    q.base = unit->GetName();
    q.wE = wE;
    q.wF = wF;
    q.bias = (1 << (wE - 1)) - 1;
    q.k = static_cast<int>(std::ceil((wF + 1) / 2.0));
    const bool yIEEE = portY.isIEEE(), xIEEE = portX.isIEEE();
    Signal* yIn = buildFPSignal(yIEEE, wE, wF, portY.disconnectAndGetOldNet(), "yIn", q.base);
    Signal* xIn = buildFPSignal(xIEEE, wE, wF, portX.disconnectAndGetOldNet(), "xIn", q.base);
    q.en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", q.base);
    Signal* en = q.en;
    // The datapath works on IEEE values: an FPLib input is read as the value
    // its class code stands for (its fields count only for a number).
    if (!yIEEE) yIn = opmath::ieeeOfFPLib(q.model, q.base, yIn, en, "yInIEEE");
    if (!xIEEE) xIn = opmath::ieeeOfFPLib(q.model, q.base, xIn, en, "xInIEEE");
    const _ExceptionSignals excY = getExceptions(yIn, en, true, false);
    const _ExceptionSignals excX = getExceptions(xIn, en, true, false);
    Signal* yInSign = yIn->sign();
    Signal* xInSign = xIn->sign();
    // Zeros as the divider reads them: subnormals count as zeros.
    Signal* yInZero = excY.zero;
    Signal* xInZero = excX.zero;

    q.x = fpDiv(yIn, xIn, en, "div", false);
    q.expX = q.x->exponent();
    q.fracX = q.x->fraction();
    q.signX = q.x->sign();
    q.classes = getExceptions(q.x, en, true, false);

    // |atan(q)|; two infinities give pi/4 like a quotient of one.
    const ArctanPaths p = arctanPaths(q, getTableParamsAtanxOx(wF));
    Signal* xyInInf = And(excX.infinity, excY.infinity, en, "xyInInf");
    Signal* isConst = Or(p.isConst, xyInInf, en, "atan2IsConst");
    const Fields calc = choosePath(q, conc(isConst, p.uIsU, p.path2, "pathSelBits"), kArctanPaths, p.fracs, p.exps);

    // x <= 0: pi - |atan(q)| in fixed point, cut to wF bits; a tiny angle or
    // a zero y is shifted out entirely.
    Signal* cstBias = q.cst(wE, q.bias, "cstBias");
    Signal* cstPi = constantPi(q.model, 2 * wF + 1, "cstPi", q.base);
    Signal* sValAlignRes = sub(cstBias, calc.exp, en, "sValAlignRes");
    // Signed: bias - wF is negative for narrow exponents.
    Signal* sOutAlignRes =
        compareLT(calc.exp, constant(q.model, Signed(wE + 1), q.bias - wF, "cstBiasMWF", q.base), en, "sOutAlignRes");
    Signal* shiftedOut = Or(sOutAlignRes, yInZero, en, "yInZOrsOutAlignRes");
    Signal* shiftRange = range(sValAlignRes, wE - 1, 0, Unsigned(wE), "sValAlignResRange");
    Signal* shift = mux(shiftRange, q.cst(wE, wF + 1, "cstWFP1"), shiftedOut, en, "sValPostSAlignOut");
    const int c2 = static_cast<int>(simulation::bitsForValue(wF + 1));
    Signal* amount = range(shift, c2 - 1, 0, Unsigned(c2), "sValPostSOutRange");
    Signal* aligned = rightShift(addLeadingOne(calc.frac, "oFracRCalc"), amount, wF + 1, en, "fxpAlignedRes");
    Signal* subRes = sub(cstPi, aligned, en, "subRes");
    const Normalised n = normalise(q, subRes, subRes->fxp()->fraction() + 1, wF, "subRes");
    Signal* expRSub = mux(cstBias, q.cst(wE, q.bias + 1, "cstBiasP1"), n.norm, en, "expRSub");
    Signal* xInIsLTEZero = Or(xInSign, xInZero, en, "xInIsLTEZero");
    Signal* fracRFinal = mux(calc.frac, n.fraction, xInIsLTEZero, en, "fracRFinal");
    Signal* expRFinal = mux(calc.exp, expRSub, xInIsLTEZero, en, "expRFinal");

    // Zeros: y = +-0 with x = +0, and a zero quotient with y and x not
    // negative (a negative y's zero quotient takes the computed path).
    Signal* excRZero2 = And({xInZero, yInZero, inv(xInSign, en)}, en, "excRZero2");
    Signal* excRZero1 = And({q.classes.zero, inv(yInSign, en), inv(xInSign, en)}, en, "excRZero1");
    Signal* excRZero = Or(excRZero1, excRZero2, en, "excRZero");
    Signal* excRNaN = Or(excX.nan, excY.nan, en, "excRNaN");
    Signal* signR = And(yInSign, inv(excRNaN, en), en, "signR");
    finishFields(q, {expRFinal, fracRFinal}, excRNaN, excRZero, signR, "atanR");
    return true;
}
