// Maximum, minimum, the larger and the smaller magnitude, the positive
// difference, the absolute value and the negation, in every representation.
//
// The selections copy the chosen operand, sign included. A NaN operand
// loses against a number. They rank -0 below +0, as the hardware's minimum
// and maximum units do (the IEEE 754-2019 minimum and maximum): max(-0, +0)
// is +0 and min(-0, +0) is -0 in either order; other equal operands give
// the maximum a and the minimum b. Fixed-point values are the raw integers
// at a common binary point; nothing is wrapped.
// The identity of every binary functor here is 1 (the raw integer 1 in
// fixed point).
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <cmath>
#include <type_traits>

// The sign bit of a value: a float's, -0's included; fixed point has none.
template <class T>
bool signBitOf(const T& x) {
    if constexpr (std::is_same<T, simulation::VarFloatRef>::value)
        return x.getSignBit();
    else if constexpr (std::is_same<T, simulation::FixedRef>::value)
        return false;
    else
        return std::signbit(x.getRef());
}

// a ranks below b: a < b, or a is -0 and b +0.
template <class T>
bool ranksBelow(const T& a, const T& b) {
    return a.lessThan(b) || (a.isZero() && b.isZero() && signBitOf(a) && !signBitOf(b));
}

template <class T>
class PMax : public simulation::PReduce<T> {
public:
    PMax() = default;
    explicit PMax(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setValue(ranksBelow(a, b) || a.isNaN() ? b : a); }
};

template <class T>
class PMin : public simulation::PReduce<T> {
public:
    PMin() = default;
    explicit PMin(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setValue(ranksBelow(a, b) || b.isNaN() ? a : b); }
};

// The magnitudes of both operands, for the magnitude selections: a value
// below zero is negated, -0 and NaN are taken as they are.
template <class T>
class PMagnitudes : public simulation::PReduce<T> {
public:
    explicit PMagnitudes(simulation::OperatorInfo& d) : mAbsA(d.vtOut(0)), mAbsB(d.vtOut(0)) {}

protected:
    static bool negative(const T& x) { return x.getSgn() < 0; }
    void magnitudes(const T& a, const T& b) {
        magnitude(mAbsA, a);
        magnitude(mAbsB, b);
    }
    static void magnitude(T& m, const T& x) {
        if (negative(x))
            m.setNeg(x);
        else
            m.setValue(x);
    }

    T mAbsA;
    T mAbsB;
};

// On equal magnitudes the maximum: the non-negative operand, +0 over -0.
template <class T>
class PMagMax : public PMagnitudes<T> {
public:
    explicit PMagMax(simulation::OperatorInfo& d) : PMagnitudes<T>(d) {}
    void apply2Op(T& r, T& a, T& b) {
        this->magnitudes(a, b);
        const bool takeB = !b.isNaN() && (this->mAbsA.lessThan(this->mAbsB) ||
                                          (this->mAbsB.isEqual(this->mAbsA) && ranksBelow(a, b)) || a.isNaN());
        r.setValue(takeB ? b : a);
    }
};

// On equal magnitudes the minimum: the negative operand, -0 over +0.
template <class T>
class PMagMin : public PMagnitudes<T> {
public:
    explicit PMagMin(simulation::OperatorInfo& d) : PMagnitudes<T>(d) {}
    void apply2Op(T& r, T& a, T& b) {
        this->magnitudes(a, b);
        const bool takeB =
            a.isNaN() || this->mAbsB.lessThan(this->mAbsA) || (this->mAbsB.isEqual(this->mAbsA) && ranksBelow(b, a));
        r.setValue(takeB ? b : a);
    }
};

// a - b when a > b; +0 otherwise (fixed point: when a >= b, else 0); a NaN
// operand gives NaN.
template <class T>
class PDim : public simulation::PReduce<T> {
public:
    PDim() = default;
    explicit PDim(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setDim(a, b); }
};

// The sign cleared in every float format, as the hardware operator clears
// the sign bit: |-0| is +0 and a NaN loses its sign. Fixed point: the exact
// magnitude of the raw integer.
template <class T>
class PAbs : public simulation::PBaseOp<T> {
public:
    PAbs() = default;
    explicit PAbs(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if constexpr (std::is_same<T, simulation::VarFloatRef>::value)
            mpfr_setsign(r.getRef(), x.getRef(), 0, MPFR_RNDN);  // also for NaN, unlike mpfr_abs
        else if constexpr (std::is_same<T, simulation::FixedRef>::value)
            r.setAbs(x);
        else
            r.getRef() = std::fabs(x.getRef());
    }
};

// The sign flipped, of zeros and NaN too; fixed point: the exact negation.
template <class T>
class PNeg : public simulation::PBaseOp<T> {
public:
    PNeg() = default;
    explicit PNeg(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setNeg(x); }
};
