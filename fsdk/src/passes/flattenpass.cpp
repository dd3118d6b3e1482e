#include "fsdk/flattenpass.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/blockkinds.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/primblocks_names.h"
#include "passsupport.h"

namespace fsdk {

using internal::isOfKind;

const StaticString A_MODEL_TO_BE_FLATTENED("modelToBeFlattened");

namespace {

bool isTrue(const Node& node, const StaticString& key) {
    Context* ctx = node.getContext();
    return node.getParam(key.get(ctx)) == A_TRUE.get(ctx);
}

bool hasParam(const Node& node, const StaticString& key) { return node.getParam(key.get(node.getContext())).valid(); }

const std::initializer_list<const StaticString*> kInputSide = {&A_CHANNEL_IN_BLOCK, &A_SIGNAL_IN_BLOCK};
const std::initializer_list<const StaticString*> kOutputSide = {&A_CHANNEL_OUT_BLOCK, &A_SIGNAL_OUT_BLOCK};

// A reference block still to inline, with the models whose contents are
// being inlined around it: the destination, then each source it was copied
// out of. A source among them would be inlined into itself without end.
struct Pending {
    Block* ref;
    std::shared_ptr<const std::vector<const Model*>> inlining;
};

}  // namespace

// ------------------------------------------------------------- flattening

const std::string FlattenEverythingPass::sName("FlattenEverythingPass");

Pass* FlattenEverythingPass::create() { return new FlattenEverythingPass; }

void FlattenEverythingPass::apply(PassContext& context) {
    Design& design = context.getDesign();
    for (Model& model : design)
        if (dstPredicate(model, context)) flattenModel(model, context);
    validateSubsystemNesting(design, context);
}

bool FlattenEverythingPass::dstPredicate(const Model&, PassContext&) { return true; }

bool FlattenEverythingPass::srcPredicate(const Model& model, PassContext&) {
    return std::none_of(model.begin(), model.end(), [](const Block& block) {
        return isOfKind(block, {&A_BUS_IN_BLOCK, &A_BUS_OUT_BLOCK});
    });
}

void FlattenEverythingPass::validateSubsystemNesting(Design&, PassContext&) {}

void FlattenEverythingPass::flattenModel(Model& model, PassContext& context) {
    Context* ctx = model.getContext();
    const PureValueRef nodeKey = A_MODEL_NODE.get(ctx);
    std::deque<Pending> work;
    const auto outermost = std::make_shared<const std::vector<const Model*>>(1, &model);
    for (Block& block : model)
        if (isOfKind(block, A_MODEL_BLOCK)) work.push_back({&block, outermost});

    while (!work.empty()) {
        const Pending pending = work.front();
        work.pop_front();
        Block& ref = *pending.ref;
        const Model* source = nodeParamToNode<const Model>(ref[nodeKey]);
        if (!source || !srcPredicate(*source, context)) continue;
        const std::vector<const Model*>& inlining = *pending.inlining;
        if (std::find(inlining.begin(), inlining.end(), source) != inlining.end()) {
            log::error("RECURSIVE_MODEL_REFERENCE",
                       log::makeLogParams("block", ref.value()) % log::makeLogParams("model", source->value()));
            continue;
        }
        auto nested = std::make_shared<std::vector<const Model*>>(inlining);
        nested->push_back(source);

        // The copies, and the wire that carries each signal of the source.
        std::unordered_map<const Block*, Block*> copies;
        std::unordered_map<const Wire*, Wire*> wires;
        const Block* outputBlock = nullptr;
        for (const Block& block : *source) {
            if (isOfKind(block, A_INPUT_BLOCK)) {
                for (const Wire& wire : block)
                    if (Port* port = ref.getPort(wire.getName())) wires[&wire] = &port->getWire();
            } else if (isOfKind(block, A_OUTPUT_BLOCK)) {
                outputBlock = &block;
            } else {
                Block* copy = Block::create(model, PureTupleValue::get(source->getName(), block.getName(), ctx));
                copies[&block] = copy;
                for (const Wire& wire : block) wires[&wire] = Wire::create(*copy, wire.getName());
                if (isOfKind(block, A_MODEL_BLOCK)) work.push_back({copy, nested});
            }
        }
        for (const Block& block : *source) {
            auto copy = copies.find(&block);
            if (copy == copies.end()) continue;
            for (auto param = block.param_begin(); param != block.param_end(); ++param) {
                if (const Wire* feeding = nodeValueToNode<const Wire>(param->second)) {
                    auto mapped = wires.find(feeding);
                    if (mapped != wires.end()) copy->second->setParam(param->first, *mapped->second);
                } else {
                    copy->second->setParam(param->first, param->second);
                }
            }
        }
        if (outputBlock) {
            for (Wire& out : ref) {
                const Port* port = outputBlock->getPort(out.getName());
                if (!port) continue;
                auto mapped = wires.find(&port->getWire());
                if (mapped != wires.end()) out.replace(*mapped->second);
            }
        }
        delete &ref;
    }
}

// --------------------------------------------------- Simulink subsystems

const std::string FlattenSimulinkPass::sName("FlattenSimulinkPass");

Pass* FlattenSimulinkPass::create() { return new FlattenSimulinkPass; }

bool FlattenSimulinkPass::dstPredicate(const Model& model, PassContext&) {
    return hasParam(model, A_SIMULINK_PATH) && !isTrue(model, A_SYNTH_CIRCUIT_TIMED);
}

bool FlattenSimulinkPass::srcPredicate(const Model& model, PassContext& context) {
    return FlattenEverythingPass::srcPredicate(model, context) && hasParam(model, A_SIMULINK_PATH) &&
           !isTrue(model, A_SYNTH_CIRCUIT_TIMED) && !isTrue(model, A_SYNTH_SCHEDULE_TIER);
}

namespace {

// What one block of a top-level primitive subsystem is traced as.
struct NestingTrace {
    bool traced;
    bool boundary;  // the subsystem's input or output block
    bool inputSide;
};

NestingTrace classify(const Block& block) {
    if (isOfKind(block, kInputSide)) return {true, false, true};
    if (isOfKind(block, kOutputSide)) return {true, false, false};
    if (isOfKind(block, A_INPUT_BLOCK)) return {true, true, true};
    if (isOfKind(block, A_OUTPUT_BLOCK)) return {true, true, false};
    return {false, false, false};
}

void checkBoundary(const Model& subsystem, const Block& block, const NestingTrace& how) {
    FindInterveningBlocks trace;
    trace.fromModelBoundary = how.boundary;
    // Channel inputs look back to the subsystem's input, its input block
    // looks forward to them; the output side the other way round.
    trace.forward = how.inputSide == how.boundary;
    if (trace.forward)
        for (const Wire& wire : block) trace.traceForward(wire);
    else
        for (const Port& port : block.ports()) trace.traceBackward(port);
    if (trace.block_size() == 0) return;

    const Block& found = *trace.block_begin();
    const log::LogParams where = log::makeLogParams("model", subsystem.getName()) %
                                 log::makeLogParams("block", found.getName()) %
                                 log::makeLogParams("pins", how.inputSide ? "input" : "output") %
                                 log::makeLogParams("GPChannel", how.inputSide ? "In" : "Out");
    if (how.boundary)
        log::error("EXPECTED_GP_CHANNEL_INOUT", where);
    else
        log::error("BLOCK_BETWEEN_IOPIN_CHANNEL_INOUT", where % log::makeLogParams("IOBlock", block.getName()));
}

}  // namespace

void FlattenSimulinkPass::validateSubsystemNesting(Design& design, PassContext& context) {
    const PureValueRef nodeKey = A_MODEL_NODE.get(design.getContext());
    std::vector<const Model*> subsystems;
    for (const Model& model : design) {
        if (dstPredicate(model, context)) continue;
        for (const Block& block : model) {
            if (isOfKind(block, kInputSide) || isOfKind(block, kOutputSide)) {
                log::error("IOBLOCKS_OUTSIDE_PRIMITIVE_SUBSYSTEM",
                           log::makeLogParams("block", block.getName()) % log::makeLogParams("model", model.getName()));
            } else if (isOfKind(block, A_MODEL_BLOCK)) {
                const Model* referenced = nodeValueToNode<const Model>(block.getParam(nodeKey));
                if (referenced && dstPredicate(*referenced, context)) subsystems.push_back(referenced);
            }
        }
    }
    for (const Model* subsystem : subsystems) {
        for (const Block& block : *subsystem) {
            const NestingTrace how = classify(block);
            if (how.traced) checkBoundary(*subsystem, block, how);
        }
    }
}

FindInterveningBlocks::KeepResult FindInterveningBlocks::keep(const Block& block, const RefChain&) {
    if (isOfKind(block, {&A_CPACK_BLOCK, &A_CUNPACK_BLOCK, &A_VSPLIT_BLOCK, &A_VCONCAT_BLOCK, &A_VPACK_BLOCK,
                         &A_VUNPACK_BLOCK, &A_TYPE_PIN_BLOCK}))
        return SkipAndContinue;
    const bool expected = fromModelBoundary ? isOfKind(block, forward ? kInputSide : kOutputSide)
                                            : isOfKind(block, forward ? A_OUTPUT_BLOCK : A_INPUT_BLOCK);
    return expected ? SkipAndStop : RecordAndStop;
}

// ------------------------------------------------------- explicit marks

const std::string FlattenExplicitPass::sName("FlattenExplicitPass");

Pass* FlattenExplicitPass::create() { return new FlattenExplicitPass; }

bool FlattenExplicitPass::dstPredicate(const Model& model, PassContext&) {
    return isTrue(model, A_MODEL_TO_BE_FLATTENED);
}

}  // namespace fsdk
