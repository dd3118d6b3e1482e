// The minimum or maximum chosen at run time.
#include "opmath/fparith/hw_fp_fused_minmax.h"

#include <cmath>

#include <unitcore/signalops.h>

#include "fparith/fp_ordering.h"
#include "fparith/ieee_inputs.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Returns the smaller or larger of two operands, by value or by magnitude, with a control input
// choosing the direction while the circuit runs. The value or magnitude order, by contrast, is
// fixed at construction, so decompose builds only one of the two selections. Either way it first
// picks a word by sign and magnitude, and the NaN rule then corrects that pick.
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
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatFusedMinMax", kSourceFile, m_wE, m_wF);
    Signal *x = in.x, *y = in.y;
    Signal* s = opmath::takeControl(unit, 2, 1, "selSig");
    Signal* en = in.take(unit, 3, Boolean(), "enableSignal");
    const opmath::MinMaxOperands o = opmath::minMaxOperands(in, en);
    Signal *efx = o.efx, *efy = o.efy, *sx = o.sx, *sy = o.sy;
    Signal* r = nullptr;
    if (m_magnitude) {
        // Equal magnitudes leave both strict comparisons at 0, so eq and the sign of x are needed
        // to settle ties such as -2 against 2.
        Signal* eq = compareEQ(efx, efy, en, "efxEQefy");
        Signal* maxSelX = opmath::magnitudeMaxSelectsX(compareGT(efx, efy, en, "efxGTefy"), eq, sx, en, "selXMax");
        Signal* minSelX = opmath::magnitudeMinSelectsX(compareGT(efy, efx, en, "efyGTefx"), eq, sx, en, "selXMin");
        r = mux(y, x, mux(minSelX, maxSelX, s, en, "selX"), en, "r");
    } else {
        Signal* selX = opmath::ranksAbove(sx, sy, compareGT(efx, efy, en, "efxGTefy"), en);
        // selX says that x ranks above y, and s then chooses which side wins: for x = 3 and y = 2,
        // s = 1 gives x and s = 0 gives y.
        r = mux(mux(x, y, s, en, "d0Mux"), mux(y, x, s, en, "d1Mux"), selX, en, "r");
    }
    // The ordering above does not look at the NaN flags, so r is provisional until this step.
    const opmath::NaNRule out = opmath::minMaxNaNRule(in.model, in.base, in.wE, in.wF, r, x, o.nX, y, o.nY, en);
    opmath::driveOutput(unit, 0, out.result, "R");
    return true;
}
