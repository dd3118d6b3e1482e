// Vector unrolling: every block carrying vector signals becomes blocks on
// scalar signals. A block class takes part through a VectorUnrollHandler,
// whose unroller first says how each output wire and input port is taken
// apart (originalWire, originalPort), then builds the replacement while the
// pass hands it the element pieces:
//
//   originalWire for each output wire, originalPort for each input port
//   (name order; the design must not change yet), preAttachExtended once
//   with the unroll shape, attachPort for every element of every attached
//   port, attachWire for every element of every attached wire, postAttach.
//
// The pass splits vector ports with "vectorUnpackBlock" trees and joins
// vector wires with "vectorPackBlock" trees, so the neighbours keep seeing
// vector wires until they are unrolled in turn. A block with an invalid port
// or wire type, or an invalid unroll shape, gets no preparing call at all.
// Index lists have one entry per dimension, innermost first, as
// VectorDecorSpec::elementIndex takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/blockclass.h"
#include "fsdk/boundaryunroller.h"
#include "fsdk/pass.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/types.h"

namespace fsdk {

class VectorUnroller {
public:
    enum AttachMode : std::int32_t {
        AttachNone = 0,            // left alone: no attach call
        AttachWhole = 1,           // attached unsplit: a scalar shape, an empty index
        AttachOwnElements = 2,     // split along its own vector type
        AttachUnrollElements = 3,  // split along the block's unroll shape
    };

    VectorUnroller() = default;
    VectorUnroller(const VectorUnroller&) = delete;
    VectorUnroller& operator=(const VectorUnroller&) = delete;

    virtual AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) = 0;
    virtual AttachMode originalPort(Port& port, const VectorDecorSpec& spec) = 0;
    // The unroll shape: a scalar shape merged with the decoration of every
    // port and wire answered AttachUnrollElements.
    virtual void preAttach(const VectorDecorSpec& shape) = 0;
    // What the passes call: also the type store and the instance chain of
    // the model. Forwards to preAttach.
    virtual void preAttachExtended(const VectorDecorSpec& shape, GlobalTypePass& types,
                                   const std::vector<const Block*>& refChain);
    // The consumer must receive the element `index` of the wire.
    virtual void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                            MaybePort& consumer) = 0;
    // `wire` now carries the element `index` of the port.
    virtual void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) = 0;
    virtual void postAttach() = 0;
    virtual ~VectorUnroller();
};

class VectorUnrollHandler : public BlockHandler {
public:
    ~VectorUnrollHandler() override;
    // A new unroller owned by the caller; by default a DefaultVectorUnroller.
    virtual VectorUnroller* createUnroller(Block& block) const;
};

template <class U>
class VectorUnrollHandlerT : public VectorUnrollHandler {
public:
    VectorUnroller* createUnroller(Block& block) const override { return new U(block); }
};

// Gives the class's blocks per-element copying, replacing an earlier vector
// handler.
void registerDefaultVectorUnrollHandler(BlockClass& blockClass);

// One copy of the block per element of the unroll shape, named by the tuple
// of the block's name and the element's indexes (outermost first), with
// rolled vector parameters split per element and vector type parameters
// stripped.
class DefaultVectorUnroller : public VectorUnroller {
public:
    explicit DefaultVectorUnroller(Block& block);

    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    // Deletes the unrolled block.
    void postAttach() override;
    ~DefaultVectorUnroller() override;

protected:
    // The copy of the element; null (after the check) outside the shape.
    Block* copyAt(const VectorDecorSpec& spec, const std::vector<int>& index) const;

    Block* mBlock;
    // The copies by flat element number; they belong to the model.
    std::vector<Block*> mUnrollBlks;
};

// The cross-model pass's unroller of input, output and model-reference
// blocks: one replacement block (name, "vunroll") with one scalar port or
// wire per element, named by one rule for every boundary, so the two sides
// of a model boundary keep matching names.
class BoundaryVectorUnroller : public VectorUnroller, private BoundaryUnrollerBase {
public:
    explicit BoundaryVectorUnroller(Block& block);

    AttachMode originalWire(Wire& wire, const VectorDecorSpec& spec) override;
    AttachMode originalPort(Port& port, const VectorDecorSpec& spec) override;
    void preAttach(const VectorDecorSpec& shape) override;
    void attachWire(Wire& wire, const VectorDecorSpec& spec, const std::vector<int>& index,
                    MaybePort& consumer) override;
    void attachPort(Port& port, const VectorDecorSpec& spec, const std::vector<int>& index, Wire& wire) override;
    void postAttach() override;
    ~BoundaryVectorUnroller() override;

    // The name itself for a scalar spec, else the name with the element's
    // flat number put in front of its last element (see pieceName).
    static PureValueRef elementName(const PureValueRef& name, const VectorDecorSpec& spec, std::int64_t flat,
                                    Context* ctx);
};

// Unrolls, model by model, every block whose class has a vector unroll
// handler, with the types inferred before the pass began.
class UnrollVectorPass : public ModelPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    using ModelPass::apply;
    void declare(PassDeclarations& declarations) override;
    void apply(ModelPassContext& context) override;
    void before(PassContext& context) override;
    void after(PassContext& context) override;
};

// Replaces the input, output and model-reference blocks of every model by
// BoundaryVectorUnroller replacements, all read before the first change.
class UnrollVectorCrossModelPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

}  // namespace fsdk
