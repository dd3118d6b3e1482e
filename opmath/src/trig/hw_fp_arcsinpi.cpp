// arcsin(x)/pi.
#include "opmath/trig/hw_fp_arcsinpi.h"

#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/inverse_trig.h"

namespace {

// Builds arcsin(x)/pi by handing the fpArcsinX builder and the signal names to the shared
// decomposeOverPi, with mpfr_asinpi as the reference model.
constexpr const char* kSourceFile = "opmath/hw_fp_arcsinpi";

}  // namespace

DMFUniqueId DMFloatArcSinPi::m_classId;

opmath::Accuracy DMFloatArcSinPi::accuracy(int) { return {3.1}; }

void DMFloatArcSinPi::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                               std::vector<mpfr_rnd_t> roundings) {
    opmath::invtrig::referenceOverPi(mpfr_asinpi, out, in, precisions, roundings);
}

bool DMFloatArcSinPi::decompose(CMathFunc* unit) {
    // Only IEEE inputs pass here, although DMFloatArcSinX itself also takes FPLib ones.
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatArcSinPi: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatArcSinPi");
    const auto widths = opmath::invtrig::decomposeOverPi(unit, {fpArcsinX, "asinX", "rAsinPi", "arcsinR"});
    // The pair holds the exponent width first, then the fraction width.
    m_wE = static_cast<unsigned>(widths.first);
    m_wF = static_cast<unsigned>(widths.second);
    return true;
}
