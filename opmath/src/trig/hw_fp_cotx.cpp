// cot(x).
#include "opmath/trig/hw_fp_cotx.h"

#include "framework/check.h"
#include "trig/sincos_datapath.h"

namespace {

// Gives cot(x) in two forms: a reference value from MPFR, and a circuit that the shared
// sine-cosine code builds as a quotient. decompose checks the input format and the fraction width
// first, then records the widths that the shared code returns.
constexpr const char* kSourceFile = "opmath/hw_fp_cotx";

}  // namespace

DMFUniqueId DMFloatCotX::m_classId;

opmath::Accuracy DMFloatCotX::accuracy(int) { return {3}; }

TabGenParams DMFloatCotX::getTableParams(int wF) { return opmath::selectTableParams(opmath::TableSelector::B, wF); }

void DMFloatCotX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // Rounded once, straight to the output's precision; a zero gives an infinity of its sign, an
    // infinity gives NaN.
    mpfr_cot(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFloatCotX::decompose(CMathFunc* unit) {
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatCotX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatCotX");
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const auto widths = opmath::sincos::decomposeQuotient(unit, true, getTableParams(portX.getWF()));
    m_wE = static_cast<unsigned>(widths.first);
    m_wF = static_cast<unsigned>(widths.second);
    return true;
}
