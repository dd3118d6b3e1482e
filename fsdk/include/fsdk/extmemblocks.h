// External-memory read and write blocks as the kit sees them before the
// export pass turns each into a memory-mapped master interface: their static
// type rules and their liveness (they stay although nothing reads them).
//
// Read block: inputs "address", "read", "burstcount" (burst-count width
// above 0); wires "data", "valid", "ready". Write block: inputs "address",
// "write", "data", "byteenable" and "burstcount" (their widths above 0);
// wire "ready". Addresses are word addresses.
#pragma once

#include "fsdk/corridorblocks.h"
#include "fsdk/deadblockpass.h"

namespace fsdk {

namespace internal {

// Strobes and "valid"/"ready" one bit; address, data and burst count of the
// block's widths; then the interface signals as every interface block.
class ExtMemReadTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};
class ExtMemWriteTypeHandler : public CorridorMMTypeHandlerBase {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

// Immortal in every dead-block pass, the late ones included.
class ExtMemDeadBlockHandler : public DeadBlockHandler {
public:
    bool isImmortal(const Block& block, bool late) const override;
    bool isImmortal(const Block& block) const override;
};

}  // namespace internal

// Registers both kinds' handlers in the Context (made current for the call).
void registerExtMemBlocks(Context* ctx);

}  // namespace fsdk
