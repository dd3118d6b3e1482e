// The exponential and logarithm generators' shared frame.
#include "explog/explog_frame.h"

#include <unitcore/cells.h>
#include <unitcore/model.h>

#include "framework/frame.h"

namespace opmath {
namespace explog {

Signal* Operand::cst(int width, SINT value, const char* name) const {
    return constant(model, Unsigned(width), value, name, base);
}

bool floatingPointInput(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    return portX.isIEEE() || portX.isFPLib();
}

Operand takeOperand(CMathFunc* unit, bool flushSubnormals, int enablePort) {
    CFuncUnit::Port& portX = unit->getInPort(0);
    const CFuncUnit::Port& portR = unit->getOutPort(0);
    Operand s{};
    s.model = unit->getModel();
    s.base = unit->GetName();
    s.wE = portX.getWE();
    s.wF = portX.getWF();
    s.bias = (SINT{1} << (s.wE - 1)) - 1;
    s.ieeeIn = portX.isIEEE();
    s.ieeeOut = portR.isIEEE() || (!portR.isFPLib() && s.ieeeIn);
    s.x = buildFPSignal(s.ieeeIn, s.wE, s.wF, portX.disconnectAndGetOldNet(), "x", s.base);
    s.en = new Signal(Boolean(), unit->getInPort(enablePort).disconnectAndGetOldNet(), "enableSignal", s.base);
    s.expX = s.x->exponent();
    s.signX = s.x->sign();
    s.fracX = s.x->fraction();
    s.exc = getExceptions(s.x, s.en, flushSubnormals, false);
    return s;
}

SecondOperand takeSecondOperand(CMathFunc* unit, const Operand& s, int port) {
    CFuncUnit::Port& portY = unit->getInPort(port);
    SecondOperand o{};
    o.y = buildFPSignal(portY.isIEEE(), s.wE, s.wF, portY.disconnectAndGetOldNet(), "y", s.base);
    o.expY = o.y->exponent();
    o.fracY = o.y->fraction();
    o.signY = o.y->sign();
    o.excY = getExceptions(o.y, s.en, true, false);
    return o;
}

Signal* classCode(const Operand& s, Signal* nan, Signal* infinity, Signal* zero) {
    Signal* concExc = conc(nan, infinity, zero, "concExc");
    return table(concExc, {1, 0, 2, 0, 3, 0, 0, 0}, Unsigned(2), s.en, "excREnc", false);
}

void driveResult(CMathFunc* unit, const Operand& s, Signal* code, Signal* sign, Signal* exponent, Signal* fraction,
                 const char* name, const char* prefix) {
    driveResult(unit, s, code, sign, exponent, fraction, name, prefix, 0, s.ieeeOut);
}

void driveResult(CMathFunc* unit, const Operand& s, Signal* code, Signal* sign, Signal* exponent, Signal* fraction,
                 const std::string& name, const std::string& prefix, int port, bool ieee) {
    Signal* R;
    if (ieee) {
        Signal* zeroFrac = s.cst(s.wF, 0, "zeroFracRPostExc");
        Signal* fracR =
            mux(zeroFrac, fraction, zeroFrac, s.cst(s.wF, 1, "oneFracRPostExc2"), code, s.en, "fracRPostExc");
        Signal* allOnes = s.cst(s.wE, (SINT{1} << s.wE) - 1, "oneExpRPostExc2");
        Signal* expR = mux(s.cst(s.wE, 0, "zeroExpRPostExc"), exponent, allOnes, allOnes, code, s.en, "expRPostExc");
        R = conc({fracR, expR, sign}, name);
    } else {
        R = conc({fraction, exponent, sign, code}, name);
    }
    CBitSelect* select = driveOutput(unit, port, R, prefix.c_str());
    CFuncUnit::Port& out = select->getOutPort(CBitSelect::O_DATA0);
    if (ieee)
        out.setIEEE(s.wE, s.wF);
    else
        out.setFPLib(s.wE, s.wF);
}

Fields exactOneWhen(const Operand& s, Signal* isOne, Fields computed) {
    Signal* exponent = mux(computed.exponent, s.cst(s.wE, s.bias, "cstBiasOne"), isOne, s.en, "expROne");
    Signal* fraction = mux(computed.fraction, s.cst(s.wF, 0, "cstZeroFracOne"), isOne, s.en, "fracROne");
    return {exponent, fraction};
}

Signal* tinyOperand(const Operand& s, int extra) {
    // An FPLib value's fields mean nothing for a zero, an infinity or a NaN.
    Signal* special = Or(s.exc.infinity, s.exc.nan, s.en, "xInfOrNaN");
    const SINT limit = s.bias - s.wF - 2 - extra;
    Signal* small = limit < 0 ? nullptr : compareLTE(s.expX, s.cst(s.wE, limit, "cstTinyExp"), s.en, "xTinyExp");
    if (!small) return s.exc.zero;
    Signal* tinyNumber = And(small, inv(special, s.en), s.en, "xTinyNumber");
    return Or(s.exc.zero, tinyNumber, s.en, "xTiny");
}

}  // namespace explog
}  // namespace opmath
