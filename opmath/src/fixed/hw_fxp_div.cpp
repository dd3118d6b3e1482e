// The fixed-point divider.
#include "opmath/fixed/hw_fxp_div.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "framework/table_polynomial.h"

namespace {

// Divides by multiplying with a reciprocal: the divisor's magnitude is shifted until its leading
// one is on top, the reciprocal of that is looked up or evaluated, and its product with the
// dividend is shifted back according to the leading zeros removed. decompose builds this circuit
// and hands the product to rawQuotient or valueQuotient for placing and rounding, while Function
// computes the quotient directly in MPFR. The port formats must be stored first, because
// inverseFraction and both quotient methods read them from the members. A zero divisor runs
// through the same datapath and has its result replaced at the end.
constexpr const char* kSourceFile = "opmath/hw_fxp_div";
constexpr const char* kInverseCache = "inv1o1pX.cache";

using simulation::MPFR;
using simulation::MPZ;

// 2^wR / (1 + i 2^-(wY-1)) rounded to nearest, for every i of wY - 1 bits.
std::vector<MPZ> reciprocalTable(int wY, int wR) {
    // With wY = 3 and wR = 4 the divisors 1, 1.25, 1.5 and 1.75 give 16, 13, 11 and 9. The first
    // entry is 2^wR itself, so an entry needs wR + 1 bits. Adding the step repeatedly loses
    // nothing: decompose calls this for wY up to 12, and 128 bits hold each of those divisors
    // exactly.
    MPFR divisor(128), step(128), v(128);
    mpfr_set_ui(divisor, 1, MPFR_RNDN);
    mpfr_set_ui_2exp(step, 1, -(wY - 1), MPFR_RNDN);
    std::printf("ulp=%f\n", mpfr_get_d(step, MPFR_RNDN));
    std::vector<MPZ> entries(std::size_t{1} << (wY - 1));
    for (MPZ& entry : entries) {
        mpfr_ui_div(v, 1, divisor, MPFR_RNDN);
        entry = opmath::fixed::roundScaled(v, wR);
        mpfr_add(divisor, divisor, step, MPFR_RNDN);
    }
    return entries;
}

}  // namespace

DMFUniqueId DMFxPDiv::m_classId;

DMFxPDiv::DMFxPDiv(const FixedPoint& x, const FixedPoint& y, const FixedPoint& result, Quotient quotient)
    : m_xFormat(x), m_yFormat(y), m_outFormat(result), m_quotient(quotient) {}

void DMFxPDiv::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                        std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // A zero divisor gives an infinity with the dividend's sign. 0 / 0 gives plus infinity, where
    // mpfr_div would return NaN.
    if (mpfr_get_d(in[1].mpfr(), MPFR_RNDN) == 0.0)
        mpfr_set_inf(result.mpfr(), mpfr_sgn(in[0].mpfr()) < 0 ? -1 : 1);
    else
        mpfr_div(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPDiv::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    CFuncUnit::Port& portR = unit->getOutPort(0);
    if (!portX.isFixedPoint() || !portY.isFixedPoint()) OPMATH_FAIL("DMFxPDiv: input format unsupported");
    m_xFormat = opmath::fixed::portFormat(portX);
    m_yFormat = opmath::fixed::portFormat(portY);
    // If the output port is not fixed-point, the result format given to the constructor stays in
    // force.
    if (portR.isFixedPoint()) m_outFormat = opmath::fixed::portFormat(portR);
    // One sign flag, taken from x, steers the whole circuit below, so both operands have to agree
    // on it.
    const bool valid = m_xFormat.sign() == m_yFormat.sign();
    OPMATH_REQUIRE(valid, "valid", "Mixed signed inputs are not supported in FXPDiv");
    const bool isSigned = m_xFormat.sign();
    const int wY = m_yFormat.width(), wR = m_outFormat.width();
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    const auto type = [](const FixedPoint& f) { return FixedPoint::get(f.width(), f.fraction(), f.sign()); };
    Signal* xIn = opmath::fixed::takeInput(unit, 0, type(m_xFormat), "x");
    Signal* yIn = opmath::fixed::takeInput(unit, 1, type(m_yFormat), "y");
    Signal* en = opmath::fixed::takeEnable(unit);
    // The quotient is formed on the raw integers.
    const int wX = m_xFormat.width();
    // The operands' binary points are dropped here; valueQuotient brings them back through its k,
    // while rawQuotient works without them.
    Signal* x = reinterpret(xIn, FixedPoint::get(wX, 0, isSigned), "xInteger");
    Signal* y = reinterpret(yIn, FixedPoint::get(wY, 0, isSigned), "yInteger");

    // |y|, normalised to 1 + t.
    Signal* msbY = msb(y, "msbY");
    Signal* absY = y;
    if (isSigned) {
        // Flipping the bits and adding the sign negates a negative y and leaves any other y alone:
        // for wY = 4, -3 goes from 1101 to 0010 to 0011. The cut to wY bits still holds the
        // magnitude of the most negative y if read as unsigned, as -8 gives 1000.
        Signal* yPSE = Xor(y, CastSigned(msbY), en, "yPSE");
        Signal* yPSEA = add(yPSE, msbU(y, "msbUY"), en, "yPSEA");
        absY = range(yPSEA, wY - 1, 0, y->type(), "yPS");
    }
    Signal* zCount = lzc(absY, en, "zCount");
    // For example, 0011 has two leading zeros and becomes 1100, read as 1.5.
    Signal* normY = leftShift(absY, zCount, wY, en, "normY");
    Signal* yIsZero = compareEQ(y, zero(model, base), en, "yIsZero");
    // The reciprocal's fraction bits: those of the quotient, two more when
    // the quotient may reach its format's end for any divisor (x / y).
    const int wI = inverseFraction();
    Signal* oneInvRes = constant(model, Unsigned(wI + 1), opmath::fixed::power2(wI), "oneInvRes", base);

    // 1 / (1 + t) in (1/2, 1], wI fraction bits; a power of two has
    // t = 0 and the exact reciprocal. A one-bit divisor has nothing else.
    Signal* invResPostOneHandling = oneInvRes;
    if (wY > 1) {
        Signal* t = range(normY, wY - 2, 0, Fraction(wY - 1), "normYNoLeadOne");
        // The top bit is tested as well because y = 0 also leaves t at zero without being a power
        // of two.
        Signal* normYIsOne =
            And(msbU(normY, "normYMsb"), compareEQ(t, zero(model, base), en, "normYFracZero"), en, "normYIsOne");
        Signal* inv;
        if (wY <= 12) {
            inv = table(t, reciprocalTable(wY, wI), Unsigned(wI + 1), en, "invTable", true);
        } else {
            // The third parameter grows by one for every ten bits: wI = 11 gives 1 and wI = 18
            // gives 2. Below 11 the parameters stay at fixed values.
            const TabGenParams p = wI >= 11 ? TabGenParams{wI, wI + 1, (wI + 2) / 10} : TabGenParams{11, 12, 1};
            const opmath::CoefficientTable tab =
                opmath::coefficientTable(t, p, kInverseCache, en->net(), "invTabGen", "yAddr");
            Signal* pe = opmath::evaluatePolynomial(t, wY - 1, tab, en->net(), "invPolyEval", "yPPolyEval",
                                                    "peInverseOut", base);
            const int fP = pe->fxp()->fraction();
            // Both branches end with one integer bit over wI fraction bits. Missing fraction bits
            // are filled with zeros on the right; surplus ones are cut off without rounding.
            if (fP < wI)
                inv = conc(range(pe, fP, 0, nullptr, "upperChunk"),
                           constant(model, Unsigned(wI - fP), 0, "zPadding", base), "fxpInverseRes", Unsigned(wI + 1));
            else
                inv = range(pe, fP, fP - wI, Unsigned(wI + 1), "fxpInverseRes");
        }
        invResPostOneHandling = mux(inv, oneInvRes, normYIsOne, en, "invResPostOneHandling");
    }

    // x (negated for a negative signed divisor) times the reciprocal,
    // shifted back by the divisor's leading zeros.
    Signal* dividend = x;
    if (isSigned) {
        // Moving the divisor's sign onto the dividend keeps the reciprocal unsigned. The sum is
        // not cut back to wX bits, since the negated most negative x does not fit there as a
        // signed number.
        Signal* xPSX = Xor(x, CastSigned(msbY), en, "xPSX");
        dividend = add(xPSX, of(msbY, 0, "msbYBit"), en, "xPSXE");
    }
    Signal* prod = mult(dividend, invResPostOneHandling, en, "prodXInvY");
    Signal* resFinal;
    if (m_quotient == Quotient::Value) {
        resFinal = valueQuotient(prod, zCount, en);
    } else {
        resFinal = rawQuotient(prod, zCount, en);
    }

    Signal* replacement;
    // The result for a zero divisor: with wR = 8 it is 255 when unsigned; when signed it is 127
    // for x >= 0, 0 / 0 included, and the pattern 128, read as -128, for negative x.
    if (!isSigned) {
        replacement = constant(model, Unsigned(wR), opmath::fixed::allOnes(wR), "cstValOvf", base);
    } else {
        Signal* pos = constant(model, Unsigned(wR), opmath::fixed::allOnes(wR - 1), "cstValOvfPos", base);
        Signal* neg = constant(model, Unsigned(wR), opmath::fixed::power2(wR - 1), "cstValOvfneg", base);
        replacement = mux(pos, neg, msbU(x, "msbUX"), en, "cstOvf");
    }
    resFinal = mux(reinterpret(resFinal, Unsigned(wR)), replacement, yIsZero, en, "resFinal");
    opmath::driveOutput(unit, 0, resFinal, wR - 1, 0, "fxpDiv");
    return true;
}

// decompose sizes the reciprocal with this and valueQuotient derives its shift from it, so both
// must use the same number. For wR = 8 it is 10 for Quotient::Value and 8 otherwise.
int DMFxPDiv::inverseFraction() const { return m_outFormat.width() + (m_quotient == Quotient::Value ? 2 : 0); }

Signal* DMFxPDiv::rawQuotient(Signal* prod, Signal* zCount, Signal* en) const {
    CModel* model = prod->model();
    const std::string& base = prod->basename();
    const bool isSigned = m_xFormat.sign();
    const int wY = m_yFormat.width(), wR = m_outFormat.width();
    const SINT back = wY + (isSigned ? 1 : 0) - 1;
    Signal* cWOut = constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(back))), back, "cWOut", base);
    // The more leading zeros y had, the less the product moves right: for unsigned wY = 4, y = 3
    // has two, so the shift is 3 - 2 = 1.
    Signal* rShiftCount = CastUnsigned(sub(cWOut, zCount, en, "rShiftCountS"), "rShiftCount");
    if (isSigned) {
        const int W = prod->width();
        prod = range(prod, W - 2, 0, FixedPoint::get(W - 1, prod->fxp()->fraction(), true), "rightShiftInput");
    }
    Signal* shifted = rightShiftNoSticky(prod, rShiftCount, wY - 1, en, "prodPostRightShift");
    const int V = shifted->width();
    // The top bit is left out and the next wR + 1 are kept, the lowest of them being the half bit
    // for the rounding.
    Signal* post = range(shifted, V - 2, V - 2 - wR, Unsigned(wR + 1), "prodPostRightShiftPost");

    // Round to nearest, ties upward; an unsigned all-ones value stays.
    Signal* addend = one(model, base);
    // With wR = 4, a post of 7 stands for 3.5 and becomes 8, which is 4 once the lowest bit is
    // dropped. A post of 31 would become 32, whose bits 4 to 1 are zero, so its addend is withheld
    // and the quotient stays 15.
    if (!isSigned) addend = And(inv(AndR(post, en, "allOnes"), en), one(model, base), en, "addOp2");
    return range(add(post, addend, en, "prodPostRightShiftPostRnd"), wR, 1, Unsigned(wR), "quotient");
}

Signal* DMFxPDiv::valueQuotient(Signal* prod, Signal* zCount, Signal* en) const {
    CModel* model = prod->model();
    const std::string& base = prod->basename();
    const bool isSigned = m_xFormat.sign();
    const int wY = m_yFormat.width(), wR = m_outFormat.width(), wI = inverseFraction();
    // prod = (X / Y) 2^(wI + wY - 1 - z) for the raw operands: twice the
    // quotient's raw value (X / Y) 2^k, k = fR + fY - fX, lies T = wI + wY -
    // 2 - z - k places to the right, at least wI - 1 - k; below zero the
    // product takes L zeros on the right first.
    const int k = m_outFormat.fraction() + m_yFormat.fraction() - m_xFormat.fraction();
    // With fX = 0, fY = fR = 8 and wI = 10, k is 16 and the smallest shift would be -7, so L = 7
    // brings it to 0.
    const int L = std::max(0, k + 1 - wI);
    Signal* wide = prod;
    if (L > 0)
        wide = conc(prod, constant(model, Unsigned(L), 0, "prodPad", base), "prodExt",
                    FixedPoint::get(prod->width() + L, 0, isSigned));
    else
        wide = reinterpret(prod, FixedPoint::get(prod->width(), 0, isSigned), "prodExt");
    // The shift for z = 0, and so the largest. With wY = 8, wI = 10 and k = 4 it is 12; an
    // unsigned y of raw 16 has z = 3, leaving 9. A raw x of 24 then gives 24 * 1024 >> 9 = 48,
    // twice the quotient 24.
    const SINT most = wY - 1 + (wI - 1 - k + L);
    Signal* shiftMost =
        constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(most))), most, "quotientShiftMost", base);
    Signal* count = CastUnsigned(sub(shiftMost, zCount, en, "quotientShiftS"), "quotientShift");
    // No sticky bit is needed, because rounding with ties upward depends on nothing below the half
    // bit, which is the lowest bit kept.
    Signal* twice = rightShiftNoSticky(wide, count, static_cast<int>(most), en, "twiceQuotient");
    // Half a unit added, then floor: ties upward; beyond the format the
    // quotient saturates at its ends.
    Signal* halves = reinterpret(twice, FixedPoint::get(twice->width(), 1, isSigned), "quotientHalves");
    return opmath::fixed::roundedOnto(halves, FixedPoint::get(wR, 0, isSigned), en, "quotient");
}
