// The minimum or maximum chosen at run time.
#include "opmath/fparith/hw_fp_fused_minmax.h"

#include <cmath>

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_fused_minmax";

}  // namespace

DMFUniqueId DMFloatFusedMinMax::m_classId;

DMFloatFusedMinMax::DMFloatFusedMinMax(unsigned wE, unsigned wF, bool magnitude)
    : m_wE(wE), m_wF(wF), m_magnitude(magnitude) {}

void DMFloatFusedMinMax::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                  std::vector<unsigned> precisions, std::vector<mpfr_rnd_t> roundings) {
    const bool max = std::trunc(mpfr_get_d(in[2].mpfr(), MPFR_RNDN)) != 0;
    NumValue r(precisions[0]);
    opmath::minMaxReference(r.mpfr(), in[0].mpfr(), in[1].mpfr(), max, m_magnitude, roundings[0]);
    out.push_back(std::move(r));
}

bool DMFloatFusedMinMax::decompose(CMathFunc* unit) {
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatFusedMinMax", kSourceFile);
    const int wE = in.wE, wF = in.wF;
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = in.x;
    Signal* y = in.y;
    Signal* s = new Signal(Unsigned(1), unit->getInPort(2).disconnectAndGetOldNet(), "selSig", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(3).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* nX = getExceptions(x, en, true, false).nan;
    Signal* nY = getExceptions(y, en, true, false).nan;
    Signal* efx = opmath::magnitudeOf(x, wE, wF, "X");
    Signal* efy = opmath::magnitudeOf(y, wE, wF, "Y");
    Signal* sx = x->sign();
    Signal* sy = y->sign();
    Signal* r = nullptr;
    if (m_magnitude) {
        Signal* eq = compareEQ(efx, efy, en, "efxEQefy");
        Signal* maxSelX = opmath::magnitudeMaxSelectsX(compareGT(efx, efy, en, "efxGTefy"), eq, sx, en, "selXMax");
        Signal* minSelX = opmath::magnitudeMinSelectsX(compareGT(efy, efx, en, "efyGTefx"), eq, sx, en, "selXMin");
        r = mux(y, x, mux(minSelX, maxSelX, s, en, "selX"), en, "r");
    } else {
        Signal* selX = opmath::ranksAbove(sx, sy, compareGT(efx, efy, en, "efxGTefy"), en);
        r = mux(mux(x, y, s, en, "d0Mux"), mux(y, x, s, en, "d1Mux"), selX, en, "r");
    }
    const opmath::NaNRule out = opmath::minMaxNaNRule(model, base, wE, wF, r, x, nX, y, nY, en);
    opmath::driveOutput(unit, 0, out.result, "R");
    return true;
}
