// The minimum or maximum fixed at construction.
#include "opmath/fparith/hw_fp_minmax.h"

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_minmax";

}  // namespace

DMFUniqueId DMFloatMinMax::m_classId;

DMFloatMinMax::DMFloatMinMax(unsigned wE, unsigned wF, bool max, bool magnitude)
    : m_wE(wE), m_wF(wF), m_max(max), m_magnitude(magnitude) {}

void DMFloatMinMax::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    NumValue r(precisions[0]);
    opmath::minMaxReference(r.mpfr(), in[0].mpfr(), in[1].mpfr(), m_max, m_magnitude, roundings[0]);
    out.push_back(std::move(r));
}

bool DMFloatMinMax::decompose(CMathFunc* unit) {
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatMinMax", kSourceFile);
    const int wE = in.wE, wF = in.wF;
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = in.x;
    Signal* y = in.y;
    Signal* en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* nX = getExceptions(x, en, true, false).nan;
    Signal* nY = getExceptions(y, en, true, false).nan;
    Signal* efx = opmath::magnitudeOf(x, wE, wF, "X");
    Signal* efy = opmath::magnitudeOf(y, wE, wF, "Y");
    Signal* sx = x->sign();
    Signal* sy = y->sign();
    Signal* r = nullptr;
    if (m_magnitude) {
        Signal* eq = compareEQ(efx, efy, en, "efxEQefy");
        Signal* selX = m_max ? opmath::magnitudeMaxSelectsX(compareGT(efx, efy, en, "efxGTefy"), eq, sx, en, "selX")
                             : opmath::magnitudeMinSelectsX(compareGT(efy, efx, en, "efyGTefx"), eq, sx, en, "selX");
        r = mux(y, x, selX, en, "r");
    } else {
        Signal* selX = opmath::ranksAbove(sx, sy, compareGT(efx, efy, en, "efxGTefy"), en);
        r = m_max ? mux(y, x, selX, en, "r") : mux(x, y, selX, en, "r");
    }
    const opmath::NaNRule out = opmath::minMaxNaNRule(model, base, wE, wF, r, x, nX, y, nY, en);
    opmath::driveOutput(unit, 0, out.result, "R")->SetUnsignedInput(CBitSelect::I_A, true);
    return true;
}
