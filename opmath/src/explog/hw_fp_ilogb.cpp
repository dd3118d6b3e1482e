// ilogb(x).
#include "opmath/explog/hw_fp_ilogb.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/frame.h"

// Gives the integer exponent of a floating-point x, floor(log2 |x|), as a signed number of wE
// bits. Function computes the reference value with MPFR, and decompose builds the circuit for the
// same mapping: the unbiased exponent for normal numbers, bias for infinity, and -2^(wE - 1) for
// NaN and zero.
DMFUniqueId DMFloatILogB::m_classId;

void DMFloatILogB::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    // For m_wE = 8 these are 127 and -128.
    const long bias = (1L << (m_wE - 1)) - 1, lowest = -(1L << (m_wE - 1));
    mpfr_srcptr x = in[0].mpfr();
    long r;
    // MPFR keeps significands in [1/2, 1), so its exponent is one more than the one wanted: 10 is
    // 0.625 * 2^4 and gives 3. Infinity is tested first because mpfr_regular_p is false for it as
    // well.
    if (mpfr_inf_p(x))
        r = bias;
    else if (!mpfr_regular_p(x) || mpfr_get_exp(x) - 1 < 1 - bias)
        r = lowest;  // NaN, zeros and subnormals
    else if (mpfr_get_exp(x) - 1 > bias)
        r = bias;  // beyond the format: its infinity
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
    const SINT bias = (SINT{1} << (wE - 1)) - 1;
    Signal* uBiasExpX = sub(expX, constant(model, Unsigned(wE), bias, "cstBias", base), en, "uBiasExpX");
    // Normal fields 1 to 2^wE - 2 give 1 - bias to bias, so the low wE bits hold the whole
    // difference: -126 to 127 for wE = 8.
    Signal* r = range(uBiasExpX, wE - 1, 0, Signed(wE), "r");
    // The other classes (an FPLib value's by its code, whatever its fields
    // hold): the extremes of the wE bits.
    const _ExceptionSignals exc = getExceptions(x, en, true, false);
    // Passed as a bit pattern: for wE = 8, 128 read as signed is -128, which no normal x yields.
    Signal* lowest = constant(model, Signed(wE), SINT{1} << (wE - 1), "ilogbZeroNaN", base);  // -2^(wE - 1)
    Signal* highest = constant(model, Signed(wE), bias, "ilogbInf", base);
    r = mux(r, lowest, Or(exc.zero, exc.nan, en, "xZeroOrNaN"), en, "rZeroNaN");
    r = mux(r, highest, exc.infinity, en, "rSpecial");
    opmath::driveOutput(unit, 0, r, "ilogbR");
    return true;
}
