// sin(pi x).
#include "opmath/trig/hw_fp_sinpix.h"

#include <memory>

#include <unitcore/model.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/trig_pi.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_sinpix";
constexpr mpfr_prec_t kPiTimesXPrecision = 1000;

}  // namespace

DMFUniqueId DMFloatSinPiX::m_classId;

void DMFloatSinPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    const auto exact = [](mpfr_ptr r, mpfr_srcptr x, const opmath::trigpi::HalfLattice& at) {
        if (at.integer)
            mpfr_set_zero(r, mpfr_signbit(x) ? -1 : 1);
        else if (at.half)
            mpfr_set_si(r, at.oddFloor ? -1 : 1, MPFR_RNDN);
        return at.integer || at.half;
    };
    opmath::trigpi::appendOfPiTimes(out, in[0].mpfr(), precisions[0], roundings[0], kPiTimesXPrecision, mpfr_sin,
                                    exact);
}

bool DMFloatSinPiX::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatSinPiX: supported input formats are IEEE and FPLib");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatSinPiX");
    using namespace opmath::trigpi;
    const Frame f(unit);
    m_wE = static_cast<unsigned>(f.wE);
    m_wF = static_cast<unsigned>(f.wF);
    const int wE = f.wE, wF = f.wF, s = f.s, bias = f.bias;
    Signal* en = f.en;
    const _ExceptionSignals& exc = f.exc;
    Signal* signX = f.x->sign();
    Signal* biasMwShift = f.unsignedConstant(wE, bias - s, "biasMwShift");

    // |x| >= 2^(wF+1) (an even integer), |x| < 1, |x| < 2^-s (sin(pi x)
    // taken as pi x).
    Signal* xIntExp = f.evenInteger;
    Signal* xFrac = compareLTE(f.expX, f.biasM1, en, "xFrac");
    Signal* sinXIsX = compareLT(f.expX, biasMwShift, en, "sinXIsX");

    Signal* fixedPointX = fixedPointAbs(f);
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
    Signal* oMyR =
        reinterpret(oneMinusY, FixedPoint::get(oneMinusY->width(), oneMinusY->fxp()->fraction(), false), "oMyR");
    Signal* cmpYToOneMinusY = compareGT(y, oMyR, en, "cmpYToOneMinusY");
    Signal* yBottom = range(y, wF + s - 1, 0, Unsigned(wF + s), "yBottom");
    Signal* oMyBottom = range(oMyR, wF + s - 1, 0, Unsigned(wF + s), "oMyBottom");
    Signal* z = mux(yBottom, oMyBottom, cmpYToOneMinusY, en, "z");

    // sin(pi z) = M F(t) 2^-lzc with M the significand of z; for a small x
    // the product is M_x pi, at exponent expX + 1.
    const NormalisedZ nz = normalise(f, z);
    Signal* p = mux(nz.significand, f.oFracX, sinXIsX, en, "p");
    Signal* expXP1 = add(f.expX, one(f.model, f.base), en, "expXP1");
    Signal* expP = mux(nz.exponent, range(expXP1, wE - 1, 0, Unsigned(wE), "expXP1R"), sinXIsX, en, "expP");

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

    // Negative with x, flipped when the integer part of |x| >= 1 is odd; an
    // integer keeps the sign of x. Only a regular x flips, so that zeros of
    // any fields keep their sign.
    Signal* signComp = And({exc.normal, inv(xIsInt, en), inv(xFrac, en), intXParity}, en, "signComp");
    Signal* signR = Xor(signX, And(inv(yIsZero, en), signComp, en, "yZSC"), en, "signR");

    drive(f, r, signR, excRZero, xRyHalf, f.notNumber, "sinpixR");
    return true;
}

// --- The builder.

Signal* fpSinPiX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpSinPiX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpSinPiX",
                                 std::make_unique<DMFloatSinPiX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
