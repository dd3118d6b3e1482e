// The maximum or minimum a control value selects, and the complex
// conjugate. (The controlled add or subtract is the engine's
// simulation::PAddSubCtrl, the identity simulation::PIdentity.)
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include "minmax.h"

// The maximum of c and b while control input 0 is non-zero, else the
// minimum; c is the running operand (input 1), b input 2. A NaN never wins
// against a number, two NaNs give c; -0 ranks below +0 as for the maximum
// and minimum, and other equal operands give b. Identity: 0.
template <class T>
class PMinMaxCtrl : public simulation::PCtrlOp<T> {
public:
    PMinMaxCtrl() { this->controlPort(0); }
    explicit PMinMaxCtrl(simulation::OperatorInfo&) { this->controlPort(0); }
    void apply2Op(T& r, T& c, T& b) {
        const bool keepC = b.isNaN() || (!c.isNaN() && (this->m_values[0] != 0 ? ranksBelow(b, c) : ranksBelow(c, b)));
        r.setValue(keepC ? c : b);
    }
};

// The real part copied, the imaginary part negated (a float's sign flipped,
// of zeros and NaN too).
template <class T>
class PComplexConjugate : public simulation::PBaseOp<T> {
public:
    PComplexConjugate() = default;
    explicit PComplexConjugate(simulation::OperatorInfo&) {}
    void applyReIm(T& re, T& im, T& xRe, T& xIm) {
        re.setValue(xRe);
        im.setNeg(xIm);
    }
};
