// The bus settings through the model hierarchy, and the names of relocated
// bus blocks.
#include "bustesting.h"
#include "fsdk/busmodelsetuppass.h"

namespace fsdk {
namespace {

using test::addModelRef;

// The tests build small hierarchies, run the setup pass alone and read two settings back from
// models and from the blocks that instantiate them. The access mode is gathered upwards: bus
// blocks give their model a mode, and that passes through the instantiating block to the parent.
// Refused pipelined reads travel up in the same way, but once they reach the top they spread down
// again over all branches. A model without an interface name takes no part and breaks such a path.
// The last test covers the naming functions, which need no pass.
class BusModelSetup : public test::BusTest {
protected:
    void setup() { run({BusModelSetupPass::sName}); }
    std::string mode(const Node& node) const { return param(node, A_BUS_ACCESS_MODE); }
    std::string pipelined(const Node& node) const { return param(node, A_BUS_USE_PIPELINED_READS); }
};

TEST_F(BusModelSetup, AModelWithoutInterfaceNameOnlyGetsItsReadDefault) {
    Model* plain = Model::create(*design, "plain");
    // A number is not a string, so the model counts as having no interface name even though the
    // parameter is set.
    plain->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), num(1));
    busRegister(*plain, "reg", "busAccessRead", 0, 0);
    Block* ref = addModelRef(*top, "ref", *plain);
    // This mode has to survive: setup must neither overwrite nor clear it, since the model behind
    // the block has no interface.
    ref->setParam(A_BUS_ACCESS_MODE.get(ctx), str("busAccessWrite"));
    setup();
    EXPECT_EQ(pipelined(*plain), "true");
    EXPECT_EQ(mode(*plain), "-");
    EXPECT_EQ(mode(*ref), "busAccessWrite");
    EXPECT_EQ(pipelined(*ref), "-");
}

// Exposed blocks are left out only when no other block is on the bus. One that is not exposed
// brings in the modes of the others too: an exposed read and an unexposed write give read-write.
TEST_F(BusModelSetup, AModelsModeIsTheUnionOfItsBusBlocksUnlessAllAreExposed) {
    struct Case {
        std::string label;
        std::vector<std::pair<std::string, bool>> blocks;  // mode, exposed
        std::string mode;
    };
    const std::vector<Case> cases = {
        {"read and write", {{"busAccessRead", false}, {"busAccessWrite", false}}, "busAccessReadWrite"},
        {"all exposed", {{"busAccessRead", true}, {"busAccessReadWrite", true}}, "-"},
        {"one exposed one not", {{"busAccessRead", true}, {"busAccessWrite", false}}, "busAccessReadWrite"},
        // Any mode puts a block on the bus, even one that adds no access.
        {"other mode on the bus", {{"busAccessRead", true}, {"busAccessOther", false}}, "busAccessRead"},
        {"other mode only", {{"busAccessOther", false}}, "-"},
        {"no bus blocks", {}, "-"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new design, so no mode from the case before can remain.
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        Model* sub = busModel("sub");
        Block* ref = addModelRef(*top, "ref", *sub);
        // The instantiating block begins with a mode that may be out of date. In the cases that
        // expect "-" the pass must remove it, not just leave it unset.
        ref->setParam(A_BUS_ACCESS_MODE.get(ctx), str("busAccessRead"));
        int n = 0;
        for (const auto& b : c.blocks) {
            // The number keeps the names distinct. The registers share address 0, which does not
            // matter to this pass.
            Block* reg = busRegister(*sub, "r" + std::to_string(n++), b.first, 0, 0);
            if (b.second) reg->setParam(A_BUS_EXPOSE.get(ctx), A_TRUE.get(ctx));
        }
        setup();
        EXPECT_EQ(mode(*sub), c.mode) << c.label;
        EXPECT_EQ(mode(*ref), c.mode) << c.label;
        // The instantiating model takes the union in turn.
        EXPECT_EQ(mode(*top), c.mode) << c.label;
    }
}

TEST_F(BusModelSetup, ReadAndWriteInSiblingModelsMeetInTheirParent) {
    Model* a = busModel("a");
    Model* b = busModel("b");
    busRegister(*a, "r", "busAccessRead", 0, 0);
    busRegister(*b, "w", "busAccessWrite", 1, 0);
    addModelRef(*top, "ra", *a);
    addModelRef(*top, "rb", *b);
    setup();
    // The parent merges what its children bring, while the blocks "ra" and "rb" keep the mode of
    // their own model.
    EXPECT_EQ(mode(*top), "busAccessReadWrite");
    EXPECT_EQ(mode(*block("ra")), "busAccessRead");
    EXPECT_EQ(mode(*block("rb")), "busAccessWrite");
}

// top -> mid -> leaf with a register refusing pipelined reads, and a sibling
// branch top -> side -> deep that holds no such register.
TEST_F(BusModelSetup, ARefusedPipelinedReadTurnsThePathAndEverythingBelowTheTopOff) {
    for (bool midHasInterface : {true, false}) {
        SCOPED_TRACE(midHasInterface ? "every model has an interface" : "mid has none");
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        Model* mid = busModel("mid");
        Model* leaf = busModel("leaf");
        Model* side = busModel("side");
        Model* deep = busModel("deep");
        // Setting an empty value takes away the interface name, which turns mid into a gap between
        // leaf and top.
        if (!midHasInterface) mid->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), ValueRefBase<Value>());
        Block* toMid = addModelRef(*top, "toMid", *mid);
        Block* toLeaf = addModelRef(*mid, "toLeaf", *leaf);
        Block* toSide = addModelRef(*top, "toSide", *side);
        Block* toDeep = addModelRef(*side, "toDeep", *deep);
        // This is the only refusal in the design, so every other "false" below must have been
        // passed on from here.
        busRegister(*leaf, "reg", "busAccessRead", 0, 0)
            ->setParam(A_BUS_USE_PIPELINED_READS.get(ctx), A_FALSE.get(ctx));
        setup();

        // The block that instantiates leaf takes the refusal in both rounds, because leaf itself
        // has an interface.
        EXPECT_EQ(pipelined(*toLeaf), "false");
        if (midHasInterface) {
            // The refusal climbs from leaf through mid to top, and from there goes down to side
            // and deep, which hold no bus block at all.
            for (const Node* node : std::vector<const Node*>{leaf, mid, toMid, top, toSide, side, toDeep, deep})
                EXPECT_EQ(pipelined(*node), "false") << node->getName()->toString();
        } else {
            // The path stops at mid: nothing above it or beside it changes,
            // and the block instantiating mid keeps having no setting.
            EXPECT_EQ(pipelined(*toMid), "-");
            // Even mid keeps the default of true, although the block inside it that leads to leaf
            // is false.
            for (const Node* node : std::vector<const Node*>{mid, top, toSide, side, toDeep, deep})
                EXPECT_EQ(pipelined(*node), "true") << node->getName()->toString();
        }
    }
}

TEST_F(BusModelSetup, RelocatedBlocksAreNamedByTheirModel) {
    Model* m = Model::create(*design, "m");
    Block* reg = Block::create(*m, "reg");
    EXPECT_EQ(text(generateBusBlockName(*reg)), "(m reg)");
    // The port name wraps the block name, which gives the same shape as the goto tags of the
    // fabric, such as "(registerPortData (sub single))".
    EXPECT_EQ(text(generateBusBlockPortName(str("k"), *reg)), "(k (m reg))");
}

}  // namespace
}  // namespace fsdk
