// The block tree of a harness-made model: paths, lookups, the walk order,
// ports and their connections, and what blocks find above them.
#include "treefixture.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>

#include <fsdk/context.h>

#include <unitcore/messages.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A single slash separates blocks, while a doubled slash is a slash within a name. In "top/a///b"
// the first two slashes belong to the name "a//" and the third separates, so the base is "b" and
// the parent "top/a//". A path without a separator is all base name and has an empty parent, as
// "a//b" shows.
TEST(TreePaths, BaseAndParentNames) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"top", "top", ""},
        {"top/a", "a", "top"},
        {"top/sys//a/Device", "Device", "top/sys//a"},
        {"top/my//dev", "my//dev", "top"},
        {"a//b", "a//b", ""},
        {"top/a///b", "b", "top/a//"},
        {"top//", "top//", ""},
        {"top/x//", "x//", "top"},
        {"", "", ""},
    };
    for (const auto& [path, base, parent] : cases) {
        EXPECT_EQ(TBlock::getBaseName(path), base) << path;
        EXPECT_EQ(TBlock::getParentPath(path), parent) << path;
    }
}

// A port's number type, built from what the port says, is the type the
// name it was set from names.
TEST(TreePorts, NumberTypesOfPorts) {
    // The design types made below need a current context, so this has to outlive every toValue
    // call in the test.
    fsdk::ContextMgr context;
    for (const char* name : {"sfix16_En15", "ufix8", "sfix16_E3", "single", "double", "float35_m26", "wsfix200_En7"}) {
        TPort port(nullptr, "p", 1, true);
        // The port takes the type apart into its own fields and elementType() puts it together
        // again. The printed design types are compared, so a sign, width, fraction or float layout
        // lost on the way shows up as different text.
        port.setNumberType(parseTypeName(name));
        EXPECT_EQ(port.elementType().toValue(context.context())->toString(),
                  parseTypeName(name).toValue(context.context())->toString())
            << name;
    }
    TPort flag(nullptr, "b", 1, true);
    flag.setBoolean(true);
    // A boolean port gives an unsigned number of one bit without fraction bits.
    EXPECT_TRUE(flag.elementType().scalarEquals(fsdk::NumTypeSpec::ufixed(1, 0)));
    TPort vector(nullptr, "v", 1, false);
    vector.setNumberType(parseTypeName("sfix8_En2"));
    vector.setComplex(true);
    // Width counts elements, not bits: 4 gives a vector one level deep with length 4, and the
    // complexity set before it has to survive.
    vector.setWidth(4);
    const fsdk::NumTypeSpec signal = vector.signalType();
    EXPECT_TRUE(signal.isComplex());
    EXPECT_EQ(signal.vectorDepth(), 1u);
    EXPECT_EQ(signal.vectorLength(0), 4);
    // A port whose type was never set gives an invalid type and no default, so callers can tell
    // that it is untyped.
    EXPECT_FALSE(TPort(nullptr, "untyped", 1, true).signalType().valid());
}

// Adds nothing to TreeTest, whose at(), top() and mControl the tests below use; it only gives the
// suite its name.
class Tree : public TreeTest {};

TEST_F(Tree, BlocksByPath) {
    EXPECT_EQ(at("top"), &top());
    const std::pair<const char*, int> kinds[] = {
        {"top/Signals", TBlock::SIGNALS},
        {"top/Control", TBlock::CONTROL},
        {"top/A", TBlock::BLACK_BOX},
        {"top/DUT", TBlock::SUBSYSTEM},
        {"top/DUT/Device", TBlock::DEVICE},
        {"top/DUT/Add", TBlock::PRIMITIVE},
        {"top/DUT/In2", TBlock::PORT},
        {"top/DUT/G", TBlock::LINK},
        {"top/DUT/my//sub", TBlock::SUBSYSTEM},
        {"top/DUT/my//sub/D", TBlock::PRIMITIVE},
        {"top/DUT/Fold/Folding", TBlock::FOLDING},
        {"top/DUT/Fold/T", TBlock::TERMINATOR},
    };
    for (const auto& [path, kind] : kinds) {
        TBlock* block = at(path);
        ASSERT_TRUE(block) << path;
        EXPECT_EQ(block->getBlockType(), kind) << path;
        EXPECT_EQ(block->getPath(), path);
        // The name keeps its doubled slash, so the block at "top/DUT/my//sub" is called "my//sub"
        // and not "my/sub".
        EXPECT_EQ(block->get_name(), TBlock::getBaseName(path));
    }
    // These fail in different ways: a child that is not there, a path leading through a primitive,
    // either half of the name "my//sub", another model's root, an empty path, and "to", which is
    // only the beginning of the root's name.
    for (const char* absent : {"top/Nope", "top/DUT/Add/x", "top/DUT/my", "top/DUT/sub", "other/DUT", "", "to"})
        EXPECT_EQ(at(absent), nullptr) << absent;
    // The block exists, but a primitive is no subsystem, so the typed lookup gives none.
    EXPECT_EQ(top().getSubSystemFromPath("top/DUT/Add"), nullptr);
    EXPECT_EQ(top().getSubSystemFromPath("top/DUT/my//sub"), at("top/DUT/my//sub"));
    TSubSystemBlock* dut = top().getSubSystemFromPath("top/DUT");
    ASSERT_TRUE(dut);
    // The path is still the full one from the model's root, even though the search starts at the
    // subsystem. FindTBlock below takes a bare name or a block type instead.
    EXPECT_EQ(dut->getBlockFromPath("top/DUT/my//sub/D"), at("top/DUT/my//sub/D"));
    EXPECT_EQ(dut->getBlockFromPath("top/A"), nullptr) << "only below the subsystem";
    EXPECT_EQ(dut->FindTBlock("my//sub"), at("top/DUT/my//sub"));
    EXPECT_EQ(dut->FindTBlock(TBlock::DEVICE), at("top/DUT/Device"));
    // The folding block sits in top/DUT/Fold, two levels below DUT, and the lookup by type does
    // not descend that far.
    EXPECT_EQ(dut->FindTBlock(TBlock::FOLDING), nullptr) << "direct children only";
}

TEST(SubsystemBlocks, TheFirstBlockOfATypeIsFoundAndABlockPutInFrontTakesItsPlace) {
    TSubSystemBlock holder("S", nullptr, "S", nullptr, false, 0, "");
    // The holder takes over the block and gives back a plain pointer, which stays good for as long
    // as the holder lives.
    TBlock* first = holder.AddBlock(std::make_unique<TBlock>(TBlock::TERMINATOR, "T1", nullptr, "S/T1", &holder));
    holder.AddBlock(std::make_unique<TBlock>(TBlock::TERMINATOR, "T2", nullptr, "S/T2", &holder));
    EXPECT_EQ(holder.FindTBlock(TBlock::TERMINATOR), first);
    EXPECT_EQ(holder.FindTBlock(TBlock::FOLDING), nullptr);
    TBlock* front =
        holder.AddBlockToFront(std::make_unique<TBlock>(TBlock::TERMINATOR, "T0", nullptr, "S/T0", &holder));
    // The same type was looked up before the insertion, so an answer remembered from then would
    // still name T1. T0 now stands first and must be the one found.
    EXPECT_EQ(holder.FindTBlock(TBlock::TERMINATOR), front);
    EXPECT_EQ(holder.FindTBlock(TBlock::FOLDING), nullptr);
}

TEST_F(Tree, FindBlockGivesTheHoldingSubsystemOrTheBlock) {
    // With holding set, the subsystem around the path's last name is wanted; otherwise the block
    // itself.
    struct Case {
        const char* path;
        bool holding;
        const char* found;  // nullptr: none
    };
    // The holding subsystem is found from the parent path alone, so "top/DUT/Absent" still gives
    // top/DUT although no such child exists. The parent itself must be a subsystem in the tree:
    // "top/Gone/Add" and "top/DUT/Add/x" give none. "top" has no parent, so nothing holds it.
    const Case cases[] = {
        {"top/DUT/Add", true, "top/DUT"},
        {"top/DUT/Add", false, "top/DUT/Add"},
        {"top/DUT/my//sub/D", true, "top/DUT/my//sub"},
        {"top/DUT/my//sub", false, "top/DUT/my//sub"},
        {"top/DUT/Absent", true, "top/DUT"},
        {"top/DUT/Absent", false, nullptr},
        {"top/Gone/Add", true, nullptr},
        {"top/DUT/Add/x", true, nullptr},
        {"top", true, nullptr},
        {"", true, nullptr},
        {"", false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSubSystemBlock::FindBlock(c.path, mControl.get(), c.holding), c.found ? at(c.found) : nullptr)
            << c.path << (c.holding ? " holding" : "");
    // Without a control there is no tree to search, and the answer is none instead of a crash.
    EXPECT_EQ(TSubSystemBlock::FindBlock("top/DUT/Add", nullptr, false), nullptr);
}

TEST_F(Tree, WalkIsPreOrderInModelOrder) {
    std::vector<std::string> order;
    // The walk hands its data argument to each call untyped, so the cast in the lambda must name
    // exactly the type of the vector passed below.
    top().ApplyToAllBlocks(
        [](TBlock* block, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(block->getPath()); },
        &order);
    // A subsystem comes before its contents, and its contents are finished before its next
    // sibling: the three blocks of my//sub all stand ahead of top/DUT/Reader. Siblings keep the
    // order in which the tree holds them.
    EXPECT_EQ(order, (std::vector<std::string>{"top",
                                               "top/Signals",
                                               "top/Control",
                                               "top/A",
                                               "top/B",
                                               "top/DUT",
                                               "top/DUT/Device",
                                               "top/DUT/In1",
                                               "top/DUT/In2",
                                               "top/DUT/Add",
                                               "top/DUT/G",
                                               "top/DUT/V",
                                               "top/DUT/H",
                                               "top/DUT/my//sub",
                                               "top/DUT/my//sub/In1",
                                               "top/DUT/my//sub/D",
                                               "top/DUT/my//sub/Out1",
                                               "top/DUT/Reader",
                                               "top/DUT/Reader/F",
                                               "top/DUT/Reader/E",
                                               "top/DUT/Reader/Out1",
                                               "top/DUT/Reader/Out2",
                                               "top/DUT/Fold",
                                               "top/DUT/Fold/Folding",
                                               "top/DUT/Fold/K",
                                               "top/DUT/Fold/T",
                                               "top/DUT/Out1",
                                               "top/DUT/Out2",
                                               "top/DUT/Out3",
                                               "top/R1",
                                               "top/R2",
                                               "top/R3"}));
}

TEST_F(Tree, PortsCarryTheCompiledSignals) {
    auto* add = dynamic_cast<TPrimBlock*>(at("top/DUT/Add"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->getPrimType(), P_ADD);
    ASSERT_EQ(add->inputs().size(), 2u);
    ASSERT_EQ(add->outputs().size(), 1u);
    EXPECT_EQ(add->inputs()[0]->getName(), "d0");
    EXPECT_EQ(add->inputs()[1]->getName(), "d1");
    EXPECT_EQ(add->outputs()[0]->getName(), "q");
    struct Expected {
        const TPort* port;
        int bits, fraction;
        bool isSigned;
    };
    // The sum's type follows from its inputs. The first has 1 integer bit and 15 fraction bits;
    // the second has 8 unsigned integer bits, which take 9 once a sign is needed. One more bit for
    // the carry gives 10 integer bits, and with the 15 fraction bits that makes 25.
    const Expected ports[] = {{add->inputs()[0].get(), 16, 15, true},
                              {add->inputs()[1].get(), 8, 0, false},
                              {add->outputs()[0].get(), 25, 15, true}};
    for (const Expected& e : ports) {
        EXPECT_EQ(e.port->getBitWidth(), e.bits) << e.port->getName();
        EXPECT_EQ(e.port->getFractionLength(), e.fraction) << e.port->getName();
        EXPECT_EQ(e.port->isSigned(), e.isSigned) << e.port->getName();
        // getWidth() is the number of elements, 1 for a scalar, while getBitWidth() above is the
        // size of one element.
        EXPECT_EQ(e.port->getWidth(), 1);
        EXPECT_FALSE(e.port->isFloat());
        EXPECT_FALSE(e.port->isComplex());
    }
    // Add's first input comes from In1, which is fed by top/A outside.
    auto* in1 = dynamic_cast<TPortBlock*>(at("top/DUT/In1"));
    ASSERT_TRUE(in1 && in1->isInport());
    EXPECT_EQ(in1->getPortNumber(), 1);
    ASSERT_TRUE(add->inputs()[0]->getConnection());
    // Inside the subsystem the net begins at the Inport's own output. The step across the boundary
    // is kept apart from the nets, in the Inport's outside source, which is why top/A appears only
    // in the next check.
    EXPECT_EQ(add->inputs()[0]->getConnection()->getSource(), in1->outputs()[0].get());
    EXPECT_EQ(in1->getOutsideSource(), at("top/A")->outputs()[0].get());
    // The subsystem's port is named by its Inport and driven by it.
    TBlock* dut = at("top/DUT");
    EXPECT_EQ(dut->inputs()[0]->getName(), "In1");
    // The driver of a subsystem's input is the Inport inside it, not the block that feeds the
    // subsystem from outside; following a signal inwards goes through this link.
    EXPECT_EQ(dut->inputs()[0]->getDrivingBlock(), in1);
    // One net per output, with every reader in order.
    const TConnection* net = add->outputs()[0]->getConnection();
    ASSERT_TRUE(net);
    EXPECT_EQ(net->getSource(), add->outputs()[0].get());
    // Two blocks read the sum, and both hang on the one net instead of having a net each.
    ASSERT_EQ(net->getDestinations().size(), 2u);
    EXPECT_EQ(net->getDestinations()[0], at("top/DUT/G")->inputs()[0].get());
    EXPECT_EQ(net->getDestinations()[1], at("top/DUT/my//sub")->inputs()[0].get());
    // Ignored blocks name their ports by position.
    EXPECT_TRUE(at("top/R1")->isIgnored());
    // Positions count from 0, separately for inputs and outputs.
    EXPECT_EQ(at("top/R1")->inputs()[0]->getName(), "i0");
    EXPECT_EQ(at("top/A")->outputs()[0]->getName(), "o0");
}

TEST_F(Tree, SignalsBlockAndModelOptionsFromAbove) {
    const TSignalsBlock* signals = dynamic_cast<TSignalsBlock*>(at("top/Signals"));
    ASSERT_TRUE(signals);
    EXPECT_EQ(signals->getFrequency(), 200.0);
    // The frequency is in units of a million of the clock's, so 200.0 there is 200e6 here.
    EXPECT_EQ(signals->getSystemClock(), 200e6);
    EXPECT_TRUE(signals->isResetActiveHigh());
    EXPECT_FALSE(signals->hasSeparateBusClock());
    // Without a separate bus clock the bus runs at the system's frequency, so this repeats the
    // 200.0 above.
    EXPECT_EQ(signals->getBusFrequency(), 200.0);
    // The Signals block is a direct child of top, yet it must be found from the root, from its
    // siblings and from blocks two subsystems further down.
    for (const char* path : {"top", "top/R1", "top/DUT", "top/DUT/Add", "top/DUT/my//sub/D"})
        EXPECT_EQ(at(path)->FindTSignalsBlock(), signals) << path;

    const TDeviceBlock* device = dynamic_cast<TDeviceBlock*>(at("top/DUT/Device"));
    ASSERT_TRUE(device && device->getDevice());
    EXPECT_EQ(device->getDevice()->getFamily(), "Opalon V");
    // The options that the device block owns must point at that same device object, since blocks
    // reach the device through their options.
    EXPECT_EQ(device->getModelOptions()->getDevice(), device->getDevice());
    // A device block sets the options of the subsystem it stands in, including that subsystem
    // itself, and of everything below.
    for (const char* path : {"top/DUT", "top/DUT/Add", "top/DUT/my//sub", "top/DUT/my//sub/D"})
        EXPECT_EQ(at(path)->FindModelOptions(), device->getModelOptions()) << path;
    // Blocks outside DUT have no device block above them and fall back to the control's own
    // options.
    for (const char* path : {"top", "top/R1", "top/Signals"})
        EXPECT_EQ(at(path)->FindModelOptions(), mControl->getOwnModelOptions()) << path;
}

TEST_F(Tree, GotoTagsRegisteredWithTheirSubsystems) {
    auto* dut = top().getSubSystemFromPath("top/DUT");
    // The entries stand in the order of registration: G when it was made, the visibility block's
    // declaration next, and H only after the last block, because a scoped goto is held back until
    // then.
    ASSERT_EQ(dut->gotos().size(), 3u);
    EXPECT_EQ(dut->gotos()[0].tag, "x");
    // 2 stands for a global tag; 1 is scoped and 0 local.
    EXPECT_EQ(dut->gotos()[0].visibility, 2);
    EXPECT_EQ(dut->gotos()[0].block, at("top/DUT/G"));
    EXPECT_EQ(dut->gotos()[1].tag, "y");
    EXPECT_EQ(dut->gotos()[1].block, nullptr) << "the visibility's declaration";
    EXPECT_EQ(dut->gotos()[2].block, at("top/DUT/H")) << "scoped gotos last, once the tree exists";
    // Visibility ends at 2, so 3 is refused by an assertion and is not stored.
    EXPECT_THROW(dut->RegisterGoto("z", 3, nullptr), unitcore::AssertionFailure);
}

TEST_F(Tree, PrimitiveParameters) {
    auto* delay = dynamic_cast<TPrimBlock*>(at("top/DUT/my//sub/D"));
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->getPrimType(), P_SAMPLEDELAY);
    // A value is a list of doubles even where the dialog holds one number, so a delay of 3 is a
    // list of one.
    EXPECT_EQ(delay->getValue().realData(), (std::vector<double>{3}));
    EXPECT_EQ(delay->inputs()[0]->getName(), "a");
    auto* add = dynamic_cast<TPrimBlock*>(at("top/DUT/Add"));
    EXPECT_EQ(add->getValue().realData(), (std::vector<double>{2, 1}));
}

}  // namespace
