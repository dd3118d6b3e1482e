// The fixed-point reciprocal: the method by width, the normalisation around
// the wide methods, and the direct table.
#include "opmath/fixed/hw_fxp_reciprocal.h"

#include <cstdio>
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>
#include <unitcore/signalops.h>

#include "fixed/fxp_support.h"
#include "fixed/reciprocal_methods.h"
#include "framework/check.h"
#include "framework/frame.h"

namespace {

using opmath::fixed::fxp;

// Builds a hardware unit for 1/x and evaluates the same function in MPFR. Up to 11 bits one table
// holds each result, a few bits more take multipartite tables, and wider inputs go through an
// approximation that works on a mantissa in [1, 2). Unless the input is already there, normalise
// shifts it into that range and records the sign, the shift and a zero flag, which denormalise
// then uses to bring the result back. The direct table and denormalise both saturate at the
// output's ends, but they round ties differently.
constexpr const char* kSourceFile = "opmath/hw_fxp_reciprocal";

using opmath::fixed::ReciprocalMethods;
using simulation::MPFR;
using simulation::MPZ;

// The normalised input m in [1, 2) of a nonzero x = m 2^e, the sign of a
// signed x, and the right shift e + Io - 1 that brings a reciprocal r in
// (1/2, 1] of m to the output's weights.
struct Normalised {
    Signal* m;
    // Null for an unsigned input; denormalise tests this pointer to choose between its signed and
    // unsigned paths.
    Signal* sign;
    Signal* shiftOutVal;
    Signal* inputZero;  // x = 0, which has no m
};

// Takes the magnitude, counts its leading zeros and shifts them out, so that the leading one
// becomes the integer bit of m. The exponent e follows from the same count. For x = 0 there is no
// leading one and m is 0, so the other fields mean nothing unless inputZero is checked.
Normalised normalise(Signal* x, const FixedPoint& in, const FixedPoint& out, Signal* en) {
    CModel* model = x->model();
    const std::string& base = x->basename();
    const int w = in.width(), f = in.fraction(), I = w - f, Io = out.width() - out.fraction();
    Signal* sign = nullptr;
    Signal* magnitude = x;
    if (in.sign()) {
        sign = msbU(x, "signIn");
        // Two's complement negation in two steps: invert all bits when the sign is set, then add
        // the sign bit at the lowest weight. A positive x passes through both unchanged.
        Signal* onesComplement = Xor(x, CastSigned(sign), en, "xInOneC", true);
        Signal* twos = add(onesComplement, reinterpret(sign, fxp(1, f), "signAsOC"), en, "xTwosC");
        // One bit wider than x, because the most negative input has a magnitude of 2^(w-1) units
        // and the sum is kept whole. The leading zero count below therefore includes one more zero
        // for a signed input.
        magnitude = rangeS(twos, fxp(w + 1, f), "xTwosCR", true);
    }
    const int wm = magnitude->width();
    Signal* zeros = lzc(magnitude, en, "leadingZeros");
    Signal* aligned = leftShift(magnitude, zeros, wm, en, "alignedInput");
    Signal* m = reinterpret(aligned, fxp(wm, wm - 1), "x");
    const FixedPoint* shiftType = opmath::fixed::fitting(zeros->fxp(), I - 1);
    Signal* shiftAmount = sub(constant(model, shiftType, I - 1, "shiftConstant", base), zeros, en, "shiftAmount");
    // Makes up for the extra magnitude bit of a signed input. With w = 20, f = 16 and Io = 4, x =
    // 1 has 3 leading zeros unsigned, so the shift is (3 - 3) + 3 = 3; signed it has 4, and (3 -
    // 4) + 4 is 3 again.
    const SINT msb = in.sign() ? Io : Io - 1;
    Signal* msbConstant =
        constant(model, opmath::fixed::fitting(shiftAmount->fxp(), msb), msb, in.sign() ? "msbop1" : "msbo", base);
    // The count reaches the full width wm only when no bit is set.
    Signal* inputZero = compareEQ(zeros, constant(model, zeros->type(), wm, "allZeroCount", base), en, "inputIsZero");
    return {m, sign, add(shiftAmount, msbConstant, en, "shiftOutVal"), inputZero};
}

// r in (1/2, 1] of the normalised input, shifted back, rounded half up and
// saturated at the output's ends (a negative shift and 1/0 saturate too).
Signal* denormalise(Signal* r, const Normalised& n, const FixedPoint& out, Signal* en) {
    CModel* model = r->model();
    const std::string& base = r->basename();
    const int Wo = out.width(), Fo = out.fraction();
    const FixedPoint* outType = FixedPoint::get(Wo, Fo, out.sign());
    // r below 1 is read one place higher and shifted one place more. The
    // bit of weight 1 is r's top bit when r has one integer bit.
    Signal* atLeastOne = rangeS(r, fxp(1, 0), "shiftOutValSelect", true);
    // Both candidates have Wo + 1 bits with the leading one of r on top: high starts at weight 1,
    // low at weight 1/2. The bit beyond the output's width is there for rounding.
    Signal* high = rangeSE(r, fxp(Wo + 1, Wo), en, "finalShifterInputHigh", true, true);
    Signal* low = rangeSE(r, fxp(Wo + 1, Wo + 1), en, "finalShifterInputLow", true, true);
    Signal* input = mux(reinterpret(low, Unsigned(Wo + 1)), reinterpret(high, Unsigned(Wo + 1)), atLeastOne, en,
                        "finalShifterInput");
    // Adds the one extra place when r is below 1. With shiftOutVal = 3, r = 1 is shifted by 3 and
    // r = 0.75 by 4.
    Signal* shift = add(n.shiftOutVal, inv(atLeastOne, en), en, "shiftOutValPostUpdate");
    Signal* shifted = rightShiftNoSticky(input, CastUnsigned(shift), Wo + 1, en, "xRightShiftFinal");
    Signal* negativeShift = msbU(shift, "shiftOutValPostUpdateMSBU");
    Signal* value;
    Signal* rounding;
    Signal* saturation;
    if (n.sign) {
        // One's complement of the magnitude, one bit wider: a result that
        // rounds to zero keeps a sign apart from one beyond the range.
        Signal* magnitude = conc(zero(model, base), shifted, "xRightShiftFinalExt");
        value = reinterpret(Xor(magnitude, CastSigned(n.sign), en, "xRightShiftFinalOCUR", true),
                            fxp(Wo + 2, Fo + 1, true), "xRightShiftFinalOC");
        // Each constant includes a half unit of the output, which is 1 at this weight. A negative
        // result needs another 1 to turn the one's complement into the two's complement: a
        // magnitude of 5 (2.5 units) inverts to -6, plus 2 is -4, and dropping the last bit leaves
        // -2.
        rounding = mux(constant(model, fxp(2, Fo + 1), 1, "rndOneCst", base),
                       constant(model, fxp(2, Fo + 1), 2, "rndTwoCst", base), n.sign, en, "roundingConstant");
        saturation = mux(opmath::fixed::largestOf(model, outType, "ovfConstantPos", base),
                         opmath::fixed::smallestOf(model, outType, "ovfConstantNeg", base), n.sign, en, "ovfConstant");
    } else {
        value = reinterpret(shifted, fxp(Wo + 1, Fo + 1), "xRightShiftFinalOC");
        rounding = constant(model, fxp(2, Fo + 1), 1, "rndOneCst", base);
        saturation = opmath::fixed::largestOf(model, outType, "ovfConstant", base);
    }
    Signal* rounded = add(value, rounding, en, "resPostRnd");
    // A negative shift means the result lies at or above 2^Io, and the unsigned shifter would
    // misread it as a large amount. The range check is made after rounding because the added half
    // unit can itself carry past the largest value.
    Signal* overflow =
        Or({negativeShift, n.inputZero, opmath::fixed::beyondRange(rounded, outType, en, "resPostRndOvf")}, en,
           "ovfCondition");
    Signal* result = rangeS(rounded, outType, "resultFinalComp", true);
    return mux(result, saturation, overflow, en, "resultFinal");
}

// 1/x for every input pattern, clamped to the output's range (1/0 takes the
// largest value); round to nearest, ties to even.
std::vector<MPZ> reciprocalTable(const FixedPoint& in, const FixedPoint& out) {
    const int w = in.width(), f = in.fraction(), Wo = out.width(), Fo = out.fraction();
    const int so = out.sign() ? 1 : 0;
    MPFR v(10 * w), maxV(10 * w + Wo), minV(10 * w + Wo);
    // The largest output value, with one bit fewer when the output has a sign.
    mpfr_set_z_2exp(maxV, opmath::fixed::allOnes(Wo - so), -Fo, MPFR_RNDN);
    if (in.sign()) {
        mpfr_set_z_2exp(minV, opmath::fixed::power2(Wo - so), -Fo, MPFR_RNDN);
        mpfr_neg(minV, minV, MPFR_RNDN);
    } else {
        mpfr_set_zero(minV, 1);
    }
    std::vector<MPZ> entries(std::size_t{1} << w);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        long value = static_cast<long>(i);
        // The index is the raw bit pattern, so the upper half of a signed table stands for
        // negative values: at w = 8, index 255 is -1.
        if (in.sign() && i >= (std::size_t{1} << (w - 1))) value -= 1L << w;
        if (value == 0) {
            mpfr_set(v, maxV, MPFR_RNDN);
        } else {
            mpfr_set_si_2exp(v, value, -f, MPFR_RNDN);
            mpfr_ui_div(v, 1, v, MPFR_RNDN);
            // Clamping comes before rounding, and both limits lie on the output grid, so rounding
            // cannot leave the range. With 8-bit unsigned formats of 7 fraction bits, index 1
            // gives 1/2^-7 = 128, is clamped to 255/128 and stored as 255; index 192 (1.5) gives
            // 85.33 and is stored as 85.
            if (mpfr_greater_p(v, maxV)) mpfr_set(v, maxV, MPFR_RNDN);
            if (mpfr_less_p(v, minV)) mpfr_set(v, minV, MPFR_RNDN);
        }
        entries[i] = opmath::fixed::roundScaled(v, Fo);
    }
    return entries;
}

}  // namespace

DMFUniqueId DMFxPReciprocal::m_classId;

DMFxPReciprocal::DMFxPReciprocal(const FixedPoint& inFormat, const FixedPoint& outFormat, bool inputInOneToTwo,
                                 int method)
    : DMFxPMethodFunc(inFormat, outFormat, inputInOneToTwo, method, Operation::Reciprocal) {}

// The constant 1 is exact at whatever precision is asked for, so the division is the only
// rounding. A zero input gives an infinity here, where the datapaths saturate.
void DMFxPReciprocal::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                               std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    MPFR one(precisions[0]);
    mpfr_set_ui(one, 1, roundings[0]);
    mpfr_div(result.mpfr(), one, in[0].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

bool DMFxPReciprocal::decompose(CMathFunc* unit) {
    requireDatapath(kSourceFile, nullptr,
                    "FixedPoint reciprocal. Cannot build a vaild architecture from the input specifications");
    const int w = m_inFormat.width();
    const bool isSigned = m_inFormat.sign();
    const bool flag = m_inputInOneToTwo != 0;
    OPMATH_REQUIRE(w <= 24 || !(flag && isSigned), "!(m_inputInOneTwo && signed)",
                   "FixedPoint reciprocal: a signed input in [1, 2) has no datapath at 25 to 32 bits");
    Signal* x = opmath::fixed::takeInput(unit, 0, fxp(w, m_inFraction, isSigned), "xFxp");
    Signal* en = opmath::fixed::takeEnable(unit);
    ReciprocalMethods methods(unit->getModel(), unit->GetName(), en, m_inFormat, m_outFormat, flag);

    Signal* r;
    if (w <= 11) {
        m_methodName = "tables";
        const FixedPoint* outType = fxp(m_outFormat.width(), m_outFraction, m_outFormat.sign());
        r = table(reinterpret(x, Unsigned(w), "recipAddr"), reciprocalTable(m_inFormat, m_outFormat), outType, en,
                  "recipTable", true);
    } else if (w <= 16 + (isSigned ? 1 : 0)) {
        // A signed input may have 17 bits here, since its sign is not counted in n.
        m_methodName = "multipartite tables";
        const int n = w - (isSigned ? 1 : 0);
        // In [1, 2) the leading bit is known to be 1, which leaves n - 1 bits to split; smallBits
        // then stays 0.
        const Split s = splitInput(flag ? n - 1 : n, true);
        int smallBits = 0;
        if (!flag) {
            smallBits = smallTableBits(n);
        }
        r = methods.multipartite(x, smallBits, s.a, s.b, s.c);
    } else {
        // Stays empty when the flag is set, and is then not read: normalise and denormalise run
        // under the same condition.
        Normalised n{};
        Signal* m = x;
        if (!flag) {
            n = normalise(x, m_inFormat, m_outFormat, en);
            m = n.m;
        } else if (w > 24) {
            // The top bit is the integer bit.
            m = reinterpret(x, fxp(w, w - 1), "xInOneToTwo");
        }
        // The method number has an effect only above 24 bits.
        if (w <= 24) {
            m_methodName = "table and multiplication";
            r = methods.tableAndMultiplication(m);
        } else if (m_method == 0) {
            m_methodName = "multipartite table + newton-raphson";
            r = methods.newtonRaphson(m);
        } else if (m_method == 1) {
            m_methodName = "taylor";
            r = methods.taylor(m);
        } else {
            m_methodName = "halley";
            r = methods.halley(m);
        }
        if (!flag) r = denormalise(r, n, m_outFormat, en);
    }
    opmath::driveOutput(unit, 0, r, m_outFormat.width() - 1, 0, "fxpRecip");
    return true;
}
