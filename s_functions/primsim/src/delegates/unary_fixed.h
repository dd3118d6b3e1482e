// Fixed-point forms of float functors: the operand's integer is taken at
// its fraction length into the float description's first output type, the
// float functor F (built from that description) computes, and the result is
// rounded to an integer at the output fraction length (ties to even). A NaN
// result gives 0, an infinite one the output range's limit of its sign, a
// finite one outside the range the nearer limit.
//
// The description's first three integer parameters are the input fraction
// length, the output fraction length and the output width (+w unsigned, -w
// signed); its floatDescription must be set.
#pragma once

#include "delegate.h"

#include "../primsim_check.h"
#include "../work/operator_info.h"

#include <simulation/amath_fixedref.h>
#include <simulation/amath_varfloat.h>

namespace unary_fixed_detail {

// The float description of a lifting wrapper; a creator that forgot to set
// it fails a check.
inline const POperatorInfo& floatDescription(const POperatorInfo& d) {
    PRIMSIM_CHECK_IN("s_functions/primsim_ops", d.floatDescription != NULL);
    return *d.floatDescription;
}

inline int param(const POperatorInfo& d, std::size_t i) {
    PRIMSIM_CHECK_IN("s_functions/primsim_ops", d.m_params.size() >= 3);
    return d.m_params[i];
}

// x at the fraction length, exactly (the integer rounded to the
// temporary's precision first).
inline void lift(simulation::VarFloatRef& t, const simulation::FixedRef& x, int fraction) {
    t.setValue(x);
    t.setLdExp(t, -fraction);
}

// t scaled to the fraction length, rounded into r, with the range rules.
inline void store(simulation::FixedRef& r, simulation::VarFloatRef& t, int fraction, int width) {
    t.setLdExp(t, fraction);
    const int s = r.setValue(t);
    if (s != 0) r.setError(s, width);
}

}  // namespace unary_fixed_detail

template <class F>
class PUnaryFixed {
public:
    explicit PUnaryFixed(POperatorInfo& d)
        : mIn(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mOut(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mF(const_cast<POperatorInfo&>(unary_fixed_detail::floatDescription(d))),
          mInFraction(unary_fixed_detail::param(d, 0)),
          mOutFraction(unary_fixed_detail::param(d, 1)),
          mOutWidth(unary_fixed_detail::param(d, 2)) {}

    // The element goes on to a float functor that has constants per element.
    void setElement(unsigned e) { delegate_detail::setElement(mF, e); }

    void apply1Op(simulation::FixedRef& r, simulation::FixedRef& x) {
        unary_fixed_detail::lift(mIn, x, mInFraction);
        mF.apply1Op(mOut, mIn);
        unary_fixed_detail::store(r, mOut, mOutFraction, mOutWidth);
        r.saturate(mOutWidth);
    }

private:
    simulation::VarFloatRef mIn;
    simulation::VarFloatRef mOut;
    F mF;
    int mInFraction;
    int mOutFraction;
    int mOutWidth;
};

template <class F>
class PUnaryFixedReIm {
public:
    explicit PUnaryFixedReIm(POperatorInfo& d)
        : mInRe(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mInIm(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mOutRe(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mOutIm(unary_fixed_detail::floatDescription(d).vtOut(0)),
          mF(const_cast<POperatorInfo&>(unary_fixed_detail::floatDescription(d))),
          mInFraction(unary_fixed_detail::param(d, 0)),
          mOutFraction(unary_fixed_detail::param(d, 1)),
          mOutWidth(unary_fixed_detail::param(d, 2)) {}

    void setElement(unsigned e) { delegate_detail::setElement(mF, e); }

    void applyReIm(simulation::FixedRef& re, simulation::FixedRef& im, simulation::FixedRef& xRe,
                   simulation::FixedRef& xIm) {
        unary_fixed_detail::lift(mInRe, xRe, mInFraction);
        unary_fixed_detail::lift(mInIm, xIm, mInFraction);
        mF.applyReIm(mOutRe, mOutIm, mInRe, mInIm);
        unary_fixed_detail::store(re, mOutRe, mOutFraction, mOutWidth);
        unary_fixed_detail::store(im, mOutIm, mOutFraction, mOutWidth);
        re.saturate(mOutWidth);
        im.saturate(mOutWidth);
    }

private:
    simulation::VarFloatRef mInRe;
    simulation::VarFloatRef mInIm;
    simulation::VarFloatRef mOutRe;
    simulation::VarFloatRef mOutIm;
    F mF;
    int mInFraction;
    int mOutFraction;
    int mOutWidth;
};
