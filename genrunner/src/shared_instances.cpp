// One instance of each subsystem to fold standing for all while the design
// is prepared.
#include "shared_instances.h"

#include <fsdk/globals.h>
#include <fsdk/wire.h>
#include <unitcore/messages.h>
#include <unitcore/typings.h>

#include <algorithm>
#include <string>

#include "subsystem_names.h"

namespace genrunner {

namespace {

using fsdk::Block;
using fsdk::Model;
using fsdk::RefChain;
using unitcore::modelgen::Typing;

bool isMarked(const Model& model) {
    fsdk::Context* ctx = model.getContext();
    return model.getParam(fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(ctx)) == fsdk::A_TRUE.get(ctx);
}

[[noreturn]] void refuse(const Model& model, const std::vector<RefChain>& chains) {
    std::string instances;
    for (const RefChain& chain : chains)
        instances += (instances.empty() ? "'" : ", '") + instancePathOf(model, chain) + "'";
    FENBA_showErrorMessage("ALUFOLDING_SHARED_INSTANCES_DIFFER",
                           {{"model", subsystemOf(model)}, {"instances", instances}});
}

const Model* referencedBy(const Block& block) {
    return fsdk::nodeValueToNode<const Model>(block.getParam(fsdk::A_MODEL_NODE.get(block.getContext())));
}

// Whether the instance lies below a generation root, which the dead-model
// pass keeps with all it references.
bool isKept(const Model& model, const RefChain& chain) {
    const Model& root = chain.empty() ? model : chain.front()->getModel();
    return root.getParam(fsdk::A_SYNTH_OUTPUT_MODE.get(model.getContext())).valid();
}

// The types of the block's inputs and outputs in the instance of its model
// the chain names, in port and wire order.
std::vector<fsdk::PureValueRef> boundaryTypes(const Block& block, const RefChain& parent, fsdk::GlobalTypePass& types) {
    std::vector<fsdk::PureValueRef> found;
    for (const fsdk::Port& port : block.ports()) found.push_back(types.getType(port, parent));
    for (const fsdk::Wire& wire : block) found.push_back(types.getType(wire, parent));
    return found;
}

// A reference block to cut off, and the types of its boundary, which its
// stand-in takes.
struct Planned {
    const Block* block;
    std::vector<fsdk::PureValueRef> types;
};

// A model with the boundary of the planned block: an input wire for each
// of its inputs and one for each of its outputs, led to the output block,
// each pinned to the block's type there (none where it has none).
Model& makeStandIn(fsdk::Design& design, const Planned& planned) {
    const Block& reference = *planned.block;
    fsdk::Context* ctx = design.getContext();
    Model& standIn = *Model::create(design, referencedBy(reference)->getName()->toString() + "_standIn");
    const auto makeBlock = [&](const std::string& name, const fsdk::StaticString& kind) -> Block& {
        Block& block = *Block::create(standIn, name);
        block.setParam(fsdk::A_BLOCK_TYPE.get(ctx), kind.get(ctx));
        return block;
    };
    Block& in = makeBlock("inputBlock", fsdk::A_INPUT_BLOCK);
    Block& out = makeBlock("outputBlock", fsdk::A_OUTPUT_BLOCK);
    auto type = planned.types.begin();
    const auto pin = [&](fsdk::Wire& wire) {
        const fsdk::PureValueRef pinned = *type++;
        if (!pinned.valid()) return;
        Block& typePin = makeBlock("typePinBlock", fsdk::A_TYPE_PIN_BLOCK);
        typePin.setParam(fsdk::A_TYPE_PIN_TYPE.get(ctx), pinned);
        typePin.setParam(fsdk::NumberValue::get(0, ctx), wire);
    };
    for (const fsdk::Port& port : reference.ports()) pin(*fsdk::Wire::create(in, port.getName()));
    // After the inputs' wires: a clashing name becomes one of its own.
    for (const fsdk::Wire& wire : reference) {
        fsdk::Wire& feed = *fsdk::Wire::create(in, wire.getName());
        out.setParam(wire.getName(), feed);
        pin(feed);
    }
    return standIn;
}

// The cuts the subsystem's instances need: each instance but the first one
// below a generation root (else the first) at the deepest reference block
// of its chain that the first one's does not pass. The model that block
// names lies on the first chain, so it stays referenced, and below a kept
// root; and the first chains of all subsystems are the first in one order,
// so that no cut falls on one of them. Refused when the instances type the
// subsystem differently, or a block to cut has different types in the
// instances of its model.
void planCuts(const Model& model, const std::vector<Typing>& typings, fsdk::GlobalTypePass& types,
              std::vector<Planned>& cuts) {
    std::vector<RefChain> chains;
    int count = 0;
    for (const Typing& typing : typings)
        if (typing.model == &model) {
            chains.insert(chains.end(), typing.chains.begin(), typing.chains.end());
            ++count;
        }
    if (count > 1) refuse(model, chains);
    if (chains.size() < 2) return;
    const auto first =
        std::find_if(chains.begin(), chains.end(), [&](const RefChain& chain) { return isKept(model, chain); });
    const RefChain& keep = first == chains.end() ? chains.front() : *first;
    for (const RefChain& chain : chains) {
        if (&chain == &keep) continue;
        // A chain to the model other than the first has a block off it.
        size_t deepest = chain.size() - 1;
        while (std::find(keep.begin(), keep.end(), chain[deepest]) != keep.end()) --deepest;
        const Block* block = chain[deepest];
        const std::vector<fsdk::PureValueRef> found =
            boundaryTypes(*block, RefChain(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(deepest)), types);
        const auto planned =
            std::find_if(cuts.begin(), cuts.end(), [&](const Planned& cut) { return cut.block == block; });
        if (planned == cuts.end())
            cuts.push_back({block, found});
        else if (planned->types != found)
            refuse(model, chains);
    }
}

}  // namespace

SharedInstances::SharedInstances(fsdk::Design& design) {
    fsdk::GlobalTypePass types;
    const std::vector<Typing> typings = unitcore::modelgen::findTypings(design, types);
    std::vector<Planned> cuts;
    for (const Model& model : design)
        if (isMarked(model)) planCuts(model, typings, types, cuts);
    const fsdk::PureValueRef key = fsdk::A_MODEL_NODE.get(design.getContext());
    try {
        for (const Planned& planned : cuts) {
            Block& block = const_cast<Block&>(*planned.block);
            mCuts.push_back({block.value(), block.getParam(key), makeStandIn(design, planned).value()});
            block.setParam(key, *mCuts.back().standIn->getNode());
        }
    } catch (...) {
        restore();
        throw;
    }
}

SharedInstances::~SharedInstances() { restore(); }

void SharedInstances::restore() {
    for (Cut& cut : mCuts) {
        if (fsdk::Node* block = cut.block->getNode())
            block->setParam(fsdk::A_MODEL_NODE.get(block->getContext()), cut.model);
        // Owned here; a pass may have deleted it with its last reference.
        const std::unique_ptr<fsdk::Node> standIn(cut.standIn->getNode());
    }
    mCuts.clear();
}

}  // namespace genrunner
