/*
 * Explains failed type inference by tracing untyped wires back to where the trouble starts. One
 * scan, run on first need, walks the instances under the chosen top models and records each block
 * that has an untyped wire or an untyped driver. From such a location the search goes upstream
 * through untyped inputs until it meets an input block, a block whose inputs are all typed, or a
 * loop. The causes found are shared between searches, so the report prints each one once under its
 * model path. The trace runs the same search first, because it names loops from the ones that
 * search has filed.
 */
#include "fsdk/typeinferdebug.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "fsdk/design.h"
#include "fsdk/globals.h"

namespace fsdk {
namespace internal {

// A model path: the root model's name and the names of the chain's blocks,
// joined by "/", interned so that equal paths are one value.
using PathRef = ValueRefBase<StringValue>;

// An untyped block in one model instance.
struct BlockLocationSpec {
    const Block* mBlock;
    // The model-reference blocks leading from the top model down to this block's model, outermost
    // first; empty for a block of a top model.
    RefChain mChain;
    PathRef mModelPath;
};

using LoopBlocks = std::shared_ptr<const std::vector<const Block*>>;

// Locations and causes are held through unique_ptr in growing vectors, so the plain pointers to
// them in the maps below stay valid when a vector reallocates.
class TypeInferDebugImpl {
public:
    // One reason for failure. mKind decides which of the later fields are set; the others keep
    // their empty defaults.
    struct CauseSpec {
        enum CauseKind { BlockCause = 0, ExternalInputCause = 1, LoopCause = 2 };

        CauseKind mKind;
        // The instance the cause is printed under: the report matches it against each path it
        // lists.
        PathRef mModelPath;
        const BlockLocationSpec* mLocation = nullptr;  // BlockCause
        std::string mName;                             // ExternalInputCause: the input's wire name as text
        LoopBlocks mLoopBlocks;                        // LoopCause, shared with the search that found it
    };

    TypeInferDebugImpl(GlobalTypePass& pass, const Design& design);

    // Answers from the scan made on the first call; types that change afterwards are not noticed.
    bool invalidTypesPresent() {
        analyse();
        return !mUntyped.empty();
    }
    void report(std::ostream& os);
    void trace(std::ostream& os, const Block& block, const RefChain& refChain);

private:
    // A search for a loop of untyped blocks through one location's inputs.
    struct LoopSearch {
        // The set answers membership, the vector keeps the order of first visits, which later
        // breaks ties when the loop's blocks are sorted.
        void visit(const Block* block) {
            if (visited.insert(block).second) visitedOrder.push_back(block);
        }
        // Keeps insertion order and drops repeats; the search takes the first untyped port, so
        // this order decides which way it goes first.
        void addToFrontier(const Port* port) {
            if (std::find(frontier.begin(), frontier.end(), port) == frontier.end()) frontier.push_back(port);
        }

        std::set<const Block*> visited;
        std::vector<const Block*> visitedOrder;
        std::vector<const Port*> frontier;
        // True when the search ended at a block whose inputs are all typed, so that there is no
        // loop to report.
        bool foundBlockCause = false;
        LoopBlocks loopBlocks;
    };

    // One pending block of a trace.
    struct TraceItem {
        const Block* block;
        std::string indent;
        // Kept across turns, so that a block resumes after the input whose driver was traced in
        // between.
        std::size_t position;  // the next input port to look at
        // Children are numbered and indented further only when this is above one.
        int untypedInputs;
        int children;
        // The block's own line is written once, on the first turn it is on top of the stack.
        bool written;
    };

    // The chain matters: one wire can have a type in one instance of its model and none in
    // another.
    bool typed(const Wire& wire, const RefChain& chain) { return mPass.getType(wire, chain).valid(); }
    bool isUntyped(const Block& block, const RefChain& chain);
    bool isOfType(const Block& block, const StaticString& type) const {
        return block.getParam(mTypeKey) == type.get(mCtx);
    }
    PathRef modelPath(const Block& block, const RefChain& chain) const;
    static std::string nameText(const PureValueRef& name) { return name.valid() ? name->toString() : "*INVALID*"; }
    static std::string typeText(const Block& block, const PureValueRef& typeKey);
    std::string describe(const Block& block) const {
        return "block \"" + nameText(block.getName()) + "\", type " + typeText(block, mTypeKey);
    }

    void analyse();
    void scan(const Model& model, RefChain& chain, std::vector<const Model*>& enclosing);
    BlockLocationSpec* findLocation(const Block& block, const RefChain& chain);
    int levelOf(const Block& block);

    // Looks up without adding an entry, so it can be asked about a block in no loop;
    // knownLoopCause expects this to have said yes.
    bool hasKnownLoop(const Block* block, const PathRef& modelPathRef) const;
    // Null, after the check, when none is filed.
    const CauseSpec* knownLoopCause(const Block* block, const PathRef& modelPathRef);
    void fileKnownLoop(CauseSpec& cause);
    LoopSearch& loopSearch(const BlockLocationSpec& location);

    CauseSpec* blockCause(const BlockLocationSpec& location);
    CauseSpec* causeSpecGet(const PathRef& modelPath, const Block* inputBlock, const std::string& name);
    CauseSpec* causeSpecGet(const PathRef& modelPath, const LoopBlocks& loopBlocksPtr);
    CauseSpec* addCause(CauseSpec::CauseKind kind, const PathRef& modelPath);
    std::vector<CauseSpec*> findCausesOfFailure(const BlockLocationSpec& start);
    void searchCauses(const BlockLocationSpec& location);

    void writeCause(std::ostream& os, const CauseSpec& cause) const;
    void traceFrom(std::ostream& os, const Block& block, const RefChain& chain);

    GlobalTypePass& mPass;
    // Must stay declared before mTypeKey, whose initialiser uses it: members are initialised in
    // order of declaration.
    Context* mCtx;
    PureValueRef mTypeKey;
    std::vector<const Model*> mTopModels;
    bool mAnalysed;

    // In scan order, so an untyped reference block comes before the blocks of the model it refers
    // to.
    std::vector<std::unique_ptr<BlockLocationSpec>> mUntyped;
    // The first location made for a block under a model path.
    std::map<std::pair<const Block*, const Value*>, BlockLocationSpec*> mLocationIndex;
    std::map<const Wire*, BlockLocationSpec*> m_wireToLocationMap;

    // Owns the causes. The report prints those of one path in this order, the order in which they
    // were found.
    std::vector<std::unique_ptr<CauseSpec>> mCauses;
    std::map<const BlockLocationSpec*, std::vector<CauseSpec*>> mCausesPerLocation;
    std::map<const BlockLocationSpec*, CauseSpec*> mBlockCauses;
    // Keyed by path, input block and wire name, so an input reached by several ways gives one
    // cause, while equal wire names on two input blocks give two.
    std::map<std::tuple<const Value*, const Block*, std::string>, CauseSpec*> mExternalCauses;
    // Keyed by the blocks of the list and not by its pointer, so two searches that arrive at the
    // same ordered list share one cause.
    std::map<std::pair<const Value*, std::vector<const Block*>>, CauseSpec*> mLoopCauses;

    // Levels depend on the wiring of a model alone, not on the instance, so one table per model is
    // enough.
    std::map<const Model*, std::map<const Block*, int>> mLevels;
    std::map<const Block*, std::map<PathRef, const CauseSpec*>> BlockAndRefChainToKnownLoopCause;
    std::map<const BlockLocationSpec*, std::unique_ptr<LoopSearch>> mLoopSearches;
};

// Top models are those with a value for the output mode parameter. Other models are looked at only
// where a scanned model refers to them.
TypeInferDebugImpl::TypeInferDebugImpl(GlobalTypePass& pass, const Design& design)
    : mPass(pass), mCtx(design.getContext()), mTypeKey(A_BLOCK_TYPE.get(mCtx)), mAnalysed(false) {
    const PureValueRef modeKey = A_SYNTH_OUTPUT_MODE.get(mCtx);
    for (const Model& model : design)
        if (model.getParam(modeKey).valid()) mTopModels.push_back(&model);
}

std::string TypeInferDebugImpl::typeText(const Block& block, const PureValueRef& typeKey) {
    const ValueRefBase<const StringValue> type = valueAs<const StringValue>(block.getParam(typeKey));
    return type.valid() ? type->getString() : "unknown";
}

// An untyped driver is enough, even if the block's own wires are typed. Blocks downstream of a
// failure are therefore recorded too, each with the input that leads back towards it.
bool TypeInferDebugImpl::isUntyped(const Block& block, const RefChain& chain) {
    for (const Wire& wire : block)
        if (!typed(wire, chain)) return true;
    for (const Port& port : block.ports())
        if (!typed(port.getWire(), chain)) return true;
    return false;
}

// The path names the instance holding the block, not the block itself. In a top model T with an
// empty chain it is "T"; with the chain u1, u2 it is "T/u1/u2". Because the result is interned,
// the maps can use its pointer as a key.
PathRef TypeInferDebugImpl::modelPath(const Block& block, const RefChain& chain) const {
    const Model& root = chain.empty() ? block.getModel() : chain.front()->getModel();
    std::string path = nameText(root.getName());
    for (const Block* link : chain) path += "/" + nameText(link->getName());
    return StringValue::get(path, mCtx);
}

// ---------------------------------------------------------------- analysis

void TypeInferDebugImpl::analyse() {
    if (mAnalysed) return;
    // Set before scanning; the scan is never repeated for this object.
    mAnalysed = true;
    for (const Model* model : mTopModels) {
        RefChain chain;
        std::vector<const Model*> enclosing;
        scan(*model, chain, enclosing);
    }
}

// Visits the blocks of one instance and goes down into each referenced model. A model referred to
// by two blocks is scanned twice, under two chains, since its types may differ; only a model
// already among the enclosing ones is passed over. Both vectors are shared by the whole recursion,
// so each push needs its pop.
void TypeInferDebugImpl::scan(const Model& model, RefChain& chain, std::vector<const Model*>& enclosing) {
    enclosing.push_back(&model);
    const PureValueRef modelKey = A_MODEL_NODE.get(mCtx);
    for (const Block& block : model) {
        if (isUntyped(block, chain)) {
            // The location takes a copy of the chain, which changes again as soon as the scan
            // moves on.
            mUntyped.emplace_back(new BlockLocationSpec{&block, chain, modelPath(block, chain)});
            BlockLocationSpec* location = mUntyped.back().get();
            mLocationIndex.emplace(std::make_pair(&block, location->mModelPath.get_ptr()), location);
            for (const Wire& wire : block) m_wireToLocationMap[&wire] = location;
        }
        if (!isOfType(block, A_MODEL_BLOCK)) continue;
        const Model* referenced = nodeValueToNode<const Model>(block.getParam(modelKey));
        // A model that encloses itself has no typed instance below here (the
        // type pass refuses it); its reference block shows as the cause.
        if (!referenced || std::find(enclosing.begin(), enclosing.end(), referenced) != enclosing.end()) continue;
        chain.push_back(&block);
        scan(*referenced, chain, enclosing);
        chain.pop_back();
    }
    enclosing.pop_back();
}

// Null when the block was fully typed under that path, or was not reached by the scan.
BlockLocationSpec* TypeInferDebugImpl::findLocation(const Block& block, const RefChain& chain) {
    auto it = mLocationIndex.find(std::make_pair(&block, modelPath(block, chain).get_ptr()));
    return it == mLocationIndex.end() ? nullptr : it->second;
}

// Distance from the model's input blocks, used to order a loop for printing. With input -> a -> b
// the levels are 0, 1 and 2. A block that no input block leads to gets 0 and sorts beside the
// inputs.
int TypeInferDebugImpl::levelOf(const Block& block) {
    const Model& model = block.getModel();
    auto found = mLevels.find(&model);
    if (found == mLevels.end()) {
        // Breadth first in waves from the model's input blocks; a block takes
        // the wave that first reaches it.
        std::map<const Block*, int>& levels = mLevels[&model];
        std::vector<const Block*> wave;
        for (const Block& b : model)
            if (isOfType(b, A_INPUT_BLOCK)) wave.push_back(&b);
        for (int level = 0; !wave.empty(); ++level) {
            std::vector<const Block*> next;
            for (const Block* b : wave) {
                // A block that already has a level is not expanded again. This ends the waves in a
                // circular design: with b also feeding a, the fourth wave holds only a and adds
                // nothing.
                if (!levels.emplace(b, level).second) continue;
                for (const Wire& wire : *b)
                    for (const Port& port : wire.ports()) next.push_back(&port.getBlock());
            }
            wave.swap(next);
        }
        found = mLevels.find(&model);
    }
    auto it = found->second.find(&block);
    return it == found->second.end() ? 0 : it->second;
}

// ------------------------------------------------------------------ loops

bool TypeInferDebugImpl::hasKnownLoop(const Block* block, const PathRef& modelPathRef) const {
    auto byBlock = BlockAndRefChainToKnownLoopCause.find(block);
    return byBlock != BlockAndRefChainToKnownLoopCause.end() && byBlock->second.count(modelPathRef);
}

const TypeInferDebugImpl::CauseSpec* TypeInferDebugImpl::knownLoopCause(const Block* block,
                                                                        const PathRef& modelPathRef) {
    auto& mapping = BlockAndRefChainToKnownLoopCause;
    if (!FSDK_ASSERT(mapping.find(block) != mapping.end())) return nullptr;
    // Adds no entry, as the check above has already found the block.
    const std::map<PathRef, const CauseSpec*>* modelPathToLoopCauseMap = &mapping[block];
    if (!FSDK_ASSERT(modelPathToLoopCauseMap->find(modelPathRef) != modelPathToLoopCauseMap->end())) return nullptr;
    return modelPathToLoopCauseMap->find(modelPathRef)->second;
}

// Files the cause under every block of the loop, so a later search or trace can recognise it from
// whichever member it meets. A block already filed under this path is moved to the newer cause.
void TypeInferDebugImpl::fileKnownLoop(CauseSpec& cause) {
    for (const Block* block : *cause.mLoopBlocks) BlockAndRefChainToKnownLoopCause[block][cause.mModelPath] = &cause;
}

// Decides whether a location met twice lies on a loop. The search follows untyped inputs and ends
// in one of three ways: at a block whose inputs are all typed, at a member of a loop already
// filed, or with no untyped port left, when the visited blocks become a new loop. For A and B
// feeding each other, starting at A visits B, finds A visited already, and files A and B. The
// result is kept per location.
TypeInferDebugImpl::LoopSearch& TypeInferDebugImpl::loopSearch(const BlockLocationSpec& location) {
    std::unique_ptr<LoopSearch>& slot = mLoopSearches[&location];
    if (slot) return *slot;
    slot.reset(new LoopSearch);
    LoopSearch& search = *slot;
    const Block* start = location.mBlock;
    const RefChain& chain = location.mChain;

    search.visit(start);
    bool startTyped = true;
    for (const Port& port : start->ports()) {
        // A port fed by the block itself adds nothing to follow but still counts as untyped, so a
        // block whose only untyped input is its own output becomes a loop of one.
        if (&port.getWire().getBlock() != start) search.addToFrontier(&port);
        if (!typed(port.getWire(), chain)) startTyped = false;
    }
    // Met again by two ways to it rather than round a loop (a block feeding
    // two inputs of another): with its inputs all typed, it fails in its own
    // right, as every block the search reaches.
    search.foundBlockCause = startTyped;

    bool metKnownLoop = false;
    while (!search.foundBlockCause && !metKnownLoop) {
        // Typed ports may stay on the frontier; they are passed over here and never followed.
        auto next = std::find_if(search.frontier.begin(), search.frontier.end(),
                                 [&](const Port* port) { return !typed(port->getWire(), chain); });
        if (next == search.frontier.end()) break;
        const Block* driver = &(*next)->getWire().getBlock();
        search.visit(driver);

        const PathRef driverPath = modelPath(*driver, chain);
        if (hasKnownLoop(driver, driverPath)) {
            // Takes over the filed list instead of building a second one for the same loop.
            if (const CauseSpec* known = knownLoopCause(driver, driverPath)) search.loopBlocks = known->mLoopBlocks;
            metKnownLoop = true;
            continue;
        }
        // Stays true for a driver without input ports, which therefore also ends the search as a
        // failure of its own.
        bool inputsTyped = true;
        for (const Port& port : driver->ports()) {
            if (!search.visited.count(&port.getWire().getBlock())) search.addToFrontier(&port);
            if (!typed(port.getWire(), chain)) inputsTyped = false;
        }
        // Drops each port fed by this driver, the one just taken included; otherwise the next turn
        // would pick the same port again. None can come back, since the driver now counts as
        // visited.
        search.frontier.erase(std::remove_if(search.frontier.begin(), search.frontier.end(),
                                             [&](const Port* port) { return &port->getWire().getBlock() == driver; }),
                              search.frontier.end());
        // A block whose inputs are all typed fails in its own right.
        if (inputsTyped) search.foundBlockCause = true;
    }

    if (!search.foundBlockCause && !metKnownLoop) {
        std::vector<const Block*> blocks = search.visitedOrder;
        // Lists the loop from the model's inputs onwards instead of from the block where the
        // search happened to start; blocks of equal level keep their visiting order.
        std::stable_sort(blocks.begin(), blocks.end(),
                         [&](const Block* a, const Block* b) { return levelOf(*a) < levelOf(*b); });
        CauseSpec* cause = causeSpecGet(location.mModelPath, std::make_shared<const std::vector<const Block*>>(blocks));
        // The cause may be an older one with an equal list, so its list is taken, not the one just
        // built.
        search.loopBlocks = cause->mLoopBlocks;
        fileKnownLoop(*cause);
    }
    return search;
}

// ----------------------------------------------------------------- causes

TypeInferDebugImpl::CauseSpec* TypeInferDebugImpl::addCause(CauseSpec::CauseKind kind, const PathRef& modelPath) {
    mCauses.emplace_back(new CauseSpec);
    mCauses.back()->mKind = kind;
    mCauses.back()->mModelPath = modelPath;
    return mCauses.back().get();
}

// One cause per location: the map slot is null the first time and filled here, so later searches
// ending at the same block get the same cause.
TypeInferDebugImpl::CauseSpec* TypeInferDebugImpl::blockCause(const BlockLocationSpec& location) {
    CauseSpec*& cause = mBlockCauses[&location];
    if (!cause) {
        cause = addCause(CauseSpec::BlockCause, location.mModelPath);
        cause->mLocation = &location;
    }
    return cause;
}

TypeInferDebugImpl::CauseSpec* TypeInferDebugImpl::causeSpecGet(const PathRef& modelPath, const Block* inputBlock,
                                                                const std::string& name) {
    CauseSpec*& cause = mExternalCauses[std::make_tuple(modelPath.get_ptr(), inputBlock, name)];
    if (!cause) {
        cause = addCause(CauseSpec::ExternalInputCause, modelPath);
        cause->mName = name;
    }
    return cause;
}

TypeInferDebugImpl::CauseSpec* TypeInferDebugImpl::causeSpecGet(const PathRef& modelPath,
                                                                const LoopBlocks& loopBlocksPtr) {
    // The list is dereferenced here and below, so the caller must pass one that is set, not null.
    FSDK_ASSERT(!loopBlocksPtr->empty());
    CauseSpec*& cause = mLoopCauses[std::make_pair(modelPath.get_ptr(), *loopBlocksPtr)];
    if (!cause) {
        cause = addCause(CauseSpec::LoopCause, modelPath);
        cause->mLoopBlocks = loopBlocksPtr;
    }
    return cause;
}

// Breadth-first walk upstream from one untyped location. A location may be queued more than once,
// but it is expanded only the first time, so the walk ends even in a circle. If A, itself failing,
// feeds two inputs of X, the queue is X, A, A: the first A gives a block cause, and the second
// asks for a loop search, which finds A's inputs typed and adds nothing.
std::vector<TypeInferDebugImpl::CauseSpec*> TypeInferDebugImpl::findCausesOfFailure(const BlockLocationSpec& start) {
    std::vector<CauseSpec*> causes;
    std::vector<const BlockLocationSpec*> queue{&start};
    std::set<const BlockLocationSpec*> seen;
    // Runs by index because the queue grows inside the loop. The reference taken below is to the
    // location itself, not to the queue's element, so it survives a push.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        const BlockLocationSpec& location = *queue[next];
        const Block& block = *location.mBlock;
        const RefChain& chain = location.mChain;
        // Met again: the untyped inputs lead round in a circle, unless a
        // failing block lies on the way.
        if (!seen.insert(&location).second) {
            LoopSearch& search = loopSearch(location);
            if (!search.foundBlockCause) causes.push_back(causeSpecGet(location.mModelPath, search.loopBlocks));
            continue;
        }
        // Reached only when the walk starts at an input block: input blocks met as drivers become
        // causes at once and are not queued.
        if (isOfType(block, A_INPUT_BLOCK)) {
            for (const Wire& wire : block)
                if (!typed(wire, chain))
                    causes.push_back(causeSpecGet(location.mModelPath, &block, nameText(wire.getName())));
            continue;
        }
        bool untypedInput = false;
        for (const Port& port : block.ports()) {
            const Wire& drivingWire = port.getWire();
            if (typed(drivingWire, chain)) continue;
            untypedInput = true;
            // Holds because an untyped wire makes its own block untyped, and the scan maps all
            // wires of such a block.
            FSDK_ASSERT(m_wireToLocationMap.find(&drivingWire) != m_wireToLocationMap.end());
            auto it = m_wireToLocationMap.find(&drivingWire);
            if (it == m_wireToLocationMap.end()) continue;
            const BlockLocationSpec& driver = *it->second;
            // The driver is in this model: its path under this chain is ours.
            if (isOfType(*driver.mBlock, A_INPUT_BLOCK))
                causes.push_back(causeSpecGet(location.mModelPath, driver.mBlock, nameText(drivingWire.getName())));
            else
                queue.push_back(&driver);
        }
        // With every driver typed, the block was recorded for an untyped wire of its own, so the
        // failure begins here.
        if (!untypedInput) causes.push_back(blockCause(location));
    }
    return causes;
}

// Run for its effects on the shared causes and filed loops; the stored entry keeps the same
// location from being searched again.
void TypeInferDebugImpl::searchCauses(const BlockLocationSpec& location) {
    if (!mCausesPerLocation.count(&location)) mCausesPerLocation[&location] = findCausesOfFailure(location);
}

// ----------------------------------------------------------------- report

void TypeInferDebugImpl::writeCause(std::ostream& os, const CauseSpec& cause) const {
    switch (cause.mKind) {
        case CauseSpec::ExternalInputCause:
            os << "\t\tLikely failure cause: external, input \"" << cause.mName << "\"" << std::endl;
            break;
        case CauseSpec::BlockCause:
            os << "\t\tLikely failure cause: " << describe(*cause.mLocation->mBlock) << std::endl;
            break;
        case CauseSpec::LoopCause:
            os << "\t\tLikely failure cause: LOOP involving the following blocks:" << std::endl;
            for (const Block* block : *cause.mLoopBlocks) os << "\t\t\t" << describe(*block) << std::endl;
            break;
        default:
            FSDK_ASSERT(false);
            break;
    }
}

// Searches every location before printing, so that the causes of each path are complete. With
// nothing untyped it still prints its heading, for "0 models:".
void TypeInferDebugImpl::report(std::ostream& os) {
    analyse();
    for (const auto& location : mUntyped) searchCauses(*location);

    // Shallower paths first, then by their characters as signed chars.
    std::vector<PathRef> paths;
    for (const auto& location : mUntyped) paths.push_back(location->mModelPath);
    // Counts separators, so "T" has depth 0 and "T/u1/u2" has depth 2.
    const auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '/'); };
    std::sort(paths.begin(), paths.end(), [&](const PathRef& a, const PathRef& b) {
        const std::string sa = a->getString();
        const std::string sb = b->getString();
        if (depth(sa) != depth(sb)) return depth(sa) < depth(sb);
        return std::lexicographical_compare(sa.begin(), sa.end(), sb.begin(), sb.end(), [](char x, char y) {
            // Fixes the order whatever the signedness of plain char: a byte such as 0xC3 counts as
            // -61 and sorts before "A", which is 65.
            return static_cast<signed char>(x) < static_cast<signed char>(y);
        });
    });
    // There is one entry per location, and the sort has put equal paths side by side, as unique
    // needs.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    os << "Type inferencing failed in " << paths.size() << (paths.size() == 1 ? " model:" : " models:") << std::endl;
    for (const PathRef& path : paths) {
        os << "\tModel: " << path->getString() << std::endl;
        for (const auto& cause : mCauses)
            if (cause->mModelPath == path) writeCause(os, *cause);
    }
}

// ------------------------------------------------------------------ trace

void TypeInferDebugImpl::trace(std::ostream& os, const Block& block, const RefChain& refChain) {
    // A typed block prints nothing; it would have no location for the trace to start from either.
    if (!isUntyped(block, refChain)) return;
    os << "Type inferencing failed in model \"" << nameText(block.getModel().getName()) << "\"" << std::endl << "\t";
    traceFrom(os, block, refChain);
}

// Depth-first walk upstream within one instance, on a stack of its own. An item on top writes its
// line, then looks through its inputs until one gives a new untyped driver, which goes on top. The
// call recurses only to leave a sub-model, with a chain one shorter each time.
void TypeInferDebugImpl::traceFrom(std::ostream& os, const Block& block, const RefChain& chain) {
    std::vector<TraceItem> stack{{&block, "\t", 0, 0, 0, false}};
    // Belongs to this call, so each instance on the way out starts afresh.
    std::set<const Block*> seen{&block};

    // A trace may be the first request made of this object, and the lookup below needs the scan's
    // index.
    analyse();
    const BlockLocationSpec* invalidTypesLocation = findLocation(block, chain);
    if (!FSDK_ASSERT(invalidTypesLocation)) return;
    // Files the loops met on the way, which the trace then names.
    searchCauses(*invalidTypesLocation);

    while (!stack.empty()) {
        // Items are reached by index throughout, since pushing a child may move the stack's
        // storage and would leave a reference dangling.
        const std::size_t top = stack.size() - 1;
        const Block& current = *stack[top].block;
        if (!stack[top].written) {
            os << describe(current) << std::endl;
            int untyped = 0;
            for (const Port& port : current.ports())
                if (!typed(port.getWire(), chain)) ++untyped;
            stack[top].untypedInputs = untyped;
            stack[top].children = 0;
            stack[top].written = true;
        }

        bool pushed = false;
        while (!pushed && stack[top].position < current.port_size()) {
            // The position moves on before the port is handled, so the block continues with its
            // next input when it is back on top.
            const Port& port = *std::next(current.port_begin(), static_cast<std::ptrdiff_t>(stack[top].position++));
            const Wire& wire = port.getWire();
            const Block& driver = wire.getBlock();
            const std::string indent = stack[top].indent;
            const PathRef driverPath = modelPath(driver, chain);
            // A loop is listed with its members instead of being entered.
            if (hasKnownLoop(&driver, driverPath)) {
                os << std::endl << indent << "from LOOP, involving the following:" << std::endl;
                if (const CauseSpec* loop = knownLoopCause(&driver, driverPath))
                    for (const Block* member : *loop->mLoopBlocks)
                        os << indent << "  " << describe(*member) << std::endl;
                seen.insert(&driver);
            } else if (!seen.count(&driver)) {
                if (!typed(wire, chain)) {
                    // With two untyped inputs the children are headed "(1)" and "(2)" and indented
                    // further; a single one gets neither, so a long straight chain does not drift
                    // to the right.
                    const int child = ++stack[top].children;
                    std::string childIndent = indent;
                    os << indent;
                    if (stack[top].untypedInputs > 1) {
                        os << "    (" << child << ") ";
                        childIndent += "    ";
                    }
                    // The line is left open: the child's description completes it on the next
                    // turn.
                    os << "from input " << nameText(port.getName()) << ", ";
                    stack.push_back({&driver, childIndent, 0, 0, 0, false});
                    pushed = true;
                }
                seen.insert(&driver);
            } else {
                os << "from block \"" << nameText(driver.getName()) << "\", already seen" << std::endl;
            }
        }

        // Leaving a sub-model through its input block: go on in the
        // enclosing instance from the model-reference block.
        if (isOfType(current, A_INPUT_BLOCK) && !chain.empty()) {
            const Block& reference = *chain.back();
            // The reference block lives one level further out, so its own chain is this one
            // without the last link. With the chain u1, u2 under T, the trace goes on at u2 in
            // "T/u1".
            const RefChain outer(chain.begin(), chain.end() - 1);
            os << "From Model \"" << modelPath(reference, outer)->getString() << "\"" << std::endl;
            traceFrom(os, reference, outer);
        }

        // A child pushed in this turn stays on top.
        if (stack[top].position >= current.port_size()) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(top));
    }
}

}  // namespace internal

// The implementation keeps a reference to the pass and pointers to the design's models and blocks,
// so both must outlive this object.
TypeInferDebug::TypeInferDebug(GlobalTypePass& pass, const Design& design)
    : mImpl(new internal::TypeInferDebugImpl(pass, design)) {}

TypeInferDebug::~TypeInferDebug() = default;

bool TypeInferDebug::invalidTypesPresent() { return mImpl->invalidTypesPresent(); }

void TypeInferDebug::getLikelyFailureCause(std::ostream& os) { mImpl->report(os); }

// The chain must lead from the top model to the block's own, outermost reference first, as it is
// matched against the paths made by the scan.
void TypeInferDebug::getLikelyFailureTrace(std::ostream& os, const Block& block, const RefChain& refChain) {
    mImpl->trace(os, block, refChain);
}

}  // namespace fsdk
