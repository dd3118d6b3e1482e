// Floating-point references of the tests: MPFR computations brought into an
// IEEE format as the definition says, and operand patterns biased toward
// the cases that go wrong.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <simulation/amath_types.h>
#include <testsupport/ieee.h>

#include "netlist_support.h"
#include "unitcore/numeric.h"

namespace uctest {

using testsupport::IeeeFormat;
using testsupport::IeeeSampler;

enum class Op { Add, Sub, Mul, MultAdd, MultSub };
inline const Op kOps[] = {Op::Add, Op::Sub, Op::Mul, Op::MultAdd, Op::MultSub};
inline const char* nameOf(Op op) {
    switch (op) {
        case Op::Add:
            return "fpAdd";
        case Op::Sub:
            return "fpSub";
        case Op::Mul:
            return "fpMul";
        case Op::MultAdd:
            return "fpMultAdd";
        case Op::MultSub:
            return "fpMultSub";
    }
    return "?";
}

inline std::string hex(mpz_srcptr v) { return testsupport::hexOf(v); }

// The bits of one type read as another of the same size.
template <class To, class From>
To bitCast(From from) {
    static_assert(sizeof(To) == sizeof(From), "bitCast: the sizes differ");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The definition: the exact operation rounded to nearest (ties to even, or
// away from zero), then either IEEE gradual underflow, or zero below the
// smallest normal and infinity beyond the largest finite value, the
// exponent unbounded until then, or with `grid` IEEE gradual underflow
// first (the host's single and double arithmetic, ties to even) and the
// subnormal results zeros. Operands are patterns of their formats;
// subnormal ones are zeros unless subnormals are on.
class Reference {
public:
    Reference(std::vector<IeeeFormat> operands, IeeeFormat result, bool subnormals, bool tiesAway = false,
              bool grid = false)
        : mOperands(std::move(operands)),
          mF(result),
          mSubnormals(subnormals),
          mTiesAway(tiesAway),
          mGrid(grid),
          mIn{Mpfr(2), Mpfr(2), Mpfr(2)},
          mR(2),
          mGot(result.wF + 1) {
        for (size_t i = 0; i < mOperands.size(); ++i) mpfr_set_prec(mIn[i].value, mOperands[i].wF + 1);
    }
    // All operands in the result's format.
    Reference(IeeeFormat f, bool subnormals, bool tiesAway = false, bool grid = false)
        : Reference({f, f, f}, f, subnormals, tiesAway, grid) {}

    // The operands of the next computations.
    void load(mpz_srcptr a, mpz_srcptr b, mpz_srcptr c) {
        mpz_srcptr bits[3] = {a, b, c};
        for (size_t i = 0; i < mOperands.size(); ++i) {
            mpfr_ptr x = mIn[i].value;
            uctest::unpackIEEE(x, bits[i], mOperands[i].wE, mOperands[i].wF);
            if (!mSubnormals && mpfr_regular_p(x) && mpfr_get_exp(x) <= mOperands[i].emin())
                mpfr_set_zero(x, mpfr_signbit(x) ? -1 : 1);
        }
    }

    mpfr_srcptr compute(Op op) {
        mNaNByClass = engineComputes(op);
        mpfr_ptr x = mIn[0].value, y = mIn[1].value, z = mIn[2].value;
        const auto apply = [&](mpfr_rnd_t rnd) {
            switch (op) {
                case Op::Add:
                    return mpfr_add(mR.value, x, y, rnd);
                case Op::Sub:
                    return mpfr_sub(mR.value, x, y, rnd);
                case Op::Mul:
                    return mpfr_mul(mR.value, x, y, rnd);
                case Op::MultAdd:
                    return mpfr_fma(mR.value, x, y, z, rnd);
                case Op::MultSub:
                    return mpfr_fms(mR.value, x, y, z, rnd);
            }
            return 0;
        };
        if (mTiesAway) {
            // Truncated to one bit more, a last bit of 1 means a tie or
            // beyond: away from zero; else toward zero.
            mpfr_set_prec(mR.value, mF.wF + 2);
            apply(MPFR_RNDZ);
            const bool half =
                mpfr_regular_p(mR.value) && mpfr_min_prec(mR.value) == static_cast<mpfr_prec_t>(mF.wF + 2);
            mpfr_prec_round(mR.value, mF.wF + 1, half ? MPFR_RNDA : MPFR_RNDZ);
        } else {
            mpfr_set_prec(mR.value, mF.wF + 1);
            const int inexact = apply(MPFR_RNDN);
            if (mSubnormals || mGrid) {
                const testsupport::MpfrExponentRange range(mF);
                mpfr_subnormalize(mR.value, mpfr_check_range(mR.value, inexact, MPFR_RNDN), MPFR_RNDN);
            }
        }
        if (!mSubnormals && mpfr_regular_p(mR.value)) {
            const int sign = mpfr_signbit(mR.value) ? -1 : 1;
            if (mpfr_get_exp(mR.value) <= mF.emin()) mpfr_set_zero(mR.value, sign);
            if (mpfr_get_exp(mR.value) > mF.bias() + 1) mpfr_set_inf(mR.value, sign);
        }
        return mR.value;
    }

    // Empty when the pattern carries the expected value.
    std::string mismatch(mpz_srcptr got, mpfr_srcptr expected) {
        if (mpfr_nan_p(expected) && mNaNByClass) return isNaN(got) ? "" : "not a NaN";
        if (mpfr_nan_p(expected)) return isCanonicalNaN(got) ? "" : "not the canonical NaN";
        uctest::unpackIEEE(mGot.value, got, mF.wE, mF.wF);
        if (mpfr_equal_p(mGot.value, expected) && mpfr_signbit(mGot.value) == mpfr_signbit(expected)) return "";
        char text[160];
        mpfr_snprintf(text, sizeof text, "expected %Ra", expected);
        return text;
    }

    bool isCanonicalNaN(mpz_srcptr got) const {
        Mpz nan;
        mpz_set_ui(nan.value, static_cast<unsigned long>((1L << mF.wE) - 1));
        mpz_mul_2exp(nan.value, nan.value, static_cast<mp_bitcnt_t>(mF.wF));
        mpz_add_ui(nan.value, nan.value, 1);
        return mpz_cmp(got, nan.value) == 0;
    }

    bool isNaN(mpz_srcptr got) const {
        Mpz exponent;
        mpz_fdiv_q_2exp(exponent.value, got, static_cast<mp_bitcnt_t>(mF.wF));
        mpz_fdiv_r_2exp(exponent.value, exponent.value, static_cast<mp_bitcnt_t>(mF.wE));
        return mpz_cmp_ui(exponent.value, static_cast<unsigned long>((1L << mF.wE) - 1)) == 0 &&
               mpz_scan1(got, 0) < static_cast<mp_bitcnt_t>(mF.wF);
    }

private:
    // Single-precision sums (and products flushed with the exponent
    // unbounded) with subnormals flushed run on the simulation engine's float
    // steps, whose NaN is the host's: NaN results are then compared by class.
    // (A unit may hold an operand in a format of its own, so the result's
    // format decides.)
    bool engineComputes(Op op) const {
        return (op == Op::Add || op == Op::Sub || (op == Op::Mul && !mGrid)) && !mSubnormals && !mTiesAway &&
               simulation::IEEE_Single::subnormalsToZero && mF.wE == 8 && mF.wF == 23;
    }

    std::vector<IeeeFormat> mOperands;
    IeeeFormat mF;
    bool mSubnormals;
    bool mTiesAway;
    bool mGrid;
    bool mNaNByClass = false;
    Mpfr mIn[3];
    Mpfr mR, mGot;
};

}  // namespace uctest
