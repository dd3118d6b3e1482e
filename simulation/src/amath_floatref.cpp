/*
 * Implements one reference class for float and double arithmetic, plus the conversions that are
 * specific to each. A reference works through m_value, which first points at its own temporary and
 * can later be aimed at an element of the temporaries stack for its type. read unpacks the pattern
 * held in m_io into that number, the set methods compute on machine numbers, and write packs the
 * result back. Until write is called, a computed result has not reached m_io.
 */
#include "simulation/amath_floatref.h"

#include <boost/math/special_functions/cbrt.hpp>
#include <boost/math/special_functions/expm1.hpp>
#include <boost/math/special_functions/hypot.hpp>
#include <boost/math/special_functions/log1p.hpp>
#include <boost/math/special_functions/round.hpp>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include "simulation/amath_tempvars.h"
#include "simulation/amath_varfloat.h"
#include "simulation/messages.h"

namespace simulation {

namespace {

const char kRestrictionSource[] = "simulation/amath_dataimpl";

// Boost.Math's own algorithms with their error reporting: with the default
// policy some functions forward to the C library, which raises nothing.
typedef boost::math::policies::policy<
    boost::math::policies::overflow_error<boost::math::policies::throw_on_error>>
    MathPolicy;

// Ties each number type to its bit-pattern class, its stack and its pi. The general form is left
// undefined, so using any type other than float or double fails to compile.
template <class T>
struct Kind;
template <>
struct Kind<float> {
  typedef IEEE_Single Pattern;
  static float get(const IEEE_Single& p) { return p.getFloat(); }
  static StackTempVar<float, SinglePool>& stack() { return tempVarStacks().singleStack; }
  static float pi() {
    // The constant is given as a bit pattern and copied with memcpy, because reading an integer
    // through a float pointer would break the aliasing rules.
    const std::uint32_t bits = 0x40490FDBu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};
template <>
struct Kind<double> {
  typedef IEEE_Double Pattern;
  static double get(const IEEE_Double& p) { return p.getDouble(); }
  static StackTempVar<double, DoublePool>& stack() { return tempVarStacks().doubleStack; }
  static double pi() {
    const std::uint64_t bits = 0x400921FB54442D18ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
};

}  // namespace

// Both pointers start at the same fresh temporary; bindStack later moves m_value alone. The check
// text is passed in because the template serves two representations.
template <class T>
IEEEFloatRef<T>::IEEEFloatRef(const VarType* t, TypeRepr repr, const char* conditionText) {
  SIMULATION_REQUIRE(t->getImpl() == repr, conditionText, nullptr);
  m_value = m_own = Kind<T>::stack().takeTemporary();
}

// Elements start at zero. rows is widened before the multiplication so that the product is not
// formed in 32-bit unsigned arithmetic.
template <class T>
IEEEFloatRef<T>::Array2D::Array2D(const VarType* t, unsigned rows, unsigned cols)
    : m_cols(cols), m_data(static_cast<std::size_t>(rows) * cols, T(0)) {
  if constexpr (std::is_same<T, float>::value)
    SIMULATION_REQUIRE(t->getImpl() == TR_SP, "vType->getImpl() == TR_SP", nullptr);
  else
    SIMULATION_REQUIRE(t->getImpl() == TR_DP, "vType->getImpl() == TR_DP", nullptr);
}

// Without an attached m_io this does nothing and the current number stands; write behaves the same
// way.
template <class T>
void IEEEFloatRef<T>::read() {
  if (m_io) *m_value = Kind<T>::get(typename Kind<T>::Pattern(*m_io));
}

template <class T>
void IEEEFloatRef<T>::write() {
  if (m_io) typename Kind<T>::Pattern(*m_value).Set(*m_io);
}

// Stores a copy on the stack for T, which references of the same type share, so pushes and pops
// have to be paired across all of them.
template <class T>
void IEEEFloatRef<T>::push() {
  *Kind<T>::stack().pushSlot() = *m_value;
}

// Returns -1 on an empty stack and leaves the value alone. With discard set, the top element is
// dropped without being copied.
template <class T>
int IEEEFloatRef<T>::pop(bool discard) {
  T* top = Kind<T>::stack().pop();
  if (!top) return -1;
  if (!discard) *m_value = *top;
  return 0;
}

// Aims m_value at stack element i, so later operations read and change that element in place. If
// there is no such element it returns -1 and the earlier binding stays.
template <class T>
int IEEEFloatRef<T>::bindStack(int i) {
  T* element = Kind<T>::stack().top(i);
  if (!element) return -1;
  m_value = element;
  return 0;
}

template <class T>
bool IEEEFloatRef<T>::isNaN() const {
  return std::isnan(*m_value);
}

template <class T>
bool IEEEFloatRef<T>::isInf() const {
  return std::isinf(*m_value);
}

template <class T>
int IEEEFloatRef<T>::getILogB() const {
  const T x = *m_value;
  // Zero, NaN and infinity get fixed answers here since the library's values for them vary by
  // platform. Ordinary values give the binary exponent: 8 gives 3 and 0.75 gives -1.
  if (x == 0 || std::isnan(x)) return INT_MIN;
  if (std::isinf(x)) return INT_MAX;
  return std::ilogb(x);
}

template <class T>
void IEEEFloatRef<T>::setNaN() {
  *m_value = std::numeric_limits<T>::quiet_NaN();
}

template <class T>
void IEEEFloatRef<T>::setInf(bool negative) {
  *m_value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
}

template <class T>
void IEEEFloatRef<T>::setPi() {
  *m_value = Kind<T>::pi();
}

// Multiplies in double, so for float the factor d keeps its full precision and the result is
// narrowed only at the end.
template <class T>
void IEEEFloatRef<T>::setScaleDouble(const IEEEFloatRef& a, double d) {
  *m_value = static_cast<T>(static_cast<double>(*a.m_value) * d);
}

// The remainder takes the sign of a: -5.5 and 2 give -1.5. A zero divisor gives NaN.
template <class T>
void IEEEFloatRef<T>::setMod(const IEEEFloatRef& a, const IEEEFloatRef& b) {
  *m_value = std::fmod(*a.m_value, *b.m_value);
}

// The sign is kept, so -2.75 gives -0.75; an infinite operand gives NaN.
template <class T>
void IEEEFloatRef<T>::setFrac(const IEEEFloatRef& a) {
  *m_value = std::fmod(*a.m_value, T(1));
}

template <class T>
void IEEEFloatRef<T>::setAbs(const IEEEFloatRef& a) {
  // The float branch negates only values below zero, so -0.0f keeps its sign bit, whereas fabs
  // clears it for double.
  if constexpr (std::is_same<T, float>::value)
    *m_value = *a.m_value < 0 ? -*a.m_value : *a.m_value;
  else
    *m_value = std::fabs(*a.m_value);
}

// Positive difference: 5 and 3 give 2, 3 and 5 give 0. NaN operands take the subtraction so that
// NaN propagates, and equal infinities give 0.
template <class T>
void IEEEFloatRef<T>::setDim(const IEEEFloatRef& a, const IEEEFloatRef& b) {
  const T x = *a.m_value;
  const T y = *b.m_value;
  *m_value = (x > y || std::isnan(x) || std::isnan(y)) ? x - y : T(0);
}

template <class T>
void IEEEFloatRef<T>::setLdExp(const IEEEFloatRef& a, int n) {
  *m_value = static_cast<T>(std::ldexp(static_cast<double>(*a.m_value), n));
}

template <class T>
int IEEEFloatRef<T>::setFracExp(const IEEEFloatRef& a) {
  int e = 0;
  *m_value = static_cast<T>(std::frexp(static_cast<double>(*a.m_value), &e));
  return e;
}

template <class T>
void IEEEFloatRef<T>::setSqrt(const IEEEFloatRef& a) {
  *m_value = std::sqrt(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setCbrt(const IEEEFloatRef& a) {
  *m_value = boost::math::cbrt(*a.m_value, MathPolicy());
}

template <class T>
void IEEEFloatRef<T>::setLog(const IEEEFloatRef& a) {
  *m_value = std::log(*a.m_value);
}

// A quotient of two rounded logarithms, so the last bits may differ from those of std::log2, even
// for powers of two.
template <class T>
void IEEEFloatRef<T>::setLog2(const IEEEFloatRef& a) {
  *m_value = std::log(*a.m_value) / std::log(T(2));
}

template <class T>
void IEEEFloatRef<T>::setLog10(const IEEEFloatRef& a) {
  *m_value = std::log10(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setLog1p(const IEEEFloatRef& a) {
  *m_value = static_cast<T>(boost::math::log1p(static_cast<double>(*a.m_value), MathPolicy()));
}

template <class T>
void IEEEFloatRef<T>::setExp(const IEEEFloatRef& a) {
  *m_value = std::exp(*a.m_value);
}

// Goes through the natural exponential with a rounded ln 2, so whole exponents need not give exact
// powers; setExp10 works the same way.
template <class T>
void IEEEFloatRef<T>::setExp2(const IEEEFloatRef& a) {
  *m_value = std::exp(std::log(T(2)) * *a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setExp10(const IEEEFloatRef& a) {
  *m_value = std::exp(std::log(T(10)) * *a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setExpm1(const IEEEFloatRef& a) {
  // The float form computes in double and raises overflow past FLT_MAX.
  *m_value = boost::math::expm1(*a.m_value, MathPolicy());
}

template <class T>
void IEEEFloatRef<T>::setSin(const IEEEFloatRef& a) {
  *m_value = std::sin(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setCos(const IEEEFloatRef& a) {
  *m_value = std::cos(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setTan(const IEEEFloatRef& a) {
  *m_value = std::tan(*a.m_value);
}

// A zero operand divides by a signed zero and gives an infinity of the same sign.
template <class T>
void IEEEFloatRef<T>::setCot(const IEEEFloatRef& a) {
  *m_value = T(1) / std::tan(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setASin(const IEEEFloatRef& a) {
  *m_value = std::asin(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setACos(const IEEEFloatRef& a) {
  *m_value = std::acos(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setATan(const IEEEFloatRef& a) {
  *m_value = std::atan(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setATan2(const IEEEFloatRef& a, const IEEEFloatRef& b) {
  *m_value = std::atan2(*a.m_value, *b.m_value);
}

template <class T>
void IEEEFloatRef<T>::setPow(const IEEEFloatRef& a, const IEEEFloatRef& b) {
  *m_value = std::pow(*a.m_value, *b.m_value);
}

template <class T>
void IEEEFloatRef<T>::setHypot(const IEEEFloatRef& a, const IEEEFloatRef& b) {
  // MathPolicy reports overflow by throwing; it is caught here, so callers get infinity, whereas
  // in setExpm1 the exception passes through.
  try {
    *m_value = boost::math::hypot(*a.m_value, *b.m_value, MathPolicy());
  } catch (const std::overflow_error&) {
    *m_value = std::numeric_limits<T>::infinity();
  }
}

// Ties go to the even neighbour, so 2.5 gives 2, while setRound moves halves away from zero and
// gives 3.
template <class T>
void IEEEFloatRef<T>::setRint(const IEEEFloatRef& a) {
  // Exact in the nearest mode the engine runs in; floor(a + 0.5) is not
  // (it rounds the sum near 2^23 / 2^52 and just below one half).
  *m_value = std::nearbyint(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setRound(const IEEEFloatRef& a) {
  const T x = *a.m_value;
  if (!std::isfinite(x))
    *m_value = boost::math::round(x, MathPolicy());  // raises the rounding error
  else
    *m_value = std::round(x);
}

template <class T>
void IEEEFloatRef<T>::setTrunc(const IEEEFloatRef& a) {
  *m_value = std::trunc(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setFloor(const IEEEFloatRef& a) {
  *m_value = std::floor(*a.m_value);
}

template <class T>
void IEEEFloatRef<T>::setCeil(const IEEEFloatRef& a) {
  *m_value = std::ceil(*a.m_value);
}

// The member bodies live in this source file, so other files can link only to the types
// instantiated here. A further type would need a Kind specialization as well.
template class IEEEFloatRef<float>;
template class IEEEFloatRef<double>;

SingleRef::SingleRef(const VarType* t)
    : IEEEFloatRef<float>(t, TR_SP, "vType->getImpl() == TR_SP") {}

// The setValue overloads here return 0, as there is no saturation direction to report like in
// FixedRef; a value too large becomes infinity.
int SingleRef::setValue(const SingleRef& r) {
  *m_value = *r.m_value;
  return 0;
}

int SingleRef::setValue(const DoubleRef& r) {
  *m_value = static_cast<float>(*r.m_value);
  return 0;
}

// The integer rounded once to `precision` bits, to nearest with ties to
// even, as an IEEE conversion rounds (the big-number library's own
// conversion truncates).
mpfr_srcptr nearestOf(mpz_srcptr v, mpfr_prec_t precision) {
  // The two variables are created once per thread and reused. The returned pointer refers to one
  // of them, so it must be consumed before the next call with the same precision. At 24 bits,
  // 16777217 is a tie and becomes 16777216.
  thread_local MPFR single(24), twice(53);
  MPFR& x = precision == 24 ? single : twice;
  mpfr_set_z(x.value, v, MPFR_RNDN);
  return x.value;
}

int SingleRef::setValue(const FixedRef& r) {
  *m_value = mpfr_get_flt(nearestOf(r.getRef(), 24), MPFR_RNDN);
  return 0;
}

int SingleRef::setValue(const VarFloatRef& r) {
  *m_value = static_cast<float>(mpfr_get_d(r.getRef(), MPFR_RNDN));
  return 0;
}

// Multiplying by zero keeps the sign, so a negative subnormal becomes -0. The bound is the
// smallest normal single, which itself stays, as does NaN, for which the comparison is false.
void SingleRef::flushSubnormalsToZero() {
  const float x = *m_value;
  if (IEEE_Single::subnormalsToZero && x != 0 && std::fabs(x) < 1.17549435e-38f)
    *m_value = x * 0.0f;
}

DoubleRef::DoubleRef(const VarType* t)
    : IEEEFloatRef<double>(t, TR_DP, "vType->getImpl() == TR_DP") {}

int DoubleRef::setValue(const DoubleRef& r) {
  *m_value = *r.m_value;
  return 0;
}

int DoubleRef::setValue(const SingleRef& r) {
  *m_value = *r.m_value;
  return 0;
}

// The 53-bit rounding is already done in nearestOf, so mpfr_get_d changes nothing further except
// turning values beyond the double range into infinity.
int DoubleRef::setValue(const FixedRef& r) {
  *m_value = mpfr_get_d(nearestOf(r.getRef(), 53), MPFR_RNDN);
  return 0;
}

int DoubleRef::setValue(const VarFloatRef& r) {
  *m_value = mpfr_get_d(r.getRef(), MPFR_RNDN);
  return 0;
}

}  // namespace simulation
