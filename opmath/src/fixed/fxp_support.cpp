// Helpers of the fixed-point generators.
#include "fixed/fxp_support.h"

#include <algorithm>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/check.h"

namespace opmath {
namespace fixed {

// Turns MPFR values into the integers that constants and tables are made of, chooses formats for
// integer constants, and builds the signal logic that fits a value onto a narrower format.
// Rounding onto a format runs in a fixed order: roundedOnto adds half a unit, saturatedOnto cuts
// the sum to the grid, and beyondRange tells it where the cut value must give way to a limit. The
// last functions take a unit's ports over as signals at the start of a decomposition.
void roundToGrid(mpfr_ptr v, int fraction) {
    mpfr_mul_2si(v, v, fraction, MPFR_RNDN);
    mpfr_rint(v, v, MPFR_RNDN);
    mpfr_mul_2si(v, v, -fraction, MPFR_RNDN);
}

namespace {

// The copy has v's own precision, so the scaling is exact and the conversion to an integer is the
// one rounding step.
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

// n must not be negative, as it is cast to an unsigned bit index; n = 0 gives 1, and 0 from
// allOnes.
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
    // A type with fraction bits is refused even when v is in range, since v is a plain integer
    // here. An unsigned 4-bit type takes 0 to 15, and 16 gets a signed format of at least 5 bits.
    if (type->fraction() == 0 && w < 62 && v >= lo && v <= hi) return type;
    return integerHolding(v, true, w + 1);
}

Signal* coveringConstantProduct(Signal* x, mpfr_srcptr c, int n, Signal* en, const std::string& name) {
    const FixedPoint* fx = x->fxp();
    // Enough precision for c times a value of up to w significant bits, so the product below is
    // exact. c must not be zero: mpfr_get_exp has no meaning for a zero.
    simulation::MPFR largest(mpfr_get_prec(c) + fx->width() + 2);
    // The largest magnitude of x: 2^(w-1) ulps signed, 2^w - 1 unsigned.
    mpfr_set_z_2exp(largest, fx->sign() ? power2(fx->width() - 1) : allOnes(fx->width()), -fx->fraction(), MPFR_RNDN);
    mpfr_mul(largest, largest, c, MPFR_RNDU);
    mpfr_abs(largest, largest, MPFR_RNDN);
    // The layer's integer bits, and those the largest magnitude needs.
    simulation::MPFR ceiling(mpfr_get_prec(largest));
    mpfr_ceil(ceiling, largest);
    simulation::MPZ ceilingBits;
    mpfr_get_z(ceilingBits, ceiling, MPFR_RNDN);
    const int layerBits = static_cast<int>(simulation::bitsForValue(ceilingBits));
    const int topBits = static_cast<int>(mpfr_get_exp(largest));
    // For a largest magnitude of 0.2 = 0.8 x 2^-2 the ceiling 1 counts one bit while the exponent
    // is -2, so extra is 3. The product is then made three bits wider and loses three top bits
    // that carry no magnitude.
    const int extra = layerBits - topBits;
    if (extra <= 0) return fxpCstMult(x, c, n, en, name, 0, -1);
    Signal* wide = fxpCstMult(x, c, n + extra, en, name + "Wide", 0, -1);
    return rangeS(wide, FixedPoint::get(n, wide->fxp()->fraction(), wide->fxp()->sign()), name);
}

Signal* beyondRange(Signal* v, const FixedPoint* type, Signal* en, const std::string& name) {
    // The weights from the type's sign bit (signed) or the first one above
    // it (unsigned) up to v's top: all zero, or all v's sign, when v fits.
    const int from = type->width() - type->fraction() - (type->sign() ? 1 : 0), top = msbIdx(v);
    if (top < from) return zero(v->model(), v->basename());
    Signal* bits = rangeS(v, fxp(top - from + 1, -from), name + "Bits");
    if (!type->sign() || !v->fxp()->sign()) return OrR(bits, en, name);
    // One bit is left, v's own sign at the place of the type's sign, and it cannot disagree with
    // itself.
    if (top == from) return zero(v->model(), v->basename());
    return inv(Or(AndR(bits, en), NOrR(bits, en), en), en, name);
}

Signal* largestOf(CModel* model, const FixedPoint* type, const std::string& name, const std::string& base) {
    return constant(model, type, allOnes(type->width() - (type->sign() ? 1 : 0)), name, base);
}

Signal* smallestOf(CModel* model, const FixedPoint* type, const std::string& name, const std::string& base) {
    return constant(model, type, type->sign() ? power2(type->width() - 1) : simulation::MPZ(), name, base);
}

// For a signed type of 8 bits with 4 fraction bits, 9 becomes 7.9375 and -9 becomes -8. An
// unsigned v needs no lower limit, so the sign mux is built for a signed v alone.
Signal* saturatedOnto(Signal* v, const FixedPoint* type, Signal* en, const std::string& name) {
    Signal* cut = rangeS(v, type, name);
    if (msbIdx(v) < type->width() - type->fraction() - (type->sign() ? 1 : 0)) return cut;
    Signal* beyond = beyondRange(v, type, en, name + "Overflow");
    CModel* model = v->model();
    const std::string& base = v->basename();
    Signal* limit = largestOf(model, type, name + "Largest", base);
    if (v->fxp()->sign()) limit = mux(limit, smallestOf(model, type, name + "Smallest", base), msbU(v), en);
    return mux(cut, limit, beyond, en, name + "Saturated");
}

Signal* roundedOnto(Signal* v, const FixedPoint* type, Signal* en, const std::string& name) {
    const int f = type->fraction();
    // Adding 2^-(f+1) and then cutting rounds half up: with f = 0, 2.5 gives 3 and -2.5 gives -2.
    // The addition must come before the saturation, which then also catches a carry past the top.
    if (v->fxp()->fraction() > f)
        v = add(v, constant(v->model(), fxp(1, f + 1), 1, name + "HalfUlp", v->basename()), en, name + "Rounded");
    return saturatedOnto(v, type, en, name);
}

FixedPoint portFormat(const CFuncUnit::Port& port) {
    const auto* fixed = dynamic_cast<const FixedPoint*>(port.getType());
    OPMATH_REQUIRE_IN("opmath/fxp_support", fixed != nullptr, "port.isFixedPoint()",
                      "fixed-point generator: the port has no fixed-point format");
    return *fixed;
}

// Disconnects the port and builds the signal on its former net, so take each port once and make
// checks that may refuse the unit beforehand.
Signal* takeInput(CMathFunc* unit, int port, const Type* format, const std::string& name) {
    return new Signal(format, unit->getInPort(port).disconnectAndGetOldNet(), name, unit->GetName());
}

// Relies on the decomposition's countInputs counting the enable as the last input.
Signal* takeEnable(CMathFunc* unit) {
    return takeInput(unit, unit->getDecompose()->countInputs() - 1, Boolean(), "enableSignal");
}

}  // namespace fixed
}  // namespace opmath
