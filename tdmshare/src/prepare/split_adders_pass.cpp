// Balanced trees of two-input adders in place of wider adders.
#include <tdmshare/prepare/split_adders_pass.h>

#include <fsdk/modeltreepass.h>

#include "prepare/unit_support.h"

namespace folder {

using fsdk::Block;
using fsdk::Wire;

const std::string SplitAddersPass::sName("SplitAddersPass");

fsdk::Pass* SplitAddersPass::create() { return new SplitAddersPass; }

void SplitAddersPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

void SplitAddersPass::apply(fsdk::ModelPassContext& context) {
    auto& tree = static_cast<fsdk::ModelTreePass&>(context.getPass(fsdk::ModelTreePass::sName));
    auto& types = static_cast<fsdk::GlobalTypePass&>(context.getPass(fsdk::GlobalTypePass::sName));
    fsdk::Model& model = context.getModel();
    fsdk::RefChain chain;
    if (!support::isMarkedForFolding(model) || !tree.getRefChain(model, chain)) return;
    std::vector<Block*> adders;
    for (Block& block : model)
        if (support::isOfType(block, fsdk::A_ADD_BLOCK) && block.port_size() > 2) adders.push_back(&block);
    for (Block* adder : adders) SplitAddersPassImpl::splitIntoAdderTree(model, chain, *adder, types);
}

void SplitAddersPassImpl::splitIntoAdderTree(fsdk::Model& model, const fsdk::RefChain& refChain, Block& adder,
                                             fsdk::GlobalTypePass& typePass) {
    fsdk::Context* ctx = model.getContext();
    const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx), one = fsdk::NumberValue::get(1, ctx);
    Wire* output = adder.getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx));
    const fsdk::PureValueRef outputType = typePass.getType(output, refChain);
    std::vector<Wire*> level;
    for (fsdk::Port& port : adder.ports()) level.push_back(&port.getWire());
    while (level.size() > 1) {
        std::vector<Wire*> next;
        for (size_t k = 0; k + 1 < level.size(); k += 2) {
            Block* sum = support::createBlock(model, "splitAdder", fsdk::A_ADD_BLOCK);
            sum->setParam(zero, *level[k]);
            sum->setParam(one, *level[k + 1]);
            next.push_back(&support::mainOutput(*sum));
        }
        if (level.size() % 2 == 1) next.push_back(level.back());
        level.swap(next);
    }
    const size_t numOutputsFromPreviousLevel = level.size();
    FOLDER_CHECK(numOutputsFromPreviousLevel == 1, "tdmshare/split_adders_pass");
    Wire& tree = *level.front();
    if (output) output->replace(tree);
    const fsdk::PureValueRef treeType = typePass.getType(tree, refChain);
    if (treeType.valid() && treeType == outputType) return;
    Block* cast = support::createConvertCast(model, support::text("adderSplitCast", ctx), outputType);
    tree.replace(support::mainOutput(*cast));
    cast->setParam(zero, tree);
}

}  // namespace folder
