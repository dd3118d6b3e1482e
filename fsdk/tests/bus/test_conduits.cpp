// Conduits: the roles and interfaces of the signals that leave a component
// outside its bus, per model input and output, carried up the hierarchy.
#include "bustesting.h"
#include "fsdk/conduitsetuppass.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::wireOf;

// Builds small models by hand, runs the conduit pass over the design and compares what it found as
// lines of text. input() and output() supply a model's boundary blocks, through() puts a block in
// the way of a signal, and conduits() turns the result into lines grouped by model name. Its lines
// describe the design as it is at the call, so a test has to finish its wiring first. The last
// test asks a pass object directly, without running it.
class Conduits : public test::BusTest {
protected:
    // The conduits of every model, as "name: role interface" lines.
    std::map<std::string, std::vector<std::string>> conduits() {
        PassScheduler scheduler;
        scheduler.requirePass(ConduitSetupPass::sName);
        // Has to stay alive while `pass` is in use, since that is a reference into it. The
        // returned lines are text of their own and don't depend on it.
        PassResults results = scheduler.apply(*design);
        auto& pass = static_cast<ConduitSetupPass&>(results.getPass(ConduitSetupPass::sName));
        std::map<std::string, std::vector<std::string>> lines;
        // A model gets a key in `lines` only through its first conduit, so at() throws for a model
        // without one. A role or interface that is not set prints as "-".
        for (const auto& model : pass.getConduitInfos())
            for (const auto& entry : model.second)
                lines[text(model.first->getName())].push_back(text(entry.first) + ": " + text(entry.second.role) + " " +
                                                              text(entry.second.interfaceName));
        return lines;
    }
    // Creates the boundary block on the first call and returns the same one afterwards, so tests
    // can call it again for each further signal of a model.
    Block* input(Model& model) {
        return model.getInputBlock() ? model.getInputBlock() : addBlock(model, "in", "inputBlock");
    }
    Block* output(Model& model) {
        return model.getOutputBlock() ? model.getOutputBlock() : addBlock(model, "out", "outputBlock");
    }
    // A pass-through block between the wire and a new wire "o".
    Wire& through(Model& model, const std::string& name, Wire& wire) {
        // The block has one input and one output, both called "o". That single input is what lets
        // the pass walk on through it, unlike the two-input block in the first test.
        Block* block = addBlock(model, name, "unschedBlock");
        block->setParam(str("o"), wire);
        return wireOf(*block, "o");
    }
    // The inner part of a signal name that states its own role. Paired with a plain name it prints
    // as "((corridorIfaceRole startofpacket) p)".
    PureValueRef rolePair(const std::string& role) const {
        return PureTupleValue::get(A_CORRIDOR_IFACE_ROLE.get(ctx), str(role), ctx);
    }
};

TEST_F(Conduits, BoundaryBlocksNameTheRolesOfTheirSignals) {
    Block* in = input(*top);
    Block* channel = addBlock(*top, "ch", A_CHANNEL_IN_BLOCK.getString());
    channel->setParam(A_PORT_VALID.get(ctx), wireOf(*in, "v"));
    channel->setParam(A_PORT_CHANNEL.get(ctx), through(*top, "t", wireOf(*in, "c")));
    // The key "d" stands for no special role, so the signal counts as data.
    channel->setParam(str("d"), wireOf(*in, "d"));
    // Through a block of two inputs the walk stops.
    Block* two = addBlock(*top, "two", "addBlock");
    two->setParam(num(0), wireOf(*in, "x"));
    two->setParam(num(1), wireOf(*in, "y"));
    // Neither "x" nor "y" may show up in the expected lines, although both reach the channel
    // through this block.
    channel->setParam(str("e"), wireOf(*two, "primWireOut"));

    Block* out = output(*top);
    Block* chOut = addBlock(*top, "chOut", A_CHANNEL_OUT_BLOCK.getString());
    // The name of the ready wire is a setting of the block. Here "rdy" therefore yields the role
    // ready, while "q" from the same block is plain data.
    chOut->setParam(A_CHANNEL_OUT_READY_PORT_NAME.get(ctx), str("rdy"));
    out->setParam(str("ready1"), wireOf(*chOut, "rdy"));
    out->setParam(str("ready2"), through(*top, "t2", wireOf(*chOut, "rdy")));
    out->setParam(str("valid"), wireOf(*chOut, A_WIRE_VALID.getString()));
    out->setParam(str("q"), wireOf(*chOut, "q"));

    // The expected lines are in order of signal name, inputs and outputs mixed, and not in the
    // order in which the test connected them.
    const auto lines = conduits();
    EXPECT_EQ(lines.at("top"),
              (std::vector<std::string>{"c: channel exp", "d: data exp", "q: data exp", "ready1: ready exp",
                                        "ready2: ready exp", "v: valid exp", "valid: valid exp"}));
}

TEST_F(Conduits, AStreamingModelTakesRolesFromItsPortNames) {
    Model* st = Model::create(*design, "st");
    // With this mode set, the expected interface is the model's own name, "st", where the other
    // tests get "exp".
    st->setParam(A_CORRIDOR_ST_MODE.get(ctx), str("any"));
    Block* in = input(*st);
    Block* signal = addBlock(*st, "sig", A_SIGNAL_IN_BLOCK.getString());
    const PureValueRef named = PureTupleValue::get(rolePair("startofpacket"), str("p"), ctx);
    const PureValueRef spaced = PureTupleValue::get(rolePair("my role"), str("q"), ctx);
    const PureValueRef roleless = PureTupleValue::get(str("x"), str("r"), ctx);
    // The wires are created directly because their names are tuples, and the wireOf() calls here
    // take plain strings.
    signal->setParam(str("a"), *Wire::create(*in, named));
    signal->setParam(str("b"), *Wire::create(*in, spaced));
    signal->setParam(A_PORT_VALID.get(ctx), *Wire::create(*in, roleless));

    const auto lines = conduits();
    // A role that is no plain word is kept as its printed, quoted text; a
    // name without a role keeps the role of its key.
    EXPECT_EQ(lines.at("st"),
              (std::vector<std::string>{"((corridorIfaceRole \"my role\") q): \"\\\"my role\\\"\" st",
                                        "((corridorIfaceRole startofpacket) p): startofpacket st", "(x r): valid st"}));
}

TEST_F(Conduits, ConduitsClimbToEveryEnclosingModel) {
    Model* mid = Model::create(*design, "mid");
    Model* leaf = Model::create(*design, "leaf");
    Block* toMid = addModelRef(*top, "toMid", *mid);
    Block* toLeaf = addModelRef(*mid, "toLeaf", *leaf);
    Block* leafIn = input(*leaf);
    addBlock(*leaf, "ch", A_CHANNEL_IN_BLOCK.getString())->setParam(A_PORT_VALID.get(ctx), wireOf(*leafIn, "lv"));
    // The signal changes its name at each level: "lv" in the leaf is "mv" in the middle and "tv"
    // at the top. Its role valid must arrive under each of them, here also across a pass-through
    // block.
    toLeaf->setParam(str("lv"), through(*mid, "p", wireOf(*input(*mid), "mv")));
    toMid->setParam(str("mv"), wireOf(*input(*top), "tv"));
    // A second input of the leaf's model block with no conduit behind it.
    toLeaf->setParam(str("plain"), wireOf(*input(*mid), "mp"));

    const auto lines = conduits();
    // The leaf lists "plain" although its own input block has no such wire: the entry comes from
    // the port of the block that instantiates it.
    EXPECT_EQ(lines.at("leaf"), (std::vector<std::string>{"lv: valid exp", "plain: - -"}));
    EXPECT_EQ(lines.at("mid"), (std::vector<std::string>{"mp: - -", "mv: valid exp"}));
    // "mp" ends in the middle model, because nothing in the top model feeds it.
    EXPECT_EQ(lines.at("top"), (std::vector<std::string>{"tv: valid exp"}));
}

TEST_F(Conduits, AReferenceLoopEndsAtTheBlockThatClosesIt) {
    // top -> a -> b -> a, with a channel input in a.
    Model* a = Model::create(*design, "a");
    Model* b = Model::create(*design, "b");
    Block* toA = addModelRef(*top, "toA", *a);
    Block* toB = addModelRef(*a, "toB", *b);
    addModelRef(*b, "back", *a)->setParam(str("bv"), wireOf(*input(*b), "bv"));
    addBlock(*a, "ch", A_CHANNEL_IN_BLOCK.getString())->setParam(A_PORT_VALID.get(ctx), wireOf(*input(*a), "av"));
    toA->setParam(str("av"), wireOf(*input(*top), "tv"));
    // Feeds the very block at which the loop is found. "ax" accordingly has no line among those
    // expected for "a".
    toB->setParam(str("x"), wireOf(*input(*a), "ax"));

    const auto lines = conduits();
    EXPECT_EQ(lines.at("top"), (std::vector<std::string>{"tv: valid exp"}));
    // The model block inside the loop still carries what it reaches.
    EXPECT_EQ(lines.at("a"), (std::vector<std::string>{"av: valid exp", "bv: - -"}));
    std::vector<std::string> reports;
    // at() makes the test fail with an exception if a report lacks its block or its model.
    for (const auto& entry : log.entries)
        reports.push_back(entry.message + " " + entry.params.at("block") + " " + entry.params.at("model"));
    EXPECT_EQ(reports, (std::vector<std::string>{"RECURSIVE_MODEL_REFERENCE [/a/toB] [/b]"}));
}

TEST_F(Conduits, AModelAskedForGetsAnEmptyEntry) {
    ConduitSetupPass pass;
    // The question is not free of side effects: it leaves an entry for the model behind, as the
    // next lines check.
    EXPECT_TRUE(pass.getConduitInfosForModel(top).empty());
    ASSERT_EQ(pass.getConduitInfos().size(), 1u);
    EXPECT_EQ(pass.getConduitInfos().begin()->first, top);
}

}  // namespace
}  // namespace fsdk
