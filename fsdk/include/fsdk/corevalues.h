// The four value kinds (numbers, strings, tuples, node references) and the
// stream readers and writers of their text form.
#pragma once

#include <gmp.h>
#include <mpfr.h>

#include <boost/iterator/transform_iterator.hpp>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "fsdk/value.h"

namespace fsdk {

class Node;

// ---------------------------------------------------------------- text I/O

// Extracting skips white space, then reads the literal; the first mismatch
// (consumed) or the end of the input sets the failure flag. An empty literal
// only skips white space.
struct Expect {
    explicit Expect(std::string literal) : text(std::move(literal)) {}
    std::string text;
};
std::istream& operator>>(std::istream& is, const Expect& expect);

// Extracting skips white space and reads an ASCII letter followed by
// letters, digits and underscores into the target; the target is empty when
// no letter comes first.
struct Identifier {
    explicit Identifier(std::string& target) : text(target) {}
    std::string& text;
};
std::istream& operator>>(std::istream& is, const Identifier& identifier);

// A delimited text with backslash escapes. Writing emits the text with the
// delimiter and the backslash escaped, then the closing delimiter; reading
// starts after the opening delimiter and consumes the closing one.
class ReadWriteWithDelim {
public:
    ReadWriteWithDelim(char delim, std::string& text) : mDelim(delim), mText(&text), mTarget(&text) {}
    ReadWriteWithDelim(char delim, const std::string& text) : mDelim(delim), mText(&text), mTarget(nullptr) {}

private:
    char mDelim;
    const std::string* mText;
    std::string* mTarget;  // null when built for writing only
    friend std::istream& operator>>(std::istream& is, const ReadWriteWithDelim& rw);
    friend std::ostream& operator<<(std::ostream& os, const ReadWriteWithDelim& rw);
};
std::istream& operator>>(std::istream& is, const ReadWriteWithDelim& rw);
std::ostream& operator<<(std::ostream& os, const ReadWriteWithDelim& rw);

// ------------------------------------------------------------------- kinds

// Base of numbers and strings; adds nothing. Pure values (these and pure
// tuples) name nodes and key parameters.
class PureValue : public Value {
protected:
    using Value::Value;
    ~PureValue() override = default;
};

// A number of arbitrary precision, or one of the specials -inf, nan, +inf.
class NumberValue : public PureValue {
public:
    // Precision of numbers made from ints, doubles, 64-bit integers and text.
    static constexpr mpfr_prec_t kDefaultPrecision = 512;

    static ValueRefBase<NumberValue> get(int value, Context* ctx);
    // Infinities and not-a-number become the specials.
    static ValueRefBase<NumberValue> get(double value, Context* ctx);
    // Exact, at the integer's bit length.
    static ValueRefBase<NumberValue> get(mpz_srcptr value, Context* ctx);
    // Exactly that number, at no less than its precision.
    static ValueRefBase<NumberValue> get(mpf_srcptr value, Context* ctx);
    // value / 2^fractionBits, exactly.
    static ValueRefBase<NumberValue> fromInt64(std::int64_t value, int fractionBits, Context* ctx);
    static ValueRefBase<NumberValue> fromUInt64(std::uint64_t value, int fractionBits, Context* ctx);
    static ValueRefBase<NumberValue> fromMPZ(mpz_srcptr value, int fractionBits, Context* ctx);

    static ValueRefBase<Value> parse(Context* ctx, std::istream& is);

    bool isSpecial() const { return mSpecial; }
    bool isNegative() const;
    bool isInteger() const;
    bool isInt() const;
    // Truncated toward zero, saturated to the int range; specials give -1, 0, 1.
    int toInt() const;
    // The number times 2^scale, rounded half away from zero, saturated to
    // the 64-bit range.
    std::int64_t toInt64(int scale) const;
    // Rounded toward zero; specials give -inf, nan, +inf.
    double toDouble() const;
    // target := the number times 2^scale, rounded half away from zero.
    void toScaledMPZ(mpz_ptr target, int scale) const;
    // Returns s with the number equal to z / 2^s exactly, z stored in target
    // when given. s is the precision unless that cannot hold the number
    // exactly; with trim, z has no trailing zero bits.
    int toUpscaledMPZ(mpz_ptr target = nullptr, bool trim = false) const;
    // (integer bits, fraction bits) of the number's exact two's complement
    // form; either part may be negative.
    std::pair<int, int> getBitWidths() const;

    const ValueMetaData& getMetaData() const override;
    static const ValueMetaData sMetaData;

protected:
    // Interns the prototype (special, number). Both take the number's value
    // over and leave a minimal one in its place, which its owner still clears.
    static ValueRefBase<NumberValue> getImpl(bool special, mpfr_ptr number, Context* ctx);

    NumberValue(Context* ctx, bool special, mpfr_ptr number);
    ~NumberValue() override;

    bool deepBefore(const Value* rhs) const override;
    void print(std::ostream& os) const override;
    bool before(const Value* rhs) const override;
    std::size_t hashValue() const override;
    Value* createOnHeap() override;

private:
    bool mSpecial;
    mpfr_t mNumber;  // -1, 0, 1 for -inf, nan, +inf when special
};

// A byte string.
class StringValue : public PureValue {
public:
    static ValueRefBase<StringValue> get(const std::string& text, Context* ctx);
    static ValueRefBase<Value> parse(Context* ctx, std::istream& is);

    std::string getString() const { return mText; }

    const ValueMetaData& getMetaData() const override;
    static const ValueMetaData sMetaData;

protected:
    StringValue(Context* ctx, std::string text);
    ~StringValue() override = default;

    bool deepBefore(const Value* rhs) const override;
    void print(std::ostream& os) const override;
    bool before(const Value* rhs) const override;
    std::size_t hashValue() const override;
    Value* createOnHeap() override;

private:
    std::string mText;
};

// An ordered list of interned values. Tuples of pure elements are
// PureTupleValues.
class TupleValue : public Value {
public:
    using Elements = std::vector<ValueRefBase<Value>>;
    using const_iterator = Elements::const_iterator;

    // Empty when an element is empty; a PureTupleValue when every element is
    // pure.
    static ValueRefBase<TupleValue> get(const Elements& elements, Context* ctx);
    static ValueRefBase<TupleValue> get(const std::vector<ValueRefBase<const Value>>& elements, Context* ctx);
    static ValueRefBase<TupleValue> get(Context* ctx);
    static ValueRefBase<TupleValue> get(const ValueRefBase<Value>& a, Context* ctx);
    static ValueRefBase<TupleValue> get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b, Context* ctx);
    static ValueRefBase<TupleValue> get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                        const ValueRefBase<Value>& c, Context* ctx);
    static ValueRefBase<TupleValue> get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                        const ValueRefBase<Value>& c, const ValueRefBase<Value>& d, Context* ctx);
    static ValueRefBase<TupleValue> get(const ValueRefBase<Value>& a, const ValueRefBase<Value>& b,
                                        const ValueRefBase<Value>& c, const ValueRefBase<Value>& d,
                                        const ValueRefBase<Value>& e, Context* ctx);

    static ValueRefBase<Value> parse(Context* ctx, std::istream& is);

    std::size_t size() const { return mElements.size(); }
    // Throws std::out_of_range beyond the end.
    ValueRefBase<Value> at(std::size_t i) const { return mElements.at(i); }
    ValueRefBase<Value> maybeAt(std::size_t i) const {
        return i < mElements.size() ? mElements[i] : ValueRefBase<Value>();
    }
    const_iterator begin() const { return mElements.begin(); }
    const_iterator end() const { return mElements.end(); }

    // Every element resolved; empty when one fails. A value that stands in
    // several places (tuples share their interned elements) is resolved
    // once, so the cost follows the distinct values, not the expansion.
    ValueRefBase<Value> resolve(Design* design) override;

    const ValueMetaData& getMetaData() const override;
    static const ValueMetaData sMetaData;

protected:
    TupleValue(Context* ctx, Elements elements);
    ~TupleValue() override = default;

    bool deepBefore(const Value* rhs) const override;
    void print(std::ostream& os) const override;
    bool before(const Value* rhs) const override;
    std::size_t hashValue() const override;
    Value* createOnHeap() override;

    // Interns a prototype of the given kind; empty without a Context.
    template <class Kind>
    static ValueRefBase<TupleValue> intern(Elements elements, Context* ctx);

    Elements mElements;

private:
    // Values resolved so far in one resolve call, by the value resolved.
    struct ResolvedValues;
    ValueRefBase<Value> resolveShared(Design* design, ResolvedValues& done);
};

// Turns an element of a pure tuple into a PureValueRef; no purity check,
// since a pure tuple's elements are pure.
struct unsafe_to_pure_fn {
    PureValueRef operator()(const ValueRefBase<Value>& element) const {
        return PureValueRef::unchecked(element.get_ptr());
    }
};

// A tuple whose elements are all pure (or empty, when built directly).
class PureTupleValue : public TupleValue {
public:
    using Elements = std::vector<PureValueRef>;
    using const_iterator = boost::transform_iterator<unsafe_to_pure_fn, TupleValue::const_iterator>;

    // Builds a pure tuple of the list unchanged, empty elements included.
    static ValueRefBase<PureTupleValue> get(const Elements& elements, Context* ctx);
    static ValueRefBase<PureTupleValue> get(Context* ctx);
    static ValueRefBase<PureTupleValue> get(const PureValueRef& a, Context* ctx);
    static ValueRefBase<PureTupleValue> get(const PureValueRef& a, const PureValueRef& b, Context* ctx);
    static ValueRefBase<PureTupleValue> get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                            Context* ctx);
    static ValueRefBase<PureTupleValue> get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                            const PureValueRef& d, Context* ctx);
    static ValueRefBase<PureTupleValue> get(const PureValueRef& a, const PureValueRef& b, const PureValueRef& c,
                                            const PureValueRef& d, const PureValueRef& e, Context* ctx);

    PureValueRef at(std::size_t i) const { return PureValueRef::unchecked(TupleValue::at(i).get_ptr()); }
    PureValueRef maybeAt(std::size_t i) const { return PureValueRef::unchecked(TupleValue::maybeAt(i).get_ptr()); }
    const_iterator begin() const { return const_iterator(TupleValue::begin(), unsafe_to_pure_fn()); }
    const_iterator end() const { return const_iterator(TupleValue::end(), unsafe_to_pure_fn()); }

protected:
    using TupleValue::TupleValue;
    ~PureTupleValue() override = default;
    Value* createOnHeap() override;
    friend class TupleValue;
};

// A reference to a node (design, model, block or wire). The bound form is
// made from the node: it has no Context, is never interned and is cached on
// the node, so a node has one at a time. The path form is made from text:
// "/" and the text form of each name below the design (the design itself
// has the empty path); it is interned and `resolve` binds it.
class NodeValue : public Value {
public:
    // The node's bound reference (asserts the node exists).
    static ValueRefBase<NodeValue> get(Node* node);
    static ValueRefBase<const NodeValue> get(const Node* node);
    static ValueRefBase<NodeValue> get(const std::string& path, Context* ctx);
    static ValueRefBase<Value> parse(Context* ctx, std::istream& is);

    // The node of the bound form; null for the path form.
    Node* getNode() const { return mNode; }
    std::string getPath() const;
    // The node is going away: keep its path, forget the node. The value then
    // behaves as a path form without a Context.
    void invalidate();
    // The bound form returns itself; the path form the bound reference of
    // the node its path names in the design, or empty.
    ValueRefBase<Value> resolve(Design* design) override;

    const ValueMetaData& getMetaData() const override;
    static const ValueMetaData sMetaData;

protected:
    NodeValue(Context* ctx, std::string path);
    explicit NodeValue(Node* node);
    ~NodeValue() override;

    bool deepBefore(const Value* rhs) const override;
    void print(std::ostream& os) const override;
    bool before(const Value* rhs) const override;
    std::size_t hashValue() const override;
    Value* createOnHeap() override;

private:
    // Follows the path text from the design, one name per segment.
    static ValueRefBase<Value> walkPath(std::istream& is, Design* design);
    Node* mNode;
    std::string mPath;
};

}  // namespace fsdk
