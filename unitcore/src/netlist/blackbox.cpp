// Black boxes: named, typed ports around a core outside the netlist.
#include "unitcore/blackbox.h"

#include "unitcore/model.h"

// Builds a unit with one named input or output port per list entry, in list order, takes over the
// core, and marks the containing model as not bit accurate.
CBlackBoxUnit::CBlackBoxUnit(CModel* model, const std::string& name, const std::string& component,
                             const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                             std::unique_ptr<CModel> core)
    : CFuncUnit(model, name, static_cast<int>(inputs.size()), static_cast<int>(outputs.size()), FU_BLACKBOX),
      mComponent(component),
      mCore(std::move(core)) {
    for (size_t i = 0; i < inputs.size(); ++i) getInPort(static_cast<int>(i)).setName(inputs[i]);
    for (size_t j = 0; j < outputs.size(); ++j) getOutPort(static_cast<int>(j)).setName(outputs[j]);
    model->setBitAccurate(false);
}

// Defined here, where CModel is a complete type, as destroying the owned core requires.
CBlackBoxUnit::~CBlackBoxUnit() = default;
