// References to floating-point values of any format (wE, wF), computed in
// MPFR at wF + 1 bits and rounded to nearest after every operation, and the
// packers that define how such a value is laid out in a wide word.
#ifndef SIMULATION_AMATH_VARFLOAT_H
#define SIMULATION_AMATH_VARFLOAT_H

#include <vector>

#include "simulation/amath.h"
#include "simulation/amath_fixedref.h"
#include "simulation/amath_floatref.h"
#include "simulation/amath_tempvars.h"
#include "simulation/amath_types.h"
#include "simulation/mpz_word.h"

namespace simulation {

// Moves an MPFR value into and out of a wide word. Packer objects are
// shared statics, never deleted through this base.
class VarFloatPacker {
 public:
  virtual void packBits(const MPFR& x, WideTypedFormat& w) const = 0;
  virtual void unpackBits(MPFR& x, const WideTypedFormat& w) const = 0;

  // Sets subnormal flushing for this layout and both IEEE patterns.
  static void flushSubnormalsToZero(bool flush);
  static bool flushesSubnormals() { return subnormalsToZero; }

 protected:
  ~VarFloatPacker() = default;
  static bool subnormalsToZero;
};

// The NaN pattern the engine writes for the IEEE-like layout (wE, wF):
// the host's quiet NaN for single (8, 23) and double (11, 52) precision,
// else sign 1, exponent all ones, fraction 3.
void nanPattern(int wE, int wF, mpz_ptr out);

// While it lives (and `keep` holds), float values move between wide words
// and references with their subnormals, whatever flushSubnormalsToZero set;
// the flags it found come back when it ends. For the operations that only
// compare, select or change signs: they take their operands as the numbers
// they are.
class KeepSubnormals {
 public:
  explicit KeepSubnormals(bool keep);
  ~KeepSubnormals();
  KeepSubnormals(const KeepSubnormals&) = delete;
  KeepSubnormals& operator=(const KeepSubnormals&) = delete;

 private:
  bool m_keep;
  bool m_packer;
  bool m_single;
  bool m_double;
};

// IEEE-like layout: fraction in bits 0..wF-1, biased exponent (bias
// 2^(wE-1) - 1) above it, sign at bit wE + wF; wE is at most 30. NaN is
// written as sign 1, exponent all ones, fraction 3.
class VFPackerDefault final : public VarFloatPacker {
 public:
  void packBits(const MPFR& x, WideTypedFormat& w) const override;
  void unpackBits(MPFR& x, const WideTypedFormat& w) const override;
  void packBits(const MPFR& x, int wE, int wF, mpz_ptr out) const;

 private:
  void unpackBits(MPFR& x, int wE, int wF, mpz_srcptr in) const;
};

// Format (8, 23) through IEEE_Single.
class VFPackerSingle final : public VarFloatPacker {
 public:
  void packBits(const MPFR& x, WideTypedFormat& w) const override;
  void unpackBits(MPFR& x, const WideTypedFormat& w) const override;
};

// Format (11, 52) through IEEE_Double.
class VFPackerDouble final : public VarFloatPacker {
 public:
  void packBits(const MPFR& x, WideTypedFormat& w) const override;
  void unpackBits(MPFR& x, const WideTypedFormat& w) const override;
};

// The word form of a layout of at most 64 bits (wE + wF < 64): a normal
// value moves between a word and an MPFR value of one limb's precision
// straight from its fields, as the default packer's general path gives it
// through its calls. Everything else (zeros, subnormals, infinities, NaN,
// wider layouts or precisions) is left to that path. Inline: a port's
// values are nearly all normal values of such a layout.
class VarFloatWord {
 public:
  // No word form: every value is left to the general path.
  VarFloatWord() = default;
  VarFloatWord(int wE, int wF) {
    if (wE < 1 || wE > 30 || wF < 0 || wE + wF >= 64) return;
    m_wE = wE;
    m_wF = wF;
    m_bias = (1L << (wE - 1)) - 1;
    m_expAllOnes = (1L << wE) - 1;
  }
  bool applies() const { return m_wE != 0; }

  // v := the normal value in the word `in` when v's precision holds its
  // significand; false (v untouched) otherwise. The exponent lies in MPFR's
  // range: the default one, or a format's own, which the system sets around
  // a rounding only, holds every normal exponent of a layout of wE <= 30.
  bool unpack(mpfr_ptr v, mpz_srcptr in) const {
    const mpfr_prec_t p = mpfr_get_prec(v);
    if (!applies() || in->_mp_size != 1 || p > GMP_NUMB_BITS || p <= m_wF) return false;
    const mp_limb_t bits = in->_mp_d[0];
    const long E = static_cast<long>((bits >> m_wF) & static_cast<mp_limb_t>(m_expAllOnes));
    if (E == 0 || E == m_expAllOnes) return false;
    // The fraction under the hidden bit at the top of the limb; the fields
    // above it shift out.
    auto* limb = static_cast<mp_limb_t*>(mpfr_custom_get_significand(v));
    *limb = bits << (GMP_NUMB_BITS - 1 - m_wF) | mp_limb_t(1) << (GMP_NUMB_BITS - 1);
    const int kind = (bits >> (m_wE + m_wF)) & 1 ? -MPFR_REGULAR_KIND : MPFR_REGULAR_KIND;
    mpfr_custom_init_set(v, kind, static_cast<mpfr_exp_t>(E - m_bias + 1), p, limb);
    return true;
  }

  // out := the word of v, a regular value of one limb's precision that is
  // normal in the layout once rounded to nearest even (or overflows to the
  // infinity); false (out untouched) otherwise.
  bool pack(mpfr_srcptr v, mpz_ptr out) const {
    if (!applies() || mpfr_get_prec(v) > GMP_NUMB_BITS || !mpfr_regular_p(v)) return false;
    // |v| = m * 2^(exp - 64), m of 64 bits with its top bit set.
    long E = m_bias + static_cast<long>(mpfr_get_exp(v)) - 1;
    if (E <= 0) return false;
    // The significand rounded to wF + 1 bits; a carry out of them moves to
    // the exponent.
    const mp_limb_t m = *static_cast<const mp_limb_t*>(mpfr_custom_get_significand(v));
    mp_limb_t q = detail::roundShiftRightEven(m, GMP_NUMB_BITS - 1 - m_wF);
    if (q >> (m_wF + 1)) {
      q >>= 1;
      ++E;
    }
    mp_limb_t bits = E >= m_expAllOnes
                         ? static_cast<mp_limb_t>(m_expAllOnes) << m_wF
                         : (q & ~(mp_limb_t(1) << m_wF)) | static_cast<mp_limb_t>(E) << m_wF;
    if (mpfr_signbit(v)) bits |= mp_limb_t(1) << (m_wE + m_wF);
    detail::setUnsignedWord(out, bits);
    return true;
  }

 private:
  int m_wE = 0;
  int m_wF = 0;
  long m_bias = 0;
  long m_expAllOnes = 0;
};

class VarFloatRef : public VariableRef {
 public:
  class Array2D;

  // View of a vector of MPFR pointers; binding redirects to the pointee.
  class VectorRef {
   public:
    VectorRef() : m_vector(nullptr) {}
    explicit VectorRef(std::vector<MPFR*>* v) : m_vector(v) {}
    void setReference(std::vector<MPFR*>* v) { m_vector = v; }
    void setReference(Array2D* a) { m_vector = &a->m_data; }
    // Elements viewed; 0 while no vector is set.
    std::size_t size() const { return m_vector ? m_vector->size() : 0; }
    // Throws std::out_of_range for i outside the vector.
    void bindElem(VarFloatRef& r, int i) const {
      r.bind(m_vector->at(static_cast<std::size_t>(i)));
    }

   private:
    std::vector<MPFR*>* m_vector;
  };

  // Owning row-major array of MPFR values of the type's precision, all +0.
  // Copies are deep; indices are not checked.
  class Array2D {
   public:
    Array2D(const VarType* t, unsigned rows, unsigned cols);
    Array2D(const Array2D& o);
    Array2D& operator=(const Array2D& o);
    ~Array2D();

    void setElem(unsigned row, unsigned col, double v) {
      mpfr_set_d(m_data[row * m_cols + col]->value, v, MPFR_RNDN);
    }
    void getElem(VarFloatRef& r, unsigned row, unsigned col) const {
      mpfr_set(r.getRef(), m_data[row * m_cols + col]->value, MPFR_RNDN);
    }
    void bindElem(VarFloatRef& r, unsigned row, unsigned col) {
      r.bind(m_data[row * m_cols + col]);
    }

   private:
    friend class VectorRef;
    unsigned m_cols;
    std::vector<MPFR*> m_data;
  };

  // The type must be a float type (single, double or variable precision).
  explicit VarFloatRef(const VarType* t);
  VarFloatRef(const VarFloatRef&) = default;
  VarFloatRef& operator=(const VarFloatRef&) = default;

  void bind(const VarFloatRef& r) { m_value = r.m_value; }
  void bind(MPFR* v) { m_value = v; }
  void bindReset() {
    m_io = nullptr;
    m_value = m_own;
  }
  mpfr_ptr getRef() const { return m_value->value; }
  MPFR* value() const { return m_value; }
  // Unpack from / pack into the bound word (nothing when unbound). A port's
  // words are of the reference's own type nearly always: those take the
  // word form where it applies.
  void read() {
    if (m_io && !(m_io->getVType() == m_wordType && m_word.unpack(m_value->value, m_io->value)))
      m_packer->unpackBits(*m_value, *m_io);
  }
  void write() {
    if (m_io && !(m_io->getVType() == m_wordType && m_word.pack(m_value->value, m_io->value)))
      m_packer->packBits(*m_value, *m_io);
  }
  void push();
  int pop(bool discard);
  // Copies top(i) into the value (the value is not redirected).
  int bindStack(int i);

  bool lessThan(const VarFloatRef& b) const { return mpfr_less_p(getRef(), b.getRef()) != 0; }
  bool lessEqual(const VarFloatRef& b) const { return mpfr_lessequal_p(getRef(), b.getRef()) != 0; }
  bool greaterThan(const VarFloatRef& b) const { return mpfr_greater_p(getRef(), b.getRef()) != 0; }
  bool greaterEqual(const VarFloatRef& b) const {
    return mpfr_greaterequal_p(getRef(), b.getRef()) != 0;
  }
  bool isEqual(const VarFloatRef& b) const { return mpfr_equal_p(getRef(), b.getRef()) != 0; }
  // Either zero; false for NaN.
  bool isZero() const { return mpfr_zero_p(getRef()) != 0; }
  bool isNaN() const { return mpfr_nan_p(getRef()) != 0; }
  bool isInf() const { return mpfr_inf_p(getRef()) != 0; }
  // 0 for zeros and NaN (NaN also sets MPFR's range-error flag).
  int getSgn() const { return mpfr_sgn(getRef()); }
  bool getSignBit() const { return mpfr_signbit(getRef()) != 0; }
  // Significand bits below the binary point; <= 0 for integers.
  int fracLength() const;
  // +0.5 when s >= 0, -0.5 when s <= 0; false for NaN.
  bool isHalf(int s) const;
  int getILogB() const;

  void setZero(bool negative = false) { mpfr_set_zero(getRef(), negative ? -1 : 1); }
  void setOne() { mpfr_set_ui(getRef(), 1, MPFR_RNDN); }
  void setPi() { mpfr_const_pi(getRef(), MPFR_RNDN); }
  void setInf(bool negative) { mpfr_set_inf(getRef(), negative ? -1 : 1); }
  void setNaN() { mpfr_set_nan(getRef()); }

  void setAdd(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_add(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setSub(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_sub(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setMult(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_mul(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setDiv(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_div(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setScaleDouble(const VarFloatRef& a, double d) {
    mpfr_mul_d(getRef(), a.getRef(), d, MPFR_RNDN);
  }
  void setMod(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_fmod(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setFrac(const VarFloatRef& a) { mpfr_frac(getRef(), a.getRef(), MPFR_RNDN); }
  void setDim(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_dim(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setNeg(const VarFloatRef& a) { mpfr_neg(getRef(), a.getRef(), MPFR_RNDN); }
  void setAbs(const VarFloatRef& a) { mpfr_abs(getRef(), a.getRef(), MPFR_RNDN); }
  void setLdExp(const VarFloatRef& a, int n) { mpfr_mul_2si(getRef(), a.getRef(), n, MPFR_RNDN); }
  void setRecip(const VarFloatRef& a) { mpfr_ui_div(getRef(), 1, a.getRef(), MPFR_RNDN); }
  void setSqrt(const VarFloatRef& a) { mpfr_sqrt(getRef(), a.getRef(), MPFR_RNDN); }
  void setRecipSqrt(const VarFloatRef& a) { mpfr_rec_sqrt(getRef(), a.getRef(), MPFR_RNDN); }
  void setCbrt(const VarFloatRef& a) { mpfr_cbrt(getRef(), a.getRef(), MPFR_RNDN); }
  void setLog(const VarFloatRef& a) { mpfr_log(getRef(), a.getRef(), MPFR_RNDN); }
  void setLog2(const VarFloatRef& a) { mpfr_log2(getRef(), a.getRef(), MPFR_RNDN); }
  void setLog10(const VarFloatRef& a) { mpfr_log10(getRef(), a.getRef(), MPFR_RNDN); }
  void setLog1p(const VarFloatRef& a) { mpfr_log1p(getRef(), a.getRef(), MPFR_RNDN); }
  void setExp(const VarFloatRef& a) { mpfr_exp(getRef(), a.getRef(), MPFR_RNDN); }
  void setExp2(const VarFloatRef& a) { mpfr_exp2(getRef(), a.getRef(), MPFR_RNDN); }
  void setExp10(const VarFloatRef& a) { mpfr_exp10(getRef(), a.getRef(), MPFR_RNDN); }
  void setExpm1(const VarFloatRef& a) { mpfr_expm1(getRef(), a.getRef(), MPFR_RNDN); }
  void setSin(const VarFloatRef& a) { mpfr_sin(getRef(), a.getRef(), MPFR_RNDN); }
  void setCos(const VarFloatRef& a) { mpfr_cos(getRef(), a.getRef(), MPFR_RNDN); }
  void setTan(const VarFloatRef& a) { mpfr_tan(getRef(), a.getRef(), MPFR_RNDN); }
  void setCot(const VarFloatRef& a) { mpfr_cot(getRef(), a.getRef(), MPFR_RNDN); }
  void setASin(const VarFloatRef& a) { mpfr_asin(getRef(), a.getRef(), MPFR_RNDN); }
  void setACos(const VarFloatRef& a) { mpfr_acos(getRef(), a.getRef(), MPFR_RNDN); }
  void setATan(const VarFloatRef& a) { mpfr_atan(getRef(), a.getRef(), MPFR_RNDN); }
  // The angle of the point (b, a): a is the ordinate.
  void setATan2(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_atan2(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setHypot(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_hypot(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setPow(const VarFloatRef& a, const VarFloatRef& b) {
    mpfr_pow(getRef(), a.getRef(), b.getRef(), MPFR_RNDN);
  }
  void setTrunc(const VarFloatRef& a) { mpfr_trunc(getRef(), a.getRef()); }
  void setRint(const VarFloatRef& a) { mpfr_rint(getRef(), a.getRef(), MPFR_RNDN); }
  void setRound(const VarFloatRef& a) { mpfr_round(getRef(), a.getRef()); }
  void setFloor(const VarFloatRef& a) { mpfr_floor(getRef(), a.getRef()); }
  void setCeil(const VarFloatRef& a) { mpfr_ceil(getRef(), a.getRef()); }
  // value := a / 2^e with 0.5 <= |value| < 1 (e taken after rounding a to
  // a double); returns e. Zeros, infinities and NaN are copied, giving 0.
  int setFracExp(const VarFloatRef& a);
  // Clips a regular value to the exponent range of exponent width wE: mode
  // bit 0 flushes below it to zero, bit 1 overflows above it to infinity;
  // `extended` widens the range by one binade at each end.
  void restrictRegular(int wE, int mode, bool extended);

  // Rounded to nearest at this precision (a single is widened first).
  int setValue(const VarFloatRef& r);
  int setValue(const SingleRef& r);
  int setValue(const DoubleRef& r);
  int setValue(const FixedRef& r);

 private:
  MPFR* m_value;
  MPFR* m_own;
  const VarFloatPacker* m_packer;
  VFStackHandler* m_stack;
  // The reference's own type when the default packer serves it and its
  // layout has a word form, so that a word of that type is taken apart
  // without asking the type again; else null.
  const VarType* m_wordType;
  VarFloatWord m_word;
};

}  // namespace simulation

#endif
