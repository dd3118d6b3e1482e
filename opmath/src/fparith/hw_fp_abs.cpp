// The absolute value.
#include "opmath/fparith/hw_fp_abs.h"

#include <unitcore/signalops.h>

#include "framework/builder_support.h"
#include "framework/check.h"
#include "framework/frame.h"
#include "opmath/framework/builder_fp.h"

namespace {

// Takes the absolute value by putting a constant zero in place of the sign bit, with no arithmetic
// on the other fields. fpAbs wraps a signal in a DMFloatAbs unit, decompose turns such a unit into
// bit selections, and Function gives the value on MPFR numbers.
constexpr const char* kSourceFile = "opmath/hw_fp_abs";

}  // namespace

DMFUniqueId DMFloatAbs::m_classId;

void DMFloatAbs::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) {
    NumValue result(precisions[0]);
    // The last argument is the sign to give the result, so -0 becomes +0.
    mpfr_set4(result.mpfr(), in[0].mpfr(), roundings[0], 1);
    out.push_back(std::move(result));
}

bool DMFloatAbs::decompose(CMathFunc* unit) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    if (!portX.isIEEE() && !portX.isFPLib()) OPMATH_FAIL("DMFloatAbs: input format unsupported");
    const bool ieee = portX.isIEEE();
    const int wE = portX.getWE(), wF = portX.getWF();
    m_wE = static_cast<unsigned>(wE);
    m_wF = static_cast<unsigned>(wF);
    const std::string& base = unit->GetName();
    Signal* x = buildFPSignal(ieee, wE, wF, portX.disconnectAndGetOldNet(), "x", base);
    // Everything below the sign passes unchanged, so infinities and NaNs need no case of their
    // own.
    Signal* expFrac = range(x, wE + wF - 1, 0, Unsigned(wE + wF), "expFracX");
    Signal* cleared = conc(zero(unit->getModel(), base), expFrac, "R");
    // FPLib carries two exception bits above the sign, which must survive: for wE = 8 and wF = 23
    // they are bits 33 and 32, with the sign at 31.
    Signal* result =
        ieee ? new Signal(cleared) : conc(range(x, wE + wF + 2, wE + wF + 1, Unsigned(2), "excX"), cleared, "outRes");
    CFuncUnit::Port& out = opmath::driveOutput(unit, 0, result, "absR")->getOutPort(CBitSelect::O_DATA0);
    if (ieee)
        out.setIEEE(wE, wF);
    else
        out.setFPLib(wE, wF);
    return true;
}

// --- The builder.

Signal* fpAbs(Signal* x, Signal* en, std::string name) {
    OPMATH_BUILDER_REQUIRE(x && x->fp() != nullptr, "x->fp()!=NULL",
                           "fpAbs: The input signal must have floating-point semantics");
    const opmath::BuilderSequence s = opmath::startSequence(x, en, name, "fpAbs");
    return opmath::unitInFormatOf(s, x, new DMFloatAbs());
}
