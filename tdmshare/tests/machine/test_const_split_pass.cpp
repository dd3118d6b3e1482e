// The constant split pass on kit designs: one constant block per reading
// port inside the subsystem to fold, nothing changed elsewhere.
#include <tdmshare/machine/const_split_pass.h>

#include <fsdk/passregistry.h>
#include <fsdk/utils.h>

#include "../graph/folder_test.h"
#include "../graph/kit_design.h"

namespace folder {
namespace test {
namespace {

// Builds a design of constant and adder blocks in the kit's model, runs the constant split pass on
// it through the scheduler and then follows reader ports back to the blocks that drive them. The
// pass is registered when the fixture is constructed and requested by name in run, so the two have
// to use the same name. Whether it changes anything depends on the marker parameter that markTop
// sets on the model.
class ConstSplitPassTest : public FolderTest {
protected:
    ConstSplitPassTest() { fsdk::internal::registerPass(ConstSplitPass::sName, &ConstSplitPass::create); }

    void run() {
        fsdk::PassScheduler scheduler;
        scheduler.requirePass(ConstSplitPass::sName);
        scheduler.apply(*kit.design);
    }
    // The output wire is made here, so even a constant that no test connects has one.
    fsdk::Block* constant(const std::string& name, int value) {
        fsdk::Block* c = kit.block(name, fsdk::A_CONST_BLOCK);
        kit.set(*c, fsdk::A_CONST_VALUE, num(value));
        kit.set(*c, fsdk::A_CONST_TYPE, ufix(8));
        kit.out(*c);
        return c;
    }
    fsdk::Block* reader(const std::string& name) { return kit.block(name, fsdk::A_ADD_BLOCK); }
    void markTop() { kit.model->setParam(fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(ctx), fsdk::A_TRUE.get(ctx)); }
    // The block whose wire feeds the port.
    const fsdk::Block& source(const fsdk::Block& reader, int port) const {
        // Goes from the port to its wire and on to the block that owns the wire, so the result
        // changes as soon as the pass moves the port to a copy's wire.
        return reader.getPort(num(port))->getWire().getBlock();
    }
    // Collects constants whether or not anything reads them, so both the copies made by the pass
    // and unread originals are counted.
    std::vector<const fsdk::Block*> constants() const {
        std::vector<const fsdk::Block*> found;
        for (const fsdk::Block& b : *kit.model)
            if (b.getParam(fsdk::A_BLOCK_TYPE.get(ctx)) == fsdk::A_CONST_BLOCK) found.push_back(&b);
        return found;
    }

    KitDesign kit{ctx};
};

// Blocks are visited in name order and ports in key order: a.0, a.1, n.0.
TEST_F(ConstSplitPassTest, EveryLaterReaderGetsACopy) {
    markTop();
    fsdk::Block* c = constant("c", 3);
    fsdk::Block* single = constant("single", 5);
    fsdk::Block* idle = constant("idle", 7);
    fsdk::Block* a = reader("a");
    fsdk::Block* n = reader("n");
    fsdk::Block* s = reader("s");
    // Three ports read c: a.0 comes first and keeps it, while a.1 and n.0 each get a copy. Two
    // ports of the same block count as two uses.
    kit.connect(kit.out(*c), *a, 0);
    kit.connect(kit.out(*c), *a, 1);
    kit.connect(kit.out(*c), *n, 0);
    kit.connect(kit.out(*single), *s, 0);
    // Gives s an adder as a second source, to show that sharing a reader with a constant does not
    // affect other wires.
    kit.connect(kit.out(*a), *s, 1);
    run();

    EXPECT_EQ(&source(*a, 0), c) << "the first use keeps the block";
    EXPECT_EQ(&source(*s, 0), single) << "a constant read once stays";
    EXPECT_EQ(&source(*s, 1), a) << "non-constant sources stay";
    const fsdk::Block& copy1 = source(*a, 1);
    const fsdk::Block& copy2 = source(*n, 0);
    EXPECT_NE(&copy1, c);
    EXPECT_NE(&copy2, c);
    EXPECT_NE(&copy1, &copy2);
    for (const fsdk::Block* copy : {&copy1, &copy2}) {
        const fsdk::Block& original = *c;
        // Equal counts together with the match of each original parameter mean that a copy has
        // exactly the original's parameters, neither fewer nor more.
        EXPECT_EQ(copy->param_size(), original.param_size());
        for (auto it = original.param_begin(); it != original.param_end(); ++it)
            EXPECT_EQ(copy->getParam(it->first), it->second) << it->first->toString();
        EXPECT_NE(copy->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx)), nullptr);
        EXPECT_NE(copy->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx)), c->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx)))
            << "a new output wire";
    }
    EXPECT_EQ(constants().size(), 5u) << "c, two copies, single and the unread idle";
    EXPECT_NE(std::find(constants().begin(), constants().end(), idle), constants().end());
    // The original wire served three ports before the pass; the two moved ports must also be gone
    // from its port list.
    EXPECT_EQ(std::distance(c->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx))->ports().begin(),
                            c->getWire(fsdk::A_PRIM_WIRE_OUT.get(ctx))->ports().end()),
              1);
}

// The same shared constant goes through the pass twice, first with no marker and then with the
// marker set to false. Both must leave the two ports of a on the one block.
TEST_F(ConstSplitPassTest, OnlyTheTopSubsystemToFoldIsSplit) {
    fsdk::Block* c = constant("c", 3);
    fsdk::Block* a = reader("a");
    kit.connect(kit.out(*c), *a, 0);
    kit.connect(kit.out(*c), *a, 1);
    run();
    EXPECT_EQ(&source(*a, 1), c) << "not marked";
    // The first run changed nothing, so the second starts from the same design and no rebuild is
    // needed.
    kit.model->setParam(fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(ctx), fsdk::A_FALSE.get(ctx));
    run();
    EXPECT_EQ(&source(*a, 1), c) << "marked false";
    EXPECT_EQ(constants().size(), 1u);
    EXPECT_EQ(ConstSplitPass().getName(), "ConstSplitPass");
}

}  // namespace
}  // namespace test
}  // namespace folder
