// The shared sine and cosine datapath.
#include "trig/sincos_datapath.h"

#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include "framework/frame.h"
#include "framework/hard_fp.h"
#include "framework/subnormals.h"
#include "framework/table_polynomial.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/trig/hw_fp_range_reduction.h"

namespace opmath {
namespace sincos {

// Builds the steps that turn a floating-point x into words of its sine and cosine, and the
// quotient of the two words. Control starts in start, which disconnects the unit's input ports, so
// it runs once per unit and its Start value is handed to every later step. reduceAndFold turns x
// into a parity and a fraction y of the half turn. The z picked from y is then normalised, put
// through the polynomial, multiplied and rounded together with its exponent.
Start start(CMathFunc* unit) { return start(unit, subnormalSupport(unit)); }

Start start(CMathFunc* unit, bool subnormals) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    Start s{};
    s.model = unit->getModel();
    s.base = unit->GetName();
    s.wE = portX.getWE();
    s.wF = portX.getWF();
    s.bias = (1L << (s.wE - 1)) - 1;
    s.G = (s.wF + 2) / 2;
    // Integer division makes this the ceiling of (wF + 1) / 2: wF = 23 gives 25 / 2 = 12, and wF =
    // 10 gives 6.
    s.x = buildFPSignal(true, s.wE, s.wF, portX.disconnectAndGetOldNet(), "x", s.base);
    s.en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", s.base);
    s.expX = range(s.x, s.wE + s.wF - 1, s.wF, Unsigned(s.wE), "expX");
    s.fracX = range(s.x, s.wF - 1, 0, Fraction(s.wF), "fracX");
    s.signX = of(s.x, s.wE + s.wF, "signX");
    s.exc = getExceptions(s.x, s.en, !subnormals, false);
    return s;
}

bool hardFloatingPointAsked(CMathFunc* unit, bool noRangeReduction) {
    return noRangeReduction && hardFloatingPointCells(unit);
}

Fold reduceAndFold(const Start& s) {
    Fold f{};
    // For wE = 8 and wF = 23 this is 127 - 12 - 3 = 112, the field of 2^-15. A turn in [1/2, 1)
    // has field 126, so the largest shift is 126 - 112 = 14 = G + 2, the bound passed to
    // fixedPoint below.
    f.shiftBase = constant(s.model, Unsigned(s.wE), s.bias - s.G - 3, "cstBiasMwShiftM3", s.base);
    Signal* px = fpAbs(s.x, s.en, "px");
    Signal* rrx = fpRangeReduction(px, s.en, "rrx");
    f.wRR = rrx->fp()->frac();
    Signal* expRRX = range(rrx, s.wE + f.wRR - 1, f.wRR, Unsigned(s.wE), "expRRX");
    Signal* fracXRR = range(rrx, f.wRR - 1, 0, Fraction(f.wRR), "fracXRR");
    if (DMFloatRangeReduction::turnsReachSubnormals(s.wE, s.wF)) {
        // A subnormal turn renormalised: 2^(1 - bias) 0.f is 2^(-bias - n)
        // 1.f' with n the leading zeros of f, the exponent field -n read
        // signed below.
        Signal* zeroExp = constant(s.model, Unsigned(s.wE), 0, "cstZeroExpRR", s.base);
        Signal* subnormal = compareEQ(expRRX, zeroExp, s.en, "subnormalRR");
        Signal* lz = lzc(fracXRR, s.en, "lzcFracXRR");
        // The extra low zero makes the word wRR + 1 bits wide, so after the shift the leading one
        // sits in the top bit and wRR fraction bits still remain below it.
        Signal* padded = conc(fracXRR, constant(s.model, Unsigned(1), 0, "cstZeroPadRR", s.base), "fracXRRPad");
        Signal* aligned = leftShift(padded, lz, f.wRR, s.en, "fracXRRAligned");
        const int w = aligned->width();
        Signal* fracNorm = range(aligned, w - 2, w - 1 - f.wRR, Fraction(f.wRR), "fracXRRNormBits");
        // The difference is cut to wE bits and so wraps: three leading zeros in an 8-bit field
        // give 253, which the signed cast below reads as -3.
        Signal* expNorm = range(sub(zeroExp, lz, s.en, "expRRXNormExt"), s.wE - 1, 0, Unsigned(s.wE), "expRRXNormBits");
        expRRX = mux(expRRX, expNorm, subnormal, s.en, "expRRXNorm");
        fracXRR = mux(fracXRR, fracNorm, subnormal, s.en, "fracXRRNorm");
    }
    // The signed reading leaves ordinary turns unchanged, because a turn below 1 has a field of at
    // most bias - 1, whose top bit is clear.
    f.expXRR = CastSigned(expRRX, "expXRR");
    f.oFracXRR = addLeadingOne(fracXRR, "oFracXRR");

    // 2t with one integer bit: 1.f of t moved up by its exponent, counted
    // from the shift base.
    Signal* fxpX = sinpi::fixedPoint(f.expXRR, f.shiftBase, f.oFracXRR, s.G + 2, s.G + 3, s.en,
                                     {"fxpXShiftValExt", "fxpXShiftVal", "cstZwShiftP1", "extendedFracX", "fxpX"});

    // The fold: 2t = n mod 2 + y.
    const int n = fxpX->width();
    // The integer bit of 2t is the parity of n. For t = 0.875, 2t = 1.75 gives parity 1 and y =
    // 0.75, so the sine is -sin(0.75 pi).
    f.intXParity = of(fxpX, n - 1, "intXParity");
    const int m = f.wRR + s.G + 1;
    f.y = range(fxpX, n - 2, n - 1 - m, Fraction(m), "y");
    Signal* oneMinusY = sub(one(s.model, s.base), f.y, s.en, "oneMinusY");
    Signal* oMyR = CastUnsigned(oneMinusY, "oMyR");  // 1 - y lies in (0, 1]
    f.cmpYToOneMinusY = compareGT(f.y, oMyR, s.en, "cmpYToOneMinusY");
    // Dropping the half bit subtracts 1/2 where it is set: y = 0.3 gives 1 - y = 0.7 and leaves
    // 0.2, which is 1/2 - y. For y = 0 the integer bit of 1 - y is dropped too, and 0 is left.
    f.oMyBottom = range(oMyR, m - 2, 0, Fraction(m - 1), "oMyBottom");
    f.yBottom = range(f.y, m - 2, 0, Fraction(m - 1), "yBottom");
    return f;
}

// The zeros shifted out are reported in lzcZ, since the exponent has to make up for them. A zero z
// has no leading one, so pHigh is then zero as well.
Normalised normalise(const Start& s, Signal* z) {
    const int w = z->width();
    Normalised r{};
    r.lzcZ = lzc(z, s.en, "lzcZ");
    Signal* aligned = leftShift(z, r.lzcZ, w, s.en, "alignedZ");
    r.pHigh = range(aligned, w - 1, w - s.wF - 3, Unsigned(s.wF + 3), "pHigh");
    return r;
}

Signal* sinPiPolynomial(const Start& s, Signal* z, const TabGenParams& params) {
    CNet* enable = s.en->net();
    const CoefficientTable table = coefficientTable(z, params, "sinpixo2o2x.cache", enable,
                                                    s.model->CreateLocalName("sinPiZTableGenerator", s.base), "zAddr");
    Signal* value = evaluatePolynomial(z, s.wF + 3, table, enable, s.model->CreateLocalName("sinPiZPolyEval", s.base),
                                       "zPPolyEval", "polyEvaluatorOut", s.base);
    const int f = value->fxp()->fraction();
    // As P stays below 1, the bits above the binary point carry nothing and the slice starts just
    // under it. The lower bits are cut, not rounded.
    return range(value, f - 1, f - params.wOut, Fraction(params.wOut), "fxpSinRes");  // P lies in [1/2, pi/4]
}

Product product(const Start& s, Signal* p, Signal* second) {
    return sinpi::productBits(mult(p, second, s.en, "mul2xSinRes"), s.wF, s.en);
}

Signal* roundWithExponent(const Start& s, Signal* expP, const Product& prod, Signal* normUpdate) {
    return sinpi::roundWithExponent(expP, prod.fraction, normUpdate, s.en,
                                    {"expRCompFracRCompPreRnd", "rndBit", "rndOp", "expRCompFracRComp"});
}

// Both words come from the same Start and Fold, so the range reduction is built once, while each
// word has its own path after the fold. The scale of 2 must be the same in both calls, or the
// quotient would be off by a power of two.
std::pair<int, int> decomposeQuotient(CMathFunc* unit, bool cotangent, const TabGenParams& params) {
    const Start s = start(unit);
    const Fold f = reduceAndFold(s);
    Signal* fpSin = sineWord(s, f, params, 2);
    Signal* fpCos = cosineWord(s, f, params, 2);
    const FloatingPoint* format = FloatingPoint::get(s.wE, s.wF);
    Signal* sinFP = reinterpret(fpSin, format, "fpSin");
    Signal* cosFP = reinterpret(fpCos, format, "fpCos");
    Signal* quotient =
        cotangent ? fpDiv(cosFP, sinFP, s.en, "fpTanXComp", false) : fpDiv(sinFP, cosFP, s.en, "fpTanXComp", false);
    driveOutput(unit, 0, quotient, "tanXR")->getOutPort(CBitSelect::O_DATA0).setIEEE(s.wE, s.wF);
    return {s.wE, s.wF};
}

}  // namespace sincos
}  // namespace opmath
