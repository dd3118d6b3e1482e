// The core structural block library: the blocks that join models, type
// pins, terminators, placeholders, pass-through boundaries, interface blocks
// and the vector, complex and aggregate packing blocks. Its type handlers,
// unrollers and dead-block handlers reach the passes only through the block
// classes that registerCoreBlocks fills.
#pragma once

#include <utility>
#include <vector>

#include "fsdk/deadblockpass.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {

// Registers the core handlers into the Context's block classes, with the
// Context current meanwhile. Registering again replaces the handlers.
void registerCoreBlocks(Context* context);

namespace internal {

// ------------------------------------------------------------- typing

// "inputBlock", "outputBlock", "modelBlock": each wire, then each port,
// records the type that reaches it, so types cross model boundaries.
class InOutTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Input 0 and every output share the first type either side knows.
class TerminalTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

// Types under ("unsupportedPortkey", key) and ("unsupportedWirekey", name).
class UnsupportedTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
};

// Each input passes its type to the output wire of the same name.
class BoundaryTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class UnschedTypeHandler : public BoundaryTypeHandler {};

// Outputs typed by (key word, wire name) parameters; inputs adopt what
// drives them.
class IfaceTypeHandler : public TypeInferHandler2 {
public:
    void inferStatic(TypeInferAPI2& api) const override;
    void inferForward(TypeInferAPI2& api) const override;
};

// Imposes "typePinType", or per input "typePinPortTypes", on its inputs.
class TypePinTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class VecPackTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
    void inferBackward(TypeInferAPI2& api) const override;
};

class VecUnpackTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class VecConcatTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class VecSplitTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class VecSelectorTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
};

class ComplexPackTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class ComplexUnpackTypeHandler : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override;
};

class AggPackTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
    void inferBackward(TypeInferAPI2& api) const override;
};

class AggUnpackTypeHandler : public TypeInferHandler2 {
public:
    void inferForward(TypeInferAPI2& api) const override;
    void inferBackward(TypeInferAPI2& api) const override;
};

// ----------------------------------------------------------- liveness

// Never removed: model inputs and outputs, and signal inputs.
class VeryUnDeadBlockHandler : public DeadBlockHandler {
public:
    using DeadBlockHandler::isImmortal;
    bool isImmortal(const Block& block, bool late) const override;
};

// Kept by the ordinary passes only: model references and gotos.
class UnDeadBlockHandler : public DeadBlockHandler {
public:
    using DeadBlockHandler::isImmortal;
    bool isImmortal(const Block& block) const override;
};

// Kept while anything is connected to it.
class TypePinDeadBlockHandler : public DeadBlockHandler {
public:
    using DeadBlockHandler::isImmortal;
    bool isImmortal(const Block& block, bool late) const override;
};

// ---------------------------------------------------------- unrolling

// A type pin goes on pinning the pieces: each piece of each input lands on
// its own input of a new pin, numbered inputs in order of number and piece,
// other inputs under (key, piece) tuples.
class TypePinVectorUnroller : public VectorUnroller {
public:
    explicit TypePinVectorUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    Block* mNewPin;
    std::vector<int> mCounts;  // elements by input number
};

class TypePinComplexUnroller : public ComplexUnroller {
public:
    explicit TypePinComplexUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const ComplexDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const ComplexDecorSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const ComplexDecorSpec& spec, bool imag, MaybePort& consumer) override;
    void attachPort(Port& port, const ComplexDecorSpec& spec, bool imag, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    Block* mNewPin;
    std::vector<bool> mComplex;  // by input number
};

class TypePinAggregateUnroller : public AggregateUnroller {
public:
    explicit TypePinAggregateUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const AggregateTypeSpec& spec) override;
    AttachMode originalPort(Port& port, const AggregateTypeSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) override;
    void attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    Block* mNewPin;
    std::vector<int> mCounts;  // members by input number
};

// A concatenation becomes one pack block "%1%_vp" whose inputs are the
// elements of input 0, then of input 1, ..., each vector input taken apart
// by its own unpack block "%1%_vup%2%".
class VecConcatUnroller : public VectorUnroller {
public:
    explicit VecConcatUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    std::vector<int> mLengths;     // outermost lengths by input number
    std::vector<Block*> mUnpacks;  // null for inputs of fewer than two elements
    Block* mPack;
    Wire* mPackOut;
};

// A split becomes one unpack block "%1%_vup" and a pack block "%1%_vp%2%"
// for every output of more than one element.
class VecSplitUnroller : public VectorUnroller {
public:
    explicit VecSplitUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    std::vector<int> mLengths;  // outermost lengths by output number
    std::vector<Wire*> mReplacements;
    Block* mUnpack;
};

// A selector disappears: the consumers of its output elements are connected
// to the wires of the selected input elements.
class VecSelectorUnroller : public VectorUnroller {
public:
    explicit VecSelectorUnroller(Block& block);
    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;

private:
    Block* mBlock;
    ValueRefBase<PureTupleValue> mSelection;
    std::size_t mSelectionSize;
    VectorDecorSpec mInput;
    std::vector<Wire*> mElements;  // by flat element number of the input
    std::vector<std::pair<std::int64_t, MaybePort>> mPending;
};

}  // namespace internal
}  // namespace fsdk
