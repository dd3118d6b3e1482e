// The common base of the design graph: a named node with ordered children,
// value-keyed parameters and the processing flags through which passes learn
// that something they processed has changed.
#pragma once

#include <boost/iterator/transform_iterator.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "fsdk/corevalues.h"

namespace fsdk {

class Context;
class Node;

// A node's parameter under one key, as a handle: reads give the current
// value, assignments set the parameter.
class NodeParamRef : public RefLikeBase<Value, NodeParamRef> {
public:
    NodeParamRef(Node* node, PureValueRef key) : mNode(node), mKey(std::move(key)) {}
    NodeParamRef(const NodeParamRef&) = default;

    // The parameter's value, or null when the node has none under the key.
    Value* get_ptr() const;

    // Sets the parameter; an empty value removes it.
    NodeParamRef& operator=(const ValueRefBase<Value>& value);
    // Makes the parameter refer to the node.
    NodeParamRef& operator=(Node& node);
    // Copies the other parameter's current value (removes this one when the
    // other is absent).
    NodeParamRef& operator=(const NodeParamRef& other);

private:
    Node* mNode;
    PureValueRef mKey;
};

namespace internal {
template <class N>
struct ChildCast {
    N& operator()(const std::pair<const PureValueRef, Node*>& entry) const { return static_cast<N&>(*entry.second); }
};
}  // namespace internal

class Node {
public:
    // Set by passes with `process`; changes clear them up the parent chain.
    enum ProcessFlags : std::uint32_t {
        PROCESSED_SELF = 0x01,           // the node's parameters and child list
        PROCESSED_CHILDREN = 0x02,       // its children
        PROCESSED_GRANDCHILDREN = 0x04,  // its children's children
        PROCESSED_BELOW = 0x08,          // anything below it
        REPORT_NEXT_CHILD = 0x10,        // one-shot: report the next new child
    };

    using ChildMap = std::map<PureValueRef, Node*, DeepValueCmp>;
    using ParamMap = std::map<PureValueRef, ValueRefBase<Value>, DeepValueCmp>;

    template <class N>
    using child_iterator = boost::transform_iterator<internal::ChildCast<N>, ChildMap::const_iterator>;
    using iterator = child_iterator<Node>;
    using const_iterator = child_iterator<const Node>;

    // Yields a NodeParamRef for each key of a node.
    struct NodeParamFunc {
        Node* node = nullptr;
        NodeParamRef operator()(const ParamMap::value_type& entry) const { return NodeParamRef(node, entry.first); }
    };
    using param_iterator = boost::transform_iterator<NodeParamFunc, ParamMap::const_iterator>;
    using const_param_iterator = ParamMap::const_iterator;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual Context* getContext() const = 0;
    // Renames the node under its parent; a clashing name becomes a
    // duplicate-name tuple. Designs keep their name.
    virtual void setName(const PureValueRef& name) = 0;
    virtual ~Node();

    Node* getParent() { return mParent; }
    const Node* getParent() const { return mParent; }
    Node& getRoot();
    const Node& getRoot() const;
    PureValueRef getName() const { return mName; }

    // Children in name order.
    std::size_t size() const { return mChildren.size(); }
    iterator begin() { return iterator(mChildren.begin()); }
    iterator end() { return iterator(mChildren.end()); }
    const_iterator begin() const { return const_iterator(mChildren.begin()); }
    const_iterator end() const { return const_iterator(mChildren.end()); }
    Node* getChild(const PureValueRef& name);
    const Node* getChild(const PureValueRef& name) const;

    // Parameters in key order: (key, value) pairs on a const node,
    // NodeParamRefs otherwise.
    std::size_t param_size() const { return mParams.size(); }
    const_param_iterator param_begin() const { return mParams.begin(); }
    const_param_iterator param_end() const { return mParams.end(); }
    param_iterator param_begin() { return param_iterator(mParams.begin(), NodeParamFunc{this}); }
    param_iterator param_end() { return param_iterator(mParams.end(), NodeParamFunc{this}); }

    // The value under the key, or empty.
    ValueRefBase<Value> getParam(const PureValueRef& key);
    ValueRefBase<const Value> getParam(const PureValueRef& key) const;
    NodeParamRef operator[](const PureValueRef& key) { return NodeParamRef(this, key); }
    ValueRefBase<const Value> operator[](const PureValueRef& key) const { return getParam(key); }

    // Sets, replaces or (with an empty value) removes a parameter; an empty
    // key is ignored.
    void setParam(const PureValueRef& key, const ValueRefBase<Value>& value);
    // Makes the parameter refer to the node.
    void setParam(const PureValueRef& key, Node& node);

    // The node's reference value, the same object while anyone holds it.
    ValueRefBase<NodeValue> value();
    ValueRefBase<const NodeValue> value() const;

    // Marks the node as processed (ORs the ProcessFlags bits in).
    void process(std::uint32_t flags) const { mProcessFlags |= flags; }
    std::uint32_t getProcessFlags() const { return mProcessFlags; }

    // The text with every character that is not graphic ASCII, and every
    // '"', '\'' and '/', replaced by '_'.
    static std::string legaliseString(const std::string& text);

protected:
    // An empty name becomes "invalidName" in the parent's Context.
    Node(const PureValueRef& name, Node* parent);

    // Called by setParam before the map changes.
    virtual void notifyParamChanging(const PureValueRef& key, const ValueRefBase<Value>& oldValue,
                                     const ValueRefBase<Value>& newValue);
    // Called by the change walk on a node that held processing flags.
    virtual void notifyUnprocessed();

    // Inserts a child under its name, renaming it while the name is taken.
    void addChild(Node* child);
    void removeChild(Node* child);
    // First step of every kind's destructor: the change walk, the node value
    // detached, the children deleted.
    void cleanup();
    // The rename of models, blocks and wires: out of the parent and back in.
    void rename(const PureValueRef& name);

private:
    // Per requested name taken among the children, the lowest counter that
    // may be free: every duplicate-name tuple of the name below it is a
    // child. Made on the first clash.
    using DuplicateHints = std::map<PureValueRef, std::int64_t, DeepValueCmp>;

    void fireChanged(std::uint32_t flags);
    Value* findParam(const PureValueRef& key) const;
    PureValueRef freeDuplicateName(const PureValueRef& name);

    PureValueRef mName;
    Node* mParent;
    // Not counted: the value clears this when it dies, the node detaches it
    // when the node dies first.
    mutable NodeValue* mValue;
    ChildMap mChildren;
    ParamMap mParams;
    std::unique_ptr<DuplicateHints> mDuplicateHints;
    mutable std::uint32_t mProcessFlags;

    friend class NodeValue;
    friend class NodeParamRef;
};

// The node of kind N that a value designates: a bound node reference to such
// a node; null for anything else.
template <class N>
N* nodeValueToNode(const ValueRefBase<const Value>& value) {
    const NodeValue* ref = dynamic_cast<const NodeValue*>(value.get_ptr());
    return ref ? dynamic_cast<N*>(ref->getNode()) : nullptr;
}

// The same for a parameter's current value; null when it is absent.
template <class N>
N* nodeParamToNode(const NodeParamRef& param) {
    return nodeValueToNode<N>(ValueRefBase<const Value>(param));
}

}  // namespace fsdk
