// Balanced trees of two-input adders in place of wider adders.
#include <tdmshare/prepare/split_adders_pass.h>

#include <fsdk/modeltreepass.h>

#include <set>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

namespace {
// Replaces each adder with more than two inputs by a tree of two-input adders, and adds a cast
// where the tree's inferred type differs from the one the wide adder had. The wide adders and
// their types are collected before anything changes. Trees that do not read one another stay open
// and are cast together; an adder that reads an open tree first forces the pending casts. The last
// batch is cast at the end.
const char* const kSourceFile = "tdmshare/split_adders_pass";
}  // namespace

using fsdk::Block;
using fsdk::Wire;

const std::string SplitAddersPass::sName("SplitAddersPass");

fsdk::Pass* SplitAddersPass::create() { return new SplitAddersPass; }

void SplitAddersPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::ModelTreePass::sName);
    declarations.requirePass(fsdk::GlobalTypePass::sName);
}

void SplitAddersPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    fsdk::Model& model = context.getModel();
    fsdk::RefChain chain;
    if (!support::isMarkedForFolding(model) || !support::refChainOf(context, model, chain)) return;
    // The types must be read here: after the split the original output has lost its readers, and
    // the tree may infer another type.
    std::vector<std::pair<Block*, fsdk::PureValueRef>> adders;
    for (Block& block : model)
        if (support::isOfType(block, fsdk::A_ADD_BLOCK) && block.port_size() > 2)
            adders.emplace_back(&block,
                                types.getType(block.getWire(fsdk::A_PRIM_WIRE_OUT.get(model.getContext())), chain));
    std::vector<SplitAddersPassImpl::Tree> open;
    std::set<const Wire*> openOutputs;
    for (const auto& entry : adders) {
        Block* adder = entry.first;
        bool readsOpenTree = false;
        for (const fsdk::Port& port : adder->ports())
            readsOpenTree = readsOpenTree || openOutputs.count(&port.getWire());
        // Casting now lets the next tree take its inputs from the cast wires, so it is built on
        // operands of the original type.
        if (readsOpenTree) {
            SplitAddersPassImpl::castTrees(model, chain, open, types);
            open.clear();
            openOutputs.clear();
        }
        open.push_back(SplitAddersPassImpl::splitIntoAdderTree(model, *adder, entry.second));
        openOutputs.insert(open.back().output);
    }
    SplitAddersPassImpl::castTrees(model, chain, open, types);
}

// Only the readers of the wide adder move to the tree; the adder itself stays in the model.
SplitAddersPassImpl::Tree SplitAddersPassImpl::splitIntoAdderTree(fsdk::Model& model, Block& adder,
                                                                  const fsdk::PureValueRef& adderType) {
    fsdk::Context* ctx = model.getContext();
    const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx), one = fsdk::NumberValue::get(1, ctx);
    Wire* output = adder.getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx));
    std::vector<Wire*> level;
    for (fsdk::Port& port : adder.ports()) level.push_back(&port.getWire());
    // Pairs neighbouring wires until one is left. Five inputs shrink to 3, 2 and 1 wires using 2 +
    // 1 + 1 = 4 adders; the fifth wire has no partner at first and is carried up unchanged until
    // the last adder.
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
    TDMSHARE_REQUIRE(numOutputsFromPreviousLevel == 1, "numOutputsFromPreviousLevel == 1");
    Wire& tree = *level.front();
    if (output) output->replace(tree);
    return Tree{&tree, adderType, false};
}

void SplitAddersPassImpl::castTrees(fsdk::Model& model, const fsdk::RefChain& refChain, std::vector<Tree>& trees,
                                    fsdk::GlobalTypePass& typePass) {
    fsdk::Context* ctx = model.getContext();
    // Repeated because a cast can change the type inferred for another tree in the batch. A tree
    // is cast at most once, so the loop ends.
    for (bool changed = true; changed;) {
        // All types first: the casts change the model.
        std::vector<Tree*> uncast;
        for (Tree& tree : trees) {
            if (tree.cast) continue;
            const fsdk::PureValueRef treeType = typePass.getType(*tree.output, refChain);
            // An unknown type counts as a mismatch and gets a cast too.
            if (!treeType.valid() || treeType != tree.adderType) uncast.push_back(&tree);
        }
        changed = !uncast.empty();
        for (Tree* tree : uncast) {
            Block* cast = support::createConvertCast(model, support::text("adderSplitCast", ctx), tree->adderType);
            // The readers move before the cast is connected; the other way round, the cast's own
            // input would be moved to its output and form a loop.
            tree->output->replace(support::mainOutput(*cast));
            cast->setParam(fsdk::NumberValue::get(0, ctx), *tree->output);
            tree->cast = true;
        }
    }
}

}  // namespace folder
