// Per-Context, per-block-type registries of handlers. Behaviour that depends
// on a block's type lives in handler objects registered under their handler
// interface; passes look them up through the block's class.
#pragma once

#include <map>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace fsdk {

namespace internal {
class ContextImpl;
template <class T>
struct NonDeduced {
    using type = T;
};
}  // namespace internal

// Base of every handler interface.
class BlockHandler {
public:
    BlockHandler() = default;
    BlockHandler(const BlockHandler&) = default;
    BlockHandler& operator=(const BlockHandler&) = default;
    virtual ~BlockHandler() = default;
};

class BlockClass {
public:
    BlockClass(const BlockClass&) = delete;
    BlockClass& operator=(const BlockClass&) = delete;
    // Deletes every handler the class was given.
    ~BlockClass();

    // Registers a newly created handler under interface I (named explicitly:
    // registerHandler<TypeInferHandler>(new MyTyping)); the class owns it. A
    // later registration under I replaces it for lookups.
    template <class I>
    void registerHandler(const typename internal::NonDeduced<I>::type* handler) {
        static_assert(std::is_base_of<BlockHandler, I>::value, "handler interfaces derive from BlockHandler");
        registerHandler(typeid(I), handler);
    }

    // The handler registered under interface I, or null.
    template <class I>
    const I* lookupHandler() const {
        static_assert(std::is_base_of<BlockHandler, I>::value, "handler interfaces derive from BlockHandler");
        return static_cast<const I*>(lookupHandler(typeid(I)));
    }

private:
    BlockClass() = default;

    void registerHandler(const std::type_info& iface, const BlockHandler* handler);
    const BlockHandler* lookupHandler(const std::type_info& iface) const;

    struct TypeInfoBefore {
        bool operator()(const std::type_info* a, const std::type_info* b) const { return a->before(*b); }
    };
    std::map<const std::type_info*, const BlockHandler*, TypeInfoBefore> mHandlers;
    // Replaced handlers stay alive until the class goes: a caller may still
    // hold one it looked up before the replacement.
    std::vector<const BlockHandler*> mReplaced;

    friend class internal::ContextImpl;
};

}  // namespace fsdk
