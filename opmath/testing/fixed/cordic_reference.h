// The CORDIC atan2 exploration written plainly on 100-bit MPFR values, step
// by step as the generator's error model and search are defined: the
// reference that the generator's faster evaluation must equal, point for
// point and parameter for parameter. Shared by the tests and the benchmark.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <vector>

#include <simulation/amath.h>

namespace optest {

struct CordicModelSetting {
    int w;          // grid width
    int F;          // output fraction
    bool isSigned;  // bound 2^-(F+1), else 2^-F
    bool useTables;
    int L;  // chunk width
};

// v rounded to a multiple of 2^e: to nearest with ties away from zero, or
// toward zero.
inline void roundToMultiple(mpfr_ptr v, long e, bool nearestAway) {
    mpfr_mul_2si(v, v, -e, MPFR_RNDN);
    if (nearestAway)
        mpfr_round(v, v);
    else
        mpfr_trunc(v, v);
    mpfr_mul_2si(v, v, e, MPFR_RNDN);
}

// The number of failing grid points for (p, b, n).
inline int plainCordicFailures(const CordicModelSetting& s, int p, int b, int n) {
    using simulation::MPFR;
    const int w = s.w, L = s.L;
    MPFR bound(100), x(100), y(100), X(100), Y(100), u(100), g(100), ref(100), err(100), t(100), sum(100);
    mpfr_set_ui_2exp(bound, 1, s.isSigned ? -(s.F + 1) : -s.F, MPFR_RNDN);
    const long C = 1L << std::min(w, 10), I = 1L << std::min(w, 7), M = 1L << std::min(w, 2);
    int failures = 0;
    for (long i = 0; i < C; ++i) {
        const long columns = i <= M ? C : i < I ? I : M;
        for (long j = 0; j < columns; ++j) {
            mpfr_set_si_2exp(x, i, 1 - w, MPFR_RNDN);
            mpfr_set_si_2exp(y, j, 1 - w, MPFR_RNDN);
            mpfr_atan2(ref, y, x, MPFR_RNDN);
            std::vector<MPFR> list;
            mpfr_set_zero(g, 1);
            if (j == 0) {
                mpfr_set_zero(g, 1);
            } else if (i == 0) {
                mpfr_const_pi(g, MPFR_RNDN);
                mpfr_div_2ui(g, g, 1, MPFR_RNDN);
            } else {
                for (int k = 0; k < n; ++k) {
                    mpfr_mul_2si(X, x, -k, MPFR_RNDN);
                    roundToMultiple(X, p, false);
                    mpfr_mul_2si(Y, y, -k, MPFR_RNDN);
                    roundToMultiple(Y, p, false);
                    mpfr_abs(t, Y, MPFR_RNDN);
                    mpfr_add(x, x, t, MPFR_RNDN);
                    mpfr_set_ui_2exp(u, 1, -k, MPFR_RNDN);
                    mpfr_atan(u, u, MPFR_RNDN);
                    if (!s.useTables) roundToMultiple(u, b, true);
                    if (mpfr_sgn(y.value) < 0) {
                        mpfr_add(y, y, X, MPFR_RNDN);
                        mpfr_sub(g, g, u, MPFR_RNDN);
                    } else {
                        mpfr_sub(y, y, X, MPFR_RNDN);
                        mpfr_add(g, g, u, MPFR_RNDN);
                    }
                    if (s.useTables && (n > L || s.isSigned) && (k % L == L - 1 || k == n - 1)) {
                        roundToMultiple(g, b, true);
                        list.push_back(g);
                        mpfr_set_zero(g, 1);
                    }
                }
            }
            if (s.useTables && !list.empty()) {
                mpfr_set_zero(sum, 1);
                for (const MPFR& part : list) mpfr_add(sum, sum, part, MPFR_RNDN);
                mpfr_set(g, sum, MPFR_RNDN);
                if (s.isSigned) {
                    roundToMultiple(g, -(s.F + 2), false);
                } else {
                    mpfr_set_ui_2exp(t, 1, -(s.F + 1), MPFR_RNDN);
                    mpfr_add(g, g, t, MPFR_RNDN);
                    roundToMultiple(g, 1 - w, false);
                }
            }
            if (s.useTables && n <= L && !s.isSigned) roundToMultiple(g, 1 - w, true);
            mpfr_sub(err, ref, g, MPFR_RNDN);
            mpfr_abs(err, err, MPFR_RNDN);
            if (!mpfr_zero_p(err) && mpfr_greater_p(err, bound)) ++failures;
        }
    }
    return failures;
}

// The search from (pStart, a, nStart): p lowered by the digits of the
// failure count down to pStart - 10, then one more iteration from pStart,
// at most five more; an unsigned input with tables and n <= L ends with
// a = 0. The result's n is nStart + 6 when the search fails.
struct PlainSearch {
    int p, a, n;
};
inline PlainSearch plainCordicSearch(const CordicModelSetting& s, int pStart, int a, int nStart, bool atan2) {
    int p = pStart, n = nStart;
    for (;;) {
        const int e = plainCordicFailures(s, p, -(a + s.F), n);
        if (e == 0) break;
        if (e <= 100000) {
            int digits = 1;
            for (int v = e; v >= 10 && digits < 5; v /= 10) ++digits;
            p -= digits;
            if (p >= pStart - 10) continue;
            ++n;
            p = pStart;
        } else {
            ++n;
            if (n <= nStart + 5) p = pStart;
        }
        if (n > nStart + 5) break;
    }
    return {p, atan2 && !s.isSigned && s.useTables && n <= s.L ? 0 : a, n};
}

}  // namespace optest
