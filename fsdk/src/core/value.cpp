/*
 * Parses values from text and ranks them for ordering and interning. Value::parse finds the kind
 * by walking a character trie that registerValue fills, so a kind must be registered before it can
 * be parsed, and then hands the stream to that kind's function. A state per thread bounds depth
 * and elements across nested parse calls, and a SharedParseBudget spreads one element bound over
 * several parses. Both orders go by kind rank first and by the kind's own comparison within a
 * rank.
 */
#include "fsdk/value.h"

#include <algorithm>
#include <istream>
#include <map>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "contextimpl.h"
#include "fsdk/corevalues.h"
#include "parselimits.h"
#include "textinput.h"
#include "valueorder.h"

namespace fsdk {

namespace {

// The dispatcher: a character trie of the kinds' tokens.
struct TrieNode {
    internal::ParseFunction parse = nullptr;
    std::map<char, std::unique_ptr<TrieNode>> children;
};

// Made at the first call, so kinds can register during static initialization in whatever order the
// files come.
TrieNode& parserTable() {
    static TrieNode root;
    return root;
}

// Depth and element budget of the parse running on this thread, and the
// budget it shares with other parses while a SharedParseBudget lives.
struct ParseState {
    int depth = 0;
    std::size_t elementsLeft = 0;
    std::size_t startedWith = 0;
    std::size_t* shared = nullptr;
};
thread_local ParseState tParse;

class ParseScope {
public:
    ParseScope() {
        // The outermost parse alone sets the budget; nested calls draw on what is left of it.
        if (tParse.depth == 0) {
            tParse.elementsLeft = internal::kMaxParsedElements;
            if (tParse.shared) tParse.elementsLeft = std::min(tParse.elementsLeft, *tParse.shared);
            tParse.startedWith = tParse.elementsLeft;
        }
        ++tParse.depth;
    }
    ~ParseScope() {
        // Charges what the whole parse used, failed or not: started with 100 and ending with 70,
        // it takes 30 from the shared budget.
        if (--tParse.depth == 0 && tParse.shared) *tParse.shared -= tParse.startedWith - tParse.elementsLeft;
    }
    bool tooDeep() const { return tParse.depth > internal::kMaxParseDepth; }
};

}  // namespace

namespace internal {

int rankOfKind(const Value& value) {
    // The order of this list must match KindRanks, since the index found is the rank.
    static const std::type_info* const kinds[kOtherKinds] = {
        &typeid(NodeValue), &typeid(NumberValue), &typeid(PureTupleValue), &typeid(StringValue), &typeid(TupleValue)};
    const std::type_info& kind = typeid(value);
    // The kit's kinds match their own records by address. Comparing records
    // compares names, which the intern table would do at every step.
    for (int rank = 0; rank < kOtherKinds; ++rank)
        if (&kind == kinds[rank]) return rank;
    for (int rank = 0; rank < kOtherKinds; ++rank)
        if (kind == *kinds[rank]) return rank;
    return kOtherKinds;
}

int kindRank(const Value& value) { return value.mKindRank >= 0 ? value.mKindRank : rankOfKind(value); }

bool oneKind(int rank, const Value& a, const Value& b) { return rank < kOtherKinds || typeid(a) == typeid(b); }

bool ShallowValueLess::operator()(const Value* a, const Value* b) const {
    const int ra = kindRank(*a);
    const int rb = kindRank(*b);
    if (ra != rb) return ra < rb;
    return oneKind(ra, *a, *b) && a->before(b);
}

bool isPure(const Value* value) {
    // The kit's own kinds by their rank; casting costs a search of the
    // class hierarchy, at every key and name a design sets.
    if (!value) return false;
    switch (kindRank(*value)) {
        case kNumberRank:
        case kPureTupleRank:
        case kStringRank:
            return true;
        case kOtherKinds:
            return dynamic_cast<const PureValue*>(value) || dynamic_cast<const PureTupleValue*>(value);
        default:
            return false;
    }
}

bool takeParsedElements(std::size_t copies, std::size_t each) {
    // Divides so that the product cannot overflow. With 10 left and 3 each, 10 / 3 allows 3 copies
    // and leaves 1; a request for 4 is refused and takes nothing.
    if (each != 0 && copies > tParse.elementsLeft / each) return false;
    tParse.elementsLeft -= copies * each;
    return true;
}

std::size_t parsedElementsLeft() { return tParse.elementsLeft; }

// Budgets nest: the newer one replaces the outer until it is destroyed, and what is parsed
// meanwhile is not charged to the outer one.
SharedParseBudget::SharedParseBudget(std::size_t total) : mLeft(total), mOuter(tParse.shared) {
    tParse.shared = &mLeft;
}

SharedParseBudget::~SharedParseBudget() { tParse.shared = mOuter; }

void registerValue(const ValueMetaData& metaData, ParseFunction parse) {
    for (std::size_t i = 0; i < metaData.count; ++i) {
        TrieNode* node = &parserTable();
        for (const char* c = metaData.tokens[i]; *c; ++c) {
            std::unique_ptr<TrieNode>& child = node->children[*c];
            if (!child) child.reset(new TrieNode);
            node = child.get();
        }
        // An empty token is passed over, so the root has no parse function and a match takes at
        // least one character.
        if (node != &parserTable()) node->parse = parse;
    }
}

ValueRefBase<Value> parseValueReturnInvalid(Context*, std::istream& is) {
    is.setstate(std::ios::failbit);
    return {};
}

}  // namespace internal

ValueRefBase<Value> Value::resolve(Design*) { return ValueRefBase<Value>(FromPtr<Value>(this)); }

// Puts a kind without a hash of its own into one bucket, where equality decides. An override must
// give equal hashes to values that the shallow order leaves unordered.
std::size_t Value::hashValue() const { return 0; }

std::string Value::toString() const {
    std::ostringstream os;
    print(os);
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Value& value) {
    value.print(os);
    return os;
}

ValueRefBase<Value> Value::parse(std::istream& is, Context* ctx) {
    ParseScope scope;
    if (scope.tooDeep()) {
        is.setstate(std::ios::failbit);
        return {};
    }
    is >> Expect("");

    // Descend while the trie has a child for the next character; the longest
    // token with a parse function wins. Everything read goes back.
    const TrieNode* node = &parserTable();
    internal::ParseFunction found = nullptr;
    std::string read;
    internal::CharInput in(is);
    for (;;) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        read.push_back(static_cast<char>(c));
        auto it = node->children.find(static_cast<char>(c));
        if (it == node->children.end()) break;
        node = it->second.get();
        // With tokens "a" and "abc" and the text "abd", found is set at a, stays at b, and the
        // loop breaks at d: the function for "a" runs, with the stream back at its first
        // character.
        if (node->parse) found = node->parse;
    }
    // Reading up to the end leaves state bits that would make the stream fail the check below.
    if (is.eof()) is.clear();
    for (auto c = read.rbegin(); c != read.rend(); ++c) is.putback(*c);
    if (!found) is.setstate(std::ios::failbit);
    if (!is.good()) return {};
    return found(ctx, is);
}

// Text after the first value is ignored here.
ValueRefBase<Value> Value::parse(const std::string& text, Context* ctx) {
    std::istringstream is(text);
    return parse(is, ctx);
}

void Value::release() const {
    // The context is told first, while the value is still whole.
    if (mContext) internal::ContextImpl::of(*mContext).releaseValue(this);
    delete this;
}

bool DeepValueCmp::operator()(const Value* a, const Value* b) const {
    if (a == b) return false;
    // Null sorts before every value.
    if (!a) return true;
    if (!b) return false;
    const int ra = internal::kindRank(*a);
    const int rb = internal::kindRank(*b);
    if (ra != rb) return ra < rb;
    return internal::oneKind(ra, *a, *b) && a->deepBefore(b);
}

// A value that is not pure becomes null, so callers have to test the reference with valid().
Value* PureValueRef::checkValue(Value* value) { return internal::isPure(value) ? value : nullptr; }

}  // namespace fsdk
