// Turns every external-memory block of a design into a memory-mapped master
// interface at the boundary of the design's top model. Each block becomes a
// reference to a new access-structure model, which registers the block's
// requests, holds them while the slave signals wait-request, turns the word
// address into a byte address and drives the master signals; the interface
// signals are then carried out through a pair of master blocks ("<name>_In",
// "<name>_Out") in every model on the way up. The explicit flattening later
// dissolves each structure into the model that held the block.
//
// The walk starts at the top models only, so every interface reaches the top
// whatever order the design lists its models in. An external memory inside
// a model that is instantiated more than once (or below one) cannot be given
// one interface and is reported with "EXTMEM_IN_REUSED_MODEL".
#pragma once

#include <cstdint>
#include <string>

#include "fsdk/pass.h"
#include "fsdk/refbase.h"

namespace fsdk {

class StringValue;

class ExportExtMemIfcPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    // What the pass reads from one external-memory block.
    struct ExtMemIfcSettings {
        ValueRefBase<StringValue> ifcName;
        bool isWrite = false;
        std::int32_t burstWidth = 0;
        // Write blocks only.
        std::int32_t byteEnableWidth = 0;
        std::int32_t dataWidth = 0;
        // Of the word address.
        std::int32_t addrWidth = 0;
        // Bits of the byte address within one data word: the bit length of
        // dataWidth / 8 - 1 (0 when that is not positive).
        std::int32_t byteAddrBits = 0;
    };

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
    // Needs the global types and the model tree.
    void declare(PassDeclarations& declarations) override;
};

}  // namespace fsdk
