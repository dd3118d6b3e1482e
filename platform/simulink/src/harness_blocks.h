// The harness's own blocks (sources, sinks, Mux and Demux, the structure-
// only bus blocks): each is driven through a callback table as an
// S-function is, with its settings in the object its SimStruct points to.
#pragma once

#include "tree.h"

#include "slhost/model.h"

#include <memory>
#include <vector>

namespace slhost::detail {

class HarnessBlock {
public:
    virtual ~HarnessBlock();
    virtual const slhostCallbacks& callbacks() const = 0;
    // Bus blocks compile and start but take no steps.
    virtual bool simulated() const { return true; }
    // A Recorder's samples; nullptr for any other block.
    virtual const std::vector<RecordedSample>* recording() const { return nullptr; }
};

// The object of a harness block; throws ModelError naming the block for
// parameters it cannot use.
std::unique_ptr<HarnessBlock> makeHarnessBlock(const Block& block);

}  // namespace slhost::detail
