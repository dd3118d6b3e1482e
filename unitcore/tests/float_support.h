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
#include <testsupport/random.h>

#include "netlist_support.h"
#include "unitcore/numeric.h"

namespace uctest {

enum class Op { Add, Sub, Mul, MultAdd, MultSub };
inline const Op kOps[] = {Op::Add, Op::Sub, Op::Mul, Op::MultAdd, Op::MultSub};
inline const char* nameOf(Op op) {
    switch (op) {
    case Op::Add: return "fpAdd";
    case Op::Sub: return "fpSub";
    case Op::Mul: return "fpMul";
    case Op::MultAdd: return "fpMultAdd";
    case Op::MultSub: return "fpMultSub";
    }
    return "?";
}

struct Format {
    int wE, wF;
    long bias() const { return (1L << (wE - 1)) - 1; }
    long emin() const { return 1 - bias(); }
};

inline std::string hex(mpz_srcptr v) { return testsupport::hexOf(v); }

// The bits of one type read as another of the same size.
template <class To, class From>
To bitCast(From from) {
    static_assert(sizeof(To) == sizeof(From), "bitCast: the sizes differ");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

// The format's exponent range for MPFR while a result is brought into it;
// MPFR's own range otherwise.
class ExponentRange {
public:
    explicit ExponentRange(Format f) : mEmin(mpfr_get_emin()), mEmax(mpfr_get_emax()) {
        // MPFR writes a value as m 2^e with m in [1/2, 1).
        mpfr_set_emin(f.emin() - f.wF + 1);
        mpfr_set_emax(f.bias() + 1);
    }
    ~ExponentRange() {
        mpfr_set_emin(mEmin);
        mpfr_set_emax(mEmax);
    }
    ExponentRange(const ExponentRange&) = delete;
    ExponentRange& operator=(const ExponentRange&) = delete;

private:
    mpfr_exp_t mEmin, mEmax;
};

// The definition: the exact operation rounded to nearest (ties to even, or
// away from zero), then either IEEE gradual underflow, or zero below the
// smallest normal and infinity beyond the largest finite value, the
// exponent unbounded until then. Operands are patterns of their formats;
// subnormal ones are zeros unless subnormals are on.
class Reference {
public:
    Reference(std::vector<Format> operands, Format result, bool subnormals, bool tiesAway = false)
        : mOperands(std::move(operands)), mF(result), mSubnormals(subnormals), mTiesAway(tiesAway), mIn{Mpfr(2), Mpfr(2), Mpfr(2)}, mR(2), mGot(result.wF + 1) {
        for (size_t i = 0; i < mOperands.size(); ++i) mpfr_set_prec(mIn[i].value, mOperands[i].wF + 1);
    }
    // All operands in the result's format.
    Reference(Format f, bool subnormals, bool tiesAway = false) : Reference({f, f, f}, f, subnormals, tiesAway) {}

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
            case Op::Add: return mpfr_add(mR.value, x, y, rnd);
            case Op::Sub: return mpfr_sub(mR.value, x, y, rnd);
            case Op::Mul: return mpfr_mul(mR.value, x, y, rnd);
            case Op::MultAdd: return mpfr_fma(mR.value, x, y, z, rnd);
            case Op::MultSub: return mpfr_fms(mR.value, x, y, z, rnd);
            }
            return 0;
        };
        if (mTiesAway) {
            // Truncated to one bit more, a last bit of 1 means a tie or
            // beyond: away from zero; else toward zero.
            mpfr_set_prec(mR.value, mF.wF + 2);
            apply(MPFR_RNDZ);
            const bool half = mpfr_regular_p(mR.value) && mpfr_min_prec(mR.value) == static_cast<mpfr_prec_t>(mF.wF + 2);
            mpfr_prec_round(mR.value, mF.wF + 1, half ? MPFR_RNDA : MPFR_RNDZ);
        } else {
            mpfr_set_prec(mR.value, mF.wF + 1);
            const int inexact = apply(MPFR_RNDN);
            if (mSubnormals) {
                const ExponentRange range(mF);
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
    // Single-precision sums and products with subnormals flushed run on the
    // simulation engine's float steps, whose NaN is the host's: NaN results
    // are then compared by class. (A unit may hold an operand in a format of
    // its own, so the result's format decides.)
    bool engineComputes(Op op) const {
        return (op == Op::Add || op == Op::Sub || op == Op::Mul) && !mSubnormals && !mTiesAway &&
               simulation::IEEE_Single::subnormalsToZero && mF.wE == 8 && mF.wF == 23;
    }

    std::vector<Format> mOperands;
    Format mF;
    bool mSubnormals;
    bool mTiesAway;
    bool mNaNByClass = false;
    Mpfr mIn[3];
    Mpfr mR, mGot;
};

// Operand patterns of a format biased toward what goes wrong: special
// values and the edges of the range, subnormals, exponents close to another
// operand's, and operands whose exact sum or product lies halfway between
// two results.
class Sampler {
public:
    Sampler(Format f, unsigned long seed) : mF(f), mRandom(seed), mValue(f.wF + 1) {}

    void draw(mpz_ptr out, mpz_srcptr near = nullptr) {
        const unsigned kind = static_cast<unsigned>(mRandom.engine()() % 16);
        const long allOnes = (1L << mF.wE) - 1;
        long field = 1 + static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(allOnes - 1));
        fraction(mFraction.value);
        if (kind == 0) {
            special(out);
            return;
        }
        if (kind <= 2) field = 0;  // a subnormal
        if (kind >= 3 && kind <= 8 && near) {
            const long other = exponentField(near);
            const long spread = mF.wF + 3;
            field = other - spread + static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(2 * spread + 1));
            field = std::max(0L, std::min(allOnes - 1, field));
        }
        assemble(out, mRandom.engine()() % 2 != 0, field, mFraction.value);
    }

    // b with a + b (or a - b) halfway between two neighbours of a's format.
    void addTie(mpz_srcptr a, mpz_ptr b) { halfUlpMultiple(a, b, 0); }
    // b = 2^k and a with a * b + c halfway: a * b is an odd multiple of
    // half an ulp of c.
    void fmaTie(mpz_ptr a, mpz_ptr b, mpz_ptr c) {
        draw(c);
        const long k = smallExponent(2);
        mpfr_set_ui_2exp(mValue.value, 1, k, MPFR_RNDN);
        packOrDraw(b);
        halfUlpMultiple(c, a, -k);
    }
    // 1.5 * (1 + 2^-wF) = 1.5 + 2^-wF + 2^-(wF + 1), scaled and signed.
    void mulTie(mpz_ptr a, mpz_ptr b) {
        mpfr_set_ui_2exp(mValue.value, 3, smallExponent(10) - 1, MPFR_RNDN);
        if (mRandom.engine()() % 2) mpfr_neg(mValue.value, mValue.value, MPFR_RNDN);
        packOrDraw(a);
        mpfr_set_ui_2exp(mValue.value, 1, -mF.wF, MPFR_RNDN);
        mpfr_add_ui(mValue.value, mValue.value, 1, MPFR_RNDN);
        mpfr_mul_2si(mValue.value, mValue.value, smallExponent(10), MPFR_RNDN);
        packOrDraw(b);
    }

    std::mt19937_64& engine() { return mRandom.engine(); }

private:
    long exponentField(mpz_srcptr x) const {
        Mpz field;
        mpz_fdiv_q_2exp(field.value, x, static_cast<mp_bitcnt_t>(mF.wF));
        mpz_fdiv_r_2exp(field.value, field.value, static_cast<mp_bitcnt_t>(mF.wE));
        return static_cast<long>(mpz_get_ui(field.value));
    }
    void fraction(mpz_ptr out) {
        mRandom.signedOperand(out, static_cast<unsigned>(mF.wF));
        mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wF));
    }
    void assemble(mpz_ptr out, bool negative, long field, mpz_srcptr fraction) const {
        mpz_set_ui(out, negative ? 1 : 0);
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wE));
        mpz_add_ui(out, out, static_cast<unsigned long>(field));
        mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(mF.wF));
        mpz_ior(out, out, fraction);
    }
    // Zeros, infinities, NaN, the smallest and largest normals and
    // subnormals, one.
    void special(mpz_ptr out) {
        const long allOnes = (1L << mF.wE) - 1;
        Mpz f;
        const bool negative = mRandom.engine()() % 2 != 0;
        switch (mRandom.engine()() % 8) {
        case 0: assemble(out, negative, 0, f.value); return;
        case 1: assemble(out, negative, allOnes, f.value); return;
        case 2:
            fraction(f.value);
            mpz_setbit(f.value, 0);
            assemble(out, negative, allOnes, f.value);
            return;
        case 3: assemble(out, negative, 1, f.value); return;
        case 4:
            mpz_setbit(f.value, static_cast<mp_bitcnt_t>(mF.wF));
            mpz_sub_ui(f.value, f.value, 1);
            assemble(out, negative, allOnes - 1, f.value);
            return;
        case 5:
            mpz_set_ui(f.value, 1);
            assemble(out, negative, 0, f.value);
            return;
        case 6:
            mpz_setbit(f.value, static_cast<mp_bitcnt_t>(mF.wF));
            mpz_sub_ui(f.value, f.value, 1);
            assemble(out, negative, 0, f.value);
            return;
        default: assemble(out, negative, (1L << (mF.wE - 1)) - 1, f.value); return;
        }
    }
    // A random exponent in [-limit, limit] that the format holds with room.
    long smallExponent(long limit) {
        limit = std::min(limit, (mF.bias() - 1) / 2);
        return static_cast<long>(mRandom.engine()() % static_cast<unsigned long>(2 * limit + 1)) - limit;
    }
    // The pattern of mValue when the format holds it exactly, else a draw.
    void packOrDraw(mpz_ptr out) {
        const mpfr_srcptr v = mValue.value;
        const bool fits = mpfr_regular_p(v) && mpfr_get_exp(v) <= mF.bias() + 1 &&
                          mpfr_get_exp(v) - mpfr_min_prec(v) >= mF.emin() - mF.wF;
        if (!fits) return draw(out);
        const simulation::MPZ bits = unitcore::packFloatingPointToMPZ(v, mF.wE, mF.wF, false, false);
        mpz_set(out, bits.value);
    }
    // out := an odd multiple of half an ulp of the normal x, times 2^k,
    // below x; x is redrawn as a normal first when it is none.
    void halfUlpMultiple(mpz_srcptr x, mpz_ptr out, long k) {
        long field = exponentField(x);
        if (field == 0 || field == (1L << mF.wE) - 1) field = mF.bias();
        const long lastBit = field - mF.bias() - mF.wF;  // the weight of x's ulp
        const unsigned long odd = 2 * (mRandom.engine()() % 8) + 1;
        mpfr_set_ui_2exp(mValue.value, odd, lastBit - 1 + k, MPFR_RNDN);
        if (mRandom.engine()() % 2) mpfr_neg(mValue.value, mValue.value, MPFR_RNDN);
        packOrDraw(out);
    }

    Format mF;
    testsupport::RandomOperands mRandom;
    Mpz mFraction;
    Mpfr mValue;
};


}  // namespace uctest
