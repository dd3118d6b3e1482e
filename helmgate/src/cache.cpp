/*
 * Decides for each subsystem whether its generated files can stay. checkModelCache runs once per
 * block and adds a verdict to the shared CacheCheckState by comparing the subsystem's design model
 * with the cached node of the same name, through nodesEqual, designParamsEqual and valuesEqual.
 * checkVouchedFiles must run after it, since it only walks the verdicts already collected and can
 * turn a kept subsystem into a regenerated one, not the reverse.
 */
#include "helmgate/cache.h"

#include <sfuncbase/tblock.h>

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>

bool valuesEqual(const fsdk::Value* x, const fsdk::Value* y) {
    if (x == y) return true;
    if (!x || !y) return false;
    const auto* nx = dynamic_cast<const fsdk::NodeValue*>(x);
    const auto* ny = dynamic_cast<const fsdk::NodeValue*>(y);
    if (nx && ny) return nx->getPath() == ny->getPath();
    const auto* tx = dynamic_cast<const fsdk::TupleValue*>(x);
    const auto* ty = dynamic_cast<const fsdk::TupleValue*>(y);
    if (!tx || !ty || tx->size() != ty->size()) return false;
    // Elements are compared recursively, so nested tuples and node values inside them follow the
    // same rules.
    for (std::size_t i = 0; i < tx->size(); ++i)
        if (!valuesEqual(tx->at(i).get_ptr(), ty->at(i).get_ptr())) return false;
    return true;
}

bool designParamsEqual(const fsdk::Node& a, const fsdk::Node& b) {
    // With the counts equal, looking up only the names of `a` is enough to notice a parameter that
    // only `b` has.
    if (a.param_size() != b.param_size()) return false;
    for (auto it = a.param_begin(); it != a.param_end(); ++it)
        if (!valuesEqual(it->second.get_ptr(), b.getParam(it->first).get_ptr())) return false;
    return true;
}

bool nodesEqual(const fsdk::Node& a, const fsdk::Node& b) {
    if (a.size() != b.size() || !designParamsEqual(a, b)) return false;
    for (const fsdk::Node& child : a) {
        const fsdk::Node* other = b.getChild(child.getName());
        if (!other || !nodesEqual(child, *other)) return false;
    }
    return true;
}

bool hasOnlySupportedBlocks(const fsdk::Model& model) {
    fsdk::Context* ctx = model.getContext();
    const fsdk::Value* unsupported = fsdk::A_UNSUPPORTED_BLOCK.get(ctx).get_ptr();
    // Looks at the model's direct children only.
    for (const fsdk::Node& block : model)
        if (valuesEqual(block.getParam(fsdk::A_BLOCK_TYPE.get(ctx)).get_ptr(), unsupported)) return false;
    return true;
}

void checkModelCache(TBlock* block, void* data) {
    auto* subsystem = dynamic_cast<TSubSystemBlock*>(block);
    if (!subsystem || !subsystem->getDesignModel()) return;
    auto& state = *static_cast<CacheCheckState*>(data);
    const fsdk::Model& model = *subsystem->getDesignModel();
    const fsdk::Node* cached = state.cachedDesign ? state.cachedDesign->getChild(model.getName()) : nullptr;
    SubsystemCacheVerdict verdict{subsystem, true, ""};
    // The order of the tests picks the reason reported: a subsystem with an unsupported block that
    // is also absent from the cache reads "found unsupported blocks".
    if (!state.cachingEnabled)
        verdict.reason = "caching disabled";
    else if (!hasOnlySupportedBlocks(model))
        verdict.reason = "found unsupported blocks";
    else if (!cached)
        verdict.reason = "not found in cache";
    else if (nodesEqual(model, *cached))
        verdict.regenerate = false;
    else
        verdict.reason = "does not match cache";
    state.verdicts.push_back(verdict);
}

void checkVouchedFiles(CacheCheckState& state, const std::optional<CacheRecord>& record) {
    for (SubsystemCacheVerdict& verdict : state.verdicts) {
        if (verdict.regenerate) continue;
        // Without a record the iterator is only a placeholder; the test of `record` below comes
        // first, so it is not compared or dereferenced.
        const auto recorded = record ? record->find(verdict.block->getPath()) : CacheRecord::const_iterator();
        const char* problem =
            !record || recorded == record->end() ? "no record of its files" : vouchedFilesProblem(recorded->second);
        if (!problem) continue;
        verdict.regenerate = true;
        verdict.reason = problem;
    }
}
