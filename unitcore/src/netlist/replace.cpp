// A cell's output moved onto the cells built in its place.
#include "netlist/replace.h"

#include "netlist/owned.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"

namespace unitcore {

void replaceCellOutput(CModel& model, CCell& cell, CNet* result) {
    CNet* output = cell.getOutPort(0).disconnectAndGetOldNet();
    for (int i = 0; i < cell.countInputPorts(); ++i) cell.getInPort(i).disconnectAndGetOldNet();
    const int w = output->getWidth();
    auto* pass = makeOwned<CBitSelect>(&model, model.CreateLocalName("result", cell.GetName()), w - 1, 0);
    pass->Connect(output, result);
    if (cell.keepsCycleTiming()) pass->keepCycleTiming();
}

}  // namespace unitcore
