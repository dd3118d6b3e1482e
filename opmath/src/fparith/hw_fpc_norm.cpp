// The FPC normaliser.
#include "opmath/fparith/hw_fpc_norm.h"

#include <memory>

#include <simulation/amath.h>
#include <unitcore/signalops.h>

#include "fparith/fpc_arith.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Brings an FPC number, whose leading one may sit anywhere in the mantissa, to a narrower mantissa
// with the leading one at the top, rounding it on the way. fpcNorm builds the unit and types its
// ports; decompose reads the widths back from those ports and lays out the netlist on the nets it
// takes from them. A three-bit exception word travels beside the number and says whether it is
// infinite, zero or NaN, so the number's own exponent and mantissa count only while no bit of that
// word is set.
constexpr const char* kSourceFile = "opmath/hw_fpc_norm";

}  // namespace

DMFUniqueId DMFloatFPCNorm::m_classId;

DMFloatFPCNorm::DMFloatFPCNorm(unsigned wE, unsigned wF, unsigned outWF, int roundingType)
    : m_wE(wE), m_wF(wF), m_outWF(outWF), m_roundingType(roundingType) {
    if (!opmath::isRoundingType(roundingType)) OPMATH_FAIL("DMFloatFPCNorm: Unsupported rounding type");
}

void DMFloatFPCNorm::Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                              std::vector<mpfr_rnd_t>) {
    OPMATH_FAIL("DMFloatFPCNorm doesnt have an implementation for Function()");
}

// Expects the number on input 0, its exception word on input 1 and the enable on input 2. The
// width members are overwritten with the widths of the ports, so after this call they describe the
// unit and not the constructor's arguments; only the rounding type still comes from the
// constructor.
bool DMFloatFPCNorm::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portR = unit->getOutPort(0);
    OPMATH_REQUIRE(portX.isIEEE(), "portX.isIEEE()", "input must be in floating-point format");
    OPMATH_REQUIRE(portR.isIEEE(), "portR.isIEEE()", "output must be in floating-point format");
    const int e = portX.getWE(), m = portX.getWF(), mOut = portR.getWF();
    // d bits are dropped: the lsb's neighbour is the guard bit and at least
    // one sticky bit lies below it; the headroom d / 2 is whole.
    const int d = m - mOut;
    OPMATH_REQUIRE(mOut >= 1 && d >= 2 && d % 2 == 0, "m_wF - m_outWF >= 2 && (m_wF - m_outWF) % 2 == 0",
                   "DMFloatFPCNorm: the mantissa must narrow by an even number of bits, at least 2");
    m_wE = static_cast<unsigned>(e);
    m_wF = static_cast<unsigned>(m);
    m_outWF = static_cast<unsigned>(mOut);
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, e, m, portX.disconnectAndGetOldNet(), "x", base);
    Signal* xExc =
        new Signal(Unsigned(opmath::kFPCExceptionWidth), unit->getInPort(1).disconnectAndGetOldNet(), "xExc", base);
    Signal* enable = new Signal(Boolean(), unit->getInPort(2).disconnectAndGetOldNet(), "enableSignal", base);
    Signal* expX = reinterpret(x->exponent(), Signed(e), "expX");
    Signal* fracX = reinterpret(x->fraction(), Unsigned(m), "fracX");
    Signal* signX = x->sign();

    // A leading one at bit p stands for the exponent e + h - (m - 1 - p).
    const int h = d / 2;
    Signal* offset = constant(model, Unsigned(static_cast<int>(simulation::bitsForValue(h))), h, "offsetVal", base);
    // With m = 28 and mOut = 24, d is 4 and h is 2. A leading one at bit 25 has two zeros above
    // it, so the exponent becomes expX + 2 - 2 and keeps its value; at bit 27, after growth by two
    // places, it becomes expX + 2.
    Signal* expPostOffset = add(expX, offset, enable, "expPostOffset");
    auto [shifted, count] = lzcShifter(fracX, enable, "shiftedFracCount");
    // The count equals m when no mantissa bit is set. The exponent and the constant leading one
    // built below then mean nothing, and the exception word has to mark the result as zero.
    Signal* countAllZeros =
        compareEQ(count, constant(model, count->type(), m, "maxZeroCountMantisa", base), enable, "countAllZeros");
    Signal* expPostNorm = sub(expPostOffset, count, enable, "expPostNorm");

    Signal* lsbBit = of(shifted, d, "lsbBit");
    Signal* guardBit = of(shifted, d - 1, "guardBit");
    // With d = 4 the dropped bits are 3 to 0: bit 3 is the guard bit and bits 2 to 0 feed this OR.
    // The check that d is at least 2 keeps the range from being empty.
    Signal* stickyBit = OrR(range(shifted, d - 2, 0, Unsigned(d - 1), "stickyRange"), enable, "stickyBit");
    Signal* roundBit = opmath::roundUp(m_roundingType, signX, lsbBit, guardBit, stickyBit, enable);

    // Exponent and fraction in one word, so that a carry out of the
    // fraction raises the exponent.
    Signal* fraction = range(shifted, m - 2, d, Unsigned(mOut - 1), "mantissaNormPreRndNoLeadingOne");
    Signal* expFracPreRnd =
        conc(range(expPostNorm, e - 1, 0, Unsigned(e)), fraction, "expFracPreRnd", Signed(e + mOut - 1));
    // A null roundBit means there is nothing to add, and the word goes on without an adder. With
    // mOut = 4, a fraction of 111 rounded up turns to 000 and raises the exponent by one; the
    // constant leading one then gives the mantissa 1000, which is right without a second shift.
    Signal* expFrac = roundBit ? add(expFracPreRnd, roundBit, enable, "expFracPostRnd") : expFracPreRnd;
    Signal* rMantissa = conc(constant(model, Unsigned(1), 1, "leadingOne", base),
                             range(expFrac, mOut - 2, 0, Unsigned(mOut - 1), "rMantissaPostRndNoLeadOne"), "rMantissa");
    Signal* rExp = range(expFrac, mOut + e - 2, mOut - 1, Signed(e), "rExp");

    Signal* rExcI = of(xExc, 2, "rExcI");
    Signal* xExcZ = of(xExc, 1, "xExcZ");
    Signal* rExcN = of(xExc, 0, "rExcN");
    // Infinity and NaN outrank an empty mantissa: the count may raise the zero flag only when
    // neither of them is set.
    Signal* secondCondZR =
        And(inv(Or(rExcI, rExcN, enable, "rExcIOrN"), enable, "notIOrN"), countAllZeros, enable, "secondCondZR");
    Signal* rExcZ = Or(xExcZ, secondCondZR, enable, "rExcZ");
    Signal* rExc = conc(rExcI, rExcZ, rExcN, "rExc");
    // A number whose mantissa cancelled is a zero of the rounding type's
    // sign, as an exact zero sum in IEEE arithmetic: +0, -0 toward minus
    // infinity.
    Signal* zeroSign = constant(model, Unsigned(1), m_roundingType == 1 ? 1 : 0, "cancelledSign", base);
    // An input already flagged as zero keeps its own sign; zeroSign is meant for a zero that was
    // found here by the count.
    Signal* cancelled = And(secondCondZR, inv(xExcZ, enable, "notXExcZ"), enable, "cancelled");
    Signal* sign = mux(signX, zeroSign, cancelled, enable, "rSign");
    Signal* r = conc(sign, rExp, rMantissa, "r", FloatingPoint::get(e, mOut));

    opmath::driveOutput(unit, 0, r, "normR")->getOutPort(CBitSelect::O_DATA0).setIEEE(e, mOut);
    opmath::driveOutput(unit, 1, rExc, "normRExc")
        ->getOutPort(CBitSelect::O_DATA0)
        .setFixedPoint(false, opmath::kFPCExceptionWidth, 0);
    return true;
}

// --- The builder.

opmath::FPCPair fpcNorm(opmath::FPCPair x, Signal* en, std::string name, const FloatingPoint* target, int rounding) {
    OPMATH_BUILDER_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                           "fpcNorm: The input signal must have floating-point semantics");
    OPMATH_BUILDER_REQUIRE(target != nullptr, "target!=NULL", "fpcNorm: a target format is required");
    // Only the fraction width of the target is used. The exponent keeps x's width, and the
    // mantissa gets one more bit for its stored leading one, so a target fraction of 23 bits gives
    // m = 24. Whether f - m is even and large enough is checked in decompose.
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac(), m = target->frac() + 1;
    auto generator = std::make_unique<DMFloatFPCNorm>(static_cast<unsigned>(e), static_cast<unsigned>(f),
                                                      static_cast<unsigned>(m), rounding);
    opmath::FPCUnit u = opmath::fpcUnit(opmath::startSequence(x.first, en, name, "fpcNorm"), std::move(generator),
                                        {x.first->net(), x.second->net()}, e, m);
    u.unit->getInPort(0).setIEEE(e, f);
    opmath::typeException(u.unit->getInPort(1));
    u.unit->PropagateClocksAndWidths(nullptr);
    return u.result;
}
