// Multiplication by constants of a description's double parameters: element
// e of a signal is multiplied by constant e mod n. The description's
// integers are n (at least 1) and the part to load: 0 the real parts, 1 the
// imaginary parts, 2 both (the complex form only).
//
// Single products are formed in double from the widened operand and then
// rounded to single; double products in double; MPFR products are the exact
// product with the double rounded to the result's precision.
#ifndef SIMULATION_CONSTMULT_OPS_H
#define SIMULATION_CONSTMULT_OPS_H

#include <vector>

#include "simulation/amath_dataimpl.h"
#include "simulation/execution_ops.h"

namespace simulation {

template <class T>
class PConstMult : public PBaseOp<T> {
 public:
  explicit PConstMult(OperatorInfo& d)
      : m_count(detail::param(d, 0)), m_part(detail::param(d, 1)), m_index(0) {
    for (int k = 0; k < m_count; ++k)
      m_constants.push_back(d.getDoubleParam(static_cast<unsigned>(k), m_part != 0));
  }
  void setElement(unsigned e) { m_index = static_cast<int>(e % static_cast<unsigned>(m_count)); }
  void apply1Op(T& out, T& in) {
    out.setScaleDouble(in, m_constants[static_cast<std::size_t>(m_index)]);
  }

 private:
  std::vector<double> m_constants;
  int m_count;
  int m_part;
  int m_index;
};

// x * c for complex x and c: (x.re a - x.im b) + (x.re b + x.im a) i with
// c = a + b i, each product rounded to the format first and, in an MPFR
// format, limited to the format's regular range (a zero below it, an
// infinity above).
template <class T>
class PConstMultReIm : public PBaseOp<T> {
 public:
  explicit PConstMultReIm(OperatorInfo& d)
      : m_count(detail::param(d, 0)),
        m_part(detail::param(d, 1)),
        m_index(0),
        m_p1(d.vtIn(0)),
        m_p2(d.vtIn(0)),
        m_p3(d.vtIn(0)),
        m_p4(d.vtIn(0)),
        m_wE(exponentWidth(d.vtOut(0))) {
    for (int k = 0; k < m_count; ++k) {
      m_constants.push_back(d.getDoubleParam(static_cast<unsigned>(k), false));
      m_constants.push_back(m_part > 1 ? d.getDoubleParam(static_cast<unsigned>(k), true) : 0.0);
    }
  }
  void setElement(unsigned e) { m_index = static_cast<int>(e % static_cast<unsigned>(m_count)); }
  void applyReIm(T& re, T& im, T& xRe, T& xIm) {
    const double a = m_constants[2 * static_cast<std::size_t>(m_index)];
    const double b = m_constants[2 * static_cast<std::size_t>(m_index) + 1];
    product(m_p1, xRe, a);
    product(m_p2, xRe, b);
    product(m_p3, xIm, a);
    product(m_p4, xIm, b);
    re.setSub(m_p1, m_p4);
    im.setAdd(m_p2, m_p3);
  }

 private:
  static int exponentWidth(const VarType* t) {
    const VarFloatType* f = dynamic_cast<const VarFloatType*>(t);
    return f ? f->getWE() : -1;
  }
  void product(T& p, const T& x, double c) {
    p.setScaleDouble(x, c);
    if (m_wE >= 0) p.restrictRegular(m_wE, 3, false);
  }

  std::vector<double> m_constants;  // pairs (re, im)
  int m_count;
  int m_part;
  int m_index;
  T m_p1, m_p2, m_p3, m_p4;
  int m_wE;
};

}  // namespace simulation

#endif
