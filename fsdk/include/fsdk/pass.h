// Named passes and their scheduler. A pass declares by name the passes it
// needs; the scheduler expands the declarations into applications, keeps the
// passes the caller requires in a PassResults, and those passes keep their
// results valid through the design's change notifications.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fsdk/passregistry.h"

namespace fsdk {

class Block;
class Design;
class Model;
class PassContext;
class ModelPassContext;
class PassDeclarations;

namespace internal {
class PassResultsImpl;
// The results count their handles.
void intrusive_ptr_add_ref(PassResultsImpl* impl);
void intrusive_ptr_release(PassResultsImpl* impl);
}  // namespace internal

// Every pass class also has a static `sName` (its class name) and a static
// `create` returning a new pass, the factory given to the registry.
class Pass {
public:
    Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    virtual std::string getName() const = 0;
    virtual void apply(PassContext& context);
    // A node this pass marked as processed has changed.
    virtual void invalidate(Block& block);
    virtual void invalidate(Model& model);
    virtual void invalidate(Design& design);
    // Names the passes to apply before this one, in order.
    virtual void declare(PassDeclarations& declarations);
    virtual ~Pass();
};

// A pass applied model by model: `before`, each model in name order, `after`.
class ModelPass : public Pass {
public:
    void apply(PassContext& context) override;
    virtual void apply(ModelPassContext& context);
    virtual void before(PassContext& context);
    virtual void after(PassContext& context);
};

class PassDeclarations {
public:
    void requirePass(const std::string& name) { mRequired.push_back(name); }
    const std::vector<std::string>& getRequiredPasses() const { return mRequired; }

private:
    std::vector<std::string> mRequired;
};

// What an application sees: the design and the passes live in the run.
class PassContext {
public:
    using PassMap = std::map<std::string, Pass*>;

    PassContext(Design& design, PassMap& passes) : mDesign(design), mPassMap(passes) {}

    Design& getDesign() const { return mDesign; }
    // A live pass, for example one this pass declared.
    Pass& getPass(const std::string& name) const;

private:
    Design& mDesign;
    PassMap& mPassMap;
};

class ModelPassContext : public PassContext {
public:
    ModelPassContext(Model& model, PassMap& passes);
    ModelPassContext(Model& model, PassContext& context);

    Model& getModel() const { return mModel; }

private:
    Model& mModel;
};

// A shared handle on the required passes of one run; the last handle
// releases them. Release it while its design still exists.
class PassResults {
public:
    PassResults() = default;
    // The source must hold results.
    PassResults(const PassResults& other);
    PassResults& operator=(const PassResults& other);
    ~PassResults();

    // A required pass of the run, with its results.
    Pass& getPass(const std::string& name) const;

private:
    explicit PassResults(Design& design);
    void run(const std::vector<std::string>& scheduled, const std::set<std::string>& required);

    boost::intrusive_ptr<internal::PassResultsImpl> mImpl;

    friend class PassScheduler;
};

class PassScheduler {
public:
    // Scheduled again when already scheduled.
    void addPass(const std::string& name) { mScheduled.push_back(name); }
    // Scheduled only when not yet scheduled; kept in the results.
    void requirePass(const std::string& name);
    // Runs the schedule on the design with the design's Context current.
    PassResults apply(Design& design) const;

private:
    std::vector<std::string> mScheduled;
    std::set<std::string> mRequired;
};

}  // namespace fsdk
