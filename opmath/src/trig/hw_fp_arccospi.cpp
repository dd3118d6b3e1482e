// arccos(x)/pi.
#include "opmath/trig/hw_fp_arccospi.h"

#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Gives arccos(x)/pi by handing the arccosine builder fpArccosX to the decomposition shared by
// functions of this kind. The reference calls mpfr_acospi directly instead of dividing an
// arccosine by pi.
constexpr const char* kSourceFile = "opmath/hw_fp_arccospi";

}  // namespace

DMFUniqueId DMFloatArcCosPi::m_classId;

opmath::Accuracy DMFloatArcCosPi::accuracy(int) { return {5.3}; }

void DMFloatArcCosPi::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                               std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::referenceOverPi(mpfr_acospi, out, in, precisions, roundings);
}

bool DMFloatArcCosPi::decompose(CMathFunc* unit) {
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatArcCosPi: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcCosPi");
    const auto widths = opmath::invtrig::decomposeOverPi(unit, {fpArccosX, "acosX", "rAcosPi", "arccospiR"});
    // The widths found during the decomposition replace the members' earlier values.
    m_wE = static_cast<unsigned>(widths.first);
    m_wF = static_cast<unsigned>(widths.second);
    return true;
}
