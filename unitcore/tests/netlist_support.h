// Helpers of the netlist tests: a model with input signals, values of bit
// patterns read by their definition on GMP rationals, and random formats
// and patterns biased toward the edges.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <random>
#include <string>

#include <testsupport/random.h>

#include "support.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

namespace uctest {

// A model whose inputs are signals on undriven nets.
struct NetlistFixture {
    CModelOptions options{true};
    CModel model{&options, "test"};

    Signal* input(const Type* type, const std::string& name) { return new Signal(type, new CNet(&model), name, "t"); }
    void set(const Signal* s, mpz_srcptr pattern) { model.setNetValue(s->net(), pattern); }
    void get(const Signal* s, mpz_ptr pattern) { model.getNetValue(s->net(), pattern); }
};

// The value the definition gives a pattern of `format`: two's complement
// when signed, times 2^-fraction.
inline void valueOf(mpq_ptr out, mpz_srcptr pattern, const FixedPoint& format) {
    Mpz v;
    mpz_set(v.value, pattern);
    if (format.sign() && mpz_tstbit(pattern, static_cast<mp_bitcnt_t>(format.width() - 1))) {
        Mpz span;
        mpz_setbit(span.value, static_cast<mp_bitcnt_t>(format.width()));
        mpz_sub(v.value, v.value, span.value);
    }
    mpq_set_z(out, v.value);
    if (format.fraction() >= 0)
        mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(format.fraction()));
    else
        mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(-format.fraction()));
}

// The fixed-point reading of a signal: its format, else Unsigned(width).
inline const FixedPoint& fixedOf(const Signal* s) { return s->fxp() ? *s->fxp() : *Unsigned(s->width()); }

inline std::string text(const FixedPoint& f) {
    return "(" + std::to_string(f.width()) + ", " + std::to_string(f.fraction()) + ", " + (f.sign() ? "s" : "u") + ")";
}

// Widths 1 to maxWidth, fractions from -8 to width + 8, either sign.
inline const FixedPoint* randomFormat(std::mt19937_64& rng, int maxWidth = 130) {
    const int w = 1 + static_cast<int>(rng() % static_cast<unsigned>(maxWidth));
    const int f = static_cast<int>(rng() % static_cast<unsigned>(w + 17)) - 8;
    return FixedPoint::get(w, f, rng() % 2 == 0);
}

// The value of an IEEE pattern: the definition of the layout.
inline void unpackIEEE(mpfr_ptr out, mpz_srcptr bits, int wE, int wF) {
    Mpz fraction, exponent;
    mpz_fdiv_r_2exp(fraction.value, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_q_2exp(exponent.value, bits, static_cast<mp_bitcnt_t>(wF));
    mpz_fdiv_r_2exp(exponent.value, exponent.value, static_cast<mp_bitcnt_t>(wE));
    const bool negative = mpz_tstbit(bits, static_cast<mp_bitcnt_t>(wE + wF));
    const long e = static_cast<long>(mpz_get_ui(exponent.value)), bias = (1L << (wE - 1)) - 1;
    if (e == (1L << wE) - 1) {
        if (mpz_sgn(fraction.value) != 0)
            mpfr_set_nan(out);
        else
            mpfr_set_inf(out, negative ? -1 : 1);
        return;
    }
    if (e != 0) mpz_setbit(fraction.value, static_cast<mp_bitcnt_t>(wF));
    mpfr_set_z_2exp(out, fraction.value, (e == 0 ? 1 : e) - bias - wF, MPFR_RNDN);
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
}

// A pattern of w bits: an edge value (0, +-1, the extremes) often, else
// uniform.
inline void randomPattern(testsupport::RandomOperands& random, mpz_ptr out, int w) {
    random.signedOperand(out, static_cast<unsigned>(w));
    mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(w));
}

// GMP's allocations while installed, forwarded to the functions it replaces.
class CountingGmpMemory {
public:
    CountingGmpMemory() {
        mp_get_memory_functions(&sAlloc, &sRealloc, &sFree);
        sCount = 0;
        mp_set_memory_functions([](size_t n) { return ++sCount, sAlloc(n); },
                                [](void* p, size_t old, size_t n) { return ++sCount, sRealloc(p, old, n); }, sFree);
    }
    ~CountingGmpMemory() { mp_set_memory_functions(sAlloc, sRealloc, sFree); }
    CountingGmpMemory(const CountingGmpMemory&) = delete;
    CountingGmpMemory& operator=(const CountingGmpMemory&) = delete;
    static int count() { return sCount; }

private:
    static inline void* (*sAlloc)(size_t) = nullptr;
    static inline void* (*sRealloc)(void*, size_t, size_t) = nullptr;
    static inline void (*sFree)(void*, size_t) = nullptr;
    static inline int sCount = 0;
};

}  // namespace uctest
