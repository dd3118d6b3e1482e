// Trigonometric functions of x, their inverses, the inverses divided by pi,
// and the functions of pi * x.
//
// Single and double results are the C library's single and double
// functions (the engine's operations call them); other float formats are
// MPFR's, rounded to nearest at the result's precision. The inverses over
// pi divide the inverse, rounded to the result's format, by pi rounded to
// that format.
//
// The functions of pi * x exist for MPFR values only (single and double
// ports use them at their own precision). Integer and half-integer operands
// are decided exactly; every other x is multiplied by pi at the reference
// precision (output type 1 of the description, a wide format) before the
// function rounds to the result. "x is an integer" here means that x holds
// no significand bit below the binary point at its precision, and "an even
// integer" that its lowest significand bit weighs at least 2, so a value
// such as 3.0 at a precision above its exponent takes the general path.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PSin : public simulation::PBaseOp<T> {
public:
    PSin() = default;
    explicit PSin(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setSin(x); }
};

template <class T>
class PCos : public simulation::PBaseOp<T> {
public:
    PCos() = default;
    explicit PCos(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setCos(x); }
};

template <class T>
class PTan : public simulation::PBaseOp<T> {
public:
    PTan() = default;
    explicit PTan(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setTan(x); }
};

// Single and double: 1 / tan x in the format.
template <class T>
class PCot : public simulation::PBaseOp<T> {
public:
    PCot() = default;
    explicit PCot(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setCot(x); }
};

template <class T>
class PASin : public simulation::PBaseOp<T> {
public:
    PASin() = default;
    explicit PASin(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setASin(x); }
};

template <class T>
class PACos : public simulation::PBaseOp<T> {
public:
    PACos() = default;
    explicit PACos(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setACos(x); }
};

template <class T>
class PATan : public simulation::PBaseOp<T> {
public:
    PATan() = default;
    explicit PATan(simulation::OperatorInfo&) {}
    void apply1Op(T& r, T& x) { r.setATan(x); }
};

// The inverses over pi: the inverse rounded to the result's format, divided
// by pi rounded to that format. (A reference's own value is a pooled
// temporary that other works reuse, so nothing is kept in it between calls.)
template <class T>
class PInverseOverPi : public simulation::PBaseOp<T> {
protected:
    explicit PInverseOverPi(simulation::OperatorInfo& d) : mPi(d.vtOut(0)) {}
    void overPi(T& r) {
        mPi.setPi();
        r.setDiv(r, mPi);
    }

private:
    T mPi;
};

template <class T>
class PASinPi : public PInverseOverPi<T> {
public:
    explicit PASinPi(simulation::OperatorInfo& d) : PInverseOverPi<T>(d) {}
    void apply1Op(T& r, T& x) {
        r.setASin(x);
        this->overPi(r);
    }
};

template <class T>
class PACosPi : public PInverseOverPi<T> {
public:
    explicit PACosPi(simulation::OperatorInfo& d) : PInverseOverPi<T>(d) {}
    void apply1Op(T& r, T& x) {
        r.setACos(x);
        this->overPi(r);
    }
};

template <class T>
class PATanPi : public PInverseOverPi<T> {
public:
    explicit PATanPi(simulation::OperatorInfo& d) : PInverseOverPi<T>(d) {}
    void apply1Op(T& r, T& x) {
        r.setATan(x);
        this->overPi(r);
    }
};

// What the functions of pi * x share: the product of x with pi at the
// reference precision, and the integer tests of x.
class PPiXBase : public simulation::PBaseOp<simulation::VarFloatRef> {
public:
    explicit PPiXBase(simulation::OperatorInfo& d) : mPiX(d.vtOut(1)) {}

protected:
    // x is finite.
    static bool isInteger(const simulation::VarFloatRef& x) { return x.isZero() || x.fracLength() < 1; }
    static bool isEvenInteger(const simulation::VarFloatRef& x) { return x.isZero() || x.fracLength() < 0; }
    static bool isSpecial(const simulation::VarFloatRef& x) { return x.isNaN() || x.isInf(); }
    // pi * x at the reference precision.
    simulation::VarFloatRef& piTimes(const simulation::VarFloatRef& x) {
        mPiX.setPi();
        mPiX.setMult(x, mPiX);
        return mPiX;
    }

private:
    simulation::VarFloatRef mPiX;
};

template <class T>
class PSinPiX;
template <class T>
class PCosPiX;
template <class T>
class PTanPiX;
template <class T>
class PCotPiX;

template <>
class PSinPiX<simulation::VarFloatRef> : public PPiXBase {
public:
    explicit PSinPiX(simulation::OperatorInfo& d) : PPiXBase(d) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (isSpecial(x))
            r.setNaN();
        else if (isInteger(x))
            r.setZero(x.getSignBit());
        else
            r.setSin(piTimes(x));
    }
};

template <>
class PCosPiX<simulation::VarFloatRef> : public PPiXBase {
public:
    explicit PCosPiX(simulation::OperatorInfo& d) : PPiXBase(d) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (isSpecial(x))
            r.setNaN();
        else if (isEvenInteger(x))
            r.setOne();
        else
            r.setCos(piTimes(x));
    }
};

// The tangent and cotangent decide their zeros and poles from the
// fractional part of x, taken at the result's format (output type 0).
class PTanCotPiXBase : public PPiXBase {
public:
    explicit PTanCotPiXBase(simulation::OperatorInfo& d) : PPiXBase(d), mFrac(d.vtOut(0)) {}

protected:
    // 0: x at a zero of the tangent, 1: at a pole, 2: neither.
    int place(const simulation::VarFloatRef& x) {
        mFrac.setFrac(x);
        if (isInteger(x) || mFrac.isZero()) return 0;
        return mFrac.isHalf(0) ? 1 : 2;
    }

private:
    simulation::VarFloatRef mFrac;
};

template <>
class PTanPiX<simulation::VarFloatRef> : public PTanCotPiXBase {
public:
    explicit PTanPiX(simulation::OperatorInfo& d) : PTanCotPiXBase(d) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (isSpecial(x)) return r.setNaN();
        switch (place(x)) {
            case 0:
                return r.setZero(x.getSignBit());
            case 1:
                return r.setInf(x.getSignBit());
            default:
                return r.setTan(piTimes(x));
        }
    }
};

template <>
class PCotPiX<simulation::VarFloatRef> : public PTanCotPiXBase {
public:
    explicit PCotPiX(simulation::OperatorInfo& d) : PTanCotPiXBase(d) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (isSpecial(x)) return r.setNaN();
        switch (place(x)) {
            case 0:
                return r.setInf(x.getSignBit());
            case 1:
                return r.setZero(x.getSignBit());
            default:
                return r.setCot(piTimes(x));
        }
    }
};
