// cos(pi x).
#include "opmath/trig/hw_fp_cospix.h"

#include <memory>

#include <unitcore/model.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "opmath/framework/builder_fp.h"
#include "trig/trig_pi.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_cospix";
constexpr mpfr_prec_t kPiTimesXPrecision = 2000;

}  // namespace

DMFUniqueId DMFloatCosPiX::m_classId;

void DMFloatCosPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    const auto exact = [](mpfr_ptr r, mpfr_srcptr, const opmath::trigpi::HalfLattice& at) {
        if (at.integer)
            mpfr_set_si(r, at.oddFloor ? -1 : 1, MPFR_RNDN);
        else if (at.half)
            mpfr_set_zero(r, 1);
        return at.integer || at.half;
    };
    opmath::trigpi::appendOfPiTimes(out, in[0].mpfr(), precisions[0], roundings[0], kPiTimesXPrecision, mpfr_cos,
                                    exact);
}

bool DMFloatCosPiX::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatCosPiX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatCosPiX");
    using namespace opmath::trigpi;
    const Frame f(unit);
    m_wE = static_cast<unsigned>(f.wE);
    m_wF = static_cast<unsigned>(f.wF);
    const int wF = f.wF, s = f.s;
    Signal* en = f.en;
    const _ExceptionSignals& exc = f.exc;

    // |x| >= 2^(wF+1) (an even integer), |x| < 2^-(s+1) (cos(pi x) taken as
    // 1).
    Signal* xEvenInt = f.evenInteger;
    Signal* cosXIsOne = compareLT(f.expX, f.shiftBias, en, "cosXIsOne");

    Signal* fxpX = fixedPointAbs(f);
    Signal* fxpXParity = msbU(fxpX, "fxpXParity");
    const int fb = wF + s + 1;  // fraction bits of y
    Signal* fxpXFrac = range(fxpX, fb - 1, 0, Fraction(fb), "fxpXFrac");

    // cos(pi x) = +-sin(pi (1/2 - r)), r = min(y, 1 - y); z = 1/2 - r
    // without its 1/2 bit (set only for an integer x, a special case).
    Signal* fxpXHalfParity = msbU(fxpXFrac, "fxpXHalfParity");
    Signal* cstZwSwF = constant(f.model, FixedPoint::get(fb - 1, fb, false), 0, "cstZwSwF", f.base);
    Signal* fxpXFracZero = compareEQ(fxpXFrac, cstZwSwF, en, "fxpXFracZero");
    Signal* cstHalf = conc(f.one, cstZwSwF, "cstHalfwSwFP1", Fraction(fb));
    Signal* fxpXFracHalf = compareEQ(fxpXFrac, cstHalf, en, "fxpXFracHalf");
    Signal* oMFxpXFrac = range(sub(f.one, fxpXFrac, en, "oMFxpXFracFull"), fb - 1, 0, Fraction(fb), "oMFxpXFrac");
    Signal* rangeReduced = mux(fxpXFrac, oMFxpXFrac, fxpXHalfParity, en, "rangeReducedFxPX");
    Signal* halfMinusR = sub(constant(f.model, Fraction(1), 1, "half", f.base), rangeReduced, en, "z_halfMRRFxPXE");
    Signal* z = range(halfMinusR, fb - 2, 0, FixedPoint::get(fb - 1, fb, false), "z");

    // sin(pi z) = M F(t) 2^-lzc with M the significand of z.
    const NormalisedZ nz = normalise(f, z);
    Signal* fxpSinRes = sinPiOverTwoT(f, z, getTableParams(wF));
    const Rounded r = roundProduct(f, truncMult(nz.significand, fxpSinRes, wF + 3, en, "mul2xSinRes"), nz.exponent);

    // Integers give +-1, k + 1/2 gives +0.
    Signal* fracZCosNotOne = And(fxpXFracZero, inv(cosXIsOne, en), en, "fracZCosNotOne");
    Signal* xIsInt = And(exc.normal, Or(xEvenInt, fracZCosNotOne, en, "evenIntCosNotOneFZ"), en, "xIsInt");
    Signal* xIsHalf = And({exc.normal, fxpXFracHalf, inv(cosXIsOne, en), inv(xEvenInt, en)}, en, "xIsHalf");
    // +-1 for integers, zeros (of any fields) and small arguments.
    Signal* resultOne = Or({xIsInt, exc.zero, cosXIsOne}, en, "xIntOrXZOrCosOne");

    // Negative when the integer part of |x| is odd xor y > 1/2; +0 at half
    // integers. Only a regular x is negative.
    Signal* parities = Xor(fxpXParity, fxpXHalfParity, en, "xParityXorHalfParity");
    Signal* signRComp = And({exc.normal, inv(cosXIsOne, en), inv(xEvenInt, en), parities}, en, "signRComp");
    Signal* signR = And(inv(fxpXFracHalf, en), signRComp, en, "signR");

    drive(f, r, signR, xIsHalf, resultOne, f.notNumber, "cospixR");
    return true;
}

// --- The builder.

Signal* fpCosPiX(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpCosPiX: The input signal must have floating-point semantics");
    const int e = x->fp()->exp(), f = x->fp()->frac();
    return opmath::ieeeUnaryUnit(x, en, name, "fpCosPiX",
                                 std::make_unique<DMFloatCosPiX>(opmath::widthOf(e), opmath::widthOf(f)), f);
}
