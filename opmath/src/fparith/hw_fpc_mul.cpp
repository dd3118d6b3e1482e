// The FPC multipliers: the explicit form's class, and the datapath and
// reference model both forms share.
#include "opmath/fparith/hw_fpc_mul.h"

#include <memory>
#include <string>

#include <unitcore/signalops.h>

#include "fparith/fpc_arith.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Multiplies two IEEE operands into an FPC product: a value with two more exponent bits and,
// beside it, flags for infinity, zero and NaN. decomposeFPCProduct builds the datapath for both
// forms, and fpcProductReference computes the reference value. DMFloatFPCMul applies them with the
// explicit form chosen, and fpcMul checks the signals and wraps the class in a generator.
constexpr const char* kSourceFile = "opmath/hw_fpc_mul";

}  // namespace

namespace opmath {

// Takes the operands from input ports 0 and 1 and the enable from port 2, and drives the value on
// output 0 and the flags on output 1. explicitOne changes just the stored mantissa and its width.
// The widths returned are the operands', so callers add the FPC form's extra bits themselves.
FPCWidths decomposeFPCProduct(CMathFunc* unit, int roundingType, bool explicitOne, const char* className,
                              const char* kSourceFile) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    const std::string unsupported = std::string(className) + ": input format unsupported";
    if (!portX.isIEEE() || !portY.isIEEE()) OPMATH_FAIL(unsupported.c_str());
    const int wE = portX.getWE(), wF = portX.getWF();
    // One wE and one wF drive every bit position below, so operands of different formats cannot be
    // mixed.
    OPMATH_REQUIRE(portY.getWE() == wE && portY.getWF() == wF,
                   "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", nullptr);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* y = buildFPSignal(true, wE, wF, portY.disconnectAndGetOldNet(), "y", base);
    Signal* en = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    // Subnormals count as zeros.
    const _ExceptionSignals cx = getExceptions(x, en, true, false);
    const _ExceptionSignals cy = getExceptions(y, en, true, false);

    Signal* expSum = add(x->exponent(), y->exponent(), en, "expSum");
    // Both exponents carry the bias, so one is taken off the sum. For wE = 8 it is 127, and 127 +
    // 128 (for 1 and 2) gives 128, the exponent of 2.
    Signal* expPostBiasSub =
        sub(expSum, constant(model, Signed(wE), (1L << (wE - 1)) - 1, "cstBias", base), en, "expPostBiasSub");

    // The product of the significands 1.f, in [1, 4) with 2 wF fraction
    // bits; normBit is set when it is 2 or more.
    Signal* prod = truncMult(addLeadingOne(x->fraction(), "oFracX"), addLeadingOne(y->fraction(), "oFracY"), 2 * wF + 2,
                             en, "prod");
    Signal* normBit = of(prod, 2 * wF + 1, "normBit");
    // The bits that decide the rounding sit one place higher when the product is 2 or more. With
    // wF = 23 the fraction is bits 45 to 23, with guard 22 and round 21; with normBit set it is
    // bits 46 to 24, with guard 23 and round 22.
    Signal* last = mux(of(prod, wF, "lPreNorm"), of(prod, wF + 1, "lPreNorm2"), normBit, en, "last");
    Signal* guard = mux(of(prod, wF - 1, "guardPreNorm"), of(prod, wF, "guardWhenNorm"), normBit, en, "guard");
    Signal* roundPreNorm = of(prod, wF - 2, "roundPreNorm");
    Signal* round = mux(roundPreNorm, of(prod, wF - 1, "roundWhenNormBit"), normBit, en, "round");
    // Covers the bits below the lower round position, 20 to 0 for wF = 23. When normBit is set,
    // bit 21 falls below the round bit too, and the next line adds it. The range needs wF to be at
    // least 3.
    Signal* stickyPreNorm = OrR(range(prod, wF - 3, 0, Unsigned(wF - 2), "stickyRange"), en, "stickyPreNorm");
    Signal* sticky = Or(stickyPreNorm, And(normBit, roundPreNorm, en, "roundWhenNorm"), en, "sticky");
    Signal* manPostNorm = multNormNoLeadOne(prod, wF, Unsigned(wF), en, "manPostNorm");

    Signal* signPreExc = Xor(x->sign(), y->sign(), en, "signPreExc");
    // The sign goes in because directed rounding depends on it. The result may be null, and a
    // constant 0 then takes the place of the round bit below.
    Signal* roundBit = roundUp(roundingType, signPreExc, last, guard, Or(round, sticky, en, "roundBitCond0"), en);
    // Exponent and fraction in one word: one adder adds normBit to the
    // exponent and the round bit to the fraction, whose carry raises the
    // exponent.
    Signal* expFracPreRnd =
        conc(range(expPostBiasSub, wE + 1, 0, Unsigned(wE + 2)), manPostNorm, "expFracPreRnd", Signed(wE + wF + 2));
    // The wF - 1 zeros put normBit at bit wF, the units place of the exponent, and leave the round
    // bit at bit 0. A fraction of all ones with the round bit set turns to zero and carries into
    // the exponent, so 1.11...1 becomes 2.
    Signal* normRnd = conc(normBit, constant(model, Unsigned(wF - 1), 0, "wfM1Z", base),
                           roundBit ? roundBit : constant(model, Unsigned(1), 0, "noRoundBit", base), "normRnd");
    Signal* expFracPostRnd = add(expFracPreRnd, normRnd, en, "expFracPostRnd");
    Signal* rMantissa = range(expFracPostRnd, wF - 1, 0, Unsigned(wF), "rMantissa");
    // The exponent of a product of normal numbers always fits.
    Signal* rExp = range(expFracPostRnd, wE + wF + 1, wF, Signed(wE + 2), "rExp");
    Signal* mantissa =
        explicitOne ? conc(constant(model, Unsigned(1), 1, "leadingOne", base), rMantissa, "roMantissa") : rMantissa;
    const int m = explicitOne ? wF + 1 : wF;

    Signal* excRZ = Or(And(cx.zero, Or(cy.zero, cy.normal, en, "yZR"), en, "xZyZR"),
                       And(cy.zero, Or(cx.zero, cx.normal, en, "xZR"), en, "yZxZR"), en, "excRZ");
    Signal* excRI = Or({And(cx.infinity, cy.normal, en, "xIyR"), And(cy.infinity, cx.normal, en, "yIxR"),
                        And(cy.infinity, cx.infinity, en, "yIxI")},
                       en, "excRI");
    // Zero times infinity counts as NaN. A NaN operand raises neither of the other flags, since
    // their terms need both operands to be zero, normal or infinite.
    Signal* excRN =
        Or({cx.nan, cy.nan, And(cx.zero, cy.infinity, en, "xZyI"), And(cy.zero, cx.infinity, en, "yZxI")}, en, "excRN");
    // The order is infinity, zero, NaN from the top bit, so zero times infinity gives 001 and an
    // ordinary product 000. The exponent and mantissa of r are not forced to special values, so
    // readers must consult these flags first.
    Signal* rExc = conc(excRI, excRZ, excRN, "rExc");
    // A NaN result has its sign cleared; zeros and infinities keep the product's sign.
    Signal* rSign = And(signPreExc, inv(excRN, en, "notExcRN"), en, "rSign");
    Signal* r = conc(rSign, rExp, mantissa, "r", FloatingPoint::get(wE + 2, m));

    driveOutput(unit, 0, r, "mulR")->getOutPort(CBitSelect::O_DATA0).setIEEE(wE + 2, m);
    driveOutput(unit, 1, rExc, "mulRExc")->getOutPort(CBitSelect::O_DATA0).setFixedPoint(false, kFPCExceptionWidth, 0);
    return {static_cast<unsigned>(wE), static_cast<unsigned>(wF)};
}

// Appends a single value, the product rounded once at the first output's precision, and nothing
// for the flags. The operands are taken as they are, without the datapath's reading of subnormals
// as zeros.
void fpcProductReference(std::vector<NumValue>& out, const std::vector<NumValue>& in,
                         const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings) {
    NumValue result(precisions[0]);
    mpfr_mul(result.mpfr(), in[0].mpfr(), in[1].mpfr(), roundings[0]);
    out.push_back(std::move(result));
}

}  // namespace opmath

DMFUniqueId DMFloatFPCMul::m_classId;

DMFloatFPCMul::DMFloatFPCMul(unsigned wE, unsigned wF, int roundingType)
    : m_wE(wE), m_wF(wF), m_roundingType(roundingType) {
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCMul: Unsupported rounding type");
}

void DMFloatFPCMul::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                             std::vector<mpfr_rnd_t> roundings) {
    opmath::fpcProductReference(out, in, precisions, roundings);
}

bool DMFloatFPCMul::decompose(CMathFunc* unit) {
    const opmath::FPCWidths w = opmath::decomposeFPCProduct(unit, m_roundingType, true, "DMFloatFPCMul", kSourceFile);
    m_wE = w.e;
    m_wF = w.m;
    // The FPC widths follow from the operands': 8 and 23 become 10 and 24, the extra fraction bit
    // being the stored leading one.
    m_fpcWE = m_wE + 2;
    m_fpcWF = m_wF + 1;
    return true;
}

// --- The builder.

opmath::FPCPair fpcMul(Signal* x, Signal* y, Signal* en, std::string name, int rounding) {
    OPMATH_BUILDER_REQUIRE(x && y && x->fp() != nullptr && y->fp() != nullptr, "x->fp()!=NULL && y->fp()!=NULL",
                           "fpcMul: The input signal must have floating-point semantics");
    // The format of x stands for both operands; a differing y is caught later, in
    // decomposeFPCProduct.
    auto generator = std::make_unique<DMFloatFPCMul>(static_cast<unsigned>(x->fp()->exp()),
                                                     static_cast<unsigned>(x->fp()->frac()), rounding);
    return opmath::productIntoFPC(x, y, en, name, "fpcMul", std::move(generator), 1);
}
