// The decompositions' output step.
#include "framework/frame.h"

#include <unitcore/model.h>
#include <unitcore/signal.h>
#include <unitcore/signalops.h>
#include <unitcore/types.h>

namespace opmath {

// Moves nets from a unit's ports to the cells and signals of its decomposition: a result drives
// the output port's former net through a bit select, and a control input's net is read at a fixed
// width.
CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, const char* prefix) {
    return driveOutput(unit, port, result, result->width() - 1, 0, prefix);
}

CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, int hi, int lo, const char* prefix) {
    CModel* model = unit->getModel();
    // The port gives up its net so that the select can drive it instead.
    CNet* output = unit->getOutPort(port).disconnectAndGetOldNet();
    const std::string& name = model->CreateLocalName(
        std::string(prefix) + "_uid" + std::to_string(model->getUnitCounter() + 1), unit->GetName());
    auto* select = new CBitSelect(model, name, hi, lo);
    select->Connect(output, result->net());
    select->PropagateClocksAndWidths(nullptr);
    return select;
}

Signal* takeControl(CMathFunc* unit, int port, int bits, const std::string& name) {
    CFuncUnit::Port& p = unit->getInPort(port);
    // A port with no width set counts as having the wanted one. With bits = 2, a 4-bit port
    // carrying 0101 is read as 01.
    const int width = p.getWidth() > 0 ? p.getWidth() : bits;
    CNet* net = p.disconnectAndGetOldNet();
    if (width == bits) return new Signal(Unsigned(bits), net, name, unit->GetName());
    Signal* given = new Signal(Unsigned(width), net, name + "Port", unit->GetName());
    return range(given, bits - 1, 0, Unsigned(bits), name);
}

}  // namespace opmath
