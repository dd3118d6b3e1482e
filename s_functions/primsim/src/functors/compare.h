// The comparisons with a boolean result (the raw integer 1 or 0): less
// than, greater or equal, and the relation a control value selects. Equal
// and not equal are the engine's (simulation::PCompareEQ, PCompareNE).
//
// Every relation is false when an operand is NaN, not equal included; +0
// equals -0. Fixed-point operands are raw integers at a common binary point.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PCompareLT : public simulation::PBaseOp<T> {
public:
    PCompareLT() = default;
    explicit PCompareLT(simulation::OperatorInfo&) {}
    void apply2Op(simulation::FixedRef& r, T& a, T& b) { r.setValue(a.lessThan(b) ? 1 : 0); }
};

template <class T>
class PCompareGTE : public simulation::PBaseOp<T> {
public:
    PCompareGTE() = default;
    explicit PCompareGTE(simulation::OperatorInfo&) {}
    void apply2Op(simulation::FixedRef& r, T& a, T& b) { r.setValue(a.greaterEqual(b) ? 1 : 0); }
};

// The relation chosen by the value of control input 0: 0 a < b, 1 a <= b,
// 2 a = b, 3 a >= b, 4 a > b, any other a != b (neither being NaN).
template <class T>
class PCompareCtrl : public simulation::PCtrlOp<T> {
public:
    PCompareCtrl() { this->controlPort(0); }
    explicit PCompareCtrl(simulation::OperatorInfo&) { this->controlPort(0); }
    void apply2Op(simulation::FixedRef& r, T& a, T& b) { r.setValue(holds(a, b) ? 1 : 0); }

private:
    bool holds(const T& a, const T& b) const {
        switch (this->m_values[0]) {
            case 0:
                return a.lessThan(b);
            case 1:
                return a.lessEqual(b);
            case 2:
                return a.isEqual(b);
            case 3:
                return a.greaterEqual(b);
            case 4:
                return a.greaterThan(b);
            default:
                return !a.isEqual(b) && !a.isNaN() && !b.isNaN();
        }
    }
};
