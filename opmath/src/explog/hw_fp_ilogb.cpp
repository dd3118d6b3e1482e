// ilogb(x).
#include "opmath/explog/hw_fp_ilogb.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/frame.h"

DMFUniqueId DMFloatILogB::m_classId;

void DMFloatILogB::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    const long bias = (1L << (m_wE - 1)) - 1;
    mpfr_srcptr x = in[0].mpfr();
    long r;
    if (mpfr_nan_p(x) || mpfr_inf_p(x))
        r = -(1L << (m_wE - 1));
    else if (mpfr_zero_p(x) || mpfr_get_exp(x) - 1 < 1 - bias)
        r = -bias;  // zeros and subnormals: the exponent field 0
    else if (mpfr_get_exp(x) - 1 > bias)
        r = -(1L << (m_wE - 1));  // beyond the format: its infinity
    else
        r = mpfr_get_exp(x) - 1;
    NumValue result(precisions[0]);
    mpfr_set_si(result.mpfr(), r, roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatILogB::decompose(CMathFunc* unit) {
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    const bool fplib = unit->getInPort(0).isFPLib();
    Signal* x = buildFPSignal(!fplib, wE, wF, unit->getInPort(0).disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* expX = x->exponent();
    Signal* uBiasExpX =
        sub(expX, constant(model, Unsigned(wE), (SINT{1} << (wE - 1)) - 1, "cstBias", base), en, "uBiasExpX");
    Signal* r = range(uBiasExpX, wE - 1, 0, Signed(wE), "r");
    if (fplib) {
        // An FPLib value's fields mean nothing for a zero, an infinity or a
        // NaN: the results of the IEEE encodings from the code.
        const _ExceptionSignals exc = getExceptions(x, en, true, false);
        Signal* zeroR = constant(model, Signed(wE), (SINT{1} << (wE - 1)) + 1, "ilogbZero", base);
        Signal* specialR = constant(model, Signed(wE), SINT{1} << (wE - 1), "ilogbInfNaN", base);
        Signal* special = Or(exc.infinity, exc.nan, en, "xInfOrNaN");
        r = mux(mux(r, zeroR, exc.zero, en, "rZero"), specialR, special, en, "rFPLib");
    }
    opmath::driveOutput(unit, 0, r, "ilogbR");
    return true;
}
