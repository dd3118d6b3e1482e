// The shared steps of sin(pi x) and cos(pi x).
#include "trig/trig_pi.h"

#include <cmath>

#include <unitcore/model.h>

#include "framework/frame.h"
#include "opmath/framework/builder_poly.h"
#include "trig/sinpi_steps.h"

namespace opmath {
namespace trigpi {

namespace {

constexpr const char* kCacheName = "sinpixo2o2x.cache";

}  // namespace

// The parity comes from halving floor(x): an odd floor leaves a fraction. 2.5 has floor 2 and is a
// half with even floor; -0.5 has floor -1, so its floor is odd.
HalfLattice onHalfLattice(mpfr_srcptr x) {
    // Doubling and the floor are exact at x's own precision.
    const mpfr_prec_t p = mpfr_get_prec(x);
    simulation::MPFR twice(p), floor(p);
    mpfr_mul_2ui(twice, x, 1, MPFR_RNDN);
    mpfr_floor(floor, x);
    mpfr_div_2ui(floor, floor, 1, MPFR_RNDN);
    const bool integer = mpfr_integer_p(x) != 0;
    return {integer, !integer && mpfr_integer_p(twice), mpfr_integer_p(floor) == 0};
}

// The lattice is asked before pi is used, because a rounded pi would turn sin(pi) into a tiny
// nonzero number. NaN and infinities are sorted out first, since onHalfLattice needs a number. The
// error of x pi grows with |x|, so `working` must cover the integer bits of x as well as p.
void appendOfPiTimes(std::vector<NumValue>& out, mpfr_srcptr x, unsigned p, mpfr_rnd_t rounding, mpfr_prec_t working,
                     int (*fn)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), LatticeValue onLattice) {
    NumValue result(p);
    if (!mpfr_number_p(x)) {
        mpfr_set_nan(result.mpfr());
    } else if (!onLattice(result.mpfr(), x, onHalfLattice(x))) {
        simulation::MPFR t(working);
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul(t, t, x, MPFR_RNDN);
        fn(result.mpfr(), t, rounding);
    }
    out.push_back(std::move(result));
}

Frame::Frame(CMathFunc* u) : unit(u), model(u->getModel()), base(u->GetName()), ieee(u->getInPort(0).isIEEE()) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    wE = portX.getWE();
    wF = portX.getWF();
    // For wE = 8 and wF = 23 this gives s = 12, bias = 127 and shiftBias = 114. The constants
    // below need a format where bias + wF fits in wE bits and bias is at least s + 1.
    s = static_cast<int>(std::ceil((wF + 1) * 0.5));
    bias = (1 << (wE - 1)) - 1;
    x = buildFPSignal(ieee, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    expX = x->exponent();
    fracX = x->fraction();
    oFracX = reinterpret(addLeadingOne(fracX, "oFracX"), Unsigned(wF + 1), "oFracXInt");
    exc = getExceptions(x, en, true, false);
    one = unsignedConstant(1, 1, "o");
    cstAllOWE = unsignedConstant(wE, (SINT(1) << wE) - 1, "cstAllOWE");
    cstAllZWF = unsignedConstant(wF, 0, "cstAllZWF");
    cstBias = unsignedConstant(wE, bias, "cstBias");
    cstBiasPwF = unsignedConstant(wE, bias + wF, "cstBiasPwF");
    biasM1 = unsignedConstant(wE, bias - 1, "biasM1");
    shiftBias = unsignedConstant(wE, bias - s - 1, "shiftBias");
    // The comparison is strict because at exponent bias + wF the last significand bit still weighs
    // 1, so x may be odd; one binade higher it weighs 2.
    evenInteger = compareGT(expX, cstBiasPwF, en, "xEvenInt");
    notNumber = Or(exc.nan, exc.infinity, en, "excRNaN");
}

Signal* Frame::unsignedConstant(int width, SINT value, const std::string& name) const {
    return constant(model, Unsigned(width), value, name, base);
}

Signal* fixedPointAbs(const Frame& f) {
    return sinpi::fixedPoint(f.expX, f.shiftBias, f.oFracX, f.s + 1, f.wF + f.s + 2, f.en,
                             {"shiftValue", "fxpShifterBits", "cst01pWShift", "extendedFracX", "fixedPointX"});
}

// For z = 1/8 the count is 1, M = 1 and the exponent is bias - 2, which fits sin(pi / 8) = 0.383.
// Bits of z below M are cut off, not rounded. A zero z leaves M without a leading one, so the
// exact result must then be selected in drive.
NormalisedZ normalise(const Frame& f, Signal* z) {
    const int w = f.wF + f.s;
    Signal* high = range(z, w - 1, 0, Unsigned(w), "yHighWF");
    Signal* count = lzc(high, f.en, "lzcZ");
    Signal* exponent = sub(f.biasM1, count, f.en, "expHardCase");
    Signal* aligned = leftShift(high, count, w, f.en, "alignedZ");
    return {range(aligned, w - 1, f.s - 1, Unsigned(f.wF + 1), "alignedZLow"),
            range(exponent, f.wE - 1, 0, Unsigned(f.wE), "expHardCaseR")};
}

// Reading the top bit of z, of weight 2^-2, as 2^-1 doubles it without hardware: z = 1/4 becomes t
// = 1/2, where F = 0.707.
Signal* sinPiOverTwoT(const Frame& f, Signal* z, const TabGenParams& params) {
    Signal* t = reinterpret(z, Fraction(f.wF + f.s), "t");
    // The units of each operator get names of their own in the model.
    const std::string suffix = "SinPiZ_uid" + std::to_string(f.model->getUnitCounter() + 1);
    std::unique_ptr<CoeffTableSignalBus> bus = coefTable(t, params, kCacheName, f.en, suffix);
    return reinterpret(polyEval(bus.get(), t, f.en, suffix), Unsigned(params.wOut), "fxpSinRes");
}

Rounded roundProduct(const Frame& f, Signal* product, Signal* expP) {
    const int wF = f.wF;
    const sinpi::ProductBits bits = sinpi::productBits(product, wF, f.en);
    Signal* normUpdate = reinterpret(bits.normBit, Unsigned(1), "normUpdate");
    Signal* expFracComp = sinpi::roundWithExponent(
        expP, bits.fraction, normUpdate, f.en, {"expFracPreRnd", "fracRCompPreRndULP", "rndExpUpdate", "expFracComp"});
    return {range(expFracComp, wF, 1, Unsigned(wF), "fracRComp"),
            range(expFracComp, wF + f.wE, wF + 1, Unsigned(f.wE), "expRCompwE")};
}

void drive(const Frame& f, const Rounded& r, Signal* sign, Signal* isZero, Signal* isOne, Signal* isNaN,
           const char* prefix) {
    Signal* en = f.en;
    std::vector<Signal*> fields;
    if (f.ieee) {
        Signal* fracRPostExc1 = mux(r.fraction, f.cstAllZWF, Or(isOne, isZero, en, "fracZeroSel"), en, "fracRPostExc1");
        // A NaN needs a nonzero fraction; with zero, the all-ones exponent would mean infinity.
        fields.push_back(
            mux(fracRPostExc1, f.unsignedConstant(f.wF, 1, "oneFracRPostExc2"), isNaN, en, "fracRPostExc"));
        Signal* expRPostExc1 =
            mux(r.exponent, f.unsignedConstant(f.wE, 0, "zeroExpRPostExc"), isZero, en, "expRPostExc1");
        // The selector reads isOne as its high bit, so 1 picks all ones for NaN and 2 or 3 picks
        // the bias. Callers must keep isOne and isNaN exclusive, or the exponent would be that of
        // a regular number.
        fields.push_back(
            mux(expRPostExc1, f.cstAllOWE, f.cstBias, f.cstBias, conc(isOne, isNaN, "expSel"), en, "expRPostExc"));
        fields.push_back(sign);
    } else {
        // Zero and NaN need no muxes on these fields, as the class code alone marks them.
        fields.push_back(mux(r.fraction, f.cstAllZWF, isOne, en, "fracRPostExc1"));
        fields.push_back(mux(r.exponent, f.cstBias, isOne, en, "expRPostExc1"));
        fields.push_back(sign);
        Signal* excRAddr = conc(isNaN, zero(f.model, f.base), isZero, "excRAddr");
        // The address has isNaN on top and isZero at the bottom: 0 reads 1 (regular), 1 reads 0
        // (zero) and 4 reads 3 (NaN).
        fields.push_back(table(excRAddr, {1, 0, 2, 0, 3, 0, 0, 0}, Unsigned(2), en, "excR"));
    }
    CFuncUnit::Port& out = driveOutput(f.unit, 0, conc(fields, "R"), prefix)->getOutPort(CBitSelect::O_DATA0);
    if (f.ieee)
        out.setIEEE(f.wE, f.wF);
    else
        out.setFPLib(f.wE, f.wF);
}

}  // namespace trigpi
}  // namespace opmath
