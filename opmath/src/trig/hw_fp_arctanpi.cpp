// arctan(x)/pi.
#include "opmath/trig/hw_fp_arctanpi.h"

#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Builds arctan(x)/pi by handing the fpArctanX builder and the signal names to the shared
// decomposeOverPi, with mpfr_atanpi as the reference model.
constexpr const char* kSourceFile = "opmath/hw_fp_arctanpi";

}  // namespace

DMFUniqueId DMFloatArcTanPi::m_classId;

opmath::Accuracy DMFloatArcTanPi::accuracy(int) { return {3.0}; }

void DMFloatArcTanPi::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                               std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::referenceOverPi(mpfr_atanpi, out, in, precisions, roundings);
}

bool DMFloatArcTanPi::decompose(CMathFunc* unit) {
    // The format is checked before anything is built, and only IEEE inputs pass.
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatArcTanPi: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcTanPi");
    const auto widths = opmath::invtrig::decomposeOverPi(unit, {fpArctanX, "atanX", "rAtanPi", "arctanR"});
    // The pair holds the exponent width first, then the fraction width.
    m_wE = static_cast<unsigned>(widths.first);
    m_wF = static_cast<unsigned>(widths.second);
    return true;
}
