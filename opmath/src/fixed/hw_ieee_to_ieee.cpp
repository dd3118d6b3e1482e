// Between IEEE floating-point formats.
#include "opmath/fixed/hw_ieee_to_ieee.h"

#include <algorithm>

#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

// Converts a value between two IEEE floating-point formats by building signals for the exponent,
// the fraction and the special cases. decompose reads both formats from the unit's ports, rebiases
// the exponent, rounds or pads the fraction, and then picks the output fields by the result's
// class. With equal formats the input goes straight to the output. A normal input whose result
// falls below the normal range becomes a zero and one beyond it an infinity, with the input's
// sign.
constexpr const char* kSourceFile = "opmath/hw_ieee_to_ieee";

// The result's class from (NaN, infinity, zero), NaN first: 0 zero, 1
// regular, 2 infinity, 3 NaN.
constexpr const char* kResultClasses = "1 0 2 0 3 3 3 3";

}  // namespace

DMFUniqueId DMFPIEEEToFPIEEE::m_classId;

DMFPIEEEToFPIEEE::DMFPIEEEToFPIEEE(unsigned wEIn, unsigned wFIn, unsigned wEOut, unsigned wFOut)
    : m_wEIn(wEIn), m_wFIn(wFIn), m_wEOut(wEOut), m_wFOut(wFOut) {}

void DMFPIEEEToFPIEEE::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                                std::vector<mpfr_rnd_t>) {
    NumValue result(precisions[0]);
    // Rounds to nearest with ties to even whatever modes are passed, as the datapath does; the
    // output's exponent range is not applied here.
    mpfr_set(result.mpfr(), in[0].mpfr(), MPFR_RNDN);
    out.push_back(std::move(result));
}

bool DMFPIEEEToFPIEEE::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portR = unit->getOutPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFPIEEEToFPIEEE: input format unsupported");
    if (!portR.isIEEE()) OPMATH_FAIL("DMFPIEEEToFPIEEE: output unsupported");
    const int wEi = portX.getWE(), wFi = portX.getWF(), wEo = portR.getWE(), wFo = portR.getWF();
    m_wEIn = static_cast<unsigned>(wEi);
    m_wFIn = static_cast<unsigned>(wFi);
    m_wEOut = static_cast<unsigned>(wEo);
    m_wFOut = static_cast<unsigned>(wFo);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, wEi, wFi, portX.disconnectAndGetOldNet(), "x", base);
    Signal* fpRes = x;
    if (wEi != wEo || wFi != wFo) {
        Signal* en = opmath::fixed::takeEnable(unit);
        const auto cst = [&](const Type* type, SINT v, const std::string& name) {
            return constant(model, type, v, name, base);
        };
        const SINT biasIn = (SINT{1} << (wEi - 1)) - 1, biasOut = (SINT{1} << (wEo - 1)) - 1;
        // One bit wider than the larger exponent, so that the difference fits with its sign:
        // double to single gives 127 - 1023 = -896 in 12 signed bits.
        Signal* cstBiasOut = cst(Signed(std::max(wEi, wEo) + 1), biasOut - biasIn, "cstBiasOut");
        const _ExceptionSignals exc = getExceptions(x, en, true, false);
        Signal* fracX = x->fraction();
        Signal* expX = x->exponent();

        Signal* fracR;
        Signal* expR;
        Signal* expRExt;
        if (wFo < wFi) {
            // Rebias and round in one addition, so that a carry out of the
            // fraction raises the exponent.
            Signal* fracXWOP1 = range(fracX, wFi - 1, wFi - wFo - 1, Fraction(wFo + 1), "fracXWOP1");
            Signal* expXFracX = add(expX, fracXWOP1, en, "expXFracX");
            // To nearest, ties to even: half a unit added at the round bit
            // carries only when the round bit is set, and it is added only
            // when a bit below the round bit is set or the kept fraction is
            // odd, so that an exact tie goes to the even neighbour.
            Signal* fracXLsb = of(fracX, wFi - wFo, "fracXLsb");
            // From 52 to 23 fraction bits the kept lsb is bit 29, the round bit is 28, and bits 27
            // to 0 feed the sticky. Where just one bit is dropped, nothing lies below the round
            // bit and the lsb decides alone.
            Signal* roundUp = wFi - wFo >= 2
                                  ? Or(OrR(range(fracX, wFi - wFo - 2, 0), en, "sticky"), fracXLsb, en, "roundUp")
                                  : fracXLsb;
            Signal* rndBit = reinterpret(roundUp, FixedPoint::get(1, wFo + 1, false), "rndBit");
            Signal* rndExpUpdate = add(cstBiasOut, rndBit, en, "rndExpUpdate");
            Signal* expFracR = add(expXFracX, rndExpUpdate, en, "expFracR");
            const int top = expFracR->width() - 1;
            fracR = range(expFracR, wFo, 1, Unsigned(wFo), "fracR");
            expR = range(expFracR, wFo + wEo, wFo + 1, Unsigned(wEo), "expR");
            // Kept at full width and signed, since the cut to wEo bits would hide a negative or
            // too large exponent from the range tests.
            expRExt = range(expFracR, top, wFo + 1, Signed(top - wFo), "expRExt");
        } else {
            fracR = wFo > wFi ? conc(fracX, cst(Unsigned(wFo - wFi), 0, "zP"), "fracR", Unsigned(wFo)) : fracX;
            expRExt = add(expX, cstBiasOut, en, "expRExt");
            expR = range(expRExt, wEo - 1, 0, Unsigned(wEo), "expR");
        }

        // Tested after rounding: in double to single an exponent of 896 rebiases to 0 and gives a
        // zero, unless the rounding carries it to 1; 1151 gives 255, an infinity.
        Signal* expUdf = compareLTE(expRExt, zero(model, base), en, "expUdf");
        Signal* allOnes = constant(model, Unsigned(wEo), opmath::fixed::allOnes(wEo), "expWEOutAllO", base);
        Signal* expOvf = compareGTE(expRExt, allOnes, en, "expOvf");
        // The range tests count for normal inputs only: a double NaN's exponent of 2047 rebiases
        // to 1151 and would otherwise raise the overflow as well.
        Signal* excRZero = Or(exc.zero, And(exc.normal, expUdf, en, "inRegAndUdf"), en, "excRZero");
        Signal* excRInf = Or(exc.infinity, And(exc.normal, expOvf, en, "inRegAndOvf"), en, "excRInf");
        Signal* excREnc =
            muxSelectEnc(conc(exc.nan, excRInf, excRZero, "concExc"), kResultClasses, Unsigned(2), en, "excREnc");
        Signal* expRPostExc = mux(cst(Unsigned(wEo), 0, "expZero"), expR, allOnes, allOnes, excREnc, en, "expRPostExc");
        // A NaN's payload is replaced by a fraction of 1, non-zero so that the all-ones exponent
        // is not read as an infinity.
        Signal* fracRPostExc =
            mux(cst(Unsigned(wFo), 0, "fracZero"), reinterpret(fracR, Unsigned(wFo)), cst(Unsigned(wFo), 0, "fracInf"),
                cst(Unsigned(wFo), 1, "fracNaN"), excREnc, en, "fracRPostExc");
        fpRes = conc(x->sign(), expRPostExc, fracRPostExc, "fpRes", FloatingPoint::get(wEo, wFo));
    }
    CBitSelect* select = opmath::driveOutput(unit, 0, fpRes, wFo + wEo, 0, "outR");
    select->getOutPort(CBitSelect::O_DATA0).setIEEE(wEo, wFo);
    return true;
}
