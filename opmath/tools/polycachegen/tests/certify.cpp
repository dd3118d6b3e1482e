// Certification of records against the reference functions.
#include "certify.h"

#include "polycache/horner.h"
#include "polycache/real.h"
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

namespace polycachetest {

using polycache::CacheRecord;
using polycache::CoefFormat;
using polycache::HornerModel;
using polycache::Real;
using polycache::RecordSpec;

namespace {

// Rows with at most 2^16 arguments are tested completely; larger ones are sampled.
constexpr int kExhaustiveBits = 16;
constexpr int kSamplesPerRow = 4096;
constexpr int kEndPoints = 64;
constexpr std::size_t kMaxFailures = 8;
// Absolute error allowed for the long double references (values below 2):
// far above their few units of 2^-63, far below the margins they decide.
constexpr int kMachineSlackBits = 55;

// Smallest a with 2^a at least n: 512 gives 9 and 1 gives 0. The result is exact for powers of two
// alone.
int log2Exact(std::size_t n) {
    int a = 0;
    while ((std::size_t(1) << a) < n) ++a;
    return a;
}

// Evaluates the record's polynomial at many arguments and compares it with the reference function.
// row picks the arguments, point tries fastPoint, and slowPoint settles what that leaves open. It
// holds references to the context and outcome, so both must outlive it.
class Checker {
public:
    Checker(const Context& c, Outcome& out)
        : mC(c), mS(*c.spec), mOut(out), mRef(referenceOf(c.spec->file->stem)), mModel(argumentFormat(c), c.formats) {
        mG = mS.key().wOut;
        mFy = mModel.argument().fraction;
        mRowBits = mModel.argument().width;
        mFo = mModel.outputFormat().fraction;
        // These limits let the full argument fit a 64-bit word and the scaled results fit a long
        // long on the fast path.
        mNative = mModel.native() && mRowBits <= 62 && mFy <= 63;
        mMachine = mFy <= 63 && mG <= 60;
        mPrec = mpfr_prec_t(2 * mG + 40);
        mPin = mS.file->zeroTwice;
    }

    // Static, because the constructor calls it before the members it sets are ready. The constant
    // coefficient is skipped since it is never multiplied. An unbounded reader gets two bits more
    // than the widest coefficient: 9 address bits and width 20 give fraction 31 and 22 argument
    // bits. Further bits would be cut by the evaluator and change nothing.
    static CoefFormat argumentFormat(const Context& c) {
        int widest = 0;
        for (std::size_t j = 1; j < c.formats.size(); ++j) widest = std::max(widest, c.formats[j].width);
        const int fy =
            c.spec->unbounded ? std::max(c.spec->argumentMin, c.addressBits + widest + 2) : c.spec->argumentMax;
        return {fy - c.addressBits, fy, false};
    }

    void row(long i, std::uint64_t seed) {
        const std::vector<mpz_class>& c = mC.values[std::size_t(i)];
        // A row that reaches f = 1 is clamped below 1 where a reader drops
        // the units bit, at the cost of up to one unit below f.
        const long double start = ldexpl((long double)i, -mC.addressBits);
        const long double end = ldexpl((long double)(i + 1), -mC.addressBits);
        // Compares the function at the row's two ends with 1 less two output units; slowPoint uses
        // the flag for its tolerance.
        mNearOne = mS.belowOne && std::max(mRef.machine(start), mRef.machine(end)) >= 1 - ldexpl(1, 1 - mG);
        if (mNative) {
            // Builds 128-bit copies from two parts, as GMP's conversions return a machine word.
            // The shift floors, so the low part is non-negative: -1 splits into -1 and 2^62 - 1,
            // which sum back to -1.
            mNat.assign(c.size(), 0);
            for (std::size_t j = 0; j < c.size(); ++j)
                mNat[j] = __int128(mpz_get_si(mpz_class(c[j] >> 62).get_mpz_t())) * (__int128(1) << 62) +
                          __int128(mpz_get_ui(mpz_class(c[j] & ((mpz_class(1) << 62) - 1)).get_mpz_t()));
        }
        if (mRowBits <= kExhaustiveBits) {
            for (unsigned long long k = 0; k < (1ULL << mRowBits); ++k) point(i, k, c);
            return;
        }
        // get_ui keeps the low word, so the full value travels along for the slow path.
        for (const mpz_class& k : samples(i, seed)) point(i, k.get_ui(), c, &k);
    }

private:
    std::set<mpz_class> samples(long i, std::uint64_t seed) const {
        std::set<mpz_class> ks;
        const mpz_class count = mpz_class(1) << mRowBits;
        const int hi = mS.unbounded ? mFy : std::min(mS.argumentMax, mFy);
        // A narrower argument has zeros in its low bits. With mFy = 20, 12 row bits and f = 18,
        // the last one is 4096 - 4 = 4092.
        for (int f = std::max(mS.argumentMin, mC.addressBits); f <= hi; ++f)
            ks.insert(count - (mpz_class(1) << (mFy - f)));  // last argument of the row at F_y = f
        for (int k = 0; k < kEndPoints; ++k) {
            ks.insert(mpz_class(k));
            ks.insert(count - 1 - k);
        }
        // Mixing in the row number gives rows their own sequences, repeatable for the same seed.
        std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ULL + std::uint64_t(i));
        // The set drops duplicates, so the loop counts distinct arguments. It ends because sampled
        // rows have more than 2^16 of them.
        while (ks.size() < std::size_t(kSamplesPerRow)) {
            mpz_class k = 0;
            for (int b = 0; b < mRowBits; b += 64) k = (k << 64) + mpz_class(std::to_string(rng()));
            ks.insert(mpz_class(k & (count - 1)));
        }
        return ks;
    }

    void fail(long i, const mpz_class& k, const std::string& what, const mpz_class& e) {
        // Later failures are dropped once the list is full, so its length is not a failure count.
        if (mOut.failures.size() >= kMaxFailures) return;
        std::ostringstream m;
        m << mS.file->fileName() << " " << mS.key().text() << (mC.table.empty() ? "" : " in " + mC.table)
          << ": interval " << i << ", argument " << k.get_str() << "/2^" << mRowBits << ": E = " << e.get_str() << "/2^"
          << mFo << " " << what;
        mOut.failures.push_back(m.str());
    }

    void note(double e) {
        mOut.lo = std::min(mOut.lo, e);
        mOut.hi = std::max(mOut.hi, e);
    }

    // Exact conditions on E that need no reference value.
    bool exactChecks(long i, const mpz_class& k, const mpz_class& s) {
        const mpz_class one = mpz_class(1) << mFo;
        const bool atZero = i == 0 && k == 0;
        // The pin is twice f(0), so shifting it by g - 1 gives f(0) in output units: pin 1 at g =
        // 24 gives 2^23.
        if (atZero && mPin && (s >> (mFo - mG)) != mpz_class(mPin) << (mG - 1)) {
            fail(i, k, "does not truncate to f(0) = " + std::to_string(mPin) + "/2", s);
            return false;
        }
        // The single exception is the first argument with f(0) = 1, where the result is exactly 1
        // by the pin.
        if (mS.belowOne && s >= one && !(atZero && mPin == 2)) {
            fail(i, k, "is not below 1 for a reader that drops the units bit", s);
            return false;
        }
        return true;
    }

    void point(long i, unsigned long long kSmall, const std::vector<mpz_class>& c, const mpz_class* kBig = nullptr) {
        ++mOut.points;
        // A false result from fastPoint is no verdict; failures are recorded by the slow path
        // alone.
        if (mNative && mMachine && fastPoint(i, kSmall)) return;
        slowPoint(i, kBig ? *kBig : mpz_class(std::to_string(kSmall)), c);
    }

    // Decides on 128-bit words and long double references; false when it
    // cannot, the slow path then decides.
    bool fastPoint(long i, unsigned long long k) {
        const __int128 s = mModel.evaluate(k, mNat.data());
        const __int128 one = __int128(1) << mFo;
        const bool atZero = i == 0 && k == 0;
        if (atZero && mPin) return false;
        if (mS.belowOne && s >= one) return false;
        const long long q = mFo >= mG ? (long long)(s >> (mFo - mG)) : (long long)(s << (mG - mFo));
        const unsigned long long T = (static_cast<unsigned long long>(i) << mRowBits) | k;
        const long double t = ldexpl((long double)T, -mFy);
        long double f1 = mRef.machine(t), lo = f1, hi = f1;
        // The true argument may lie between t and the next grid point, so the result must suit the
        // function at both ends.
        if (mS.unbounded) {
            const long double f2 = mRef.machine(t + ldexpl(1, -mFy));
            lo = std::min(lo, f2);
            hi = std::max(hi, f2);
        }
        // Widening the interval makes the test below stricter, so a doubtful point goes to the
        // slow path instead of being accepted.
        lo -= ldexpl(1, -kMachineSlackBits);
        hi += ldexpl(1, -kMachineSlackBits);
        const long long kLo = (long long)floorl(ldexpl(lo, mG)), kHi = (long long)floorl(ldexpl(hi, mG));
        // Accepts the floor of the scaled value or the next integer: 100.3 allows 100 or 101. If
        // the two ends are 100.9 and 101.2, only 101 passes.
        if (!(kHi <= q && q <= kLo + 1)) return false;
        note(double(ldexpl((long double)s, mG - mFo) - ldexpl(f1, mG)));
        return true;
    }

    void reference(mpfr_ptr out, const mpz_class& T, int shiftUp) {
        // Eight bits beyond the fraction width hold the argument exactly, so the conversion does
        // not round.
        Real t(mpfr_prec_t(mFy + 8));
        mpfr_set_z_2exp(t.get(), mpz_class(T + shiftUp).get_mpz_t(), -mFy, MPFR_RNDN);
        mRef.precise(out, t.get());
    }

    void slowPoint(long i, const mpz_class& k, const std::vector<mpz_class>& c) {
        const mpz_class s = mModel.evaluate(k, c);
        if (!exactChecks(i, k, s)) return;
        const mpz_class T = (mpz_class(i) << mRowBits) + k;
        Real f1(mPrec), f2(mPrec), lo(mPrec), hi(mPrec), slack(mPrec), e(mPrec);
        reference(f1.get(), T, 0);
        mpfr_set(f2.get(), f1.get(), MPFR_RNDN);
        if (mS.unbounded) reference(f2.get(), T, 1);
        mpfr_min(lo.get(), f1.get(), f2.get(), MPFR_RNDN);
        mpfr_max(hi.get(), f1.get(), f2.get(), MPFR_RNDN);
        // The slack is 2^(9 - precision); g = 24 gives precision 88 and slack 2^-79. The roundings
        // below go outward, so they cannot narrow the interval.
        mpfr_set_si_2exp(slack.get(), 1, -int(mPrec) + 9, MPFR_RNDN);
        mpfr_sub(lo.get(), lo.get(), slack.get(), MPFR_RNDD);
        mpfr_add(hi.get(), hi.get(), slack.get(), MPFR_RNDU);
        mpz_class kLo, kHi, q;
        mpfr_mul_2si(lo.get(), lo.get(), mG, MPFR_RNDD);
        mpfr_mul_2si(hi.get(), hi.get(), mG, MPFR_RNDU);
        mpfr_get_z(kLo.get_mpz_t(), lo.get(), MPFR_RNDD);
        mpfr_get_z(kHi.get_mpz_t(), hi.get(), MPFR_RNDD);
        // Floor division matches truncation of two's complement for negative results too.
        mpz_fdiv_q_2exp(q.get_mpz_t(), mpz_class(s << std::max(0, mG - mFo)).get_mpz_t(),
                        (unsigned long)std::max(0, mFo - mG));
        // E - f in units of 2^-g.
        mpfr_set_z_2exp(e.get(), s.get_mpz_t(), -mFo, MPFR_RNDN);
        mpfr_sub(e.get(), e.get(), f1.get(), MPFR_RNDN);
        mpfr_mul_2si(e.get(), e.get(), mG, MPFR_RNDN);
        const double eu = mpfr_get_d(e.get(), MPFR_RNDN);
        note(eu);
        if (kHi <= q && q <= kLo + 1) return;
        // Near 1 a clamped row may miss the floor test, so an error below one output unit is
        // accepted instead.
        if (mNearOne && std::fabs(eu) < 1) return;
        fail(i, k,
             "is not truncation-faithful at 2^-" + std::to_string(mG) + " (E - f = " + std::to_string(eu) + " units)",
             s);
    }

    const Context& mC;
    const RecordSpec& mS;
    Outcome& mOut;
    const Reference& mRef;
    HornerModel mModel;
    int mG = 0, mFy = 0, mRowBits = 0, mFo = 0, mPin = 0;
    bool mNative = false, mMachine = false, mNearOne = false;
    mpfr_prec_t mPrec = 64;
    // Coefficients of the current row, filled by row before it calls point.
    std::vector<__int128> mNat;
};

}  // namespace

// Turns raw patterns into signed values. The context keeps a pointer to spec, which must outlive
// it.
Context ownContext(const RecordSpec& spec, const CacheRecord& record) {
    Context c;
    c.spec = &spec;
    c.addressBits = log2Exact(record.intervals());
    c.formats = record.formats;
    for (const auto& row : record.rows) {
        std::vector<mpz_class> v;
        for (std::size_t j = 0; j < row.size(); ++j) v.push_back(polycache::signedValue(row[j], record.formats[j]));
        c.values.push_back(std::move(v));
    }
    return c;
}

// Gives the banks of one table a common format per coefficient, as they share one evaluator. specs
// and records must run in parallel.
std::vector<Context> mergedContexts(const std::string& table, const std::vector<const RecordSpec*>& specs,
                                    const std::vector<const CacheRecord*>& records) {
    std::size_t n = 0;
    for (const CacheRecord* r : records) n = std::max(n, r->formats.size());
    std::vector<CoefFormat> merged(n);
    for (std::size_t j = 0; j < n; ++j) {
        bool isSigned = false;
        int msbS = -100, msbU = -100, lsb = 100;
        for (const CacheRecord* r : records) {
            if (j >= r->formats.size()) continue;  // a lower-degree bank, padded with zeros
            const CoefFormat& f = r->formats[j];
            isSigned = isSigned || f.isSigned;
            (f.isSigned ? msbS : msbU) = std::max(f.isSigned ? msbS : msbU, f.width - f.fraction - 1);
            lsb = std::min(lsb, -f.fraction);
        }
        // Beside a signed bank an unsigned one needs one more bit for the sign. Unsigned width 9,
        // fraction 8 and signed width 8, fraction 10 have top positions 0 and -3 and lowest -10,
        // so the merged width is 1 + 10 + 1 = 12.
        const int msb = isSigned ? std::max(msbS, msbU + 1) : msbU;
        merged[j] = {msb - lsb + 1, -lsb, isSigned};
    }
    std::vector<Context> out;
    for (std::size_t b = 0; b < records.size(); ++b) {
        Context c = ownContext(*specs[b], *records[b]);
        c.table = table;
        for (auto& row : c.values) {
            row.resize(n, mpz_class(0));
            // The merged fraction is the largest in its column, so the shift is never negative and
            // the value stays the same.
            for (std::size_t j = 0; j < records[b]->formats.size(); ++j)
                row[j] <<= (merged[j].fraction - records[b]->formats[j].fraction);
        }
        c.formats = merged;
        out.push_back(std::move(c));
    }
    return out;
}

// Checks the rows inside the function's domain; the others are skipped and add no points.
Outcome certify(const Context& context, std::uint64_t seed) {
    Outcome out;
    Checker checker(context, out);
    for (long i = 0; i < long(context.values.size()); ++i)
        if (context.spec->validRow(i, context.addressBits)) checker.row(i, seed);
    return out;
}

}  // namespace polycachetest
