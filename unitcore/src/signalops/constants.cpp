// Constants: raw patterns, rounded fixed-point values and the constants of
// pi and the CORDIC angles, each exact to its last bit.
#include <functional>

#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace {

// The integer nearest to v * 2^-e, ties away from zero.
void roundTiesAway(mpz_ptr out, mpfr_srcptr v, int e) {
    UNITCORE_CHECK(mpfr_number_p(v), "a constant must be a finite number");
    if (mpfr_zero_p(v)) {
        mpz_set_ui(out, 0);
        return;
    }
    simulation::MPZ mantissa;
    // v * 2^-e = mantissa * 2^shift exactly.
    const long shift = static_cast<long>(mpfr_get_z_2exp(mantissa, v)) - e;
    if (shift >= 0) {
        mpz_mul_2exp(out, mantissa, static_cast<mp_bitcnt_t>(shift));
        return;
    }
    const bool negative = mpz_sgn(mantissa.value) < 0;
    mpz_abs(mantissa, mantissa);
    const auto drop = static_cast<mp_bitcnt_t>(-shift);
    simulation::MPZ half;
    mpz_setbit(half, drop - 1);
    mpz_add(mantissa, mantissa, half);
    mpz_fdiv_q_2exp(out, mantissa, drop);
    if (negative) mpz_neg(out, out);
}

// The bits of v in two's complement when negative, at least one.
int patternBits(mpz_srcptr v) {
    if (mpz_sgn(v) >= 0) return static_cast<int>(mpz_sizeinbase(v, 2));
    simulation::MPZ magnitude;
    mpz_com(magnitude, v);  // -1 - v
    return (mpz_sgn(magnitude.value) == 0 ? 0 : static_cast<int>(mpz_sizeinbase(magnitude, 2))) + 1;
}

// The integer v with `fraction` fraction bits, in the fewest bits.
Signal* minimalConstant(OpBuilder& op, mpz_srcptr v, int fraction) {
    const FixedPoint* type = FixedPoint::get(patternBits(v), fraction, mpz_sgn(v) < 0);
    return op.result(type, op.constant(type, v, ""));
}

// The integer nearest (ties away) to f * 2^-e, where evaluate(y, p, rnd)
// sets y to f at precision p rounded toward rnd: refined until the bounds
// of both directions round alike.
void roundedFunction(mpz_ptr out, int e, const std::function<void(mpfr_ptr, mpfr_rnd_t)>& evaluate) {
    simulation::MPZ other;
    for (mpfr_prec_t precision = 64 + (e < 0 ? -e : e);; precision *= 2) {
        simulation::MPFR low(precision), high(precision);
        evaluate(low, MPFR_RNDD);
        evaluate(high, MPFR_RNDU);
        roundTiesAway(out, low, e);
        roundTiesAway(other, high, e);
        if (mpz_cmp(out, other) == 0) return;
    }
}

// pi truncated to n significant bits, as the integer of its n bits.
void piBits(mpz_ptr out, int n) {
    UNITCORE_CHECK(n >= 1, "constantPi: at least one bit");
    simulation::MPFR pi(n);
    mpfr_const_pi(pi, MPFR_RNDZ);  // correctly rounded, so exactly the leading n bits
    mpfr_mul_2si(pi, pi, n - 2, MPFR_RNDN);
    mpfr_get_z(out, pi, MPFR_RNDN);
}

Signal* piConstant(CModel* model, int n, int fraction, const char* opName, const std::string& name,
                   const std::string& base) {
    OpBuilder op(opName, name, model, base);
    simulation::MPZ bits;
    piBits(bits, n);
    const FixedPoint* type = FixedPoint::get(n, fraction, false);
    return op.result(type, op.constant(type, bits, ""));
}

}  // namespace

Signal* constant(CModel* model, const Type* type, SINT raw, const std::string& name, const std::string& base) {
    simulation::MPZ pattern;
    mpz_set_si(pattern, raw);
    return constant(model, type, pattern, name, base);
}

Signal* constant(CModel* model, const Type* type, const simulation::MPZ& raw, const std::string& name,
                 const std::string& base) {
    OpBuilder op("constant", name, model, base);
    UNITCORE_CHECK(type != nullptr, "constant: a constant needs a format");
    return op.result(type, op.constant(type, raw, ""));
}

Signal* zero(CModel* model, const std::string& base) { return constant(model, Unsigned(1), 0, "zero", base); }

Signal* one(CModel* model, const std::string& base) { return constant(model, Unsigned(1), 1, "one", base); }

Signal* constantFXP(CModel* model, mpfr_srcptr value, int e, const std::string& name, const std::string& base) {
    OpBuilder op("constantFXP", name, model, base);
    simulation::MPZ v;
    roundTiesAway(v, value, e);
    return minimalConstant(op, v, -e);
}

Signal* constantPi(CModel* model, int n, const std::string& name, const std::string& base) {
    return piConstant(model, n, n - 2, "constantPi", name, base);
}

Signal* constantPiO2(CModel* model, int n, const std::string& name, const std::string& base) {
    return piConstant(model, n, n - 1, "constantPiO2", name, base);
}

Signal* constantPiO4(CModel* model, int n, const std::string& name, const std::string& base) {
    return piConstant(model, n, n, "constantPiO4", name, base);
}

Signal* constantOOPi(CModel* model, int n, const std::string& name, const std::string& base) {
    OpBuilder op("constantOOPi", name, model, base);
    UNITCORE_CHECK(n >= 1, "constantOOPi: at least one bit");
    // 1/pi lies in [1/4, 1/2): its n leading bits are floor(2^(n+1) / pi).
    simulation::MPZ bits, other;
    for (mpfr_prec_t precision = n + 64;; precision *= 2) {
        simulation::MPFR piLow(precision), piHigh(precision), q(precision);
        mpfr_const_pi(piLow, MPFR_RNDD);
        mpfr_const_pi(piHigh, MPFR_RNDU);
        mpfr_ui_div(q, 1, piHigh, MPFR_RNDD);
        mpfr_mul_2si(q, q, n + 1, MPFR_RNDN);
        mpfr_get_z(bits, q, MPFR_RNDD);
        mpfr_ui_div(q, 1, piLow, MPFR_RNDU);
        mpfr_mul_2si(q, q, n + 1, MPFR_RNDN);
        mpfr_get_z(other, q, MPFR_RNDD);
        if (mpz_cmp(bits, other) == 0) break;
    }
    const FixedPoint* type = FixedPoint::get(n, n + 1, false);
    return op.result(type, op.constant(type, bits, ""));
}

Signal* constantAtan2ToMi(CModel* model, int k, int i, const std::string& name, const std::string& base) {
    OpBuilder op("constantAtan2ToMi", name, model, base);
    simulation::MPZ v;
    roundedFunction(v, -k, [i](mpfr_ptr y, mpfr_rnd_t rnd) {
        mpfr_set_ui_2exp(y, 1, -i, MPFR_RNDN);
        mpfr_atan(y, y, rnd);
    });
    return minimalConstant(op, v, k);
}

Signal* ulp(Signal* x, const std::string& name) {
    OpBuilder op("ulp", name, x, nullptr);
    const FixedPoint* type = FixedPoint::get(1, fixedView(x)->fraction(), false);
    simulation::MPZ oneBit;
    mpz_set_ui(oneBit, 1);
    return op.result(type, op.constant(type, oneBit, ""));
}
