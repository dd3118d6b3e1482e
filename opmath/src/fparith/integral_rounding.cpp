// The shared steps of the rounding-to-integral generators.
#include "fparith/integral_rounding.h"

#include <unitcore/messages.h>
#include <unitcore/model.h>

#include "framework/frame.h"
#include "opmath/fparith/hw_fp_rounding.h"

namespace opmath {

// Holds what generators that round to an integral value have in common: a reference model and the
// frame around their netlists. Function rounds with mpfr_rint in the mode kept in mMode.
// decomposeWith takes over the inputs, hands them to the caller's datapath and drives the signal
// it returns to output 0, while gated and the constant method are helpers for writing such a
// datapath.
void IntegralRounding::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                                std::vector<mpfr_rnd_t>) {
    NumValue result(precisions[0]);
    mpfr_rint(result.mpfr(), in[0].mpfr(), mMode);
    out.push_back(std::move(result));
}

// The datapath is called once, after the nets of ports 0 and 1 have been taken over, so it must
// work from the signals in its argument and not from those ports. It returns the complete result
// word, with the widths of x.
bool IntegralRounding::decomposeWith(CMathFunc* unit, const char* className, const char* sourceFile, bool acceptFPLib,
                                     const char* prefix,
                                     const std::function<Signal*(const IntegralRoundingInputs&)>& datapath) {
    const IntegralRoundingInputs in =
        takeIntegralRoundingInputs(unit, className, sourceFile, acceptFPLib, kIntegralRoundingCheckLine);
    m_wE = static_cast<unsigned>(in.wE);
    m_wF = static_cast<unsigned>(in.wF);

    // The format of the result follows the output port and not x's port; without acceptFPLib it is
    // IEEE in either case.
    const bool fplib = acceptFPLib && unit->getOutPort(0).isFPLib();
    Signal* result = datapath(in);
    CFuncUnit::Port& port = driveOutput(unit, 0, result, prefix)->getOutPort(CBitSelect::O_DATA0);
    if (fplib)
        port.setFPLib(in.wE, in.wF);
    else
        port.setIEEE(in.wE, in.wF);
    return true;
}

IntegralRoundingInputs takeIntegralRoundingInputs(CMathFunc* unit, const char* className, const char* sourceFile,
                                                  bool acceptFPLib, unsigned line) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    // Reported under the caller's file and line, so a failure points to the generator that asked
    // for the inputs.
    if (!portX.isIEEE() && !(acceptFPLib && portX.isFPLib()))
        umbrel_assert_handler(nullptr, sourceFile, line, __PRETTY_FUNCTION__,
                              (std::string(className) + " : unsupported data type").c_str());
    IntegralRoundingInputs in{};
    in.model = unit->getModel();
    in.base = unit->GetName();
    in.ieee = portX.isIEEE();
    in.wE = portX.getWE();
    in.wF = portX.getWF();
    in.x = buildFPSignal(in.ieee, in.wE, in.wF, portX.disconnectAndGetOldNet(), "x", in.base);
    in.enable = new Signal(Unsigned(1), unit->getInPort(1).disconnectAndGetOldNet(), "enableSignal", in.base);
    // For wE = 8 and wF = 23 the exponent is bits 30 to 23, the fraction bits 22 to 0 and the sign
    // bit 31.
    in.exponent = range(in.x, in.wE + in.wF - 1, in.wF, Unsigned(in.wE), "expX");
    in.fraction = range(in.x, in.wF - 1, 0, Unsigned(in.wF), "fracX");
    in.sign = of(in.x, in.wE + in.wF, "signX");
    in.classes = getExceptions(in.x, in.enable, true, false);
    // For wE = 8 this is 2^7 - 1 = 127.
    in.bias = (SINT(1) << (in.wE - 1)) - 1;
    return in;
}

// The leading :: is needed: inside this method the plain name would find the method itself and not
// the builder function.
Signal* IntegralRoundingInputs::constant(int width, SINT value, const char* name) const {
    return ::constant(model, Unsigned(width), value, name, base);
}

Signal* gated(Signal* word, Signal* flag, Signal* en, const std::string& name) {
    return And(word, CastSigned(flag), en, name);
}

}  // namespace opmath
