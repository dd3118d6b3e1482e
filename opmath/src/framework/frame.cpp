// The decompositions' output step.
#include "framework/frame.h"

#include <unitcore/model.h>
#include <unitcore/signal.h>

namespace opmath {

CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, const char* prefix) {
    return driveOutput(unit, port, result, result->width() - 1, 0, prefix);
}

CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, int hi, int lo, const char* prefix) {
    CModel* model = unit->getModel();
    CNet* output = unit->getOutPort(port).disconnectAndGetOldNet();
    const std::string& name = model->CreateLocalName(
        std::string(prefix) + "_uid" + std::to_string(model->getUnitCounter() + 1), unit->GetName());
    auto* select = new CBitSelect(model, name, hi, lo);
    select->Connect(output, result->net());
    select->PropagateClocksAndWidths(nullptr);
    return select;
}

}  // namespace opmath
