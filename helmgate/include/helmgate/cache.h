// The design cache of the control block: the design a run builds from the
// model is compared with the design of the previous run, read back from
// "<model>_simulink.xml", and each subsystem is marked for regeneration or
// for keeping its generated files.
#pragma once

#include "helmgate/cacherecord.h"

#include <optional>
#include <string>
#include <vector>

class TBlock;
class TSubSystemBlock;

namespace fsdk {
class Design;
class Model;
class Node;
class Value;
}  // namespace fsdk

// Whether two values are equal: the same (interned) value, node values
// naming equal paths, or tuples of the same size with equal elements. A
// missing value is equal only to another missing value.
bool valuesEqual(const fsdk::Value* x, const fsdk::Value* y);
// Same number of parameters, each of `a` equal to the one of that name in
// `b`.
bool designParamsEqual(const fsdk::Node& a, const fsdk::Node& b);
// designParamsEqual, the same number of children and each child of `a`
// nodesEqual to the child of that name in `b`, all the way down.
bool nodesEqual(const fsdk::Node& a, const fsdk::Node& b);
// False when a block of the model is of the unsupported block type.
bool hasOnlySupportedBlocks(const fsdk::Model& model);

struct SubsystemCacheVerdict {
    TSubSystemBlock* block;
    bool regenerate;
    std::string reason;
};

struct CacheCheckState {
    bool cachingEnabled = false;
    bool logCaching = false;
    const fsdk::Design* cachedDesign = nullptr;
    std::vector<SubsystemCacheVerdict> verdicts;
};

// The callback of TSubSystemBlock::ApplyToAllBlocks (`data` is the
// CacheCheckState): one verdict per subsystem that has a design model, with
// the reason "caching disabled", "found unsupported blocks", "not found in
// cache" or "does not match cache" when it is regenerated.
void checkModelCache(TBlock* block, void* data);
// Each subsystem the comparison keeps keeps its files only while they are
// as the record says: it is regenerated with the reason "no record of its
// files" when the record (none for a cache of an earlier version) names it
// not, "file missing" or "file changed" (vouchedFilesProblem).
void checkVouchedFiles(CacheCheckState& state, const std::optional<CacheRecord>& record);
