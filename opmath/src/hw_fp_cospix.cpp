// cos(pi x).
#include "opmath/hw_fp_cospix.h"

#include <unitcore/model.h>

#include "check.h"
#include "trig_pi.h"

namespace {

// Provides cos(pi x) in two forms that have to agree: Function computes the reference value with
// MPFR, and decompose builds the signals of the unit. The datapath reduces |x| modulo 2, folds its
// fraction to turn the cosine into a sine of z in [0, 1/2], and multiplies the significand of z by
// a table-based factor. It runs for special inputs as well, whose meaningless results are replaced
// by multiplexers at the end.
constexpr const char* kSourceFile = "opmath/hw_fp_cospix";
// Working precision in bits for the general case; exact results never get that far.
constexpr mpfr_prec_t kPiTimesXPrecision = 2000;

}  // namespace

DMFUniqueId DMFloatCosPiX::m_classId;

void DMFloatCosPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_srcptr x = in[0].mpfr();
    // False for NaN and both infinities, all of which give NaN, as excRNaN does in the unit.
    if (!mpfr_number_p(x)) {
        mpfr_set_nan(result.mpfr());
    } else {
        // Exact points are settled first, because a rounded pi would miss them: x = 3 has an odd
        // floor and gives -1, x = 2.5 gives +0, and x = 0.3 goes on to the cosine.
        const opmath::trigpi::HalfLattice at = opmath::trigpi::onHalfLattice(x);
        if (at.integer)
            mpfr_set_si(result.mpfr(), at.oddFloor ? -1 : 1, MPFR_RNDN);
        else if (at.half)
            mpfr_set_zero(result.mpfr(), 1);
        else
            opmath::trigpi::ofPiTimes(result.mpfr(), x, kPiTimesXPrecision, roundings[0], mpfr_cos);
    }
    out.push_back(std::move(result));
}

bool DMFloatCosPiX::decompose(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    // Formats are rejected before the frame takes the input apart.
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatCosPiX: input format unsupported");
    using namespace opmath::trigpi;
    const Frame f(unit);
    m_wE = static_cast<unsigned>(f.wE);
    m_wF = static_cast<unsigned>(f.wF);
    const int wE = f.wE, wF = f.wF, s = f.s, bias = f.bias;
    Signal* en = f.en;
    const _ExceptionSignals& exc = f.exc;
    Signal* cstBiasM1 = f.unsignedConstant(wE, bias - 1, "cstBiasM1");
    Signal* biasMwShiftMO = f.unsignedConstant(wE, bias - s - 1, "biasMwShiftMO");

    // |x| >= 2^(wF+1) (an even integer), |x| < 2^-(s+1) (cos(pi x) taken as
    // 1).
    Signal* xEvenInt = compareGT(f.expX, f.cstBiasPwF, en, "xEvenInt");
    // This flag also guards later ones: so small an x loses bits in the fixed-point form, and its
    // fraction may read as zero.
    Signal* cosXIsOne = compareLT(f.expX, biasMwShiftMO, en, "cosXIsOne");

    Signal* oFracX = reinterpret(addLeadingOne(f.fracX, "oFracX"), Unsigned(wF + 1), "oFracXInt");
    // Holds |x| modulo 2, which is enough as the period is 2. For x = 5.25 that is 1.25: parity 1,
    // fraction 0.25.
    Signal* fxpX = fixedPointAbs(f, oFracX, biasMwShiftMO);
    Signal* fxpXParity = msbU(fxpX, "fxpXParity");
    const int fb = wF + s + 1;  // fraction bits of y
    Signal* fxpXFrac = range(fxpX, fb - 1, 0, Fraction(fb), "fxpXFrac");

    // cos(pi x) = +-sin(pi (1/2 - r)), r = min(y, 1 - y); z = 1/2 - r
    // without its 1/2 bit (set only for an integer x, a special case).
    Signal* fxpXHalfParity = msbU(fxpXFrac, "fxpXHalfParity");
    Signal* cstZwSwF = constant(f.model, FixedPoint::get(fb - 1, fb, false), 0, "cstZwSwF", f.base);
    Signal* fxpXFracZero = compareEQ(fxpXFrac, cstZwSwF, en, "fxpXFracZero");
    // A one followed by fb - 1 zeros, read with fb fraction bits, is 1/2.
    Signal* cstHalf = conc(f.one, cstZwSwF, "cstHalfwSwFP1", Fraction(fb));
    Signal* fxpXFracHalf = compareEQ(fxpXFrac, cstHalf, en, "fxpXFracHalf");
    Signal* oMFxpXFrac = range(sub(f.one, fxpXFrac, en, "oMFxpXFracFull"), fb - 1, 0, Fraction(fb), "oMFxpXFrac");
    // The top fraction bit says y >= 1/2 and selects 1 - y, so 0.75 becomes 0.25 and 0.25 stays.
    Signal* rangeReduced = mux(fxpXFrac, oMFxpXFrac, fxpXHalfParity, en, "rangeReducedFxPX");
    // For x = 0.75, r is 0.25 and z is 0.25; sin(pi/4) = 0.707 is the magnitude, and the sign is
    // added below.
    Signal* halfMinusR =
        sub(constant(f.model, Fraction(1), 1, "half", f.base), rangeReduced, en, "z_halfMRRFxPXE");
    Signal* z = range(halfMinusR, fb - 2, 0, FixedPoint::get(fb - 1, fb, false), "z");

    // sin(pi z) = M F(t) 2^-lzc with M the significand of z.
    const NormalisedZ nz = normalise(f, z);
    // Keeps the leading wF + 1 of the wF + s aligned bits.
    Signal* alignedZLow = range(nz.aligned, wF + s - 1, s - 1, Unsigned(wF + 1), "alignedZLow");
    // The top bit of z weighs 1/4, so z = 1/8 has lzc 1 and gives bias - 2, the exponent of
    // sin(pi/8) = 0.38.
    Signal* expP = range(sub(cstBiasM1, nz.lzc, en, "expHardCase"), wE - 1, 0, Unsigned(wE), "expP");
    Signal* fxpSinRes = sinPiOverTwoT(f, z, getTableParams(wF));
    const Rounded r = roundProduct(f, truncMult(alignedZLow, fxpSinRes, wF + 3, en, "mul2xSinRes"), expP);

    // Integers give +-1, k + 1/2 gives +0.
    Signal* fracZCosNotOne = And(fxpXFracZero, inv(cosXIsOne, en), en, "fracZCosNotOne");
    Signal* xIsInt = And(exc.normal, Or(xEvenInt, fracZCosNotOne, en, "evenIntCosNotOneFZ"), en, "xIsInt");
    // Beyond the range of the fixed-point form its bits say nothing about x, hence both
    // exclusions.
    Signal* xIsHalf = And({exc.normal, fxpXFracHalf, inv(cosXIsOne, en), inv(xEvenInt, en)}, en, "xIsHalf");
    Signal* excRNaN = Or(exc.nan, exc.infinity, en, "excRNaN");
    // +-1 for integers, zeros (of any fields) and small arguments.
    Signal* resultOne = Or({xIsInt, exc.zero, cosXIsOne}, en, "xIntOrXZOrCosOne");

    // Negative when the integer part of |x| is odd xor y > 1/2; +0 at half
    // integers. Only a regular x is negative.
    Signal* parities = Xor(fxpXParity, fxpXHalfParity, en, "xParityXorHalfParity");
    // For x = 0.75 the parities are 0 and 1, so the result is negative; for 1.75 both are 1 and it
    // is positive. The sign of x plays no part, as the cosine is even.
    Signal* signRComp = And({exc.normal, inv(cosXIsOne, en), inv(xEvenInt, en), parities}, en, "signRComp");
    Signal* signR = And(inv(fxpXFracHalf, en), signRComp, en, "signR");

    if (f.ieee) {
        Signal* fracRPostExc1 = mux(r.fraction, f.cstAllZWF, Or(resultOne, xIsHalf, en, "bigCond"), en, "fracRPostExc1");
        // Applied last, as a NaN needs a non-zero fraction.
        Signal* fracRPostExc =
            mux(fracRPostExc1, f.unsignedConstant(wF, 1, "oneFracRPostExc2"), excRNaN, en, "fracRPostExc");
        Signal* expRPostExc1 =
            mux(r.exponent, f.unsignedConstant(wE, 0, "zeroExpRPostExc"), xIsHalf, en, "expRPostExc1");
        // Selector 0 keeps the exponent, 1 gives the all-ones exponent of a NaN, and 2 or 3 the
        // bias, that is 1.0.
        Signal* expRPostExc = mux(expRPostExc1, f.cstAllOWE, f.cstBias, f.cstBias,
                                  conc(resultOne, excRNaN, "expSel"), en, "expRPostExc");
        drive(f, fracRPostExc, expRPostExc, signR, nullptr, "cospixR");
    } else {
        // NaN and zero are told by the class code here, so just the ones need their fields
        // replaced.
        Signal* fracRPostExc1 = mux(r.fraction, f.cstAllZWF, resultOne, en, "fracRPostExc1");
        Signal* expRPostExc1 = mux(r.exponent, f.cstBias, resultOne, en, "expRPostExc1");
        drive(f, fracRPostExc1, expRPostExc1, signR, classCode(f, excRNaN, xIsHalf), "cospixR");
    }
    return true;
}
