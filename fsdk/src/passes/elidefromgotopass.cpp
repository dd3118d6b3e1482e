#include "fsdk/elidefromgotopass.h"

#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/blockkinds.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"
#include "fsdk/modeltreepass.h"
#include "passsupport.h"

namespace fsdk {

using internal::isOfKind;

bool TagKey::operator<(const TagKey& other) const {
    const std::less<const void*> before;
    if (scope != other.scope) return scope < other.scope;
    if (tag.get_ptr() != other.tag.get_ptr()) return before(tag.get_ptr(), other.tag.get_ptr());
    return before(model, other.model);
}

namespace {

enum Scope { kLocal = 0, kScoped = 1, kGlobal = 2, kBus = 3 };

log::LogParams blockParam(const Block& block) { return log::makeLogParams("block", block.value()); }
log::LogParams modelParam(const char* key, const Model& model) { return log::makeLogParams(key, model.value()); }

// The model's single reference block, or null.
Block* singleRef(const ModelTreePass& tree, const Model& model) {
    const std::vector<Block*> refs = tree.getRefBlocks(model);
    return refs.size() == 1 ? refs.front() : nullptr;
}

// From the model up through single parents to the first model `found`
// accepts. When none does: the last model reached, or null with `orNone`. A
// cycle of references ends the walk where it closes.
const Model* scopeWalk(const ModelTreePass& tree, const Model& start, const std::function<bool(const Model&)>& found,
                       bool orNone) {
    std::unordered_set<const Model*> passed;
    const Model* model = &start;
    for (;;) {
        if (found(*model)) return model;
        passed.insert(model);
        const Model* parent = tree.getSingleParent(*model);
        if (!parent || passed.count(parent)) return orNone ? nullptr : model;
        model = parent;
    }
}

// The wire that carries the tag's signal in the model, or null.
Wire* wireIn(const TagInfo& info, const Model& model) {
    auto it = info.wires.find(&model);
    return it == info.wires.end() ? nullptr : it->second;
}

// The model's input or output block, made under the name when it has none.
Block& boundaryOf(Model& model, const StaticString& kind, const char* name) {
    Block* block = &kind == &A_INPUT_BLOCK ? model.getInputBlock() : model.getOutputBlock();
    if (block) return *block;
    block = Block::create(model, name);
    (*block)[A_BLOCK_TYPE] = kind.get(model.getContext());
    return *block;
}

// The key of every port and wire that carries the tag across a boundary;
// none for a scope out of range.
PureValueRef routeName(const TagKey& key, const TagInfo& info, Context* ctx) {
    static const char* const kScopeWords[] = {"local", "scoped", "global"};
    if (key.scope == kBus) return key.tag;
    if (key.scope < kLocal || key.scope > kBus) {
        FSDK_ASSERT(0);
        return PureValueRef();
    }
    return PureTupleValue::get(StringValue::get("route", ctx), StringValue::get(kScopeWords[key.scope], ctx),
                               info.gotoModel->getName(), key.tag, ctx);
}

// The tag of a goto or from: a string, else reported under the block kind's
// prefix ("GOTO" or "FROM").
ValueRefBase<const StringValue> tagOf(const Block& block, const std::string& prefix) {
    const ValueRefBase<const Value> tag = block.getParam(A_GOTO_TAG.get(block.getContext()));
    const ValueRefBase<const StringValue> text = valueAs<const StringValue>(tag);
    if (!tag.valid())
        log::error(prefix + "_MISSING_TAG", blockParam(block));
    else if (!text.valid())
        log::error(prefix + "_BAD_TAG", log::makeLogParams("tag", tag) % blockParam(block));
    return text;
}

using Tag = ValueRefBase<const StringValue>;

// The state of one run.
class Elision {
public:
    Elision(Design& design, ModelTreePass& tree) : mDesign(design), mTree(tree), mCtx(design.getContext()) {}

    void run() {
        const std::vector<Model*> models = internal::modelSnapshot(mDesign);
        for (Model* model : models)
            for (Block* block : internal::blockSnapshot(*model))
                if (isOfKind(*block, A_GOTO_BLOCK)) elideGoto(*block);
        for (Model* model : models) {
            for (Block* block : internal::blockSnapshot(*model))
                if (isOfKind(*block, A_FROM_BLOCK)) elideFrom(*block);
            // The markers have served their froms.
            for (const Tag& tag : mScopedTags[model]) (*model)[visibilityKey(tag)] = ValueRefBase<Value>();
        }
    }

private:
    // The parameter by which a model makes a scoped tag visible below it.
    PureValueRef visibilityKey(const Tag& tag) const {
        return PureTupleValue::get(A_GOTO_TAG_TYPE_SCOPED.get(mCtx), tag, mCtx);
    }

    int scopeOf(const Block& block) const {
        const ValueRefBase<const Value> type = block.getParam(A_GOTO_TAG_TYPE.get(mCtx));
        if (type == A_GOTO_TAG_TYPE_LOCAL.get(mCtx)) return kLocal;
        if (type == A_GOTO_TAG_TYPE_SCOPED.get(mCtx)) return kScoped;
        if (type == A_GOTO_TAG_TYPE_GLOBAL.get(mCtx)) return kGlobal;
        if (type == A_GOTO_TAG_TYPE_BUS.get(mCtx)) return kBus;
        log::warn("GOTO_BAD_TAG_TYPE", log::makeLogParams("tagType", type) % blockParam(block));
        return kLocal;
    }

    void elideGoto(Block& block) {
        Port* port = block.getPort(A_GOTO_PORT_IN.get(mCtx));
        if (!port) return log::error("GOTO_MISSING_PORT", blockParam(block));
        const ValueRefBase<const StringValue> tag = tagOf(block, "GOTO");
        if (!tag.valid()) return;
        Model& model = block.getModel();
        const int scope = scopeOf(block);
        const Model* keyModel = &model;
        if (scope == kScoped) {
            const PureValueRef marker = visibilityKey(tag);
            keyModel = scopeWalk(
                mTree, model, [&](const Model& m) { return m.getParam(marker) == A_TRUE.get(mCtx); }, false);
            mScopedTags[keyModel].insert(tag);
        } else if (scope != kLocal) {
            keyModel = nullptr;
        }
        TagInfo& info = mTags[TagKey{scope, tag, keyModel}];
        // The first goto keeps its tag; a second one would take the signal
        // away from the froms that read the first.
        if (info.gotoModel) return log::error("GOTO_DUPLICATE_TAG", log::makeLogParams("tag", tag) % blockParam(block));
        info.gotoModel = &model;
        Wire& source = port->getWire();
        info.wires[&model] = &source;
        if (isOfKind(source.getBlock(), A_FROM_BLOCK)) mFeedingFroms[&source.getBlock()] = &info;
        delete &block;
    }

    // The tag info a from reads, first match wins; null when none.
    TagInfo* match(const Model& model, const ValueRefBase<const StringValue>& tag, TagKey& key) {
        const Model* scopeModel = scopeWalk(
            mTree, model, [&](const Model& m) { return mScopedTags[&m].count(tag) > 0; }, true);
        const TagKey candidates[] = {
            {kLocal, tag, &model}, {kScoped, tag, scopeModel}, {kGlobal, tag, nullptr}, {kBus, tag, nullptr}};
        for (const TagKey& candidate : candidates) {
            if (candidate.scope == kScoped && !scopeModel) continue;
            auto it = mTags.find(candidate);
            if (it == mTags.end()) continue;
            key = candidate;
            return &it->second;
        }
        return nullptr;
    }

    void elideFrom(Block& block) {
        Wire* out = block.getWire(A_FROM_WIRE_OUT.get(mCtx));
        if (!out) return log::error("FROM_MISSING_WIRE", blockParam(block));
        const ValueRefBase<const StringValue> tag = tagOf(block, "FROM");
        if (!tag.valid()) return;
        Model& model = block.getModel();
        TagKey key{kLocal, tag, nullptr};
        TagInfo* info = match(model, tag, key);
        if (!info) return log::error("FROM_UNKNOWN_TAG", log::makeLogParams("tag", tag) % blockParam(block));
        if (!routeAcrossModels(model, key, *info, mTree)) return;
        Wire* signal = wireIn(*info, model);
        // A from that its own tag's goto reads, directly or through other
        // tags: nothing drives the signal, and deleting the block would
        // leave the tags on a deleted wire.
        if (signal == out) return log::error("FROM_GOTO_LOOP", log::makeLogParams("tag", tag) % blockParam(block));
        out->replace(*signal);
        auto fed = mFeedingFroms.find(&block);
        if (fed != mFeedingFroms.end()) {
            fed->second->wires[fed->second->gotoModel] = signal;
            mFeedingFroms.erase(fed);
        }
        delete &block;
    }

    Design& mDesign;
    ModelTreePass& mTree;
    Context* mCtx;
    std::map<TagKey, TagInfo> mTags;
    // By identity, as tags are compared.
    std::map<const Model*, std::set<Tag>> mScopedTags;
    std::map<const Block*, TagInfo*> mFeedingFroms;
};

}  // namespace

bool routeAcrossModels(Model& fromModel, const TagKey& key, TagInfo& info, ModelTreePass& modelTree) {
    std::vector<const Model*> fromList, gotoList;
    if (!modelTree.getAncestryList(fromModel, fromList)) {
        log::error("FROM_NO_REFCHAIN", modelParam("model", fromModel));
        return false;
    }
    if (!modelTree.getAncestryList(*info.gotoModel, gotoList)) {
        log::error("GOTO_NO_REFCHAIN", modelParam("model", *info.gotoModel));
        return false;
    }
    std::size_t common = 0;
    while (common + 1 < fromList.size() && common + 1 < gotoList.size() && fromList[common + 1] == gotoList[common + 1])
        ++common;
    if (fromList.front() != gotoList.front()) {
        log::error("FROM_GOTO_NO_ROUTE", modelParam("gotoModel", *info.gotoModel) % modelParam("fromModel", fromModel));
        return false;
    }
    Context* ctx = fromModel.getContext();
    const PureValueRef route = routeName(key, info, ctx);
    if (!route.valid()) return false;

    // Up from the goto's model, each model's signal leaving through its
    // output block and its reference block.
    Model* up = info.gotoModel;
    for (std::size_t level = gotoList.size() - 1; level > common; --level) {
        Block& ref = *singleRef(modelTree, *up);
        Model& parent = ref.getModel();
        if (!info.wires.count(&parent)) {
            Wire* wire = wireIn(info, *up);
            if (!FSDK_ASSERT(wire)) return false;
            boundaryOf(*up, A_OUTPUT_BLOCK, "output").setParam(route, *wire);
            info.wires[&parent] = Wire::create(ref, route);
        }
        up = &parent;
    }

    // Down to the from's model, through each reference block's input and
    // the model's input block: the models below the common ancestor, the
    // outermost first.
    std::vector<std::pair<Model*, Block*>> down;
    Model* model = &fromModel;
    for (std::size_t level = fromList.size() - 1; level > common; --level) {
        Block* ref = singleRef(modelTree, *model);
        down.emplace_back(model, ref);
        model = &ref->getModel();
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        Model& inner = *it->first;
        Block& ref = *it->second;
        if (info.wires.count(&inner)) continue;
        Wire* wire = wireIn(info, ref.getModel());
        if (!FSDK_ASSERT(wire)) return false;
        ref.setParam(route, *wire);
        info.wires[&inner] = Wire::create(boundaryOf(inner, A_INPUT_BLOCK, "input"), route);
    }
    return true;
}

const std::string ElideFromGotoPass::sName("ElideFromGotoPass");

Pass* ElideFromGotoPass::create() { return new ElideFromGotoPass; }

void ElideFromGotoPass::declare(PassDeclarations& declarations) { declarations.requirePass(ModelTreePass::sName); }

void ElideFromGotoPass::apply(PassContext& context) {
    Elision(context.getDesign(), internal::modelTreeOf(context)).run();
}

}  // namespace fsdk
