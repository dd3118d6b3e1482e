#include "simulation/amath_fixedref.h"

#include <cmath>

#include "mpz_util.h"
#include "simulation/amath_floatref.h"
#include "simulation/amath_tempvars.h"
#include "simulation/amath_varfloat.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/amath_dataimpl";

constexpr mp_bitcnt_t kNoBit = ~static_cast<mp_bitcnt_t>(0);

// The limit of the field described by width (> 0 unsigned of width bits,
// < 0 signed of -width bits, 0 the empty field holding only 0).
void setFieldLimit(mpz_ptr out, bool upper, int width) {
  mpz_set_ui(out, 0);
  if (width == 0) return;
  if (width > 0) {
    if (upper) {
      mpz_setbit(out, static_cast<mp_bitcnt_t>(width));
      mpz_sub_ui(out, out, 1);
    }
    return;
  }
  const mp_bitcnt_t n = static_cast<mp_bitcnt_t>(-static_cast<long>(width) - 1);
  mpz_setbit(out, n);
  if (upper)
    mpz_sub_ui(out, out, 1);
  else
    mpz_neg(out, out);
}

// A machine float rounded to an integer, halves away from zero; infinities
// and NaN leave the value and report the saturation direction.
int setFromMachineFloat(mpz_ptr value, double x) {
  if (std::isnan(x)) return 1;
  if (std::isinf(x)) return x < 0 ? -1 : 1;
  mpz_set_d(value, std::round(x));
  return 0;
}

}  // namespace

void VariableRef::setError(int direction, int width) {
  if (m_io) setFieldLimit(m_io->value, direction >= 0, width);
}

FixedRef::FixedRef(const VarType* t) : VariableRef() {
  SIMULATION_REQUIRE(t->getImpl() == TR_MPZ, "vType->getImpl() == TR_MPZ", nullptr);
  m_value = m_own = tempVarStacks().fixedStack.takeTemporary()->value;
}

FixedRef::Array2D::Array2D(const VarType* t, unsigned rows, unsigned cols)
    : m_cols(cols), m_data(static_cast<std::size_t>(rows) * cols) {
  SIMULATION_REQUIRE(t->getImpl() == TR_MPZ, "vType->getImpl() == TR_MPZ", nullptr);
}

int FixedRef::setValue(const SingleRef& r) { return setFromMachineFloat(m_value, r.getRef()); }

int FixedRef::setValue(const DoubleRef& r) { return setFromMachineFloat(m_value, r.getRef()); }

int FixedRef::setValue(const VarFloatRef& r) {
  mpfr_srcptr v = r.getRef();
  mpfr_clear_erangeflag();
  if (!mpfr_number_p(v)) {
    mpz_set_ui(m_value, 0);
    mpfr_set_erangeflag();
    if (!mpfr_inf_p(v)) return 0;
    return mpfr_signbit(v) ? -1 : 1;
  }
  if (mpfr_zero_p(v)) {
    mpz_set_ui(m_value, 0);
    return 0;
  }
  // Ties to even, from the significand in place (mpfr_get_z reallocates).
  mpz_t m;
  long k = 0;
  detail::mpfrSignificandView(m, &k, v);
  if (k >= 0)
    mpz_mul_2exp(m_value, m, static_cast<mp_bitcnt_t>(k));
  else
    detail::roundShiftRightEven(m_value, m, static_cast<mp_bitcnt_t>(-k));
  if (mpfr_signbit(v)) mpz_neg(m_value, m_value);
  return 0;
}

void FixedRef::setDiv(const FixedRef& a, const FixedRef& b) {
  // GMP traps on a zero divisor, which would end the host.
  if (!SIMULATION_REQUIRE(mpz_sgn(b.m_value) != 0, "divisor != 0", nullptr)) return;
  mpz_fdiv_q(m_value, a.m_value, b.m_value);
}

void FixedRef::setScaleDouble(const FixedRef& a, double d) {
  if (!SIMULATION_REQUIRE(std::isfinite(d), "finite(d)", nullptr)) return;
  // d = m * 2^k with m an integer of at most 53 bits: the product is formed
  // exactly, so wide values keep every bit.
  int e = 0;
  const double f = std::frexp(d, &e);
  const long m = static_cast<long>(std::ldexp(f, 53));
  const long k = static_cast<long>(e) - 53;
  mpz_mul_si(m_value, a.m_value, m);
  if (k >= 0) {
    mpz_mul_2exp(m_value, m_value, static_cast<mp_bitcnt_t>(k));
    return;
  }
  // floor((|p| + 2^(-k-1)) / 2^-k) with the sign of p: ties away from zero.
  const int sign = mpz_sgn(m_value);
  mpz_abs(m_value, m_value);
  mpz_fdiv_q_2exp(m_value, m_value, static_cast<mp_bitcnt_t>(-k - 1));
  mpz_add_ui(m_value, m_value, 1);
  mpz_fdiv_q_2exp(m_value, m_value, 1);
  if (sign < 0) mpz_neg(m_value, m_value);
}

int FixedRef::saturate(int width) {
  const int sign = mpz_sgn(m_value);
  if (width == 0) {
    if (sign == 0) return 0;
    if (m_io) mpz_set_ui(m_io->value, 0);
    return sign;
  }
  if (sign >= 0) {
    const mp_bitcnt_t n =
        static_cast<mp_bitcnt_t>(width > 0 ? width : -static_cast<long>(width) - 1);
    if (mpz_scan1(m_value, n) == kNoBit) return 0;
    if (m_io) setFieldLimit(m_io->value, true, width);
    return 1;
  }
  if (width > 0) {
    if (m_io) mpz_set_ui(m_io->value, 0);
    return -1;
  }
  // Fits when every bit from n upward is a sign bit: v >= -2^n.
  const mp_bitcnt_t n = static_cast<mp_bitcnt_t>(-static_cast<long>(width) - 1);
  if (mpz_scan0(m_value, n) == kNoBit) return 0;
  if (m_io) setFieldLimit(m_io->value, false, width);
  return -1;
}

void FixedRef::push() { mpz_set(tempVarStacks().fixedStack.pushSlot()->value, m_value); }

int FixedRef::pop(bool discard) {
  MPZ* top = tempVarStacks().fixedStack.pop();
  if (!top) return -1;
  if (!discard) mpz_set(m_value, top->value);
  return 0;
}

int FixedRef::bindStack(int i) {
  MPZ* element = tempVarStacks().fixedStack.top(i);
  if (!element) return -1;
  m_value = element->value;
  return 0;
}

}  // namespace simulation
