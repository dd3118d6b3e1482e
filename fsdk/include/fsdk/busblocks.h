// Handlers of the bus blocks the bus passes place into a design: the bus
// input and output blocks that carry a model's slave bus from its boundary,
// the register and the shared memory that the bus reads or writes, the
// bus-signals block that hands the raw bus to user logic, and the
// placeholder a moved shared memory leaves behind. Bus signals are keyed by
// the interface's port names (getCorridorMMPortName) and typed as unsigned
// integers of the model's bus widths ("synthBusAddrWidth",
// "synthBusDataWidth"); strobes are one bit.
#pragma once

#include "fsdk/corridorblocks.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/decomposecompositehandler.h"
#include "fsdk/miscblocks.h"

namespace fsdk {

namespace internal {

// Write data, address, write and read strobes, port and wire alike, when
// the model has both widths.
class BusInTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
// Read data, read-data-valid and wait-request when the model has a data
// width.
class BusOutTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

// The interface signals, a one-bit write enable and the output type when
// given; forward a real data type, backward the data wire's own type.
class RegisterTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
    void inferBackward(TypeInferAPI2& api) const override;
};
// As the register; the address must be real fixed point.
class SharedMemTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
    void inferBackward(TypeInferAPI2& api) const override;
};
// The interface signals, and with both model widths the plain data, valid,
// address and write-enable signals the user logic sees.
class BusSignalsTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
// Each input passes to the wire of the same key.
class SharedMemPlaceholderTypeHandler : public BoundaryTypeHandler {};

// A block the bus can read stays although the datapath uses none of its
// outputs, except in the late passes.
class BusDeadBlockHandler : public DeadBlockHandler {
public:
    using DeadBlockHandler::isImmortal;
    bool isImmortal(const Block& block) const override;
};

// Replaces the block by straight wiring between the bus and the user logic:
// address, write data and write strobe out, read data and valid in.
class BusSignalsDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

}  // namespace internal

// Replaces a shared memory by type pins, the address decoding of its bus
// side and a dual-port memory with its initial contents (one port for the
// bus, one for the datapath); a memory word may span two bus words. A block
// that lacks what the replacement needs is reported and left as it is.
class SharedMemDecomposeHandler : public DecomposeCompositeHandler {
public:
    void decompose(Block& block, GlobalTypePass& types, const RefChain& refChain) const override;
};

// Registers the bus blocks' handlers in the Context (made current for the
// call).
void registerBusBlocks(Context* ctx);

}  // namespace fsdk
