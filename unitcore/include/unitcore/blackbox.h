// A black box: a core that a model instantiates whole, known only by its
// name and its typed ports. Its datapath lies outside the netlist (a fixed
// core of the device periphery, say), so the model holding one computes
// nothing exact:
//
//   - making a black box marks its model not bit accurate, so the model
//     gives no execution model (CModel::getExecutionModel);
//   - the model is still made and generated: scheduling takes the box's
//     outputs as inputs of the model at stage 0 and its inputs as read where
//     they are computed, and the entity declares one component per distinct
//     component name and instantiates it on the nets of its ports;
//   - Reset and Execute of such a model are refused with the error
//     "MODEL_HAS_BLACK_BOX", which names the model and its first black box.
//
// In the entity the component's ports are "clock" and "areset" (the model's
// own clock and reset), then the box's inputs and outputs in port order,
// each a std_logic_vector of its format's width, named after the port and
// mended as the entity's names are. An unconnected input takes zeros, an
// unconnected output is left open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "unitcore/netlist.h"

// The kind code of black boxes (CFuncUnit::m_fuType, beside FuncUnitType).
constexpr int FU_BLACKBOX = 101;

class CBlackBoxUnit : public CFuncUnit {
public:
    // A box of the component `component` with named input and output
    // ports; the caller types and connects them. `core` is the model the
    // box stands for (an IP model that checked the core's parameters), kept
    // with the box; it may be null.
    CBlackBoxUnit(CModel* model, const std::string& name, const std::string& component,
                  const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                  std::unique_ptr<CModel> core);
    ~CBlackBoxUnit() override;

    const std::string& getComponentName() const { return mComponent; }
    CModel* getCoreModel() const { return mCore.get(); }

private:
    std::string mComponent;
    std::unique_ptr<CModel> mCore;
};
