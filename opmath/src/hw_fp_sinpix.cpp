// sin(pi x).
#include "opmath/hw_fp_sinpix.h"

#include <unitcore/model.h>

#include "check.h"
#include "trig_pi.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_sinpix";
constexpr mpfr_prec_t kPiTimesXPrecision = 1000;

}  // namespace

DMFUniqueId DMFloatSinPiX::m_classId;

void DMFloatSinPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    if (!mpfr_number_p(x)) {
        mpfr_set_nan(result.mpfr());
    } else {
        const opmath::trigpi::HalfLattice at = opmath::trigpi::onHalfLattice(x);
        if (at.integer)
            mpfr_set_zero(result.mpfr(), mpfr_signbit(x) ? -1 : 1);
        else if (at.half)
            mpfr_set_si(result.mpfr(), at.oddFloor ? -1 : 1, MPFR_RNDN);
        else
            opmath::trigpi::ofPiTimes(result.mpfr(), x, kPiTimesXPrecision, roundings[0], mpfr_sin);
    }
    out.push_back(std::move(result));
}

bool DMFloatSinPiX::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatSinPiX: supported input formats are IEEE and FPLib");
    using namespace opmath::trigpi;
    const Frame f(unit);
    m_wE = static_cast<unsigned>(f.wE);
    m_wF = static_cast<unsigned>(f.wF);
    const int wE = f.wE, wF = f.wF, s = f.s, bias = f.bias;
    Signal* en = f.en;
    const _ExceptionSignals& exc = f.exc;
    Signal* signX = f.x->sign();
    Signal* biasM1 = f.unsignedConstant(wE, bias - 1, "biasM1");
    Signal* biasMwShift = f.unsignedConstant(wE, bias - s, "biasMwShift");
    Signal* shiftBias = f.unsignedConstant(wE, bias - s - 1, "shiftBias");

    // |x| >= 2^(wF+1) (an even integer), |x| < 1, |x| < 2^-s (sin(pi x)
    // taken as pi x).
    Signal* xIntExp = compareGT(f.expX, f.cstBiasPwF, en, "xIntExp");
    Signal* xFrac = compareLTE(f.expX, biasM1, en, "xFrac");
    Signal* sinXIsX = compareLT(f.expX, biasMwShift, en, "sinXIsX");

    Signal* oFracX = reinterpret(addLeadingOne(f.fracX, "oFracX"), Unsigned(wF + 1), "oFracXInt");
    Signal* fixedPointX = fixedPointAbs(f, oFracX, shiftBias);
    Signal* intXParity = of(fixedPointX, wF + s + 1, "intXParity");
    Signal* y = range(fixedPointX, wF + s, 0, Unsigned(wF + s + 1), "y");

    // z = min(y, 1 - y) without its 1/2 bit (y = 1/2 is a special case).
    Signal* yIsZero = compareEQ(y, zero(f.model, f.base), en, "yIsZero");
    Signal* half = conc(f.one, f.unsignedConstant(s + wF, 0, "ozz"), "yHalf");
    Signal* yIsHalf = compareEQ(y, half, en, "yIsHalf");
    simulation::MPZ oneValue;
    mpz_setbit(oneValue, static_cast<mp_bitcnt_t>(wF + s + 1));
    Signal* cOne = constant(f.model, Unsigned(wF + s + 2), oneValue, "cOne", f.base);
    Signal* oneMinusY = sub(cOne, y, en, "oneMinusY");
    Signal* oMyR = reinterpret(oneMinusY, FixedPoint::get(oneMinusY->width(), oneMinusY->fxp()->fraction(), false),
                               "oMyR");
    Signal* cmpYToOneMinusY = compareGT(y, oMyR, en, "cmpYToOneMinusY");
    Signal* yBottom = range(y, wF + s - 1, 0, Unsigned(wF + s), "yBottom");
    Signal* oMyBottom = range(oMyR, wF + s - 1, 0, Unsigned(wF + s), "oMyBottom");
    Signal* z = mux(yBottom, oMyBottom, cmpYToOneMinusY, en, "z");

    // sin(pi z) = M F(t) 2^-lzc with M the significand of z; for a small x
    // the product is M_x pi, at exponent expX + 1.
    const NormalisedZ nz = normalise(f, z);
    Signal* alignedZLow = range(nz.aligned, wF + s - 1, s - 1, Unsigned(wF + 1), "alignedZLow");
    Signal* p = mux(alignedZLow, oFracX, sinXIsX, en, "p");
    Signal* expHardCase = sub(biasM1, nz.lzc, en, "expHardCase");
    Signal* expXP1 = add(f.expX, one(f.model, f.base), en, "expXP1");
    Signal* expP = mux(range(expHardCase, wE - 1, 0, Unsigned(wE), "expHardCaseR"),
                       range(expXP1, wE - 1, 0, Unsigned(wE), "expXP1R"), sinXIsX, en, "expP");

    const TabGenParams params = getTableParams(wF);
    Signal* fxpSinRes = sinPiOverTwoT(f, z, params);
    // pi's leading bits in the place of F, that is pi / 4.
    Signal* piwFP2 = reinterpret(constantPi(f.model, params.wOut, "piwFP2", f.base), Unsigned(params.wOut), "piQ");
    Signal* multRightOp = mux(fxpSinRes, piwFP2, sinXIsX, en, "multRightOp");
    const Rounded r = roundProduct(f, mult(p, multRightOp, en, "mul2xSinRes"), expP);

    // Integers give zeros, k + 1/2 gives +-1 (y = 0 is not trusted for a
    // small x, whose y has too few bits).
    Signal* yZSinXNX = And(yIsZero, inv(sinXIsX, en), en, "yZSinXNX");
    Signal* xIsInt = And(exc.normal, Or(xIntExp, yZSinXNX, en, "xIntYz"), en, "xIsInt");
    Signal* xRyHalf = And({exc.normal, yIsHalf, inv(sinXIsX, en), inv(xIntExp, en)}, en, "xRyHalf");
    Signal* excRZero = Or(xIsInt, exc.zero, en, "excRZero");
    Signal* excRNaN = Or(exc.nan, exc.infinity, en, "excRNaN");

    // Negative with x, flipped when the integer part of |x| >= 1 is odd; an
    // integer keeps the sign of x. Only a regular x flips, so that zeros of
    // any fields keep their sign.
    Signal* signComp = And({exc.normal, inv(xIsInt, en), inv(xFrac, en), intXParity}, en, "signComp");
    Signal* signR = Xor(signX, And(inv(yIsZero, en), signComp, en, "yZSC"), en, "signR");

    if (f.ieee) {
        Signal* fracRPostExc1 = mux(r.fraction, f.cstAllZWF, Or(xRyHalf, excRZero, en, "xHalfRZI"), en, "fracRPostExc1");
        Signal* fracRPostExc =
            mux(fracRPostExc1, f.unsignedConstant(wF, 1, "oneFracRPostExc2"), excRNaN, en, "fracRPostExc");
        Signal* expRPostExc1 =
            mux(r.exponent, f.unsignedConstant(wE, 0, "zeroExpRPostExc"), excRZero, en, "expRPostExc1");
        Signal* expRPostExc = mux(expRPostExc1, f.cstAllOWE, f.cstBias, f.cstBias, conc(xRyHalf, excRNaN, "expSel"),
                                  en, "expRPostExc");
        drive(f, fracRPostExc, expRPostExc, signR, nullptr, "sinpixR");
    } else {
        Signal* fracRPostExc1 = mux(r.fraction, f.cstAllZWF, xRyHalf, en, "fracRPostExc1");
        Signal* expRPostExc1 = mux(r.exponent, f.cstBias, xRyHalf, en, "expRPostExc1");
        drive(f, fracRPostExc1, expRPostExc1, signR, classCode(f, excRNaN, excRZero), "sinpixR");
    }
    return true;
}
