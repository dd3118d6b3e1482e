#include "fsdk/node.h"

#include <algorithm>

#include "fsdk/context.h"
#include "fsdk/primblocks_names.h"
#include "fsdk/staticstring.h"

namespace fsdk {

namespace {

const StaticString sInvalidName("invalidName");

// A duplicate-name tuple ("dupName", counter, requested name): its counter
// and requested name, false for any other name.
bool splitDuplicateName(const PureValueRef& name, std::int64_t& counter, PureValueRef& requested, Context* ctx) {
    const ValueRefBase<PureTupleValue> tuple = valueAs<PureTupleValue>(name);
    if (!tuple.valid() || tuple->size() != 3 || tuple->at(0) != A_DUPLICATE_NAME.get(ctx)) return false;
    const ValueRefBase<NumberValue> count = valueAs<NumberValue>(tuple->at(1));
    if (!count.valid()) return false;
    counter = count->toInt();
    requested = tuple->at(2);
    return true;
}

}  // namespace

// ----------------------------------------------------------- NodeParamRef

Value* NodeParamRef::get_ptr() const { return mNode->findParam(mKey); }

NodeParamRef& NodeParamRef::operator=(const ValueRefBase<Value>& value) {
    mNode->setParam(mKey, value);
    return *this;
}

NodeParamRef& NodeParamRef::operator=(Node& node) {
    mNode->setParam(mKey, node);
    return *this;
}

NodeParamRef& NodeParamRef::operator=(const NodeParamRef& other) {
    // Taken first: the other may be this very parameter.
    const ValueRefBase<Value> value(other);
    mNode->setParam(mKey, value);
    return *this;
}

// ------------------------------------------------------------------- Node

Node::Node(const PureValueRef& name, Node* parent) : mName(name), mParent(parent), mValue(nullptr), mProcessFlags(0) {
    if (!mName.valid() && mParent) mName = sInvalidName.get(mParent->getContext());
}

Node::~Node() {
    FSDK_ASSERT(!mValue);
    FSDK_ASSERT(mChildren.empty());
}

Node& Node::getRoot() {
    Node* node = this;
    while (node->mParent) node = node->mParent;
    return *node;
}

const Node& Node::getRoot() const { return const_cast<Node*>(this)->getRoot(); }

Node* Node::getChild(const PureValueRef& name) {
    if (!name.valid()) return nullptr;
    auto it = mChildren.find(name);
    return it == mChildren.end() ? nullptr : it->second;
}

const Node* Node::getChild(const PureValueRef& name) const { return const_cast<Node*>(this)->getChild(name); }

Value* Node::findParam(const PureValueRef& key) const {
    if (!key.valid()) return nullptr;
    auto it = mParams.find(key);
    return it == mParams.end() ? nullptr : it->second.get_ptr();
}

ValueRefBase<Value> Node::getParam(const PureValueRef& key) {
    return ValueRefBase<Value>(FromPtr<Value>(findParam(key)));
}

ValueRefBase<const Value> Node::getParam(const PureValueRef& key) const {
    return ValueRefBase<const Value>(FromPtr<const Value>(findParam(key)));
}

void Node::setParam(const PureValueRef& key, const ValueRefBase<Value>& value) {
    if (!key.valid()) return;
    auto it = mParams.find(key);
    // Copies: the kind's reaction or the map change may drop the caller's
    // only references (the value may be the old one itself).
    const ValueRefBase<Value> oldValue = it == mParams.end() ? ValueRefBase<Value>() : it->second;
    const ValueRefBase<Value> newValue = value;
    notifyParamChanging(key, oldValue, newValue);
    it = mParams.find(key);
    if (it != mParams.end()) {
        if (newValue.valid())
            it->second = newValue;
        else
            mParams.erase(it);
    } else if (newValue.valid()) {
        mParams.emplace(key, newValue);
    }
    fireChanged(PROCESSED_SELF);
}

void Node::setParam(const PureValueRef& key, Node& node) { setParam(key, node.value()); }

ValueRefBase<NodeValue> Node::value() { return NodeValue::get(this); }

ValueRefBase<const NodeValue> Node::value() const { return NodeValue::get(this); }

void Node::notifyParamChanging(const PureValueRef&, const ValueRefBase<Value>&, const ValueRefBase<Value>&) {}

void Node::notifyUnprocessed() {}

void Node::fireChanged(std::uint32_t flags) {
    if (flags & PROCESSED_CHILDREN) flags |= PROCESSED_SELF;
    if (flags & PROCESSED_GRANDCHILDREN) flags |= PROCESSED_BELOW;
    for (Node* node = this; node && flags; node = node->mParent) {
        if (node->mProcessFlags) {
            node->notifyUnprocessed();
            node->mProcessFlags &= ~flags;
        }
        // What the change means one level up.
        std::uint32_t up = 0;
        if (flags & (PROCESSED_SELF | PROCESSED_BELOW)) up |= PROCESSED_BELOW;
        if (flags & PROCESSED_CHILDREN) up |= PROCESSED_GRANDCHILDREN;
        if (flags & REPORT_NEXT_CHILD) up |= PROCESSED_CHILDREN;
        flags = up;
    }
}

// The first free ("dupName", k, name) from k = 0; a taken duplicate-name
// tuple (dupName, n, base) asks for the first free one of base after n. The
// hint makes a run of clashes on one name linear rather than quadratic.
PureValueRef Node::freeDuplicateName(const PureValueRef& name) {
    Context* ctx = getContext();
    PureValueRef requested = name;
    std::int64_t start = -1;
    if (!splitDuplicateName(name, start, requested, ctx)) requested = name;
    ++start;
    if (!mDuplicateHints) mDuplicateHints.reset(new DuplicateHints);
    std::int64_t& hint = (*mDuplicateHints)[requested];
    const ValueRefBase<StringValue> tag = A_DUPLICATE_NAME.get(ctx);
    std::int64_t k = std::max(start, hint);
    PureValueRef candidate;
    for (;; ++k) {
        candidate = PureTupleValue::get(tag, NumberValue::fromInt64(k, 0, ctx), requested, ctx);
        if (mChildren.find(candidate) == mChildren.end()) break;
    }
    // Every counter from the hint up to k is taken; a search that began
    // above the hint says nothing about the ones below its start.
    if (start <= hint) hint = k + 1;
    return candidate;
}

void Node::addChild(Node* child) {
    const std::size_t assert_size = mChildren.size();
    if (mChildren.find(child->mName) != mChildren.end()) child->mName = freeDuplicateName(child->mName);
    mChildren.emplace(child->mName, child);
    FSDK_ASSERT(mChildren.size() == assert_size + 1);

    if (mProcessFlags & REPORT_NEXT_CHILD) {
        mProcessFlags &= ~REPORT_NEXT_CHILD;
        child->mProcessFlags |= REPORT_NEXT_CHILD;
        child->fireChanged(REPORT_NEXT_CHILD);
    } else {
        fireChanged(PROCESSED_SELF | PROCESSED_CHILDREN);
    }
}

void Node::removeChild(Node* child) {
    const std::size_t assert_size = mChildren.size();
    auto it = mChildren.find(child->mName);
    if (it != mChildren.end() && it->second == child) mChildren.erase(it);
    FSDK_ASSERT(mChildren.size() == assert_size - 1);
    // A freed counter is the first free one again.
    std::int64_t counter;
    PureValueRef requested;
    if (mDuplicateHints && splitDuplicateName(child->mName, counter, requested, getContext())) {
        auto hint = mDuplicateHints->find(requested);
        if (hint != mDuplicateHints->end() && counter >= 0 && counter < hint->second) hint->second = counter;
    }
}

void Node::cleanup() {
    fireChanged(PROCESSED_SELF | PROCESSED_CHILDREN);
    if (mValue) mValue->invalidate();
    FSDK_ASSERT(!mValue);
    // Each child's destructor takes it out of the map.
    while (!mChildren.empty()) delete mChildren.begin()->second;
}

void Node::rename(const PureValueRef& name) {
    Node* parent = mParent;
    parent->removeChild(this);
    mName = name.valid() ? name : PureValueRef(sInvalidName.get(parent->getContext()));
    parent->addChild(this);
}

std::string Node::legaliseString(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '"' || c == '\'' || c == '/') c = '_';
    }
    return result;
}

}  // namespace fsdk
