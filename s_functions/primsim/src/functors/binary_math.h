// Functions of two operands (arc tangent of a over b, hypotenuse, powers,
// the remainder of the truncated quotient) and the hypotenuse of three.
//
// a is the first input (ordinate, base, dividend), b the second (abscissa,
// exponent, divisor). Single and double use the C library or the engine's
// single and double operations, other float formats MPFR. The identity of
// every binary functor here is 1.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PATan2 : public simulation::PReduce<T> {
public:
    PATan2() = default;
    explicit PATan2(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setATan2(a, b); }
};

// An infinite operand gives +infinity, a NaN beside it included.
template <class T>
class PHypot : public simulation::PReduce<T> {
public:
    PHypot() = default;
    explicit PHypot(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setHypot(a, b); }
};

template <class T>
class PPow : public simulation::PReduce<T> {
public:
    PPow() = default;
    explicit PPow(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setPow(a, b); }
};

// The power of a non-negative base: NaN for a negative or NaN base, a NaN
// exponent, 0^0, (+inf)^0 and 1^(+-inf); +infinity for a zero base with a
// finite negative exponent; otherwise the power.
template <class T>
class PPowr : public simulation::PReduce<T> {
public:
    explicit PPowr(simulation::OperatorInfo& d) : mOne(d.vtOut(0)) {}
    void apply2Op(T& r, T& a, T& b) {
        const int sa = a.getSgn();
        if (sa < 0 || a.isNaN() || b.isNaN() || (a.isZero() && b.isZero()) || (a.isInf() && sa > 0 && b.isZero()))
            return r.setNaN();
        if (a.isZero() && !b.isInf() && b.getSgn() < 0) return r.setInf(false);
        if (b.isInf() && sa > 0) {
            mOne.setOne();
            if (a.isEqual(mOne)) return r.setNaN();
        }
        r.setPow(a, b);
    }

private:
    T mOne;
};

// The exact remainder a - trunc(a / b) b, with the sign of a (a zero one
// too): the C library's in single and double, MPFR's in the other formats,
// as the hardware computes it. b infinite gives a, b zero or a infinite
// NaN.
template <class T>
class PModOp : public simulation::PReduce<T> {
public:
    PModOp() = default;
    explicit PModOp(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setMod(a, b); }
};

template <class T>
class PHypot3d;

// sqrt(x^2 + y^2 + z^2) of the three data inputs, every step rounded to the
// result's precision; the squares go into the functor's own operands, not
// into the input words. An infinite operand gives +infinity, a NaN beside it
// included, as IEEE 754's hypot and the hardware give it.
template <>
class PHypot3d<simulation::VarFloatRef> : public simulation::PBaseOp<simulation::VarFloatRef> {
public:
    PHypot3d() = default;
    explicit PHypot3d(simulation::OperatorInfo&) {}
    void applyOp(simulation::POperands<simulation::VarFloatRef>& outputs,
                 simulation::POperands<simulation::VarFloatRef>& inputs) {
        simulation::VarFloatRef& x = *inputs.m_dataRefs[0];
        simulation::VarFloatRef& y = *inputs.m_dataRefs[1];
        simulation::VarFloatRef& z = *inputs.m_dataRefs[2];
        if (x.isInf() || y.isInf() || z.isInf()) return outputs.m_dataRefs[0]->setInf(false);
        x.setMult(x, x);
        y.setMult(y, y);
        z.setMult(z, z);
        x.setAdd(x, y);
        x.setAdd(x, z);
        x.setSqrt(x);
        outputs.m_dataRefs[0]->setValue(x);
    }
};
