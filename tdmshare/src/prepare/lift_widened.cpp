// Moving the widened region of the subsystem to fold into a model of its own.
#include <fsdk/utils.h>
#include <tdmshare/prepare/widening_pass.h>

#include <deque>
#include <map>
#include <set>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
const char* const kSourceFile = "tdmshare/widening_pass";
}  // namespace

using fsdk::Block;
using fsdk::Model;
using fsdk::PureValueRef;
using fsdk::Wire;

namespace {

// A wire of the marked model to the wire standing for it in the wide model.
using WireMap = std::map<const Wire*, Wire*>;

// A boundary cast's name, reduced to the wire or port name that its tuple
// ends with when it is a (tag, block, name) tuple of the widening handlers.
PureValueRef reducedName(const Block& cast, const char* tag) {
    const auto tuple = fsdk::valueAs<const fsdk::PureTupleValue>(cast.getName());
    if (tuple.valid() && tuple->size() > 0) {
        const auto first = fsdk::valueAs<const fsdk::StringValue>(tuple->at(0));
        if (first.valid() && first->getString() == tag) return tuple->at(tuple->size() - 1);
    }
    return cast.getName();
}

struct Boundary {
    std::set<Block*> blocks;
    std::vector<Block*> widenCasts, narrowCasts;
};

// Breadth first from the block, stopping at casts; `bothWays` also walks
// from each block to the drivers of its inputs.
void search(Block* start, bool bothWays, std::set<Block*>& boundary, std::vector<Block*>& casts) {
    std::vector<Block*> wave{start}, next;
    while (!wave.empty()) {
        for (Block* block : wave) {
            boundary.insert(block);
            if (support::isOfType(*block, fsdk::A_CAST_BLOCK)) {
                casts.push_back(block);
                continue;
            }
            const auto reach = [&](Block& neighbour) {
                if (boundary.insert(&neighbour).second) next.push_back(&neighbour);
            };
            if (bothWays)
                for (fsdk::Port& port : block->ports()) reach(port.getWire().getBlock());
            for (Wire& wire : *block)
                for (fsdk::Port& port : wire.ports()) reach(port.getBlock());
        }
        wave.swap(next);
        next.clear();
    }
}

void lift(fsdk::Design& design, Model& model) {
    fsdk::Context* ctx = design.getContext();
    Boundary boundary;
    if (Block* input = model.getInputBlock()) search(input, false, boundary.blocks, boundary.widenCasts);
    if (Block* output = model.getOutputBlock()) search(output, true, boundary.blocks, boundary.narrowCasts);

    Model* wide = Model::create(design, support::name2(model.getName(), support::text("wideModel", ctx), ctx));
    fsdk::FsdkUtils::copyParams(*wide, model);
    (*wide)[fsdk::A_SYNTH_OUTPUT_MODE] = fsdk::ValueRefBase<fsdk::Value>();
    (*wide)[fsdk::A_SIMULINK_HAS_ENHPREC_BLOCK] = fsdk::A_FALSE.get(ctx);

    Block* reference = support::createBlock(model, "wideModelRef", fsdk::A_MODEL_BLOCK);
    reference->setParam(fsdk::A_MODEL_NODE.get(ctx), *wide);
    boundary.blocks.insert(reference);

    WireMap wires;
    const auto enter = [&wires](Wire& from, Wire& to) { wires[&from] = &to; };
    std::vector<Block*> lifted;
    for (Block& block : model) {
        if (boundary.blocks.count(&block)) continue;
        lifted.push_back(&block);
        Block* copy = Block::create(*wide, block.getName());
        for (Wire& wire : block) enter(wire, *Wire::create(*copy, wire.getName()));
    }
    Block* wideInput = support::createBlock(*wide, "input", fsdk::A_INPUT_BLOCK);
    for (Block* cast : boundary.widenCasts) {
        const PureValueRef name = reducedName(*cast, "widenCast");
        Wire* castOut = cast->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx));
        reference->setParam(name, *castOut);
        enter(*castOut, *Wire::create(*wideInput, name));
    }
    Block* wideOutput = support::createBlock(*wide, "output", fsdk::A_OUTPUT_BLOCK);
    for (Block* cast : boundary.narrowCasts) {
        const PureValueRef name = reducedName(*cast, "narrowCast");
        Wire& wire = cast->getPort(fsdk::NumberValue::get(0, ctx))->getWire();
        auto mapped = wires.find(&wire);
        TDMSHARE_REQUIRE(mapped != wires.end(), "mapped != wires.end()");
        wideOutput->setParam(name, *mapped->second);
        cast->setParam(fsdk::NumberValue::get(0, ctx), *Wire::create(*reference, name));
    }
    for (Block* block : lifted) {
        Block* copy = wide->getBlock(block->getName());
        const Block& source = *block;
        for (auto param = source.param_begin(); param != source.param_end(); ++param) {
            auto mapped = wires.find(fsdk::nodeValueToNode<Wire>(param->second));
            if (mapped != wires.end())
                copy->setParam(param->first, *mapped->second);
            else
                copy->setParam(param->first, param->second);
        }
    }
    for (Block* block : lifted) delete block;
    model[fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = fsdk::ValueRefBase<fsdk::Value>();
}

}  // namespace

void FolderLiftWidenedPass::apply(fsdk::PassContext& context) {
    fsdk::Design& design = context.getDesign();
    // Only the models there before: a wide model carries the mark, but it is
    // not lifted again.
    for (Model* model : support::modelSnapshot(design))
        if (support::isMarkedForFolding(*model)) lift(design, *model);
}

}  // namespace folder
