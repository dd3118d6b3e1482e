#include "fsdk/modeltreepass.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/log.h"

namespace fsdk {
namespace internal {

class ModelTreeImpl {
public:
    struct ModelInfo {
        const Model* mModel = nullptr;  // null until scanned
        std::vector<Block*> mRefBlocks;
        // The records of the models referenced from inside, one per reference
        // block, and those blocks, in block order.
        std::vector<ModelInfo*> mChildren;
        std::vector<Block*> mChildBlocks;
    };

    void bind(Design& design) {
        if (mDesignPtr == &design) return;
        mDesignPtr = &design;
        reset();
    }

    void designChanged() { mSetUp = false; }

    void reset() {
        mSetUp = false;
        mInfos.clear();
        mStale.clear();
        mScanned = 0;
        mReportedCycles.clear();
    }

    // The model changed: its references are taken out and it is scanned
    // again at the next query. A model on its way out is told the same
    // way; its handle then no longer names it, and its record goes unless
    // blocks still name it.
    void invalidateModel(Model& model) {
        auto it = mInfos.find(&model);
        if (it != mInfos.end() && it->second.mModel) {
            ModelInfo& info = it->second;
            for (ModelInfo* child : info.mChildren) {
                std::vector<Block*>& refs = child->mRefBlocks;
                for (Block* gone : info.mChildBlocks)
                    refs.erase(std::remove(refs.begin(), refs.end(), gone), refs.end());
            }
            info.mModel = nullptr;
            info.mChildren.clear();
            info.mChildBlocks.clear();
            --mScanned;
            mStale.emplace_back(&model, model.value());
        }
        mSetUp = false;
        mReportedCycles.clear();
    }

    // The scanned record of a model of the bound design.
    const ModelInfo* lookup(const Model& model) {
        setupModelInfo();
        const ModelInfo& info = mInfos[&model];
        return FSDK_ASSERT(info.mModel) ? &info : nullptr;
    }

    // The single reference blocks from the model up to a root, innermost
    // first; false when a model on the way has several, or when the walk
    // comes back to a model it passed (a reference cycle has no root).
    bool walkUp(const Model& model, std::vector<const Block*>& blocks, std::vector<const Model*>& models) {
        models.push_back(&model);
        for (const Model* current = &model;;) {
            const ModelInfo* info = lookup(*current);
            if (!info) return false;
            if (info->mRefBlocks.empty()) return true;
            if (info->mRefBlocks.size() > 1) return false;
            const Block* ref = info->mRefBlocks.front();
            blocks.push_back(ref);
            current = &ref->getModel();
            if (std::find(models.begin(), models.end(), current) != models.end()) {
                reportCycle(*ref);
                return false;
            }
            models.push_back(current);
        }
    }

    // The chains from the roots down to the model, below it the blocks
    // already passed (innermost first) and the models they lie in.
    void chainsUp(const Model& model, std::vector<const Block*>& blocks, std::vector<const Model*>& models,
                  std::vector<std::vector<const Block*>>& chains) {
        const ModelInfo* info = lookup(model);
        if (!info) return;
        if (info->mRefBlocks.empty()) chains.emplace_back(blocks.rbegin(), blocks.rend());
        models.push_back(&model);
        for (const Block* ref : info->mRefBlocks) {
            if (std::find(models.begin(), models.end(), &ref->getModel()) != models.end()) continue;
            blocks.push_back(ref);
            chainsUp(ref->getModel(), blocks, models, chains);
            blocks.pop_back();
        }
        models.pop_back();
    }

private:
    // A cycle of single references is reported once per built tree, at the
    // reference that closes it.
    void reportCycle(const Block& ref) {
        if (!mReportedCycles.insert(&ref).second) return;
        log::error("RECURSIVE_MODEL_REFERENCE",
                   log::makeLogParams("block", ref.value()) % log::makeLogParams("model", ref.getParam(A_MODEL_NODE)));
    }

    // Each scanned model carries a processing flag, so a change inside it
    // reaches invalidateModel; only the models so told are scanned again.
    // The design's flag tells of any change at all; the models it gained
    // meanwhile are found by their number.
    void setupModelInfo() {
        if (!FSDK_ASSERT(mDesignPtr) || mSetUp) return;
        for (const auto& stale : mStale) {
            if (stale.second->getNode())
                scanModel(*stale.first);
            else if (mInfos[stale.first].mRefBlocks.empty())
                mInfos.erase(stale.first);
        }
        mStale.clear();
        if (mScanned != mDesignPtr->size())
            for (Model& model : *mDesignPtr) scanModel(model);
        mDesignPtr->process(Node::PROCESSED_GRANDCHILDREN);
        mSetUp = true;
    }

    void scanModel(Model& model) {
        ModelInfo& info = mInfos[&model];
        if (info.mModel) return;
        info.mModel = &model;
        ++mScanned;
        model.process(Node::PROCESSED_CHILDREN);
        Context* ctx = model.getContext();
        const ValueRefBase<StringValue> modelBlock = A_MODEL_BLOCK.get(ctx);
        const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
        const PureValueRef nodeKey = A_MODEL_NODE.get(ctx);
        for (Block& block : model) {
            if (block.getParam(typeKey) != modelBlock) continue;
            const Model* referenced = nodeParamToNode<Model>(block[nodeKey]);
            if (!referenced) continue;
            ModelInfo& child = mInfos[referenced];
            child.mRefBlocks.push_back(&block);
            info.mChildren.push_back(&child);
            info.mChildBlocks.push_back(&block);
            block.process(Node::PROCESSED_SELF);
        }
    }

    bool mSetUp = false;
    Design* mDesignPtr = nullptr;
    std::unordered_map<const Model*, ModelInfo> mInfos;
    // The models to scan again, with the handles that tell whether they
    // still exist.
    std::vector<std::pair<Model*, ValueRefBase<NodeValue>>> mStale;
    std::size_t mScanned = 0;
    std::unordered_set<const Block*> mReportedCycles;
};

}  // namespace internal

const std::string ModelTreePass::sName("ModelTreePass");

Pass* ModelTreePass::create() { return new ModelTreePass; }

ModelTreePass::ModelTreePass() : mImpl(new internal::ModelTreeImpl) {}

ModelTreePass::~ModelTreePass() = default;

void ModelTreePass::apply(PassContext& context) { mImpl->bind(context.getDesign()); }

void ModelTreePass::invalidate(Block& block) { mImpl->invalidateModel(block.getModel()); }

void ModelTreePass::invalidate(Model& model) { mImpl->invalidateModel(model); }

void ModelTreePass::invalidate(Design&) { mImpl->designChanged(); }

bool ModelTreePass::getRefChain(const Model& model, std::vector<const Block*>& refChain) const {
    std::vector<const Block*> blocks;
    std::vector<const Model*> models;
    if (!mImpl->walkUp(model, blocks, models)) return false;
    refChain.assign(blocks.rbegin(), blocks.rend());
    return true;
}

std::vector<std::vector<const Block*>> ModelTreePass::getRefChains(const Model& model) const {
    std::vector<std::vector<const Block*>> chains;
    std::vector<const Block*> blocks;
    std::vector<const Model*> models;
    mImpl->chainsUp(model, blocks, models, chains);
    return chains;
}

bool ModelTreePass::getAncestryList(const Model& model, std::vector<const Model*>& ancestry) const {
    std::vector<const Block*> blocks;
    std::vector<const Model*> models;
    if (!mImpl->walkUp(model, blocks, models)) return false;
    ancestry.assign(models.rbegin(), models.rend());
    return true;
}

const Block* ModelTreePass::getSingleRefBlock(const Model& model) const {
    const internal::ModelTreeImpl::ModelInfo* info = mImpl->lookup(model);
    return info && info->mRefBlocks.size() == 1 ? info->mRefBlocks.front() : nullptr;
}

const Model* ModelTreePass::getSingleParent(const Model& model) const {
    const Block* ref = getSingleRefBlock(model);
    return ref ? &ref->getModel() : nullptr;
}

std::vector<Block*> ModelTreePass::getRefBlocks(const Model& model) const {
    const internal::ModelTreeImpl::ModelInfo* info = mImpl->lookup(model);
    return info ? info->mRefBlocks : std::vector<Block*>();
}

}  // namespace fsdk
