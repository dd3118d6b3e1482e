// The square-root and reciprocal-square-root datapaths.
#include "fixed/root_datapaths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unitcore/generator.h>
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

constexpr const char* kSourceFile = "opmath/fxp_root_datapaths";

// An entry pattern saturated at all ones of `bits` bits.
MPZ saturated(MPZ v, int bits) {
    // For v = 32 and bits = 5 the value needs 6 bits, so the entry becomes 31. A negative v also
    // comes back as all ones, not as zero.
    if (static_cast<int>(simulation::bitsForValue(v)) > bits || mpz_sgn(v.value) < 0) return allOnes(bits);
    return v;
}

// A power of two is exact at every MPFR precision, so the rounding mode has no effect here; e may
// be negative.
void setPow2(mpfr_ptr v, long e) { mpfr_set_ui_2exp(v, 1, e, MPFR_RNDN); }

}  // namespace

namespace {

// The format the datapaths build into: the non-negative range of a signed
// output (its sign bit left out), else the output's own.
FixedPoint datapathOutput(const FixedPoint& outFormat) {
    // A signed output 16 bits wide with 8 fraction bits gives 15 unsigned bits with the same 8
    // fraction bits. outputWord puts the missing bit back as a constant zero.
    return outFormat.sign() ? FixedPoint(outFormat.width() - 1, outFormat.fraction(), false) : outFormat;
}

}  // namespace

// The output sizes (wOut, iOut) leave out a sign bit, while the input sizes (wIn, iIn) still count
// one. Every size is computed from the parameters and not from other members, so the declaration
// order of the members does not matter.
RootDatapath::RootDatapath(Root root, CModel* model, const std::string& base, Signal* enable,
                           const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo)
    : mRoot(root),
      mModel(model),
      mBase(base),
      mEn(enable),
      mFlag(inputInOneToTwo),
      mSignedOut(outFormat.sign()),
      mOutType(FixedPoint::get(datapathOutput(outFormat).width(), outFormat.fraction(), false)),
      wIn(inFormat.width()),
      fIn(inFormat.fraction()),
      iIn(inFormat.width() - inFormat.fraction()),
      wOut(datapathOutput(outFormat).width()),
      fOut(outFormat.fraction()),
      iOut(datapathOutput(outFormat).width() - outFormat.fraction()) {}

std::pair<RootDatapath, RootDatapath::Inputs> RootDatapath::take(Root root, CMathFunc* unit, const FixedPoint& inFormat,
                                                                 const FixedPoint& outFormat, bool inputInOneToTwo) {
    // One input word is read in several ways without changing a bit: as the unsigned value in its
    // own format, and as a number with one integer bit for inputs known to lie in [1, 2). The sign
    // signal stays null for an unsigned format, which is how outputWord knows that no masking is
    // needed.
    const int wIn = inFormat.width();
    Signal* x = takeInput(unit, 0, FixedPoint::get(wIn, inFormat.fraction(), inFormat.sign()), "xFxp");
    Signal* en = takeEnable(unit);
    const Inputs inputs{reinterpret(x, FixedPoint::get(wIn, inFormat.fraction(), false), "xUnsigned"),
                        reinterpret(x, FixedPoint::get(wIn, wIn - 1, false), "xInOneToTwo"),
                        inFormat.sign() ? msbU(x, "xNegative") : nullptr};
    return {RootDatapath(root, unit->getModel(), unit->GetName(), en, inFormat, outFormat, inputInOneToTwo), inputs};
}

Signal* RootDatapath::outputWord(Signal* h, const Inputs& x) const {
    // The sign bit has to go on before the masking below, so that a negative input clears the
    // whole output word.
    Signal* word = mSignedOut ? conc(cst(Unsigned(1), 0, "outputSign"), h, "outputWord") : h;
    if (!x.negative) return word;
    // The inverted sign is one bit, cast to signed so that it widens to all ones or all zeros. A
    // negative input therefore yields 0 for both kinds of root.
    return And(word, CastSigned(inv(x.negative, mEn)), mEn, "rootOfNegative");
}

Signal* RootDatapath::cst(const Type* type, SINT value, const std::string& name) const {
    return constant(mModel, type, value, name, mBase);
}

Signal* RootDatapath::cst(const Type* type, const MPZ& value, const std::string& name) const {
    return constant(mModel, type, value, name, mBase);
}

// --- Normalisation and denormalisation.

RootDatapath::Normalised RootDatapath::normalise(Signal* x) const {
    // Writes x as m 2^e with m in [1, 2), and turns e into the right shift that denormalise
    // applies to the root of m. Zero has no such form and is carried as a separate flag.
    const bool square = mRoot == Root::Square;
    Signal* z = lzc(x, mEn, "leadingZeros");
    // e = (iIn - 1) - z. The square root's constant has a type of its own,
    // the reciprocal square root's that of z where the value fits.
    const SINT top = iIn - 1;
    const FixedPoint* topType = square ? integerHolding(top, iIn <= 1) : fitting(z->fxp(), top);
    Signal* e = sub(cst(topType, top, "inExponentMsb"), z, mEn, "inExponent");
    Signal* zLsb = lsbU(z, "leadingZerosLsb");
    // When top is even, e = top - z has the parity of z, otherwise the opposite one. With iIn = 4,
    // top is 3 and z = 1 gives e = 2: the low bit of z is 1 and its inverse 0 marks e as even. A
    // negative odd top has remainder -1, which the test against 0 also treats as odd.
    Signal* parity = (top % 2 == 0) ? zLsb : inv(zLsb, mEn, "inExponentParity");

    // The halving moves the point and keeps the low bit as a fraction; reading the result in
    // halfType then drops that bit, which is a floor for negative exponents too.
    Signal* half = mul2si(e, -1, "inExponentHalf");
    const FixedPoint* halfType = Signed(half->width() - 1);
    Signal* shiftOutVal;
    if (square) {
        // E = ceil(e / 2): the shift of a root in [1, 2) of m.
        Signal* even = rangeS(half, halfType, "outputExponentEven");
        // The ulp of half is 1/2, so an odd e = 3 gives 1.5 + 0.5 = 2, and e = -1 gives 0, both
        // ceil(e / 2). This sum is selected for odd e; for even e the plain half is already exact.
        Signal* odd = rangeS(add(half, ulp(half), mEn, "outputExponentOddSum"), halfType, "outputExponentOdd");
        Signal* E = mux(even, odd, parity, mEn, "outputExponent");
        // The output's top integer bit weighs 2^(iOut - 1), so a root of weight 2^E must move iOut
        // - 1 - E places right. With iOut = 4 and E = 1 that is 2 places; a negative count means
        // that the root is too large for the output.
        Signal* msbo = cst(fitting(E->fxp(), iOut - 1), iOut - 1, "msbo");
        shiftOutVal = sub(msbo, E, mEn, "shiftOutVal");
    } else {
        // F = floor(e / 2); an odd exponent leaves a factor 1/sqrt 2, one
        // more place to the right.
        Signal* F = rangeS(half, halfType, "outExponent");
        // Both constants share one type, wide enough for iOut - 1 and for iOut, because the mux
        // chooses between them.
        const FixedPoint* cType = fitting(fitting(F->fxp(), iOut - 1), iOut);
        Signal* msboCst = mux(cst(cType, iOut - 1, "msbo"), cst(cType, iOut, "msbop1"), parity, mEn, "msboCst");
        shiftOutVal = add(F, msboCst, mEn, "shiftOutVal");
    }
    Signal* shifted = leftShift(x, z, wIn - 1, mEn, "normalisedIn");
    // A count of wIn means that no bit was set. The shifted mantissa is then not in [1, 2), so
    // denormalise must override the result through this flag.
    Signal* zero = compareEQ(z, cst(z->fxp(), wIn, "allZeroCount"), mEn, "inputIsZero");
    return {reinterpret(shifted, fxp(wIn, wIn - 1), "normalisedMantissa"), parity, shiftOutVal, zero};
}

// Takes the root h of the mantissa, corrects it by 1/sqrt 2 for an odd exponent, aligns its
// leading one, shifts it into the output format, rounds, and finally forces the overflow and zero
// cases. The order matters: the zero override comes last because it must win over saturation.
Signal* RootDatapath::denormalise(Signal* h, const Normalised& n) const {
    const bool square = mRoot == Root::Square;
    MPFR k(10 * wIn);
    mpfr_sqrt_ui(k, 2, MPFR_RNDN);
    mpfr_ui_div(k, 1, k, MPFR_RNDN);
    Signal* K = cst(Fraction(wOut + 2), roundScaled(k, wOut + 2), "constantISqrt2");
    // g = h / sqrt 2, the root's value for an odd exponent.
    Signal* g = rangeS(mult(h, K, mEn, "rootOverSqrt2Full"), square ? fxp(wOut + 1, wOut) : Fraction(wOut + 1),
                       "rootOverSqrt2");
    Signal* p = n.parity;
    Signal* notP = inv(p, mEn, "parityInv");
    Signal* hTopZero = inv(msbU(h, "rootMsb"), mEn, square ? "rootMsbZero" : "negShiftEven");
    Signal* update;
    Signal* select;
    std::vector<Signal*> candidates;
    if (square) {
        // A root just below 1, by approximation error for even exponents or through the factor
        // 1/sqrt 2 for odd ones, has a zero top bit. Its pattern is then taken one place higher
        // and the shift grows by one, which keeps the value and saves a bit of precision.
        Signal* uE = And(notP, hTopZero, mEn, "evenUpdate");
        Signal* uO = And(p, inv(msbU(g, "rootOverSqrt2Msb"), mEn), mEn, "oddUpdate");
        update = Or(uO, uE, mEn, "shiftUpdate");
        // The update bit is the high select bit and the parity the low one, so the candidates must
        // stay in the order even, odd, even moved up, odd moved up.
        select = conc(update, p, "shifterSelect");
        candidates = {rangeSE(h, fxp(wOut + 1, wOut), mEn, "candidateEven", true, true),
                      rangeSE(g, fxp(wOut + 1, wOut), mEn, "candidateOdd", false, true),
                      rangeSE(h, fxp(wOut + 1, wOut + 1), mEn, "candidateEvenUp", true, true),
                      rangeSE(g, fxp(wOut + 1, wOut + 1), mEn, "candidateOddUp", false, true)};
    } else {
        // An odd exponent is left out because its g already has no integer bit, and normalise
        // counted the extra place by choosing iOut instead of iOut - 1. That is also why g fills
        // both odd slots of the candidates.
        update = And(hTopZero, notP, mEn, "evenAndLeadingZero");
        select = conc(hTopZero, p, "shifterSelect");
        Signal* fractionOfD = rangeS(h, Fraction(wOut + 1), "candidateEvenUp", true);
        candidates = {rangeS(h, fxp(wOut + 1, wOut), "candidateEven", true), g, fractionOfD, g};
    }
    // The mux picks bit patterns: each candidate is read one way after.
    for (Signal*& c : candidates) c = reinterpret(c, Unsigned(wOut + 1));
    // From here the leading bit of the data stands for 2^(iOut - 1), whichever candidate was
    // chosen; the shift count alone carries the scale.
    Signal* data = mux(candidates[0], candidates[1], candidates[2], candidates[3], select, mEn, "shifterInData");
    // The update is added while the count is still signed, so a shift of -1 with an update becomes
    // 0 and is not an overflow.
    Signal* count = CastUnsigned(add(n.shiftOutVal, update, mEn, "shiftCountSigned"), "shiftCount");
    Signal* shifted = reinterpret(rightShiftNoSticky(data, count, wOut + 2, mEn, "denormalised"),
                                  fxp(wOut + 1, fOut + 1), "denormalisedOut");
    // The shifted word has one guard bit below the output's last place. Adding its ulp, half an
    // output ulp, and then dropping the guard bit rounds half up.
    Signal* rounded = add(shifted, ulp(shifted), mEn, "roundedFull");
    Signal* result = rangeS(rounded, mOutType, "roundedResult", true);
    // This single bit has the weight 2^iOut, the carry out of the integer part: rounding a pattern
    // of all ones sets it while the result bits wrap to zero.
    Signal* roundingOverflow = rangeS(rounded, fxp(1, -iOut), "roundingOverflow", true);
    // A negative shift read as unsigned has its top bit set. With iOut = 4 and E = 5 the count is
    // -2, or -1 with the update, and the root is beyond the output's range.
    Signal* rangeOverflow = msbU(count, "rangeOverflow");
    Signal* overflow = Or(roundingOverflow, rangeOverflow, mEn, "overflow");
    Signal* saturatedResult = Or(result, CastSigned(overflow), mEn, "saturatedResult");
    // The square root of zero is forced to 0, while its reciprocal is forced to all ones, the
    // output's largest value.
    if (square) return And(saturatedResult, CastSigned(inv(n.inputZero, mEn)), mEn, "rootOfZero");
    return Or(saturatedResult, CastSigned(n.inputZero), mEn, "rootOfZero");
}

// --- "tables".

std::vector<MPZ> RootDatapath::directEntries(int bits, mpfr_prec_t precision) const {
    // Entry n is the rounded, saturated root of n 2^-fIn. With bits = 0 the table still has one
    // entry, that of input zero, which piecewiseLinear uses as a constant.
    const bool square = mRoot == Root::Square;
    std::vector<MPZ> entries(std::size_t{1} << bits);
    MPFR v(precision);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        if (!square && n == 0) {
            // 1/sqrt 0 is infinite, so this entry is set directly to the largest value and never
            // reaches the MPFR conversion.
            entries[n] = allOnes(wOut);
            continue;
        }
        mpfr_set_ui_2exp(v, static_cast<unsigned long>(n), -fIn, MPFR_RNDN);
        if (square)
            mpfr_sqrt(v, v, MPFR_RNDN);
        else
            mpfr_rec_sqrt(v, v, MPFR_RNDN);
        entries[n] = saturated(roundScaled(v, fOut), wOut);
    }
    return entries;
}

Signal* RootDatapath::tables(Signal* x) const {
    const bool square = mRoot == Root::Square;
    // The working precision is part of the table's contents, since it can decide the last bit of
    // an entry.
    const std::vector<MPZ> entries = directEntries(wIn, square ? 1000 : wIn);
    return table(x, entries, mOutType, mEn, square ? "sqrtTable" : "inverseSQRTTable", true);
}

// --- "multipartite tables" on [1, 2).

Signal* RootDatapath::bipartite(Signal* x) const {
    const bool square = mRoot == Root::Square;
    // The wIn - 1 fraction bits are split into a + b + c; for wIn = 16 each part gets 5. Every
    // turn of the loop moves one bit from c to a: with fOut = 16, b + 2a = 15 is short of 17, so a
    // becomes 6 and c becomes 4.
    int a = (wIn - 1) / 3, b = (wIn - a - 1) / 2, c = wIn - a - b - 1;
    if (square)
        while (b + 2 * a < fOut + 1) {
            ++a;
            --c;
        }
    // x2 gives its top bit to the folding and needs at least one more for the slope address, hence
    // the minimum of 2.
    OPMATH_REQUIRE(c >= 2, "c>=2", "fixed-point root: the output fraction is too wide for the bipartite tables");
    // The slices start at bit wIn - 2 because the integer bit of an x in [1, 2) is 1 and tells
    // nothing.
    Signal* x0 = range(x, wIn - 2, wIn - 1 - a, Unsigned(a), "x0");
    Signal* x1 = range(x, wIn - 2 - a, wIn - 1 - a - b, Unsigned(b), "x1");
    Signal* x2 = range(x, c - 1, 0, Unsigned(c), "x2");
    Signal* a0Addr = conc(x0, x1, "a0Addr");
    Signal* s = of(x2, c - 1, "x2Msb");
    Signal* x2Low = range(x2, c - 2, 0, Unsigned(c - 1), "x2Low");
    // The XOR folds x2 about the middle of its range, so two offsets at equal distance share one
    // slope entry. With c = 3, x2 = 011 and x2 = 100 both give the address 11; s remembers the
    // side.
    Signal* a1Addr = conc(x0, Xor(x2Low, CastSigned(s), mEn, "x2Xored"), "a1Addr");

    const BipartiteTables tables =
        bipartiteTables({square ? BipartiteFunction::SquareRoot : BipartiteFunction::ReciprocalSquareRoot, a, b, c,
                         wIn + 1, wIn + 1, square ? 10 * wIn : wIn + 1, square ? 10 * wIn : wIn + 6, false});
    if (square) std::printf("\nValues stored in the a1 table:\n");
    const std::vector<MPZ>& a0 = tables.values;
    const std::vector<MPZ>& a1 = tables.slopes;
    Signal* a0Out = table(a0Addr, a0, fxp(wIn + 2, wIn + 1), mEn, "a0Table", true);
    Signal* a1Out = table(a1Addr, a1, fxp(c + 2, wIn + 1), mEn, "a1Table", true);
    // The square root grows with x2, 1/sqrt falls: the correction is
    // negated (one's complement) on the side where it subtracts.
    Signal* negate = square ? inv(s, mEn, "x2MsbInv") : s;
    // The leading zero makes the correction non-negative before the XOR, so that inverting all
    // bits gives a true negative number. One's complement yields -v - 1, one unit of 2^-(wIn + 1)
    // too low, without needing another adder.
    Signal* extended = conc(zero(mModel, mBase), a1Out, "a1TableOutExt");
    Signal* correction = reinterpret(Xor(extended, CastSigned(negate), mEn, "a1TableOut_xored"),
                                     fxp(c + 3, wIn + 1, true), "a1TableOut_xored_rintrpr");
    return roundedOnto(add(a0Out, correction, mEn, "bipartiteSum"), mOutType, mEn, "bipartiteResult");
}

// --- "multipartite tables" on the whole range.

Signal* RootDatapath::piecewiseLinear(Signal* x, int smallBits, int a, int b, int c) const {
    // The top a + b bits of x choose a segment, which is approximated by a line through its
    // midpoint: value + slope * offset. Inputs that the lines cannot serve go to a direct table.
    // The slices assume a + b + c = wIn.
    const bool square = mRoot == Root::Square;
    OPMATH_REQUIRE(a >= 1 && b >= 1 && c >= 1, "a>=1 && b>=1 && c>=1",
                   "fixed-point root: the output fraction is too wide for the multipartite tables");
    const int slopeFraction = 2 * c + b + fOut - wIn;
    const int valueField = std::max(wIn, wOut) + 2;  // wIn + 2 unless the output is wider

    const mpfr_prec_t prec = 10 * wIn;
    MPFR d2(prec), t(prec), mid(prec), v(prec);
    // d2 is the distance from a segment's first input to the middle of its 2^c inputs, half a
    // segment less half an input step. For c = 3 the offsets run from 0 to 7 and d2 is 3.5 steps.
    setPow2(d2, -(a + b - iIn + 1));
    setPow2(t, -(a + b + c - iIn + 1));
    mpfr_sub(d2, d2, t, MPFR_RNDN);
    std::vector<MPZ> a0(std::size_t{1} << (a + b)), a1(a0.size());
    MPZ largestSlope;
    // The last segment whose value or slope the tables cannot hold although
    // its results may lie within the output.
    long lastLost = -1;
    for (long i = 0; i < (1L << a); ++i)
        for (long j = 0; j < (1L << b); ++j) {
            const auto n = static_cast<std::size_t>((i << b) + j);
            mpfr_set_si_2exp(mid, i, -(a - iIn), MPFR_RNDN);
            mpfr_set_si_2exp(t, j, -(a + b - iIn), MPFR_RNDN);
            mpfr_add(mid, mid, t, MPFR_RNDN);
            mpfr_add(mid, mid, d2, MPFR_RNDN);
            if (square)
                mpfr_sqrt(v, mid, MPFR_RNDN);
            else
                mpfr_rec_sqrt(v, mid, MPFR_RNDN);
            // Two bits more than the output fraction are kept for the sum. A value that outgrows
            // wOut + 2 bits is replaced by all ones, which the final rounding carries into
            // saturation.
            a0[n] = roundScaled(v, fOut + 2);
            const bool marked = static_cast<int>(simulation::bitsForValue(a0[n])) > wOut + 2;
            if (marked) a0[n] = allOnes(wOut + 2);
            if (square) {
                mpfr_rec_sqrt(v, mid, MPFR_RNDN);
            } else {
                // The slope of 1/sqrt x has the magnitude 1 / (2 x^(3/2)). The table holds it
                // unsigned, and the falling direction is handled by swapping the offset's operands
                // further down.
                mpfr_pow_ui(v, mid, 3, MPFR_RNDN);
                mpfr_rec_sqrt(v, v, MPFR_RNDN);
            }
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            a1[n] = roundScaled(v, slopeFraction);
            const bool slopeLost = static_cast<int>(simulation::bitsForValue(a1[n])) > wOut + 2;
            // A root's value grows beyond the output with x, where all ones
            // is right; 1/sqrt's falls, and its lost segments lie low.
            if (slopeLost || (marked && !square)) lastLost = static_cast<long>(n);
            // A zero slope keeps the all-ones value of a marked segment unchanged, and stops lost
            // slopes from widening the slope field through largestSlope.
            if (marked || slopeLost) mpz_set_ui(a1[n], 0);
            if (mpz_cmp(a1[n], largestSlope) > 0) largestSlope = a1[n];
        }
    const int k1 = mpz_sgn(largestSlope.value) > 0 ? static_cast<int>(simulation::bitsForValue(largestSlope)) : 0;
    // Every point overflowed: the output is all ones.
    if (k1 == 0) return cst(mOutType, SINT{-1}, "allOnesResult");
    // The direct table takes every input up to the last lost segment's.
    if (lastLost >= 0)
        smallBits = std::max(smallBits, static_cast<int>(simulation::bitsForValue(((lastLost + 1) << c) - 1)));
    std::printf("bitsForA2TableAddr=%d \n", smallBits);

    // The inputs below 2^smallBits from a direct table.
    const std::vector<MPZ> small = directEntries(smallBits, prec);
    Signal* smallOut = smallBits > 0 ? table(range(x, smallBits - 1, 0, Unsigned(smallBits), "a2Addr"), small, mOutType,
                                             mEn, "a2Table", true)
                                     : cst(mOutType, small[0], "a2Table");

    // The direct table now covers the whole input, and the branch test at the end would have no
    // bits left to look at.
    if (smallBits >= wIn) return smallOut;

    Signal* x0 = range(x, wIn - 1, wIn - a, Unsigned(a), "x0");
    Signal* x1 = range(x, wIn - a - 1, wIn - a - b, Unsigned(b), "x1");
    Signal* x2 = range(x, c - 1, 0, fxp(c, fIn), "x2");
    Signal* address = conc(x0, x1, "a0a1Addr");
    std::vector<MPZ> combined(a0.size());
    for (std::size_t n = 0; n < a0.size(); ++n) {
        // Value and slope share one table word, the slope above the value. A value has at most
        // wOut + 2 bits, never more than valueField, so it cannot run into the slope.
        mpz_mul_2exp(combined[n], a1[n], static_cast<mp_bitcnt_t>(valueField));
        mpz_add(combined[n], combined[n], a0[n]);
    }
    Signal* both = table(address, combined, Unsigned(k1 + valueField), mEn, "a0a1TableOut", true);
    Signal* slope = range(both, k1 + valueField - 1, valueField, fxp(k1, slopeFraction), "a1Field");
    Signal* value = range(both, valueField - 1, 0, fxp(valueField, fOut + 2), "a0Field");

    // Scaled by 2^(fIn + 1), d2 is the exact integer 2^c - 1, so this constant has no rounding
    // error; for c = 3 it is 7, meaning 3.5 input steps.
    mpfr_mul_2si(v, d2, fIn + 1, MPFR_RNDN);
    Signal* delta2 = cst(fxp(c + 1, fIn + 1), roundScaled(v, 0), "delta2");
    // For 1/sqrt the difference is taken the other way round, so the unsigned slope can be added
    // in both cases.
    Signal* offset = square ? sub(x2, delta2, mEn, "x2MinusDelta2") : sub(delta2, x2, mEn, "delta2MinusX2");
    // The third operand is half an output ulp, so cutting the sum to the output format later
    // rounds half up with no separate adder.
    Signal* sum =
        add({value, mult(slope, offset, mEn, "slopeTerm"), cst(fxp(1, fOut + 1), 1, "halfUlp")}, mEn, "a0a1Sum");
    // The bit of weight 2^iOut is set when the line or its rounding passes the output's top;
    // widened to all bits, it forces the candidate to all ones.
    Signal* overflow = rangeS(sum, fxp(1, -iOut), "a0a1SumOverflow", true);
    Signal* forced = Or(sum, CastSigned(overflow), mEn, "a0a1SumSaturated");
    Signal* candidate = rangeS(forced, mOutType, "pwlCandidate");
    // One set bit at or above smallBits means that the direct table does not cover this input.
    Signal* large = OrR(range(x, wIn - 1, smallBits, Unsigned(wIn - smallBits), "branchBits"), mEn, "notSmall");
    return mux(smallOut, candidate, large, mEn, "pwlResult");
}

// --- "table and multiplication".

Signal* RootDatapath::tableAndMultiplication(Signal* x) const {
    const bool square = mRoot == Root::Square;
    // k sets both the number of table entries, 2^k, and the split of x. With wIn = 16 it is 8 for
    // the square root or with the flag, and 7 otherwise.
    const int k = (square || mFlag) ? wIn / 2 : wIn / 2 - 1;
    Signal* x1 = range(x, wIn - 1, wIn - 1 - k, fxp(k + 1, k), "x1");
    Signal* xMp1 = of(x, wIn - 2 - k, "x_mp1");
    Signal* x2 = range(x, wIn - 3 - k, 0, Unsigned(wIn - k - 2), "x2");
    Signal* xMp1Inv = inv(xMp1, mEn, "x_mp1_inv");
    // sqrt: x' = (x + r + 2^-(k+1)) / 2; 1/sqrt: x'' = (3 r_mid - x) / 2,
    // r the table point and r_mid the middle of its interval.
    Signal* argument;
    if (square) {
        // No adder is needed. With b the bit x_mp1, the sum adds (b + 1) 2^-(k+2) to r, and the
        // two bits b, not b spell exactly that: 01 for b = 0 and 10 for b = 1. The remaining bits
        // move down one place, which is the halving.
        argument = conc(x1, xMp1, xMp1Inv, x2, "x_prime", fxp(wIn + 1, wIn));
    } else {
        Signal* parts = conc(x1, xMp1Inv, xMp1, inv(x2, mEn, "x2Inv"), "x_prime_parts", fxp(wIn + 1, wIn));
        // The inverted x2 is one unit short of its negative, so this added last bit completes the
        // two's complement.
        argument = rangeS(add(parts, cst(fxp(wIn + 1, wIn), 1, "x_prime_lsb"), mEn, "x_prime_add"), fxp(wIn + 1, wIn),
                          "x_prime_add_short");
    }
    const int scale = mFlag ? wIn : wIn + 1;
    const mpfr_prec_t prec = 10 * wIn;
    std::vector<MPZ> entries(std::size_t{1} << k);
    MPFR r(prec), term(prec), sum(prec), p(prec);
    for (long i = 0; i < (1L << k); ++i) {
        mpfr_set_si_2exp(r, i, -k, MPFR_RNDN);
        mpfr_add_ui(r, r, 1, MPFR_RNDN);
        // r^-e0 - c1 r^-(e0+1) 2^-(k+2) + c2 r^-(e0+2) 2^-(2k+6), the powers
        // in halves: e0 = 1/2 (sqrt) or 3/2 (1/sqrt).
        const int e0 = square ? 1 : 3;
        const unsigned long c1 = square ? 1 : 3, c2 = square ? 7 : 33;
        // Leaves r^(-halves/2) in p, overwriting the previous power, so each result must be used
        // before the next call.
        const auto power = [&](int halves) {
            mpfr_pow_ui(p, r, static_cast<unsigned long>(halves), MPFR_RNDN);
            mpfr_rec_sqrt(p, p, MPFR_RNDN);
        };
        power(e0);
        mpfr_set(sum, p, MPFR_RNDN);
        power(e0 + 2);
        mpfr_mul_ui(term, p, c1, MPFR_RNDN);
        mpfr_div_2ui(term, term, static_cast<unsigned long>(k + 2), MPFR_RNDN);
        mpfr_sub(sum, sum, term, MPFR_RNDN);
        power(e0 + 4);
        mpfr_mul_ui(term, p, c2, MPFR_RNDN);
        mpfr_div_2ui(term, term, static_cast<unsigned long>(2 * k + 6), MPFR_RNDN);
        mpfr_add(sum, sum, term, MPFR_RNDN);
        entries[static_cast<std::size_t>(i)] = roundScaled(sum, scale);
    }
    // The address leaves out the top bit of x1, the integer bit, which is 1 for x in [1, 2).
    Signal* C = table(range(x1, k - 1, 0, Unsigned(k), "cPrimeAddr"), entries, fxp(scale + 1, scale), mEn,
                      "cPrimeTableOut", true);
    Signal* product = mult(argument, C, mEn, "xPrimeTimesC");
    const int P = product->width();
    // Both factors have an integer bit, so the product has two. It stays below 2, hence its top
    // bit can be dropped; the rest is truncated here and rounded in denormalise.
    if (!mFlag) return range(product, P - 2, P - 2 - (wIn + 1), fxp(wIn + 2, wIn + 1), "tableMultResult");
    return roundedOnto(product, mOutType, mEn, "tableMultResult");
}

// --- "taylor".

Signal* RootDatapath::taylor(Signal* x) const {
    const bool square = mRoot == Root::Square;
    const int W = iIn + fIn;
    // The seed takes about a quarter of the input bits, so three series terms are enough; W = 16
    // gives k = 5 and tables of 32 entries.
    const int k = (W + 7) / 4;
    Signal* address = range(x, wIn - 2, wIn - 1 - k, Unsigned(k), "xHatAddr");
    const mpfr_prec_t prec = 10 * W;
    std::vector<MPZ> xHat(std::size_t{1} << k), mEntries(xHat.size());
    MPFR r(prec), v(prec);
    for (long i = 0; i < (1L << k); ++i) {
        // x^ = floor(2^(k+1) / r) 2^-(k+1) <= 1/r, r = 1 + i 2^-k.
        mpfr_set_si_2exp(r, i, -k, MPFR_RNDN);
        mpfr_add_ui(r, r, 1, MPFR_RNDN);
        mpfr_ui_div(v, 1, r, MPFR_RNDN);
        const auto n = static_cast<std::size_t>(i);
        xHat[n] = floorScaled(v, k + 1);
        // The second table is computed from the rounded x^ and not from 1/r. With x x^ = 1 + a,
        // the root is then exactly (1 + a)^(+-1/2) times this entry, so the rounding of x^ costs
        // no accuracy. The two tables must be changed together.
        mpfr_set_z_2exp(v, xHat[n], -(k + 1), MPFR_RNDN);
        if (square)
            mpfr_rec_sqrt(v, v, MPFR_RNDN);
        else
            mpfr_sqrt(v, v, MPFR_RNDN);
        mEntries[n] = roundScaled(v, 4 * k);
    }
    // The entry for r = 1 is 2^(k+1), which is why the word needs k + 2 bits.
    Signal* xHatOut = table(address, xHat, fxp(k + 2, k + 1), mEn, "xHatTableOut", true);
    Signal* mOutSig = table(address, mEntries, fxp(4 * k + 1, 4 * k), mEn, "mTableOut", true);
    // a = x x^ - 1, small: |a| < 2^-k.
    Signal* y = mult(x, xHatOut, mEn, "xTimesXHat");
    Signal* a = rangeS(sub(y, one(mModel, mBase), mEn, "xTimesXHatMinusOne"), fxp(4 * k + 1, 4 * k, true), "a");
    Signal* unit = one(mModel, mBase);
    if (square) {
        // (1 + a)^(1/2) = 1 + a/2 - a^2/8 + a^3/16, a^2 from the top of a.
        Signal* a2 = range(a, 3 * k, 2 * k, fxp(k + 1, 2 * k, true), "a2");
        // a is split as a2 + a3, with the sign in a2 and a3 unsigned. Bits above 3k repeat the
        // sign because a is small, and bits below k are too light to matter in the higher terms.
        Signal* a3 = range(a, 2 * k - 1, k, fxp(k, 3 * k), "a3");
        Signal* a2Sq = mult(a2, a2, mEn, "a2Sq");
        Signal* s = bottomRangeS(topRangeS(a2Sq, k + 2, "a2SqTop"), k + 1, "a2SqCut");
        Signal* plus =
            add({unit, mul2si(a, -1, "aHalf"), mul2si(mult(a2, s, mEn, "a2Cube"), -4, "a2CubeO16")}, mEn, "taylorPlus");
        // a^2 is taken as a2^2 + 2 a2 a3, leaving out a3^2, so a^2/8 becomes a2^2/8 + a2 a3/4.
        Signal* minus =
            add(mul2si(a2Sq, -3, "a2SqO8"), mul2si(mult(a2, a3, mEn, "a2a3"), -2, "a2a3O4"), mEn, "taylorMinus");
        Signal* B = rangeS(sub(plus, minus, mEn, "taylorSeries"), fxp(4 * k, 4 * k - 1), "taylorB");
        Signal* product = mult(B, mOutSig, mEn, "taylorProduct");
        if (mFlag) return roundedOnto(product, mOutType, mEn, "taylorOut");
        return rangeS(product, fxp(W + 1, W), "taylorResult");
    }
    // (1 + a)^(-1/2) = 1 - a/2 + 3a^2/8 - 5a^3/16, on integers a2 (the top of
    // a) and a3 (the part below, scaled up) read at the weights they need.
    Signal* a2 = range(a, 3 * k, 2 * k, Signed(k + 1), "a2");
    // Read with k - 1 fraction bits, a3 counts double against a2, so that a2 (a2 + a3) below is
    // a2^2 plus twice the cross product, close to a^2 from a single multiplier.
    Signal* a3 = range(a, 2 * k - 1, k, fxp(k, k - 1), "a3");
    Signal* q = mult(a2, add(a2, a3, mEn, "a2PlusA3"), mEn, "q");
    const int qw = q->width(), qf = q->fxp()->fraction();
    // 3/8 is built as 1/8 + 1/4 by reading the same bits at two weights. The 4k in the fractions
    // restores the scale that was lost when a2 was read as an integer.
    Signal* term2 = add(reinterpret(q, fxp(qw, qf + 4 * k + 3, true), "qO8"),
                        reinterpret(q, fxp(qw, qf + 4 * k + 2, true), "qO4"), mEn, "term2");
    Signal* qTop = reinterpret(range(q, qw - 2, qw - k - 3), Signed(k + 2), "qTop");
    Signal* c3 = mult(a2, qTop, mEn, "c3");
    const int cw = c3->width();
    // 5/16 is 1/16 + 1/4 in the same way; c3 stands for a^3 at 5k fraction bits.
    Signal* term3 = add(reinterpret(c3, fxp(cw, 5 * k + 4, true), "c3O16"),
                        reinterpret(c3, fxp(cw, 5 * k + 2, true), "c3O4"), mEn, "term3");
    Signal* series = sub(add(unit, term2, mEn, "taylorPlus"), add(mul2si(a, -1, "aHalf"), term3, mEn, "taylorMinus"),
                         mEn, "taylorSeries");
    Signal* B1 = rangeS(series, fxp(4 * k + 1, 4 * k), "taylorB1");
    // Adding one unit before the last bit is cut off rounds the series half up.
    Signal* B = rangeS(add(B1, cst(fxp(1, 4 * k), 1, "taylorBLsb"), mEn, "taylorB2"), fxp(4 * k, 4 * k - 1), "taylorB");
    // Uses M B = M + M (B - 1). B - 1 is small, so its upper bits are copies of the sign and 3k +
    // 1 bits hold it, which gives a narrower multiplier than the full product.
    Signal* bHat = bottomRangeS(sub(B, unit, mEn, "taylorBMinusOne"), 3 * k + 1, "taylorBHat");
    Signal* mTop = topRangeS(mOutSig, 3 * k + 2, "mTableTop");
    Signal* correction = topRangeS(mult(bHat, mTop, mEn, "bHatTimesM"), 4 * k + 1, "bHatTimesMTop");
    return roundedOnto(add(mOutSig, correction, mEn, "resultFull"), mOutType, mEn, "taylorOut");
}

// --- "halley".

Signal* RootDatapath::halley(Signal* x) const {
    const bool square = mRoot == Root::Square;
    const int W = iIn + fIn;
    // The correction is cubic, so a seed with a third of the bits is enough; W = 16 gives k = 6.
    const int k = (W + 2) / 3;
    Signal* address = range(x, wIn - 2, wIn - 1 - k, Unsigned(k), "x0Addr");
    std::vector<MPZ> seed(std::size_t{1} << k), seedSq(seed.size());
    MPFR v(10 * W);
    for (long i = 0; i < (1L << k); ++i) {
        mpfr_set_si_2exp(v, i, -k, MPFR_RNDN);
        mpfr_add_ui(v, v, 1, MPFR_RNDN);
        mpfr_rec_sqrt(v, v, MPFR_RNDN);
        const auto n = static_cast<std::size_t>(i);
        seed[n] = roundScaled(v, k);
        // The square is that of the rounded seed, exact in 2k bits. The square of the unrounded
        // root would not match y0, and the residual below would correct the wrong error.
        mpz_mul(seedSq[n], seed[n], seed[n]);
    }
    Signal* y0 = table(address, seed, fxp(k + 1, k), mEn, "x0TableOut", true);
    Signal* y0Sq = table(address, seedSq, fxp(2 * k + 1, 2 * k), mEn, "x0SqrTableOut", true);
    Signal* q = topRangeS(mult(x, y0Sq, mEn, "xTimesY0Sq"), wIn + 3, "q");
    // h1 = 1 - x y0^2 measures the seed's error. It is near zero, so its upper bits only repeat
    // the sign and are removed.
    Signal* h1 =
        bottomRangeS(sub(constant(mModel, fxp(1, 0), 1, "one", mBase), q, mEn, "oneMinusQ"), wIn - k + 3, "h1");
    Signal* s = topRangeS(mult(h1, h1, mEn, "h1Sq"), wIn - 2 * k + 3, "h1SqTop");
    // Builds 4h + 3h^2, so y0/8 times it is y0 (h/2 + 3h^2/8). With x = 1.25 and y0 = 0.875, h is
    // 0.04297 and y1 comes to 0.89440 before any cuts, against 0.89443 for 1/sqrt x.
    Signal* term1 =
        topRangeS(add({mul2si(h1, 2, "h1Times4"), mul2si(s, 1, "sTimes2"), s}, mEn, "term1Full"), h1->width(), "term1");
    Signal* y1 = add(y0, mult(mul2si(y0, -3, "y0O8"), term1, mEn, "halleyCorrection"), mEn, "y1");
    if (!square) return roundedOnto(y1, mOutType, mEn, "halleyResult");
    // sqrt x is x times 1/sqrt x, so both kinds of root share the whole iteration above.
    Signal* root = mult(y1, x, mEn, "halleyRoot");
    if (!mFlag) return rangeS(root, fxp(wOut + 2, wOut + 1), "halleyResult", true);
    return roundedOnto(root, mOutType, mEn, "halleyResult");
}

// --- "multipartite tables + newton-rapshon".

Signal* RootDatapath::newtonRaphsonStep(Signal* x, int W) const {
    const int n = W / 2;
    // The seed sees the top n + 1 fraction bits of x, split into a + b + c. W = 16 gives n = 8 and
    // three parts of 3 bits.
    const int a = (n + 3) / 3, b = (n - a + 2) / 2, c = n - b - a + 1;
    OPMATH_REQUIRE(c >= 2, "c>=2", "fixed-point root: the input is too narrow for the Newton-Raphson seed");
    Signal* x0 = rangeS(x, fxp(a, a), "x0");
    Signal* x1 = rangeS(x, fxp(b, a + b), "x1");
    Signal* x2 = rangeS(x, fxp(c, n + 1), "x2");
    // The two fields have no bit weight in common, so this addition joins them without a carry.
    Signal* a0Addr = add(x0, x1, mEn, "a0Addr");
    Signal* s = msbU(x2, "x2Msb");
    Signal* x2Folded = bottomRangeS(Xor(x2, CastSigned(s), mEn, "x2Xored"), c - 1, "x2Folded");
    Signal* a1Addr = conc(x0, x2Folded, "a1Addr");

    const BipartiteTables tables = bipartiteTables(
        {BipartiteFunction::ReciprocalSquareRoot, a, b, c, n + 3, n + 3, 10 * W + 1, 10 * W + 1, false});
    const std::vector<MPZ>& a0 = tables.values;
    const std::vector<MPZ>& a1 = tables.slopes;
    Signal* a0Out = table(a0Addr, a0, fxp(n + 4, n + 3), mEn, "a0Table", true);
    Signal* a1Out = table(a1Addr, a1, fxp(c + 2, n + 3), mEn, "a1Table", true);
    Signal* extended = conc(zero(mModel, mBase), a1Out, "a1TableOutExt");
    // 1/sqrt falls as x2 grows, so the upper half of the range, s = 1, takes the inverted
    // correction.
    Signal* correction =
        reinterpret(Xor(extended, CastSigned(s), mEn, "a1TableOut_xored"), fxp(c + 3, n + 3, true), "a1Correction");
    Signal* y0 = rangeS(add(a0Out, correction, mEn, "initApproxFull"), fxp(n + 4, n + 3), "initApprox", true);
    // y1 = y0 (3 - x y0^2) / 2.
    Signal* y0Sq = rangeS(mult(y0, y0, mEn, "y0SqFull"), fxp(2 * n + 7, 2 * n + 6), "y0Sq", true);
    Signal* q = rangeS(mult(x, y0Sq, mEn, "xTimesY0SqFull"), fxp(W + 2, W + 1), "xTimesY0Sq");
    // Forms 1.5 - q/2, the step's factor with the halving already included. With x = 1.25 and y0 =
    // 0.875, q is 0.95703, the factor 1.02148 and y1 0.89380.
    Signal* f = rangeS(sub(cst(fxp(2, 1), 3, "threeHalves"), mul2si(q, -1, "qHalf"), mEn, "nrFactorFull"),
                       fxp(W + 3, W + 2), "nrFactor", true);
    return mult(y0, f, mEn, "y1");
}

Signal* RootDatapath::newtonRaphson(Signal* x) const {
    const int W = iIn + fIn;
    Signal* y1 = newtonRaphsonStep(x, W);
    if (mRoot == Root::Reciprocal)
        return mFlag ? roundedOnto(y1, mOutType, mEn, "nrResult") : rangeS(y1, fxp(W + 2, W + 1), "nrResult", true);
    // Without the flag one more fraction bit is kept, since the result still has to be
    // denormalised and rounded; with it, the result is rounded onto the output format right here.
    const int keep = mFlag ? W : W + 1;
    Signal* y1Cut = rangeS(y1, fxp(keep + 1, keep), "y1Cut", true);
    Signal* root = rangeS(mult(y1Cut, x, mEn, "nrRootFull"), fxp(keep + 1, keep), "nrRoot", true);
    if (!mFlag) return root;
    return roundedOnto(root, mOutType, mEn, "nrResult");
}

}  // namespace fixed
}  // namespace opmath
