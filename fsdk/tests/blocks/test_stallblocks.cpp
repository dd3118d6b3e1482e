// The stall-protocol blocks: their typing through global type inference,
// the renumbering of data elements, parts and members by the three unroll
// passes, malformed data keys from a design (reported, block unchanged),
// and the registration.
#include <gtest/gtest.h>

#include <testsupport/kitchecks.h>

#include "blocktesting.h"
#include "fsdk/globals.h"
#include "fsdk/stallblocks.h"

namespace fsdk {
namespace {

using Names = std::vector<std::string>;
using Keys = std::vector<PureValueRef>;

// These texts are both handed to feedFrom and consume as signal types and compared letter by
// letter with what typeText returns, so they have to match the printed form of a type value
// exactly.
const std::string kBit = "(typeUFixed 1 0)";
const std::string kU8 = "(typeUFixed 8 0)";
const std::string kS1 = "(typeSFixed 1 15)";

class StallBlocks : public test::BlockTest {
protected:
    // GoogleTest constructs the fixture anew for every TEST_F, so this registration runs before
    // each test body.
    StallBlocks() { registerStallBlocks(*ctx); }

    // Builds the tuple (kind n) that names the n-th valid, stall or data signal: kind
    // stallenterPortkeyDataBack with n = 2 prints as (stallenterPortkeyDataBack 2). Unrolling
    // changes the number and keeps the kind.
    PureValueRef numbered(const StaticString& kind, int n) const {
        return PureTupleValue::get(kind.get(ctx), num(n), ctx);
    }

    // An absent type becomes "-", so a test can expect "no type" with an ordinary text comparison
    // and never dereferences an invalid reference.
    std::string typeText(const PureValueRef& value) const { return value.valid() ? value->toString() : "-"; }

    // A stall enter (or exit) block with the stall and valid signals and
    // one data input and output per type, each output read by a consumer.
    Block* boundary(const StaticString& type, const std::string& name, const std::vector<std::string>& dataTypes) {
        // The kind is told by the address of the constant, not by its text. Callers have to pass
        // A_STALLENTER_BLOCK itself; any other object, even a copy with the same string, is built
        // with the exit signals.
        const bool enter = &type == &A_STALLENTER_BLOCK;
        Block* block = test::addBlock(*top, name, type.getString());
        // The order of these calls fixes the names the tests look up later. Sources count from s0
        // and readers from k0, with stall and valid first, so data input 0 comes from s2, data
        // input 1 from s3, and data output 0 is read by k2.
        feedFrom(*block, (enter ? A_STALLENTER_PORT_STALL_FRONT : A_STALLEXIT_PORT_STALL_FRONT).get(ctx), kBit);
        feedFrom(*block, (enter ? A_STALLENTER_PORT_VALID_BACK : A_STALLEXIT_PORT_VALID_BACK).get(ctx), kBit);
        consume(*block, (enter ? A_STALLENTER_WIRE_STALL_BACK : A_STALLEXIT_WIRE_STALL_BACK).get(ctx), kBit);
        consume(*block, (enter ? A_STALLENTER_WIRE_VALID_FRONT : A_STALLEXIT_WIRE_VALID_FRONT).get(ctx), kBit);
        // Data numbers start at 0 and have no gaps, which is the numbering the unroll passes
        // accept. The malformed-key test breaks it on purpose by adding one more signal
        // afterwards.
        for (std::size_t n = 0; n < dataTypes.size(); ++n) {
            const int k = static_cast<int>(n);
            feedFrom(*block, numbered(enter ? A_STALLENTER_PORTKEY_DATA_BACK : A_STALLEXIT_PORTKEY_DATA_BACK, k),
                     dataTypes[n]);
            consume(*block, numbered(enter ? A_STALLENTER_WIREKEY_DATA_FRONT : A_STALLEXIT_WIREKEY_DATA_FRONT, k),
                    dataTypes[n]);
        }
        return block;
    }
};

// ------------------------------------------------------------- typing

TEST_F(StallBlocks, StallRegisterTyping) {
    Block* r = test::addBlock(*top, "reg", A_STALLREG_BLOCK.getString());
    feedFrom(*r, A_STALLREG_PORT_STALL_FRONT.get(ctx), kBit);
    // Input 0 is one bit wide but signed, input 1 is two bits wide. The pair shows that the
    // register passes a one-bit valid type through as it is and gives no type for a wider one.
    feedFrom(*r, numbered(A_STALLREG_PORTKEY_VALID_BACK, 0), "(typeSFixed 1 0)");
    feedFrom(*r, numbered(A_STALLREG_PORTKEY_VALID_BACK, 1), "(typeUFixed 2 0)");
    feedFrom(*r, numbered(A_STALLREG_PORTKEY_DATA_BACK, 0), kS1);
    feedFrom(*r, numbered(A_STALLREG_PORTKEY_DATA_BACK, 1), "(typeAggregate (typeUFixed 8 0) (typeSFixed 1 15))");
    // Names that fit no numbered signal are passed over.
    feedFrom(*r, PureTupleValue::get(A_STALLREG_PORTKEY_DATA_BACK.get(ctx), str("x"), ctx), kS1);
    // Wires are created by hand because nothing reads these outputs; getType needs a wire to ask
    // about.
    for (const PureValueRef& name :
         Keys{A_STALLREG_WIRE_STALL_BACK.get(ctx), numbered(A_STALLREG_WIREKEY_VALID_FRONT, 0),
              numbered(A_STALLREG_WIREKEY_VALID_FRONT, 1), numbered(A_STALLREG_WIREKEY_DATA_FRONT, 0),
              numbered(A_STALLREG_WIREKEY_DATA_FRONT, 1)})
        Wire::create(*r, name);

    GlobalTypePass types;
    const auto wireType = [&](const PureValueRef& name) {
        return typeText(types.getType(r->getWire(name), RefChain()));
    };
    EXPECT_EQ(wireType(A_STALLREG_WIRE_STALL_BACK.get(ctx)), kBit);
    // The signed one-bit type comes through unchanged here, whereas the enable block in the next
    // test turns the same input type into kBit.
    EXPECT_EQ(wireType(numbered(A_STALLREG_WIREKEY_VALID_FRONT, 0)), "(typeSFixed 1 0)");
    EXPECT_EQ(wireType(numbered(A_STALLREG_WIREKEY_VALID_FRONT, 1)), "-");
    EXPECT_EQ(wireType(numbered(A_STALLREG_WIREKEY_DATA_FRONT, 0)), kS1);
    // Data input 1 is an aggregate, and the register infers no type for it, while the scalar on
    // data input 0 is passed on.
    EXPECT_EQ(wireType(numbered(A_STALLREG_WIREKEY_DATA_FRONT, 1)), "-");
    EXPECT_EQ(typeText(types.getType(r->getPort(numbered(A_STALLREG_PORTKEY_VALID_BACK, 0)), RefChain())),
              "(typeSFixed 1 0)");
}

TEST_F(StallBlocks, StallEnableAndBoundaryTyping) {
    Block* e = test::addBlock(*top, "en", A_STALLENABLE_BLOCK.getString());
    feedFrom(*e, numbered(A_STALLENABLE_PORTKEY_VALID_BACK, 0), "(typeSFixed 1 0)");
    feedFrom(*e, numbered(A_STALLENABLE_PORTKEY_STALL_FRONT, 0), kBit);
    // Valid output 1 has no valid input 1 behind it. It is still expected to be kBit below, so the
    // enable block types its outputs without needing the matching input.
    for (const PureValueRef& name :
         Keys{A_STALLENABLE_WIRE_ENABLE.get(ctx), A_STALLENABLE_WIRE_STALL_BACK.get(ctx),
              numbered(A_STALLENABLE_WIREKEY_VALID_FRONT, 0), numbered(A_STALLENABLE_WIREKEY_VALID_FRONT, 1)})
        Wire::create(*e, name);
    Block* x = boundary(A_STALLEXIT_BLOCK, "exit", {kU8, "(typeVector 3 (typeSFixed 1 15))"});

    GlobalTypePass types;
    // Covers enable, stall back and both valid outputs at once; the wire name in the message tells
    // which one differs.
    for (const Wire& wire : *e)
        EXPECT_EQ(typeText(types.getType(wire, RefChain())), kBit) << wire.getName()->toString();
    EXPECT_EQ(typeText(types.getType(x->getWire(A_STALLEXIT_WIRE_VALID_FRONT.get(ctx)), RefChain())), kBit);
    EXPECT_EQ(typeText(types.getType(x->getWire(numbered(A_STALLEXIT_WIREKEY_DATA_FRONT, 0)), RefChain())), kU8);
    EXPECT_EQ(typeText(types.getType(x->getWire(numbered(A_STALLEXIT_WIREKEY_DATA_FRONT, 1)), RefChain())),
              "(typeVector 3 (typeSFixed 1 15))");
    EXPECT_TRUE(messages().empty());
}

// ---------------------------------------------------------- unrolling

TEST_F(StallBlocks, VectorDataRenumberedElementByElement) {
    // The vector of 3 takes numbers 0 to 2, which pushes the scalar from data 1 to data 3.
    Block* se = boundary(A_STALLENTER_BLOCK, "se", {"(typeVector 3 (typeUFixed 8 0))", kS1});
    // A parameter on the vector wire, used below to check that each of the three element wires
    // receives a copy.
    se->getWire(numbered(A_STALLENTER_WIREKEY_DATA_FRONT, 0))->setParam(str("note"), str("kept"));
    // Fetched before the pass runs: the stall block is replaced, but its reader stays and is only
    // rewired, so the pointer can still be used afterwards.
    Block* reader = top->getBlock(str("k2"));  // reads data output 0
    run({UnrollVectorPass::sName});
    EXPECT_TRUE(messages().empty());

    EXPECT_EQ(top->getBlock(str("se")), nullptr);
    const Block* r = top->getBlock(str("se_vunroll"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(typeOf(*r), "stallenterBlock");
    // Tuples sort before strings.
    EXPECT_EQ(portKeys(*r),
              (Names{"(stallenterPortkeyDataBack 0)", "(stallenterPortkeyDataBack 1)", "(stallenterPortkeyDataBack 2)",
                     "(stallenterPortkeyDataBack 3)", "stallenterPortStallFront", "stallenterPortValidBack"}));
    EXPECT_EQ(wireNames(*r), (Names{"(stallenterWirekeyDataFront 0)", "(stallenterWirekeyDataFront 1)",
                                    "(stallenterWirekeyDataFront 2)", "(stallenterWirekeyDataFront 3)",
                                    "stallenterWireStallBack", "stallenterWireValidFront"}));
    // Proves that the scalar moved together with its source: s3 fed data 1 before the pass and
    // feeds data 3 now.
    EXPECT_EQ(feed(*r, numbered(A_STALLENTER_PORTKEY_DATA_BACK, 3)), "s3.o");
    for (int k = 0; k < 3; ++k) {
        const Wire* w = r->getWire(numbered(A_STALLENTER_WIREKEY_DATA_FRONT, k));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getParam(str("note"))->toString(), "kept") << k;
    }
    // The reader still wants a whole vector, so a pack block collects the elements again. Its name
    // is made of the old block and wire names, and the feed text quotes it because it contains
    // spaces and parentheses.
    const std::string pack = "se_(stallenterWirekeyDataFront 0)_vp0";
    EXPECT_EQ(feed(*reader, "i"), "\"" + pack + "\".vectorPackWireOut");
    // Element 2 of the pack must come from data output 2, so the order of the elements survives
    // the renumbering.
    EXPECT_EQ(feed(*top->getBlock(str(pack)), num(2)), "se_vunroll.(stallenterWirekeyDataFront 2)");
}

TEST_F(StallBlocks, ComplexDataTakeTwoNumbers) {
    // The complex input takes numbers 0 and 1 for its two parts, so the scalar moves from data 1
    // to data 2.
    boundary(A_STALLEXIT_BLOCK, "sx", {"(typeComplex (typeSFixed 1 15))", kS1});
    run({UnrollComplexPass::sName});
    EXPECT_TRUE(messages().empty());
    const Block* r = top->getBlock(str("sx_cunroll"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(portKeys(*r),
              (Names{"(stallexitPortkeyDataBack 0)", "(stallexitPortkeyDataBack 1)", "(stallexitPortkeyDataBack 2)",
                     "stallexitPortStallFront", "stallexitPortValidBack"}));
    EXPECT_EQ(wireNames(*r),
              (Names{"(stallexitWirekeyDataFront 0)", "(stallexitWirekeyDataFront 1)", "(stallexitWirekeyDataFront 2)",
                     "stallexitWireStallBack", "stallexitWireValidFront"}));
    // The real input keeps its own wire.
    EXPECT_EQ(feed(*r, numbered(A_STALLEXIT_PORTKEY_DATA_BACK, 2)), "s3.o");
}

TEST_F(StallBlocks, AggregateDataTakeOneNumberPerMember) {
    // Two members take numbers 0 and 1, and the scalar after them moves from data 1 to data 2.
    boundary(A_STALLENTER_BLOCK, "sa", {"(typeAggregate (typeUFixed 8 0) (typeSFixed 1 15))", kS1});
    run({UnrollAggregatePass::sName});
    EXPECT_TRUE(messages().empty());
    const Block* r = top->getBlock(str("sa_aunroll"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(portKeys(*r),
              (Names{"(stallenterPortkeyDataBack 0)", "(stallenterPortkeyDataBack 1)", "(stallenterPortkeyDataBack 2)",
                     "stallenterPortStallFront", "stallenterPortValidBack"}));
    // Three data outputs plus stall back and valid front make five.
    EXPECT_EQ(wireNames(*r).size(), 5u);
    EXPECT_EQ(feed(*r, numbered(A_STALLENTER_PORTKEY_DATA_BACK, 2)), "s3.o");
}

TEST_F(StallBlocks, MalformedDataKeysAreReportedAndLeaveTheBlock) {
    // One bad key and the side it goes on: port true adds it as an input, false as an output,
    // which also selects the expected message and parameter name.
    struct Case {
        std::string name;
        PureValueRef key;
        bool port;
    };
    const PureValueRef kind = A_STALLENTER_PORTKEY_DATA_BACK.get(ctx),
                       wireKind = A_STALLENTER_WIREKEY_DATA_FRONT.get(ctx);
    // Each key is added to a block whose only regular data signal is number 0. A number alone is
    // thus not enough: 5 and 3 are whole and positive but leave a gap, 1e12 does not fit an int,
    // and "other kind" puts an input kind on an output.
    const std::vector<Case> cases = {
        {"string number", PureTupleValue::get(kind, str("x"), ctx), true},
        {"negative number", PureTupleValue::get(kind, num(-1), ctx), true},
        {"fraction", PureTupleValue::get(kind, NumberValue::get(0.5, ctx), ctx), true},
        {"gap", PureTupleValue::get(kind, num(5), ctx), true},
        {"three elements", PureTupleValue::get(kind, num(1), num(1), ctx), true},
        {"plain string", str("extra"), true},
        {"huge number", PureTupleValue::get(kind, NumberValue::get(1e12, ctx), ctx), true},
        {"other kind", PureTupleValue::get(kind, num(1), ctx), false},
        {"wire gap", PureTupleValue::get(wireKind, num(3), ctx), false},
    };
    for (const Case& c : cases) {
        // The checks below read entry 0, so reports of the previous case have to go first.
        log.entries.clear();
        // The position in the vector gives distinct names b0, b1 and so on. The subtraction is
        // valid because c is a reference into the vector's contiguous storage, not a copy.
        const std::string name = "b" + std::to_string(&c - cases.data());
        Block* b = boundary(A_STALLENTER_BLOCK, name, {"(typeVector 2 (typeUFixed 8 0))"});
        if (c.port)
            feedFrom(*b, c.key, kU8);
        else
            consume(*b, c.key, kU8);
        // An empty result means that no check failed: a bad key is a reported design error, not an
        // internal one.
        EXPECT_EQ(testsupport::failedCheck([&] { run({UnrollVectorPass::sName}); }), "") << c.name;
        ASSERT_FALSE(log.entries.empty()) << c.name;
        EXPECT_EQ(log.entries[0].message, c.port ? "STALL_UNROLL_INVALID_PORT_KEY" : "STALL_UNROLL_INVALID_WIRE_KEY")
            << c.name;
        EXPECT_EQ(log.entries[0].params.at(c.port ? "port" : "wire"), c.key->toString()) << c.name;
        // The same pointer under the old name, and no _vunroll block, show that the pass gave up
        // before replacing anything.
        EXPECT_EQ(top->getBlock(str(name)), b) << c.name;
        EXPECT_EQ(top->getBlock(str(name + "_vunroll")), nullptr) << c.name;
        // All cases share one model, so this block would be visited and reported again in the next
        // run and could take entry 0. Changing its type takes it out of the stall handlers' reach.
        top->getBlock(str(name))->setParam(A_BLOCK_TYPE.get(ctx), str("done"));
    }
}

TEST_F(StallBlocks, Registration) {
    for (const StaticString* type :
         {&A_STALLREG_BLOCK, &A_STALLENABLE_BLOCK, &A_STALLENTER_BLOCK, &A_STALLEXIT_BLOCK}) {
        const BlockClass* blockClass = ctx->getBlockClass(type->get(ctx));
        // Just the enter and exit blocks carry unroll handlers, so the three comparisons below
        // also check that the register and enable blocks have none.
        const bool boundaryBlock = type == &A_STALLENTER_BLOCK || type == &A_STALLEXIT_BLOCK;
        EXPECT_NE(blockClass->lookupHandler<TypeInferHandler2>(), nullptr) << type->getString();
        EXPECT_EQ(blockClass->lookupHandler<VectorUnrollHandler>() != nullptr, boundaryBlock) << type->getString();
        EXPECT_EQ(blockClass->lookupHandler<ComplexUnrollHandler>() != nullptr, boundaryBlock) << type->getString();
        EXPECT_EQ(blockClass->lookupHandler<AggregateUnrollHandler>() != nullptr, boundaryBlock) << type->getString();
    }
    // A non-null handler is not enough here: the cast also checks that the exit block got its own
    // handler class and not, say, the one of the enter block.
    EXPECT_NE(dynamic_cast<const internal::StallExitTypeHandler*>(
                  ctx->getBlockClass(A_STALLEXIT_BLOCK.get(ctx))->lookupHandler<TypeInferHandler2>()),
              nullptr);
}

}  // namespace
}  // namespace fsdk
