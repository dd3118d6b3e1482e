/*
 * Works out the sequence of passes that the scheduled goals need, applies it to a design and keeps
 * the required passes for later queries. PassScheduler collects names and hands them to
 * PassResults::run, which creates passes through the registry and places each need before its
 * needer. PassResults is a counted handle on one PassResultsImpl, which owns the passes and, as a
 * listener of the design, forwards its notices to them as invalidate calls. The design must
 * outlive the last handle, whose end removes the listener.
 */
#include "fsdk/pass.h"

#include <algorithm>
#include <list>
#include <memory>
#include <typeinfo>

#include "fsdk/design.h"
#include "fsdk/log.h"

namespace fsdk {

// ------------------------------------------------------------------- Pass

void Pass::apply(PassContext&) {}
void Pass::invalidate(Block&) {}
void Pass::invalidate(Model&) {}
void Pass::invalidate(Design&) {}
void Pass::declare(PassDeclarations&) {}
Pass::~Pass() = default;

void ModelPass::apply(PassContext& context) {
    before(context);
    Design& design = context.getDesign();
    // Stepped before the application, which may delete its model.
    for (auto it = design.begin(); it != design.end();) {
        Model& model = *it;
        ++it;
        ModelPassContext modelContext(model, context);
        apply(modelContext);
    }
    after(context);
}

// The call inside apply(PassContext&) picks this overload because a ModelPassContext matches it
// exactly, so that call does not recurse into the loop over the models.
void ModelPass::apply(ModelPassContext&) {}
void ModelPass::before(PassContext&) {}
void ModelPass::after(PassContext&) {}

// Finds passes that are already live and creates none, so a pass must declare the names it will
// ask for; run then places them before it.
Pass& PassContext::getPass(const std::string& name) const {
    auto it = mPassMap.find(name);
    FSDK_ASSERT(mPassMap.end() != it);
    return *it->second;
}

ModelPassContext::ModelPassContext(Model& model, PassMap& passes)
    : PassContext(model.getDesign(), passes), mModel(model) {}

ModelPassContext::ModelPassContext(Model& model, PassContext& context) : PassContext(context), mModel(model) {}

// ---------------------------------------------------------------- results

namespace internal {

// The passes of one run, kept valid through the design's notifications.
class PassResultsImpl final : public DesignListener {
public:
    explicit PassResultsImpl(Design& design) : mDesign(design), mCount(0) { mDesign.addDesignListener(this); }

    ~PassResultsImpl() {
        // Leaving the design first means that no notice can reach a pass that is already
        // destroyed.
        mDesign.removeDesignListener(this);
        for (auto& entry : mOwned) entry.second.reset();  // in name order
    }

    void notifyUnprocessed(Block* block) override {
        for (auto& entry : mPasses) entry.second->invalidate(*block);
    }
    void notifyUnprocessed(Model* model) override {
        for (auto& entry : mPasses) entry.second->invalidate(*model);
    }
    void notifyUnprocessed(Design* design) override {
        for (auto& entry : mPasses) entry.second->invalidate(*design);
    }

    // The live pass of the name, created from the registry when missing;
    // null (after the check) when nobody registered it.
    Pass* getOrAdd(const std::string& name) {
        auto it = mPasses.find(name);
        if (it != mPasses.end()) return it->second;
        const PassFactory factory = findPass(name);
        std::unique_ptr<Pass> pass(factory ? factory() : nullptr);
        if (!FSDK_ASSERT(pass && "Missing Pass")) return nullptr;
        // Entered before the move below, after which pass.get() would be null. The two maps hold
        // the same names throughout.
        mPasses.emplace(name, pass.get());
        return mOwned.emplace(name, std::move(pass)).first->second.get();
    }

    // Ends the life of a live pass.
    void drop(const std::string& name) {
        // The plain pointer goes first, so nothing can find the pass through mPasses while its
        // destructor runs.
        mPasses.erase(name);
        mOwned.erase(name);
    }

    Design& mDesign;
    // Number of handles, raised from 0 to 1 by the first one. It is a plain int, so handles shared
    // between threads need outside locking.
    int mCount;
    PassContext::PassMap mPasses;  // what the run's contexts see

private:
    std::map<std::string, std::unique_ptr<Pass>> mOwned;
};

void intrusive_ptr_add_ref(PassResultsImpl* impl) { ++impl->mCount; }

void intrusive_ptr_release(PassResultsImpl* impl) {
    if (--impl->mCount == 0) delete impl;
}

}  // namespace internal

PassResults::PassResults(Design& design) : mImpl(new internal::PassResultsImpl(design)) {}

PassResults::PassResults(const PassResults& other) : mImpl(other.mImpl) { FSDK_ASSERT(mImpl); }

PassResults& PassResults::operator=(const PassResults& other) {
    FSDK_ASSERT(other.mImpl);
    // Shared before the previous share is released, so assigning a share of
    // the same results (or the handle itself) keeps them.
    mImpl = other.mImpl;
    return *this;
}

PassResults::~PassResults() = default;

Pass& PassResults::getPass(const std::string& name) const {
    Pass* pass = nullptr;
    if (FSDK_ASSERT(mImpl)) {
        auto it = mImpl->mPasses.find(name);
        if (it != mImpl->mPasses.end()) pass = it->second;
    }
    FSDK_ASSERT(pass && "Pass must be required");
    return *pass;
}

// Works in three steps: create the required passes, expand every goal into a list of commands,
// then carry the commands out. Required passes are live before the expansion, so they are never
// listed as temporaries and outlive the run; a pass created during the expansion is dropped at its
// end.
void PassResults::run(const std::vector<std::string>& scheduled, const std::set<std::string>& required) {
    if (!FSDK_ASSERT(mImpl)) return;
    ContextMgr scope(mImpl->mDesign.getContext());
    PassContext::PassMap& live = mImpl->mPasses;

    for (const std::string& name : required) mImpl->getOrAdd(name);

    struct Command {
        bool apply;  // else the end of a temporary pass
        Pass* pass;
        std::string name;  // under which it is live
    };
    std::vector<Command> commands;
    std::vector<Command> temporaries;

    for (const std::string& goal : scheduled) {
        // Expanded from the back: the needs of the entry at the cursor go
        // right before it, each in turn expanded, until the front is reached.
        std::list<Pass*> applications;
        // Maps a pass name to the passes that need it, directly or through others. If A needs B
        // and B needs A, B gets {A}, then A gets {B} and B's own {A}; A now stands in its own set,
        // which is the cycle.
        std::map<std::string, std::set<std::string>> depends;
        auto cursor = applications.end();
        for (;;) {
            std::vector<std::string> toPlace;
            const bool first = applications.empty();
            std::string needer;
            if (first) {
                toPlace.push_back(goal);
            } else {
                // Everything after the cursor is already expanded. If C needs A and B, in that
                // order, and B needs A, the list grows from C to A B C to A A B C, so a pass can
                // be applied more than once.
                --cursor;
                PassDeclarations declarations;
                (*cursor)->declare(declarations);
                toPlace = declarations.getRequiredPasses();
                // The cycle check relies on getName returning the name under which the pass was
                // registered, since both serve as keys of depends.
                needer = (*cursor)->getName();
            }
            for (const std::string& depName : toPlace) {
                if (!first) {
                    std::set<std::string>& needers = depends[depName];
                    needers.insert(needer);
                    const std::set<std::string>& indirect = depends[needer];
                    needers.insert(indirect.begin(), indirect.end());
                }
                FSDK_ASSERT((depends[depName].count(depName) == 0) && "Pass dependency cycle");
                // A handler that returns: drop the need that closes the cycle.
                if (depends[depName].count(depName) != 0) continue;
                Pass* pass;
                auto it = live.find(depName);
                if (it != live.end()) {
                    pass = it->second;
                } else {
                    pass = mImpl->getOrAdd(depName);
                    if (!pass) continue;
                    // Recorded only on creation, so a temporary that several goals need is shared
                    // by them and dropped once.
                    temporaries.push_back({false, pass, depName});
                }
                // Inserting before the cursor keeps the declared order, and a std::list leaves the
                // cursor valid.
                applications.insert(cursor, pass);
            }
            // The list is empty here only if the goal could not be created.
            if (applications.empty() || cursor == applications.begin()) break;
        }
        for (Pass* pass : applications) commands.push_back({true, pass, std::string()});
    }
    // The drops come after every application, so no pass ends while a later command still needs
    // it.
    commands.insert(commands.end(), temporaries.begin(), temporaries.end());

    for (const Command& command : commands) {
        if (command.apply) {
            PassContext context(mImpl->mDesign, live);
            // Only std::bad_typeid is handled, to log the name of the pass; other exceptions leave
            // run.
            try {
                command.pass->apply(context);
            } catch (const std::bad_typeid& e) {
                log::error("BAD_TYPEID_WITH_PASS_INFO", log::makeLogParams("passName", command.pass->getName()) %
                                                            log::makeLogParams("exception", e.what()));
                FSDK_ASSERT(false && "bad_typeid PASSCMD_APPLY");
            }
        } else {
            mImpl->drop(command.name);
        }
    }
}

void PassScheduler::requirePass(const std::string& name) {
    // A repeated request keeps the place of the first one.
    if (std::find(mScheduled.begin(), mScheduled.end(), name) == mScheduled.end()) mScheduled.push_back(name);
    mRequired.insert(name);
}

PassResults PassScheduler::apply(Design& design) const {
    PassResults results(design);
    results.run(mScheduled, mRequired);
    return results;
}

}  // namespace fsdk
