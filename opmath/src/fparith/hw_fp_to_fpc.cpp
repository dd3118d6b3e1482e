// IEEE into FPC.
#include "opmath/fparith/hw_fp_to_fpc.h"

#include <unitcore/signalops.h>

#include "fparith/fpc_casts.h"
#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/fparith/fpc.h"
#include "opmath/framework/builder_fp.h"

namespace {

constexpr const char* kSourceFile = "opmath/hw_fp_to_fpc";

}  // namespace

namespace opmath {

// Appends two results in the order of the unit's outputs, first the value and then its class code.
// The value is rounded to nearest at the requested precision; a NaN, zero or infinity passes
// through as such and is also named by the code.
void castToFPCReference(std::vector<NumValue>& out, mpfr_srcptr x, unsigned precision) {
    NumValue value(precision);
    mpfr_set(value.mpfr(), x, MPFR_RNDN);
    NumValue code(4);
    const int c = mpfr_nan_p(x) ? kFPCNaN : mpfr_zero_p(x) ? kFPCZero : mpfr_inf_p(x) ? kFPCInfinity : kFPCNumber;
    mpfr_set_ui(code.mpfr(), static_cast<unsigned long>(c), MPFR_RNDN);
    out.push_back(std::move(value));
    out.push_back(std::move(code));
}

}  // namespace opmath

DMFUniqueId DMFloatCastIEEEtoFPC::m_classId;

// A mantissa of 0 stands for "as wide as the fraction", which keeps the leading one hidden.
DMFloatCastIEEEtoFPC::DMFloatCastIEEEtoFPC(unsigned wE, unsigned wF, unsigned mantissa)
    : m_wE(wE), m_wF(wF), m_fpcWF(mantissa == 0 ? wF : mantissa) {}

void DMFloatCastIEEEtoFPC::Function(std::vector<NumValue>& out, std::vector<NumValue> in,
                                    std::vector<unsigned> precisions, std::vector<mpfr_rnd_t>) {
    opmath::castToFPCReference(out, in[0].mpfr(), precisions[0]);
}

// The widths of x are taken from the port and overwrite those given to the constructor; the
// mantissa width w stays the constructor's.
bool DMFloatCastIEEEtoFPC::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE()) OPMATH_FAIL("DMFloatCastIEEEtoFPC: input format unsupported");
    const int wE = portX.getWE(), wF = portX.getWF(), w = static_cast<int>(m_fpcWF);
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    m_fpcWE = m_wE + 2;
    // The bits left over once the fraction and an explicit leading one are placed. For wF = 23, w
    // = 24 leaves 0 and w = 26 leaves 2, one for each side; w = 25 leaves 1 and is refused. The
    // test for >= 0 is needed because a negative even number also passes % 2 == 0.
    const int padWidth = w - wF - 1;
    OPMATH_REQUIRE(w == wF || (padWidth >= 0 && padWidth % 2 == 0), "padWidth % 2 == 0",
                   "Problem in DMFloatCastIEEEtoFPC");
    CModel* model = unit->getModel();
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    Signal* enable = new Signal(Boolean(), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", base);

    // Subnormals count as zeros.
    const _ExceptionSignals classes = getExceptions(x, enable, true, false);
    // Infinity is bit 2, zero bit 1 and NaN bit 0, the order in which the FPC adder picks them
    // apart.
    Signal* exception = conc(classes.infinity, classes.zero, classes.nan, "outExc");
    // The bias stays that of wE. The two zeros on top keep the field nonnegative when the adder
    // reads it as signed, with one bit of headroom.
    Signal* exponent = conc(constant(model, Unsigned(2), 0, "zz", base), x->exponent(), "expR");
    Signal* mantissa = x->fraction();
    // The leading one is written without looking at the class, so a zero gets it too. Consumers
    // must go by the exception bits, as the explicit adder does when it replaces a zero's
    // mantissa.
    if (w != wF) {
        // h zero bits and the leading one, the fraction, h zero bits.
        const int h = padWidth / 2;
        // The vector form of conc takes the lowest part first, the opposite of the calls with
        // separate arguments above and below.
        std::vector<Signal*> parts;
        if (h > 0) parts.push_back(constant(model, Unsigned(h), 0, "rightPad", base));
        parts.push_back(mantissa);
        parts.push_back(constant(model, Unsigned(h + 1), 1, "leftPad", base));
        mantissa = conc(parts, "fracXPost", Unsigned(w));
    }
    Signal* value = conc(x->sign(), exponent, mantissa, "r", FloatingPoint::get(wE + 2, w));

    const bool typed = unit->getOutPort(0).isIEEE();
    CBitSelect* valueOut = opmath::driveOutput(unit, 0, value, "rCastFPToFPC");
    if (typed) valueOut->getOutPort(CBitSelect::O_DATA0).setIEEE(wE + 2, w);
    opmath::driveOutput(unit, 1, exception, "rCastFPToFPCExc")
        ->getOutPort(CBitSelect::O_DATA0)
        .setFixedPoint(false, opmath::kFPCExceptionWidth, 0);
    return true;
}

// --- The builders.

namespace {

// IEEE (E, F) into FPC (E + 2, mantissa).
opmath::FPCPair castIntoFPC(Signal* x, Signal* en, const std::string& name, int mantissa, const char* builder) {
    const int e = x->fp()->exp(), f = x->fp()->frac();
    OPMATH_BUILDER_REQUIRE(mantissa > 0, "mantissa > 0", "castIEEEToFPC: the mantissa width must be positive");
    const opmath::BuilderSequence s = opmath::startSequence(x, en, name, builder);
    auto [unit, nets] = opmath::makeUnit(
        s,
        new DMFloatCastIEEEtoFPC(static_cast<unsigned>(e), static_cast<unsigned>(f), static_cast<unsigned>(mantissa)),
        {x->net()}, 2);
    // decompose reads its widths from this port and rejects one that is not IEEE; the type on
    // output 0 decides whether it marks the value it drives.
    unit->getInPort(0).setIEEE(e, f);
    unit->getOutPort(0).setIEEE(e + 2, mantissa);
    opmath::typeException(unit->getOutPort(1));
    unit->PropagateClocksAndWidths(nullptr);
    return opmath::fpcResults(s, nets, e + 2, mantissa);
}

}  // namespace

// The explicit form needs a mantissa of F + 1 + 2h bits; a mantissa of F gives the hidden form,
// and other widths fail in decompose.
opmath::FPCPair castIEEEToFPC(Signal* x, Signal* en, std::string name, int mantissa) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "castIEEEToFPC: The input signal must have floating-point semantics");
    return castIntoFPC(x, en, name, mantissa, "castIEEEToFPC");
}

opmath::FPCPair castIEEEToFPCIEEE(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "castIEEEToFPCIEEE: The input signal must have floating-point semantics");
    return castIntoFPC(x, en, name, x->fp()->frac(), "castIEEEToFPCIEEE");
}
