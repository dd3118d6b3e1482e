// The primitive block library as a whole: its registration in every new
// Context, the faults that leave a block untyped with one logged error, and
// inference through a design of mixed primitives read from design XML.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <typeinfo>

#include "fsdk/deadblockpass.h"
#include "fsdk/decomposecompositehandler.h"
#include "fsdk/decomposefloathandler.h"
#include "fsdk/fusefloatpass.h"
#include "fsdk/unrelaxboolshandler.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"
#include "fsdk/xmlservices.h"
#include "primtesting.h"
#include "primvocabulary.h"

namespace fsdk {
namespace {

using test::T;

// The vocabulary also holds names that are not kinds, so this filter goes by the suffix, in its
// exact case.
bool isBlockType(const StaticString& name) {
    const std::string text = name.getString();
    // The size test comes first because the subtraction is unsigned and would wrap for shorter
    // text. With "multBlock", size 9, the five characters from position 4 are compared; the bare
    // word "Block" has size 5 and is turned away.
    return text.size() > 5 && text.compare(text.size() - 5, 5, "Block") == 0;
}

// The type handlers of the primitive kinds in a Context, one object each.
std::set<const BlockHandler*> typeHandlers(Context* ctx) {
    // A set of addresses, so an object registered for two kinds would count once. That lets the
    // callers compare its size with the number of kinds to show that nothing is shared. The set
    // does not own the handlers, and its pointers are good only as long as their Context lives.
    std::set<const BlockHandler*> handlers;
    for (const StaticString* name : test::kPrimVocabulary) {
        if (!isBlockType(*name)) continue;
        const BlockClass* blockClass = ctx->getBlockClass(name->get(ctx));
        // The interface type is the key of the lookup, so each of the two type interfaces has to
        // be asked for separately. Both results convert to the common base and can share one set.
        if (const BlockHandler* h = blockClass->lookupHandler<TypeInferHandler>()) handlers.insert(h);
        if (const BlockHandler* h = blockClass->lookupHandler<TypeInferHandler2>()) handlers.insert(h);
    }
    return handlers;
}

// Walks the vocabulary once and sorts each kind by which type interface answers for it. The totals
// account for 98 + 25 + 1 = 124 kinds, so adding a kind to the vocabulary means changing one of
// them, and the object count of 123 too if the kind has a type handler.
TEST(PrimLibrary, EveryKindButOneHasOneTypeHandler) {
    ContextMgr scope;
    Context* ctx = scope.context();
    int first = 0, second = 0;
    std::vector<std::string> untyped;
    for (const StaticString* name : test::kPrimVocabulary) {
        if (!isBlockType(*name)) continue;
        const BlockClass* blockClass = ctx->getBlockClass(name->get(ctx));
        const bool one = blockClass->lookupHandler<TypeInferHandler>() != nullptr;
        const bool two = blockClass->lookupHandler<TypeInferHandler2>() != nullptr;
        EXPECT_FALSE(one && two) << name->getString();
        // The flags add as 0 or 1. Since no kind may have both, the two sums count different kinds
        // and can be added up without overlap.
        first += one;
        second += two;
        if (!one && !two) untyped.push_back(name->getString());
    }
    EXPECT_EQ(98, first);
    EXPECT_EQ(25, second);
    EXPECT_EQ(std::vector<std::string>{"loadExpBlock"}, untyped);
    // Each kind has an object of its own.
    EXPECT_EQ(123u, typeHandlers(ctx).size());
    // Kinds are told apart by their exact text.
    for (const char* near : {"cmpneBlock", "CmpNEBlock", "cmpNEblock"}) {
        // These spellings differ from a registered kind in letter case alone. The class is used
        // without a null check: an unknown name is expected to get a class of its own that merely
        // finds no type handler.
        const BlockClass* blockClass = ctx->getBlockClass(StringValue::get(near, ctx));
        EXPECT_EQ(nullptr, blockClass->lookupHandler<TypeInferHandler>()) << near;
        EXPECT_EQ(nullptr, blockClass->lookupHandler<TypeInferHandler2>()) << near;
    }
}

// Uses two Contexts side by side and then deletes one, to show that handlers are neither shared
// between Contexts nor dependent on the one created first.
TEST(PrimLibrary, EachContextOwnsItsHandlers) {
    // Both Contexts are plain pointers deleted by hand, since the test depends on the first going
    // away while the second is still in use.
    Context* first = Context::create();
    Context* second = Context::create();
    std::set<const BlockHandler*> firstHandlers, secondHandlers;
    {
        // Makes this Context the current one for the inner block. The block ends before the
        // Context is deleted, so the manager does not outlive what it manages.
        ContextMgr current(first);
        firstHandlers = typeHandlers(first);
    }
    {
        ContextMgr current(second);
        secondHandlers = typeHandlers(second);
    }
    // The comparison has to happen while both Contexts are alive. After a deletion, equal
    // addresses could just mean reused memory, and different ones would prove little.
    for (const BlockHandler* handler : firstHandlers) EXPECT_EQ(0u, secondHandlers.count(handler));
    // From here on the pointers in firstHandlers dangle, so the set must not be used again.
    delete first;
    {
        // The second Context types a constant after the first is gone.
        ContextMgr current(second);
        // Declared after the ContextMgr and inside the block, so the design is destroyed first,
        // then the manager, and the Context itself last.
        Design design(second);
        Model* top = Model::create(design, "top");
        Block* constant = Block::create(*top, "c");
        (*constant)[A_BLOCK_TYPE] = A_CONST_BLOCK;
        (*constant)[A_CONST_VALUE] = NumberValue::get(5, second);
        Wire* out = Wire::create(*constant, A_PRIM_WIRE_OUT.get(second));
        // The constant has no type setting, so its type comes from the value: 5 is 101 in binary,
        // which takes three unsigned bits and no fraction bits, hence u(3,0).
        EXPECT_EQ(T("u(3,0)"), GlobalTypePass().getType(*out, {})->toString());
    }
    // Must stay outside the block above, because the design and its values belong to this Context
    // and have to be gone by now.
    delete second;
}

// The result of one pass over the vocabulary for one interface. Since plain is raised only after
// kinds, it cannot exceed it, and the difference is the number of kinds with a handler class of
// their own.
struct HandlerCount {
    int kinds = 0;  // kinds with a handler of the interface
    int plain = 0;  // ... that is the interface's own object
};

// The primitive kinds' handlers of interface I, each also put in `all`.
template <class I>
HandlerCount countOf(Context* ctx, std::set<const BlockHandler*>& all) {
    HandlerCount count;
    for (const StaticString* name : test::kPrimVocabulary) {
        if (!isBlockType(*name)) continue;
        const I* handler = ctx->getBlockClass(name->get(ctx))->lookupHandler<I>();
        // A kind without the interface is normal and is skipped; the typeid below also needs an
        // object to look at.
        if (!handler) continue;
        ++count.kinds;
        count.plain += typeid(*handler) == typeid(I);
        // The set is shared by the calls for the different interfaces, so an object registered for
        // several kinds makes the final size fall short of the sum of the counts.
        all.insert(handler);
    }
    return count;
}

// The handlers of the kinds by interface: how many kinds have one, and how
// many of those take the interface's base behaviour.
TEST(PrimLibrary, HandlerCountsByInterface) {
    ContextMgr scope;
    Context* ctx = scope.context();
    // Filled by the countOf calls below, so it is complete only once the last of them has run.
    std::set<const BlockHandler*> all;
    const auto vector = countOf<VectorUnrollHandler>(ctx, all);
    const auto complex = countOf<ComplexUnrollHandler>(ctx, all);
    const auto aggregate = countOf<AggregateUnrollHandler>(ctx, all);
    const auto floating = countOf<DecomposeFloatHandler>(ctx, all);
    const auto composite = countOf<DecomposeCompositeHandler>(ctx, all);
    const auto unrelax = countOf<UnrelaxBoolsHandler>(ctx, all);
    const auto split = countOf<FuseFloatSplitHandler>(ctx, all);
    const auto join = countOf<FuseFloatJoinHandler>(ctx, all);
    const auto negation = countOf<FuseFloatNegHandler>(ctx, all);
    const auto liveness = countOf<DeadBlockHandler>(ctx, all);
    // Of the 124 kinds, 116 have a vector handler. The other eight are loadExpBlock and the seven
    // listed at the end of this test, so these numbers have to change together.
    EXPECT_EQ(116, vector.kinds);
    EXPECT_EQ(106, vector.plain);
    EXPECT_EQ(44, complex.kinds);
    EXPECT_EQ(22, complex.plain);
    EXPECT_EQ(4, aggregate.kinds);
    EXPECT_EQ(67, floating.kinds);
    EXPECT_EQ(55, floating.plain);
    EXPECT_EQ(12, composite.kinds);
    EXPECT_EQ(6, unrelax.kinds);
    EXPECT_EQ(2, split.kinds);
    EXPECT_EQ(2, join.kinds);
    EXPECT_EQ(3, negation.kinds);
    EXPECT_EQ(2, liveness.kinds);  // the enable sink and the signal input
    // The counts cannot be negative, so a zero sum means each of them is zero: the nine
    // registrations for these four interfaces all use derived classes.
    EXPECT_EQ(0, split.plain + join.plain + negation.plain + liveness.plain);
    // One object per kind and interface, besides the 123 type handlers.
    EXPECT_EQ(116u + 44 + 4 + 67 + 12 + 6 + 2 + 2 + 3 + 2, all.size());
    // The sum above comes to 258 objects. Together with the 123 type handlers, which must not
    // appear among them, that makes 381 distinct handlers in one Context.
    for (const BlockHandler* handler : typeHandlers(ctx)) EXPECT_EQ(0u, all.count(handler));

    std::vector<std::string> unvectored;
    // The loadExp kind is left out by comparing addresses, which works because the vocabulary
    // holds pointers to the StaticString constants themselves. It has no vector handler either, as
    // the next test checks, and would otherwise show up in the list.
    for (const StaticString* name : test::kPrimVocabulary)
        if (isBlockType(*name) && name != &A_LOAD_EXP_BLOCK &&
            !ctx->getBlockClass(name->get(ctx))->lookupHandler<VectorUnrollHandler>())
            unvectored.push_back(name->getString());
    // Sorting frees the comparison from the order of the vocabulary; the expected names are
    // therefore written in alphabetical order.
    std::sort(unvectored.begin(), unvectored.end());
    EXPECT_EQ((std::vector<std::string>{"enableSinkBlock", "enableSrcBlock", "fixedMFuncBlock", "floatMFuncBlock",
                                        "floatMultAddBlock", "floatMultSubBlock", "readyBlock"}),
              unvectored);
}

// What single kinds find, interface by interface.
TEST(PrimLibrary, HandlersOfSingleKinds) {
    // Looks closely at a few kinds where the counts above say only how many. A wrong pairing of
    // kind and handler could leave those totals unchanged, but not these lookups.
    ContextMgr scope;
    Context* ctx = scope.context();
    const auto classOf = [&](const StaticString& kind) { return ctx->getBlockClass(kind.get(ctx)); };

    const BlockClass* negate = classOf(A_NEG_BLOCK);
    // An ASSERT rather than an EXPECT, because the next line dereferences the handler.
    ASSERT_NE(nullptr, negate->lookupHandler<TypeInferHandler>());
    // The text from type_info::name depends on the compiler and may be mangled, so the class name
    // is searched for inside it. Renaming the handler class makes this check fail.
    EXPECT_NE(nullptr, std::strstr(typeid(*negate->lookupHandler<TypeInferHandler>()).name(), "NegateTypeHandler"));
    // Equality with the interface type itself means the negation takes the base behaviour here,
    // and is one of the kinds counted as plain above.
    EXPECT_TRUE(typeid(*negate->lookupHandler<VectorUnrollHandler>()) == typeid(VectorUnrollHandler));
    EXPECT_TRUE(typeid(*negate->lookupHandler<ComplexUnrollHandler>()) == typeid(ComplexUnrollHandler));
    EXPECT_TRUE(typeid(*negate->lookupHandler<DecomposeFloatHandler>()) == typeid(DecomposeFloatHandler));
    EXPECT_EQ(nullptr, negate->lookupHandler<TypeInferHandler2>());
    EXPECT_EQ(nullptr, negate->lookupHandler<AggregateUnrollHandler>());
    EXPECT_EQ(nullptr, negate->lookupHandler<DecomposeCompositeHandler>());
    EXPECT_EQ(nullptr, negate->lookupHandler<DeadBlockHandler>());
    ASSERT_NE(nullptr, negate->lookupHandler<FuseFloatNegHandler>());
    EXPECT_NE(nullptr,
              std::strstr(typeid(*negate->lookupHandler<FuseFloatNegHandler>()).name(), "NegFuseFloatNegHandler"));

    // A kind typed through the second interface and without any unrolling; it is also one of the
    // seven names in the list of the previous test.
    const BlockClass* ready = classOf(A_READY_BLOCK);
    EXPECT_NE(nullptr, ready->lookupHandler<TypeInferHandler2>());
    EXPECT_EQ(nullptr, ready->lookupHandler<VectorUnrollHandler>());
    EXPECT_EQ(nullptr, ready->lookupHandler<ComplexUnrollHandler>());
    EXPECT_EQ(nullptr, ready->lookupHandler<AggregateUnrollHandler>());

    // Unrolled by the kit's default unrollers through the plain handlers.
    std::unique_ptr<Design> design(new Design(ctx));
    Model* model = Model::create(*design, "m");
    Block* block = Block::create(*model, "b");
    (*block)[A_BLOCK_TYPE] = A_NEG_BLOCK;
    // createUnroller hands over a new object that the caller has to delete, so it goes straight
    // into a unique_ptr. The unrollers are declared after the design and so are destroyed before
    // it, while the block they were made for still exists.
    std::unique_ptr<VectorUnroller> vectorUnroller(
        negate->lookupHandler<VectorUnrollHandler>()->createUnroller(*block));
    EXPECT_NE(nullptr, dynamic_cast<DefaultVectorUnroller*>(vectorUnroller.get()));
    std::unique_ptr<ComplexUnroller> complexUnroller(
        negate->lookupHandler<ComplexUnrollHandler>()->createUnroller(*block));
    EXPECT_NE(nullptr, dynamic_cast<DefaultComplexUnroller*>(complexUnroller.get()));

    // The kind without a type handler in the first test. It has no vector or floating-point
    // handler either.
    const BlockClass* loadExp = classOf(A_LOAD_EXP_BLOCK);
    EXPECT_EQ(nullptr, loadExp->lookupHandler<TypeInferHandler>());
    EXPECT_EQ(nullptr, loadExp->lookupHandler<VectorUnrollHandler>());
    EXPECT_EQ(nullptr, loadExp->lookupHandler<DecomposeFloatHandler>());
    // The two type interfaces are distinct keys.
    EXPECT_EQ(nullptr, classOf(A_CAST_BLOCK)->lookupHandler<TypeInferHandler>());
    EXPECT_NE(nullptr, classOf(A_CAST_BLOCK)->lookupHandler<TypeInferHandler2>());
}

// ------------------------------------------------------------------ faults

struct FaultCase {
    std::string kind;
    // Port name and type for each input that gets a source. A port left out here stays
    // unconnected, which is the fault in many of the rows.
    test::Pairs inputs;
    test::Pairs params;
    // The output wire whose type is asked for. Kinds with several outputs, or with outputs under
    // other names, need it, such as fifoWireData or the demultiplexer's "0".
    std::string result;
    std::string message;
    std::string detailKey;  // "port" or "parameter"
    // The port or parameter the error has to name, looked up in the log entry under detailKey.
    std::string detail;
};

class PrimFaults : public test::PrimTest {};

// Missing parameters or ports leave the block untyped with one error that
// names the culprit, whether the block is visited before or after what
// feeds it; nothing fails a check or dereferences null.
TEST_F(PrimFaults, OneErrorAndNoTypeForWhatIsMissing) {
    const std::string unconnected = "PRIM_BLOCK_UNCONNECTED_INPUT", invalid = "PRIM_BLOCK_INVALID_PARAMETER";
    // Where several things are missing, the row expects the first one to be named: subBlock
    // without inputs reports port 0 and says nothing of port 1. An input under an unknown name
    // does not help, so addBlock with just "x" also reports port 0. The scalar product pairs 2k
    // with 2k + 1, so inputs 0, 1 and 2 leave port 3 missing.
    const std::vector<FaultCase> cases = {
        {"truncateBlock", {{"0", "u(8,4)"}}, {}, "primWireOut", invalid, "parameter", "roundBits"},
        {"biasedRoundBlock",
         {{"0", "u(8,4)"}},
         {{"roundBits", "two"}},
         "primWireOut",
         invalid,
         "parameter",
         "roundBits"},
        {"counterBlock",
         {{"portEnable", "u(1,0)"}},
         {{"counterLimit", "(16 x 3)"}},
         "primWireOut",
         invalid,
         "parameter",
         "counterLimit"},
        {"counterBlock", {{"portEnable", "u(1,0)"}}, {}, "primWireOut", invalid, "parameter", "counterLimit"},
        {"counterBlock", {}, {{"counterLimit", "8"}}, "primWireOut", unconnected, "port", "portEnable"},
        {"constBlock", {}, {}, "primWireOut", invalid, "parameter", "constValue"},
        // A type setting that is no type, however usable the value.
        {"constBlock",
         {},
         {{"constValue", "5"}, {"constType", "(typeSFixd 4 6)"}},
         "primWireOut",
         invalid,
         "parameter",
         "constType"},
        {"castBlock",
         {{"0", "u(8,0)"}},
         {{"castOutputType", "notAType"}},
         "primWireOut",
         invalid,
         "parameter",
         "castOutputType"},
        {"chooseBitsBlock", {{"0", "u(8,0)"}}, {}, "primWireOut", invalid, "parameter", "chooseBitsOutputType"},
        {"lutBlock",
         {{"lutPortAddr", "u(2,0)"}},
         {{"lutType", T("u(8,0)")}},
         "primWireOut",
         invalid,
         "parameter",
         "lutData"},
        {"constMultBlock", {{"0", "u(8,0)"}}, {}, "primWireOut", invalid, "parameter", "constValue"},
        {"divideBlock", {{"0", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "1"},
        {"addBlock", {{"x", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "0"},
        {"minBlock", {}, {}, "primWireOut", unconnected, "port", "0"},
        {"subBlock", {}, {}, "primWireOut", unconnected, "port", "0"},
        {"muxBlock", {{"0", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "muxPortSelect"},
        {"negateBlock", {}, {}, "primWireOut", unconnected, "port", "0"},
        {"delayBlock", {}, {}, "primWireOut", unconnected, "port", "0"},
        {"addSubBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "addSubPortSelect"},
        {"cmpEqBlock", {{"1", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "0"},
        {"scalarProductBlock",
         {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"2", "u(8,0)"}},
         {},
         "primWireOut",
         unconnected,
         "port",
         "3"},
        {"accBlock", {{"0", "u(8,0)"}}, {}, "primWireOut", unconnected, "port", "1"},
        {"fifoBlock", {{"fifoPortWriteEn", "u(1,0)"}}, {}, "fifoWireData", unconnected, "port", "fifoPortData"},
        {"demuxBlock", {{"portValid", "u(1,0)"}}, {}, "0", unconnected, "port", "demuxPortData"},
        {"selectBlock",
         {{"(selectPortkeyCtrl 0)", "u(1,0)"}},
         {},
         "primWireOut",
         unconnected,
         "port",
         "selectPortDefaultData"},
        {"forLoopBlock",
         {{"forLoopPortBodyDone", "u(1,0)"},
          {"forLoopPortLoopStart", "u(1,0)"},
          {"forLoopPortInitial", "u(4,0)"},
          {"forLoopPortLimit", "u(8,0)"},
          {"forLoopPortEnable", "u(1,0)"}},
         {},
         "forLoopWireCount",
         unconnected,
         "port",
         "forLoopPortStep"},
        {"cordicBlock",
         {{"cordicPortX", "s(2,14)"}, {"cordicPortAngle", "s(3,13)"}},
         {},
         "cordicWireX",
         unconnected,
         "port",
         "cordicPortY"},
        {"dualMemBlock",
         {{"dualMemPortWrite1En", "u(1,0)"}},
         {},
         "dualMemWireData1",
         unconnected,
         "port",
         "dualMemPortData1"},
    };
    for (const FaultCase& c : cases) {
        // The sources that feed the ports are named s0, s1 and so on, so a block called "a" sorts
        // before them and one called "z" after them. Each row runs once with either name.
        for (const char* name : {"a", "z"}) {
            clearDesign();
            // The log is emptied for each run, since the check below wants exactly one error and
            // would otherwise count those of earlier rows.
            log.entries.clear();
            Block* block = prim(c.kind, c.inputs, c.params, {c.result}, name);
            const std::string where = c.kind + " " + name;
            // Asking for the type comes before looking at the errors, because the inference behind
            // it is what writes the log. The "-" stands for a wire without a type.
            EXPECT_EQ("-", wireType(*block, c.result)) << where;
            // Comparing the whole list catches a second report as well as a missing one. It is an
            // ASSERT because the entry is taken from the back of the log next, which must not be
            // empty; a failure ends the test and skips the remaining rows.
            ASSERT_EQ(std::vector<std::string>{c.message}, errors()) << where;
            const testsupport::KitLog::Entry& entry = log.entries.back();
            EXPECT_EQ(c.kind, entry.params.at("blockType")) << where;
            EXPECT_EQ("[/top/" + std::string(name) + "]", entry.params.at("block")) << where;
            EXPECT_EQ(c.detail, entry.params.at(c.detailKey)) << where;
        }
    }
}

// A type setting that is no type: the error names the block, the setting,
// its value and what the setting takes, from either handler interface.
TEST_F(PrimFaults, ATypeSettingThatIsNoTypeSaysWhatItTakes) {
    const struct {
        std::string kind;
        test::Pairs inputs;
        test::Pairs params;
        // The full text of the report: the message first, then its parameters in alphabetical
        // order of their keys, from allowed to value.
        std::string line;
    } cases[] = {
        {"constBlock",
         {},
         {{"constValue", "5"}, {"constType", "(typeSFixd 4 6)"}},
         "PRIM_BLOCK_INVALID_PARAMETER allowed=an optional type block=[/top/b] blockType=constBlock "
         "parameter=constType value=(typeSFixd 4 6)"},
        {"castBlock",
         {{"0", "u(8,0)"}},
         {{"castOutputType", "notAType"}},
         "PRIM_BLOCK_INVALID_PARAMETER allowed=an optional type block=[/top/b] blockType=castBlock "
         "parameter=castOutputType value=notAType"},
    };
    // The castBlock row goes through TypeInferHandler2, the interface under which the single-kind
    // test finds that kind.
    for (const auto& c : cases) {
        clearDesign();
        log.entries.clear();
        Block* block = prim(c.kind, c.inputs, c.params);
        EXPECT_EQ("-", wireType(*block, "primWireOut")) << c.kind;
        EXPECT_EQ(std::vector<std::string>{c.line}, log.lines(2)) << c.kind;
    }
}

// A result its consumer types needs no report: the block is not untyped.
TEST_F(PrimFaults, NothingToReportWhenTheResultIsTypedFromOutside) {
    // The same block and input as the first fault row, again without roundBits. There it ends in
    // an invalid-parameter error; here the consumer makes the difference.
    Block* round = prim("truncateBlock", {{"0", "u(8,4)"}});
    // The consumer has to be in place before the type is asked for, as inference without it would
    // log the missing parameter.
    consume(*round, A_PRIM_WIRE_OUT, T("u(8,2)"));
    EXPECT_EQ(T("u(8,2)"), wireType(*round, "primWireOut"));
    EXPECT_TRUE(errors().empty());
}

// ------------------------------------------------------ a design from XML

// Constants feed an adder, a product, a cast, a comparison, a negation, a
// multiplexer, a delay, a truncation, a counter and a table, and an
// accumulator loop closed through a cast.
const char* const kMixedDesign = R"(<?xml version="1.0" encoding="UTF-8"?>
<fennick xmlns="urn:fennick:design">
  <design version="1.2">
    <model name="top">
      <block name="c1">
        <param name="blockType">constBlock</param>
        <param name="constValue">5</param>
        <wire name="primWireOut"/>
      </block>
      <block name="c2">
        <param name="blockType">constBlock</param>
        <param name="constValue">-3</param>
        <param name="constType">(typeSFixed 8 2)</param>
        <wire name="primWireOut"/>
      </block>
      <block name="add">
        <param name="0">[/top/c1/primWireOut]</param>
        <param name="1">[/top/c2/primWireOut]</param>
        <param name="blockType">addBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="mult">
        <param name="0">[/top/add/primWireOut]</param>
        <param name="1">[/top/c2/primWireOut]</param>
        <param name="blockType">multBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="cast">
        <param name="0">[/top/mult/primWireOut]</param>
        <param name="blockType">castBlock</param>
        <param name="castOutputType">(typeSFixed 12 4)</param>
        <wire name="primWireOut"/>
        <wire name="castWireClip"/>
      </block>
      <block name="cmp">
        <param name="0">[/top/cast/primWireOut]</param>
        <param name="1">[/top/c1/primWireOut]</param>
        <param name="blockType">cmpGEBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="neg">
        <param name="0">[/top/c1/primWireOut]</param>
        <param name="blockType">negateBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="mux">
        <param name="0">[/top/cast/primWireOut]</param>
        <param name="1">[/top/neg/primWireOut]</param>
        <param name="muxPortSelect">[/top/cmp/primWireOut]</param>
        <param name="blockType">muxBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="delay">
        <param name="0">[/top/mux/primWireOut]</param>
        <param name="blockType">delayBlock</param>
        <param name="delayLength">2</param>
        <wire name="primWireOut"/>
      </block>
      <block name="trunc">
        <param name="0">[/top/delay/primWireOut]</param>
        <param name="blockType">truncateBlock</param>
        <param name="roundBits">2</param>
        <wire name="primWireOut"/>
      </block>
      <block name="count">
        <param name="portEnable">[/top/cmp/primWireOut]</param>
        <param name="blockType">counterBlock</param>
        <param name="counterLimit">100</param>
        <wire name="primWireOut"/>
      </block>
      <block name="lut">
        <param name="lutPortAddr">[/top/count/primWireOut]</param>
        <param name="blockType">lutBlock</param>
        <param name="lutData">(1 2 3)</param>
        <wire name="primWireOut"/>
      </block>
      <block name="accAdd">
        <param name="0">[/top/trunc/primWireOut]</param>
        <param name="1">[/top/accDelay/primWireOut]</param>
        <param name="blockType">addBlock</param>
        <wire name="primWireOut"/>
      </block>
      <block name="accCast">
        <param name="0">[/top/accAdd/primWireOut]</param>
        <param name="blockType">castBlock</param>
        <param name="castOutputType">(typeSFixed 16 2)</param>
        <wire name="primWireOut"/>
      </block>
      <block name="accDelay">
        <param name="0">[/top/accCast/primWireOut]</param>
        <param name="blockType">delayBlock</param>
        <wire name="primWireOut"/>
      </block>
    </model>
  </design>
</fennick>
)";

// Reads the XML into a design, then asks one pass for the type of each block's output and compares
// it with the type worked out by hand. Nothing is typed in the XML except through constType and
// castOutputType, so the other types have to come from the rules.
TEST_F(PrimFaults, AMixedDesignFromXMLReachesTheFixedPointOfTheRules) {
    Design read(ctx);
    std::istringstream in(kMixedDesign);
    XMLServices xml;
    xml.fromXML(in, read, XMLServices::silentErrorFunc);
    // Reading reports failure through the state of the stream, and the error function passed in is
    // silent, so this check is what stops the test on unreadable XML.
    ASSERT_FALSE(in.fail());
    Model* model = read.getModel(str("top"));
    ASSERT_NE(nullptr, model);

    // One pass answers all the queries below, so the types are those of a single inference over
    // the whole design and not of a fresh one per wire.
    GlobalTypePass types;
    const auto typeOf = [&](const std::string& block, const std::string& wire) {
        const Block* b = model->getBlock(str(block));
        // A block that was not read gives an invalid reference and so "-", which shows up as a
        // mismatch under the block's name instead of a null dereference.
        const PureValueRef type = b ? types.getType(b->getWire(str(wire)), {}) : PureValueRef();
        return type.valid() ? type->toString() : "-";
    };
    // Adding u(3,0) and s(8,2) takes six integer bits with the sign, one for the carry and two of
    // fraction: s(9,2). The product adds widths and fractions, 9 + 8 and 2 + 2, giving s(17,4).
    // Negating u(3,0) needs a sign bit, hence s(4,0). The counter runs below 100, which fits in
    // seven bits, and the largest table entry, 3, fits in two. In the loop, s(12,2) plus s(16,2)
    // gives s(17,2).
    const test::Pairs expected = {
        {"c1", "u(3,0)"},    {"c2", "s(8,2)"},  {"add", "s(9,2)"},     {"mult", "s(17,4)"},    {"cast", "s(12,4)"},
        {"cmp", "u(1,0)"},   {"neg", "s(4,0)"}, {"mux", "s(12,4)"},    {"delay", "s(12,4)"},   {"trunc", "s(12,2)"},
        {"count", "u(7,0)"}, {"lut", "u(2,0)"}, {"accAdd", "s(17,2)"}, {"accCast", "s(16,2)"}, {"accDelay", "s(16,2)"},
    };
    for (const auto& entry : expected) EXPECT_EQ(T(entry.second), typeOf(entry.first, "primWireOut")) << entry.first;
    EXPECT_EQ(T("u(1,0)"), typeOf("cast", "castWireClip"));
    // The loop's adder feeds its cast a wider type; the cast keeps its own.
    const PureValueRef castInput = types.getType(model->getBlock(str("accCast"))->getPort(num(0)), {});
    // Looks at the input port of the cast rather than its output. The fixed s(16,2) output is what
    // lets the loop settle: the adder makes its result a bit wider than its wider input, so
    // without the cast each trip round the loop would ask for one more bit.
    EXPECT_EQ(T("s(17,2)"), castInput.valid() ? castInput->toString() : "-");
    // The loop must settle without any report, including one about a block that was visited before
    // its inputs had types.
    EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace fsdk
