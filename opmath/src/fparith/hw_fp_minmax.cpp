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

// Takes the same two flags as decompose, so a change to what either flag means has to be made in
// both.
void DMFloatMinMax::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    NumValue r(precisions[0]);
    opmath::minMaxReference(r.mpfr(), in[0].mpfr(), in[1].mpfr(), m_max, m_magnitude, roundings[0]);
    out.push_back(std::move(r));
}

bool DMFloatMinMax::decompose(CMathFunc* unit) {
    const opmath::IEEEPair in = opmath::takeIEEEPair(unit, "DMFloatMinMax", kSourceFile, m_wE, m_wF);
    Signal *x = in.x, *y = in.y;
    Signal* en = in.take(unit, 2, Boolean(), "enableSignal");
    // From here on the operands are compared as magnitudes efx and efy with separate signs sx and
    // sy.
    const opmath::MinMaxOperands o = opmath::minMaxOperands(in, en);
    Signal *efx = o.efx, *efy = o.efy, *sx = o.sx, *sy = o.sy;
    Signal* r = nullptr;
    if (m_magnitude) {
        // Equal magnitudes can still differ in sign, as 3 and -3 do, so the tie needs its own
        // signal, with sx to settle it.
        Signal* eq = compareEQ(efx, efy, en, "efxEQefy");
        // The minimum compares the other way round, so selX means "take x" in both cases and one
        // mux serves them.
        Signal* selX = m_max ? opmath::magnitudeMaxSelectsX(compareGT(efx, efy, en, "efxGTefy"), eq, sx, en, "selX")
                             : opmath::magnitudeMinSelectsX(compareGT(efy, efx, en, "efyGTefx"), eq, sx, en, "selX");
        r = mux(y, x, selX, en, "r");
    } else {
        // One ordering signal covers both operations: the maximum takes x when selX is set, and
        // the minimum swaps the mux inputs.
        Signal* selX = opmath::ranksAbove(sx, sy, compareGT(efx, efy, en, "efxGTefy"), en);
        r = m_max ? mux(y, x, selX, en, "r") : mux(x, y, selX, en, "r");
    }
    // r was chosen without regard to NaN, so this step must come last, before the output is
    // driven.
    const opmath::NaNRule out = opmath::minMaxNaNRule(in.model, in.base, in.wE, in.wF, r, x, o.nX, y, o.nY, en);
    opmath::driveOutput(unit, 0, out.result, "R")->SetUnsignedInput(CBitSelect::I_A, true);
    return true;
}
