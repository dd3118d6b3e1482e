// IEEE-style floating-point formats for tests that check results bit for
// bit against MPFR: the format, MPFR's exponent range set to it while a
// result is brought into it, and operand patterns biased toward the cases
// that go wrong.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <random>

#include <testsupport/gmp.h>
#include <testsupport/mpfr.h>
#include <testsupport/random.h>

namespace testsupport {

// wE exponent bits and wF fraction bits: sign, biased exponent and fraction
// from the top, the exponent field all ones for infinities and NaNs.
struct IeeeFormat {
    int wE, wF;
    long bias() const { return (1L << (wE - 1)) - 1; }
    // The exponent of the smallest normal number, 2^emin.
    long emin() const { return 1 - bias(); }
};

// MPFR's exponent range while it lives, put back however the scope is left.
class MpfrExponentRange {
public:
    MpfrExponentRange(mpfr_exp_t emin, mpfr_exp_t emax);
    // The range of the format: what mpfr_check_range and mpfr_subnormalize
    // need to round into it (MPFR writes a value as m 2^e with m in [1/2, 1)).
    explicit MpfrExponentRange(IeeeFormat f);
    ~MpfrExponentRange();
    MpfrExponentRange(const MpfrExponentRange&) = delete;
    MpfrExponentRange& operator=(const MpfrExponentRange&) = delete;

private:
    mpfr_exp_t mEmin, mEmax;
};

// The pattern of v in the format, which must hold v exactly (zero, normal or
// subnormal); false, and out untouched, when it does not.
bool ieeePattern(mpz_ptr out, mpfr_srcptr v, IeeeFormat f);

// The value of a pattern of the format: zeros of their sign, subnormals,
// infinities and NaN included; exact when out has wF + 1 bits or more.
void ieeeValue(mpfr_ptr out, mpz_srcptr bits, IeeeFormat f);

// Operand patterns of a format biased toward what goes wrong: special
// values and the edges of the range, subnormals, exponents close to another
// operand's, and operands whose exact sum or product lies halfway between
// two results.
class IeeeSampler {
public:
    IeeeSampler(IeeeFormat f, unsigned long seed);

    // A pattern; with `near`, often one whose exponent is close to near's.
    void draw(mpz_ptr out, mpz_srcptr near = nullptr);
    // b with a + b (or a - b) halfway between two neighbours of a's format.
    void addTie(mpz_srcptr a, mpz_ptr b);
    // b = 2^k and a with a * b + c halfway: a * b is an odd multiple of half
    // an ulp of c.
    void fmaTie(mpz_ptr a, mpz_ptr b, mpz_ptr c);
    // 1.5 * (1 + 2^-wF) = 1.5 + 2^-wF + 2^-(wF + 1), scaled and signed.
    void mulTie(mpz_ptr a, mpz_ptr b);

    std::mt19937_64& engine() { return mRandom.engine(); }

private:
    long exponentField(mpz_srcptr x) const;
    void fraction(mpz_ptr out);
    void assemble(mpz_ptr out, bool negative, long field, mpz_srcptr fraction) const;
    void special(mpz_ptr out);
    long smallExponent(long limit);
    void packOrDraw(mpz_ptr out);
    void halfUlpMultiple(mpz_srcptr x, mpz_ptr out, long k);

    IeeeFormat mF;
    RandomOperands mRandom;
    Mpz mFraction;
    Mpfr mValue;
};

}  // namespace testsupport
