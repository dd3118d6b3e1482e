// tan(x).
#include "opmath/trig/hw_fp_tanx.h"

#include "framework/check.h"
#include "trig/sincos_datapath.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_tanx";

}  // namespace

DMFUniqueId DMFloatTanX::m_classId;

opmath::Accuracy DMFloatTanX::accuracy(int) { return {3}; }

TabGenParams DMFloatTanX::getTableParams(int wF) { return opmath::selectTableParams(opmath::TableSelector::B, wF); }

// The reference is MPFR's tangent, rounded once to the precision and in the mode given for output
// 0. The value is appended, so results already in out stay in place.
void DMFloatTanX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_tan(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatTanX::decompose(CMathFunc* unit) {
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatTanX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatTanX");
    const CFuncUnit::Port& portX = unit->getInPort(0);
    // The shared sine and cosine datapath builds the quotient. This class supplies the table
    // parameters for the port's wF and keeps the widths that come back.
    const auto widths = opmath::sincos::decomposeQuotient(unit, false, getTableParams(portX.getWF()));
    m_wE = static_cast<unsigned>(widths.first);
    m_wF = static_cast<unsigned>(widths.second);
    return true;
}
