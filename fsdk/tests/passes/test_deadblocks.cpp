// Dead block and dead model removal: what each of the four block passes
// keeps of one design with every kind of liveness, the queue that takes up
// drivers already walked past, and the models kept by synthesis outputs.
#include "fsdk/deadblockpass.h"
#include "fsdk/deadmodelpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::connect;

class DeadBlocks : public test::PassTest {
protected:
    // One model with blocks alive for different reasons; "sub" is what the
    // reference "m" instantiates.
    void build() {
        Model* sub = Model::create(*design, "sub");
        make(*sub, "in", A_INPUT_BLOCK.getString(), {}, {"a"});
        make("in", A_INPUT_BLOCK.getString(), {}, {"x"});
        make("f0", "mortal");
        make("f1", "mortal", {{"0", "f0.primWireOut"}});
        make("out", A_OUTPUT_BLOCK.getString(), {{"0", "f1.primWireOut"}}, {});
        // A chain that feeds nothing.
        make("c1", "mortal");
        make("c2", "mortal", {{"0", "c1.primWireOut"}});
        make("c3", "mortal", {{"0", "c2.primWireOut"}});
        // A loop, and a loop with a tail, that reach nothing immortal.
        make("l1", "mortal");
        make("l2", "mortal", {{"0", "l1.primWireOut"}});
        connect(*block("l2"), "primWireOut", *block("l1"), num(0));
        make("p", "mortal");
        make("q", "mortal", {{"0", "p.primWireOut"}});
        make("r", "mortal", {{"0", "q.primWireOut"}});
        connect(*block("r"), "primWireOut", *block("q"), num(1));
        // A model reference whose outputs feed nothing, and its driver.
        make("mf", "mortal");
        make("m", A_MODEL_BLOCK.getString(), {{"a", "mf.primWireOut"}}, {"b"})->setParam(A_MODEL_NODE.get(ctx), *sub);
        // Enable sinks with and without their input 0.
        make("e0", "mortal");
        make("en", A_ENABLE_SINK_BLOCK.getString(), {{"0", "e0.primWireOut"}}, {});
        make("e1", "mortal");
        make("en2", A_ENABLE_SINK_BLOCK.getString(), {{"1", "e1.primWireOut"}}, {});
        // A goto and its source.
        make("gs", "mortal");
        make("g", A_GOTO_BLOCK.getString(), {{A_GOTO_PORT_IN.getString(), "gs.primWireOut"}}, {});
        // Type pins with and without an input.
        make("ps", "mortal");
        make("pin", A_TYPE_PIN_BLOCK.getString(), {{"0", "ps.primWireOut"}}, {});
        make("pin2", A_TYPE_PIN_BLOCK.getString(), {}, {});
    }

    std::string survivors() const {
        std::string names;
        for (const Block& b : *top) names += (names.empty() ? "" : " ") + b.getName()->toString();
        return names;
    }
};

TEST_F(DeadBlocks, EachPassKeepsWhatItsModeProtects) {
    const std::pair<std::string, std::string> rows[] = {
        {DeadBlockPass::sName, "e0 en f0 f1 g gs in l1 l2 m mf out p pin ps q r"},
        {DeadBlockLatePass::sName, "e0 en f0 f1 in l1 l2 out p pin ps q r"},
        {AggressiveDeadBlockPass::sName, "e0 en f0 f1 g gs in m mf out pin ps"},
        {AggressiveDeadBlockLatePass::sName, "e0 en f0 f1 in out pin ps"},
    };
    for (const auto& row : rows) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        build();
        run({row.first});
        EXPECT_EQ(row.second, survivors()) << row.first;
        // The referenced model is not the business of the block passes.
        EXPECT_EQ(1u, design->getModel(str("sub"))->size()) << row.first;
    }
}

TEST_F(DeadBlocks, DriversWalkedPastAreTakenUpAgain) {
    // Block order against and along the chain: the tail is found dead
    // either first or last.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{"c", "b", "a"}}) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        make(names[0], "mortal");
        make(names[1], "mortal", {{"0", names[0] + ".primWireOut"}});
        make(names[2], "mortal", {{"0", names[1] + ".primWireOut"}, {"1", names[1] + ".primWireOut"}});
        // A block that feeds itself has a consumer, yet nothing else.
        make("self", "mortal");
        connect(*block("self"), "primWireOut", *block("self"), num(0));
        run({DeadBlockPass::sName});
        EXPECT_EQ("self", survivors()) << names[0];
    }
}

TEST_F(DeadBlocks, SynthesisOutputsKeepTheModelsTheyInstantiate) {
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    Model* c = Model::create(*design, "c");
    Model* lost = Model::create(*design, "lost");
    Model* below = Model::create(*design, "below");
    top->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), A_SYNTH_OUTPUT_HDL_ROOT.get(ctx));
    c->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("anything"));
    addModelRef(*top, "ra", *a);
    addModelRef(*a, "rb", *b);
    addModelRef(*b, "rb2", *b);  // a model that references itself ends the walk
    addModelRef(*lost, "rbelow", *below);
    addBlock(*a, "empty", A_MODEL_BLOCK.getString());
    // A model node that names no model keeps nothing.
    addBlock(*a, "wrong", A_MODEL_BLOCK.getString())->setParam(A_MODEL_NODE.get(ctx), *addBlock(*lost, "x", "mortal"));
    run({DeadModelPass::sName});
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "top"}), childNames(*design));
    EXPECT_EQ((std::vector<std::string>{"MODEL_BLOCK_WITHOUT_MODEL_NODE block=[/a/empty]"}), logged(1));
}

TEST_F(DeadBlocks, WithoutAnyOutputEveryModelGoesWithAWarning) {
    Model::create(*design, "other");
    run({DeadModelPass::sName});
    EXPECT_EQ(0u, design->size());
    EXPECT_EQ((std::vector<std::string>{"NO_SYNTH_OUTPUT_MODEL models=2"}), logged(1));
    // Nothing to remove, nothing to say.
    run({DeadModelPass::sName});
    EXPECT_EQ(1u, logged(1).size());
}

}  // namespace
}  // namespace fsdk
