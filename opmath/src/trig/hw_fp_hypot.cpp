// The hypotenuse of two values.
#include "opmath/trig/hw_fp_hypot.h"

#include "framework/check.h"
#include "trig/hypot_datapath.h"

namespace {

// Computes sqrt(x^2 + y^2), as an MPFR reference value in Function and as a circuit in decompose.
// The circuit is built in three steps: open both inputs, feed them to the table-based path, and
// drive the output with its result.
constexpr const char* kSourceFile = "opmath/hw_fp_hypot";

}  // namespace

DMFUniqueId DMFloatHypot::m_classId;

TabGenParams DMFloatHypot::getTableParams(int wF) { return opmath::selectGuardedTableParams(wF, 1); }

void DMFloatHypot::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                            std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // An infinity in either input gives +infinity, even if the other is NaN.
    mpfr_hypot(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatHypot::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const CFuncUnit::Port& portY = unit->getInPort(1);
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL("DMFloatHypot: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatHypot");
    m_wE = static_cast<unsigned>(portX.getWE());
    m_wF = static_cast<unsigned>(portX.getWF());
    // One pair of widths serves both inputs, so y must match the format read from x.
    OPMATH_REQUIRE(portY.getWE() == static_cast<int>(m_wE) && portY.getWF() == static_cast<int>(m_wF),
                   "portY.getWE() == m_wE && portY.getWF() == m_wF", nullptr);
    const opmath::hypot::Inputs in = opmath::hypot::openInputs(unit, 2);
    opmath::hypot::drive(in, opmath::hypot::softPath(in, getTableParams(in.wF)));
    return true;
}
