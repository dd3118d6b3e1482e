// The hard floating-point exponential datapath.
#include "explog/exp_hardfp.h"

#include <string>
#include <vector>

#include <unitcore/model.h>
#include <unitcore/numeric.h>

#include "explog/exp_reduction.h"

namespace opmath {
namespace explog {

namespace {

constexpr int kWE = 8, kWF = 23;

const FloatingPoint* single() { return FloatingPoint::get(kWE, kWF); }

// A constant from the string of its bits, most significant first.
Signal* bitsConstant(const Operand& s, const Type* type, const char* bits, const char* name) {
    return constant(s.model, type, std::stoll(bits, nullptr, 2), name, s.base);
}

// The single-precision pattern of v rounded to nearest.
simulation::MPZ singlePattern(mpfr_srcptr v) {
    simulation::MPFR rounded(kWF + 1);
    mpfr_set(rounded, v, MPFR_RNDN);
    return unitcore::packFloatingPointToMPZ(rounded, kWE, kWF, false, false);
}

// k ln 2 for k = i (i <= 127) and i - 256 (above) at index i, in two
// parts: the high one rounded to single, the low one the rest, rounded.
std::pair<std::vector<simulation::MPZ>, std::vector<simulation::MPZ>> kLn2Tables() {
    std::vector<simulation::MPZ> high, low;
    simulation::MPFR ln2(64), product(128), rest(128), h(kWF + 1);
    mpfr_const_log2(ln2, MPFR_RNDN);
    for (long i = 0; i < 256; ++i) {
        mpfr_mul_si(product, ln2, i <= 127 ? i : i - 256, MPFR_RNDN);
        mpfr_set(h, product, MPFR_RNDN);
        mpfr_sub(rest, product, h, MPFR_RNDN);
        high.push_back(singlePattern(h));
        low.push_back(singlePattern(rest));
    }
    return {high, low};
}

// e^(j/256) at index j and e^(-j/256) at 256 + j.
std::vector<simulation::MPZ> expOfGrid() {
    std::vector<simulation::MPZ> entries;
    simulation::MPFR point(32), value(100);
    for (long sign : {1L, -1L})
        for (long j = 0; j < 256; ++j) {
            mpfr_set_si_2exp(point, sign * j, -8, MPFR_RNDN);
            mpfr_exp(value, point, MPFR_RNDN);
            entries.push_back(singlePattern(value));
        }
    return entries;
}

// x beyond the finite results: above "maxInput" and below -"minInput".
struct InputRange {
    Signal* overflow;
    Signal* underflow;
};

InputRange inputRange(const Operand& s) {
    Signal* en = s.en;
    Signal* expFracX = conc(s.expX, s.fracX, "expFracX");
    Signal* maxInput = bitsConstant(s, Unsigned(31), "1000010101100010111001000010111", "maxInput");
    Signal* minInput = bitsConstant(s, Unsigned(31), "1000010101100000000111100110011", "minInput");
    Signal* aboveMax = compareGT(expFracX, maxInput, en, "expMaxInput");
    Signal* aboveMin = compareGT(expFracX, minInput, en, "expMinInput");
    return {And(inv(s.signX, en), aboveMax, en, "inputOveflow"), And(s.signX, aboveMin, en, "inputUndeflow")};
}

// round(x / ln 2) estimated from floor(4 |x|) (0 for |x| < 1/2), plus one
// half, with its integer bits: k as 8 bits (k = 128 wraps to -128, the
// condition "maxExpCond" tells it) and as 9. The estimate is short of
// |x| / ln 2 by less than 1/2 (a quarter of x and an eighth of the
// product), so |y| stays below 0.69 and A below 1, where the table of e^A
// reaches; from floor(2 |x|) it could fall a whole unit short, leaving a y
// beyond -1 that the table cannot serve.
struct Estimate {
    Signal* k8;
    Signal* k9;
    Signal* maxExpCond;
};

Estimate estimateK(const Operand& s) {
    Signal* en = s.en;
    constexpr int kBits = 9;  // significand bits read, the leading one included
    Signal* xFxpLow = range(s.fracX, kWF - 1, kWF - (kBits - 1), Unsigned(kBits - 1), "xFxpLow");
    Signal* oXLow = conc(one(s.model, s.base), xFxpLow, "oXLow");
    // 1.f 2^(kBits - 1) shifted right by 6 - e: floor(4 |x|) for
    // 1/2 <= |x| < 128, shifts of 8 or more (and negative ones, which the
    // input range catches) giving 0.
    Signal* shiftVal = sub(s.cst(kWE, s.bias + 6, "cstBiasPCstShift"), s.expX, en, "shiftVal");
    Signal* shiftValPos = range(shiftVal, 2, 0, Unsigned(3), "shiftValPos");
    Signal* expUdfRange = range(shiftVal, 7, 3, Unsigned(5), "expUdfRange");
    Signal* shiftUdf = OrR(expUdfRange, en, "shiftUdf");
    Signal* fxpXRed = rightShiftNoSticky(oXLow, shiftValPos, 7, en, "fxpXRed");
    Signal* zCstFxpX = constant(s.model, fxpXRed->type(), 0, "zCstFxpX", s.base);
    Signal* fxpXRedForCstMult = mux(fxpXRed, zCstFxpX, shiftUdf, en, "fxpXRedForCstMult");

    // floor(4 |x|) / ln 2 with one fraction bit, read as a quarter of it:
    // three fraction bits.
    simulation::MPFR ln2(100), c(100);
    mpfr_const_log2(ln2, MPFR_RNDN);
    mpfr_ui_div(c, 1, ln2, MPFR_RNDN);
    Signal* eP = fxpCstMult(fxpXRedForCstMult, c, kBits + 2, en, "eP", 0, -1);
    Signal* zEp = conc(zero(s.model, s.base), eP, "zEp");
    Signal* ePOC = Xor(zEp, CastSigned(s.signX), en, "ePOC");
    const int fractionBits = eP->fxp()->fraction() + 2;
    Signal* ePOCR = reinterpret(ePOC, FixedPoint::get(ePOC->width(), fractionBits, true), "ePOCR");
    // 1/2 plus, for a negative x, the unit that completes the negation.
    Signal* rnd2C =
        conc(one(s.model, s.base), s.cst(fractionBits - 2, 0, "cstZeroRnd"), CastUnsigned(s.signX), "Rnd2C");
    Signal* add2ndop = reinterpret(rnd2C, Fraction(fractionBits), "add2ndop");
    Signal* eP2CWRnd = add(ePOCR, add2ndop, en, "eP2CWRnd");

    Signal* k8 = rangeS(eP2CWRnd, Signed(kWE), "expTmp", false);
    Signal* bit8 = rangeS(eP2CWRnd, FixedPoint::get(1, -7, true), "bit8", true);
    Signal* bit7 = rangeS(eP2CWRnd, FixedPoint::get(1, -8, true), "bit7", true);
    Signal* maxExpCond = And(bit8, inv(bit7, en), en, "maxExpCond");
    return {k8, rangeS(eP2CWRnd, Signed(kWE + 1), "kWide", false), maxExpCond};
}

// y = x - k ln 2 in two subtractions.
Signal* reduce(const Operand& s, const Estimate& k) {
    Signal* en = s.en;
    const auto [highs, lows] = kLn2Tables();
    Signal* kPPreZHigh = table(k.k8, highs, single(), en, "kPPreZHigh", true);
    Signal* kPPreZLow = table(k.k8, lows, single(), en, "kPPreZLow", true);
    Signal* cste128h = bitsConstant(s, single(), "01000010101100010111001000010111", "cste128h");
    Signal* cste128l = bitsConstant(s, single(), "00110110111101111101000111001111", "cste128l");
    Signal* kPZHigh = mux(kPPreZHigh, cste128h, k.maxExpCond, en, "kPZHigh");
    Signal* kPZLow = mux(kPPreZLow, cste128l, k.maxExpCond, en, "kPZLow");
    Signal* yP0 = fpSub(s.x, kPZHigh, en, "yP0", true);
    return fpSub(yP0, kPZLow, en, "yP", true);
}

// e^y = e^A e^B, A = y truncated to a multiple of 2^-8 (0 below 2^-7).
Signal* expOfReduced(const Operand& s, Signal* yP) {
    Signal* en = s.en;
    Signal* fracYP = range(yP, kWF - 1, 0, Unsigned(kWF), "fracYP");
    Signal* expYP = range(yP, kWE + kWF - 1, kWF, Unsigned(kWE), "expYP");
    Signal* signYP = of(yP, kWE + kWF, "signYP");
    Signal* expYPBottom = range(expYP, 2, 0, Unsigned(3), "expYPBottom");
    Signal* fracYPTop = range(fracYP, kWF - 1, kWF - 7, Unsigned(7), "fracYPTop");

    // The table of e^A, its address floor(|y| 256) with the sign on top.
    Signal* fxpAPreAlign = conc(one(s.model, s.base), fracYPTop, "fxpAPreAlign");
    Signal* shiftValFxpA = sub(s.cst(kWE, s.bias - 1, "cstBiasM1"), expYP, en, "shiftValFxpA");
    Signal* shiftValFxpAR = range(shiftValFxpA, 3, 0, Unsigned(4), "shiftValFxpAR");
    Signal* fxpA = rightShiftNoSticky(fxpAPreAlign, shiftValFxpAR, 8, en, "fxpA");
    Signal* addrEATable = conc(signYP, fxpA, "addrEATable");
    Signal* eA = table(addrEATable, expOfGrid(), single(), en, "eA", true);
    Signal* udfA = compareLTE(expYP, constant(s.model, Signed(kWE), 119, "cstUdfA", s.base), en, "udfA");
    Signal* oneFP = bitsConstant(s, single(), "00111111100000000000000000000000", "oneFP");
    Signal* eAPostUdfA = mux(eA, oneFP, udfA, en, "eAPostUdfA");

    // A itself: the fraction bits of weight 2^-8 and above.
    Signal* maskAFP = table(expYPBottom, {64, 96, 112, 120, 124, 126, 127, 0}, Unsigned(7), en, "maskAFP", true);
    Signal* fracYPTopPostMask = And(fracYPTop, maskAFP, en, "fracYPTopPostMask");
    Signal* fracAFull = conc(fracYPTopPostMask, s.cst(16, 0, "cst16z"), "fracAFull");
    Signal* newExpA = mux(expYP, s.cst(kWE, 0, "cstZeroWE"), udfA, en, "newExpA");
    Signal* a = conc(signYP, newExpA, fracAFull, "a", single());
    Signal* b = fpSub(yP, a, en, "b", true);

    // e^B = 1 + B (1 + B/2).
    Signal* cstHalfFP = bitsConstant(s, single(), "00111111000000000000000000000000", "cstHalfFP");
    Signal* oPBo2 = fpMultAdd(b, cstHalfFP, oneFP, en, "oPBo2", true, false);
    Signal* eB = fpMultAdd(b, oPBo2, oneFP, en, "eB", true, false);
    return fpMul(eAPostUdfA, eB, en, "eY", false);
}

}  // namespace

HardResult hardExponential(const Operand& s) {
    Signal* en = s.en;
    const InputRange limits = inputRange(s);
    const Estimate k = estimateK(s);
    Signal* eY = expOfReduced(s, reduce(s, k));

    // The exponent of e^y (125 to 128) from its two low bits, plus k.
    Signal* expEY = range(eY, kWE + kWF - 1, kWF, Unsigned(kWE), "expEY");
    Signal* lowerBitOfeY = range(expEY, 1, 0, Unsigned(2), "lowerBitOfeY");
    Signal* expUpdateVal =
        mux(s.cst(kWE, s.bias + 1, "biasP1"), s.cst(kWE, s.bias - 2, "biasM2"), s.cst(kWE, s.bias - 1, "biasM1"),
            s.cst(kWE, s.bias, "cstBias"), lowerBitOfeY, en, "expUpdateVal");
    // k + exponent(e^y) with k = 128 counted as such: a biased exponent of
    // 0 or less is below the normal range, one of 255 or more beyond it.
    Signal* updatedExponent = add(k.k9, expUpdateVal, en, "updatedExponent");
    Signal* expR = range(updatedExponent, kWE - 1, 0, Unsigned(kWE), "expR");
    Signal* udf = compareLTE(updatedExponent, zero(s.model, s.base), en, "expUdf");
    Signal* ovf = compareGTE(updatedExponent, s.cst(kWE, 255, "expWEOutAllO"), en, "expOvf");
    Signal* beyond = Or(limits.overflow, limits.underflow, en, "inputOutOfRange");
    Signal* code = exponentialClass(s, beyond, udf, ovf);
    return {code, {expR, range(eY, kWF - 1, 0, Unsigned(kWF), "fracEY")}};
}

}  // namespace explog
}  // namespace opmath
