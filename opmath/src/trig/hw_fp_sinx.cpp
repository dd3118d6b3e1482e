// The sine.
#include "opmath/trig/hw_fp_sinx.h"

#include <memory>

#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/subnormals.h"
#include "opmath/framework/builder_fp.h"
#include "trig/sincos_datapath.h"
#include "trig/sincos_hardfp.h"

namespace {

// Builds the sine as one floating-point word. sineWord takes an opened input and its reduced,
// folded argument, forms a product of two factors, rounds it, and then lets special inputs and
// tiny arguments replace the fraction and exponent. generalPath feeds it for this unit; decompose
// offers that path and a hard floating-point one to decomposeWith. Function computes the matching
// reference value with MPFR.
constexpr const char* kSourceFile = "opmath/hw_fp_sinx";

// The range-reduced datapath.
Signal* generalPath(const opmath::sincos::Start& s, const TabGenParams& params) {
    return opmath::sincos::sineWord(s, opmath::sincos::reduceAndFold(s), params, 0);
}

}  // namespace

// scale multiplies the result by 2^scale through the exponent alone. The exponent stays signed and
// one bit wider until after rounding, so that underflow can still be seen.
Signal* opmath::sincos::sineWord(const Start& s, const Fold& f, const TabGenParams& params, int scale) {
    const int wE = s.wE, wF = s.wF, G = s.G;
    CModel* model = s.model;
    Signal* en = s.en;

    Signal* cstBiasMwShift = constant(model, Unsigned(wE), s.bias - G, "cstBiasMwShift", s.base);
    // For bias 127 and a G of 12, the two limits are the fields 115 and 113: x below 2^-11, and t
    // below 2^-13.
    Signal* cstBiasMwShiftM2 = constant(model, Unsigned(wE), s.bias - G - 2, "cstBiasMwShiftM2", s.base);
    Signal* biasM1 = constant(model, Unsigned(wE), s.bias - 1 + scale, "biasM1", s.base);

    // E <= -G: sin(x) is x; t < 2^-(G + 1): sin(x) is 2pi t with x's sign.
    Signal* sinXIsX = compareLTE(s.expX, cstBiasMwShift, en, "sinXIsX");
    Signal* sinXIsXRR = compareLTE(f.expXRR, cstBiasMwShiftM2, en, "sinXIsXRR");
    // sin(pi y) = sin(pi (1 - y)), so the smaller of the two serves: y = 0.75 gives z = 0.25.
    Signal* z = mux(f.yBottom, f.oMyBottom, f.cmpYToOneMinusY, en, "z");

    // The first factor and the exponent: z from its leading one, or pi.
    const Normalised n = normalise(s, z);
    Signal* cPi = reinterpret(constantPi(model, wF + 3, "cPi", s.base), Unsigned(wF + 3), "cPiBits");
    Signal* p = mux(n.pHigh, cPi, sinXIsXRR, en, "p");
    // Each leading zero of z lowers the exponent by one: with bias 127, scale 0 and 3 zeros it is
    // 126 - 3 = 123.
    Signal* expHardCase = sub(biasM1, n.lzcZ, en, "expHardCase");
    Signal* expPH = range(expHardCase, wE, 0, Signed(wE + 1), "expPH");
    Signal* signExt =
        reinterpret(conc(msbU(f.expXRR), f.expXRR, "signExtExpXRR"), Signed(wE + 1), "signExtExpXRRSigned");
    // Scaled, the small arguments' exponents (both far below the top).
    Signal* expXP = s.expX;
    if (scale != 0) {
        Signal* cstScale = constant(model, Unsigned(2), scale, "cstScale", s.base);
        signExt = range(add(signExt, cstScale, en, "expXRRPScaleExt"), wE, 0, Signed(wE + 1), "expXRRPScale");
        expXP = range(add(s.expX, cstScale, en, "expXPScaleExt"), wE - 1, 0, Unsigned(wE), "expXPScale");
    }
    Signal* expP = mux(expPH, signExt, sinXIsXRR, en, "expP");

    // The second factor: P(2z), or the reduced argument's significand.
    Signal* fxpSinRes = sinPiPolynomial(s, z, params);
    Signal* smallT = range(f.oFracXRR, f.wRR, f.wRR - params.wOut + 1, Fraction(params.wOut), "oFracXRRSmallXRR");
    Signal* second = mux(fxpSinRes, smallT, sinXIsXRR, en, "multSecondOperand");
    const Product prod = product(s, p, second);

    // 2pi t carries two more binades than the product: pi / 4 times 1.f / 2.
    Signal* normUpdate = reinterpret(conc(sinXIsXRR, prod.normBit, "normUpdateBits"), Unsigned(2), "normUpdate");
    // normUpdate is 0 or 1 for a computed product and 2 or 3 for a small t, normBit being its low
    // bit.
    Signal* sum = roundWithExponent(s, expP, prod, normUpdate);
    // Bit 0 lies below the result's last place and is dropped. With wF = 23 and wE = 8 the
    // fraction is bits 23 to 1 and the signed exponent bits 32 to 24.
    Signal* fracRComp = range(sum, wF, 1, Fraction(wF), "fracRComp");
    Signal* expRCompE = range(sum, wF + wE + 1, wF + 1, Signed(wE + 1), "expRCompE");
    Signal* expRComp = range(expRCompE, wE - 1, 0, Unsigned(wE), "expRCompWE");
    Signal* udf = compareLTE(expRCompE, zero(model, s.base), en, "udf");

    // Codes: 0 computed, 1 x itself, 2 zero, 3 NaN.
    Signal* xRegAndUdf = And(s.exc.normal, udf, en, "xRegAndUdf");
    Signal* excRZero = Or(s.exc.zero, xRegAndUdf, en, "excRZero");
    Signal* excRNaN = Or(s.exc.nan, s.exc.infinity, en, "excRNaN");
    Signal* excSelBits = conc(excRNaN, excRZero, sinXIsX, "excSelBits");
    // The select bits are NaN, zero and x itself, from the top. A zero x also passes the small-x
    // test, giving 011; entry 3 of the list is code 2, so zero wins over x itself.
    Signal* excSel = muxSelectEnc(excSelBits, "0 1 2 2 3 3 0 0", Unsigned(2), en, "excSel");
    Signal* fracZero = constant(model, Fraction(wF), 0, "fracZero", s.base);
    Signal* fracNaN = constant(model, Fraction(wF), 1, "fracNaN", s.base);
    Signal* fracR = mux(fracRComp, s.fracX, fracZero, fracNaN, excSel, en, "fracRPostExc");
    Signal* expZero = constant(model, Unsigned(wE), 0, "expZero", s.base);
    Signal* expNaNInf = constant(model, Unsigned(wE), (1L << wE) - 1, "expNaNInf", s.base);
    Signal* expR = mux(expRComp, expXP, expZero, expNaNInf, excSel, en, "expRPostExc");

    // sin(x) = sign(x) (-1)^n sin(pi z).
    Signal* signComp = And({s.exc.normal, inv(sinXIsX, en), inv(sinXIsXRR, en), f.intXParity}, en, "signComp");
    // For x = 4, between pi and 2pi, n is 1 and the sign flips: sin(4) is about -0.757.
    Signal* signR = Xor(s.signX, signComp, en, "signR");
    return conc({fracR, expR, signR}, "sinXR");
}

DMFUniqueId DMFloatSinX::m_classId;

void DMFloatSinX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    if (in[0].dontCare == 1) {
        markUndefined(result);
    } else if (mpfr_nan_p(x) || mpfr_inf_p(x)) {
        mpfr_set_nan(result.mpfr());
    } else if (mpfr_zero_p(x)) {
        // Keeps the sign of the zero.
        mpfr_set(result.mpfr(), x, roundings[0]);
    } else {
        const int inexact = mpfr_sin(result.mpfr(), x, roundings[0]);
        const CModelOptions* options = getModelOptions();
        // Cutting an already rounded sine to a subnormal rounds a second time; inexact tells on
        // which side of the exact value the first rounding fell.
        if (options && options->subnormals) opmath::subnormalizeInFormat(result.mpfr(), inexact, m_wE, roundings[0]);
    }
    out.push_back(std::move(result));
}

bool DMFloatSinX::decompose(CMathFunc* unit) {
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatSinX");
    return decomposeWith(
        unit, {kSourceFile, "DMFloatSinX: input format unsupported", "sinR", generalPath, opmath::sincos::hardSine});
}

double DMFloatSinX::statedErrorUlps(CMathFunc* unit, int) const {
    return opmath::sincos::hardFloatingPointAsked(unit, noRangeReduction) ? 3.0 : 2.0;
}

// --- The builder.

Signal* fpSinX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpSinX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    // The result has the fraction width of x.
    return opmath::ieeeUnaryUnit(
        x, en, name, "fpSinX", std::make_unique<DMFloatSinX>(opmath::widthOf(e), opmath::widthOf(f), false, false), f);
}
