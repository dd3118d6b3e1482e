// Helpers of the fixed-point generators.
#include "fixed/fxp_support.h"

#include <algorithm>

#include <unitcore/model.h>

#include "framework/check.h"

namespace opmath {
namespace fixed {

void roundToGrid(mpfr_ptr v, int fraction) {
    mpfr_mul_2si(v, v, fraction, MPFR_RNDN);
    mpfr_rint(v, v, MPFR_RNDN);
    mpfr_mul_2si(v, v, -fraction, MPFR_RNDN);
}

namespace {

simulation::MPZ scaled(mpfr_srcptr v, int scale, mpfr_rnd_t rounding) {
    simulation::MPFR t(mpfr_get_prec(v));
    mpfr_mul_2si(t, v, scale, MPFR_RNDN);  // exact
    simulation::MPZ out;
    mpfr_get_z(out, t, rounding);
    return out;
}

}  // namespace

simulation::MPZ roundScaled(mpfr_srcptr v, int scale) { return scaled(v, scale, MPFR_RNDN); }

simulation::MPZ floorScaled(mpfr_srcptr v, int scale) { return scaled(v, scale, MPFR_RNDD); }

simulation::MPZ power2(int n) {
    simulation::MPZ out;
    mpz_setbit(out, static_cast<mp_bitcnt_t>(n));
    return out;
}

simulation::MPZ allOnes(int n) {
    simulation::MPZ out = power2(n);
    mpz_sub_ui(out, out, 1);
    return out;
}

const FixedPoint* integerHolding(SINT v, bool isSigned, int atLeast) {
    const int bits = static_cast<int>(simulation::bitsForValue(v < 0 ? -v : v)) + 1;
    return FixedPoint::get(std::max(bits, atLeast), 0, isSigned);
}

const FixedPoint* fitting(const FixedPoint* type, SINT v) {
    const int w = type->width();
    const SINT lo = type->sign() ? -(SINT{1} << (w - 1)) : 0;
    const SINT hi = type->sign() ? (SINT{1} << (w - 1)) - 1 : (SINT{1} << w) - 1;
    if (type->fraction() == 0 && w < 62 && v >= lo && v <= hi) return type;
    return integerHolding(v, true, w + 1);
}

FixedPoint portFormat(const CFuncUnit::Port& port) {
    const auto* fixed = dynamic_cast<const FixedPoint*>(port.getType());
    OPMATH_REQUIRE_IN("opmath/fxp_support", fixed != nullptr, "port.isFixedPoint()",
                      "fixed-point generator: the port has no fixed-point format");
    return *fixed;
}

Signal* takeInput(CMathFunc* unit, int port, const Type* format, const std::string& name) {
    return new Signal(format, unit->getInPort(port).disconnectAndGetOldNet(), name, unit->GetName());
}

Signal* takeEnable(CMathFunc* unit) {
    return takeInput(unit, unit->getDecompose()->countInputs() - 1, Boolean(), "enableSignal");
}

}  // namespace fixed
}  // namespace opmath
