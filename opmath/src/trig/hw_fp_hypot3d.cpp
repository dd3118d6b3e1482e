// The hypotenuse of three values.
#include "opmath/trig/hw_fp_hypot3d.h"

#include "framework/check.h"
#include "framework/hard_fp.h"
#include "trig/hypot_datapath.h"

namespace {

// Computes sqrt(x^2 + y^2 + z^2). Function sums the squares in wide MPFR numbers and rounds the
// root to the output; decompose requires three inputs of one format and picks between a path on
// hard floating-point cells and a table-based one. statedErrorUlps asks the same question of the
// unit, so its bound belongs to the path decompose takes.
constexpr const char* kSourceFile = "opmath/hw_fp_hypot3d";
constexpr mpfr_prec_t kWorking = 1000;

}  // namespace

DMFUniqueId DMFloatHypot3d::m_classId;

TabGenParams DMFloatHypot3d::getTableParams(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

void DMFloatHypot3d::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // An infinity gives +infinity, even next to a NaN, as for two values.
    for (const NumValue& v : in)
        if (mpfr_inf_p(v.mpfr())) {
            mpfr_set_inf(result.mpfr(), 1);
            out.push_back(std::move(result));
            return;
        }
    simulation::MPFR sum(kWorking), square(kWorking);
    // Starting from +0 keeps the sum +0 for three zeros of either sign, as (-0)^2 is +0.
    mpfr_set_zero(sum, 1);
    for (int i = 0; i < 3; ++i) {
        mpfr_set(square, in[static_cast<std::size_t>(i)].mpfr(), MPFR_RNDN);
        mpfr_sqr(square, square, MPFR_RNDN);
        mpfr_add(sum, sum, square, MPFR_RNDN);
    }
    // The steps before this round to nearest at 1000 bits; only the root takes the caller's mode
    // and the output's precision. For 3, 4 and 12 the sum is 9 + 16 + 144 = 169 and the root 13.
    mpfr_sqrt(result.mpfr(), sum, roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatHypot3d::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const CFuncUnit::Port& portY = unit->getInPort(1);
    const CFuncUnit::Port& portZ = unit->getInPort(2);
    if (!portX.isIEEE() || !portY.isIEEE() || !portZ.isIEEE()) OPMATH_FAIL("DMFloatHypot3d: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatHypot3d");
    m_wE = static_cast<unsigned>(portX.getWE());
    m_wF = static_cast<unsigned>(portX.getWF());
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF && portZ.getWE() == wE && portZ.getWF() == wF,
                   "portY.getWE() == m_wE && portY.getWF() == m_wF && portZ.getWE() == m_wE && portZ.getWF() == m_wF",
                   nullptr);
    const bool hard = opmath::hardFloatingPointCells(unit);
    const opmath::hypot::Inputs in = opmath::hypot::openInputs(unit, 3);
    // The hard path takes no table parameters.
    opmath::hypot::drive(in, hard ? opmath::hypot::hardPath(in) : opmath::hypot::softPath(in, getTableParams(wF)));
    return true;
}

double DMFloatHypot3d::statedErrorUlps(CMathFunc* unit, int) const {
    return opmath::hardFloatingPointCells(unit) ? 2.5 : 2.0;
}
