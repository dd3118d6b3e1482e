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
// are decided exactly, with the signs of IEEE 754's sinPi, cosPi and tanPi
// (cot(pi x) as cos(pi x) / sin(pi x)); every other x is multiplied by pi at
// the reference precision (output type 1 of the description, a wide
// format) before the function rounds to the result.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

#include <cstdlib>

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
// reference precision, and where x lies among the half integers.
class PPiXBase : public simulation::PBaseOp<simulation::VarFloatRef> {
public:
    explicit PPiXBase(simulation::OperatorInfo& d) : mPiX(d.vtOut(1)) {}

protected:
    static bool isSpecial(const simulation::VarFloatRef& x) { return x.isNaN() || x.isInf(); }
    // For a finite x that is a multiple of 1/2, the halves in |x| modulo 4:
    // 0 at an even integer, 1 an even integer and a half, 2 an odd integer,
    // 3 an odd integer and a half; -1 for any other x.
    int halvesModFour(const simulation::VarFloatRef& x) {
        // 4 frac(x / 2), exact at the reference precision (at least x's).
        mPiX.setLdExp(x, -1);
        mPiX.setFrac(mPiX);
        mPiX.setLdExp(mPiX, 2);
        if (!mpfr_integer_p(mPiX.getRef())) return -1;
        return static_cast<int>(std::labs(mpfr_get_si(mPiX.getRef(), MPFR_RNDZ)));
    }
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
        else if (halvesModFour(x) % 2 == 0)  // an integer: +0 or -0 by x's sign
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
        if (isSpecial(x)) return r.setNaN();
        switch (halvesModFour(x)) {
            case 0:
                return r.setOne();
            case 2:
                r.setOne();
                return r.setNeg(r);
            case 1:
            case 3:
                return r.setZero(false);  // +0 at every integer and a half
            default:
                return r.setCos(piTimes(x));
        }
    }
};

// The tangent's zeros (integers) and poles (integers and a half) and the
// cotangent's poles and zeros there, as sin(pi x) / cos(pi x) has them:
// sin(pi x) is a zero of x's sign at an integer, cos(pi x) +0 at an integer
// and a half, so the result has the sign of x, flipped where the integer
// part of x is odd (tan(pi 1.5) = -inf, cot(pi (-1)) = +inf).
class PTanCotPiXBase : public PPiXBase {
public:
    explicit PTanCotPiXBase(simulation::OperatorInfo& d) : PPiXBase(d) {}

protected:
    enum class Place { Zero, Pole, Other };
    // Where x lies for the tangent; `negative` the sign of the result at a
    // zero or a pole.
    Place place(const simulation::VarFloatRef& x, bool& negative) {
        const int halves = halvesModFour(x);
        if (halves < 0) return Place::Other;
        negative = x.getSignBit() != (halves >= 2);
        return halves % 2 == 0 ? Place::Zero : Place::Pole;
    }
};

template <>
class PTanPiX<simulation::VarFloatRef> : public PTanCotPiXBase {
public:
    explicit PTanPiX(simulation::OperatorInfo& d) : PTanCotPiXBase(d) {}
    void apply1Op(simulation::VarFloatRef& r, simulation::VarFloatRef& x) {
        if (isSpecial(x)) return r.setNaN();
        bool negative = false;
        switch (place(x, negative)) {
            case Place::Zero:
                return r.setZero(negative);
            case Place::Pole:
                return r.setInf(negative);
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
        bool negative = false;
        switch (place(x, negative)) {
            case Place::Zero:
                return r.setInf(negative);
            case Place::Pole:
                return r.setZero(negative);
            default:
                return r.setCot(piTimes(x));
        }
    }
};
