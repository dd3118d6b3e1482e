// The cosine.
#include "opmath/trig/hw_fp_cosx.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/sincos_datapath.h"
#include "trig/sincos_hardfp.h"

namespace {

// Builds cos(x) by reducing |x| to an integer n plus a fraction y in units of pi, then evaluating
// sin(pi z) with z = |y - 1/2|. cosineWord does the second part and packs the result; generalPath
// joins it to the reduction. decompose hands generalPath and hardCosine to decomposeWith as the
// two datapaths, while Function supplies the reference value.
constexpr const char* kSourceFile = "opmath/hw_fp_cosx";

// The precision at which the range mark compares |x| with 2pi.
constexpr mpfr_prec_t kRangeBits = 100;

// The range-reduced datapath.
Signal* generalPath(const opmath::sincos::Start& s, const TabGenParams& params) {
    return opmath::sincos::cosineWord(s, opmath::sincos::reduceAndFold(s), params, 0);
}

}  // namespace

// Returns one word with the fraction on top, then the exponent, then the sign in the lowest bit.
// The value is cos(x) * 2^scale: the exponent of a computed result and that of an exact one both
// carry scale, and 0 gives the plain cosine.
Signal* opmath::sincos::cosineWord(const Start& s, const Fold& f, const TabGenParams& params, int scale) {
    const int wE = s.wE, wF = s.wF, G = s.G;
    CModel* model = s.model;
    Signal* en = s.en;

    Signal* cstBias = constant(model, Unsigned(wE), s.bias + scale, "cstBias", s.base);
    // No scale here, because this constant is compared with the exponent of the input, not of the
    // result.
    Signal* cstBiasMwShift = constant(model, Unsigned(wE), s.bias - G, "cstBiasMwShift", s.base);
    Signal* biasM1 = constant(model, Unsigned(wE), s.bias - 1 + scale, "biasM1", s.base);

    // E <= -G or t < 2^-(G + 2): cos(x) is 1.
    Signal* cosXIsOne = compareLTE(s.expX, cstBiasMwShift, en, "cosXIsOne");
    Signal* cosXIsOneXRR = compareLTE(f.expXRR, f.shiftBase, en, "cosXIsOneXRR");
    const int m = f.y->width();
    Signal* yIsZero = compareEQ(f.y, zero(model, s.base), en, "yIsZero");
    Signal* halfBits = conc(one(model, s.base), constant(model, Unsigned(m - 1), 0, "cstZmwFRRPwSM1", s.base), "half");
    Signal* yIsHalf = compareEQ(f.y, reinterpret(halfBits, Fraction(m), "halfFraction"), en, "yIsHalf");
    // z = |y - 1/2|: cos(pi y) = sin(pi (1/2 - y)).
    Signal* z = mux(f.oMyBottom, f.yBottom, f.cmpYToOneMinusY, en, "z");

    // For y = 0.2, z is the low part of 1 - y = 0.8, so z = 0.3 and cos(0.2 pi) = sin(0.3 pi) =
    // 0.809. For y = 0.75, z = 0.25 comes from y itself and the sign is added later. At y = 1/2, z
    // is zero and has no leading one to normalise, so yHalf overrides the result.
    const Normalised n = normalise(s, z);
    Signal* expHardCase = sub(biasM1, n.lzcZ, en, "expHardCase");
    // Kept signed and one bit wider than the exponent field, so that a negative exponent survives
    // until the underflow test.
    Signal* expP = range(expHardCase, wE, 0, Signed(wE + 1), "expP");
    Signal* fxpSinRes = sinPiPolynomial(s, z, params);
    const Product prod = product(s, n.pHigh, fxpSinRes);
    Signal* sum = roundWithExponent(s, expP, prod, prod.normBit);
    // Bit 0 of the sum lies below the result fraction and is dropped. Exponent and fraction share
    // one word, so a rounding carry out of the fraction moves into the exponent.
    Signal* fracRComp = range(sum, wF, 1, Unsigned(wF), "fracRCompR");
    Signal* expRComp = range(sum, wF + wE, wF + 1, Unsigned(wE), "expRCompwE");
    // An exponent of 0 is below the normal range as well as a negative one:
    // both give a zero (a 0 field would read as a subnormal).
    Signal* expRCompE = range(sum, wF + wE + 1, wF + 1, Signed(wE + 1), "expRCompE");
    Signal* expRCosIsNeg = compareLTE(expRCompE, zero(model, s.base), en, "expRCosIsNeg");

    Signal* notOne = inv(Or(cosXIsOne, cosXIsOneXRR, en, "cosXOne"), en, "cosXNotOne");
    // Zero wins over one in the select table, so both zero conditions are gated with notOne.
    // Otherwise an argument already taken as giving 1 could return 0.
    Signal* yHalf = And(yIsHalf, notOne, en, "yHalfCosNotONe");
    Signal* underflow = And({s.exc.normal, expRCosIsNeg, notOne}, en, "cosUnderflow");
    Signal* excRZeroCos = Or(underflow, yHalf, en, "excRZeroCos");
    Signal* excRNaN = Or(s.exc.nan, s.exc.infinity, en, "excRNaN");
    Signal* excZOrCosOne = Or({excRZeroCos, cosXIsOne, cosXIsOneXRR}, en, "excZOrCosOne");
    Signal* cstAllZwF = constant(model, Unsigned(wF), 0, "cstAllZwF", s.base);
    Signal* cstNaNwF = constant(model, Unsigned(wF), 1, "cstNaNwF", s.base);
    Signal* fracSel = conc(excRNaN, excZOrCosOne, "fracSel");
    // One and zero share an all-zero fraction and differ in the exponent alone. NaN needs a
    // nonzero fraction, since all-ones exponent bits with a zero fraction mean infinity.
    Signal* fracR = mux(fracRComp, cstAllZwF, cstNaNwF, cstNaNwF, fracSel, en, "fracRPostExc");
    // Codes: 0 computed, 1 one, 2 zero, 3 NaN; NaN wins over one and zero,
    // zero over one.
    Signal* expSelBits = conc(cosXIsOne, cosXIsOneXRR, excRZeroCos, excRNaN, "expSelBits");
    // cosXIsOne is the highest select bit and NaN the lowest. 0100 reads entry 4, code 1; 0110
    // reads entry 6, code 2; each odd entry is 3.
    Signal* expSel = muxSelectEnc(expSelBits, "0 3 2 3 1 3 2 3 1 3 2 3 1 3 2 3", Unsigned(2), en, "expSelector");
    Signal* cstAllZwE = constant(model, Unsigned(wE), 0, "cstAllZwE", s.base);
    Signal* cstAllOwE = constant(model, Unsigned(wE), (1L << wE) - 1, "cstAllOwE", s.base);
    Signal* expR = mux(expRComp, cstBias, cstAllZwE, cstAllOwE, expSel, en, "expRPostExc");

    // cos(|x|) = (-1)^n cos(pi y), negative for y > 1/2 with n even and for
    // y < 1/2 with n odd.
    Signal* live = And(inv(yIsZero, en), notOne, en, "signRLive");
    // With n = 0 and y = 0.75 the cosine is -0.707 (first case); with n = 1 and y = 0.2 it is
    // -0.809 (second case). The sign of x plays no part, as cosine is even.
    Signal* cond1 = And({live, inv(f.intXParity, en), f.cmpYToOneMinusY}, en, "signRCond1");
    Signal* cond2 = And({live, f.intXParity, inv(f.cmpYToOneMinusY, en)}, en, "signRCond2");
    Signal* signR = Or(cond1, cond2, en, "signR");
    Signal* signRFinal = And({inv(s.exc.nan, en), inv(s.exc.infinity, en), signR}, en, "signRNotNaNOrInf");
    return conc({fracR, expR, signRFinal}, "cosXR");
}

DMFUniqueId DMFloatCosX::m_classId;

void DMFloatCosX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    if (in[0].dontCare == 1) {
        markUndefined(result);
    } else {
        mpfr_cos(result.mpfr(), x, roundings[0]);
        // Without range reduction the cosine is still stored, but an input with |x| above 2pi,
        // about 6.283, is flagged as don't-care. Infinity is flagged too; a NaN is not, because
        // mpfr_cmp returns 0 for it.
        if (noRangeReduction) {
            simulation::MPFR turn(kRangeBits), magnitude(kRangeBits);
            mpfr_const_pi(turn, MPFR_RNDN);
            mpfr_mul_2ui(turn, turn, 1, MPFR_RNDN);
            mpfr_abs(magnitude, x, MPFR_RNDN);
            result.dontCare = mpfr_cmp(magnitude, turn) > 0 ? 1 : 0;
        }
    }
    out.push_back(std::move(result));
}

bool DMFloatCosX::decompose(CMathFunc* unit) {
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatCosX");
    return decomposeWith(
        unit, {kSourceFile, "DMFloatCosX: input format unsupported", "cosR", generalPath, opmath::sincos::hardCosine});
}

double DMFloatCosX::statedErrorUlps(CMathFunc* unit, int) const {
    // The bound depends on the unit as well as on noRangeReduction, so it cannot be treated as a
    // constant of the class.
    return opmath::sincos::hardFloatingPointAsked(unit, noRangeReduction) ? 3.0 : 2.0;
}

// --- The builder.

Signal* fpCosX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpCosX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(
        x, en, name, "fpCosX", std::make_unique<DMFloatCosX>(opmath::widthOf(e), opmath::widthOf(f), false, false), f);
}
