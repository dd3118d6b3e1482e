// The fractional part.
#include "opmath/fparith/hw_fp_frac.h"

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "fparith/fp_class.h"
#include "fparith/integral_rounding.h"
#include "framework/frame.h"

namespace {

// Splits off the fractional part of x, with x's sign, as a reference value in Function and as a
// circuit in decompose. The circuit computes its cases side by side and picks by exponent: x
// itself below 1 in magnitude, a zero for an integral x, and otherwise the bits below the binary
// point, shifted out and renormalised. The class code comes last and overrides the exponent and
// fraction, so those fields may hold leftovers until then.
constexpr const char* kSourceFile = "opmath/hw_fp_frac";

}  // namespace

DMFUniqueId DMFloatFrac::m_classId;

DMFloatFrac::DMFloatFrac(unsigned wE, unsigned wF) : m_wE(wE), m_wF(wF) {}

void DMFloatFrac::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                           std::vector<mpfr_rnd_t>) {
    NumValue r(precisions[0]);
    // The requested rounding is ignored: a fractional part has no more significant bits than x, so
    // it is exact once the precision holds x.
    mpfr_frac(r.mpfr(), in[0].mpfr(), MPFR_RNDN);
    out.push_back(std::move(r));
}

bool DMFloatFrac::decompose(CMathFunc* unit) {
    const opmath::IntegralRoundingInputs in =
        opmath::takeIntegralRoundingInputs(unit, "DMFloatFrac", kSourceFile, false, opmath::kFracCheckLine);
    const int wE = in.wE, wF = in.wF;
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    CModel* model = in.model;
    const std::string& base = in.base;
    Signal* en = in.enable;
    const _ExceptionSignals& c = in.classes;
    Signal* e = in.exponent;
    const SINT bias = in.bias;

    // x is integral from exponent bias + wF on, and passes below bias.
    Signal* resIsZero = compareGTE(e, in.constant(wE, bias + wF, "cstBiasPwF"), en, "resIsZero");
    Signal* resIsX = compareLTE(e, in.constant(wE, bias - 1, "cstBiasM1"), en, "resIsX");

    // The significand moved up by the unbiased exponent: its fractional
    // bits fill a wF-bit fraction, normalised by their leading zeros.
    Signal* oFracX = add(one(model, base), in.x->fraction(), en, "oFracX");
    Signal* shiftValue = sub(e, in.constant(wE, bias, "cstBias"), en, "shiftValue");
    // Only shifts of 0 to wF - 1 count, as the two exponent comparisons override the rest. With wF
    // = 4, 2.75 is 1.0110 at exponent bias + 1: 10110 shifted by 1 is 101100, whose low four bits
    // 1100 are 0.75.
    Signal* aligned = leftShift(oFracX, shiftValue, wF, en, "alignedXFxP");
    Signal* fractional = range(aligned, wF - 1, 0, Fraction(wF), "fracXPosFxP");
    // An all-zero fraction counts wF, which fracIsZero detects.
    Signal* zeroCount = lzc(fractional, en, "zeroCount");
    Signal* fracIsZero = compareEQ(zeroCount, in.constant(static_cast<int>(simulation::bitsForValue(wF)), wF, "cstWF"),
                                   en, "fracIsZero");
    Signal* normalised = leftShift(fractional, zeroCount, wF, en, "alignedFracFinal");
    // The leading one becomes the hidden bit and a zero fills the lsb: 0.75 turns 1100 into
    // fraction 1000 at exponent bias - 1, while 0.25, from 0100, counts one zero and gets 0000 at
    // bias - 2.
    Signal* finalFrac =
        conc(range(normalised, wF - 2, 0, Unsigned(wF - 1), "alignedFracFinalU"), zero(model, base), "finalFrac");
    Signal* finalExp = range(sub(in.constant(wE, bias - 1, "cstBiasM1"), zeroCount, en, "finalExpExt"), wE - 1, 0,
                             Unsigned(wE), "finalExp");
    Signal* negAndNotNaN = And(in.sign, inv(c.nan, en), en, "negAndNotNaN");
    Signal* finalVal = conc(negAndNotNaN, finalExp, finalFrac, "finalValFP", FloatingPoint::get(wE, wF));
    Signal* preExc = mux(finalVal, in.x, resIsX, en, "muxFPPreExc");
    Signal* preExcSign = of(preExc, wE + wF, "muxFPPreExcSign");
    Signal* preExcExp = range(preExc, wE + wF - 1, wF, Unsigned(wE), "muxFPPreExcExp");
    Signal* preExcFrac = range(preExc, wF - 1, 0, Unsigned(wF), "muxFPPreExcFrac");

    // Zeros, infinities, integral values and zero fractional parts give a
    // zero; infinity is never the class.
    Signal* fracZero = And({c.normal, inv(resIsZero, en), inv(resIsX, en), fracIsZero}, en, "xRegAndFracZero");
    Signal* integral = And(c.normal, resIsZero, en, "xRegAndInt");
    // The sign is left alone here, so -3 gives -0.
    Signal* excRZero = Or({c.zero, c.infinity, integral, fracZero}, en, "excRZero");
    Signal* code = opmath::classCode(c.nan, zero(model, base), excRZero, en, "concExc", "excREnc");

    // An FPLib word carries the class code above its sign, so its fields go out as they are. An
    // IEEE word can show its class only through exponent and fraction, which are therefore
    // rewritten from the code.
    const bool fplib = unit->getOutPort(0).isFPLib();
    Signal* result = nullptr;
    if (fplib) {
        result = conc(std::vector<Signal*>{preExcFrac, preExcExp, preExcSign, code}, "RFrac");
    } else {
        const auto [exponent, fraction] =
            opmath::fieldsOfClass(model, base, wE, wF, code, preExcExp, preExcFrac, en, "expRPostExc", "fracRPostExc");
        result = conc(std::vector<Signal*>{fraction, exponent, preExcSign}, "RFrac");
    }
    CFuncUnit::Port& out = opmath::driveOutput(unit, 0, result, "fracR")->getOutPort(CBitSelect::O_DATA0);
    if (fplib)
        out.setFPLib(wE, wF);
    else
        out.setIEEE(wE, wF);
    return true;
}
