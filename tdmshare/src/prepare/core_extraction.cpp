// Moving the operations between the channel blocks into a core model.
#include <tdmshare/prepare/core_extraction.h>

#include <tdmshare/common/tdmshare_exception.h>

#include <fsdk/utils.h>

#include <boost/format.hpp>
#include <deque>
#include <map>
#include <vector>

#include <fsdk/primblocks_names.h>

#include "common/folder_support.h"

namespace folder {

using fsdk::Block;
using fsdk::Model;
using fsdk::Port;
using fsdk::Wire;

const std::string ExtractCoreForFoldingPass::sName("ExtractCoreForFoldingPass");
const std::string FlattenPreFoldingPass::sName("FlattenPreFoldingPass");

fsdk::Pass* ExtractCoreForFoldingPass::create() { return new ExtractCoreForFoldingPass; }
fsdk::Pass* FlattenPreFoldingPass::create() { return new FlattenPreFoldingPass; }

ExtractCoreForFoldingPass::ExtractCoreForFoldingPass() : mImpl(new ExtractCorePassImpl) {}
ExtractCoreForFoldingPass::~ExtractCoreForFoldingPass() = default;

void ExtractCoreForFoldingPass::apply(fsdk::PassContext& context) { mImpl->apply(context); }

bool FlattenPreFoldingPass::dstPredicate(const Model& model, fsdk::PassContext&) {
    return support::isMarkedForFolding(model);
}

void ExtractCorePassImpl::apply(fsdk::PassContext& context) {
    fsdk::Design& design = context.getDesign();
    fsdk::Context* ctx = design.getContext();
    std::vector<Model*> marked;
    for (Model& model : design)
        if (support::isMarkedForFolding(model)) marked.push_back(&model);
    // Every marked model is checked first: a failure leaves the design alone.
    for (Model* model : marked) {
        Block *channelIn = nullptr, *channelOut = nullptr;
        findChannelInAndOutBlocks(*model, channelIn, channelOut);
    }
    for (Model* model : marked) {
        (*model)[fsdk::A_SYNTH_FORCE_ROUTING_COEFF] = fsdk::NumberValue::get(1, ctx);
        Model* core = extractCore(design, *model);
        fsdk::FsdkUtils::copyParams(*core, *model);
        (*core)[fsdk::A_SYNTH_OUTPUT_MODE] = fsdk::ValueRefBase<fsdk::Value>();
        (*core)[fsdk::A_SIMULINK_HAS_DEVICE_BLOCK] = fsdk::ValueRefBase<fsdk::Value>();
        (*core)[fsdk::A_SIMULINK_HAS_ENHPREC_BLOCK] = fsdk::ValueRefBase<fsdk::Value>();
        (*core)[fsdk::A_FOLDING_IS_HIER_TOPLEVEL] = fsdk::A_FALSE.get(ctx);
        (*core)[fsdk::A_SIMULINK_PATH] = fsdk::ValueRefBase<fsdk::Value>();
        (*model)[fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = fsdk::A_FALSE.get(ctx);
        (*core)[fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = fsdk::A_TRUE.get(ctx);
    }
}

void ExtractCorePassImpl::findChannelInAndOutBlocks(Model& model, Block*& channelIn, Block*& channelOut) {
    int ins = 0, outs = 0;
    for (Block& block : model) {
        if (support::isOfType(block, fsdk::A_CHANNEL_IN_BLOCK)) {
            ++ins;
            channelIn = &block;
        } else if (support::isOfType(block, fsdk::A_CHANNEL_OUT_BLOCK)) {
            ++outs;
            channelOut = &block;
        }
    }
    if (ins == 0 || outs == 0) throw TdmshareException(&model, "Channel In and/or Channel Out block missing.");
    if (ins > 1 || outs > 1)
        throw TdmshareException(&model,
                                "Only one Channel In and Channel Out block allowed in a model for the Tdmshare.");
}

void ExtractCorePassImpl::collectCoreOperations(std::set<Block*>& result, Block& channelIn, Block& channelOut) {
    std::set<Block*> visited{&channelIn};
    std::deque<Block*> queue{&channelIn};
    const auto reach = [&](Block& neighbour) {
        if (!visited.insert(&neighbour).second) return;
        queue.push_back(&neighbour);
        if (&neighbour != &channelIn && &neighbour != &channelOut) result.insert(&neighbour);
    };
    while (!queue.empty()) {
        Block* block = queue.front();
        queue.pop_front();
        if (block != &channelOut)
            for (Wire& wire : *block)
                for (Port& port : wire.ports()) reach(port.getBlock());
        if (block != &channelIn)
            for (Port& port : block->ports()) reach(port.getWire().getBlock());
    }
}

Model* ExtractCorePassImpl::extractCore(fsdk::Design& design, Model& model) {
    fsdk::Context* ctx = design.getContext();
    Block *channelIn = nullptr, *channelOut = nullptr;
    findChannelInAndOutBlocks(model, channelIn, channelOut);
    Model* core = Model::create(design, (boost::format("%s_coreOps") % model.getName()->toString()).str());
    std::set<Block*> operations;
    collectCoreOperations(operations, *channelIn, *channelOut);

    // The set is ordered by address; the copies follow the model's order.
    std::vector<Block*> ordered;
    for (Block& block : model)
        if (operations.count(&block)) ordered.push_back(&block);
    std::map<const Block*, Block*> blockCopies;
    std::vector<std::pair<Wire*, Wire*>> wireCopies;
    std::map<const Wire*, Wire*> wireCopyOf;
    for (Block* block : ordered) {
        Block* copy = Block::create(*core, block->getName());
        fsdk::FsdkUtils::copyParams(*copy, *block);
        blockCopies[block] = copy;
        for (Wire& wire : *block) {
            Wire* wireCopy = Wire::create(*copy, wire.getName());
            fsdk::FsdkUtils::copyParams(*wireCopy, wire);
            wireCopies.emplace_back(&wire, wireCopy);
            wireCopyOf[&wire] = wireCopy;
        }
    }
    Block* inputBlock = support::createBlock(*core, "inputBlock", fsdk::A_INPUT_BLOCK);
    Block* outputBlock = support::createBlock(*core, "outputBlock", fsdk::A_OUTPUT_BLOCK);

    // The copied parameters still name the subsystem's wires: connect anew.
    // Connecting a copy takes its port off the wire whose ports are being
    // walked, so every connection is collected first and made after.
    struct Connection {
        Block* block;
        fsdk::PureValueRef key;
        Wire* wire;
    };
    std::vector<Connection> connections;
    for (const auto& entry : wireCopies)
        for (Port& port : entry.first->ports()) {
            auto copy = blockCopies.find(&port.getBlock());
            if (copy != blockCopies.end()) connections.push_back({copy->second, port.getName(), entry.second});
        }
    for (Wire& wire : *channelIn) {
        Wire* input = Wire::create(*inputBlock, wire.getName());
        for (Port& port : wire.ports()) {
            if (&port.getBlock() == channelOut) {
                connections.push_back({outputBlock, port.getName(), input});
            } else {
                auto copy = blockCopies.find(&port.getBlock());
                if (copy != blockCopies.end()) connections.push_back({copy->second, port.getName(), input});
            }
        }
    }
    for (Port& port : channelOut->ports())
        if (&port.getWire().getBlock() != channelIn)
            connections.push_back({outputBlock, port.getName(), wireCopyOf.at(&port.getWire())});
    for (const Connection& c : connections) c.block->setParam(c.key, *c.wire);

    Block* instance = support::createBlock(model, "coreOperations", fsdk::A_MODEL_BLOCK);
    instance->setParam(fsdk::A_MODEL_NODE.get(ctx), *core);
    std::vector<fsdk::PureValueRef> outKeys;
    for (Port& port : channelOut->ports()) outKeys.push_back(port.getName());
    for (const fsdk::PureValueRef& key : outKeys) channelOut->setParam(key, *Wire::create(*instance, key));
    for (Wire& wire : *channelIn) instance->setParam(wire.getName(), wire);
    for (Block* block : ordered) delete block;
    return core;
}

}  // namespace folder
