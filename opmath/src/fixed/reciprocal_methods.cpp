// The fixed-point reciprocal's method datapaths.
#include "fixed/reciprocal_methods.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/bipartite_tables.h"
#include "fixed/fxp_support.h"
#include "framework/check.h"

namespace opmath {
namespace fixed {

using simulation::MPFR;
using simulation::MPZ;

namespace {

// Builds datapaths for the fixed-point reciprocal 1/x by tables alone, by one table and a
// multiplication, or by a table seed refined with a Newton-Raphson, Taylor or Halley step. Table
// entries are worked out with big-number arithmetic while the model is built; the signals only
// look them up and combine them. The flag for an input in [1,2) picks the bipartite scheme over
// the full-range one in multipartite; in the other methods it decides whether the result is
// rounded onto the output format or returned in a working format. Signed inputs are reduced to a
// magnitude first, and roundOnto puts the sign back while it rounds.
constexpr const char* kSourceFile = "opmath/hw_fxp_reciprocal";

void setPow2(mpfr_ptr v, long e) { mpfr_set_ui_2exp(v, 1, e, MPFR_RNDN); }

int bitsOf(const MPZ& v) { return static_cast<int>(simulation::bitsForValue(v)); }

// The table address of the symmetric schemes: x0 over the low bits of x2
// mirrored when x2's top bit is set; returns the address and that bit.
std::pair<Signal*, Signal*> foldedAddress(Signal* x0, Signal* x2, int gamma, Signal* en) {
    // Codes at equal distance from the middle of x2's range share an entry: with gamma 3, code 1
    // (001) gives low bits 01, and code 6 (110) has its 10 inverted to 01 as well. gamma must be
    // at least 2, or no low bits are left to read.
    Signal* msb = of(x2, gamma - 1, "x2_msb");
    Signal* low = range(x2, gamma - 2, 0, Unsigned(gamma - 1), "x2_short");
    return {conc(x0, Xor(low, CastSigned(msb), en, "x2_xored"), "a1Addr"), msb};
}

}  // namespace

// The input's width and integer bits, and the output's width, count the sign bit where there is
// one; the methods that work on a magnitude take it off themselves.
ReciprocalMethods::ReciprocalMethods(CModel* model, const std::string& base, Signal* enable, const FixedPoint& inFormat,
                                     const FixedPoint& outFormat, bool inputInOneToTwo)
    : mModel(model),
      mBase(base),
      mEn(enable),
      w(inFormat.width()),
      f(inFormat.fraction()),
      I(inFormat.width() - inFormat.fraction()),
      mSigned(inFormat.sign()),
      Wo(outFormat.width()),
      Fo(outFormat.fraction()),
      mOutSigned(outFormat.sign()),
      mFlag(inputInOneToTwo),
      mOutType(FixedPoint::get(outFormat.width(), outFormat.fraction(), outFormat.sign())) {}

Signal* ReciprocalMethods::cst(const Type* type, SINT value, const std::string& name) const {
    return constant(mModel, type, value, name, mBase);
}

Signal* ReciprocalMethods::cst(const Type* type, const MPZ& value, const std::string& name) const {
    return constant(mModel, type, value, name, mBase);
}

// Returns the magnitude as a plain integer pattern, with a null sign for an unsigned input. With w
// = 4, -3 is 1101: its complement 0010 plus 1 gives 3. For -8 (1000) the unit is withheld and y is
// 7; adding it would give 1000, which the cut to three bits turns into 0.
ReciprocalMethods::Magnitude ReciprocalMethods::magnitude(Signal* x) const {
    if (!mSigned) return {reinterpret(x, Unsigned(w), "y"), nullptr};
    // On the integer pattern: the sign adds one unit. The most negative
    // input, whose magnitude does not fit, stays its one's complement.
    Signal* xi = reinterpret(x, Signed(w), "xInteger");
    Signal* isMaxNegative = compareEQ(x, cst(fxp(1, 1 - w + f, true), 1, "cstMMax"), mEn, "inIsMaxNegative");
    Signal* sign = msbU(x, "inSign");
    Signal* onesComplement = Xor(xi, CastSigned(sign), mEn, "onesComplementX");
    Signal* increment = And(CastUnsigned(sign), inv(isMaxNegative, mEn), mEn, "addSecondOperand");
    Signal* positive = add(onesComplement, increment, mEn, "xPositive");
    return {range(positive, w - 2, 0, Unsigned(w - 1), "y"), sign};
}

// --- "multipartite tables".

Signal* ReciprocalMethods::multipartite(Signal* x, int smallBits, int alpha, int beta, int gamma) const {
    OPMATH_REQUIRE(w >= 8, "wIn>=8", "Fixed-Point Reciprocal branch 2 with x in [1,2) requires input >=8 bits");
    const Magnitude mag = magnitude(x);
    if (mFlag) return bipartite(mag, alpha, beta, gamma);
    return fullRange(mag, smallBits, alpha, beta, gamma);
}

Signal* ReciprocalMethods::bipartite(const Magnitude& mag, int alpha, int beta, int gamma) const {
    const int n = w - (mSigned ? 1 : 0);
    OPMATH_REQUIRE(gamma >= 2, "gamma>=2",
                   "FixedPoint reciprocal: the output fraction is too wide for the bipartite tables");
    Signal* y = mag.y;
    // The input lies in [1,2), so bit n - 1 of the magnitude is a constant one and is left out of
    // the addresses. The three fields cover the n - 1 bits below it, hence gamma = n - 1 - alpha -
    // beta.
    Signal* x0 = range(y, n - 2, n - alpha - 1, Unsigned(alpha), "x0");
    Signal* x1 = range(y, n - alpha - 2, n - alpha - beta - 1, Unsigned(beta), "x1");
    Signal* x2 = range(y, n - alpha - beta - 2, 0, Unsigned(gamma), "x2");
    const auto [a1Addr, x2Msb] = foldedAddress(x0, x2, gamma, mEn);

    const BipartiteTables tables =
        bipartiteTables({BipartiteFunction::Reciprocal, alpha, beta, gamma, n, n, 10 * n, 10 * n, true});
    const std::vector<MPZ>& a0 = tables.values;
    const std::vector<MPZ>& a1 = tables.slopes;
    Signal* a0Out = table(conc(x0, x1, "a0Addr"), a0, fxp(n + 1, n), mEn, "a0Table", true);
    Signal* a1Out = table(a1Addr, a1, fxp(gamma + 1, n), mEn, "a1Table", true);
    // In the upper half of x2's range the entry is subtracted: one's
    // complement, and the appended bit then adds or takes half a unit.
    Signal* a1Ext = conc(zero(mModel, mBase), a1Out, "a1TableOutSxt");
    Signal* a1Signed = reinterpret(Xor(a1Ext, CastSigned(x2Msb), mEn, "a1TableOut_xored"), fxp(gamma + 2, n, true),
                                   "a1TableOut_xored_rintrpr");
    Signal* a0Wide = conc(a0Out, cst(Unsigned(1), 0, "a0TableExtCst"), "a0TableExt", fxp(n + 2, n + 1));
    // The appended one makes both halves symmetric: an entry of 5 counts as 5.5 in the lower half,
    // and its complement -6 as -5.5 in the upper half.
    Signal* a1Wide = conc(a1Signed, cst(Unsigned(1), 1, "a1TableExtCst"), "a1TableExt", fxp(gamma + 3, n + 1, true));
    return roundOnto(add(a0Wide, a1Wide, mEn, "a0AddA1Xored"), mag.sign, "result");
}

Signal* ReciprocalMethods::fullRange(const Magnitude& mag, int smallBits, int alpha, int beta, int gamma) const {
    const int s = mSigned ? 1 : 0;
    const int n = w - s, Ie = I - s, O = Wo - s;
    Signal* y = mag.y;
    const mpfr_prec_t prec = 10 * n;
    MPFR d2(prec), t(prec), D(prec), v(prec);
    // d2 is the distance from a segment's start to the middle of its x2 codes, half the segment
    // less half an input unit: with gamma 3 the codes run from 0 to 7 and the middle is 4 - 0.5 =
    // 3.5 units.
    setPow2(d2, -(alpha + beta - Ie + 1));
    setPow2(t, -(alpha + beta + gamma - Ie + 1));
    mpfr_sub(d2, d2, t, MPFR_RNDN);

    // Value and slope at the middle of each x2 range; a value that does not
    // fit saturates and takes no slope.
    std::vector<MPZ> a0(std::size_t{1} << (alpha + beta)), a1(a0.size());
    MPZ largestSlope;
    // The last segment whose value or slope the tables cannot hold although
    // its reciprocals may lie within the output.
    long lastLost = -1;
    for (long u = 0; u < (1L << alpha); ++u)
        for (long j = 0; j < (1L << beta); ++j) {
            const auto e = static_cast<std::size_t>((u << beta) + j);
            mpfr_set_si_2exp(D, u, Ie - alpha, MPFR_RNDN);
            mpfr_set_si_2exp(t, j, Ie - alpha - beta, MPFR_RNDN);
            mpfr_add(D, D, t, MPFR_RNDN);
            mpfr_add(D, D, d2, MPFR_RNDN);
            mpfr_ui_div(v, 1, D, MPFR_RNDN);
            a0[e] = roundScaled(v, Fo + 2);
            const bool saturated = bitsOf(a0[e]) > O + 2;
            if (saturated) {
                // The largest entry that still rounds down to an all-ones output, as entries carry
                // two extra fraction bits. With O = 8 it is 1021, and 1021/4 = 255.25 rounds to
                // 255, where 1022/4 = 255.5 would round up to 256.
                a0[e] = power2(O + 2);
                mpz_sub_ui(a0[e], a0[e], 3);
            }
            mpfr_sqr(v, v, MPFR_RNDN);
            a1[e] = roundScaled(v, Fo + 2 * gamma + beta - n);
            if (saturated || bitsOf(a1[e]) > O + 2) {
                mpz_set_ui(a1[e], 0);
                // With a zero slope the whole segment stays at one value, so its inputs are left
                // to the direct table. The index e only grows, so this ends as the highest such
                // segment: for segment 2 with gamma 4 the last input code is 47, which needs a
                // direct table of at least 6 address bits.
                lastLost = static_cast<long>(e);
            }
            if (mpz_cmp(a1[e], largestSlope) > 0) largestSlope = a1[e];
        }
    // The direct table takes every input up to the last lost segment's.
    if (lastLost >= 0)
        smallBits = std::max(smallBits, static_cast<int>(simulation::bitsForValue(((lastLost + 1) << gamma) - 1)));
    std::printf("bitsForA2TableAddr=%d \n", smallBits);
    // Where every slope rounds to zero, as on an output too coarse for them
    // or where every value saturates, the slope table is one bit of zeros.
    const int A1 = bitsOf(largestSlope);
    std::printf("tableA1Width=%d now having %d\n", A1, 2 * gamma + beta);

    // Unlike in the bipartite scheme the top bit is part of the address, since here the input may
    // have leading zeros; the three fields together take all n bits.
    Signal* x0 = range(y, n - 1, n - alpha, Unsigned(alpha), "x0");
    Signal* x1 = range(y, n - alpha - 1, n - alpha - beta, Unsigned(beta), "x1");
    Signal* x2 = range(y, n - alpha - beta - 1, 0, fxp(gamma, f), "x2");
    Signal* address = conc(x0, x1, "tableAddr");
    // The value table as wide as its entries may be: n + 2 bits unless the
    // output is wider.
    Signal* a0Out = table(address, a0, fxp(std::max(n, O) + 2, Fo + 2), mEn, "a0Table", true);
    Signal* a1Out = table(address, a1, fxp(A1, 2 * gamma + beta - n + Fo), mEn, "a1Table", true);

    // Inputs below 2^smallBits from a direct table of magnitudes.
    std::vector<MPZ> small(std::size_t{1} << smallBits);
    for (std::size_t j = 0; j < small.size(); ++j) {
        small[j] = allOnes(Wo);
        if (j == 0) continue;
        mpfr_set_ui_2exp(v, static_cast<unsigned long>(j), -f, MPFR_RNDN);
        mpfr_ui_div(v, 1, v, MPFR_RNDN);
        const MPZ e = roundScaled(v, Fo);
        if (bitsOf(e) <= Wo) small[j] = e;
    }
    const FixedPoint* smallType = fxp(Wo, Fo);
    Signal* a2Out = smallBits > 0 ? table(range(y, smallBits - 1, 0, Unsigned(smallBits), "a2TableAddr"), small,
                                          smallType, mEn, "a2Table", true)
                                  : cst(smallType, small[0], "a2Table");
    // Set when a bit above the direct table's address is set. Where that table covers the whole
    // magnitude there is no such bit, and the direct branch is taken for every input.
    Signal* large = smallBits < n
                        ? OrR(range(y, n - 1, smallBits, Unsigned(n - smallBits), "branchBits"), mEn, "branchSelect")
                        : zero(mModel, mBase);

    mpfr_mul_2si(v, d2, f + 1, MPFR_RNDN);
    // In half input units, as the middle of a segment falls between two codes: with gamma 3 the
    // constant is 7, that is 3.5 units.
    Signal* delta2 = cst(fxp(gamma + 1, f + 1), roundScaled(v, 0), "delta2Cst");
    Signal* offset = sub(delta2, x2, mEn, "x2SubDelta2");
    // The first-order expansion around the segment's middle D: 1/x is about 1/D + (D - x)/D^2. The
    // slope table holds the positive 1/D^2, so the offset is middle minus x2 and turns negative in
    // the upper half.
    Signal* resultFull = add(a0Out, mult(a1Out, offset, mEn, "a1MultX2SubDelta2"), mEn, "resultFull");
    // The magnitude from one branch, then the sign and one rounding.
    return roundOnto(mux(a2Out, resultFull, large, mEn, "resultBranch"), mag.sign, "result");
}

// --- "table and multiplication".

Signal* ReciprocalMethods::tableAndMultiplication(Signal* x) const {
    Signal* y = x;
    Signal* sign = nullptr;
    int n = x->width();
    // Without the flag x is used as it stands, at its own width and with no sign handling; it must
    // already have its leading one in the top bit.
    if (mFlag) {
        n = w - (mSigned ? 1 : 0);
        if (mSigned) {
            Signal* xi = reinterpret(x, Signed(w), "xInteger");
            // For -2 the increment is withheld, as in magnitude: with w = 4, 1000 becomes 0111 and
            // y is 111, just below 2, instead of the 000 that a carry would leave.
            Signal* isMinusTwo = compareEQ(x, cst(Signed(2), 2, "cstM2"), mEn, "inIsMinusTwo");
            sign = msbU(x, "inSign");
            Signal* increment = And(CastUnsigned(sign), inv(isMinusTwo, mEn), mEn, "addSecondOperand");
            Signal* positive = add(Xor(xi, CastSigned(sign), mEn, "onesComplementX"), increment, mEn, "xPositive");
            y = range(positive, w - 2, 0, Unsigned(w - 1), "y");
        } else {
            y = reinterpret(x, Unsigned(w), "y");
        }
    }
    const int h = n / 2;
    Signal* x1 = range(y, n - 1, n - h - 1, fxp(h + 1, h), "x1");
    Signal* x2 = range(y, n - h - 2, 0, Unsigned(n - h - 1), "x2");
    // X1 + 2^-h - X2, the mirror of x in its table interval.
    Signal* xPrime = conc(x1, inv(x2, mEn, "neg_x2"), "x_prime", fxp(n, n - 1));
    // Inverting x2 leaves the mirror one unit short, and this adds it. With n = 8 and h = 4, x =
    // 179 splits into x1 = 22 and x2 = 3; the inverse is 4, so 180 + 1 = 181, which is 22 * 8 + 8
    // - 3.
    Signal* xPrimeAdd = add(xPrime, cst(fxp(n, n - 1), 1, "xPrimeConstant"), mEn, "x_prime_add");

    const mpfr_prec_t prec = 10 * n;
    MPFR X(prec), c(prec), t(prec);
    std::vector<MPZ> entries(std::size_t{1} << h);
    for (long i = 0; i < (1L << h); ++i) {
        // 1/X^2 - 2^-h/X^3 + 7 2^(-2h-3)/X^4.
        mpfr_set_si_2exp(X, (1L << h) + i, -h, MPFR_RNDN);
        mpfr_pow_si(c, X, -2, MPFR_RNDN);
        mpfr_pow_si(t, X, -3, MPFR_RNDN);
        mpfr_div_2ui(t, t, static_cast<unsigned long>(h), MPFR_RNDN);
        mpfr_sub(c, c, t, MPFR_RNDN);
        mpfr_pow_si(t, X, -4, MPFR_RNDN);
        // The 7/8 of 2^-2h comes from the product of x and its mirror, X^2 + 2^-h X + x2 (2^-h -
        // x2). The last term runs from 0 to a quarter of 2^-2h; taking its middle, an eighth, off
        // the second-order term of 1 centres the error.
        mpfr_mul_ui(t, t, 7, MPFR_RNDN);
        mpfr_div_2ui(t, t, static_cast<unsigned long>(2 * h + 3), MPFR_RNDN);
        mpfr_add(c, c, t, MPFR_RNDN);
        entries[static_cast<std::size_t>(i)] = roundScaled(c, n);
    }
    // The leading one of x1 is the same for every input, so only the h bits below it address the
    // table.
    Signal* C =
        table(range(x1, h - 1, 0, Unsigned(h), "addrTable"), entries, fxp(n + 1, n), mEn, "cPrimeTableOut", true);
    Signal* full = mult(xPrimeAdd, C, mEn, "resultFull");
    if (!mFlag) return rangeS(full, fxp(n + 1, n), "resultFullShort");
    return roundOnto(full, sign, "result");
}

// --- The iterative methods.

Signal* ReciprocalMethods::roundOnto(Signal* r, Signal* sign, const std::string& name) const {
    if (!sign) return roundedOnto(r, mOutType, mEn, name);
    // r with at least half an output unit's fraction, one zero bit above it
    // for the sign.
    const int above = msbIdx(r) + 1, fr = std::max(Fo + 1, r->fxp()->fraction());
    Signal* wide = rangeS(r, fxp(above + fr + 1, fr), name + "Ext");
    // A negative result in one's complement: the rounding adds the unit the
    // complement lacks to half an output unit (in units of r's last place).
    Signal* value =
        reinterpret(Xor(wide, CastSigned(sign), mEn, name + "OC"), fxp(wide->width(), fr, true), name + "OCR");
    const FixedPoint* unit = fxp(fr - Fo + 1, fr);
    // A whole number because fr is at least Fo + 1. With Fo = 4 and fr = 6 it is 2: for r = 10 the
    // positive path adds up to 12, and the negative one to -11 + 3 = -8, which is -10 + 2.
    const SINT half = SINT{1} << (fr - Fo - 1);
    Signal* rounding =
        mux(cst(unit, half, name + "RndCst"), cst(unit, half + 1, name + "RndCstNeg"), sign, mEn, name + "Rnd");
    return saturatedOnto(add(value, rounding, mEn, name + "PostRnd"), mOutType, mEn, name);
}

Signal* ReciprocalMethods::newtonRaphson(Signal* x) const {
    const int m = x->width();
    const int e = m / 2, E = e + 2, k = e + 1;
    int alpha = k / 3, beta = (k - alpha) / 2, gamma = k - alpha - beta;
    // Moves address bits from gamma to alpha with their sum kept at k. For m = 16, e = 8 and k = 9
    // start as 3, 3, 3; 2 * 3 + 3 = 9 is below 11, so the split becomes 4, 3, 2. A narrow x may
    // leave gamma below 2, which the check then refuses.
    while (2 * alpha + beta < e + 3) {
        ++alpha;
        --gamma;
    }
    OPMATH_REQUIRE(gamma >= 2, "gamma>=2", "FixedPoint reciprocal: the seed is too narrow for its bipartite tables");
    Signal* x0 = range(x, m - 2, m - alpha - 1, Unsigned(alpha), "x0");
    Signal* x1 = range(x, m - alpha - 2, m - alpha - beta - 1, Unsigned(beta), "x1");
    Signal* x2 = range(x, m - alpha - beta - 2, m - alpha - beta - gamma - 1, Unsigned(gamma), "x2");
    const auto [a1Addr, x2Msb] = foldedAddress(x0, x2, gamma, mEn);

    const BipartiteTables tables = bipartiteTables(
        {BipartiteFunction::Reciprocal, alpha, beta, gamma, E + 1, E + 1, 10 * m + 1, 10 * m + 1, false});
    const std::vector<MPZ>& a0 = tables.values;
    const std::vector<MPZ>& a1 = tables.slopes;
    Signal* a0Out = table(conc(x0, x1, "a0Addr"), a0, fxp(E + 2, E + 1), mEn, "a0Table", true);
    Signal* a1Out = table(a1Addr, a1, fxp(gamma + 2, E + 1), mEn, "a1Table", true);
    Signal* a1Ext = conc(zero(mModel, mBase), a1Out, "a1TableOutSxt");
    // The correction is added below 559 without an appended half unit, so in the upper half an
    // entry a counts as -(a + 1).
    Signal* a1Signed = reinterpret(Xor(a1Ext, CastSigned(x2Msb), mEn, "a1TableOut_xored"), fxp(gamma + 3, E + 1, true),
                                   "a1TableOut_xored_rintrpr");
    Signal* y0 = rangeS(add(a0Out, a1Signed, mEn, "initApproxFull"), fxp(E + 2, E + 1), "initApprox");
    // y1 = y0 (2 - x y0), the difference taken modulo 2.
    Signal* q = rangeS(mult(x, y0, mEn, "xMultInitApproxFull"), fxp(m + 2, m + 1), "xMultInitApprox");
    // This format holds values below 2, so the constant is two units of the last place, and the
    // wrap of the cut difference supplies the 2. With m = 6 and q = 130 units of 1/128, 2 - 130
    // wraps to 128 in 8 bits: 2 - q plus the two units.
    Signal* factor = rangeS(sub(cst(fxp(m + 2, m + 1), 2, "cstTwo"), q, mEn, "cstTwoSubxMultInitApproxFull"),
                            fxp(m + 2, m + 1), "cstTwoSubxMultInitApprox");
    Signal* product = rangeS(mult(y0, factor, mEn, "resultFull"), fxp(m + 1, m), "resultFullShort");
    // The cut q leaves y1 above 1/x: x = 1 (a power of two before the
    // normalisation) takes its exact reciprocal.
    Signal* isOne = compareEQ(x, cst(x->fxp(), power2(m - 1), "xOne"), mEn, "xIsOne");
    Signal* result = mux(product, cst(fxp(m + 1, m), power2(m), "resultOne"), isOne, mEn, "result");
    if (!mFlag) return result;
    return roundOnto(result, nullptr, "rndResult");
}

Signal* ReciprocalMethods::taylor(Signal* x) const {
    const int m = x->width();
    const int k = (m + 7) / 4;
    Signal* address = range(x, m - 2, m - k - 1, Unsigned(k), "xFractionUpperKBits");
    MPFR v(10 * m);
    std::vector<MPZ> entries(std::size_t{1} << k);
    for (long i = 0; i < (1L << k); ++i) {
        mpfr_set_si_2exp(v, (1L << k) + i, -k, MPFR_RNDN);
        mpfr_ui_div(v, 1, v, MPFR_RNDN);
        // Taken at the lower end of the interval and rounded down: with k = 7, entry 0 is 256,
        // exactly 1, and entry 1 is 254. The product of x and xHat then differs from 1 by less
        // than 2^-k.
        entries[static_cast<std::size_t>(i)] = floorScaled(v, k + 1);
    }
    Signal* xHat = table(address, entries, fxp(k + 2, k + 1), mEn, "xHatTableOut", true);
    Signal* product = mult(xHat, x, mEn, "xMulXHat");
    // The product is close to 1, so its top bit is zero and can go.
    Signal* shortened = rangeS(product, fxp(product->width() - 1, product->fxp()->fraction()), "xMulXHatShort");
    Signal* unit = constant(mModel, fxp(1, 0), 1, "constOne", mBase);
    Signal* a = rangeS(sub(shortened, unit, mEn, "aFull"), fxp(4 * k + 1, 4 * k, true), "a");
    // 1/(1 + a) = 1 - a + a^2 - a^3 on the integers a2 (the top of a) and
    // a3 (the part below), read at the weights they need.
    Signal* a2 = range(a, 3 * k, 2 * k, Signed(k + 1), "a2");
    // Read at twice its weight relative to a2, which yields the cross term of the square from one
    // multiplication: a2 (a2 + 2 a3) is a2^2 + 2 a2 a3, short of the full square by a3^2 only.
    Signal* a3 = reinterpret(range(a, 2 * k - 1, k, Unsigned(k), "a3"), fxp(k, k - 1), "a3Shifted");
    Signal* bOne = mult(a2, add(a2, a3, mEn, "a2AddA3Shifted"), mEn, "bOne");
    const int bw = bOne->width();
    Signal* term2 = reinterpret(bOne, fxp(bw, bOne->fxp()->fraction() + 4 * k, true), "term2");
    Signal* bOneShort = reinterpret(range(bOne, bw - 2, bw - k - 3), Signed(k + 2), "bOneShort");
    Signal* cube = mult(a2, bOneShort, mEn, "a2MultbOneShort");
    Signal* term3 = reinterpret(cube, fxp(cube->width(), cube->fxp()->fraction() + 5 * k, true), "term3");
    Signal* series =
        sub(add(sub(unit, a, mEn, "t0Subt1"), term2, mEn, "t0Subt1Addt2"), term3, mEn, "t0Subt1Addt2Subt3");
    Signal* bShort = rangeS(series, fxp(4 * k + 1, 4 * k), "bFullShort");
    Signal* b =
        rangeS(add(bShort, cst(fxp(4 * k + 1, 4 * k), 1, "bRndCst"), mEn, "bFullShortRnd"), fxp(4 * k, 4 * k - 1), "b");
    // b is close to 1, so b - 1 fits the low 3k + 1 bits, and only this small part is multiplied.
    // xHat + xHat (b - 1) equals xHat b, the seed divided by 1 + a, which is 1/x.
    Signal* bHat = bottomRangeS(sub(b, unit, mEn, "bHatFull"), 3 * k + 1, "bHat");
    Signal* correction = topRangeS(mult(bHat, xHat, mEn, "bHatMultM"), 4 * k + 1, "bHatMultMShort");
    Signal* full = add(xHat, correction, mEn, "resultFull");
    if (!mFlag) return full;
    return roundOnto(full, nullptr, "result");
}

Signal* ReciprocalMethods::halley(Signal* x) const {
    const int m = x->width();
    // Chosen so that 3 (p - 1) is at least m: h stays below 2^-(p-1) in size, so the h^3 that the
    // series drops is below 2^-m. For m = 24, p is 9 and h is below 2^-8.
    const int p = (m + 2) / 3 + 1;
    Signal* address = range(x, m - 2, m - p - 1, Unsigned(p), "xShort");
    MPFR v(10 * m);
    std::vector<MPZ> entries(std::size_t{1} << p);
    for (long i = 0; i < (1L << p); ++i) {
        mpfr_set_si_2exp(v, (1L << p) + i, -p, MPFR_RNDN);
        mpfr_ui_div(v, 1, v, MPFR_RNDN);
        entries[static_cast<std::size_t>(i)] = roundScaled(v, p);
    }
    Signal* x0 = table(address, entries, fxp(p + 1, p), mEn, "x0TableOut", true);
    // x0 (1 + h + h^2), h = 1 - x x0.
    Signal* xx0 = topRangeS(mult(x, x0, mEn, "xMultX0"), m + 3, "xMultX0Trunc");
    Signal* unit = constant(mModel, fxp(1, 0), 1, "constOne", mBase);
    // The upper bits of the difference only repeat the sign, since h is below 2^-(p-1); the format
    // keeps one sign bit and the m - p + 2 bits under that bound.
    Signal* h = rangeS(sub(unit, xx0, mEn, "hFull"), fxp(m - p + 3, m + 1, true), "h");
    Signal* hSqr = topRangeS(mult(h, h, mEn, "hSqr"), m - 2 * p + 4, "hSqrTrunc");
    Signal* term1 = topRangeS(add(h, hSqr, mEn, "term1"), h->width() + 1, "term1Trunc");
    Signal* term2 = topRangeS(mult(x0, term1, mEn, "term2"), 3 * p + 1, "term2Trunc");
    Signal* result = add(x0, term2, mEn, "result");
    if (!mFlag) return result;
    return roundOnto(result, nullptr, "res");
}

}  // namespace fixed
}  // namespace opmath
