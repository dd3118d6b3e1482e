// References to values computed in the machine's IEEE single and double
// arithmetic. SingleRef and DoubleRef are twins sharing IEEEFloatRef; the
// few operations whose single form differs (widening to double first, the
// sign of abs) are noted there. Values move to and from wide words as IEEE
// bit patterns, flushing subnormals while the global flags ask for it.
#ifndef SIMULATION_AMATH_FLOATREF_H
#define SIMULATION_AMATH_FLOATREF_H

#include <vector>

#include "simulation/amath_fixedref.h"
#include "simulation/amath_types.h"

namespace simulation {

template <class T>
class IEEEFloatRef : public VariableRef {
 public:
  class Array2D;

  class VectorRef {
   public:
    VectorRef() : m_vector(nullptr) {}
    explicit VectorRef(std::vector<T>* v) : m_vector(v) {}
    void setReference(std::vector<T>* v) { m_vector = v; }
    void setReference(Array2D* a) { m_vector = &a->m_data; }
    // Elements viewed; 0 while no vector is set.
    std::size_t size() const { return m_vector ? m_vector->size() : 0; }
    // Throws std::out_of_range for i outside the vector.
    void bindElem(IEEEFloatRef& r, int i) const {
      r.bind(m_vector->at(static_cast<std::size_t>(i)));
    }

   private:
    std::vector<T>* m_vector;
  };

  // Owning row-major array, all +0; indices are not checked.
  class Array2D {
   public:
    Array2D(const VarType* t, unsigned rows, unsigned cols);
    void setElem(unsigned row, unsigned col, double v) {
      m_data[row * m_cols + col] = static_cast<T>(v);
    }
    void getElem(IEEEFloatRef& r, unsigned row, unsigned col) const {
      *r.m_value = m_data[row * m_cols + col];
    }
    void bindElem(IEEEFloatRef& r, unsigned row, unsigned col) {
      r.bind(m_data[row * m_cols + col]);
    }

   private:
    friend class VectorRef;
    unsigned m_cols;
    std::vector<T> m_data;
  };

  IEEEFloatRef(const IEEEFloatRef&) = default;
  IEEEFloatRef& operator=(const IEEEFloatRef&) = default;

  void bind(const IEEEFloatRef& r) { m_value = r.m_value; }
  void bind(T& v) { m_value = &v; }
  void bindReset() {
    m_io = nullptr;
    m_value = m_own;
  }
  T& getRef() const { return *m_value; }
  // Move the value from and to the bound word (nothing when unbound).
  void read();
  void write();
  void push();
  int pop(bool discard);
  // Works on stack element top(i) itself, without copying.
  int bindStack(int i);

  bool lessThan(const IEEEFloatRef& b) const { return *m_value < *b.m_value; }
  bool lessEqual(const IEEEFloatRef& b) const { return *m_value <= *b.m_value; }
  bool greaterThan(const IEEEFloatRef& b) const { return *m_value > *b.m_value; }
  bool greaterEqual(const IEEEFloatRef& b) const { return *m_value >= *b.m_value; }
  bool isEqual(const IEEEFloatRef& b) const { return *m_value == *b.m_value; }
  bool isZero() const { return *m_value == 0; }
  bool isNaN() const;
  bool isInf() const;
  int getSgn() const { return *m_value < 0 ? -1 : (*m_value > 0 ? 1 : 0); }
  // x < 0: false for -0 and NaN.
  bool getSignBit() const { return *m_value < 0; }
  int getILogB() const;

  void setZero() { *m_value = 0; }
  void setOne() { *m_value = 1; }
  void setNaN();
  void setInf(bool negative);
  void setPi();
  void setAdd(const IEEEFloatRef& a, const IEEEFloatRef& b) { *m_value = *a.m_value + *b.m_value; }
  void setSub(const IEEEFloatRef& a, const IEEEFloatRef& b) { *m_value = *a.m_value - *b.m_value; }
  void setMult(const IEEEFloatRef& a, const IEEEFloatRef& b) { *m_value = *a.m_value * *b.m_value; }
  void setDiv(const IEEEFloatRef& a, const IEEEFloatRef& b) { *m_value = *a.m_value / *b.m_value; }
  void setScaleDouble(const IEEEFloatRef& a, double d);
  void setMod(const IEEEFloatRef& a, const IEEEFloatRef& b);
  void setFrac(const IEEEFloatRef& a);
  void setNeg(const IEEEFloatRef& a) { *m_value = -*a.m_value; }
  // Single: -a when a < 0, so -0 stays -0; double clears the sign bit.
  void setAbs(const IEEEFloatRef& a);
  void setDim(const IEEEFloatRef& a, const IEEEFloatRef& b);
  void setLdExp(const IEEEFloatRef& a, int n);
  // value := m with 0.5 <= |m| < 1; returns the exponent.
  int setFracExp(const IEEEFloatRef& a);
  void setRecip(const IEEEFloatRef& a) { *m_value = T(1) / *a.m_value; }
  void setSqrt(const IEEEFloatRef& a);
  void setCbrt(const IEEEFloatRef& a);
  void setLog(const IEEEFloatRef& a);
  void setLog2(const IEEEFloatRef& a);
  void setLog10(const IEEEFloatRef& a);
  // Boost.Math errors (domain, overflow) escape as standard exceptions.
  void setLog1p(const IEEEFloatRef& a);
  void setExp(const IEEEFloatRef& a);
  void setExp2(const IEEEFloatRef& a);
  void setExp10(const IEEEFloatRef& a);
  void setExpm1(const IEEEFloatRef& a);
  void setSin(const IEEEFloatRef& a);
  void setCos(const IEEEFloatRef& a);
  void setTan(const IEEEFloatRef& a);
  void setCot(const IEEEFloatRef& a);
  void setASin(const IEEEFloatRef& a);
  void setACos(const IEEEFloatRef& a);
  void setATan(const IEEEFloatRef& a);
  void setATan2(const IEEEFloatRef& a, const IEEEFloatRef& b);
  void setPow(const IEEEFloatRef& a, const IEEEFloatRef& b);
  // +inf when an operand is infinite.
  void setHypot(const IEEEFloatRef& a, const IEEEFloatRef& b);
  // To nearest, ties to even.
  void setRint(const IEEEFloatRef& a);
  // To nearest, ties away from zero; NaN and infinities raise Boost.Math's
  // rounding error.
  void setRound(const IEEEFloatRef& a);
  void setTrunc(const IEEEFloatRef& a);
  void setFloor(const IEEEFloatRef& a);
  void setCeil(const IEEEFloatRef& a);

 protected:
  IEEEFloatRef(const VarType* t, TypeRepr repr, const char* conditionText);

  T* m_value;
  T* m_own;

  friend class FixedRef;
  friend class VarFloatRef;
  friend class SingleRef;
  friend class DoubleRef;
};

extern template class IEEEFloatRef<float>;
extern template class IEEEFloatRef<double>;

class SingleRef : public IEEEFloatRef<float> {
 public:
  // The type must be the machine single representation.
  explicit SingleRef(const VarType* t);

  int setValue(const SingleRef& r);
  int setValue(const DoubleRef& r);
  // Truncated toward zero to double, then rounded to float.
  int setValue(const FixedRef& r);
  int setValue(const VarFloatRef& r);

  // A subnormal becomes a zero of its sign while IEEE_Single flushes.
  void flushSubnormalsToZero();
};

class DoubleRef : public IEEEFloatRef<double> {
 public:
  explicit DoubleRef(const VarType* t);

  int setValue(const DoubleRef& r);
  int setValue(const SingleRef& r);
  // Truncated toward zero.
  int setValue(const FixedRef& r);
  int setValue(const VarFloatRef& r);
};

}  // namespace simulation

#endif
