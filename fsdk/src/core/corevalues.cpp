// Strings, tuples and node references, and the stream readers and writers
// of the value text form. Numbers are in numbervalue.cpp.
#include "fsdk/corevalues.h"

#include <functional>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <typeinfo>
#include <unordered_map>

#include "fsdk/context.h"
#include "fsdk/design.h"
#include "parselimits.h"
#include "textinput.h"
#include "valueorder.h"

namespace fsdk {

namespace {

// Held as int and compared before any narrowing to char: where char is signed, byte 255 narrows to
// -1, the usual value of eof, and the two could no longer be told apart.
constexpr int kEof = std::char_traits<char>::eof();

// Explicit ranges keep the answer independent of the locale, unlike std::isalpha. kEof lies in
// none of them, so the loop that reads an Identifier stops at the end of input without a test of
// its own.
bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }

// A string prints bare when it reads back as an identifier.
bool isIdentifier(const std::string& text) {
    // An empty text has to be quoted: printed bare, it would leave nothing for
    // StringValue::parse() to read.
    if (text.empty() || !isAsciiLetter(static_cast<unsigned char>(text[0]))) return false;
    for (char ch : text) {
        const int c = static_cast<unsigned char>(ch);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '_') return false;
    }
    return true;
}

// Reports a failure twice: failbit for whoever reads on from the stream, an invalid reference for
// whoever looks at the value.
ValueRefBase<Value> failParse(std::istream& is) {
    is.setstate(std::ios::failbit);
    return {};
}

}  // namespace

// ---------------------------------------------------------------- text I/O

std::istream& operator>>(std::istream& is, const Expect& expect) {
    internal::skipSpace(is);
    internal::CharInput in(is);
    for (char want : expect.text) {
        const int c = in.get();
        // The character is taken before it is compared, so a mismatch uses it up along with those
        // that matched. A caller cannot try another Expect at the same place.
        if (c == kEof || static_cast<char>(c) != want) {
            is.setstate(std::ios::failbit);
            break;
        }
    }
    return is;
}

std::istream& operator>>(std::istream& is, const Identifier& identifier) {
    identifier.text.clear();
    internal::skipSpace(is);
    internal::CharInput in(is);
    int c = in.peek();
    // Finding no letter sets no failbit: the text just stays empty, which tells
    // StringValue::parse() to try the quoted form.
    if (!isAsciiLetter(c)) return is;
    do {
        identifier.text.push_back(static_cast<char>(in.get()));
        c = in.peek();
    } while (isAsciiLetter(c) || isAsciiDigit(c) || c == '_');
    // Peeking past an identifier that ends the input sets eofbit, although the identifier is
    // whole. Clearing it lets the next read find the end for itself, as walkPath() expects.
    if (is.eof()) is.clear();
    return is;
}

// Reads up to the closing delimiter and consumes it; the opening one is for the caller to read.
// With a quote as delimiter, the input a\"b" yields a"b.
std::istream& operator>>(std::istream& is, const ReadWriteWithDelim& rw) {
    FSDK_ASSERT(rw.mTarget);
    std::string text;
    internal::CharInput in(is);
    for (;;) {
        int c = in.get();
        if (c == kEof) break;
        if (c == '\\') {
            c = in.get();
            // A backslash may stand only before the delimiter or another backslash. Other pairs,
            // such as \n, fail instead of being kept as they are.
            if (c == kEof || (static_cast<char>(c) != rw.mDelim && c != '\\')) break;
            text.push_back(static_cast<char>(c));
        } else if (static_cast<char>(c) == rw.mDelim) {
            // The target changes only here, so a failed read leaves it as it was.
            if (rw.mTarget) rw.mTarget->swap(text);
            return is;
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    is.setstate(std::ios::failbit);
    return is;
}

// Writes the closing delimiter but not the opening one. With ] as delimiter, the text a]b comes
// out as a\]b] and reads back unchanged.
std::ostream& operator<<(std::ostream& os, const ReadWriteWithDelim& rw) {
    for (char c : *rw.mText) {
        if (c == rw.mDelim || c == '\\') os.put('\\');
        os.put(c);
    }
    return os.put(rw.mDelim);
}

// ------------------------------------------------------------------ string

namespace {
// The quote and the letters isAsciiLetter() accepts: the same beginnings that StringValue::parse()
// reads, so a change to one belongs in the other.
const char* const kStringTokens[] = {"\"", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                     "n",  "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "A",
                                     "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
                                     "P",  "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const char* const kTupleTokens[] = {"("};
const char* const kNodeTokens[] = {"["};
}  // namespace

const ValueMetaData StringValue::sMetaData = {kStringTokens, sizeof(kStringTokens) / sizeof(kStringTokens[0])};
const ValueMetaData TupleValue::sMetaData = {kTupleTokens, 1};
const ValueMetaData NodeValue::sMetaData = {kNodeTokens, 1};

StringValue::StringValue(Context* ctx, std::string text) : PureValue(ctx), mText(std::move(text)) {}

// Looks the text up through a prototype on the stack. Equal texts in one context share one
// instance, which is what lets tuples compare their elements by address.
ValueRefBase<StringValue> StringValue::get(const std::string& text, Context* ctx) {
    if (!FSDK_ASSERT(ctx)) return {};
    StringValue prototype(ctx, text);
    return ValueRefBase<StringValue>(
        FromPtr<StringValue>(static_cast<StringValue*>(ctx->internValue(prototype).get_ptr())));
}

ValueRefBase<Value> StringValue::parse(Context* ctx, std::istream& is) {
    std::string text;
    is >> Identifier(text);
    // The identifier reader leaves the text empty unless a letter comes first, so empty means that
    // a quoted form is due. The quoted empty string also passes through here and gives a valid
    // value.
    if (text.empty()) {
        is >> Expect("\"");
        if (!is) return {};
        is >> ReadWriteWithDelim('"', text);
        if (!is) return {};
    }
    return StringValue::get(text, ctx);
}

const ValueMetaData& StringValue::getMetaData() const { return sMetaData; }

bool StringValue::before(const Value* rhs) const {
    FSDK_ASSERT(typeid(StringValue) == typeid(*rhs));
    // std::string compares by char_traits<char>, which orders as unsigned bytes.
    return mText < static_cast<const StringValue*>(rhs)->mText;
}

std::size_t StringValue::hashValue() const { return std::hash<std::string>()(mText); }

// The plain order already goes by content and involves no addresses, so the deep order can be the
// same.
bool StringValue::deepBefore(const Value* rhs) const { return before(rhs); }

void StringValue::print(std::ostream& os) const {
    if (isIdentifier(mText))
        os << mText;
    else
        os << '"' << ReadWriteWithDelim('"', mText);
}

// Moves the text out of the prototype, which must not be compared or hashed after this. The tuple
// and node versions do the same with their contents.
Value* StringValue::createOnHeap() { return new StringValue(mContext, std::move(mText)); }

// ------------------------------------------------------------------- tuple

TupleValue::TupleValue(Context* ctx, Elements elements) : Value(ctx), mElements(std::move(elements)) {
    FSDK_ASSERT(mContext);
}

// Kind fixes the dynamic type of the prototype and, through its createOnHeap(), that of the shared
// copy.
template <class Kind>
ValueRefBase<TupleValue> TupleValue::intern(Elements elements, Context* ctx) {
    Kind prototype(ctx, std::move(elements));
    if (!ctx) return {};
    return ValueRefBase<TupleValue>(
        FromPtr<TupleValue>(static_cast<TupleValue*>(ctx->internValue(prototype).get_ptr())));
}

ValueRefBase<TupleValue> TupleValue::get(const Elements& elements, Context* ctx) {
    // Stays true for an empty list, so () is interned as a PureTupleValue here just as it is by
    // PureTupleValue::get().
    bool pure = true;
    for (const ValueRefBase<Value>& element : elements) {
        if (!element.valid()) return {};
        pure = pure && internal::isPure(element.get_ptr());
    }
    return pure ? intern<PureTupleValue>(elements, ctx) : intern<TupleValue>(elements, ctx);
}

ValueRefBase<TupleValue> TupleValue::get(const std::vector<ValueRefBase<const Value>>& elements, Context* ctx) {
    Elements list;
    list.reserve(elements.size());
    // The stored elements are non-const references, hence the cast. The list then goes through the
    // main get(), which checks validity and picks the kind.
    for (const ValueRefBase<const Value>& element : elements)
        list.emplace_back(FromPtr<Value>(const_cast<Value*>(element.get_ptr())));
    return get(list, ctx);
}

ValueRefBase<TupleValue> TupleValue::get(Context* ctx) { return get(Elements(), ctx); }
ValueRefBase<TupleValue> TupleValue::get(const ValueRefBase<Value>& a, Context* ctx) { return get(Elements{a}, ctx); }
ValueRefBase<TupleValue> TupleValue::get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b, Context* ctx) {
    return get(Elements{a, b}, ctx);
}
ValueRefBase<TupleValue> TupleValue::get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                         const ValueRefBase<Value>& c, Context* ctx) {
    return get(Elements{a, b, c}, ctx);
}
ValueRefBase<TupleValue> TupleValue::get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                         const ValueRefBase<Value>& c, const ValueRefBase<Value>& d, Context* ctx) {
    return get(Elements{a, b, c, d}, ctx);
}
ValueRefBase<TupleValue> TupleValue::get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                         const ValueRefBase<Value>& c, const ValueRefBase<Value>& d,
                                         const ValueRefBase<Value>& e, Context* ctx) {
    return get(Elements{a, b, c, d, e}, ctx);
}

// Reads elements up to the closing parenthesis, where ^n after an element repeats it. In (a b ^3)
// the count 3 adds two copies to the b already there, giving a b b b.
ValueRefBase<Value> TupleValue::parse(Context* ctx, std::istream& is) {
    is >> Expect("(");
    if (!is) return {};
    Elements elements;
    // Budget the previous element took: itself and its own expansion.
    std::size_t previousSize = 0;
    internal::CharInput in(is);
    for (;;) {
        internal::skipSpace(is);
        const int c = in.get();
        if (c == kEof) return failParse(is);
        if (c == ')') break;
        if (c == '^') {
            // The previous element stands n times in all.
            int n = 0;
            is >> n;
            // A count too large for int fails in the extraction above. ^1 is allowed and adds
            // nothing, ^0 is refused, and a ^ right after the opening parenthesis has nothing to
            // repeat.
            if (!is || n < 1 || elements.empty()) return failParse(is);
            const std::size_t copies = static_cast<std::size_t>(n) - 1;
            // The copies are charged before they are inserted, so a huge count is turned down
            // without first claiming the memory. previousSize is left alone, so (a ^2 ^3) works
            // and holds 2 + 2 = 4 elements.
            if (!internal::takeParsedElements(copies, previousSize)) return failParse(is);
            const ValueRefBase<Value> previous = elements.back();
            elements.insert(elements.end(), copies, previous);
            continue;
        }
        // The character was read just to tell an element from ) and ^, and Value::parse() needs to
        // see the element from its beginning.
        is.putback(static_cast<char>(c));
        const std::size_t leftBefore = internal::parsedElementsLeft();
        ValueRefBase<Value> element = Value::parse(is, ctx);
        if (!element.valid()) return failParse(is);
        if (!internal::takeParsedElements(1)) return failParse(is);
        // Nested elements were charged inside Value::parse(), so the difference includes them. For
        // the element (a b) it is 3: one for a, one for b and one for the pair.
        previousSize = leftBefore - internal::parsedElementsLeft();
        elements.push_back(std::move(element));
    }
    ValueRefBase<TupleValue> tuple = get(elements, ctx);
    if (!tuple.valid()) return failParse(is);
    return tuple;
}

const ValueMetaData& TupleValue::getMetaData() const { return sMetaData; }

// A quick order for lookup: shorter tuples first, then the first differing element by address. It
// can change from run to run, so output that must be stable needs deepBefore(). Pure and plain
// tuples both get here, hence the two types in the check.
bool TupleValue::before(const Value* rhs) const {
    FSDK_ASSERT(typeid(TupleValue) == typeid(*rhs) || typeid(PureTupleValue) == typeid(*rhs));
    const Elements& other = static_cast<const TupleValue*>(rhs)->mElements;
    if (mElements.size() != other.size()) return mElements.size() < other.size();
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        const Value* a = mElements[i].get_ptr();
        const Value* b = other[i].get_ptr();
        // std::less orders pointers to unrelated objects consistently; the built-in < does not
        // promise that.
        if (a != b) return std::less<const Value*>()(a, b);
    }
    return false;
}

std::size_t TupleValue::hashValue() const {
    // The order compares the sizes, then the interned elements by address.
    std::size_t h = mElements.size();
    // Multiplying before the exclusive or makes the position count, so (a b) and (b a) normally
    // hash apart. Overflow just wraps, the type being unsigned.
    for (const ValueRefBase<Value>& element : mElements)
        h = h * 1000003u ^ std::hash<const Value*>()(element.get_ptr());
    return h;
}

// Orders by content, element by element, with the size as the last resort. (a b) comes before (b)
// here because a precedes b, while before() puts (b) first for being shorter.
bool TupleValue::deepBefore(const Value* rhs) const {
    FSDK_ASSERT(typeid(TupleValue) == typeid(*rhs) || typeid(PureTupleValue) == typeid(*rhs));
    const Elements& other = static_cast<const TupleValue*>(rhs)->mElements;
    const std::size_t common = std::min(mElements.size(), other.size());
    for (std::size_t i = 0; i < common; ++i) {
        const Value* a = mElements[i].get_ptr();
        const Value* b = other[i].get_ptr();
        if (a == b) continue;
        return DeepValueCmp()(a, b);
    }
    return mElements.size() < other.size();
}

void TupleValue::print(std::ostream& os) const {
    os << '(';
    const char* separator = "";
    for (std::size_t i = 0; i < mElements.size();) {
        const Value* element = mElements[i].get_ptr();
        // Neighbours form a run when they are the same object, so the test costs no comparison of
        // contents.
        std::size_t run = 1;
        while (i + run < mElements.size() && mElements[i + run].get_ptr() == element) ++run;
        // Four or more equal neighbours are written once with a count: five a's print as (a ^5),
        // three as (a a a). The count is the whole run, matching what parse() takes ^n to mean.
        const std::size_t written = run >= 4 ? 1 : run;
        for (std::size_t k = 0; k < written; ++k) {
            os << separator;
            separator = " ";
            if (element)
                os << *element;
            else
                os << "*INVALID*";
        }
        if (run >= 4) os << " ^" << run;
        i += run;
    }
    os << ')';
}

Value* TupleValue::createOnHeap() { return new TupleValue(mContext, std::move(mElements)); }

// Results of one resolution, keyed by the address of the unresolved value. The keys are plain
// pointers, kept alive by the tuple being resolved, so the table must not outlive that call.
struct TupleValue::ResolvedValues {
    std::unordered_map<const Value*, ValueRefBase<Value>> byValue;
};

ValueRefBase<Value> TupleValue::resolve(Design* design) {
    ResolvedValues done;
    return resolveShared(design, done);
}

// Resolves each distinct element once, however often it occurs in this tuple or in those nested in
// it. Without the shared table, tuples that repeat their elements at several levels would be
// walked again for each occurrence.
ValueRefBase<Value> TupleValue::resolveShared(Design* design, ResolvedValues& done) {
    Elements resolved;
    resolved.reserve(mElements.size());
    for (const ValueRefBase<Value>& element : mElements) {
        if (!element.valid()) return {};
        Value* value = element.get_ptr();
        // This reference has to survive the recursion below, which adds entries to the same table.
        // It does, because rehashing an unordered_map does not move its elements; a container that
        // moves them would break this.
        ValueRefBase<Value>& r = done.byValue[value];
        if (!r.valid()) {
            // A nested tuple must go through resolveShared(), as its resolve() would start over
            // with an empty table.
            TupleValue* tuple = dynamic_cast<TupleValue*>(value);
            r = tuple ? tuple->resolveShared(design, done) : value->resolve(design);
        }
        // A failure ends the whole resolution, so it is never looked up again.
        if (!r.valid()) return {};
        resolved.push_back(r);
    }
    FSDK_ASSERT(mContext);
    // Purity is judged afresh on the resolved elements, so the result may be of another kind than
    // this tuple.
    return get(resolved, mContext);
}

// Needed beside the inherited version, which would put a plain TupleValue on the heap.
Value* PureTupleValue::createOnHeap() { return new PureTupleValue(mContext, std::move(mElements)); }

// The element type already promises purity, so no scan is made. The downcast relies on
// TupleValue::get() choosing the pure kind for the same contents, so that they are not interned as
// a plain tuple.
ValueRefBase<PureTupleValue> PureTupleValue::get(const Elements& elements, Context* ctx) {
    TupleValue::Elements list(elements.begin(), elements.end());
    return ValueRefBase<PureTupleValue>(
        FromPtr<PureTupleValue>(static_cast<PureTupleValue*>(intern<PureTupleValue>(std::move(list), ctx).get_ptr())));
}

ValueRefBase<PureTupleValue> PureTupleValue::get(Context* ctx) { return get(Elements(), ctx); }
ValueRefBase<PureTupleValue> PureTupleValue::get(const PureValueRef& a, Context* ctx) { return get(Elements{a}, ctx); }
ValueRefBase<PureTupleValue> PureTupleValue::get(const PureValueRef& a, const PureValueRef& b, Context* ctx) {
    return get(Elements{a, b}, ctx);
}
ValueRefBase<PureTupleValue> PureTupleValue::get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                                 Context* ctx) {
    return get(Elements{a, b, c}, ctx);
}
ValueRefBase<PureTupleValue> PureTupleValue::get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                                 const PureValueRef& d, Context* ctx) {
    return get(Elements{a, b, c, d}, ctx);
}
ValueRefBase<PureTupleValue> PureTupleValue::get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                                 const PureValueRef& d, const PureValueRef& e, Context* ctx) {
    return get(Elements{a, b, c, d, e}, ctx);
}

// -------------------------------------------------------------------- node

NodeValue::NodeValue(Context* ctx, std::string path) : Value(ctx), mNode(nullptr), mPath(std::move(path)) {
    FSDK_ASSERT(mContext);
}

// A NodeValue has two forms. This one is bound to a live node, has no context and is not interned;
// the node points back to it instead. The other holds a path and a context, is interned, and has a
// null mNode.
NodeValue::NodeValue(Node* node) : Value(nullptr), mNode(node) {
    FSDK_ASSERT(mNode);
    FSDK_ASSERT(!mNode->mValue);
    mNode->mValue = this;
}

// Without this the node would keep a dangling pointer, which get() would hand out as its value.
NodeValue::~NodeValue() {
    if (mNode) mNode->mValue = nullptr;
}

ValueRefBase<NodeValue> NodeValue::get(Node* node) {
    if (!FSDK_ASSERT(node)) return {};
    // One bound value per node: an existing one is reused, so references to the same node share
    // one address.
    NodeValue* bound = node->mValue ? node->mValue : new NodeValue(node);
    return ValueRefBase<NodeValue>(FromPtr<NodeValue>(bound));
}

ValueRefBase<const NodeValue> NodeValue::get(const Node* node) { return get(const_cast<Node*>(node)); }

// The path is stored as text and not examined. Whether it leads anywhere shows only in resolve().
ValueRefBase<NodeValue> NodeValue::get(const std::string& path, Context* ctx) {
    NodeValue prototype(ctx, path);
    if (!ctx) return {};
    return ValueRefBase<NodeValue>(FromPtr<NodeValue>(static_cast<NodeValue*>(ctx->internValue(prototype).get_ptr())));
}

ValueRefBase<Value> NodeValue::parse(Context* ctx, std::istream& is) {
    is >> Expect("[");
    if (!is) return {};
    std::string path;
    is >> ReadWriteWithDelim(']', path);
    if (!is) return {};
    return get(path, ctx);
}

std::string NodeValue::getPath() const {
    if (!mNode) return mPath;
    std::vector<const Node*> chain;
    // The root has no parent and is left out: for a wire w in block b of model m the chain is w,
    // b, m, and reversed it gives /m/b/w. The root's own path is empty.
    for (const Node* node = mNode; node->getParent(); node = node->getParent()) chain.push_back(node);
    std::ostringstream path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path << '/' << *(*it)->getName().get_ptr();
    return path.str();
}

void NodeValue::invalidate() {
    if (!mNode) return;
    // The path must be saved while mNode is still set, since getPath() climbs from it. Afterwards
    // the value acts as a path, and the node is free to be bound to a new one.
    mPath = getPath();
    mNode->mValue = nullptr;
    mNode = nullptr;
}

ValueRefBase<Value> NodeValue::resolve(Design* design) {
    // A bound value is its own answer, whichever design is passed in.
    if (mNode) return ValueRefBase<Value>(FromPtr<Value>(this));
    if (!design) return {};
    // One stream per thread reads the paths: making a stream costs more than
    // reading a path. A resolution within a resolution (from a kind's parse)
    // makes its own.
    thread_local std::istringstream tPath;
    thread_local bool tPathInUse = false;
    if (tPathInUse) {
        std::istringstream nested(mPath);
        return walkPath(nested, design);
    }
    // Releases the stream on each way out of the walk, exceptions included. A flag left set would
    // send later calls on this thread down the nested branch.
    struct Claim {
        Claim() { tPathInUse = true; }
        ~Claim() { tPathInUse = false; }
    } claim;
    // As a new stream would: in the global locale of now.
    const std::locale global;
    if (tPath.getloc() != global) tPath.imbue(global);
    tPath.str(mPath);
    // The previous walk left eofbit or failbit behind, and str() does not reset them; without this
    // the first read would fail.
    tPath.clear();
    return walkPath(tPath, design);
}

// Descends one child for each /name. For /m/b it goes from the design to m, then to b, and the
// next Expect meets the end of the text.
ValueRefBase<Value> NodeValue::walkPath(std::istream& is, Design* design) {
    Node* current = design;
    for (;;) {
        is >> Expect("/");
        // Must come before the test for failure, because running out of text sets failbit too. An
        // empty path ends here at once and gives the design itself.
        if (is.eof()) return current->value();
        if (!is) return {};
        const PureValueRef name(Value::parse(is, current->getContext()));
        if (!name.valid()) return {};
        current = current->getChild(name);
        if (!current) return {};
    }
}

const ValueMetaData& NodeValue::getMetaData() const { return sMetaData; }

bool NodeValue::before(const Value* rhs) const {
    FSDK_ASSERT(mContext);
    FSDK_ASSERT(!mNode);
    FSDK_ASSERT(typeid(NodeValue) == typeid(*rhs));
    // Text is compared, not the node meant: [/m] and [ /m] are two values, though both lead to the
    // same node.
    return mPath < static_cast<const NodeValue*>(rhs)->mPath;
}

std::size_t NodeValue::hashValue() const { return std::hash<std::string>()(mPath); }

bool NodeValue::deepBefore(const Value* rhs) const { return before(rhs); }

void NodeValue::print(std::ostream& os) const {
    const std::string path = getPath();
    os << '[' << ReadWriteWithDelim(']', path);
}

Value* NodeValue::createOnHeap() { return new NodeValue(mContext, std::move(mPath)); }

}  // namespace fsdk
