// Numeric types of simulated signals, the wide words that carry values
// across the engine's boundary, IEEE bit-pattern helpers and the whole-word
// arithmetic of the BIGNUM_ functions.
#ifndef SIMULATION_AMATH_TYPES_H
#define SIMULATION_AMATH_TYPES_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "simulation/amath.h"
#include "simulation/mpz_word.h"

namespace simulation {

// Representation a value is computed in.
enum TypeRepr { TR_MPZ = 0, TR_SP = 1, TR_DP = 2, TR_MPFR = 3 };

// Port type of a wide word, derived from the identity of its type.
enum SIM_PORT_TYPE { SPT_FIXED = 0, SPT_SINGLE = 1, SPT_DOUBLE = 2, SPT_OTHER = 3 };

class VarType {
 public:
  explicit VarType(const std::string& name) : m_name(name) {}
  VarType(const VarType&) = default;
  VarType& operator=(const VarType&) = default;
  virtual ~VarType() = default;

  virtual TypeRepr getImpl() const = 0;
  std::string getName() const { return m_name; }

 protected:
  void setName(const std::string& name) { m_name = name; }

 private:
  std::string m_name;
};

// Arbitrary-width fixed point, computed on GMP integers.
class WideFixedType : public VarType {
 public:
  explicit WideFixedType(const std::string& name) : VarType(name) {}
  WideFixedType(const WideFixedType&) = default;
  TypeRepr getImpl() const override { return TR_MPZ; }

  static WideFixedType legacy;  // "SPTfixed"
};

// Floating point of exponent width wE and fraction width wF (hidden bit
// excluded), computed in MPFR at wF + 1 bits.
class VarFloatType : public VarType {
 public:
  VarFloatType(const std::string& name, int wE, int wF, bool synthesizable)
      : VarType(name), m_wE(wE), m_wF(wF), m_synthesizable(synthesizable) {}
  VarFloatType(const VarFloatType&) = default;
  VarFloatType& operator=(const VarFloatType&) = default;

  TypeRepr getImpl() const override { return TR_MPFR; }
  int getWE() const { return m_wE; }
  int getWF() const { return m_wF; }
  int getW() const { return m_wE + m_wF + 1; }
  bool isSynthesizable() const { return m_synthesizable; }
  // Orders formats by wF, then by wE; names do not count.
  bool operator<(const VarFloatType& o) const {
    return m_wF != o.m_wF ? m_wF < o.m_wF : m_wE < o.m_wE;
  }

 private:
  int m_wE;
  int m_wF;
  bool m_synthesizable;
};

class SysSingleType : public VarFloatType {
 public:
  explicit SysSingleType(const std::string& name) : VarFloatType(name, 8, 23, true) {}
  SysSingleType(const SysSingleType&) = default;
  TypeRepr getImpl() const override { return TR_SP; }

  static SysSingleType builtIn;  // "single"
};

class SysDoubleType : public VarFloatType {
 public:
  explicit SysDoubleType(const std::string& name) : VarFloatType(name, 11, 52, true) {}
  SysDoubleType(const SysDoubleType&) = default;
  TypeRepr getImpl() const override { return TR_DP; }

  static SysDoubleType builtIn;  // "double"
};

// A value tagged with its type: the fixed-point integer, or the bit pattern
// of a float (IEEE single or double, or the packed layout of another
// format). The word neither initialises nor clears `value`: its owner calls
// mpz_init before first use and mpz_clear when the word goes away. A copy
// never shares the source's limbs: copy construction initialises the new
// word's value as a copy (its owner clears it like any other), assignment
// copies into the already initialised value.
class WideTypedFormat {
 public:
  WideTypedFormat() : m_spType(SPT_FIXED), m_vType(&WideFixedType::legacy) {}
  WideTypedFormat(const WideTypedFormat& o) : m_spType(o.m_spType), m_vType(o.m_vType) {
    mpz_init_set(value, o.value);
  }
  WideTypedFormat& operator=(const WideTypedFormat& o) {
    m_spType = o.m_spType;
    m_vType = o.m_vType;
    mpz_set(value, o.value);
    return *this;
  }

  SIM_PORT_TYPE getSPType() const { return m_spType; }
  const VarType* getVType() const { return m_vType; }
  bool isFixed() const { return m_spType == SPT_FIXED; }
  bool isFloat() const { return m_spType != SPT_FIXED; }
  // Format tests compare widths, so a variable-precision word of single
  // format counts as single.
  bool isSingle() const;
  bool isDouble() const;

  void setSPType(SIM_PORT_TYPE t);
  // Inline: the port reads and writes type every element of every step.
  void setVType(const VarType* v) {
    m_vType = v;
    if (v == &WideFixedType::legacy)
      m_spType = SPT_FIXED;
    else if (v == &SysSingleType::builtIn)
      m_spType = SPT_SINGLE;
    else if (v == &SysDoubleType::builtIn)
      m_spType = SPT_DOUBLE;
    else
      m_spType = SPT_OTHER;
  }

  mpz_t value;

 private:
  SIM_PORT_TYPE m_spType;
  const VarType* m_vType;
};

// An IEEE single and its bit pattern (bit 31 sign, 30..23 exponent, 22..0
// fraction). Construction flushes subnormals while subnormalsToZero is set.
// The float steps of the execution model build one per operand and result,
// so everything but the checked construction from a word is inline.
class IEEE_Single {
 public:
  IEEE_Single() : m_value(0.0f) {}
  explicit IEEE_Single(float f) : IEEE_Single(f, subnormalsToZero) {}
  explicit IEEE_Single(const WideTypedFormat& w);
  // The low 32 bits of v in two's complement.
  explicit IEEE_Single(mpz_srcptr v) : IEEE_Single(v, subnormalsToZero) {}
  // The same with the flag as read by the caller, who may read it once for
  // several values.
  IEEE_Single(float f, bool flush) : m_value(f) { setBits(flushed(bits(), flush)); }
  IEEE_Single(mpz_srcptr v, bool flush)
      : IEEE_Single(ofBits(static_cast<std::uint32_t>(detail::low32(v)), flush)) {}
  // The single of a bit pattern.
  static IEEE_Single ofBits(std::uint32_t pattern, bool flush) {
    IEEE_Single s;
    s.setBits(flushed(pattern, flush));
    return s;
  }
  IEEE_Single(const IEEE_Single&) = default;
  IEEE_Single& operator=(const IEEE_Single&) = default;

  void Set(WideTypedFormat& w) const { Set(w.value); }
  void Set(mpz_ptr v) const { detail::setUnsignedWord(v, bits()); }
  void flushSubnormals() { setBits(flushed(bits(), subnormalsToZero)); }

  unsigned getSign() const { return bits() >> 31; }
  unsigned getExp() const { return (bits() >> 23) & 0xFFu; }
  unsigned getMantissa() const { return bits() & 0x7FFFFFu; }
  float getFloat() const { return m_value; }
  std::uint32_t bits() const {
    std::uint32_t b;
    std::memcpy(&b, &m_value, sizeof b);
    return b;
  }

  static bool subnormalsToZero;

 private:
  // A subnormal (exponent field 0) becomes the zero of its sign; zeros,
  // normals, infinities and NaNs stay.
  static std::uint32_t flushed(std::uint32_t pattern, bool flush) {
    return flush && (pattern & 0x7F800000u) == 0 ? pattern & 0x80000000u : pattern;
  }
  void setBits(std::uint32_t pattern) { std::memcpy(&m_value, &pattern, sizeof pattern); }
  float m_value;
};

// An IEEE double and its bit pattern (bit 63 sign, 62..52 exponent).
class IEEE_Double {
 public:
  IEEE_Double() : m_value(0.0) {}
  explicit IEEE_Double(double d);
  // Takes the low 64 bits of the magnitude of w's value.
  explicit IEEE_Double(const WideTypedFormat& w);
  IEEE_Double(const IEEE_Double&) = default;
  IEEE_Double& operator=(const IEEE_Double&) = default;

  void Set(WideTypedFormat& w) const;
  void flushSubnormals();

  unsigned getSign() const { return static_cast<unsigned>(bits() >> 63); }
  unsigned getExp() const { return static_cast<unsigned>((bits() >> 52) & 0x7FFu); }
  // The significand with the hidden bit, which is set for every value.
  std::uint64_t getMantissaWithImplicitOneSet() const {
    return (bits() & 0xFFFFFFFFFFFFFull) | (1ull << 52);
  }
  double getDouble() const { return m_value; }
  std::uint64_t bits() const;

  static bool subnormalsToZero;

 private:
  double m_value;
};

// Whole-word arithmetic and comparisons on fixed-point words.
void BIGNUM_Add_Func(WideTypedFormat& r, const WideTypedFormat& a, const WideTypedFormat& b);
void BIGNUM_Sub_Func(WideTypedFormat& r, const WideTypedFormat& a, const WideTypedFormat& b);
void BIGNUM_Neg(WideTypedFormat& r, const WideTypedFormat& a);
bool BIGNUM_CMPGT(const WideTypedFormat& a, const WideTypedFormat& b);
bool BIGNUM_CMPGE(const WideTypedFormat& a, const WideTypedFormat& b);
bool BIGNUM_CMPEQ(const WideTypedFormat& a, const WideTypedFormat& b);
bool BIGNUM_CMPNE(const WideTypedFormat& a, const WideTypedFormat& b);
bool BIGNUM_CMPLE(const WideTypedFormat& a, const WideTypedFormat& b);
bool BIGNUM_CMPLT(const WideTypedFormat& a, const WideTypedFormat& b);
// Value only; r keeps its type.
void BIGNUM_Set(WideTypedFormat& r, const WideTypedFormat& a);
// Value and type.
void BIGNUM_Copy(WideTypedFormat& r, const WideTypedFormat& a);
SINT BIGNUM_GetLong(const WideTypedFormat& a);
unsigned long long BIGNUM_GetULong(const WideTypedFormat& a);
void BIGNUM_SetLong(WideTypedFormat& r, SINT v);
void BIGNUM_SetULong(WideTypedFormat& r, unsigned long long v);

}  // namespace simulation

#endif
