// cot(pi x).
#include "opmath/trig/hw_fp_cotpix.h"

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"
#include "trig/trig_pi.h"

namespace {

// Builds cot(pi x) as cos(pi x) / sin(pi x) from the two sibling builders and a divider, so poles
// and zeros come out of the division without select logic. Function models the same convention,
// setting the results at integers and half-integers itself and leaving the rest to mpfr_cot.
constexpr const char* kSourceFile = "opmath/hw_fp_cotpix";
constexpr mpfr_prec_t kPiTimesXPrecision = 2000;

}  // namespace

DMFUniqueId DMFloatCotPiX::m_classId;

opmath::Accuracy DMFloatCotPiX::accuracy(int) { return {3.8}; }

void DMFloatCotPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    const auto exact = [](mpfr_ptr r, mpfr_srcptr x, const opmath::trigpi::HalfLattice& at) {
        // The zero of sin(pi x) has the sign of x, and cos(pi x) is +-1 by parity: x = 1 gives
        // -1/+0 = -inf, x = -1 gives -1/-0 = +inf.
        if (at.integer)
            mpfr_set_inf(r, (mpfr_signbit(x) != 0) != at.oddFloor ? -1 : 1);
        else if (at.half)  // +0 over sin(pi x), whose sign is the parity of floor(x)
            mpfr_set_zero(r, at.oddFloor ? -1 : 1);
        // True means r already holds the exact result.
        return at.integer || at.half;
    };
    opmath::trigpi::appendOfPiTimes(out, in[0].mpfr(), precisions[0], roundings[0], kPiTimesXPrecision, mpfr_cot,
                                    exact);
}

bool DMFloatCotPiX::decompose(CMathFunc* unit) {
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatCotPiX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatCotPiX");
    const std::string& base = unit->GetName();
    CFuncUnit::Port& portX = unit->getInPort(0);
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);

    // cos(pi x) / sin(pi x): the poles are the divider's division by a
    // zero of x's sign, the zeros its zero numerator.
    Signal* spix = fpSinPiX(x, en, "spix");
    Signal* cpix = fpCosPiX(x, en, "cpix");
    // At x = 1.5 this divides +0 by -1 and gives -0, matching the odd floor in the reference.
    Signal* tpix = fpDiv(cpix, spix, en, "tpix", false);
    opmath::driveOutput(unit, 0, tpix, "r")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return true;
}
