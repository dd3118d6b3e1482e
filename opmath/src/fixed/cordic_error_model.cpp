// The CORDIC atan2 error model.
#include "fixed/cordic_error_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace opmath {
namespace fixed {

using simulation::MPFR;
using simulation::MPZ;
using Int = __int128;

namespace {

// The header spells the same 100 out for the reference angles and for half pi; the error
// comparisons count on all of them having one precision.
constexpr mpfr_prec_t kPrecision = 100;

// v 2^e for an integer v, exactly (|v| < 2^100).
void setScaled(mpfr_ptr out, Int v, long e) {
    // The magnitude goes in as two 64-bit words, the low one first, and the sign is put back
    // afterwards, because mpz_import reads unsigned data.
    MPZ z;
    const bool negative = v < 0;
    unsigned __int128 m = negative ? static_cast<unsigned __int128>(-v) : static_cast<unsigned __int128>(v);
    mpz_import(z, 2, -1, sizeof(std::uint64_t), 0, 0,
               std::vector<std::uint64_t>{static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(m >> 64)}.data());
    if (negative) mpz_neg(z, z);
    mpfr_set_z_2exp(out, z, e, MPFR_RNDN);
}

// An MPFR value rounded to a multiple of 2^e, to nearest with ties away from
// zero, in units of 2^e.
Int roundAway(mpfr_srcptr v, long e) {
    // Scaling by a power of two is exact, so mpfr_round does the only rounding. With e = -2,
    // -0.375 becomes -1.5 and returns -2.
    MPFR t(mpfr_get_prec(v));
    mpfr_mul_2si(t, v, -e, MPFR_RNDN);
    mpfr_round(t, t);
    MPZ z;
    mpfr_get_z(z, t, MPFR_RNDN);
    Int r = 0;
    const bool negative = mpz_sgn(z.value) < 0;
    mpz_abs(z, z);
    // mpz_export writes only the words the magnitude needs, and none for zero, so both must start
    // cleared. The rounded magnitude has to stay below 2^127 to fit the signed result.
    std::uint64_t words[2] = {0, 0};
    mpz_export(words, nullptr, -1, sizeof(std::uint64_t), 0, 0, z);
    r = (static_cast<Int>(words[1]) << 64) | words[0];
    return negative ? -r : r;
}

// v (units of 2^from) cut toward zero to a multiple of 2^to, in units of
// 2^from; unchanged when the grid is finer.
Int truncateTo(Int v, long from, long to) {
    // The shifts work on the magnitude because shifting a negative value right would round it
    // down. From 2^-4 to 2^-2, -13 gives -12, where a direct shift would give -16.
    if (to <= from) return v;
    const int s = static_cast<int>(to - from);
    const Int m = (v < 0 ? -v : v) >> s << s;
    return v < 0 ? -m : m;
}

std::string bits(long v, int width) {
    std::string s;
    for (int k = width - 1; k >= 0; --k) s += ((v >> k) & 1) ? '1' : '0';
    return s;
}

// Writes no leading zeros. A negative value shows as its 128-digit two's complement pattern.
std::string bits(Int v) {
    if (v == 0) return "0";
    std::string s;
    unsigned __int128 m = static_cast<unsigned __int128>(v);
    for (int k = 0; k < 128 && m != 0; ++k, m >>= 1) s.insert(s.begin(), (m & 1) ? '1' : '0');
    return s;
}

}  // namespace

// The two fields that affect only printing count as well, so settings that differ in nothing but
// their trace are unequal.
bool CordicErrorModel::Setting::operator==(const Setting& o) const {
    return w == o.w && F == o.F && isSigned == o.isSigned && useTables == o.useTables && L == o.L &&
           verbosity == o.verbosity && inputWidth == o.inputWidth;
}

// The grid is dense near the axes and thin elsewhere. For w = 10, rows 0 to 4 have 1024 columns,
// rows 5 to 127 have 128 and the rest have 4: 24448 points instead of 2^20. Up to w = 2 every
// point is taken.
CordicErrorModel::CordicErrorModel(const Setting& s) : mSetting(s) {
    const int w = s.w;
    const long C = 1L << std::min(w, 10), I = 1L << std::min(w, 7), M = 1L << std::min(w, 2);
    MPFR x(kPrecision), y(kPrecision);
    for (long i = 0; i < C; ++i) {
        const long columns = i <= M ? C : i < I ? I : M;
        for (long j = 0; j < columns; ++j) {
            mPoints.push_back({i, j, MPFR(kPrecision)});
            mpfr_set_si_2exp(x, i, 1 - w, MPFR_RNDN);
            mpfr_set_si_2exp(y, j, 1 - w, MPFR_RNDN);
            mpfr_atan2(mPoints.back().reference, y, x, MPFR_RNDN);
        }
    }
    mpfr_const_pi(mHalfPi, MPFR_RNDN);
    mpfr_div_2ui(mHalfPi, mHalfPi, 1, MPFR_RNDN);
}

// The key holds neither p nor n, so a constant computed in one call of failures serves later calls
// that try other values of them.
Int CordicErrorModel::roundedConstant(int k, int b) {
    const auto key = std::make_pair(k, b);
    const auto found = mConstants.find(key);
    if (found != mConstants.end()) return found->second;
    MPFR u(kPrecision);
    mpfr_set_ui_2exp(u, 1, -k, MPFR_RNDN);
    mpfr_atan(u, u, MPFR_RNDN);
    return mConstants[key] = roundAway(u, b);
}

// The sum is kept unrounded by b, which the caller applies, so one entry serves every b. Terms are
// added from the first iteration on, and changing that order could change the last bits. The
// returned reference stays valid as the map grows, because std::map does not move its elements.
const MPFR& CordicErrorModel::partialAngle(int first, int count, unsigned pattern) {
    const auto key = std::make_pair(std::make_pair(first, count), pattern);
    const auto found = mPartials.find(key);
    if (found != mPartials.end()) return found->second;
    MPFR g(kPrecision), u(kPrecision);
    mpfr_set_zero(g, 1);
    for (int t = 0; t < count; ++t) {
        mpfr_set_ui_2exp(u, 1, -(first + t), MPFR_RNDN);
        mpfr_atan(u, u, MPFR_RNDN);
        if ((pattern >> t) & 1u)
            mpfr_sub(g, g, u, MPFR_RNDN);
        else
            mpfr_add(g, g, u, MPFR_RNDN);
    }
    return mPartials.emplace(key, g).first->second;
}

// Runs every grid point through n iterations and compares the angle with the stored reference.
// Only the two caches change, so calls may come in any order. With tables, a chunk must fit the 32
// bits of pattern.
int CordicErrorModel::failures(int p, int b, int n) {
    const Setting& s = mSetting;
    const int w = s.w, L = s.L;
    MPFR bound(kPrecision), error(kPrecision), largest(kPrecision), g(kPrecision);
    mpfr_set_ui_2exp(bound, 1, s.isSigned ? -(s.F + 1) : -s.F, MPFR_RNDN);
    mpfr_set_zero(largest, 1);
    if (s.verbosity >= 1) {
        std::printf("The maximum error bound is %e\n", mpfr_get_d(bound, MPFR_RNDN));
        std::printf("w=%d np=%d it=%d\n", w, p, n);
    }
    // With tables exactly one of these holds. For L = 6 and unsigned input, n = 6 is one table
    // rounded straight to the output grid, while n = 7 needs two chunks whose rounded parts are
    // summed.
    const bool grouped = s.useTables && (n > L || s.isSigned);
    const bool roundWhole = s.useTables && n <= L && !s.isSigned;
    // x and y in units of 2^q, exact: every value is a multiple of it.
    const long q = std::min<long>(p, 1 - w);
    // Scales the grid indexes to units of 2^q. For w = 8 and p = -10, q is -10 and the shift 3;
    // for p = -5, q is -7 and the shift 0.
    const int gridShift = static_cast<int>(1 - w - q);
    int count = 0;
    for (const Point& pt : mPoints) {
        const bool trace = s.verbosity >= 2;
        if (trace) {
            std::printf("------------------------------\n");
            std::printf("%ld %ld idx=%ld x=%e y=%e expected=%e\n", pt.i, pt.j, (pt.i << w) + pt.j,
                        std::ldexp(static_cast<double>(pt.i), 1 - w), std::ldexp(static_cast<double>(pt.j), 1 - w),
                        mpfr_get_d(pt.reference, MPFR_RNDN));
            std::printf("x=%s y=%s \n", bits(pt.i, s.inputWidth).c_str(), bits(pt.j, s.inputWidth).c_str());
        }
        std::string directions;
        // Points on the axes skip the iterations. Testing j first gives the origin the angle 0,
        // which is also what atan2 returns there.
        if (pt.j == 0) {
            mpfr_set_zero(g, 1);
        } else if (pt.i == 0) {
            mpfr_set(g, mHalfPi, MPFR_RNDN);
        } else {
            Int x = static_cast<Int>(pt.i) << gridShift, y = static_cast<Int>(pt.j) << gridShift;
            Int angle = 0;  // units of 2^b: the constants' or the chunks' sum
            unsigned pattern = 0;
            int groupStart = 0;
            for (int k = 0; k < n; ++k) {
                // The right shift divides by 2^k and drops the bits below 2^p; the left shift
                // returns to units of 2^q. With p - q = 2 and k = 1, -29 becomes -12: 29 >> 3 is
                // 3, and 3 << 2 is 12.
                const int shift = static_cast<int>(k + p - q);
                const auto shifted = [&](Int v) {
                    const Int m = (v < 0 ? -v : v) >> shift << (p - q);
                    return v < 0 ? -m : m;
                };
                const Int xs = shifted(x), ys = shifted(y);
                if (trace) {
                    MPFR t1(kPrecision), t2(kPrecision);
                    setScaled(t1, xs, q);
                    setScaled(t2, ys, q);
                    std::printf("\t iteration %d\n", k);
                    std::printf("\t 2^-k=%e tp(2^-k*x)=%e tp(2^-k*y)=%e\n", std::ldexp(1.0, -k),
                                mpfr_get_d(t1, MPFR_RNDN), mpfr_get_d(t2, MPFR_RNDN));
                }
                // The sign is read before y is updated, since both updates and the angle must use
                // the same direction. y = 0 counts as positive and still turns.
                const bool negative = y < 0;
                directions += negative ? '1' : '0';
                // The turn goes against the sign of y, so x gains the magnitude of ys either way
                // and never shrinks.
                x += ys < 0 ? -ys : ys;
                y = negative ? y + xs : y - xs;
                if (!s.useTables) {
                    const Int u = roundedConstant(k, b);
                    angle += negative ? -u : u;
                } else {
                    if (negative) pattern |= 1u << (k - groupStart);
                    // A chunk closes when it is full or at the last iteration: L = 4 and n = 10
                    // give iterations 0-3, 4-7 and 8-9. Each part is rounded before it is added,
                    // as separate tables would be.
                    if (grouped && (k % L == L - 1 || k == n - 1)) {
                        const Int part = roundAway(partialAngle(groupStart, k - groupStart + 1, pattern), b);
                        if (trace) std::printf("\t\t %d atmp=%s\n", groupStart, bits(part).c_str());
                        angle += part;
                        pattern = 0;
                        groupStart = k + 1;
                    }
                }
            }
            if (!s.useTables) {
                setScaled(g, angle, b);
            } else if (grouped) {
                // The sum of the chunks, truncated (signed) or with half an
                // output unit added and truncated (unsigned).
                if (s.isSigned) {
                    setScaled(g, truncateTo(angle, b, -(s.F + 2)), b);
                } else {
                    // On the finer of the two grids.
                    const long half = -(s.F + 1), unit = std::min<long>(b, half);
                    // Both terms are brought to units of 2^unit first. For F = 6 and b = -9, half
                    // is -7, unit is -9 and the added constant is 4, which is 2^-7.
                    const Int sum = (angle << (b - unit)) + (static_cast<Int>(1) << (half - unit));
                    setScaled(g, truncateTo(sum, unit, 1 - w), unit);
                }
            } else {
                mpfr_set(g, partialAngle(0, n, pattern), MPFR_RNDN);
            }
        }
        // Applies to the axis points too, so here half pi is rounded; in the other modes it stays
        // exact and its error is 0.
        if (roundWhole) setScaled(g, roundAway(g, 1 - w), 1 - w);
        mpfr_sub(error, pt.reference, g, MPFR_RNDN);
        mpfr_abs(error, error, MPFR_RNDN);
        mpfr_max(largest, largest, error, MPFR_RNDN);
        // An error equal to the bound passes.
        const bool failing = !mpfr_zero_p(error) && mpfr_greater_p(error, bound);
        if (failing) ++count;
        if (trace) {
            std::printf("got=%e", mpfr_get_d(g, MPFR_RNDN));
            std::printf(" a=%s\n", bits(roundAway(g, b)).c_str());
            // MPFR mantissas lie in [1/2, 1), so one is subtracted to print the exponent of the
            // leading bit: 2^-9 prints -9. Zero has no exponent and is caught first.
            std::printf("The current relative error %e exp= %d\n", mpfr_get_d(error, MPFR_RNDN),
                        mpfr_zero_p(error) ? 0 : static_cast<int>(mpfr_get_exp(error) - 1));
            std::printf("s=%s\n", directions.c_str());
        }
    }
    if (s.verbosity >= 1) {
        std::printf("Report: --------------- \n");
        std::printf("p=%d n=%d a=%d\n", p, n, b);
        std::printf("\t The max rel. err %e exp= %d\n", mpfr_get_d(largest, MPFR_RNDN),
                    mpfr_zero_p(largest) ? 0 : static_cast<int>(mpfr_get_exp(largest) - 1));
        std::printf("\t Rel err fr       %e exp= %d\n", mpfr_get_d(bound, MPFR_RNDN),
                    static_cast<int>(mpfr_get_exp(bound) - 1));
        std::printf("\t %d failures detected\n", count);
    }
    return count;
}

}  // namespace fixed
}  // namespace opmath
