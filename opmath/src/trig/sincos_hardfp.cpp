// The hard floating-point sine and cosine datapath.
#include "trig/sincos_hardfp.h"

#include <cstring>

#include <unitcore/model.h>

#include "opmath/framework/builder_fp.h"

namespace opmath {
namespace sincos {

namespace {

// Builds the sine and cosine from single-precision floating-point operations instead of a
// fixed-point datapath. A multiple of pi/2, held as a high and a low part, has |x| subtracted from
// it to give r. sineOfReduced then splits |r| into a grid point a and a small rest b, and forms
// sin(a) cos(b) + cos(a) sin(b) from two tables and short Taylor series. It sees only |r|, so
// hardSine and hardCosine work out the final sign themselves. |r| must stay below 2 without memory
// blocks and below 8 with them, the reach of the tables.
constexpr int kWE = 8, kWF = 23;
constexpr long kBias = 127;

const FloatingPoint* single() { return FloatingPoint::get(kWE, kWF); }

// A single-precision constant from its 32-bit pattern (sign, exponent,
// fraction).
Signal* floatConstant(const Start& s, const char* bits, const std::string& name) {
    return constant(s.model, single(), std::stoll(bits, nullptr, 2), name, s.base);
}

// The pattern of v, exact at single precision.
SINT floatPattern(mpfr_srcptr v) {
    // A value held at 24 bits of precision converts without a second rounding. Its bits are copied
    // through an unsigned type so that a negative cosine is not sign-extended into the table word.
    const float f = mpfr_get_flt(v, MPFR_RNDN);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return static_cast<SINT>(bits);
}

// The sine and cosine of the grid points j 2^-6, rounded to nearest.
std::pair<std::vector<SINT>, std::vector<SINT>> gridTables(int entries) {
    std::vector<SINT> sines, cosines;
    // The 32-bit point holds j / 64 exactly, and the 24-bit value makes MPFR round straight to
    // single precision, so each entry is rounded once.
    simulation::MPFR point(32), value(kWF + 1);
    for (int j = 0; j < entries; ++j) {
        mpfr_set_ui_2exp(point, static_cast<unsigned long>(j), -6, MPFR_RNDN);
        mpfr_sin(value, point, MPFR_RNDN);
        sines.push_back(floatPattern(value));
        mpfr_cos(value, point, MPFR_RNDN);
        cosines.push_back(floatPattern(value));
    }
    return {sines, cosines};
}

// r = high - |x| + low: the reduced argument before its sign is decided.
Signal* subtractConstant(const Start& s, Signal* ux, Signal* high, Signal* low) {
    // |x| is subtracted from the high part first because that difference is exact when the two are
    // within a factor of two of each other, as they are near a zero of the result. The low part
    // then restores the bits of the constant that high lacks. Adding low to high first would lose
    // it in the rounding.
    Signal* step1Diff = fpSub(high, ux, s.en, "step1Diff", true);
    return fpAdd(step1Diff, low, s.en, "step2Sum", true);
}

// sin(|r|) of the reduced argument r: the grid point and the remainder,
// the tables and the Taylor terms.
Signal* sineOfReduced(const Start& s, Signal* rrx, bool memoryBlocks) {
    CModel* model = s.model;
    Signal* en = s.en;
    const int m = memoryBlocks ? 8 : 6;
    Signal* fracRRX = range(rrx, kWF - 1, 0, Fraction(kWF), "fracRRX");
    Signal* expRRX = range(rrx, kWE + kWF - 1, kWF, Unsigned(kWE), "expRRX");
    Signal* uRRX = fpAbs(rrx, en, "uRRX");
    Signal* oFracRRX = addLeadingOne(fracRRX, "oFracRRX");

    // a: |r| cut to the grid, the fraction bits of weight >= 2^-6 kept by a
    // mask chosen with the exponent; 0 below 2^-6.
    Signal* fracTop = range(fracRRX, kWF - 1, kWF - m, Unsigned(m), "fracATopBitsPreMask");
    const int maskAddressBits = static_cast<int>(simulation::bitsForValue(m));
    Signal* maskAddress = range(expRRX, maskAddressBits - 1, 0, Unsigned(maskAddressBits), "aMaskTabAddr");
    // The address is the low bits of the exponent, so the entries are in wrapped order. With m =
    // 6, exponent 127 has address 7 and keeps all six bits (63), while 126 has address 6 and keeps
    // five (62), since its bits weigh half as much. With m = 8, exponents 128 and 129 wrap to
    // addresses 0 and 1.
    const std::vector<SINT> masks =
        memoryBlocks ? std::vector<SINT>{254, 255, 0, 0, 0, 0, 0, 0, 0, 0, 128, 192, 224, 240, 248, 252}
                     : std::vector<SINT>{0, 0, 32, 48, 56, 60, 62, 63};
    Signal* mask = table(maskAddress, masks, Unsigned(m), en, "aMaksTabDataOut");
    // Exponents up to 120 mean |r| < 2^-6, where the grid point is 0. The flush is needed because
    // small exponents share mask addresses with large ones: 119 would also pick entry 7.
    Signal* flushA = compareLTE(expRRX, constant(model, Unsigned(kWE), kBias - 7, "cstFlushValueForAExp", s.base), en,
                                "flushAExpToZero");
    // A flushed a has no fraction either: a subnormal pattern would be a
    // non-zero a where subnormals are supported.
    Signal* keep = And(mask, CastSigned(inv(flushA, en)), en, "aMaskPostFlush");
    Signal* fracATop = And(fracTop, keep, en, "fracATop6BitsPostMask");
    Signal* fracA = conc(fracATop, constant(model, Unsigned(kWF - m), 0, "zeroPadding", s.base), "fracA");
    Signal* expA = mux(expRRX, constant(model, Unsigned(kWE), 0, "cstZeroWE", s.base), flushA, en, "expA");
    Signal* a = conc(zero(model, s.base), expA, fracA, "a", single());
    // a consists of leading bits of |r|, so this difference is exact and lies in [0, 2^-6). The
    // later steps rely on b not being negative.
    Signal* b = fpSub(uRRX, a, en, "b", true);

    // j = floor(|r| 64), 0 below 2^-6.
    Signal* topBits = range(oFracRRX, kWF, kWF - m, Unsigned(m + 1), "topBitsAFxpPreAlign");
    Signal* topExponent = constant(model, Unsigned(kWE), memoryBlocks ? kBias + 2 : kBias,
                                   memoryBlocks ? "cstBiasWEp2" : "cstBiasWE", s.base);
    // The shift lines the significand up with units of 1/64. For |r| = 1.4 the seven top bits are
    // 89 and the shift is 0, so j = 89. For |r| = 0.7 they are again 89, but the exponent is one
    // lower and j = 44, with a = 0.6875 and b = 0.0125.
    Signal* shiftExt = sub(topExponent, expRRX, en, "shiftValueAFxpExtended");
    const int shiftBits = static_cast<int>(simulation::bitsForValue(m + 1));
    Signal* shift = range(shiftExt, shiftBits - 1, 0, Unsigned(shiftBits), "shiftValueA");
    // The one-bit flush flag is sign-extended, so a flushed a sets every bit of the shift. That
    // moves all of topBits out and selects entry 0, whatever the cut difference held.
    Signal* shiftPostUdf = Or(shift, CastSigned(flushA), en, "shiftValueAPostUdf");
    Signal* j = rightShiftNoSticky(topBits, CastUnsigned(shiftPostUdf), m + 1, en, "fxpABits");
    const auto [sines, cosines] = gridTables(memoryBlocks ? 512 : 128);
    Signal* sinA = table(j, sines, single(), en, "sinA", true);
    Signal* cosA = table(j, cosines, single(), en, "cosA", true);

    // -b/2 by the exponent, then the Taylor terms of b.
    Signal* cstOneW1 = constant(model, Unsigned(1), 1, "cstOneW1", s.base);
    Signal* expB = range(b, kWE + kWF - 1, kWF, Unsigned(kWE), "expB");
    Signal* fracB = range(b, kWF - 1, 0, Unsigned(kWF), "fracB");
    Signal* expBo2 = sub(expB, cstOneW1, en, "expBo2");
    Signal* expBIsZero = compareEQ(expB, constant(model, Unsigned(kWE), 0, "zwe", s.base), en, "expBIsZero");
    Signal* expMbo2 = range(expBo2, kWE - 1, 0, Unsigned(kWE), "expMbo2");
    // Taking 1 from a zero exponent field would wrap to 255, the field of infinities and NaNs, so
    // a zero field is kept as it is.
    Signal* expBo2PostExc = mux(expMbo2, expB, expBIsZero, en, "expBo2PostExc");
    // The constant 1 in the sign position makes this -b/2, which is right only because b is not
    // negative.
    Signal* fpMBo2 = conc(cstOneW1, expBo2PostExc, fracB, "fpMBo2", single());
    Signal* cstOneFP = floatConstant(s, "00111111100000000000000000000000", "cstOneFP");
    Signal* oneThirdFP = floatConstant(s, "00111110101010101010101010101011", "oneThirdFP");
    // This is 1 - b^2/2. The first omitted term, b^4/24, is below 2^-28 for b < 2^-6, too small to
    // matter at single precision.
    Signal* cosB = fpMultAdd(b, fpMBo2, cstOneFP, en, "cosB", true, false);
    Signal* fpMbo2sqr = fpMul(b, fpMBo2, en, "fpMbo2sqr", true);
    // With -b^2/2 as the first factor this gives 1 - b^2/6, and the product with b on the next
    // line is the sine series cut after its cubic term.
    Signal* fpMbsqro6 = fpMultAdd(fpMbo2sqr, oneThirdFP, cstOneFP, en, "fpMbsqro6", true, false);
    Signal* sinB = fpMul(b, fpMbsqro6, en, "sinB", true);
    Signal* leftTerm = fpMul(sinA, cosB, en, "leftTerm", true);
    return fpMultAdd(sinB, cosA, leftTerm, en, "sinXPreSign", true, false);
}

// |x|, and whether it lies in [2, 4) or in [4, 8).
struct Magnitude {
    Signal* ux;
    Signal* expXIsOne;
    Signal* expXIsTwo;
};

Magnitude magnitude(const Start& s) {
    Signal* cstBiasP1 = constant(s.model, Unsigned(kWE), kBias + 1, "cstBiasP1", s.base);
    Signal* cstBiasP2 = constant(s.model, Unsigned(kWE), kBias + 2, "cstBiasP2", s.base);
    return {fpAbs(s.x, s.en, "ux"), compareEQ(s.expX, cstBiasP1, s.en, "expXIsOneExp"),
            compareEQ(s.expX, cstBiasP2, s.en, "expXIsTwoExp")};
}

// The sign bit and the rest of the sum.
Signal* withSign(Signal* sign, Signal* sum, const char* name) {
    Signal* expFrac = range(sum, kWE + kWF - 1, 0, Unsigned(kWE + kWF), "sinXPreSignExpFrac");
    return conc(sign, expFrac, name, single());
}

}  // namespace

Signal* hardSine(const Start& s, bool memoryBlocks) {
    Signal* en = s.en;
    const Magnitude mx = magnitude(s);
    Signal* ux = mx.ux;
    Signal* signUX = of(ux, kWE + kWF, "signUX");
    Signal* piHigh = floatConstant(s, "01000000010010010000111111011010", "constPiHigh");
    Signal* piLow = floatConstant(s, "00110100001000100010000101101001", "constPiLow");
    Signal* twoPiHigh = floatConstant(s, "01000000110010010000111111011010", "const2PiHigh");
    Signal* twoPiLow = floatConstant(s, "00110100101000100010000101101001", "const2PiLow");
    Signal* cstZeroFP = constant(s.model, single(), 0, "cstZeroFP", s.base);

    // pi for 2 <= |x| < 4.5 (4 with memory blocks), 2pi up to 8, none below 2.
    Signal* expXIsTwo = mx.expXIsTwo;
    Signal* expXIsOne = mx.expXIsOne;
    if (!memoryBlocks) {
        // The three top fraction bits are all zero just for 4 <= |x| < 4.5. Using 2pi there would
        // leave r as large as 2.28, beyond the 128-entry tables, whereas pi leaves |r| below 1.36.
        // The 512-entry tables reach 8 and need no such split.
        Signal* trxOrR = OrR(range(s.fracX, kWF - 1, kWF - 3, Unsigned(3), "trX3"), en, "trxOrR");
        expXIsTwo = And(mx.expXIsTwo, trxOrR, en, "expXIsTwo");
        Signal* closeTo4 = And(mx.expXIsTwo, inv(trxOrR, en), en, "expIsTwoButCloseToXCloseTo4");
        expXIsOne = Or(mx.expXIsOne, closeTo4, en, "expXIsOne");
    }
    Signal* noRR = inv(Or(expXIsOne, expXIsTwo, en, "rr"), en, "noRR");
    Signal* high =
        mux(mux(piHigh, twoPiHigh, expXIsTwo, en, "rrTerm1High"), cstZeroFP, noRR, en, "rrTerm1HighPostNoRR");
    // The low part has to be zeroed along with the high one, so that an unreduced |x| passes
    // through the two additions with its magnitude unchanged.
    Signal* low = mux(mux(piLow, twoPiLow, expXIsTwo, en, "rrTerm1Low"), cstZeroFP, noRR, en, "rrTerm1LowPostNoRR");
    Signal* sum = subtractConstant(s, ux, high, low);
    // Without reduction the sum is 0 - |x|, which has the wrong sign, so the sign of |x| replaces
    // it and r = |x|.
    Signal* rrxSign = mux(of(sum, kWE + kWF, "step2SumSign"), signUX, noRR, en, "rrxSign");
    Signal* rrx = conc(rrxSign, range(sum, kWE + kWF - 1, 0, Unsigned(kWE + kWF), "step2SumExpFrac"), "rrx", single());

    // sin(x) = sign(x) sin(|x|); sin(|x|) = sin(r) after pi, -sin(r) after 2pi.
    Signal* sine = sineOfReduced(s, rrx, memoryBlocks);
    Signal* signPre = of(sine, kWE + kWF, "signXPreInputSignBit");
    // The sign starts from that of sin(|r|) and flips for 2pi, for a negative r and for a negative
    // x. For x = 5, r = 1.283 and sin(|r|) = 0.959; only the 2pi flip applies, giving -0.959.
    Signal* signComputed = Xor(signPre, expXIsTwo, en, "signComputed");
    Signal* signFinal0 = Xor(rrxSign, s.signX, en, "signFinal0");
    return withSign(Xor(signComputed, signFinal0, en, "signFinal"), sine, "sinXFinal");
}

// The cosine is even, so the sign of x is not used. Unlike the sine there is no unreduced case: a
// small |x| is also subtracted from pi/2, which turns the cosine into a sine.
Signal* hardCosine(const Start& s, bool memoryBlocks) {
    Signal* en = s.en;
    const Magnitude mx = magnitude(s);
    Signal* pio2High = floatConstant(s, "00111111110010010000111111011010", "constPio2High");
    Signal* pio2Low = floatConstant(s, "00110011101000100010000101101001", "constPio2Low");
    Signal* threePio2High = floatConstant(s, "01000000100101101100101111100011", "const3Pio2High");
    Signal* threePio2Low = floatConstant(s, "00110100111110011001100100001111", "const3Pio2Low");

    // 3pi/2 for 2.75 <= |x| < 8 (2 with memory blocks), pi/2 below.
    Signal* fromOne = mx.expXIsOne;
    if (!memoryBlocks) {
        Signal* topFracBits = range(s.fracX, kWF - 1, kWF - 3, Unsigned(3), "topFracBits");
        // In [2, 4) a top-bits value of 3 or more means |x| >= 2 (1 + 3/8) = 2.75. From there
        // 3pi/2 - |x| is at most 1.963, inside the small tables; starting at 2 would give 2.712.
        Signal* atLeast =
            compareGTE(topFracBits, constant(s.model, Unsigned(3), 3, "cst011", s.base), en, "topFracBitsGTE011");
        fromOne = And(mx.expXIsOne, atLeast, en, "expXIsOneAndtopFracBitsGTE011");
    }
    Signal* termSelect = Or(fromOne, mx.expXIsTwo, en, "termSelect");
    Signal* high = mux(pio2High, threePio2High, termSelect, en, "rrTerm1High");
    Signal* low = mux(pio2Low, threePio2Low, termSelect, en, "rrTerm1Low");
    Signal* rrx = subtractConstant(s, mx.ux, high, low);
    Signal* signRRX = of(rrx, kWE + kWF, "signRRX");

    // cos(|x|) = sin(r) after pi/2, -sin(r) after 3pi/2.
    Signal* sine = sineOfReduced(s, rrx, memoryBlocks);
    Signal* rrSinSign = Xor(signRRX, termSelect, en, "rrSinSign");
    // For x = 5, r = 4.712 - 5 = -0.288 and sin(|r|) = 0.284. The negative r and the 3pi/2 case
    // cancel, so the result is +0.284. The sign bit of the computed sine is included because |r|
    // can exceed pi with the larger tables.
    Signal* signFinal = Xor(rrSinSign, of(sine, kWE + kWF, "sinXPreSignBit"), en, "signFinal");
    return withSign(signFinal, sine, "cosXFinal");
}

}  // namespace sincos
}  // namespace opmath
