// Aggregate unrolling, the first of the unroll passes: every aggregate
// signal becomes one signal per member. A block class takes part through an
// AggregateUnrollHandler (there is no default unroller); its unroller is
// asked about each output wire and input port (name order, the design
// unchanged), then called: preAttach once, attachPort for each member of
// each attached port, attachWire for each member of each attached wire,
// postAttach. The pass splits aggregate ports with "aggregateUnpackBlock"
// blocks and joins aggregate wires with "aggregatePackBlock" blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/blockclass.h"
#include "fsdk/boundaryunroller.h"
#include "fsdk/pass.h"
#include "fsdk/types.h"

namespace fsdk {

class AggregateUnroller {
public:
    // Any other answer counts as AttachWhole.
    enum AttachMode : std::int32_t {
        AttachNone = 0,     // left alone
        AttachWhole = 1,    // attached unsplit, as member 0
        AttachMembers = 2,  // an aggregate split into its members; any other as AttachWhole
    };

    AggregateUnroller() = default;
    AggregateUnroller(const AggregateUnroller&) = delete;
    AggregateUnroller& operator=(const AggregateUnroller&) = delete;

    virtual AttachMode originalWire(Wire& wire, const AggregateTypeSpec& spec) = 0;
    virtual AttachMode originalPort(Port& port, const AggregateTypeSpec& spec) = 0;
    virtual void preAttach() = 0;
    // The consumer must receive the member of the wire.
    virtual void attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) = 0;
    // `wire` now carries the member of the port.
    virtual void attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) = 0;
    virtual void postAttach() = 0;
    virtual ~AggregateUnroller();
};

class AggregateUnrollHandler : public BlockHandler {
public:
    ~AggregateUnrollHandler() override;
    // A new unroller owned by the caller.
    virtual AggregateUnroller* createUnroller(Block& block) const = 0;
};

template <class U>
class AggregateUnrollHandlerT : public AggregateUnrollHandler {
public:
    AggregateUnroller* createUnroller(Block& block) const override { return new U(block); }
};

// The cross-model pass's unroller of input, output and model-reference
// blocks: one replacement (name, "aunroll") with one port or wire per member.
class BoundaryAggregateUnroller : public AggregateUnroller, private BoundaryUnrollerBase {
public:
    explicit BoundaryAggregateUnroller(Block& block);

    AttachMode originalWire(Wire& wire, const AggregateTypeSpec& spec) override;
    AttachMode originalPort(Port& port, const AggregateTypeSpec& spec) override;
    void preAttach() override;
    void attachWire(Wire& wire, const AggregateTypeSpec& spec, int member, MaybePort& consumer) override;
    void attachPort(Port& port, const AggregateTypeSpec& spec, int member, Wire& wire) override;
    void postAttach() override;
    ~BoundaryAggregateUnroller() override;

    // The name itself for a spec that is no aggregate, else the name with
    // the member number put in front of its last element (see pieceName).
    static PureValueRef memberName(const PureValueRef& name, const AggregateTypeSpec& spec, int member, Context* ctx);
};

class UnrollAggregatePass : public ModelPass {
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

class UnrollAggregateCrossModelPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

}  // namespace fsdk
