// Remez exchange on the samples of a row, refined between samples, and the
// top-down rounding of the coefficients to their grids.
#include "rowfit.h"

#include <algorithm>
#include <cmath>

namespace polycachegen {

namespace {

// Fits one row's polynomial to a function with MPFR arithmetic and turns the fit into integer
// coefficients. The constructor samples the function once into mV and mF, and the later steps read
// those samples without changing them. remez drives the fit: it picks reference points, has solve
// compute the coefficients and the levelled error, measures the residual through polyAt, and moves
// the references to the residual's extremes. quantize calls it repeatedly, moving one power at a
// time from the free set to the fixed set. errorRange then measures a finished set of integers
// independently of the fit.
constexpr mpfr_rnd_t N = MPFR_RNDN;

// The samples with alternating signs of r that hold the largest |r| of each
// run of one sign; zeros join the run they are in.
std::vector<std::size_t> alternatingExtrema(const std::vector<Real>& r, const std::vector<std::size_t>& idx) {
    // For r = 1, 3, -2, 0, -5, 4 the result is the indices 1, 4, 5. The first of equal magnitudes
    // is kept, and an all-zero r gives an empty list.
    std::vector<std::size_t> out;
    int sign = 0;
    for (std::size_t i : idx) {
        const int s = mpfr_sgn(r[i].get());
        if (s == 0) continue;
        if (s != sign) {
            out.push_back(i);
            sign = s;
        } else if (mpfr_cmpabs(r[i].get(), r[out.back()].get()) > 0) {
            out.back() = i;
        }
    }
    return out;
}

}  // namespace

// In grid mode the samples are the only points that count. Otherwise they are a dense mesh on
// which extremes are located before being refined.
RowFit::RowFit(const RowSetup& setup) : mSetup(setup), mPrec(setup.precision) {
    long count;
    if (setup.gridBits >= 0) {
        mSampleBits = setup.gridBits;
        count = 1L << mSampleBits;  // the row's arguments; v = 1 belongs to the next row
    } else {
        // The mesh grows with the degree so that each lobe of the residual spans several samples.
        // Degree 2 asks for at least 64 steps, giving 6 bits and 65 samples.
        mSampleBits = 4;
        while ((1 << mSampleBits) < 16 * (setup.degree + 2)) ++mSampleBits;
        // The extra sample is v = 1, which closes the interval for the fit.
        count = (1L << mSampleBits) + 1;
    }
    mV.reserve(std::size_t(count));
    mF.reserve(std::size_t(count));
    for (long m = 0; m < count; ++m) {
        Real v(mPrec);
        mpfr_set_si_2exp(v.get(), m, -mSampleBits, N);
        Real f(mPrec);
        evalF(f, v);
        mV.push_back(std::move(v));
        mF.push_back(std::move(f));
    }
}

void RowFit::evalF(Real& out, const Real& v) const {
    // The extra bits leave room for the row number above the bits of v; rounding here would shift
    // the point at which f is taken. Row 3 with 2 address bits and v = 0.5 gives t = 3.5 / 4 =
    // 0.875.
    Real t(mPrec + mSetup.addressBits + 8);
    mpfr_set_si(t.get(), mSetup.row, N);
    mpfr_add(t.get(), t.get(), v.get(), N);  // exact: the row number is an integer
    mpfr_div_2si(t.get(), t.get(), mSetup.addressBits, N);
    mSetup.function(out.get(), t.get());
}

// out is cleared before v and the coefficients are read, so it must not be the same object as any
// of them. Passing empty free and b evaluates the fixed part alone.
void RowFit::polyAt(Real& out, const Real& v, const std::vector<Fixed>& fixed, const std::vector<int>& free,
                    const std::vector<Real>& b) const {
    // Horner over the powers 0..degree; absent powers count as 0.
    std::vector<const Real*> coef(std::size_t(mSetup.degree) + 1, nullptr);
    for (const Fixed& f : fixed) coef[std::size_t(f.power)] = &f.value;
    for (std::size_t i = 0; i < free.size() && i < b.size(); ++i) coef[std::size_t(free[i])] = &b[i];
    mpfr_set_zero(out.get(), 1);
    for (int j = mSetup.degree; j >= 0; --j) {
        mpfr_mul(out.get(), out.get(), v.get(), N);
        if (coef[std::size_t(j)]) mpfr_add(out.get(), out.get(), coef[std::size_t(j)]->get(), N);
    }
}

bool RowFit::solve(const std::vector<Real>& xs, const std::vector<Real>& ts, const std::vector<int>& free,
                   Solution& out) const {
    // Unknowns: b for each free power, then the level E when there is one
    // reference point more than powers (r alternates +E, -E, ...).
    const std::size_t k = free.size();
    const std::size_t n = xs.size();
    // Without a level the system is square, with as many points as powers, and the result
    // interpolates the points exactly up to rounding.
    const bool level = n == k + 1;
    const std::size_t cols = level ? k + 1 : n;
    std::vector<std::vector<Real>> m(n, std::vector<Real>(cols + 1, Real(mPrec)));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < cols; ++c) {
            if (level && c == k)
                mpfr_set_si(m[i][c].get(), (i % 2) ? -1 : 1, N);
            else
                mpfr_pow_ui(m[i][c].get(), xs[i].get(), unsigned(free[c]), N);
        }
        mpfr_set(m[i][cols].get(), ts[i].get(), N);
    }
    Real tmp(mPrec);
    for (std::size_t c = 0; c < cols; ++c) {
        std::size_t piv = c;
        // The largest remaining entry becomes the pivot, which limits error growth among the
        // nearly dependent columns of powers.
        for (std::size_t i = c + 1; i < n; ++i)
            if (mpfr_cmpabs(m[i][c].get(), m[piv][c].get()) > 0) piv = i;
        // A singular system returns before out is touched, so the caller still holds its previous
        // solution.
        if (mpfr_zero_p(m[piv][c].get())) return false;
        std::swap(m[c], m[piv]);
        // Rows above the pivot are cleared as well as those below. The matrix ends up diagonal,
        // and one division per unknown replaces back substitution.
        for (std::size_t i = 0; i < n; ++i) {
            if (i == c || mpfr_zero_p(m[i][c].get())) continue;
            mpfr_div(tmp.get(), m[i][c].get(), m[c][c].get(), N);
            for (std::size_t cc = c; cc <= cols; ++cc) {
                Real p(mPrec);
                mpfr_mul(p.get(), tmp.get(), m[c][cc].get(), N);
                mpfr_sub(m[i][cc].get(), m[i][cc].get(), p.get(), N);
            }
        }
    }
    out.b.assign(k, Real(mPrec));
    for (std::size_t c = 0; c < cols; ++c) {
        Real& dst = (level && c == k) ? out.level : out.b[c];
        mpfr_div(dst.get(), m[c][cols].get(), m[c][c].get(), N);
    }
    if (!level) mpfr_set_zero(out.level.get(), 1);
    return true;
}

RowFit::Solution RowFit::remez(const std::vector<Fixed>& fixed, const std::vector<int>& freeIn, int iterations) {
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < mV.size(); ++i) usable.push_back(i);
    std::vector<int> free = freeIn;
    // Fewer arguments than powers: interpolate with the lowest powers.
    if (usable.size() <= free.size()) free.resize(usable.size());

    Real tmp(mPrec);
    std::vector<Real> r(mV.size(), Real(mPrec));
    // The fixed powers are moved to the right-hand side, so solve sees only the free ones.
    auto target = [&](const Real& v, const Real& f, Real& out) {
        polyAt(out, v, fixed, {}, {});
        mpfr_sub(out.get(), f.get(), out.get(), N);
    };

    // Reference: the alternation points of the Chebyshev polynomial, mapped
    // to samples.
    const std::size_t refs = std::min(usable.size(), free.size() + 1);
    std::vector<Real> xs, ts;
    {
        const long span = long(refs) - 1;
        std::size_t last = 0;
        // This value only selects a sample index, so it does not need the working precision.
        Real c(64);
        for (std::size_t i = 0; i < refs; ++i) {
            std::size_t pick;
            if (span == 0) {
                pick = 0;
            } else {
                mpfr_const_pi(c.get(), N);
                mpfr_mul_si(c.get(), c.get(), long(i), N);
                mpfr_div_si(c.get(), c.get(), span, N);
                mpfr_cos(c.get(), c.get(), N);
                mpfr_ui_sub(c.get(), 1, c.get(), N);
                // With 65 samples and 4 references the picks are 0, 16, 48 and 64, denser towards
                // the ends.
                mpfr_mul_d(c.get(), c.get(), 0.5 * double(usable.size() - 1), N);
                pick = std::size_t(mpfr_get_si(c.get(), N));
            }
            // Rounding can land two references on one sample, which would make the system
            // singular. With 8 samples and 7 references the second position, about 0.47, rounds to
            // 0 and is moved to 1. The cap on the next line leaves enough samples for the
            // references still to come, so the picks stay strictly increasing.
            if (i > 0 && pick <= last) pick = last + 1;
            pick = std::min(pick, usable.size() - refs + i);
            last = pick;
            const std::size_t s = usable[pick];
            xs.push_back(mV[s]);
            ts.emplace_back(mPrec);
            target(mV[s], mF[s], ts.back());
        }
    }

    Solution sol{{}, Real(mPrec), Real(mPrec)};
    for (int it = 0;; ++it) {
        // On failure the solution of the previous pass stands. If the first pass fails, b is still
        // empty and is filled with zeros at the end.
        if (!solve(xs, ts, free, sol)) break;
        for (std::size_t i : usable) {
            polyAt(r[i], mV[i], fixed, free, sol.b);
            mpfr_sub(r[i].get(), mF[i].get(), r[i].get(), N);
        }
        std::vector<std::size_t> ext = alternatingExtrema(r, usable);
        mpfr_set_zero(sol.maxError.get(), 1);
        for (std::size_t i : usable)
            if (mpfr_cmpabs(r[i].get(), sol.maxError.get()) > 0) mpfr_abs(sol.maxError.get(), r[i].get(), N);
        // An exchange needs a levelled error and at least one alternating extreme per reference.
        // Leaving here keeps a maxError taken from the samples alone.
        if (refs < free.size() + 1 || ext.size() < refs || it + 1 >= iterations) break;
        // Only the ends may go, since removing an inner point would put two extremes of equal sign
        // side by side. Dropping the smaller end also keeps the largest error in the reference.
        while (ext.size() > refs) {
            if (mpfr_cmpabs(r[ext.front()].get(), r[ext.back()].get()) < 0)
                ext.erase(ext.begin());
            else
                ext.pop_back();
        }
        std::vector<Real> nx, nt;
        for (std::size_t e : ext) {
            Real x = mV[e], f = mF[e], re = r[e];
            const bool interior = !gridMode() && e > usable.front() && e < usable.back();
            if (interior) {
                // Vertex of the parabola through the three samples around e.
                Real d1(mPrec), d2(mPrec), step(mPrec);
                // With sample spacing h the vertex lies at v - h * d1 / (2 * d2). Residuals 3, 4,
                // 2 give d1 = -1 and d2 = -3, so the point moves h / 6 towards the larger
                // neighbour.
                mpfr_sub(d1.get(), r[e + 1].get(), r[e - 1].get(), N);
                mpfr_mul_2ui(d2.get(), r[e].get(), 1, N);
                mpfr_sub(d2.get(), r[e + 1].get(), d2.get(), N);
                mpfr_add(d2.get(), d2.get(), r[e - 1].get(), N);
                if (!mpfr_zero_p(d2.get())) {
                    mpfr_div(step.get(), d1.get(), d2.get(), N);
                    mpfr_div_2si(step.get(), step.get(), mSampleBits + 1, N);
                    Real cand(mPrec), fc(mPrec), rc(mPrec);
                    mpfr_sub(cand.get(), mV[e].get(), step.get(), N);
                    // e is the largest of its own sign run only; a neighbour of the other sign may
                    // be larger, and the vertex can then fall outside the bracket.
                    if (mpfr_cmp(cand.get(), mV[e - 1].get()) > 0 && mpfr_cmp(cand.get(), mV[e + 1].get()) < 0) {
                        evalF(fc, cand);
                        polyAt(rc, cand, fixed, free, sol.b);
                        mpfr_sub(rc.get(), fc.get(), rc.get(), N);
                        // The true residual decides, not the parabola. A candidate that is smaller
                        // or of the other sign would weaken the reference or break its
                        // alternation.
                        if (mpfr_cmpabs(rc.get(), re.get()) > 0 && mpfr_sgn(rc.get()) == mpfr_sgn(re.get())) {
                            x = cand;
                            f = fc;
                            re = rc;
                        }
                    }
                }
            }
            if (mpfr_cmpabs(re.get(), sol.maxError.get()) > 0) mpfr_abs(sol.maxError.get(), re.get(), N);
            nt.emplace_back(mPrec);
            // The target must be computed before x is moved into nx.
            target(x, f, nt.back());
            nx.push_back(std::move(x));
        }
        // Converged when the level has reached the largest error.
        mpfr_abs(tmp.get(), sol.level.get(), N);
        mpfr_sub(tmp.get(), sol.maxError.get(), tmp.get(), N);
        // The test is (maxError - |level|) * 4096 <= maxError, so iteration stops once the level
        // is within 1/4096 of the largest error.
        mpfr_mul_2ui(tmp.get(), tmp.get(), 12, N);
        const bool done = mpfr_cmp(tmp.get(), sol.maxError.get()) <= 0;
        if (done) break;
        xs = std::move(nx);
        ts = std::move(nt);
    }
    // Powers dropped for lack of arguments are zero.
    sol.b.resize(freeIn.size(), Real(mPrec));
    return sol;
}

Real RowFit::minimaxError() {
    std::vector<int> free;
    for (int j = 0; j <= mSetup.degree; ++j) free.push_back(j);
    return remez({}, free, 8).maxError;
}

std::vector<mpz_class> RowFit::quantize(const std::vector<int>& grid) {
    const int d = mSetup.degree;
    std::vector<mpz_class> c(std::size_t(d) + 1);
    std::vector<Fixed> fixed;
    std::vector<int> free;
    for (int j = 0; j <= d; ++j) free.push_back(j);
    Solution sol = remez(fixed, free, 8);
    Real scaled(mPrec);
    // Each pass fixes the highest free power and lets the lower ones absorb its rounding error. A
    // coefficient 0.3 on grid 4 scales to 4.8, is stored as 5 and enters the next fit as 0.3125.
    // c_0 comes last, so nothing compensates for its rounding.
    while (!free.empty()) {
        const int j = free.back();
        mpfr_mul_2si(scaled.get(), sol.b.back().get(), grid[std::size_t(j)], N);
        mpfr_get_z(c[std::size_t(j)].get_mpz_t(), scaled.get(), N);
        fixed.push_back({j, Real(mPrec)});
        mpfr_set_z_2exp(fixed.back().value.get(), c[std::size_t(j)].get_mpz_t(), -grid[std::size_t(j)], N);
        free.pop_back();
        sol.b.pop_back();
        if (!free.empty()) sol = remez(fixed, free, 3);
    }
    return c;
}

// lo, hi and valueMax are overwritten, so their previous contents do not matter. The error is p -
// f, opposite in sign to the residual in remez.
void RowFit::errorRange(const std::vector<mpz_class>& coefs, const std::vector<int>& grid, Real& lo, Real& hi,
                        Real& valueMax) {
    std::vector<Fixed> fixed;
    for (std::size_t j = 0; j < coefs.size(); ++j) {
        fixed.push_back({int(j), Real(mPrec)});
        mpfr_set_z_2exp(fixed.back().value.get(), coefs[j].get_mpz_t(), -grid[j], N);
    }
    std::vector<Real> e(mV.size(), Real(mPrec));
    Real p(mPrec);
    for (std::size_t i = 0; i < mV.size(); ++i) {
        polyAt(p, mV[i], fixed, {}, {});
        const bool argument = gridMode() || i + 1 < mV.size();  // v = 1 starts the next row
        if (argument && (i == 0 || mpfr_cmp(p.get(), valueMax.get()) > 0)) mpfr_set(valueMax.get(), p.get(), N);
        mpfr_sub(e[i].get(), p.get(), mF[i].get(), N);
    }
    // The last argument can lie beyond the last sample below 1. With 64 steps and 10 argument bits
    // that sample is 63/64 while the argument reaches 1023/1024, where an increasing p is larger.
    if (!gridMode() && mSetup.argumentBits >= 0) {
        Real last(mPrec);
        mpfr_set_si_2exp(last.get(), 1, -mSetup.argumentBits, N);
        mpfr_ui_sub(last.get(), 1, last.get(), N);
        polyAt(p, last, fixed, {}, {});
        if (mpfr_cmp(p.get(), valueMax.get()) > 0) mpfr_set(valueMax.get(), p.get(), N);
    }
    mpfr_set(lo.get(), e[0].get(), N);
    mpfr_set(hi.get(), e[0].get(), N);
    for (std::size_t i = 0; i < e.size(); ++i) {
        Real best = e[i];
        // Minima and maxima are both refined whatever their sign, because lo and hi are signed
        // bounds. The two end samples have no bracket and count as they are.
        const bool lower = i > 0 && i + 1 < e.size() && mpfr_cmp(e[i].get(), e[i - 1].get()) <= 0 &&
                           mpfr_cmp(e[i].get(), e[i + 1].get()) <= 0;
        const bool upper = i > 0 && i + 1 < e.size() && mpfr_cmp(e[i].get(), e[i - 1].get()) >= 0 &&
                           mpfr_cmp(e[i].get(), e[i + 1].get()) >= 0;
        if (!gridMode() && (lower || upper)) {
            Real d1(mPrec), d2(mPrec);
            mpfr_sub(d1.get(), e[i + 1].get(), e[i - 1].get(), N);
            mpfr_mul_2ui(d2.get(), e[i].get(), 1, N);
            mpfr_sub(d2.get(), e[i + 1].get(), d2.get(), N);
            mpfr_add(d2.get(), d2.get(), e[i - 1].get(), N);
            // At a local extreme d2 vanishes only when all three errors are equal, and then there
            // is no vertex to find.
            if (!mpfr_zero_p(d2.get())) {
                Real cand(mPrec), f(mPrec);
                mpfr_div(d1.get(), d1.get(), d2.get(), N);
                mpfr_div_2si(d1.get(), d1.get(), mSampleBits + 1, N);
                mpfr_sub(cand.get(), mV[i].get(), d1.get(), N);
                if (mpfr_cmp(cand.get(), mV[i - 1].get()) > 0 && mpfr_cmp(cand.get(), mV[i + 1].get()) < 0) {
                    evalF(f, cand);
                    polyAt(best, cand, fixed, {}, {});
                    mpfr_sub(best.get(), best.get(), f.get(), N);
                }
            }
        }
        // The sample is compared along with the refined point, since the parabola is only an
        // estimate and its vertex may be less extreme.
        for (const Real* x : {&e[i], &best}) {
            if (mpfr_cmp(x->get(), lo.get()) < 0) mpfr_set(lo.get(), x->get(), N);
            if (mpfr_cmp(x->get(), hi.get()) > 0) mpfr_set(hi.get(), x->get(), N);
        }
    }
}

}  // namespace polycachegen
