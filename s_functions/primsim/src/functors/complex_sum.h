// The final step of the complex scalar product: the partial sums arrive as
// a = (sum re*re, sum re*im) and b = (sum im*im, sum im*re), and the product
// sum is (a.re - b.re) + (a.im + b.im) i, each one rounded operation of the
// representation (exact in fixed point). Identity: 0 + 0i.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PComplexSubAdd : public simulation::PBaseOp<T> {
public:
    PComplexSubAdd() = default;
    explicit PComplexSubAdd(simulation::OperatorInfo&) {}
    void initReduceReIm(T& re, T& im) {
        re.setZero();
        im.setZero();
    }
    void apply2OpReIm(T& re, T& im, T& aRe, T& aIm, T& bRe, T& bIm) {
        re.setSub(aRe, bRe);
        im.setAdd(aIm, bIm);
    }
};
