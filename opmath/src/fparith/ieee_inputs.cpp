// The inputs of the binary IEEE operators.
#include "fparith/ieee_inputs.h"

#include <string>

#include "framework/check.h"

namespace opmath {

// Turns the input ports of a two-operand unit into typed signals that a generator can build its
// netlist on. takeIEEEPair comes first: it checks both operand ports, reads their widths and takes
// over their nets. The pair it returns then serves take, which does the same for one further port
// at a time under the same base name.
Signal* IEEEPair::take(CMathFunc* unit, int port, const Type* type, const std::string& name) const {
    return new Signal(type, unit->getInPort(port).disconnectAndGetOldNet(), name, base);
}

IEEEPair takeIEEEPair(CMathFunc* unit, const char* className, const char* source, unsigned& wEOut, unsigned& wFOut,
                      bool othersAccepted) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    CFuncUnit::Port& portY = unit->getInPort(1);
    if (!portX.isIEEE() || !portY.isIEEE() || !othersAccepted) {
        const std::string message = std::string(className) + ": input format unsupported";
        OPMATH_REQUIRE_IN(source, false, nullptr, message.c_str());
    }
    const int wE = portX.getWE(), wF = portX.getWF();
    OPMATH_REQUIRE_IN(source, portY.getWE() == wE && portY.getWF() == wF,
                      "portY.getWE() == (int)m_wE && portY.getWF() == (int)m_wF", nullptr);
    wEOut = static_cast<unsigned>(wE);
    wFOut = static_cast<unsigned>(wF);
    const std::string& base = unit->GetName();
    // The pair holds its own copy of the unit's name, and the braces are evaluated from left to
    // right, so x is taken over before y.
    return {buildFPSignal(true, wE, wF, portX.disconnectAndGetOldNet(), "x", base),
            buildFPSignal(true, wE, wF, portY.disconnectAndGetOldNet(), "y", base),
            wE,
            wF,
            unit->getModel(),
            base};
}

}  // namespace opmath
