// Products and quotients: the fixed-point product aligned to the output's
// binary point, the complex products, and the quotients (the fixed-point one
// rounded, scaled by the word lengths and clamped).
//
// a is input 0, b input 1 (the dividend and the divisor). Float products
// and quotients are one rounded operation of the representation; fixed-point
// ones are exact on the raw integers unless a shift drops low bits.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PMultWithShift;

// a * b * 2^shift, a right shift rounding toward minus infinity; the shift
// is integer 0 of the description. Identity: 1.
template <>
class PMultWithShift<simulation::FixedRef> : public simulation::PReduce<simulation::FixedRef> {
public:
    explicit PMultWithShift(simulation::OperatorInfo& d) : mShift(simulation::detail::param(d, 0)) {}
    void apply2Op(simulation::FixedRef& r, simulation::FixedRef& a, simulation::FixedRef& b) {
        r.setMult(a, b);
        r.setLdExp(r, mShift);
    }

private:
    int mShift;
};

// (a.re b.re - a.im b.im) + (a.re b.im + a.im b.re) i, the products rounded
// to the result's format before the difference and the sum. In an MPFR
// format each product is also limited to the format's regular range (a zero
// below it, an infinity above). Identity: 1 + 0i.
template <class T>
class PComplexMultOp : public simulation::PBaseOp<T> {
public:
    explicit PComplexMultOp(simulation::OperatorInfo& d)
        : mT1(d.vtOut(0)), mT2(d.vtOut(0)), mWE(exponentWidth(d.vtOut(0))) {}
    void initReduceReIm(T& re, T& im) {
        re.setOne();
        im.setZero();
    }
    void apply2OpReIm(T& re, T& im, T& aRe, T& aIm, T& bRe, T& bIm) {
        product(mT1, aRe, bRe);
        product(mT2, aIm, bIm);
        re.setSub(mT1, mT2);
        product(mT1, aRe, bIm);
        product(mT2, aIm, bRe);
        im.setAdd(mT1, mT2);
    }

private:
    static int exponentWidth(const simulation::VarType* t) {
        return t->getImpl() == simulation::TR_MPFR ? static_cast<const simulation::VarFloatType*>(t)->getWE() : -1;
    }
    void product(T& p, T& x, T& y) {
        p.setMult(x, y);
        if (mWE >= 0) p.restrictRegular(mWE, 3, false);
    }

    T mT1;
    T mT2;
    int mWE;
};

template <class T>
class PComplexMultWithShift;

// The fixed-point complex product, then each part times 2^shift (integer 0
// of the description).
template <>
class PComplexMultWithShift<simulation::FixedRef> : public PComplexMultOp<simulation::FixedRef> {
public:
    explicit PComplexMultWithShift(simulation::OperatorInfo& d)
        : PComplexMultOp<simulation::FixedRef>(d), mShift(simulation::detail::param(d, 0)) {}
    void apply2OpReIm(simulation::FixedRef& re, simulation::FixedRef& im, simulation::FixedRef& aRe,
                      simulation::FixedRef& aIm, simulation::FixedRef& bRe, simulation::FixedRef& bIm) {
        PComplexMultOp<simulation::FixedRef>::apply2OpReIm(re, im, aRe, aIm, bRe, bIm);
        re.setLdExp(re, mShift);
        im.setLdExp(im, mShift);
    }

private:
    int mShift;
};

// Identity: 1.
template <class T>
class PDivOp : public simulation::PReduce<T> {
public:
    PDivOp() = default;
    explicit PDivOp(simulation::OperatorInfo&) {}
    void apply2Op(T& r, T& a, T& b) { r.setDiv(a, b); }
};

template <class T>
class PDivWithShift;

// The quotient of raw integers floor(a * 2^p0 / b + 1/2), halves upward for
// every sign. The integers of the description are p0 = wo - so - w0, the
// sign bit of a (w0 - 1, or -1 when unsigned), that of b, and wo - so (w
// word lengths, s signed flags, o the output). A non-negative quotient that
// reaches bit wo - so becomes 2^(wo - so) - 1; a zero divisor gives -1.
// Identity: 1.
template <>
class PDivWithShift<simulation::FixedRef> : public simulation::PReduce<simulation::FixedRef> {
public:
    explicit PDivWithShift(simulation::OperatorInfo& d)
        : mT1(d.vtOut(0)),
          mT2(d.vtOut(0)),
          mD0(simulation::detail::param(d, 0) + 1),
          mD1(simulation::detail::param(d, 1)),
          mD2(simulation::detail::param(d, 2)),
          mD3(simulation::detail::param(d, 3)) {}
    void apply2Op(simulation::FixedRef& r, simulation::FixedRef& a, simulation::FixedRef& b) {
        if (b.isZero()) {
            r.setValue(-1);
            return;
        }
        const bool sa = mD1 >= 0 && a.testBit(static_cast<unsigned>(mD1));
        const bool sb = mD2 >= 0 && b.testBit(static_cast<unsigned>(mD2));
        // (a 2^d0 + b) / 2b, scaled to integers whichever sign d0 has.
        if (mD0 >= 0) {
            mT1.setLdExp(a, mD0);
            mT1.setAdd(mT1, b);
            mT2.setLdExp(b, 1);
        } else {
            mT1.setLdExp(b, -mD0);
            mT1.setAdd(a, mT1);
            mT2.setLdExp(b, 1 - mD0);
        }
        r.setDiv(mT1, mT2);
        if (mD3 >= 0 && sa == sb && r.testBit(static_cast<unsigned>(mD3))) {
            r.setZero();
            r.setBit(static_cast<unsigned>(mD3), true);
            r.setSub(r, 1u);
        }
    }

private:
    simulation::FixedRef mT1;
    simulation::FixedRef mT2;
    int mD0;
    int mD1;
    int mD2;
    int mD3;
};
