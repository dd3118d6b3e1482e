// The value text form of strings, tuples and node references, the parse
// dispatcher, and the bounds on what a text may make the parser build.
#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"

namespace fsdk {
namespace {

class TextForm : public testing::Test {
protected:
    ContextMgr scope;
    Context* ctx = scope.context();

    ValueRefBase<Value> parse(const std::string& text) { return Value::parse(text, ctx); }

    // Parses text and reports the value with what the stream left unread.
    struct Parsed {
        ValueRefBase<Value> value;
        bool failed;
        std::string rest;
    };
    Parsed parseWithRest(const std::string& text) {
        std::istringstream is(text);
        Parsed parsed;
        parsed.value = Value::parse(is, ctx);
        parsed.failed = is.fail();
        is.clear();
        parsed.rest.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
        return parsed;
    }
};

TEST_F(TextForm, DispatcherSkipsBlanksAndRefusesUnknownStarts) {
    auto abc = parseWithRest("   abc");
    EXPECT_EQ(StringValue::get("abc", ctx).get_ptr(), abc.value.get_ptr());
    EXPECT_FALSE(abc.failed);

    for (const char* text : {",", "", "   ", "*INVALID*", "]", ")"}) {
        auto parsed = parseWithRest(text);
        EXPECT_FALSE(parsed.value.valid()) << text;
        EXPECT_TRUE(parsed.failed) << text;
    }

    auto twelve = parseWithRest("12)");
    EXPECT_EQ(NumberValue::get(12, ctx).get_ptr(), twelve.value.get_ptr());
    EXPECT_EQ(")", twelve.rest);
    EXPECT_FALSE(twelve.failed);
}

// Character classes in which ';' is white space too.
struct SemicolonIsSpace : std::ctype<char> {
    static const mask* classes() {
        static const std::vector<mask> table = [] {
            std::vector<mask> t(classic_table(), classic_table() + table_size);
            t[static_cast<unsigned char>(';')] |= space;
            return t;
        }();
        return table.data();
    }
    SemicolonIsSpace() : std::ctype<char>(classes()) {}
};

// The parsers skip white space as std::ws does: the same characters, by the
// stream's own classes, whatever its skip flag, with the same flags left.
TEST(TextInput, BlanksAreSkippedAsStdWsSkipsThem) {
    const std::locale semicolons(std::locale::classic(), new SemicolonIsSpace);  // the locale owns its facet
    const struct {
        const char* setup;
        std::function<void(std::istream&)> apply;
    } setups[] = {
        {"plain", [](std::istream&) {}},
        {"no skip flag", [](std::istream& is) { is >> std::noskipws; }},
        {"semicolons are space", [&](std::istream& is) { is.imbue(semicolons); }},
        {"already failed", [](std::istream& is) { is.setstate(std::ios::failbit); }},
        {"throws at the end", [](std::istream& is) { is.exceptions(std::ios::eofbit); }},
    };
    for (const auto& setup : setups) {
        for (const char* text : {"", "   ", " \t\n\v\f\r x", "x ", " ; ;1", ";"}) {
            std::istringstream ours(text), reference(text);
            setup.apply(ours);
            setup.apply(reference);
            bool oursThrew = false, referenceThrew = false;
            try {
                ours >> Expect("");
            } catch (const std::ios::failure&) {
                oursThrew = true;
            }
            try {
                reference >> std::ws;
            } catch (const std::ios::failure&) {
                referenceThrew = true;
            }
            const std::string where = std::string(setup.setup) + ", \"" + text + "\"";
            EXPECT_EQ(referenceThrew, oursThrew) << where;
            EXPECT_EQ(reference.rdstate(), ours.rdstate()) << where;
            ours.clear();
            reference.clear();
            EXPECT_EQ(reference.tellg(), ours.tellg()) << where;
        }
    }
}

// A string stream is read straight from its buffer, any other stream
// through its own calls: both must accept, refuse and leave unread the same.
TEST_F(TextForm, EveryStreamReadsTheSameValues) {
    struct OtherBuffer : std::stringbuf {
        explicit OtherBuffer(const std::string& text) : std::stringbuf(text) {}
    };
    for (const char* text :
         {"abc rest", "\"a \\\" b\" rest", "-0x1.8p+3)", "+inf", "-nan", "12.5", "(1 ^3 (a \"b\") [/m/0])",
          "[/m/\\]x] tail", "(1 ^0)", "((()", "\"open", "0x", "1e5", "  ;", "", "[unclosed"}) {
        std::istringstream direct(text);
        OtherBuffer buffer(text);
        std::istream throughCalls(&buffer);
        const ValueRefBase<Value> a = Value::parse(direct, ctx);
        const ValueRefBase<Value> b = Value::parse(throughCalls, ctx);
        EXPECT_EQ(b.get_ptr(), a.get_ptr()) << text;
        EXPECT_EQ(throughCalls.rdstate(), direct.rdstate()) << text;
        direct.clear();
        throughCalls.clear();
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(throughCalls), {}),
                  std::string(std::istreambuf_iterator<char>(direct), {}))
            << text;
    }
}

TEST_F(TextForm, StringsPrintBareOrQuotedAndReadBack) {
    struct Case {
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"abc_1", "abc_1"},
        {"Z9", "Z9"},
        {"1abc", "\"1abc\""},
        {"a b", "\"a b\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"  leading", "\"  leading\""},
        {"tab\tand\nnewline", "\"tab\tand\nnewline\""},
        {"_x", "\"_x\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const Case& c : cases) {
        auto value = StringValue::get(c.text, ctx);
        EXPECT_EQ(c.printed, value->toString()) << c.text;
        EXPECT_EQ(value.get_ptr(), parse(c.printed).get_ptr()) << c.printed;
    }
}

TEST_F(TextForm, MalformedQuotedStringsFail) {
    for (const char* text : {"\"open", "\"bad \\q escape\"", "\"ends in backslash\\"}) {
        auto parsed = parseWithRest(text);
        EXPECT_FALSE(parsed.value.valid()) << text;
        EXPECT_TRUE(parsed.failed) << text;
    }
}

TEST_F(TextForm, TuplesWriteRepeatRunsAndReadThemBack) {
    auto n = [&](int v) { return ValueRefBase<Value>(NumberValue::get(v, ctx)); };
    struct Case {
        TupleValue::Elements elements;
        std::string printed;
    };
    const Case cases[] = {
        {{n(7), n(7), n(7), n(7), n(1)}, "(7 ^4 1)"},
        {{n(7), n(7), n(7)}, "(7 7 7)"},
        {{n(1), n(7), n(7), n(7), n(7), n(7), n(2), n(2)}, "(1 7 ^5 2 2)"},
        {{}, "()"},
        {{StringValue::get("a b", ctx), TupleValue::get(n(1), ctx)}, "(\"a b\" (1))"},
    };
    for (const Case& c : cases) {
        auto tuple = TupleValue::get(c.elements, ctx);
        EXPECT_EQ(c.printed, tuple->toString());
        EXPECT_EQ(tuple.get_ptr(), parse(c.printed).get_ptr()) << c.printed;
    }

    // Runs of tuples, and a run written after an element without a blank.
    auto pair = TupleValue::get(n(1), n(2), ctx);
    auto run = TupleValue::get(TupleValue::Elements(6, pair), ctx);
    EXPECT_EQ("((1 2) ^6)", run->toString());
    EXPECT_EQ(run.get_ptr(), parse("((1 2)^6)").get_ptr());
    EXPECT_EQ(TupleValue::get(n(7), n(7), n(7), ctx).get_ptr(), parse("(7 7 ^2)").get_ptr());
    EXPECT_EQ(TupleValue::get(n(1), ctx).get_ptr(), parse("(1 ^1)").get_ptr());
    // Elements whose text ends by itself need no separator.
    EXPECT_EQ(TupleValue::get(StringValue::get("x", ctx), StringValue::get("y z", ctx), ctx).get_ptr(),
              parse("(\"x\"\"y z\")").get_ptr());
}

TEST_F(TextForm, MalformedTuplesFail) {
    for (const char* text :
         {"(7 ^0)", "(^2)", "(1 2", "(", "(7 ^-1)", "(7 ^)", "(7 ^x)", "(1 ,)", "(7 ^99999999999)"}) {
        auto parsed = parseWithRest(text);
        EXPECT_FALSE(parsed.value.valid()) << text;
        EXPECT_TRUE(parsed.failed) << text;
    }
}

TEST_F(TextForm, TupleKindFollowsItsElements) {
    EXPECT_TRUE(valueAs<PureTupleValue>(parse("(1 2)")).valid());
    auto withNode = parse("(1 [/top/b])");
    ASSERT_TRUE(withNode.valid());
    EXPECT_FALSE(valueAs<PureTupleValue>(withNode).valid());
    EXPECT_TRUE(valueAs<TupleValue>(withNode).valid());
}

TEST_F(TextForm, NodePathsReadBackAsPathReferences) {
    for (const char* path : {"/top/b", "", "/\"a b\"/(x 1)", "/odd]name\\here"}) {
        auto node = NodeValue::get(path, ctx);
        const std::string printed = node->toString();
        auto parsed = parse(printed);
        EXPECT_EQ(node.get_ptr(), parsed.get_ptr()) << printed;
        EXPECT_EQ(path, static_ref_cast<ValueRefBase<NodeValue>>(parsed)->getPath());
    }
    EXPECT_EQ("[/top/b]", NodeValue::get("/top/b", ctx)->toString());
    EXPECT_EQ("[a\\]b\\\\c]", NodeValue::get("a]b\\c", ctx)->toString());
    EXPECT_FALSE(parse("[/unterminated").valid());
}

// Outside text must not make the parser allocate without bound, recurse
// without bound or hang.
TEST_F(TextForm, RepeatRunsAreBounded) {
    const std::size_t limit = std::size_t(1) << 22;
    auto largest = parse("(0 ^" + std::to_string(limit) + ")");
    ASSERT_TRUE(largest.valid());
    EXPECT_EQ(limit, static_ref_cast<ValueRefBase<TupleValue>>(largest)->size());

    for (const std::string& text :
         {"(0 ^" + std::to_string(limit + 1) + ")", std::string("(0 ^2147483647)"),
          std::string("((0 ^3000000) (1 ^3000000))"), std::string("(0 ^4000000 1 ^4000000)")}) {
        auto parsed = parseWithRest(text);
        EXPECT_FALSE(parsed.value.valid()) << text;
        EXPECT_TRUE(parsed.failed) << text;
    }
    // The budget is per parse: a later parse starts afresh.
    EXPECT_TRUE(parse("(0 ^4000000)").valid());
}

// The text form shares nothing: a tuple prints every copy of a repeated
// element in full, so the budget counts what the value is written out.
TEST_F(TextForm, RepeatsOfTuplesCountTheirWholeExpansion) {
    const std::size_t limit = std::size_t(1) << 22;
    // `levels` tuples around a 0, each the one below it `repeat`ed.
    auto nested = [](int levels, const std::string& repeat) {
        std::string text = "0";
        for (int i = 0; i < levels; ++i) text = "(" + text + repeat + ")";
        return text;
    };
    ASSERT_EQ(101u, nested(20, " ^3").size());
    ASSERT_EQ(25u, nested(4, "^100").size());
    struct Case {
        std::string text;
        std::size_t written;  // elements below the outer tuple, written out
    };
    auto levelsOf = [](std::size_t copies, int levels) {
        std::size_t sum = 0, power = 1;
        for (int i = 0; i < levels; ++i) sum += power *= copies;
        return sum;
    };
    // Each copy of `wide` is itself and the 2047 + 2047 * 1023 below it.
    const std::string wide = "((0 ^1023) ^2047)";
    const std::size_t wideCopy = 1 + 2047 + 2047 * 1023;
    const Case cases[] = {
        {nested(20, " ^3"), levelsOf(3, 20)},
        {nested(14, " ^3"), levelsOf(3, 14)},
        {nested(13, " ^3"), levelsOf(3, 13)},
        {nested(4, "^100"), levelsOf(100, 4)},
        {nested(3, "^100"), levelsOf(100, 3)},
        // Copies and siblings of a tuple alike count all of it.
        {"(" + wide + " ^2)", 2 * wideCopy},
        {"(" + wide + " ^3)", 3 * wideCopy},
        {"(" + wide + " " + wide + " " + wide + ")", 3 * wideCopy},
        {"((() ^1000000) ^1000000)", levelsOf(1000000, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto parsed = parseWithRest(c.text);
        EXPECT_EQ(c.written <= limit, parsed.value.valid());
        EXPECT_EQ(c.written > limit, parsed.failed);
        if (!parsed.value.valid()) continue;
        // What is accepted prints within the budget and reads back.
        const std::string printed = parsed.value->toString();
        EXPECT_LT(printed.size(), 4 * limit);
        EXPECT_EQ(parsed.value.get_ptr(), parse(printed).get_ptr());
    }
}

TEST_F(TextForm, NestingIsBounded) {
    auto nested = [](int depth) { return std::string(depth, '(') + std::string(depth, ')'); };
    EXPECT_TRUE(parse(nested(256)).valid());
    EXPECT_FALSE(parse(nested(257)).valid());
    auto deep = parseWithRest(nested(1000000));
    EXPECT_FALSE(deep.value.valid());
    EXPECT_TRUE(deep.failed);
    auto open = parseWithRest(std::string(1000000, '('));
    EXPECT_FALSE(open.value.valid());
}

TEST_F(TextForm, RegisteredTokensRouteToTheirParseFunction) {
    // A token with the refusing parse function: the dispatcher finds it and
    // the parse fails cleanly.
    static const char* const tokens[] = {"@"};
    static const ValueMetaData refused = {tokens, 1};
    internal::registerValue(refused, &internal::parseValueReturnInvalid);
    auto parsed = parseWithRest("@x");
    EXPECT_FALSE(parsed.value.valid());
    EXPECT_TRUE(parsed.failed);
}

}  // namespace
}  // namespace fsdk
