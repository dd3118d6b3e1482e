// Ready signals: which uses of a ready block the check accepts, how it names
// the first wrong one, and the constant one that replaces every ready block.
#include <memory>

#include <testsupport/kitchecks.h>

#include "fsdk/checkreadysignalsusepass.h"
#include "fsdk/decomposereadysignalspass.h"
#include "fsdk/types.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::connect;
using testsupport::failedCheck;

class ReadySignals : public test::UnrollTest {
protected:
    Block* ready(Model& model, const std::string& name) {
        Block* block = addBlock(model, name, A_READY_BLOCK.getString());
        Wire::create(*block, A_PRIM_WIRE_OUT.get(ctx));
        return block;
    }
    // The ready block feeds an input of a new block of the kind.
    Block* consumer(Block& readyBlock, const std::string& name, const std::string& kind) {
        Block* block = addBlock(readyBlock.getModel(), name, kind);
        connect(readyBlock, A_PRIM_WIRE_OUT.getString(), *block, "ready");
        return block;
    }

    // Runs the check and keeps it.
    const CheckReadySignalsUsePass& check() {
        PassScheduler scheduler;
        scheduler.requirePass(CheckReadySignalsUsePass::sName);
        results.reset(new PassResults(scheduler.apply(*design)));
        return static_cast<const CheckReadySignalsUsePass&>(results->getPass(CheckReadySignalsUsePass::sName));
    }

    // Released before the design goes.
    std::unique_ptr<PassResults> results;
};

// Only one input of one channel-out block is a correct use.
TEST_F(ReadySignals, OnlyTheSoleDriverOfAChannelOutIsUsedCorrectly) {
    struct Case {
        std::string use;
        std::vector<std::string> consumers;  // kinds of the blocks fed
        bool wrong;
    };
    const std::vector<Case> cases = {
        {"one channel-out input", {"channelOutBlock"}, false},
        {"two channel-out inputs", {"channelOutBlock", "channelOutBlock"}, true},
        {"nothing", {}, true},
        {"another kind", {"delayBlock"}, true},
        {"a channel-out and another kind", {"channelOutBlock", "delayBlock"}, true},
    };
    for (const Case& c : cases) {
        Model* m = Model::create(*design, "m");
        Block* r = ready(*m, "r");
        for (std::size_t i = 0; i < c.consumers.size(); ++i) consumer(*r, "k" + std::to_string(i), c.consumers[i]);
        EXPECT_EQ(c.wrong, check().isWronglyUsedReadyBlock()) << c.use;
        results.reset();
        delete m;
    }
    // A ready block without its output is wrongly used as well.
    Model* m = Model::create(*design, "m");
    addBlock(*m, "r", A_READY_BLOCK.getString());
    EXPECT_TRUE(check().isWronglyUsedReadyBlock());
    EXPECT_EQ("r", check().firstWronglyUsedReadyBlockHumanIdentifier());
}

// The first wrong use in model, then block order is named: by its quoted
// Simulink path, else by its name; the second is never looked at.
TEST_F(ReadySignals, TheFirstWrongUseIsNamedByItsPath) {
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    consumer(*ready(*a, "fine"), "out", "channelOutBlock");
    Block* first = ready(*a, "rdy");
    ready(*b, "also");
    EXPECT_EQ("rdy", check().firstWronglyUsedReadyBlockHumanIdentifier());

    first->setParam(A_SIMULINK_PATH.get(ctx), str("top/sub/Ready"));
    EXPECT_EQ("\"top/sub/Ready\"", check().firstWronglyUsedReadyBlockHumanIdentifier());

    delete first;
    EXPECT_EQ("also", check().firstWronglyUsedReadyBlockHumanIdentifier());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ReadySignals, TheNameNeedsARunThatFoundAWrongUse) {
    CheckReadySignalsUsePass fresh;
    EXPECT_TRUE(fresh.isWronglyUsedReadyBlock());
    EXPECT_EQ("m_passHasBeenRun", failedCheck([&] { fresh.firstWronglyUsedReadyBlockHumanIdentifier(); }));

    consumer(*ready(*top, "r"), "out", "channelOutBlock");
    const CheckReadySignalsUsePass& clean = check();
    EXPECT_FALSE(clean.isWronglyUsedReadyBlock());
    EXPECT_EQ("isWronglyUsedReadyBlock()", failedCheck([&] { clean.firstWronglyUsedReadyBlockHumanIdentifier(); }));
}

// Every ready block becomes a typed constant one that feeds what it fed.
TEST_F(ReadySignals, DecompositionStandsAConstantOneInForEveryReadyBlock) {
    Block* r = ready(*top, "r");
    std::vector<Block*> fed;
    for (const char* name : {"k0", "k1", "k2"}) fed.push_back(consumer(*r, name, "channelOutBlock"));
    addBlock(*top, "s_constOne", "delayBlock");
    Block* s = ready(*top, "s");
    Block* sFed = consumer(*s, "k3", "channelOutBlock");
    Model* other = Model::create(*design, "other");
    consumer(*ready(*other, "t"), "k", "channelOutBlock");
    run({DecomposeReadySignalsPass::sName});

    EXPECT_EQ(nullptr, top->getBlock(str("r")));
    const Block* one = top->getBlock(str("r_constOne"));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ("constBlock", typeOf(*one));
    EXPECT_EQ(num(1), one->getParam(A_CONST_VALUE.get(ctx)));
    EXPECT_EQ(NumTypeSpec::ufixed(1, 0).toValue(ctx), one->getParam(A_CONST_TYPE.get(ctx)));
    for (const Block* k : fed) EXPECT_EQ("r_constOne.primWireOut", feed(*k, "ready"));
    // A taken name is made unique as usual.
    EXPECT_EQ("(dupName 0 s_constOne).primWireOut", feed(*sFed, "ready"));
    EXPECT_EQ(nullptr, top->getBlock(str("s")));
    EXPECT_NE(nullptr, other->getBlock(str("t_constOne")));
    EXPECT_EQ(nullptr, other->getBlock(str("t")));
}

}  // namespace
}  // namespace fsdk
