// Typed references: small handles that point at one value of a
// representation and carry its operations under names shared by all four
// kinds, so operators are written once as templates over the kind. This
// header holds the common base and the fixed-point kind (GMP integers with
// two's complement semantics and unlimited sign bits).
#ifndef SIMULATION_AMATH_FIXEDREF_H
#define SIMULATION_AMATH_FIXEDREF_H

#include <vector>

#include "simulation/amath.h"
#include "simulation/amath_types.h"
#include "simulation/mpz_word.h"

namespace simulation {

class SingleRef;
class DoubleRef;
class VarFloatRef;

class VariableRef {
 public:
  VariableRef() : m_io(nullptr) {}

  void bindIO(WideTypedFormat& w) { m_io = &w; }

  // Writes the limit of a field into the bound word (nothing when unbound):
  // width > 0 an unsigned field of width bits, width < 0 a signed field of
  // -width bits; direction >= 0 the maximum, < 0 the minimum. Width 0 is
  // the empty field, whose only value is 0.
  void setError(int direction, int width);

  // The forms of the float kinds: nothing to saturate or restrict.
  int saturate(int) { return 0; }
  void restrictRegular(int, int, bool) {}

 protected:
  WideTypedFormat* m_io;
};

// Reference to an arbitrary-precision integer. It owns nothing: the value
// is its own pooled temporary, a bound word's value, another reference's
// value or an element of a vector, array or stack.
class FixedRef : public VariableRef {
 public:
  class Array2D;

  // Non-owning view of a vector of integers with checked element binding.
  class VectorRef {
   public:
    VectorRef() : m_vector(nullptr) {}
    explicit VectorRef(std::vector<MPZ>* v) : m_vector(v) {}
    void setReference(std::vector<MPZ>* v) { m_vector = v; }
    void setReference(Array2D* a);
    // Elements viewed; 0 while no vector is set.
    std::size_t size() const { return m_vector ? m_vector->size() : 0; }
    // Throws std::out_of_range for i outside the vector.
    void bindElem(FixedRef& r, int i) const { r.bind(m_vector->at(static_cast<std::size_t>(i))); }

   private:
    std::vector<MPZ>* m_vector;
  };

  // Owning row-major array of integers, all 0; indices are not checked.
  class Array2D {
   public:
    Array2D(const VarType* t, unsigned rows, unsigned cols);
    void bindElem(FixedRef& r, unsigned row, unsigned col) { r.bind(m_data[row * m_cols + col]); }

   private:
    friend class VectorRef;
    unsigned m_cols;
    std::vector<MPZ> m_data;
  };

  // Takes a temporary from the store; the type must be fixed point.
  explicit FixedRef(const VarType* t);
  FixedRef(const FixedRef&) = default;
  FixedRef& operator=(const FixedRef&) = default;

  // Binding only moves pointers.
  void bindIO(WideTypedFormat& w) {
    m_io = &w;
    m_value = w.value;
  }
  void bind(const FixedRef& r) { m_value = r.m_value; }
  void bind(MPZ& m) { m_value = m.value; }
  void bindReset() {
    m_io = nullptr;
    m_value = m_own;
  }
  mpz_ptr getRef() const { return m_value; }
  // A reference bound with bindIO already works on the word itself.
  void read() {}
  void write() {}

  int getSgn() const { return mpz_sgn(m_value); }
  int getSignedInt() const { return static_cast<int>(mpz_get_si(m_value)); }
  unsigned getUnsignedInt() const { return static_cast<unsigned>(mpz_get_ui(m_value)); }
  bool lessThan(const FixedRef& b) const { return mpz_cmp(m_value, b.m_value) < 0; }
  bool lessEqual(const FixedRef& b) const { return mpz_cmp(m_value, b.m_value) <= 0; }
  bool greaterThan(const FixedRef& b) const { return mpz_cmp(m_value, b.m_value) > 0; }
  bool greaterEqual(const FixedRef& b) const { return mpz_cmp(m_value, b.m_value) >= 0; }
  bool isEqual(const FixedRef& b) const { return mpz_cmp(m_value, b.m_value) == 0; }
  int compare(int c) const { return mpz_cmp_si(m_value, c); }
  bool isZero() const { return mpz_sgn(m_value) == 0; }
  bool isNaN() const { return false; }
  bool testBit(unsigned i) const { return mpz_tstbit(m_value, i) != 0; }
  void setBit(unsigned i, bool b) {
    if (b)
      mpz_setbit(m_value, i);
    else
      mpz_clrbit(m_value, i);
  }

  void setZero() { detail::setWord(m_value, 0); }
  void setOne() { detail::setWord(m_value, 1); }
  int setValue(int v) {
    mpz_set_si(m_value, v);
    return 0;
  }
  int setValue(const FixedRef& r) {
    long long w;
    if (detail::wordOf(r.m_value, w))
      detail::setWord(m_value, w);
    else
      mpz_set(m_value, r.m_value);
    return 0;
  }
  // From the float kinds: rounded to an integer; an infinity returns -1 or
  // +1 (see each kind for NaN) for the caller's setError/saturate.
  int setValue(const SingleRef& r);
  int setValue(const DoubleRef& r);
  int setValue(const VarFloatRef& r);

  // Word operands give an exact word result (see mpz_word.h); the product
  // is checked. A zero operand (a reduction's identity) makes the sum a
  // copy. The sums are inlined into the element loops, where the
  // references then live in registers.
  __attribute__((always_inline)) void setAdd(const FixedRef& a, const FixedRef& b) {
    long long x, y;
    if (words(a, b, x, y))
      detail::setWord(m_value, x + y);
    else if (mpz_sgn(a.m_value) == 0)
      mpz_set(m_value, b.m_value);
    else if (mpz_sgn(b.m_value) == 0)
      mpz_set(m_value, a.m_value);
    else
      detail::add(m_value, a.m_value, b.m_value);
  }
  void setAdd(const FixedRef& a, unsigned k) { mpz_add_ui(m_value, a.m_value, k); }
  __attribute__((always_inline)) void setSub(const FixedRef& a, const FixedRef& b) {
    long long x, y;
    if (words(a, b, x, y))
      detail::setWord(m_value, x - y);
    else
      mpz_sub(m_value, a.m_value, b.m_value);
  }
  void setSub(const FixedRef& a, unsigned k) { mpz_sub_ui(m_value, a.m_value, k); }
  void setMult(const FixedRef& a, const FixedRef& b) {
    long long x, y, p;
    if (words(a, b, x, y) && !__builtin_mul_overflow(x, y, &p))
      detail::setWord(m_value, p);
    else
      mpz_mul(m_value, a.m_value, b.m_value);
  }
  // floor(a / b); a zero divisor is a restriction and leaves the value.
  void setDiv(const FixedRef& a, const FixedRef& b);
  void setNeg(const FixedRef& a) { mpz_neg(m_value, a.m_value); }
  void setAbs(const FixedRef& a) { mpz_abs(m_value, a.m_value); }
  // a * 2^n, or floor(a / 2^-n) for negative n.
  void setLdExp(const FixedRef& a, int n) { detail::shiftLeft(m_value, a.m_value, n); }
  // Bitwise results of two's complement words are the same words.
  void setAnd(const FixedRef& a, const FixedRef& b) {
    long long x, y;
    if (words(a, b, x, y))
      detail::setWord(m_value, x & y);
    else
      mpz_and(m_value, a.m_value, b.m_value);
  }
  void setOr(const FixedRef& a, const FixedRef& b) {
    long long x, y;
    if (words(a, b, x, y))
      detail::setWord(m_value, x | y);
    else
      mpz_ior(m_value, a.m_value, b.m_value);
  }
  void setXor(const FixedRef& a, const FixedRef& b) {
    long long x, y;
    if (words(a, b, x, y))
      detail::setWord(m_value, x ^ y);
    else
      mpz_xor(m_value, a.m_value, b.m_value);
  }
  void setNot(const FixedRef& a) {
    long long x;
    if (detail::wordOf(a.m_value, x))
      detail::setWord(m_value, ~x);
    else
      mpz_com(m_value, a.m_value);
  }
  // The low n bits of a, non-negative.
  void maskLower(const FixedRef& a, unsigned n) { detail::maskLow(m_value, a.m_value, n); }
  // The low n bits of a with every bit from n upward set.
  void setUpper(const FixedRef& a, unsigned n) {
    mpz_com(m_value, a.m_value);
    mpz_fdiv_r_2exp(m_value, m_value, n);
    mpz_com(m_value, m_value);
  }
  void setDim(const FixedRef& a, const FixedRef& b) {
    if (mpz_cmp(a.m_value, b.m_value) >= 0)
      mpz_sub(m_value, a.m_value, b.m_value);
    else
      mpz_set_ui(m_value, 0);
  }
  // a * d, exact, rounded to the nearest integer with ties away from zero.
  void setScaleDouble(const FixedRef& a, double d);

  // 0 when the value fits the field of `width` (as for setError); otherwise
  // the nearer limit goes into the bound word and +1 or -1 is returned.
  int saturate(int width);

  void push();
  int pop(bool discard);
  // Works on stack element top(i) itself, without copying.
  int bindStack(int i);

 private:
  static bool words(const FixedRef& a, const FixedRef& b, long long& x, long long& y) {
    return detail::wordOf(a.m_value, x) && detail::wordOf(b.m_value, y);
  }

  mpz_ptr m_value;
  mpz_ptr m_own;
};

inline void FixedRef::VectorRef::setReference(Array2D* a) { m_vector = &a->m_data; }

}  // namespace simulation

#endif
