// What the graph transformation passes share: the model tree and the type
// store fetched from the run, snapshots of what a pass walks, the work list
// of the passes that offer blocks to per-kind handlers, and the report of a
// handler that threw std::bad_typeid.
#pragma once

#include <deque>
#include <exception>
#include <unordered_set>
#include <vector>

#include "fsdk/design.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {
namespace internal {

ModelTreePass& modelTreeOf(PassContext& context);
GlobalTypePass& typeStoreOf(PassContext& context);
// The type store, then the model tree.
void declareTypesAndTree(PassDeclarations& declarations);
// The model tree, then the type store.
void declareTreeAndTypes(PassDeclarations& declarations);

// Keeps the type store frozen for its lifetime.
class FrozenTypes {
public:
    explicit FrozenTypes(GlobalTypePass& types) : mTypes(types) { mTypes.freeze(); }
    ~FrozenTypes() { mTypes.thaw(); }
    FrozenTypes(const FrozenTypes&) = delete;
    FrozenTypes& operator=(const FrozenTypes&) = delete;

private:
    GlobalTypePass& mTypes;
};

// The instance chain of the model: its only one, else the first of several
// instances that all type the model's ports and wires alike; empty when
// there is neither.
RefChain refChainOf(PassContext& context, const Model& model);

// The design's models and a model's blocks before the pass changes anything.
std::vector<Model*> modelSnapshot(Design& design);
std::vector<Block*> blockSnapshot(Model& model);

// The blocks a pass offers to per-kind handlers, first in first out: a
// model's blocks in block order, and, while the list follows that model,
// every block the design reports unprocessed meanwhile. The model carries
// the one-shot flag that makes the next block added to it report itself, so
// the blocks the handlers create are offered after those already listed,
// in the order of their creation.
class BlockWorkList {
public:
    // Starts over with the model's blocks; `follow` makes it follow the model.
    void start(Model& model, bool follow);
    // Stops following the model.
    void stop() { mModel = nullptr; }
    bool following() const { return mModel != nullptr; }

    // The next block; false when the list is empty.
    bool next(Block*& block);
    // Arms the model's flag for the next block added to it.
    void watchModel() const;
    // A block reported unprocessed: listed, and the flag armed again, while
    // the list follows a model.
    void invalidated(Block& block);
    // The blocks listed so far, in order; the list is left empty and goes
    // on following its model.
    std::vector<Block*> take();
    // Whether the design reported the block since the last start or take.
    bool reported(const Block& block) const { return mReported.count(&block) != 0; }

private:
    Model* mModel = nullptr;
    std::deque<Block*> mBlocks;
    std::unordered_set<const Block*> mReported;
};

// Logs "BAD_TYPEID_WITH_BLOCK_INFO" for a handler call on the block; the
// caller then fails its restriction check, which names the call.
void reportBadTypeid(const char* relatingTo, const std::exception& error, const Block& block);

}  // namespace internal
}  // namespace fsdk
