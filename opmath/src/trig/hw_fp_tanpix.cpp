// tan(pi x).
#include "opmath/trig/hw_fp_tanpix.h"

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"
#include "trig/trig_pi.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_tanpix";
constexpr mpfr_prec_t kPiTimesXPrecision = 1000;

}  // namespace

DMFUniqueId DMFloatTanPiX::m_classId;

opmath::Accuracy DMFloatTanPiX::accuracy(int) { return {3.6}; }

void DMFloatTanPiX::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    // At an integer n the zero of IEEE 754's tanPi: -0 for negative even n
    // and positive odd n, +0 for the others (the sign of sin(pi n) over that
    // of cos(pi n)).
    const auto exact = [](mpfr_ptr r, mpfr_srcptr x, const opmath::trigpi::HalfLattice& at) {
        if (at.integer)
            mpfr_set_zero(r, (mpfr_signbit(x) != 0) != at.oddFloor ? -1 : 1);
        else if (at.half)
            mpfr_set_inf(r, at.oddFloor ? -1 : 1);
        return at.integer || at.half;
    };
    opmath::trigpi::appendOfPiTimes(out, in[0].mpfr(), precisions[0], roundings[0], kPiTimesXPrecision, mpfr_tan,
                                    exact);
}

bool DMFloatTanPiX::decompose(CMathFunc* unit) {
    if (!unit->getInPort(0).isIEEE()) OPMATH_FAIL("DMFloatTanPiX: input format unsupported");
    opmath::requireTableFraction(unit, kSourceFile, "DMFloatTanPiX");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    CFuncUnit::Port& portX = unit->getInPort(0);
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    const long bias = (1L << (wE - 1)) - 1;
    const int s = (wF + 2) / 2;
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);
    const _ExceptionSignals exc = getExceptions(x, en, true, false);

    Signal* cstBiasMwSMo = constant(model, Unsigned(wE), bias - s - 1, "cstBiasMwSMo", base);
    Signal* expX = x->exponent();
    Signal* oFracX = reinterpret(addLeadingOne(x->fraction(), "oFracX"), Unsigned(wF + 1), "oFracXInt");
    // |x| < 2^-(s+1): tan(pi x) is pi x to the format's precision.
    Signal* tanXIsX = compareLT(expX, cstBiasMwSMo, en, "tanXIsX");

    // pi 1.f lies in [pi, 2pi): the exponent gains 1, and 1 more when the
    // product reaches 4.
    Signal* piwFP1 = reinterpret(constantPi(model, wF + 1, "piwFP1", base), Unsigned(wF + 1), "piwFP1Bits");
    Signal* xpi = mult(oFracX, piwFP1, en, "xpi");
    Signal* fsel = of(xpi, 2 * wF + 1, "fsel");
    Signal* high = range(xpi, 2 * wF, wF, Unsigned(wF + 1), "fracRSmallPiXH");
    Signal* low = range(xpi, 2 * wF - 1, wF - 1, Unsigned(wF + 1), "fracRSmallPiXL");
    Signal* fracNorm = mux(low, high, fsel, en, "fracRSmallPiXNorm");
    Signal* expSmall = add(expX, fsel, en, "expRSmallpix");
    Signal* joined = conc(expSmall, fracNorm, "expFracRSmallpixConc");
    // One adder adds 1 to the exponent and half a unit of the kept fraction.
    simulation::MPZ update;
    mpz_setbit(update.value, static_cast<mp_bitcnt_t>(wF + 1));
    mpz_setbit(update.value, 0);
    Signal* rounded =
        add(joined, constant(model, Unsigned(wF + 2), update, "roundAndExpUpdateCst", base), en, "expRSmallpix2");
    Signal* expFrac = range(rounded, wF + wE, 1, Unsigned(wF + wE), "expFracRSmallPiXR");
    Signal* small = reinterpret(conc(x->sign(), expFrac, "resSmallPiXBits"), FloatingPoint::get(wE, wF), "resSmallPiX");

    Signal* spix = fpSinPiX(x, en, "spix");
    Signal* cpix = fpCosPiX(x, en, "cpix");
    Signal* tpix = fpDiv(spix, cpix, en, "tpix", false);

    // A zero gives a zero of its sign; so does a subnormal, which the unit
    // reads as one.
    Signal* signedZero =
        reinterpret(conc(x->sign(), constant(model, Unsigned(wE + wF), 0, "cstZeroEF", base), "signedZeroBits"),
                    FloatingPoint::get(wE, wF), "signedZero");
    Signal* select = conc(exc.zero, tanXIsX, "tanPiXOutMuxSel");
    Signal* result = mux(tpix, small, signedZero, signedZero, select, en, "tanPiXOutMux");
    opmath::driveOutput(unit, 0, result, "r")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE, wF);
    return true;
}
