// What the native units share: port formats, input signals and the
// driving of output nets.
#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/numeric.h"
#include "unitcore/signal.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"

// Turns a unit's port nets into signals and hands the computed results back to its output nets.
// The constructor adds one input after the data inputs for the enable, which enable() reads as the
// last port. A builder takes nets with input() and enable(), computes on the signals, and ends
// with drive(), which empties the output ports as decompose() demands.
CNativeUnit::CNativeUnit(CModel* model, const std::string& name, int dataInputs, int outputs, int fuType, int wE,
                         int wF)
    : CFuncUnitCleanInterface(model, name, dataInputs + 1, outputs, fuType), mWE(wE), mWF(wF) {}

const Type* CNativeUnit::formatOf(const Port& port, const Type* fallback) const {
    const Type* type = port.getType() ? port.getType() : fallback;
    UNITCORE_CHECK(type, ("unit '" + GetName() + "': port " + port.getName() + " has no format").c_str());
    return type;
}

// The port's own type comes first, then the fallback, then the unit's wE and wF, which must both
// be at least 1 when they are needed.
const FloatingPoint* CNativeUnit::floatFormatOf(const Port& port, const FloatingPoint* fallback) const {
    if (!port.getType()) {
        if (fallback) return fallback;
        UNITCORE_CHECK(mWE >= 1 && mWF >= 1,
                       ("unit '" + GetName() + "': port " + port.getName() + " has no format").c_str());
        return FloatingPoint::get(mWE, mWF);
    }
    UNITCORE_CHECK(port.isIEEE(),
                   ("unit '" + GetName() + "': port " + port.getName() + " must be an IEEE float").c_str());
    return FloatingPoint::get(port.getWE(), port.getWF());
}

Signal* CNativeUnit::input(int i, const Type* type, const std::string& name) {
    // Taking the net off the port means an input can be fetched once; a second call for the same i
    // fails the check. Keep the Signal and reuse it.
    CNet* net = getInPort(i).disconnectAndGetOldNet();
    UNITCORE_CHECK(net, ("unit '" + GetName() + "': input " + std::to_string(i) + " is not connected").c_str());
    return unitcore::makeOwned<Signal>(type, net, name, GetName());
}

Signal* CNativeUnit::enable() {
    // Null stands for no enable. A second call also returns null, since the first emptied the
    // port, so the result has to be kept.
    CNet* net = getInPort(countInputPorts() - 1).disconnectAndGetOldNet();
    return net ? unitcore::makeOwned<Signal>(Boolean(), net, "enableSignal", GetName()) : nullptr;
}

void CNativeUnit::drive(int j, Signal* result, const Type* format) {
    CNet* net = getOutPort(j).disconnectAndGetOldNet();
    // An unconnected output has no readers, so no cell is built for it.
    if (!net) return;
    UNITCORE_CHECK(
        format->width() == result->width(),
        ("unit '" + GetName() + "': output " + std::to_string(j) + " has another width than its result").c_str());
    CModel* model = getModel();
    // The select spans the whole result, for example bits 31 to 0 of a 32-bit one, so it passes
    // the bits on unchanged and serves as the net's new driver. The widths must match, but the
    // types may differ.
    auto* select = unitcore::makeOwned<CBitSelect>(model, model->CreateLocalName("out" + std::to_string(j), GetName()),
                                                   result->width() - 1, 0);
    select->Connect(net, result->net());
    select->getOutPort(CBitSelect::O_DATA0).setType(format);
}

Signal* CNativeUnit::floatConstant(mpfr_srcptr value, const FloatingPoint* format, const std::string& name) {
    const simulation::MPZ bits = unitcore::packFloatingPointToMPZ(value, format->exp(), format->frac(), false, false);
    return constant(getModel(), format, bits, name, GetName());
}

Signal* CNativeUnit::convert(Signal* x, const FloatingPoint* format, Signal* en, const std::string& name) {
    // x * 1 is x, rounded once into the format.
    simulation::MPFR one(2);
    // 1 fits in two bits, so the rounding mode makes no difference.
    mpfr_set_ui(one.value, 1, MPFR_RNDN);
    const FloatingPoint* fx = x->fp();
    OpBuilder op("convert", name, x, en);
    // The constant has x's exponent width and a single fraction bit, which is enough for 1: an x
    // of 8 and 23 bits is multiplied by a constant of 8 and 1.
    return floatCell(op, CellKind::FPMul,
                     {x, floatConstant(one.value, FloatingPoint::get(fx->exp(), 1), name + "_one")}, format, false,
                     false);
}
