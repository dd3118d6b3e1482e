// FPC to a wider FPC mantissa.
#include "opmath/fparith/hw_fpc_to_fpc.h"

#include <unitcore/signalops.h>

#include "fparith/fpc_casts.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Widens the mantissa of an FPC number without changing its value, which leaves headroom above it
// and spare places below. The netlist is wiring alone: zeros are joined to both ends of the
// mantissa, while the sign, exponent and exception word pass through. castFPCToFPC makes the unit
// and types its ports; decompose reads the input widths from the ports but the wider mantissa
// width from the constructor.
constexpr const char* kSourceFile = "opmath/hw_fpc_to_fpc";

}  // namespace

DMFUniqueId DMFloatCastFPCtoFPC::m_classId;

// A mantissa of 0 asks for the width wF unchanged; the builder below does not let that value
// through and wants the width spelled out.
DMFloatCastFPCtoFPC::DMFloatCastFPCtoFPC(unsigned wE, unsigned wF, unsigned mantissa)
    : m_wE(wE), m_wF(wF), m_fpcWF(mantissa == 0 ? wF : mantissa) {}

void DMFloatCastFPCtoFPC::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                   std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::castToFPCReference(out, in[0].mpfr(), precisions[0]);
}

bool DMFloatCastFPCtoFPC::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatCastFPCtoFPC: input format unsupported");
    const int e = portX.getWE(), m = portX.getWF(), w = static_cast<int>(m_fpcWF);
    m_wE = static_cast<unsigned>(e);
    m_wF = static_cast<unsigned>(m);
    // An odd difference could not be split into two equal pads, and unequal pads would move the
    // mantissa against the point its exponent refers to.
    OPMATH_REQUIRE(w >= m && (w - m) % 2 == 0, "(m_fpcWF - m_wF) % 2 == 0",
                   "DMFloatCastFPCtoFPC: the mantissa can only widen, by an even number of bits");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, e, m, portX.disconnectAndGetOldNet(), "x", base);
    Signal* exception =
        new Signal(Unsigned(opmath::kFPCExceptionWidth), unit->getInPort(1).disconnectAndGetOldNet(), "xExc", base);
    // No gate or register here uses the enable, yet its net is taken off the port like those of
    // the other two inputs.
    unit->getInPort(2).disconnectAndGetOldNet();

    Signal* mantissa = x->fraction();
    if (w > m) {
        // With m = 24 and w = 28, two zeros go on each side and a leading one at bit 23 moves to
        // bit 25. The exponent needs no correction: fpcNorm, narrowing 28 bits back to 24, adds 2
        // to it and subtracts the two leading zeros again.
        const int pad = (w - m) / 2;
        mantissa = conc(constant(model, Unsigned(pad), 0, "leftPad", base), mantissa,
                        constant(model, Unsigned(pad), 0, "rightPad", base), "fracXPost", Unsigned(w));
    }
    Signal* value = conc(x->sign(), x->exponent(), mantissa, "r", FloatingPoint::get(e, w));

    const bool typed = unit->getOutPort(0).isIEEE();
    CBitSelect* valueOut = opmath::driveOutput(unit, 0, value, "rCastFPToFPC");
    if (typed) valueOut->getOutPort(CBitSelect::O_DATA0).setIEEE(e, w);
    // Widening cannot change the class of a number, so the exception word leaves as it came.
    opmath::driveOutput(unit, 1, exception, "rCastFPToFPCExc")
        ->getOutPort(CBitSelect::O_DATA0)
        .setFixedPoint(false, opmath::kFPCExceptionWidth, 0);
    return true;
}

// --- The builder.

opmath::FPCPair castFPCToFPC(opmath::FPCPair x, Signal* en, std::string name, int mantissa) {
    OPMATH_BUILDER_REQUIRE(x.first && x.first->fp() != nullptr, "x.first->fp()!=NULL",
                           "castFPCToFPC: The input signal must have floating-point semantics");
    OPMATH_BUILDER_REQUIRE(mantissa > 0, "mantissa > 0", "castFPCToFPC: the mantissa width must be positive");
    const int e = x.first->fp()->exp(), f = x.first->fp()->frac();
    const opmath::BuilderSequence s = opmath::startSequence(x.first, en, name, "castFPCToFPC");
    auto [unit, nets] = opmath::makeUnit(
        s, new DMFloatCastFPCtoFPC(static_cast<unsigned>(e), static_cast<unsigned>(f), static_cast<unsigned>(mantissa)),
        {x.first->net(), x.second->net()}, 2);
    unit->getInPort(0).setIEEE(e, f);
    opmath::typeException(unit->getInPort(1));
    // This mark is what decompose looks for before it sets the IEEE format on the value it drives
    // out.
    unit->getOutPort(0).setIEEE(e, mantissa);
    opmath::typeException(unit->getOutPort(1));
    unit->PropagateClocksAndWidths(nullptr);
    return opmath::fpcResults(s, nets, e, mantissa);
}
