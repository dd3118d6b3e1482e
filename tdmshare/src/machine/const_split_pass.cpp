// The constant split pass.
#include <tdmshare/machine/const_split_pass.h>

#include <fsdk/block.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/utils.h>
#include <fsdk/wire.h>

#include <set>
#include <vector>

namespace folder {

// Gives every port that reads a constant block a constant of its own, in models whose
// top-subsystem folding parameter is true. The first reading port keeps the original block and
// each later one is rewired to a copy, so no constant is left feeding two ports of the collected
// blocks.
const std::string ConstSplitPass::sName = "ConstSplitPass";

fsdk::Pass* ConstSplitPass::create() { return new ConstSplitPass; }

namespace {

bool isConstant(const fsdk::Block& block) {
    return block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext())) == fsdk::A_CONST_BLOCK;
}

}  // namespace

void ConstSplitPass::apply(fsdk::ModelPassContext& context) {
    fsdk::Model& model = context.getModel();
    fsdk::Context* ctx = model.getContext();
    if (!(model.getParam(fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(ctx)) == fsdk::A_TRUE)) return;

    // Readers are gathered up front because the loop below adds blocks to the model it would
    // otherwise be walking.
    std::vector<fsdk::Block*> readers;
    for (fsdk::Block& block : model)
        if (!isConstant(block)) readers.push_back(&block);

    std::set<const fsdk::Block*> used;
    for (fsdk::Block* reader : readers) {
        // Reconnecting a port changes the block's port map: names first.
        std::vector<fsdk::PureValueRef> portNames;
        for (const fsdk::Port& port : reader->ports()) portNames.push_back(port.getName());
        for (const fsdk::PureValueRef& name : portNames) {
            const fsdk::Block& source = reader->getPort(name)->getWire().getBlock();
            if (!isConstant(source)) continue;
            // Ports are counted, not blocks: a constant read by three ports, even of one block,
            // stays with the first and gets two copies.
            if (used.insert(&source).second) continue;  // the first use keeps the block
            fsdk::Block* copy = fsdk::Block::create(model, source.getName());
            copy->setParam(fsdk::A_BLOCK_TYPE.get(ctx), fsdk::A_CONST_BLOCK.get(ctx));
            fsdk::FsdkUtils::copyParams(*copy, source);
            fsdk::Wire* out = fsdk::Wire::create(*copy, fsdk::A_PRIM_WIRE_OUT.get(ctx));
            reader->setParam(name, *out);
            used.insert(copy);
        }
    }
}

}  // namespace folder
