// Flattening: the contents of referenced models are inlined into the models
// that reference them, so that later passes see one flat model where the
// design had a hierarchy of subsystems. One algorithm serves three passes
// that differ in which models receive inlined contents (destinations) and
// which referenced models may be inlined (sources). A copy is named by the
// pair (source model name, block name); references nested in an inlined
// model are inlined into the same destination. The source models stay in
// the design for the dead-model pass.
//
// Flattening reports one problem: a reference that leads back into a model
// being inlined (a model that contains itself, directly or through others)
// is logged as "RECURSIVE_MODEL_REFERENCE" ("block", "model") and stays.
#pragma once

#include <string>

#include "fsdk/pass.h"
#include "fsdk/staticstring.h"
#include "fsdk/utils.h"

namespace fsdk {

// A model parameter whose value "true" makes the model a destination of
// FlattenExplicitPass.
extern const StaticString A_MODEL_TO_BE_FLATTENED;

// Every model is a destination; every model without bus input or output
// blocks is a source. Other flattening passes derive from this one and
// choose their destinations and sources.
class FlattenEverythingPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    // Flattens every destination in the design's order of models, then
    // validates the nesting.
    void apply(PassContext& context) override;

protected:
    virtual bool dstPredicate(const Model& model, PassContext& context);
    virtual bool srcPredicate(const Model& model, PassContext& context);
    // Run once after flattening; checks nothing here.
    virtual void validateSubsystemNesting(Design& design, PassContext& context);

private:
    void flattenModel(Model& model, PassContext& context);
};

// Flattens the untimed subsystems that came from Simulink into each other
// (schedule tiers are never inlined), then checks that channel and signal
// blocks sit directly at the boundary of the top-level primitive
// subsystems: errors "IOBLOCKS_OUTSIDE_PRIMITIVE_SUBSYSTEM" ("block",
// "model"), "EXPECTED_GP_CHANNEL_INOUT" ("model", "block", "pins",
// "GPChannel") and "BLOCK_BETWEEN_IOPIN_CHANNEL_INOUT" (the same and
// "IOBlock"). The check changes nothing.
class FlattenSimulinkPass : public FlattenEverythingPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }

protected:
    bool dstPredicate(const Model& model, PassContext& context) override;
    bool srcPredicate(const Model& model, PassContext& context) override;
    void validateSubsystemNesting(Design& design, PassContext& context) override;
};

// Only models marked A_MODEL_TO_BE_FLATTENED are destinations.
class FlattenExplicitPass : public FlattenEverythingPass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }

protected:
    bool dstPredicate(const Model& model, PassContext& context) override;
};

// The nesting check's trace within one model: pack, unpack, split, concat
// and type-pin blocks are passed through; the block the trace expects at its
// end stops it unrecorded; any other block is recorded and stops it. The
// user sets the two flags before tracing.
class FindInterveningBlocks : public util::ConnectionTrace {
public:
    using util::ConnectionTrace::keep;
    KeepResult keep(const Block& block, const RefChain& refChain) override;

    // The trace starts at the model's input or output block (it expects a
    // channel or signal block), else at a channel or signal block (it
    // expects the model's input or output block).
    bool fromModelBoundary = false;
    // From output wires towards consumers, else from inputs towards drivers.
    bool forward = false;
};

}  // namespace fsdk
