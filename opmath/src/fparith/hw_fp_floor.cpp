// Floor and ceil: the fraction field masked to its integer bits, one unit
// added to the concatenated exponent and fraction where the magnitude must
// grow, and each output field picked from candidates gated by the case
// flags. Ceil is floor with the roles of the signs exchanged.
#include <vector>

#include <simulation/amath.h>
#include <unitcore/model.h>

#include "fparith/integral_rounding.h"
#include "framework/builder_support.h"
#include "opmath/fparith/hw_fp_rounding.h"
#include "opmath/framework/builder_fp.h"

namespace {

using opmath::gated;

// up: ceil, else floor. Returns the result, s, expR, fracR from the top.
Signal* floorOrCeil(const opmath::IntegralRoundingInputs& in, bool up) {
    const int wE = in.wE, wF = in.wF;
    Signal* en = in.enable;
    Signal* s = in.sign;
    Signal* E = in.exponent;
    Signal* F = in.fraction;
    const _ExceptionSignals& c = in.classes;
    Signal* biasC = in.constant(wE, in.bias, "bias");
    Signal* biasPwF = in.constant(wE, in.bias + wF, "biasPwF");

    // `grows`: the sign whose non-integral values round away from zero
    // (negative for floor, positive for ceil); `shrinks`: the other one.
    Signal* notS = inv(s, en, "notSignX");
    Signal* grows = up ? notS : s;
    Signal* shrinks = up ? s : notS;

    Signal* expLTBias = compareLT(E, biasC, en, "expLTBias");  // |x| < 1, zeros and subnormals included
    Signal* resIsZero = And(shrinks, expLTBias, en, "resIsZero");
    Signal* resIsUnit = And(grows, expLTBias, en, up ? "resIsOne" : "resIsMOne");  // the result is +1 or -1
    Signal* resIsInteger = compareGTE(E, biasPwF, en, "resIsInteger");             // infinities and NaNs too
    // 0 <= e <= wF - 1: the top e bits of F are integer bits.
    Signal* compRange = Nor(expLTBias, resIsInteger, en, up ? "expComputingRange" : "expCompRange");

    // Within the computing range the low bits of E - bias are e.
    Signal* unbiasedExp = sub(E, biasC, en, "unbiasedExp");
    const int maskBits = static_cast<int>(simulation::bitsForValue(wF));
    const int incBits = static_cast<int>(simulation::bitsForValue(wF + 1));
    Signal* maskAddr = range(unbiasedExp, maskBits - 1, 0, Unsigned(maskBits), "unbiasedExpLowerBits");
    Signal* incAddr = range(unbiasedExp, incBits - 1, 0, Unsigned(incBits), "unbiasedExpLowerBitsForInc");
    std::vector<simulation::MPZ> masks(static_cast<std::size_t>(wF)), increments(static_cast<std::size_t>(wF) + 1);
    for (int i = 0; i <= wF; ++i) {
        mpz_setbit(increments[static_cast<std::size_t>(i)].value, static_cast<mp_bitcnt_t>(wF - i));  // x's units bit
        if (i == wF) break;
        mpz_ptr m = masks[static_cast<std::size_t>(i)].value;  // the top i bits of the fraction field
        mpz_setbit(m, static_cast<mp_bitcnt_t>(wF));
        mpz_submul_ui(m, increments[static_cast<std::size_t>(i)].value, 1);
    }
    Signal* mask = table(maskAddr, masks, Unsigned(wF), en, "maskTable", true);
    Signal* increment = table(incAddr, increments, Unsigned(wF + 1), en, "maskIncrementTable", true);

    // Truncation, and whether it discarded anything.
    Signal* fracPostMask = And(F, mask, en, "fracPostMask");
    Signal* zeroWF = in.constant(wF, 0, "zeroWF");
    Signal* intFracValue = mux(fracPostMask, zeroWF, resIsUnit, en, "intFracValue");
    Signal* discarded = And(inv(mask, en, "invertedMaskBits"), F, en, "discardedFracBits");
    Signal* noDiscarded = compareEQ(discarded, zeroWF, en, "discardedBitsAllZeros");
    Signal* someDiscarded = inv(noDiscarded, en, "flagDiscardedFracBits");

    // One unit more in magnitude; a carry out of the fraction runs into the
    // exponent (1.5 becomes 2).
    Signal* expFrac = conc(std::vector<Signal*>{intFracValue, E, zero(in.model, in.base)}, "ovfExpFrac");
    Signal* incremented = add(expFrac, increment, en, "ovfExpIntFracValuePostIncMask");
    Signal* incFrac = range(incremented, wF - 1, 0, Unsigned(wF),
                            up ? "intFracPosWNonZeroDiscardedBits" : "intFracNegWNonZeroDiscardedBits");
    Signal* incExp = range(incremented, wF + wE - 1, wF, Unsigned(wE), "expNegNonZeroFrac");

    // The cases: the magnitude grows by one unit; the truncated fraction
    // stands; x's exponent stands.
    Signal* inc = And({grows, someDiscarded, compRange}, en, "negDiscBitsCompRange");
    Signal* keepFraction = And(Or(And(shrinks, compRange, en), And({grows, compRange, noDiscarded}, en), en,
                                  up ? "nCompNegOrPosWithZeroDiscBits" : "nCompPosOrNegWithZeroDiscBits"),
                               inv(resIsZero, en), en, "resNotZeroAndComp");
    Signal* keepExponent = Or({And({compRange, grows, noDiscarded}, en), And(shrinks, compRange, en), resIsInteger}, en,
                              up ? "compOrInteger" : "intCase");

    Signal* fracRNoExc = Or({gated(incFrac, inc, en, up ? "fracPosAndFracBits" : "fracNegAndFracBits"),
                             gated(intFracValue, keepFraction, en,
                                   up ? "fracNegOrPosWithZeroDisBitsComp" : "fracPosOrNegWithZeroDisBitsComp"),
                             gated(F, resIsInteger, en, "fracAndExpandedFlagResInt")},
                            en, "fracRNoExc");
    Signal* fracR = gated(fracRNoExc, Nor(c.infinity, c.zero, en, up ? "NotExcIOrZ" : "notInfOrZero"), en, "fracR");

    Signal* expRNoExc =
        Or({gated(incExp, inc, en, "compNegNonZeroDiscBits"),
            gated(biasC, resIsUnit, en, up ? "expResIsOne" : "expResIsMOne"),
            gated(E, keepExponent, en,
                  up ? "expIntegerOrCompPosDiscBitsZeroOrCompNeg" : "expIntegerOrCompNegDiscBitsZeroOrCompPos")},
           en, up ? "expRNoException" : "expRNoExc");
    Signal* expWithNaNInf = Or(expRNoExc, CastSigned(Or(c.nan, c.infinity, en, "excXNOrI")), en, "expWithNaNInf");
    // Ceil's -0 for negative values above -1 has a zero exponent too.
    Signal* cleared = up ? Or(c.zero, resIsZero, en, "rZero") : c.zero;
    Signal* expR = gated(expWithNaNInf, inv(cleared, en), en, "expR");
    return conc(std::vector<Signal*>{fracR, expR, s}, up ? "ceilX" : "floorX");
}

}  // namespace

DMFUniqueId DMFloatFloor::m_classId;
DMFUniqueId DMFloatCeil::m_classId;

bool DMFloatFloor::decompose(CMathFunc* unit) {
    return decomposeWith(unit, "DMFloatFloor", "opmath/hw_fp_floor", false, "floorX",
                         [](const opmath::IntegralRoundingInputs& in) { return floorOrCeil(in, false); });
}

bool DMFloatCeil::decompose(CMathFunc* unit) {
    return decomposeWith(unit, "DMFloatCeil", "opmath/hw_fp_ceil", false, "ceilX",
                         [](const opmath::IntegralRoundingInputs& in) { return floorOrCeil(in, true); });
}

// --- The builder.

Signal* fpFloor(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpFloor: The input signal must have floating-point semantics");
    const opmath::BuilderSequence s = opmath::startSequence(x, en, name, "fpFloor");
    return opmath::unitInFormatOf(s, x, new DMFloatFloor(x->fp()->exp(), x->fp()->frac()));
}
