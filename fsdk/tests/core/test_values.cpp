// Counted references, interning, the two orders, purity and casts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include <testsupport/kitchecks.h>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "fsdk/design.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;

// Text of a Context's report when it is destroyed.
template <class F>
std::string reportOfContextAfter(F&& f) {
    // Capturing has to start before the context exists and end after the inner scope closes,
    // because the report is written during the context's destruction. Locals of f are released by
    // then, so only references stored outside f can appear in the text.
    testing::internal::CaptureStderr();
    {
        ContextMgr scope;
        f(scope.context());
    }
    return testing::internal::GetCapturedStderr();
}

TEST(Interning, EqualContentsGiveOneObjectPerContext) {
    ContextMgr scope;
    Context* ctx = scope.context();
    EXPECT_EQ(StringValue::get("abc", ctx).get_ptr(), StringValue::get("abc", ctx).get_ptr());
    EXPECT_NE(StringValue::get("abc", ctx).get_ptr(), StringValue::get("abd", ctx).get_ptr());
    // The integer and the floating-point overload must meet in one object when the values are
    // equal.
    EXPECT_EQ(NumberValue::get(5, ctx).get_ptr(), NumberValue::get(5.0, ctx).get_ptr());

    auto t1 = TupleValue::get(StringValue::get("a", ctx), NumberValue::get(1, ctx), ctx);
    auto t2 = TupleValue::get(StringValue::get("a", ctx), NumberValue::get(1, ctx), ctx);
    EXPECT_EQ(t1.get_ptr(), t2.get_ptr());
    EXPECT_EQ(NodeValue::get("/top/b", ctx).get_ptr(), NodeValue::get("/top/b", ctx).get_ptr());
    // The two zeros differ in their bits but compare equal, so they must share one object as well.
    EXPECT_EQ(NumberValue::get(0.0, ctx).get_ptr(), NumberValue::get(-0.0, ctx).get_ptr());

    // Many values, each its own object, each found again.
    std::vector<ValueRefBase<Value>> held;
    // Each round appends a number, a string and a tuple of the two, so round i fills the places
    // 3i, 3i+1 and 3i+2. Holding them matters: a released value leaves the table, and a later get
    // would make a new object, so comparing pointers would prove nothing.
    for (int i = 0; i < 3000; ++i) {
        held.push_back(NumberValue::get(i, ctx));
        held.push_back(StringValue::get("s" + std::to_string(i), ctx));
        // At this point the last two entries are the number and the string of this round. In round
        // 0 they are held[0] and held[1], and the tuple becomes held[2].
        held.push_back(TupleValue::get(held[held.size() - 2], held.back(), ctx));
    }
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(held[3 * i].get_ptr(), NumberValue::get(i, ctx).get_ptr()) << i;
        ASSERT_EQ(held[3 * i + 1].get_ptr(), StringValue::get("s" + std::to_string(i), ctx).get_ptr()) << i;
        ASSERT_EQ(held[3 * i + 2].get_ptr(), TupleValue::get(held[3 * i], held[3 * i + 1], ctx).get_ptr()) << i;
    }
}

TEST(Interning, TheLastReleaseRemovesTheValue) {
    // A value that is released disappears from the table: nothing is left
    // for the destruction report (and a stale entry would be a use after
    // free under the sanitizers).
    EXPECT_EQ("", reportOfContextAfter([](Context* ctx) {
                  auto a = StringValue::get("abc", ctx);
                  auto b = a;
                  ValueRefBase<Value> c(a);
                  // The tuple is the only holder of the number 7, so that value can go only when
                  // the tuple lets go of its elements.
                  auto tuple = TupleValue::get(a, NumberValue::get(7, ctx), ctx);
              }));
    // Held references keep it, however many there are.
    ValueRefBase<Value> kept;
    EXPECT_EQ("Values live beyond Context lifetime!\n-> abc\n", reportOfContextAfter([&](Context* ctx) {
                  auto a = StringValue::get("abc", ctx);
                  // After a is emptied on the next line, kept is the sole reference. It is
                  // declared outside the lambda, so it outlives the context and is released only
                  // when the test ends.
                  kept = a;
                  a = ValueRefBase<StringValue>();
              }));
    // Survivors are listed in the shallow order: kind, then contents.
    std::vector<ValueRefBase<Value>> survivors;
    // The values are created as b, abc, 10, 2, so the expected text shows sorting: numbers come
    // before strings, 2 before 10 by value and not by digits, and abc before b.
    EXPECT_EQ("Values live beyond Context lifetime!\n-> 2\n-> 10\n-> abc\n-> b\n",
              reportOfContextAfter([&](Context* ctx) {
                  for (const char* text : {"b", "abc"}) survivors.push_back(StringValue::get(text, ctx));
                  for (int n : {10, 2}) survivors.push_back(NumberValue::get(n, ctx));
              }));
}

TEST(References, AssignmentCopyAndSwapKeepCountsRight) {
    EXPECT_EQ("", reportOfContextAfter([](Context* ctx) {
                  auto a = StringValue::get("a", ctx);
                  auto b = StringValue::get("b", ctx);
                  a = a;  // self-assignment keeps the value
                  EXPECT_EQ("a", a->getString());
                  a.swap(b);
                  EXPECT_EQ("b", a->getString());
                  EXPECT_EQ("a", b->getString());
                  // Assigning from a reference stored inside the old value, which
                  // only the assigned handle keeps alive.
                  ValueRefBase<Value> tuple = TupleValue::get(StringValue::get("inner", ctx), ctx);
                  // The assignment must take hold of the inner string before it releases the
                  // tuple. In the other order the tuple would be destroyed first, and the
                  // reference being read would go with it.
                  tuple = *static_cast<TupleValue*>(tuple.get_ptr())->begin();
                  EXPECT_EQ("inner", tuple->toString());
                  ValueRefBase<Value> moved(std::move(tuple));
                  // A move hands the reference over and leaves the source empty, so the value is
                  // still counted once.
                  EXPECT_FALSE(tuple.valid());
                  EXPECT_TRUE(moved.valid());
              }));
}

TEST(References, CastsAndKindTests) {
    ContextMgr scope;
    Context* ctx = scope.context();
    ValueRefBase<Value> s = StringValue::get("x", ctx);
    ValueRefBase<Value> n = NumberValue::get(3, ctx);

    EXPECT_EQ("x", static_ref_cast<ValueRefBase<StringValue>>(s)->getString());
    // failedCheck returns the text of the condition that failed, here the dynamic_cast inside
    // static_ref_cast. A cast to the wrong kind is therefore a failed check and not an empty
    // result.
    EXPECT_EQ("dynamic_cast<typename T::element_type*>(p.get_ptr())",
              failedCheck([&] { static_ref_cast<ValueRefBase<NumberValue>>(s); }));
    // An empty reference fails in the same way, since a dynamic_cast of null is null.
    EXPECT_EQ("dynamic_cast<typename T::element_type*>(p.get_ptr())",
              failedCheck([&] { static_ref_cast<PureValueRef>(ValueRefBase<Value>()); }));
    EXPECT_TRUE(static_ref_cast<PureValueRef>(s).valid());

    EXPECT_TRUE(valueAs<NumberValue>(n).valid());
    // Unlike static_ref_cast, valueAs answers a wrong kind or an empty reference with an empty
    // result, which makes it usable as a test of the kind.
    EXPECT_FALSE(valueAs<NumberValue>(s).valid());
    EXPECT_FALSE(valueAs<NumberValue>(ValueRefBase<Value>()).valid());
    ValueRefBase<const Value> constant = n;
    EXPECT_EQ(3, valueAs<const NumberValue>(constant)->toInt());
    EXPECT_TRUE(valueAs<StringValue>(PureValueRef(s)).valid());
}

TEST(References, PureReferencesHoldOnlyPureValues) {
    ContextMgr scope;
    Context* ctx = scope.context();
    ValueRefBase<Value> node = NodeValue::get("/m", ctx);
    ValueRefBase<Value> withNode = TupleValue::get(StringValue::get("a", ctx), node, ctx);
    ValueRefBase<Value> pureTuple = TupleValue::get(StringValue::get("a", ctx), NumberValue::get(2, ctx), ctx);

    EXPECT_FALSE(PureValueRef(node).valid());
    // One node among the elements makes the whole tuple impure. The conversion then gives an empty
    // reference instead of failing a check, so callers have to test valid().
    EXPECT_FALSE(PureValueRef(withNode).valid());
    // Starting from a raw pointer must not get around the purity test.
    EXPECT_FALSE(PureValueRef(FromPtr<Value>(withNode.get_ptr())).valid());
    EXPECT_TRUE(PureValueRef(pureTuple).valid());
    EXPECT_TRUE(PureValueRef(NumberValue::get(1, ctx)).valid());
    EXPECT_TRUE(PureValueRef(ValueRefBase<const Value>(pureTuple)).valid());
    EXPECT_FALSE(PureValueRef(ValueRefBase<Value>()).valid());
}

TEST(Tuples, ConstructionPicksTheKind) {
    ContextMgr scope;
    Context* ctx = scope.context();
    auto a = StringValue::get("a", ctx);
    ValueRefBase<Value> node = NodeValue::get("/m", ctx);

    // An empty element makes the general factory return an empty reference, while the pure factory
    // further down accepts one.
    EXPECT_FALSE(TupleValue::get(a, ValueRefBase<Value>(), ctx).valid());
    // The factory looks at the elements: if all are pure the result is a PureTupleValue, otherwise
    // a plain TupleValue, as with the node in mixed.
    EXPECT_TRUE(valueAs<PureTupleValue>(TupleValue::get(a, a, ctx)).valid());
    auto mixed = TupleValue::get(a, node, ctx);
    EXPECT_FALSE(valueAs<PureTupleValue>(mixed).valid());
    EXPECT_TRUE(valueAs<TupleValue>(mixed).valid());
    EXPECT_TRUE(valueAs<PureTupleValue>(TupleValue::get(ctx)).valid());
    // A tuple without elements counts as pure, so both factories lead to the same interned object.
    EXPECT_EQ(TupleValue::get(ctx).get_ptr(), PureTupleValue::get(ctx).get_ptr());

    // Built directly, a pure tuple keeps empty elements.
    auto holey = PureTupleValue::get(a, PureValueRef(), ctx);
    ASSERT_TRUE(holey.valid());
    EXPECT_EQ(2u, holey->size());
    EXPECT_FALSE(holey->at(1).valid());
    EXPECT_EQ("(a *INVALID*)", holey->toString());

    // mixed has two elements, so index 2 is the first one past the end. There at throws, and
    // maybeAt returns an empty reference.
    EXPECT_THROW(mixed->at(2), std::out_of_range);
    EXPECT_FALSE(mixed->maybeAt(2).valid());
    EXPECT_EQ(node.get_ptr(), mixed->maybeAt(1).get_ptr());

    std::vector<std::string> texts;
    auto pair = static_ref_cast<ValueRefBase<PureTupleValue>>(TupleValue::get(a, a, ctx));
    for (const PureValueRef& element : *pair.get_ptr()) texts.push_back(element->toString());
    EXPECT_EQ((std::vector<std::string>{"a", "a"}), texts);

    std::vector<ValueRefBase<const Value>> constants = {a, node};
    // Building from a vector of const references must find the tuple that was made from separate
    // arguments.
    EXPECT_EQ(mixed.get_ptr(), TupleValue::get(constants, ctx).get_ptr());
}

TEST(Tuples, ResolveWithoutNodesGivesTheSameTuple) {
    ContextMgr scope;
    Context* ctx = scope.context();
    auto tuple = TupleValue::get(StringValue::get("a", ctx), TupleValue::get(NumberValue::get(1, ctx), ctx), ctx);
    // Without node paths there is nothing to look up, so a null design is enough, and equal
    // contents lead back to the same object.
    EXPECT_EQ(tuple.get_ptr(), tuple->resolve(nullptr).get_ptr());
}

// `levels` tuples, each holding the one below it `copies` times, over a
// leaf: written out, copies^levels leaves.
ValueRefBase<Value> sharedLevels(ValueRefBase<Value> leaf, std::size_t copies, int levels, Context* ctx) {
    // Every level refers to a single object below it, so the structure stays small however large
    // it is when written out. For 100 copies and 4 levels, 400 references stand for 100^4, or 100
    // million, leaves.
    for (int i = 0; i < levels; ++i) leaf = TupleValue::get(TupleValue::Elements(copies, leaf), ctx);
    return leaf;
}

TEST(Tuples, ResolveTakesEachSharedElementOnce) {
    ContextMgr scope;
    Context* ctx = scope.context();
    // ((((0 ^100) ^100) ^100) ^100), and one of 64 levels of pairs: taking
    // an element once per place it stands in would not end.
    for (auto shape : {std::make_pair(std::size_t(100), 4), std::make_pair(std::size_t(2), 64)}) {
        auto tuple = sharedLevels(NumberValue::get(0, ctx), shape.first, shape.second, ctx);
        // Getting the same pointer back shows that nothing was rebuilt differently, without having
        // to compare the expanded contents.
        EXPECT_EQ(tuple.get_ptr(), tuple->resolve(nullptr).get_ptr()) << shape.first << "^" << shape.second;
    }

    // A node path deep inside shared parts is bound, and the result shares
    // its parts as the original did.
    Design design(ctx);
    // The path /m in the leaf names this model, so it has to exist before resolve is called.
    Model* model = Model::create(design, "m");
    auto pathLeaf = TupleValue::get(NodeValue::get("/m", ctx), NumberValue::get(1, ctx), ctx);
    auto resolved = sharedLevels(pathLeaf, 2, 64, ctx)->resolve(&design);
    ASSERT_TRUE(resolved.valid());
    auto level = valueAs<TupleValue>(resolved);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(2u, level->size()) << i;
        // Both places of each pair must hold the same object, otherwise resolving would have split
        // shared parts into separate copies.
        EXPECT_EQ(level->at(0).get_ptr(), level->at(1).get_ptr()) << i;
        // Each step goes down one level, so after 64 of them level is the resolved leaf pair of
        // node and number.
        level = valueAs<TupleValue>(level->at(0));
    }
    ASSERT_TRUE(level.valid());
    // The node value in the result is bound to the model itself, where the input held only its
    // path.
    EXPECT_EQ(model, valueAs<NodeValue>(level->at(0))->getNode());
    EXPECT_EQ(NumberValue::get(1, ctx).get_ptr(), level->at(1).get_ptr());

    // A path that names nothing fails the whole value, wherever it stands.
    EXPECT_FALSE(
        sharedLevels(TupleValue::get(NodeValue::get("/none", ctx), ctx), 2, 64, ctx)->resolve(&design).valid());
}

TEST(DeepOrder, KindsThenContents) {
    ContextMgr scope;
    Context* ctx = scope.context();
    DeepValueCmp less;
    auto five = NumberValue::get(5, ctx);
    auto a = StringValue::get("a", ctx);
    auto bigTuple = PureTupleValue::get(StringValue::get("zzz", ctx), NumberValue::get(99, ctx), ctx);

    EXPECT_TRUE(less(five, a));
    EXPECT_FALSE(less(a, five));
    EXPECT_TRUE(less(bigTuple, a));  // any pure tuple before any string
    // A value must not come before itself, and neither may two empty references be ordered against
    // each other. Sorted containers rely on this to recognise equal keys.
    EXPECT_FALSE(less(a, a));
    EXPECT_FALSE(less(ValueRefBase<Value>(), ValueRefBase<Value>()));

    // Every kind in rank order: node, number, pure tuple, string, tuple.
    std::vector<ValueRefBase<Value>> ranked = {NodeValue::get("/z", ctx), NumberValue::get(1e300, ctx),
                                               PureTupleValue::get(ctx), StringValue::get("", ctx),
                                               TupleValue::get(NodeValue::get("", ctx), ctx)};
    // Neighbours are compared in both directions, so a pair that wrongly counted as equal would
    // fail too. The contents are chosen so that size cannot explain the order, as 1e300 still
    // comes before a tuple with no elements.
    for (std::size_t i = 0; i + 1 < ranked.size(); ++i) {
        EXPECT_TRUE(less(ranked[i], ranked[i + 1])) << i;
        EXPECT_FALSE(less(ranked[i + 1], ranked[i])) << i;
    }
}

TEST(DeepOrder, SortedMapsIterateByContents) {
    ContextMgr scope;
    Context* ctx = scope.context();
    std::map<PureValueRef, int, DeepValueCmp> keys;
    // Inserted in an order unrelated to the expected one; addresses do not matter.
    for (const char* text : {"b", "(1 2)", "\"\xff\"", "(1)", "10", "-3", "a", "(1 1)", "ab", "+inf", "-inf", "+nan",
                             "(\"\" 0)", "0x8p-4", "A"})
        keys[PureValueRef(Value::parse(text, ctx))] = 0;
    std::string order;
    // A space follows every entry, including the last, which is why the expected text ends in one.
    for (const auto& entry : keys) order += entry.first->toString() + " ";
    // Finite numbers come first by value, with 0x8p-4 being 8/16 or 0.5, then -inf, +nan and +inf.
    // Among the tuples (1) precedes (1 1), and the one starting with a string follows those
    // starting with a number. Strings go by unsigned bytes, so A precedes a, and the byte 0xff is
    // last.
    EXPECT_EQ("-3 0x8p-4 10 -inf +nan +inf (1) (1 1) (1 2) (\"\" 0) A a ab b \"\xff\" ", order);
}

}  // namespace
}  // namespace fsdk
