// Formats and arithmetic of the fixed-point polynomial evaluator.
#include "polycache/horner.h"

#include <algorithm>

namespace polycache {

namespace {

// Summed widths hold the full product, so multiplying loses nothing; bits are dropped later, in
// the constructor's steps.
CoefFormat mulFormat(const CoefFormat& a, const CoefFormat& b) {
    return {a.width + b.width, a.fraction + b.fraction, a.isSigned || b.isSigned};
}

// Keeps the finer fraction and adds one carry bit. An unsigned operand needs an extra integer bit
// beside a signed one: unsigned width 8, fraction 8 and signed width 10, fraction 8 need 1 and 2
// integer bits, giving width 11.
CoefFormat addFormat(const CoefFormat& a, const CoefFormat& b) {
    const bool s = a.isSigned || b.isSigned;
    auto intBits = [s](const CoefFormat& x) { return x.width - x.fraction + ((s && !x.isSigned) ? 1 : 0); };
    const int f = std::max(a.fraction, b.fraction);
    const int i = std::max(intBits(a), intBits(b)) + 1;
    return {i + f, f, s};
}

constexpr int kNativeBits = 126;

// Multiplies instead of shifting, because a left shift of a negative built-in integer is undefined
// before C++20.
template <class Int>
Int scaleUp(const Int& v, int bits) {
    return bits == 0 ? v : Int(v * (Int(1) << bits));
}

}  // namespace

// Step 0 holds the leading coefficient; step i brings in coefficient n - i. Needs at least one
// coefficient.
HornerModel::HornerModel(const CoefFormat& argument, const std::vector<CoefFormat>& coefficients)
    : mArgument(argument), mCoefficients(coefficients) {
    const int n = degree();
    Step first;
    first.sum = mCoefficients[n];
    mSteps.push_back(first);
    auto widthOk = [this](const CoefFormat& f) { mNative = mNative && f.width <= kNativeBits; };
    widthOk(mArgument);
    for (const CoefFormat& c : mCoefficients) widthOk(c);
    for (int i = 1; i <= n; ++i) {
        Step st;
        const CoefFormat& c = mCoefficients[n - i];
        // Argument bits beyond the width of the coefficient handled before are cut: 20 bits
        // against 12 gives a cut of 8.
        st.cut = std::max(0, mArgument.width - mCoefficients[n - i + 1].width);
        st.cutArgument = {mArgument.width - st.cut, mArgument.fraction - st.cut, mArgument.isSigned};
        st.product = mulFormat(st.cutArgument, mSteps.back().sum);
        // The product keeps one bit below the coefficient's last place, and two in the final step.
        const int keep = c.fraction + (i == n ? 2 : 1);
        st.dropped = std::max(0, st.product.fraction - keep);
        st.truncated = {st.product.width - st.dropped, st.product.fraction - st.dropped, st.product.isSigned};
        st.sum = addFormat(c, st.truncated);
        widthOk(st.product);
        widthOk(st.sum);
        mSteps.push_back(st);
    }
}

template <class Int>
Int HornerModel::run(Int y, const Int* coefs) const {
    const int n = degree();
    Int s = coefs[n];
    for (int i = 1; i <= n; ++i) {
        const Step& st = mSteps[i];
        const CoefFormat& c = mCoefficients[n - i];
        Int tp = ((y >> st.cut) * s) >> st.dropped;  // >> floors, as the truncated multiplier does
        s = scaleUp(coefs[n - i], st.sum.fraction - c.fraction) + scaleUp(tp, st.sum.fraction - st.truncated.fraction);
    }
    return s;
}

mpz_class HornerModel::evaluate(const mpz_class& y, const std::vector<mpz_class>& coefs) const {
    return run<mpz_class>(y, coefs.data());
}

// Valid only when native() holds, since wider intermediates would overflow.
__int128 HornerModel::evaluate(unsigned long long y, const __int128* coefs) const {
    return run<__int128>(__int128(y), coefs);
}

}  // namespace polycache
