// The symmetric bipartite tables of the fixed-point roots and reciprocal.
#include "fixed/bipartite_tables.h"

#include "fixed/fxp_support.h"

namespace opmath {
namespace fixed {

using simulation::MPFR;

namespace {

// 2^-(e1) - 2^-(e2).
void difference(mpfr_ptr out, long e1, long e2) {
    // The scratch value takes out's precision. The result is (2^(e2-e1) - 1) 2^-e2, so it is exact
    // once that precision reaches e2 - e1 bits.
    MPFR t(mpfr_get_prec(out));
    mpfr_set_ui_2exp(out, 1, -e1, MPFR_RNDN);
    mpfr_set_ui_2exp(t, 1, -e2, MPFR_RNDN);
    mpfr_sub(out, out, t, MPFR_RNDN);
}

}  // namespace

// Each entry is evaluated directly from its own address, so no error carries from one to the next.
// c must be at least 1, since the slope table is addressed by a + c - 1 bits.
BipartiteTables bipartiteTables(const BipartiteSpec& s) {
    const int a = s.a, b = s.b, c = s.c;
    BipartiteTables out;
    out.values.resize(std::size_t{1} << (a + b));
    out.slopes.resize(std::size_t{1} << (a + c - 1));
    {
        MPFR d2(s.valuePrecision), t(s.valuePrecision), v(s.valuePrecision);
        // For a = b = c = 2, d2 is 1/32 - 1/128 = 3/128, halfway between the x2 offsets 0 and
        // 6/128.
        difference(d2, a + b + 1, a + b + c + 1);
        for (long i = 0; i < (1L << a); ++i)
            for (long j = 0; j < (1L << b); ++j) {
                mpfr_set_si_2exp(v, (1L << a) + i, -a, MPFR_RNDN);
                mpfr_set_si_2exp(t, j, -(a + b), MPFR_RNDN);
                mpfr_add(v, v, t, MPFR_RNDN);
                mpfr_add(v, v, d2, MPFR_RNDN);
                switch (s.function) {
                    case BipartiteFunction::SquareRoot:
                        mpfr_sqrt(v, v, MPFR_RNDN);
                        break;
                    case BipartiteFunction::ReciprocalSquareRoot:
                        mpfr_rec_sqrt(v, v, MPFR_RNDN);
                        break;
                    case BipartiteFunction::Reciprocal:
                        mpfr_ui_div(v, 1, v, MPFR_RNDN);
                        break;
                }
                out.values[static_cast<std::size_t>((i << b) + j)] = roundScaled(v, s.valueScale);
            }
    }
    MPFR d1(s.slopePrecision), d2(s.slopePrecision), t(s.slopePrecision), w(s.slopePrecision), slope(s.slopePrecision),
        v(s.slopePrecision);
    // One slope serves every x1 of an x0 interval, so it is taken at the interval's middle and x1
    // stays out of the address.
    difference(d1, a + 1, a + b + 1);
    difference(d2, a + b + 1, a + b + c + 1);
    for (long i = 0; i < (1L << a); ++i) {
        // The derivative's magnitude at the middle of the x0 interval.
        mpfr_set_si_2exp(w, (1L << a) + i, -a, MPFR_RNDN);
        mpfr_add(w, w, d1, MPFR_RNDN);
        mpfr_add(w, w, d2, MPFR_RNDN);
        // Only magnitudes are stored: the square root rises with x and the other two fall, so
        // whoever adds a1 to a0 must supply the sign.
        switch (s.function) {
            case BipartiteFunction::SquareRoot:
                mpfr_rec_sqrt(slope, w, MPFR_RNDN);
                mpfr_div_2ui(slope, slope, 1, MPFR_RNDN);
                break;
            case BipartiteFunction::ReciprocalSquareRoot:
                mpfr_pow_ui(slope, w, 3, MPFR_RNDN);
                mpfr_rec_sqrt(slope, slope, MPFR_RNDN);
                mpfr_div_2ui(slope, slope, 1, MPFR_RNDN);
                break;
            case BipartiteFunction::Reciprocal:
                mpfr_sqr(slope, w, MPFR_RNDN);
                mpfr_ui_div(slope, 1, slope, MPFR_RNDN);
                break;
        }
        // k covers half of the x2 range. For a = b = c = 2 the distances are 3/128 and 1/128; the
        // last one is half an x2 step, so no entry is negative before rounding.
        for (long k = 0; k < (1L << (c - 1)); ++k) {
            mpfr_set_si_2exp(t, k, -(a + b + c), MPFR_RNDN);
            mpfr_sub(v, d2, t, MPFR_RNDN);
            mpfr_mul(v, v, slope, MPFR_RNDN);
            out.slopes[static_cast<std::size_t>((i << (c - 1)) + k)] =
                s.slopeRoundedDown ? floorScaled(v, s.slopeScale) : roundScaled(v, s.slopeScale);
        }
    }
    return out;
}

}  // namespace fixed
}  // namespace opmath
