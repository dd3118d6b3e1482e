// Cells built in a cell's place, and its output moved onto them.
#include "netlist/replace.h"

#include <utility>

#include "netlist/owned.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"
#include "unitcore/types.h"

namespace unitcore {

CNet* buildInPlaceOf(CModel& model, const CCell& cell, CellKind kind, CellParams params,
                     const std::vector<CNet*>& inputs, int width, const char* part) {
    // The new cell takes the enable that the old one has at this moment; a later change to either
    // does not reach the other.
    auto* c = makeOwned<CCell>(&model, model.CreateLocalName(part, cell.GetName()), kind, std::move(params), inputs,
                               Unsigned(width), cell.getEnable());
    if (cell.keepsCycleTiming()) c->keepCycleTiming();
    return c->getOutput();
}

void replaceCellOutput(CModel& model, CCell& cell, CNet* result) {
    // The old driver lets go of the net before the bit selection drives it. The net itself stays,
    // so its readers need no change.
    CNet* output = cell.getOutPort(0).disconnectAndGetOldNet();
    for (int i = 0; i < cell.countInputPorts(); ++i) cell.getInPort(i).disconnectAndGetOldNet();
    const int w = output->getWidth();
    // Bits w - 1 to 0 are the whole net, such as 7 to 0 for 8 bits.
    auto* pass = makeOwned<CBitSelect>(&model, model.CreateLocalName("result", cell.GetName()), w - 1, 0);
    pass->Connect(output, result);
    if (cell.keepsCycleTiming()) pass->keepCycleTiming();
}

}  // namespace unitcore
