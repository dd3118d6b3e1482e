// The Context owns what values need at run time (the intern table, claimed
// static-string slots, block classes, the log listener) and belongs to the
// thread that creates it. ContextMgr makes a Context the thread's current one
// for a scope.
#pragma once

#include <string>

#include "fsdk/log.h"
#include "fsdk/value.h"

namespace fsdk {

class BlockClass;
struct StaticValueData;

namespace internal {
class ContextImpl;
}

// Receives the log messages of a Context (see log.h); not owned by it.
class ContextListener {
public:
    virtual void notifyLog(int level, const std::string& message, const log::LogParams& params) = 0;

protected:
    ~ContextListener() = default;
};

class Context {
public:
    // A new Context bound to the calling thread, with the library's
    // registries filled for it. The caller owns it.
    static Context* create();
    ~Context();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // The Context's single copy of a value equal to the prototype.
    ValueRefBase<Value> internValue(Value& prototype);

    enum StaticValueClaim { Claimed = 0, Owned = 1, Foreign = 2 };
    StaticValueClaim tryClaimStaticValue(StaticValueData& slot);

    // The block class of a block-type value, made empty on first request;
    // the empty value has a class of its own. Never null.
    BlockClass* getBlockClass(const ValueRefBase<Value>& blockType);

    // Installs the log listener; null removes it.
    void setListener(ContextListener* listener);

private:
    Context();

    internal::ContextImpl* mImpl;
    friend class ContextMgr;
    friend class internal::ContextImpl;
};

// Makes a Context current on the calling thread for the scope's lifetime.
// Scopes must end in the reverse order of their beginnings.
class ContextMgr {
public:
    // Creates a new Context, owns it and makes it current.
    ContextMgr();
    // Makes `ctx` current without owning it.
    explicit ContextMgr(Context* ctx);
    ~ContextMgr();

    ContextMgr(const ContextMgr&) = delete;
    ContextMgr& operator=(const ContextMgr&) = delete;

    Context* context() const { return mContext; }

    // The calling thread's current Context; checked to exist.
    static Context* get();

private:
    Context* mContext;
    Context* mPrevious;
    bool mOwned;
};

}  // namespace fsdk
