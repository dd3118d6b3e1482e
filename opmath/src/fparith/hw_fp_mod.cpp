// The remainder.
#include "opmath/fparith/hw_fp_mod.h"

#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_mod";

// v rounded to nearest at wF + 1 bits, a zero of its sign below the normal
// range of (wE, wF) and an infinity of its sign beyond it.
NumValue fitToFormat(mpfr_srcptr v, unsigned wE, unsigned wF) {
    NumValue r(wF + 1);
    mpfr_set(r.mpfr(), v, MPFR_RNDN);
    if (!mpfr_regular_p(r.mpfr())) return r;
    const long e = 1L << (wE - 1);
    const mpfr_exp_t d = mpfr_get_exp(r.mpfr());
    if (d < 3 - e) mpfr_set_zero(r.mpfr(), mpfr_signbit(r.mpfr()) ? -1 : 1);
    if (d > e) mpfr_set_inf(r.mpfr(), mpfr_signbit(r.mpfr()) ? -1 : 1);
    return r;
}

}  // namespace

DMFUniqueId DMFloatMod::m_classId;

DMFloatMod::DMFloatMod(int wE, int wF) : m_wE(static_cast<unsigned>(wE)), m_wF(static_cast<unsigned>(wF)) {}

void DMFloatMod::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t>) {
    mpfr_srcptr x = in[0].mpfr(), y = in[1].mpfr();
    if (mpfr_inf_p(y) && mpfr_number_p(x)) {
        out.push_back(fitToFormat(x, m_wE, m_wF));
        return;
    }
    NumValue q(precisions[0]);
    mpfr_div(q.mpfr(), x, y, MPFR_RNDN);
    NumValue t = fitToFormat(q.mpfr(), m_wE, m_wF);
    mpfr_rint(t.mpfr(), t.mpfr(), MPFR_RNDZ);
    NumValue p(m_wF + 1);
    mpfr_mul(p.mpfr(), t.mpfr(), y, MPFR_RNDN);
    p = fitToFormat(p.mpfr(), m_wE, m_wF);
    NumValue r(m_wF + 1);
    mpfr_sub(r.mpfr(), x, p.mpfr(), MPFR_RNDN);
    out.push_back(fitToFormat(r.mpfr(), m_wE, m_wF));
}

bool DMFloatMod::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!(portX.isIEEE() || portX.isFPLib()) || !(portY.isIEEE() || portY.isFPLib()))
        OPMATH_FAIL("DMFloatMod: input format unsupported");
    const int wE = portX.getWE(), wF = portX.getWF();
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF,
                   "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", "DMFloatMod: inputs of other widths");
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    const bool fplib = portX.isFPLib();
    Signal* x = buildFPSignal(portX.isIEEE(), wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* y = buildFPSignal(portY.isIEEE(), wE, wF, portY.disconnectAndGetOldNet(), "y", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    // The layer's arithmetic works on IEEE values: FPLib inputs are read
    // as such, and the result is packed back for an FPLib x.
    if (fplib) x = opmath::ieeeOfFPLib(model, base, x, en, "xIEEE");
    if (!portY.isIEEE()) y = opmath::ieeeOfFPLib(model, base, y, en, "yIEEE");

    // trunc(x / y): the floor of the magnitude with the quotient's sign.
    Signal* q = fpDiv(x, y, en, "q", true);
    Signal* floorAbsQ = fpFloor(fpAbs(q, en, "absQ"), en, "floorAbsQ");
    Signal* truncQ =
        conc(of(q, wE + wF, "sQ"), range(floorAbsQ, wE + wF - 1, wF, Unsigned(wE), "expFAQ"),
             range(floorAbsQ, wF - 1, 0, Unsigned(wF), "fracFAQ"), "sFloorAbsQ", FloatingPoint::get(wE, wF));
    Signal* modRes = fpSub(x, fpMul(truncQ, y, en, "multFloorByY", true), en, "modRes", true);
    // x mod infinity is x for a finite x (the product would be 0 times
    // infinity).
    const _ExceptionSignals cx = getExceptions(x, en, true, false);
    Signal* keepX =
        And(getExceptions(y, en, true, false).infinity, Or(cx.zero, cx.normal, en, "xFinite"), en, "yInfXFinite");
    Signal* result = mux(modRes, x, keepX, en, "modResFinal");
    if (fplib) result = opmath::fplibOfIEEE(result, en, "modResFPLib");
    CFuncUnit::Port& out = opmath::driveOutput(unit, 0, result, "modR")->getOutPort(CBitSelect::O_DATA0);
    if (fplib)
        out.setFPLib(wE, wF);
    else
        out.setIEEE(wE, wF);
    return true;
}
