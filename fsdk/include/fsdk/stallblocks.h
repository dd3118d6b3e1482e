// The stall-protocol blocks: their type handlers, the unrollers that split
// vector, complex and aggregate data through the stall enter and stall exit
// blocks, and their registration.
#pragma once

#include <cstdint>
#include <vector>

#include "fsdk/stallblocks_names.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {

// Registers the stall blocks' type handlers, and the unroll handlers of the
// stall enter and exit blocks, in the Context (made current for the call).
void registerStallBlocks(Context& ctx);

namespace internal {

// Control signals get the one-bit type ufixed(1, 0); numbered valid inputs
// keep a one-bit type of either sign; numbered data pass their type from
// input n to output n. Names that fit no signal are skipped.

class StallRegTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

class StallEnableTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class StallEnterTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

class StallExitTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// What the three boundary unrollers share. The block is replaced by one
// block named "<name>_vunroll" ("_cunroll", "_aunroll") whose data inputs
// and outputs are renumbered element by element: data signal n starts at
// the number of elements (parts, members) of the data signals before it;
// the stall and valid signals keep their keys. A block whose data keys are
// not (kind, n) with n = 0, 1, ... without gaps is reported (one
// "STALL_UNROLL_INVALID_PORT_KEY" or "STALL_UNROLL_INVALID_WIRE_KEY" per
// key) when its unroller is made, and left unchanged.
class StallBoundaryUnrollerBase {
protected:
    explicit StallBoundaryUnrollerBase(Block& block);

    // An input (output) kept whole: the stall or valid signal.
    bool isControlInput(const PureValueRef& key) const { return key == m_stallInKey || key == m_validInKey; }
    bool isControlOutput(const PureValueRef& key) const { return key == m_stallOutKey || key == m_validOutKey; }
    // The n of a data input's (output's) key.
    int dataInNumber(const PureValueRef& key) const;
    int dataOutNumber(const PureValueRef& key) const;
    PureValueRef dataInKey(std::int64_t n) const;
    PureValueRef dataOutKey(std::int64_t n) const;

    // Makes the replacement with every parameter of the block but its input
    // connections.
    void createReplacement(const char* suffix);
    void attachControlPort(Port& port, Wire& wire);
    void attachControlWire(Wire& wire, MaybePort& consumer);
    // Connects the consumer to the replacement's wire for a piece of the
    // data output `wire`, which passes its parameters on.
    void attachDataWire(Wire& wire, Wire* wirePtr, MaybePort& consumer);
    void deleteBlock();

    // Element counts per data number: recorded, summed into offsets, and
    // made into the replacement's data outputs.
    static void recordCount(std::vector<int>& counts, int n, std::int64_t count);
    static std::int64_t offset(const std::vector<int>& counts, int n);
    void createCountedOutputs(const std::vector<int>& counts, std::vector<Wire*>& wires);
    static Wire* countedWire(const std::vector<Wire*>& wires, std::int64_t number);

    Block* m_block;
    Block* m_newBlock;
    PureValueRef m_stallInKey;
    PureValueRef m_stallOutKey;
    PureValueRef m_validInKey;
    PureValueRef m_validOutKey;
    PureValueRef m_dataInKey;
    PureValueRef m_dataOutKey;
    // Malformed data keys: the unroller leaves the block alone.
    bool m_rejected;

private:
    bool checkKeys();
};

class StallBoundaryVectorUnroller : public VectorUnroller, private StallBoundaryUnrollerBase {
public:
    explicit StallBoundaryVectorUnroller(Block& block) : StallBoundaryUnrollerBase(block) {}

    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    std::vector<int> m_inCounts;
    std::vector<int> m_outCounts;
    std::vector<Wire*> m_newWires;
};

class StallBoundaryComplexUnroller : public ComplexUnroller, private StallBoundaryUnrollerBase {
public:
    explicit StallBoundaryComplexUnroller(Block& block) : StallBoundaryUnrollerBase(block) {}

    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    void postAttach() override;

private:
    static void recordFlag(std::vector<bool>& flags, int n, bool isComplex);
    // A complex signal takes two numbers, a real one one.
    static std::vector<int> partCounts(const std::vector<bool>& complex);

    std::vector<bool> m_inComplex;
    std::vector<bool> m_outComplex;
};

class StallBoundaryAggregateUnroller : public AggregateUnroller, private StallBoundaryUnrollerBase {
public:
    explicit StallBoundaryAggregateUnroller(Block& block) : StallBoundaryUnrollerBase(block) {}

    AttachMode originalWire(Wire& wire, const AggregateTypeSpec& spec) override;
    AttachMode originalPort(Port& port, const AggregateTypeSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) override;
    void attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) override;
    void postAttach() override;

private:
    std::vector<int> m_inCounts;
    std::vector<int> m_outCounts;
    std::vector<Wire*> m_newWires;
};

}  // namespace internal
}  // namespace fsdk
