// Record generation: interval count, fits, formats, one-sided shift, clamps.
#include "generator.h"

#include "functions.h"
#include "polycache/horner.h"
#include "polycache/real.h"
#include "rowfit.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

namespace polycachegen {

using polycache::Real;

using polycache::CacheKey;
using polycache::CoefFormat;
using polycache::HornerModel;
using polycache::RecordSpec;

namespace {

constexpr mpfr_rnd_t N = MPFR_RNDN;
// Used where a magnitude must not come out too small, so that rounding can only widen a bound.
constexpr mpfr_rnd_t U = MPFR_RNDU;
constexpr int kGridModeBits = 8;  // rows of at most 2^8 arguments are fitted on them
constexpr int kSampleRows = 9;

// GMP reports one digit for zero, hence the special case; 5 has 3 bits.
int bitLength(const mpz_class& v) { return v == 0 ? 0 : int(mpz_sizeinbase(v.get_mpz_t(), 2)); }

// Precision of fits and error ranges, far beyond the output: wOut = 24 gives 112 bits.
mpfr_prec_t workPrecision(const RecordSpec& s) { return mpfr_prec_t(2 * s.key().wOut + 64); }

double log2Of(const Real& x) {
    if (mpfr_zero_p(x.get())) return -1e9;
    Real a(64);
    mpfr_abs(a.get(), x.get(), N);
    mpfr_log2(a.get(), a.get(), N);
    return mpfr_get_d(a.get(), N);
}

// One member of a component while it is being built.
struct Work {
    // Points into the caller's Component, which must outlive this object.
    const Component::Member* member;
    int a = 0;
    std::vector<int> fraction;                  // f_j
    std::vector<std::unique_ptr<RowFit>> rows;  // null outside the domain
    // C_j counts units of 2^-f_j. Rows outside the domain keep zeros here, so indexes match row
    // numbers.
    std::vector<std::vector<mpz_class>> coefs;  // C_j per row
    std::vector<CoefFormat> formats;
    std::vector<bool> clamped;
    std::vector<Real> errLo, errHi, valueMax;  // of p - f and p, per row
    Real boundLo{64}, boundHi{64};             // magnitudes of the evaluator's error
    double lastHi = 0;                         // worst E - f bound of the last attempt

    const RecordSpec& spec() const { return *member->spec; }
    int wOut() const { return spec().key().wOut; }
    int degree() const { return spec().key().degree; }
    // Row 0 of a file whose f(0) = 1 is read with t = 0 handled apart, so
    // only t > 0 must stay below 1 there.
    bool exemptAtZero(long i) const { return i == 0 && spec().file->zeroTwice == 2; }
};

std::string describe(const RecordSpec& s) { return s.file->fileName() + " " + s.key().text(); }

// Number of argument bits left inside a row, or -1 to fit on the whole interval. With argumentMax
// 12, a = 6 leaves 6 bits, a grid of 64 arguments; a = 3 leaves 9, more than the grid mode takes.
int gridBitsFor(const RecordSpec& s, int a) {
    if (s.unbounded || s.argumentMax - a > kGridModeBits) return -1;
    return std::max(0, s.argumentMax - a);
}

RowSetup setupFor(const RecordSpec& s, int a, long row) {
    RowSetup st;
    st.function = functionOf(s.file->stem);
    st.precision = workPrecision(s);
    st.addressBits = a;
    st.row = row;
    st.degree = s.key().degree;
    st.gridBits = gridBitsFor(s, a);
    st.argumentBits = s.unbounded ? -1 : s.argumentMax - a;
    return st;
}

// Row numbers come out in ascending order, which the spread and the duplicate removal in
// neededAddressBits depend on.
std::vector<long> validRows(const RecordSpec& s, int a) {
    std::vector<long> out;
    for (long i = 0; i < (1L << a); ++i)
        if (s.validRow(i, a)) out.push_back(i);
    return out;
}

// The smallest interval count whose minimax error, judged on rows spread over
// the domain, leaves the budget for rounding and evaluation. Refuses a record
// that no interval count its readers can address brings there.
int neededAddressBits(const RecordSpec& s) {
    Real target(64);
    // A quarter of the design width 2^-(wOut+kMargin); the other three quarters are left to
    // rounding and evaluation. For wOut = 24 the fit must reach 2^-27.
    mpfr_set_si_2exp(target.get(), 1, -(s.key().wOut + kMargin + 2), N);
    const int top = std::min(s.maxAddressBits, kMaxAddressBits);
    Real worst(64);
    // Counting up from one address bit makes the first count that passes the smallest. It is only
    // a starting point: generateComponent raises it if the full error bound fails.
    for (int a = 1; a <= top; ++a) {
        const std::vector<long> valid = validRows(s, a);
        // Evenly spread positions that include the first and last valid row: 17 rows give 0, 2,
        // ..., 16. With fewer than nine rows positions repeat, and the repeats are adjacent, so
        // unique removes them.
        std::vector<long> pick;
        for (int k = 0; k < kSampleRows; ++k)
            pick.push_back(valid[std::size_t((valid.size() - 1) * k / (kSampleRows - 1))]);
        pick.erase(std::unique(pick.begin(), pick.end()), pick.end());
        mpfr_set_zero(worst.get(), 1);
        for (long row : pick) {
            RowFit fit(setupFor(s, a, row));
            Real e = fit.minimaxError();
            if (mpfr_cmp(e.get(), worst.get()) > 0) mpfr_set(worst.get(), e.get(), U);
            // One row over the target settles this count. The error quoted in a refusal is
            // therefore that of the row that stopped the last attempt.
            if (mpfr_cmp(worst.get(), target.get()) > 0) break;
        }
        if (mpfr_cmp(worst.get(), target.get()) <= 0) return a;
    }
    std::ostringstream msg;
    msg << "cannot meet " << describe(s) << ": degree " << s.key().degree << " reaches an error of 2^" << log2Of(worst)
        << " with 2^" << top << " intervals, the most its readers can address; 2^" << -(s.key().wOut + kMargin + 2)
        << " is needed";
    throw GenerationError(msg.str());
}

// Rounds c_d..c_0 of every valid row to the grids of the member's fractions.
void fitRows(Work& w) {
    const RecordSpec& s = w.spec();
    const long m = 1L << w.a;
    std::vector<int> grid;
    // A row's polynomial is fitted in v = y*2^a, which runs from 0 to 1, while the stored
    // coefficients multiply powers of y. A unit of 2^-f_j on y^j is a unit of 2^-(f_j + a*j) on
    // v^j.
    for (int j = 0; j <= w.degree(); ++j) grid.push_back(w.fraction[std::size_t(j)] + w.a * j);
    w.rows.clear();
    w.rows.resize(std::size_t(m));
    w.coefs.assign(std::size_t(m), std::vector<mpz_class>(std::size_t(w.degree()) + 1));
    w.clamped.assign(std::size_t(m), false);
    const mpfr_prec_t p = workPrecision(s);
    w.errLo.assign(std::size_t(m), Real(p));
    w.errHi.assign(std::size_t(m), Real(p));
    w.valueMax.assign(std::size_t(m), Real(p));
    for (long i = 0; i < m; ++i) {
        if (!s.validRow(i, w.a)) continue;  // zero coefficients, so the singular end widens no format
        w.rows[std::size_t(i)] = std::make_unique<RowFit>(setupFor(s, w.a, i));
        // Quantizing comes first, because the error range must describe the rounded coefficients
        // and not the ideal fit.
        w.coefs[std::size_t(i)] = w.rows[std::size_t(i)]->quantize(grid);
        w.rows[std::size_t(i)]->errorRange(w.coefs[std::size_t(i)], grid, w.errLo[std::size_t(i)],
                                           w.errHi[std::size_t(i)], w.valueMax[std::size_t(i)]);
    }
}

// Widths and signs of coefficients [from, to] over the valid rows of the
// members; the members share their fractions.
void setFormats(std::vector<Work*> group, int from, int to) {
    for (int j = from; j <= to; ++j) {
        int bits = 0;
        bool isSigned = false;
        for (Work* w : group)
            for (std::size_t i = 0; i < w->coefs.size(); ++i)
                if (w->rows[i]) {
                    const mpz_class& c = w->coefs[i][std::size_t(j)];
                    // The width is taken from magnitudes, and one negative value adds a sign bit
                    // for the whole column: 5 and -3 need 3 + 1 = 4 bits.
                    bits = std::max(bits, bitLength(abs(c)));
                    isSigned = isSigned || c < 0;
                }
        for (Work* w : group) {
            w->formats.resize(std::size_t(w->degree()) + 1);
            // A column of zeros still gets one bit. All members of the group receive the same
            // width and sign, which is what makes their formats joint.
            w->formats[std::size_t(j)] = {std::max(1, bits + (isSigned ? 1 : 0)), w->fraction[std::size_t(j)],
                                          isSigned};
        }
    }
}

// Format of the offset y within a row: the top a bits of the argument select the row, so fy - a
// bits remain. For unbounded arguments the formats of c_1 to c_d must already be set.
CoefFormat argumentFormat(const Work& w) {
    int fy = w.spec().argumentMax;
    if (w.spec().unbounded) {
        // Wider arguments than every coefficient are cut to the same values.
        int widest = 0;
        for (int j = 1; j <= w.degree(); ++j) widest = std::max(widest, w.formats[std::size_t(j)].width);
        // Two bits beyond the widest coefficient: with a = 6 and a widest of 20, fy is at least 28
        // and y has at least 22 bits.
        fy = std::max(w.spec().argumentMin, w.a + widest + 2);
    }
    return {fy - w.a, fy, false};
}

// Bounds of E - p over the row, p the polynomial of the stored coefficients:
// the truncations (floor) and the argument cuts, carried through Horner.
void evaluatorBounds(Work& w) {
    const CoefFormat arg = argumentFormat(w);
    HornerModel model(arg, w.formats);
    const int n = w.degree();
    // Largest |c_j| over the valid rows as a real number, rounded up. One bound then serves the
    // whole member, not a single row.
    auto maxAbs = [&](int j, Real& out) {
        mpz_class big = 0;
        for (std::size_t i = 0; i < w.coefs.size(); ++i)
            if (w.rows[i]) big = std::max(big, mpz_class(abs(w.coefs[i][std::size_t(j)])));
        mpfr_set_z_2exp(out.get(), big.get_mpz_t(), -w.formats[std::size_t(j)].fraction, U);
    };
    Real lo(64), hi(64), smax(64), tmp(64), delta(64), trunc(64);
    // lo is how far E can fall below p and hi how far it can rise above it. Both start at zero
    // because the leading coefficient enters Horner unchanged.
    mpfr_set_zero(lo.get(), 1);
    mpfr_set_zero(hi.get(), 1);
    maxAbs(n, smax);
    for (int i = 1; i <= n; ++i) {
        const HornerModel::Step& st = model.steps()[std::size_t(i)];
        const bool signedS = model.steps()[std::size_t(i - 1)].sum.isSigned;
        mpfr_set_zero(delta.get(), 1);
        // Dropping the low bits of y loses less than one unit of the last bit kept: fraction 28
        // with a cut of 6 loses less than 2^-22.
        if (st.cut > 0) mpfr_set_si_2exp(delta.get(), 1, -(arg.fraction - st.cut), U);
        mpfr_set_zero(trunc.get(), 1);
        // The floor only lowers the sum, by less than one unit of its last place, so it counts
        // towards lo and not hi.
        if (st.dropped > 0) mpfr_set_si_2exp(trunc.get(), 1, -st.truncated.fraction, U);
        mpfr_mul(tmp.get(), delta.get(), smax.get(), U);  // cut error times |s(i-1)|
        // An earlier error is multiplied by y, which is below 2^-a, so each step shrinks it: a = 6
        // divides it by 64.
        mpfr_div_2si(lo.get(), lo.get(), w.a, U);
        mpfr_add(lo.get(), lo.get(), trunc.get(), U);
        mpfr_add(lo.get(), lo.get(), tmp.get(), U);
        mpfr_div_2si(hi.get(), hi.get(), w.a, U);
        // A shortened y makes a product with a positive sum too small and one with a negative sum
        // too large. Only a signed sum can therefore push E above p.
        if (signedS) mpfr_add(hi.get(), hi.get(), tmp.get(), U);
        Real c(64);
        maxAbs(n - i, c);
        // Bound of the new partial sum: old bound times 2^-a, plus the coefficient, plus both
        // errors. It is updated last because the cut error above needs the sum of the previous
        // step.
        mpfr_div_2si(smax.get(), smax.get(), w.a, U);
        mpfr_add(smax.get(), smax.get(), c.get(), U);
        mpfr_add(smax.get(), smax.get(), lo.get(), U);
        mpfr_add(smax.get(), smax.get(), hi.get(), U);
    }
    mpfr_set(w.boundLo.get(), lo.get(), U);
    mpfr_set(w.boundHi.get(), hi.get(), U);
}

// Adds `units` of c0's last place to row i's c0 and its error range.
void moveC0(Work& w, std::size_t i, const mpz_class& units) {
    // A change of c0 shifts p by the same constant over the whole row, so the ranges can be moved
    // along without evaluating the fit again. Negative units lower the row.
    w.coefs[i][0] += units;
    Real d(workPrecision(w.spec()));
    mpfr_set_z_2exp(d.get(), units.get_mpz_t(), -w.fraction[0], N);
    mpfr_add(w.errLo[i].get(), w.errLo[i].get(), d.get(), N);
    mpfr_add(w.errHi[i].get(), w.errHi[i].get(), d.get(), N);
    mpfr_add(w.valueMax[i].get(), w.valueMax[i].get(), d.get(), N);
}

mpz_class unitsAbove(const Real& x, int fraction) {
    Real s(mpfr_get_prec(x.get()) + 8);
    mpfr_mul_2si(s.get(), x.get(), fraction, N);
    mpz_class z;
    mpfr_get_z(z.get_mpz_t(), s.get(), MPFR_RNDU);
    return z;
}

// Raises c0 so that E >= f + margin, then clamps rows that must stay below 1.
void shiftAndClamp(Work& w) {
    const mpfr_prec_t p = workPrecision(w.spec());
    Real need(p);
    for (std::size_t i = 0; i < w.coefs.size(); ++i) {
        if (!w.rows[i]) continue;
        // The raise is margin + boundLo - errLo, with a margin of an eighth of the design width.
        // Counted in units of c0, margin 2, boundLo 3 and errLo -4 raise c0 by 9; errLo becomes 5,
        // and 5 - 3 leaves the margin of 2.
        mpfr_set_si_2exp(need.get(), 1, -(w.wOut() + kMargin + 3), N);
        mpfr_add(need.get(), need.get(), w.boundLo.get(), U);
        mpfr_sub(need.get(), need.get(), w.errLo[i].get(), U);
        moveC0(w, i, unitsAbove(need, w.fraction[0]));
        if (!w.spec().belowOne || w.exemptAtZero(long(i))) continue;
        // E <= p + boundHi must stay below 1; p peaks at a sample (f is
        // monotone, v = 1 is a sample in interval mode).
        mpfr_add(need.get(), w.valueMax[i].get(), w.boundHi.get(), U);
        mpfr_sub_ui(need.get(), need.get(), 1, U);
        if (mpfr_sgn(need.get()) >= 0) {
            // The extra unit keeps the result strictly below 1 when the excess is a whole number
            // of units, zero included. An excess of 2.5 units lowers c0 by 4 and leaves 1.5 to
            // spare.
            moveC0(w, i, -(unitsAbove(need, w.fraction[0]) + 1));
            // Lowering c0 may undo the one-sided margin, so accept judges this row by a looser
            // rule.
            w.clamped[i] = true;
        }
    }
}

// E on the row samples that are arguments, through the evaluator model;
// returns false when E - f leaves the row's proven range.
bool measure(Work& w, Real& lo, Real& hi) {
    const mpfr_prec_t p = workPrecision(w.spec());
    const CoefFormat arg = argumentFormat(w);
    HornerModel model(arg, w.formats);
    const int fo = model.outputFormat().fraction;
    Real e(p), slack(p), bLo(p), bHi(p);
    // Allows for rounding at the working precision in the fit's values and ranges, so that it does
    // not count as leaving the bound.
    mpfr_set_si_2exp(slack.get(), 1, -int(p) + 16, N);
    bool first = true, ok = true;
    for (std::size_t i = 0; i < w.coefs.size(); ++i) {
        if (!w.rows[i]) continue;
        const RowFit& row = *w.rows[i];
        std::vector<mpz_class> c(w.coefs[i]);
        // Passes each coefficient through its stored bit pattern, so the evaluation uses what a
        // reader of the record would decode.
        for (std::size_t j = 0; j < c.size(); ++j)
            c[j] = polycache::signedValue(polycache::patternOf(c[j], w.formats[j]), w.formats[j]);
        mpfr_sub(bLo.get(), w.errLo[i].get(), w.boundLo.get(), N);
        mpfr_sub(bLo.get(), bLo.get(), slack.get(), N);
        mpfr_add(bHi.get(), w.errHi[i].get(), w.boundHi.get(), N);
        mpfr_add(bHi.get(), bHi.get(), slack.get(), N);
        // Sample k stands for v = k/2^sampleBits and is lifted to the argument's width: 22 bits
        // with 8 sample bits gives y = k << 14.
        const int shift = (arg.width) - row.sampleBits();
        for (std::size_t k = 0; k < row.positions().size(); ++k) {
            if (!row.gridMode() && k + 1 == row.positions().size()) continue;  // v = 1 starts the next row
            const mpz_class y = mpz_class(long(k)) << shift;
            const mpz_class out = model.evaluate(y, c);
            mpfr_set_z_2exp(e.get(), out.get_mpz_t(), -fo, N);
            mpfr_sub(e.get(), e.get(), row.values()[k].get(), N);
            if (mpfr_cmp(e.get(), bLo.get()) < 0 || mpfr_cmp(e.get(), bHi.get()) > 0) ok = false;
            // The first sample overwrites both results, so the caller's initial values do not
            // matter.
            if (first || mpfr_cmp(e.get(), lo.get()) < 0) mpfr_set(lo.get(), e.get(), N);
            if (first || mpfr_cmp(e.get(), hi.get()) > 0) mpfr_set(hi.get(), e.get(), N);
            first = false;
        }
    }
    return ok;
}

// The worst E - f bound of the member in units of 2^-wOut, and whether every
// row meets its target.
bool accept(const Work& w, double& lo, double& hi) {
    const mpfr_prec_t p = workPrecision(w.spec());
    Real l(p), h(p), limit(p), worst(p);
    bool ok = true, first = true;
    for (std::size_t i = 0; i < w.coefs.size(); ++i) {
        if (!w.rows[i]) continue;
        // Rounded outwards, down here and up for h, so the tested interval is not narrower than
        // the bound.
        mpfr_sub(l.get(), w.errLo[i].get(), w.boundLo.get(), MPFR_RNDD);
        mpfr_add(h.get(), w.errHi[i].get(), w.boundHi.get(), U);
        // Clamped rows may fall below f by less than a unit of wOut.
        mpfr_set_si_2exp(limit.get(), 1, -(w.wOut() + (w.clamped[i] ? 0 : kMargin)), N);
        mpfr_abs(worst.get(), l.get(), N);
        if (mpfr_cmp(h.get(), limit.get()) >= 0 ||
            (w.clamped[i] ? mpfr_cmp(worst.get(), limit.get()) >= 0 : mpfr_sgn(l.get()) < 0))
            ok = false;
        mpfr_mul_2si(l.get(), l.get(), w.wOut(), N);
        mpfr_mul_2si(h.get(), h.get(), w.wOut(), N);
        // The doubles are for reports and messages; the verdict was already reached in MPFR.
        const double dl = mpfr_get_d(l.get(), MPFR_RNDD), dh = mpfr_get_d(h.get(), U);
        lo = first ? dl : std::min(lo, dl);
        hi = first ? dh : std::max(hi, dh);
        first = false;
    }
    return ok;
}

polycache::CacheRecord toRecord(const Work& w) {
    polycache::CacheRecord r;
    r.name = std::string(w.spec().file->stem) + "_pcg1";
    r.key = w.spec().key();
    r.formats = w.formats;
    // Rows outside the domain are written too, as zero patterns, so a row's position is still its
    // address.
    for (const auto& row : w.coefs) {
        std::vector<mpz_class> pat;
        for (std::size_t j = 0; j < row.size(); ++j) pat.push_back(polycache::patternOf(row[j], w.formats[j]));
        r.rows.push_back(std::move(pat));
    }
    return r;
}

}  // namespace

// Degree 2 has 7 error terms, which need 3 bits, so the result is 5; degree 5 has exactly 16,
// needs 4 and gives 6.
int errorBudgetBits(int degree) {
    int bits = 0;
    while ((1 << bits) < 3 * degree + 1) ++bits;
    return 2 + bits;
}

// Generates all members of a component in lockstep, repeating the whole sequence of fit, formats,
// bounds and shift with doubled interval counts until each member passes accept. Throws
// GenerationError when a member runs out of address bits.
std::vector<GeneratedRecord> generateComponent(const Component& component) {
    std::vector<Work> work(component.members.size());
    int base = 0;
    for (std::size_t k = 0; k < work.size(); ++k) {
        work[k].member = &component.members[k];
        // Finds the smallest common base that satisfies all members. Needs of 5 bits at shift 0
        // and 7 at shift 1 give base 6, hence 6 and 7 bits.
        base = std::max(base, neededAddressBits(*work[k].member->spec) - work[k].member->rowShift);
    }
    for (;; ++base) {
        for (Work& w : work) {
            w.a = base + w.member->rowShift;
            // Reached again after each failed attempt, when a is already one too large: the
            // message therefore names 2^(a-1) intervals and the deviation kept from that attempt.
            if (w.a > std::min(w.spec().maxAddressBits, kMaxAddressBits) || w.a < 1) {
                std::ostringstream msg;
                msg << "cannot meet " << describe(w.spec()) << ": E - f reaches " << w.lastHi << " units of 2^-"
                    << w.wOut() << " with 2^" << w.a - 1 << " intervals, the most its readers can address; below 2^-"
                    << kMargin << " is needed";
                throw GenerationError(msg.str());
            }
            w.fraction.clear();
            // Each power of y is worth a further a bits, so higher coefficients need fewer
            // fraction bits. With wOut = 24, degree 2 and a = 6 the fractions are 30, 24 and 18.
            for (int j = 0; j <= w.degree(); ++j)
                w.fraction.push_back(w.wOut() + kMargin + errorBudgetBits(w.degree()) - j * w.a);
        }
        // Joint members take the larger fraction rule of the group.
        std::vector<Work*> joint, own;
        // The pointers stay valid because work got its full size at construction and does not
        // grow.
        for (Work& w : work) (w.member->jointFormats ? joint : own).push_back(&w);
        // Has to precede fitRows, which rounds to these fractions; setFormats relies on joint
        // members having equal ones.
        for (Work* w : joint)
            for (Work* o : joint)
                for (std::size_t j = 0; j < w->fraction.size() && j < o->fraction.size(); ++j)
                    w->fraction[j] = std::max(w->fraction[j], o->fraction[j]);
        for (Work& w : work) fitRows(w);
        auto formatsOf = [&](int from, bool high) {
            if (!joint.empty()) {
                // The first joint member's degree stands for the group, so joint members must
                // agree in degree.
                const int top = high ? joint.front()->degree() : from;
                setFormats(joint, from, top);
            }
            for (Work* w : own) setFormats({w}, from, high ? w->degree() : from);
        };
        // Formats of c_1 upwards come first because the evaluator's bounds depend on them. c0
        // waits, as its values still move in shiftAndClamp.
        formatsOf(1, true);
        for (Work& w : work) {
            w.formats.resize(std::size_t(w.degree()) + 1);
            w.formats[0] = {1, w.fraction[0], false};  // only its fraction matters for the bounds
            evaluatorBounds(w);
            shiftAndClamp(w);
        }
        // Only now are the c0 values final; a width taken before the shift could be a bit short.
        formatsOf(0, false);

        bool all = true;
        std::vector<GeneratedRecord> out;
        for (Work& w : work) {
            GeneratedRecord g;
            const bool ok = accept(w, g.boundLo, g.boundHi);
            w.lastHi = std::max(g.boundHi, -g.boundLo);
            Real lo(workPrecision(w.spec())), hi(workPrecision(w.spec()));
            // A sample outside the proven range means that bounds and model disagree, which more
            // intervals would not cure, so it ends the run instead of starting another attempt.
            if (!measure(w, lo, hi)) throw std::logic_error("evaluator model left its bound in " + describe(w.spec()));
            mpfr_mul_2si(lo.get(), lo.get(), w.wOut(), N);
            mpfr_mul_2si(hi.get(), hi.get(), w.wOut(), N);
            g.measuredLo = mpfr_get_d(lo.get(), N);
            g.measuredHi = mpfr_get_d(hi.get(), N);
            g.record = toRecord(w);
            g.spec = &w.spec();
            g.addressBits = w.a;
            // The loop goes on after a failure so that lastHi is refreshed for the remaining
            // members as well.
            all = all && ok;
            out.push_back(std::move(g));
        }
        if (all) return out;
    }
}

std::vector<Component> components(const std::vector<RecordSpec>& specs) {
    // Holds pointers into the caller's vector, which must not be resized or destroyed while the
    // components are in use.
    std::map<std::pair<std::string, CacheKey>, const RecordSpec*> byKey;
    for (const RecordSpec& s : specs) byKey[{s.file->stem, s.key()}] = &s;
    std::vector<Component> out;
    std::map<const RecordSpec*, bool> taken;
    for (const polycache::BankTable& t : polycache::bankTables()) {
        // Banks of a table are paired by position: the k-th key of each family goes into the k-th
        // component, and at() throws if a family is shorter than the first.
        const auto first = polycache::familyKeys(t.banks.front().family);
        for (std::size_t k = 0; k < first.size(); ++k) {
            Component c;
            for (const polycache::BankMember& b : t.banks) {
                const auto keys = polycache::familyKeys(b.family);
                auto it = byKey.find({b.stem, keys.at(k).key});
                // A bank partner must be among the specs, so callers pass the records of all files
                // and select components afterwards.
                if (it == byKey.end()) throw std::logic_error(std::string("bank table partner missing: ") + b.stem);
                c.members.push_back({it->second, b.rowShift, b.jointFormats});
                taken[it->second] = true;
            }
            out.push_back(std::move(c));
        }
    }
    // Records that no bank table claimed stand alone, with shift 0 and a joint group of one.
    for (const RecordSpec& s : specs)
        if (!taken.count(&s)) out.push_back(Component{{{&s, 0, true}}});
    return out;
}

}  // namespace polycachegen
