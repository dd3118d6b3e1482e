// Rounding to integers, the fractional part, the reciprocal, the square
// root and its reciprocal, and the clamped binary exponent.
//
// Single and double follow the C library (round to nearest even, round
// halfway cases away from zero, floor, ceiling, fmod(x, 1), sqrt); other
// float formats MPFR. The fractional part keeps the sign of x everywhere;
// that of an infinity is the zero of its sign, as C's modf and the hardware
// give it (fmod and MPFR's frac give NaN).
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <algorithm>

template <class T>
class PRint : public simulation::PBaseOp<T> {
public:
    PRint() = default;
    explicit PRint(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setRint(x); }
};

// The engine's single and double rounding raises an error for a NaN or an
// infinity; a step must not end on it, and those values are their own
// rounding (as in the MPFR formats).
template <class T>
class PRound : public simulation::PBaseOp<T> {
public:
    PRound() = default;
    explicit PRound(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if (x.isNaN() || x.isInf())
            r.setValue(x);
        else
            r.setRound(x);
    }
};

template <class T>
class PFloor : public simulation::PBaseOp<T> {
public:
    PFloor() = default;
    explicit PFloor(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setFloor(x); }
};

template <class T>
class PCeil : public simulation::PBaseOp<T> {
public:
    PCeil() = default;
    explicit PCeil(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setCeil(x); }
};

template <class T>
class PFrac : public simulation::PBaseOp<T> {
public:
    PFrac() = default;
    explicit PFrac(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        if (!x.isInf()) return r.setFrac(x);
        r.setZero();
        if (x.getSignBit()) r.setNeg(r);
    }
};

template <class T>
class PReciprocal : public simulation::PBaseOp<T> {
public:
    PReciprocal() = default;
    explicit PReciprocal(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setRecip(x); }
};

template <class T>
class PSqrt : public simulation::PBaseOp<T> {
public:
    PSqrt() = default;
    explicit PSqrt(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setSqrt(x); }
};

// Single and double: the root, then its reciprocal, each rounded.
template <class T>
class PRecipSqrtLegacy : public simulation::PBaseOp<T> {
public:
    PRecipSqrtLegacy() = default;
    explicit PRecipSqrtLegacy(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) {
        r.setSqrt(x);
        r.setRecip(r);
    }
};

template <class T>
class PRecipSqrt;

// Rounded once; -0 gives -infinity, as the two-step form does.
template <>
class PRecipSqrt<simulation::VarFloatRef> : public simulation::PBaseOp<simulation::VarFloatRef> {
public:
    PRecipSqrt() = default;
    explicit PRecipSqrt(simulation::OperatorInfo&) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        r.setRecipSqrt(x);
        if (r.isInf() && x.getSignBit()) r.setInf(true);
    }
};

// The binary exponent of x clamped to [lo, hi] (integers 0 and 1 of the
// description): a zero and a NaN give lo, an infinity hi.
template <class T>
class PILogB : public simulation::PBaseOp<simulation::FixedRef> {
public:
    explicit PILogB(simulation::OperatorInfo& d)
        : mLo(simulation::detail::param(d, 0)), mHi(simulation::detail::param(d, 1)) {}
    void apply1Op(simulation::FixedRef& r, T& x) { r.setValue(std::min(mHi, std::max(mLo, x.getILogB()))); }

private:
    int mLo;
    int mHi;
};
