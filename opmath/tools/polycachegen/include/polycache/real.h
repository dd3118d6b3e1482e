// An MPFR value that owns its storage, made at a fixed precision (zero
// until set); copies take the source's precision.
#pragma once

#include <gmpxx.h>
#include <mpfr.h>

#include <utility>

namespace polycache {

class Real {
public:
    explicit Real(mpfr_prec_t precision) {
        mpfr_init2(mValue, precision);
        mpfr_set_zero(mValue, 1);
    }
    Real(const Real& o) {
        mpfr_init2(mValue, mpfr_get_prec(o.mValue));
        mpfr_set(mValue, o.mValue, MPFR_RNDN);
    }
    Real(Real&& o) noexcept : Real(mpfr_get_prec(o.mValue)) { mpfr_swap(mValue, o.mValue); }
    Real& operator=(Real o) noexcept {
        mpfr_swap(mValue, o.mValue);
        return *this;
    }
    ~Real() { mpfr_clear(mValue); }

    mpfr_ptr get() { return mValue; }
    mpfr_srcptr get() const { return mValue; }

private:
    mpfr_t mValue;
};

}  // namespace polycache
