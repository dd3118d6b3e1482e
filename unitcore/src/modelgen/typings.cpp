// The typings of the design models: every instance of a model reached from
// the roots, grouped by the types its signals take in that instance.
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/wire.h"
#include "modelgen/modelgen.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;
using fsdk::Model;
using fsdk::RefChain;

bool isKind(const Block& block, const fsdk::StaticString& kind) {
    return block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext())) == kind.get(block.getContext());
}

const Model* referencedModel(const Block& block) {
    return fsdk::nodeValueToNode<Model>(block.getParam(fsdk::A_MODEL_NODE.get(block.getContext())));
}

namespace {

// Each model the instance references, with its chain; a reference already
// on the chain (a cycle) is not followed.
void forEachInstance(const Model& model, const RefChain& chain,
                     const std::function<void(const Model&, const RefChain&)>& visit) {
    for (const Block& block : model) {
        const Model* inner = isKind(block, fsdk::A_MODEL_BLOCK) ? referencedModel(block) : nullptr;
        if (!inner || std::find(chain.begin(), chain.end(), &block) != chain.end()) continue;
        RefChain deeper = chain;
        deeper.push_back(&block);
        visit(*inner, deeper);
    }
}

struct Finder {
    fsdk::GlobalTypePass& types;
    std::vector<Typing> typings;
    std::map<const Model*, std::vector<std::pair<std::vector<std::string>, size_t>>> byKey;
    std::map<std::pair<const Model*, RefChain>, std::vector<std::string>> keys;

    // The key of the instance: the type of every port and wire it builds,
    // its references' instances included, in block order; two instances
    // with equal keys build the same CModel. Each instance's key is made
    // once, those below it first, and kept for `visit`.
    const std::vector<std::string>& keyOf(const Model& model, const RefChain& chain) {
        const auto text = [](const fsdk::PureValueRef& type) {
            return type.valid() ? type->toString() : std::string("-");
        };
        std::vector<std::string> key;
        for (const Block& block : model) {
            for (const fsdk::Port& port : block.ports()) key.push_back(text(types.getType(port, chain)));
            for (const fsdk::Wire& wire : block) key.push_back(text(types.getType(wire, chain)));
        }
        forEachInstance(model, chain, [&](const Model& inner, const RefChain& deeper) {
            const std::vector<std::string>& below = keyOf(inner, deeper);
            key.insert(key.end(), below.begin(), below.end());
        });
        return keys[{&model, chain}] = std::move(key);
    }

    // The instance's typing, then those of the instances below it.
    void visit(const Model& model, const RefChain& chain) {
        std::vector<std::string> key = std::move(keys.at({&model, chain}));
        auto& known = byKey[&model];
        auto same = std::find_if(known.begin(), known.end(), [&](const auto& entry) { return entry.first == key; });
        if (same == known.end()) {
            known.emplace_back(std::move(key), typings.size());
            typings.push_back({&model, "", {chain}});
        } else {
            typings[same->second].chains.push_back(chain);
        }
        forEachInstance(model, chain, [&](const Model& inner, const RefChain& deeper) { visit(inner, deeper); });
    }
};

}  // namespace

std::vector<Typing> findTypings(const fsdk::Design& design, fsdk::GlobalTypePass& types) {
    std::set<const Model*> referenced;
    std::set<std::string> taken;
    for (const Model& model : design) {
        taken.insert(model.getName()->toString());
        for (const Block& block : model)
            if (isKind(block, fsdk::A_MODEL_BLOCK))
                if (const Model* inner = referencedModel(block)) referenced.insert(inner);
    }
    Finder finder{types, {}, {}, {}};
    for (const Model& model : design)
        if (!referenced.count(&model)) {
            finder.keyOf(model, {});
            finder.visit(model, {});
        }
    // The first typing of a model keeps its name; typing k (from 2) is
    // "<name>_t<k>", counted on past names the design already has.
    std::map<const Model*, int> count;
    for (Typing& typing : finder.typings) {
        const std::string name = typing.model->getName()->toString();
        int& k = count[typing.model];
        if (++k == 1) {
            typing.name = name;
            continue;
        }
        std::string candidate = name + "_t" + std::to_string(k);
        while (taken.count(candidate)) candidate = name + "_t" + std::to_string(++k);
        taken.insert(candidate);
        typing.name = candidate;
    }
    return finder.typings;
}

}  // namespace modelgen
}  // namespace unitcore
