// Fixed point to floating point.
#include "opmath/fixed/hw_fxp_to_fp.h"

#include <algorithm>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fxp_to_fp";

}  // namespace

DMFUniqueId DMFxPToFP::m_classId;

DMFxPToFP::DMFxPToFP(unsigned wE, unsigned wF, bool tiesToEven) : m_wE(wE), m_wF(wF), m_tiesToEven(tiesToEven) {}

void DMFxPToFP::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    mpfr_set(result.mpfr(), in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPToFP::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portR = unit->getOutPort(0);
    if (!portX.isFixedPoint()) OPMATH_FAIL("DMFxPToFP: input format unsupported");
    if (!portR.isIEEE() && !portR.isFPLib()) OPMATH_FAIL("DMFxPToFP: output format unsupported");
    const FixedPoint in = opmath::fixed::portFormat(portX);
    m_w = in.width();
    m_f = in.fraction();
    m_signed = in.sign();
    m_wE = static_cast<unsigned>(portR.getWE());
    m_wF = static_cast<unsigned>(portR.getWF());
    const bool ieee = portR.isIEEE();
    // Refused before any port is taken.
    OPMATH_REQUIRE(m_w <= 2 || portR.isIEEE(), "portR.isIEEE()",
                   "Error in fixed-to-floating point; output type of FPLib is not yet supported for the general "
                   "branch");
    Signal* x = opmath::fixed::takeInput(unit, 0, FixedPoint::get(m_w, m_f, m_signed), "x");
    Signal* en = opmath::fixed::takeEnable(unit);
    Signal* r = m_w <= 2 ? narrow(x, !ieee) : general(x, en);
    const int wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    CBitSelect* select = opmath::driveOutput(unit, 0, r, wE + wF + (ieee ? 0 : 2), 0, "outXR");
    CFuncUnit::Port& out = select->getOutPort(CBitSelect::O_DATA0);
    if (ieee)
        out.setIEEE(wE, wF);
    else
        out.setFPLib(wE, wF);
    return true;
}

Signal* DMFxPToFP::general(Signal* x, Signal* en) const {
    CModel* model = x->model();
    const std::string& base = x->basename();
    const int w = m_w, wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    // |x| as a w-bit pattern; -2^(w-1) gives 1 and w - 1 zeros, its magnitude.
    Signal* signX;
    Signal* y = x;
    if (m_signed) {
        // On the integer pattern, so that the sign adds one unit.
        Signal* xi = reinterpret(x, Signed(w), "xInteger");
        signX = msbU(x, "signX");
        Signal* xXorSign = Xor(xi, reinterpret(signX, Signed(1)), en, "xXorSign");
        y = range(add(xXorSign, signX, en, "yE"), w - 1, 0, x->type(), "y");
    } else {
        signX = zero(model, base);
    }
    const std::pair<Signal*, Signal*> shifted = lzcShifter(y, en, "lzcShifterZ");
    Signal* n = shifted.first;
    Signal* c = shifted.second;
    Signal* inIsZero = compareEQ(c, constant(model, c->type(), w, "maxCount", base), en, "inIsZero");

    // The biased exponent of bit w - 1, less the leading zeros.
    const SINT msbValue = (SINT{1} << (wE - 1)) + w - m_f - 2;
    const FixedPoint* msbType = msbValue >= 1 ? Unsigned(static_cast<int>(simulation::bitsForValue(msbValue)))
                                              : Signed(static_cast<int>(simulation::bitsForValue(-msbValue)) + 1);
    Signal* expPreRnd = sub(constant(model, msbType, msbValue, "msbIn", base), c, en, "expPreRnd");

    Signal* fracR;
    Signal* expR = expPreRnd;
    if (wF < w - 1) {
        // Exponent and fraction as one number, so that the carry of the
        // rounding raises the exponent.
        Signal* fracRnd = range(n, w - 2, w - 2 - wF, Fraction(wF + 1), "fracRnd");
        Signal* expFracRnd = add(expPreRnd, fracRnd, en, "expFracRnd");
        // Half a unit added rounds up from the round bit; with ties to even
        // it is added only when a bit below it is set or the kept fraction
        // is odd.
        Signal* half = ulp(expFracRnd);
        if (m_tiesToEven) {
            Signal* odd = of(n, w - 1 - wF, "fracLsb");
            Signal* up = w - 3 - wF >= 0 ? Or(OrR(range(n, w - 3 - wF, 0), en, "sticky"), odd, en, "roundUp") : odd;
            half = reinterpret(up, half->type(), "halfOrNone");
        }
        Signal* expFracR = add(expFracRnd, half, en, "expFracR");
        const int top = expFracR->width() - 1;
        fracR = range(expFracR, wF, 1, Fraction(wF), "fracR");
        expR = range(expFracR, top, wF + 1, Signed(top - wF), "expR");
    } else if (wF == w - 1) {
        fracR = range(n, w - 2, 0, Fraction(wF), "fracR");
    } else {
        fracR = conc(range(n, w - 2, 0, nullptr, "fracN"), constant(model, Unsigned(wF - w + 1), 0, "zP", base),
                     "fracR", Fraction(wF));
    }

    Signal* udf = compareLTE(expR, zero(model, base), en, "udf");
    Signal* expInf = constant(model, Unsigned(wE), opmath::fixed::allOnes(wE), "expInf", base);
    Signal* ovf = compareGTE(expR, expInf, en, "ovf");
    Signal* excSelector = Or({inIsZero, ovf, udf}, en, "excSelector");
    Signal* fracRPostExc =
        mux(fracR, constant(model, Fraction(wF), 0, "fracZero", base), excSelector, en, "fracRPostExc");
    Signal* udfOrInZero = Or(udf, inIsZero, en, "udfOrInZero");
    Signal* expField = range(expR, wE - 1, 0, Unsigned(wE), "expRField");
    Signal* expRPostExc = mux(expField, constant(model, Unsigned(wE), 0, "expZero", base), expInf, expInf,
                              conc(ovf, udfOrInZero, "expSelect"), en, "expRPostExc");
    return conc(signX, expRPostExc, fracRPostExc, "outRes", FloatingPoint::get(wE, wF));
}

Signal* DMFxPToFP::narrow(Signal* x, bool fplib) const {
    CModel* model = x->model();
    const std::string& base = x->basename();
    const int w = m_w, wE = static_cast<int>(m_wE), wF = static_cast<int>(m_wF);
    const SINT half = SINT{1} << (wE - 1), expMax = (SINT{1} << wE) - 1;
    // Per code: exponent (before clamping), sign and fraction msb.
    struct Word {
        SINT e;
        int s;
        int m;
    };
    std::vector<Word> words{{0, 0, 0}, {half - 1 - m_f, w == 1 && m_signed ? 1 : 0, 0}};
    if (w == 2) {
        words.push_back({half - m_f, m_signed ? 1 : 0, 0});
        words.push_back({m_signed ? half - 1 - m_f : half - m_f, m_signed ? 1 : 0, m_signed ? 0 : 1});
    }
    std::vector<Signal*> codes;
    for (std::size_t code = 0; code < words.size(); ++code) {
        const Word& word = words[code];
        const std::string k = std::to_string(code);
        // An exponent beyond the field is a zero or an infinity of the
        // code's sign, as on the wider inputs: its fraction is cleared.
        const SINT e = std::min(std::max(word.e, SINT{0}), expMax);
        const int m = word.e > 0 && word.e < expMax ? word.m : 0;
        std::vector<Signal*> fields;  // least significant first
        if (wF > 1) fields.push_back(constant(model, Unsigned(wF - 1), 0, "fz" + k, base));
        fields.push_back(constant(model, Unsigned(1), m, "fm" + k, base));
        fields.push_back(constant(model, Unsigned(wE), e, "e" + k, base));
        fields.push_back(constant(model, Unsigned(1), word.s, "s" + k, base));
        if (fplib) {
            // The class of the coded value: zero, normal, or infinity where
            // the exponent reached all ones.
            const int cls = code == 0 || word.e <= 0 ? 0 : word.e >= expMax ? 2 : 1;
            fields.push_back(constant(model, Unsigned(2), cls, "c" + k, base));
        }
        codes.push_back(
            conc(fields, "mOp" + k, fplib ? static_cast<const Type*>(FPLib::get(wE, wF)) : FloatingPoint::get(wE, wF)));
    }
    return mux(codes, reinterpret(x, Unsigned(w), "xCode"), nullptr, "r");
}
