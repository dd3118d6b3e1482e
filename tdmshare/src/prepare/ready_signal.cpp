// Ready blocks leave the subsystem to fold; the channel-out inputs their
// signal reaches are marked.
#include <tdmshare/prepare/ready_signal.h>

#include <fsdk/design.h>
#include <fsdk/primblocks_names.h>

#include <deque>
#include <set>
#include <utility>

#include "common/check.h"
#include "common/folder_support.h"

namespace folder {

using fsdk::Block;
using fsdk::MaybePort;
using fsdk::PureValueRef;

namespace {

// Turns ready blocks into port names recorded on other blocks, in two steps that communicate only
// through A_OUTPUT_READY_PORT_NAME. The first step works on one model marked for folding: it notes
// on the output block which input a ready block drives, then deletes the ready block. The second
// step looks at the whole design: from each output block with such a note it follows the signal
// out through the referencing blocks and writes the reached input's name on the channel-out
// blocks. The first step has to run before the second, which otherwise finds no notes to start
// from.
const char* const kSourceFile = "tdmshare/ready_signal";

}  // namespace

const std::string ElideReadyBlocksPass::sName("ElideReadyBlocksPass");
const std::string FlagReadyOnChannelOutPass::sName("FlagReadyOnChannelOutPass");

fsdk::Pass* ElideReadyBlocksPass::create() { return new ElideReadyBlocksPass; }
fsdk::Pass* FlagReadyOnChannelOutPass::create() { return new FlagReadyOnChannelOutPass; }

void ElideReadyBlocksPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& model = context.getModel();
    if (!support::isMarkedForFolding(model)) return;
    fsdk::Context* ctx = model.getContext();
    // Collected before any change, because the loop further down deletes these blocks and must not
    // do so while the model is being iterated.
    std::vector<Block*> readyBlocks;
    for (Block& block : model)
        if (support::isOfType(block, fsdk::A_READY_BLOCK)) readyBlocks.push_back(&block);
    // Written in both cases, so a marked model without ready blocks carries an explicit false
    // rather than no attribute.
    model[fsdk::A_FOLDING_HAS_IDLE_STATE] = (readyBlocks.empty() ? fsdk::A_FALSE : fsdk::A_TRUE).get(ctx);
    for (Block* ready : readyBlocks) {
        fsdk::Wire* outputWire = ready->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx));
        TDMSHARE_REQUIRE(outputWire != NULL && outputWire->port_size() == 1,
                         "outputWire != NULL && outputWire->port_size() == 1");
        fsdk::Port& port = *outputWire->port_begin();
        Block& destBlock = port.getBlock();
        TDMSHARE_REQUIRE(destBlock[fsdk::A_BLOCK_TYPE] == fsdk::A_OUTPUT_BLOCK.get(ctx),
                         "destBlock[fsdk::A_BLOCK_TYPE] == fsdk::A_OUTPUT_BLOCK.get(ctx)");
        // Once the ready block is gone, this name is the only record of which input its signal
        // drove, so it is stored before the delete.
        destBlock[fsdk::A_OUTPUT_READY_PORT_NAME] = port.getName();
        delete ready;
    }
}

void FlagReadyOnChannelOutPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
}

void FlagReadyOnChannelOutPass::apply(fsdk::PassContext& context) {
    const fsdk::ModelTreePass& tree = support::modelTree(context);
    fsdk::Context* ctx = context.getDesign().getContext();
    std::vector<Block*> outputs;
    for (fsdk::Model& model : context.getDesign())
        for (Block& block : model)
            if (support::isOfType(block, fsdk::A_OUTPUT_BLOCK) &&
                block.getParam(fsdk::A_OUTPUT_READY_PORT_NAME.get(ctx)).valid())
                outputs.push_back(&block);
    for (Block* output : outputs) {
        const PureValueRef readyPortName(output->getParam(fsdk::A_OUTPUT_READY_PORT_NAME.get(ctx)));
        TDMSHARE_REQUIRE(readyPortName.valid(), "readyPortName.valid()");
        for (fsdk::Port* port : getConnectedChannelOutBlocks(tree, *output, readyPortName))
            port->getBlock()[fsdk::A_CHANNEL_OUT_READY_PORT_NAME] = port->getName();
    }
}

// Breadth-first walk over pairs of block and input name. The start is given by name because its
// driver, the ready block, has been deleted and a real port may no longer be there.
std::vector<fsdk::Port*> FlagReadyOnChannelOutPass::getConnectedChannelOutBlocks(const fsdk::ModelTreePass& modelTree,
                                                                                 Block& block,
                                                                                 const PureValueRef& key) const {
    std::vector<fsdk::Port*> result;
    std::deque<MaybePort> queue{MaybePort(block, key)};
    // Each input is walked once: a signal that comes round a loop of
    // one-input blocks, or reaches an input on two paths, ends there.
    std::set<std::pair<const Block*, const fsdk::Value*>> visited;
    const auto feed = [&queue](fsdk::Wire& wire) {
        for (fsdk::Port& port : wire.ports()) queue.emplace_back(port);
    };
    while (!queue.empty()) {
        const MaybePort entry = queue.front();
        queue.pop_front();
        Block& current = *entry.getBlock();
        // The name's pointer can stand for the name, as equal values are one interned object.
        if (!visited.emplace(&current, entry.getName().get_ptr()).second) continue;
        if (support::isOfType(current, fsdk::A_OUTPUT_BLOCK)) {
            // Leaves the model: each block that references it has an output wire named like this
            // input, and the walk goes on at the readers of all those wires. With two references
            // to a model, both are followed; with none, the path ends here.
            for (Block* reference : modelTree.getRefBlocks(current.getModel())) {
                fsdk::Wire* modelRefWirePtr = reference->getWire(entry.getName());
                TDMSHARE_REQUIRE(modelRefWirePtr != NULL, "modelRefWirePtr != NULL");
                feed(*modelRefWirePtr);
            }
        } else if (current.size() == 1 && current.port_size() == 1) {
            // Tested before the channel-out type, so a block with exactly one input and one output
            // is passed through whatever its type. A block that fits no branch ends its path
            // silently.
            feed(*current.begin());
        } else if (support::isOfType(current, fsdk::A_CHANNEL_OUT_BLOCK)) {
            fsdk::Port* realPort = entry.getPort();
            TDMSHARE_REQUIRE(realPort != NULL, "realPort != NULL");
            result.push_back(realPort);
        }
    }
    return result;
}

}  // namespace folder
