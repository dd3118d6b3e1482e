// Decode-magic wiring: the bus slave fabric that gathers the registers and
// shared memories of a hierarchy onto one bus, and the bridges that keep
// their datapath where it was.
#include "bustesting.h"
#include "busview.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/decodemagicbuswiringpass.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::wireOf;

// The fixture builds a top model that owns interface "csr" and instantiates "sub", where most
// tests place their registers and memories. Running the decode-magic pass creates a fabric model
// beside them and a block for it in top, and moves the bus blocks from sub into the fabric. The
// tests then follow the feeds by name: from a driver in sub through a goto/from pair to the moved
// copy, and back from the copy to its reader. The last test adds bus setup, wiring and
// decomposition and reads and writes through a BusMaster. The design owns the models, so top and
// sub must be set again whenever a test replaces it.
class BusFabric : public test::BusTest {
protected:
    BusFabric() {
        setWidths(*top, 16, 32);
        // The synthesis output mode, together with the interface name, makes top an owner that
        // gets a fabric. "sub" is given no such mode.
        top->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("synthOutputHDLRoot"));
        // This path is set so that a test can show it does not carry over to the fabric model.
        top->setParam(A_SIMULINK_PATH.get(ctx), str("design/top"));
        top->setParam(A_BUS_ATBS_ENABLED.get(ctx), A_TRUE.get(ctx));
        sub = busModel("sub");
        addModelRef(*top, "toSub", *sub);
    }

    void decodeMagic() { run({DecodeMagicBusWiringPass::sName}); }
    // The fabric model's name is a tuple of a fixed word and the owner's name, while its block
    // inside top has the plain string name. Two owners can thus have fabrics in one design.
    Model* fabric() const { return design->getModel(type("(busSlaveFabric top)")); }
    Block* fabricBlock() const { return top->getBlock(str("busSlaveFabric")); }
    // The fabric is dereferenced unchecked, so this may be called only after the pass has made
    // one.
    Block* inFabric(const std::string& name) const { return fabric()->getBlock(type(name)); }
    Block* inSub(const std::string& name) const { return sub->getBlock(type(name)); }

    // A register read by "user" and written by "driver" in sub.
    Block* registerWithDatapath(const std::string& name, const std::string& mode, int base, bool writeEnable) {
        Block* reg = busRegister(*sub, name, mode, base, 0);
        // The driver and the user are shared by all registers of a test and created on first use.
        // Wires and ports carry the register's name, such as "single_d" and "single_we", which
        // keeps the registers apart.
        Block* driver = sub->getBlock(str("driver")) ? sub->getBlock(str("driver")) : addBlock(*sub, "driver", "typed");
        reg->setParam(A_REGISTER_PORT_DATA.get(ctx), wireOf(*driver, name + "_d"));
        // The write enable is a second datapath input, and the number of inputs decides whether
        // the register leaves a boundary block behind.
        if (writeEnable) reg->setParam(A_REGISTER_PORT_WRITE_ENABLE.get(ctx), wireOf(*driver, name + "_we"));
        Block* user = sub->getBlock(str("user")) ? sub->getBlock(str("user")) : addBlock(*sub, "user", "typed");
        user->setParam(str(name), wireOf(*reg, A_REGISTER_WIRE_DATA.getString()));
        return reg;
    }

    Model* sub;
};

TEST_F(BusFabric, OnlyModelsOwningAnInterfaceGetAFabric) {
    // This model has an output mode, but its interface name is a tuple instead of a string, so it
    // does not count as an owner. "sub" is the opposite case, with an interface and no output
    // mode.
    Model* tupleName = Model::create(*design, "tupleName");
    tupleName->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("x"));
    tupleName->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(ctx), type("(a b)"));
    busRegister(*sub, "reg", "busAccessRead", 0, 0);
    decodeMagic();
    ASSERT_TRUE(fabric());
    EXPECT_FALSE(design->getModel(type("(busSlaveFabric tupleName)")));
    EXPECT_FALSE(design->getModel(type("(busSlaveFabric sub)"))) << "no synthesis output mode";

    Model& f = *fabric();
    // The fabric takes over the bus settings of its owner, here the data width and the interface
    // name, but not the output mode or the path.
    EXPECT_EQ(param(f, A_SYNTH_OUTPUT_MODE), "-");
    EXPECT_EQ(param(f, A_SIMULINK_PATH), "-");
    EXPECT_EQ(param(f, A_SYNTH_CIRCUIT_TIMED), "false");
    EXPECT_EQ(param(f, A_IS_DECODE_MAGIC_BLOCK), "true");
    EXPECT_EQ(param(f, A_SYNTH_BUS_DATA_WIDTH), "32");
    EXPECT_EQ(param(f, A_CORRIDOR_MM_SLAVE_INTERFACE_NAME), "csr");
    Block& fb = *fabricBlock();
    EXPECT_EQ(typeOf(fb), "modelBlock");
    EXPECT_EQ(param(fb, A_IS_DECODE_MAGIC_BLOCK), "true");
    EXPECT_EQ(nodeParamToNode<Model>(fb[A_MODEL_NODE.get(ctx)]), &f);
    // The mode follows from the gathered blocks: a lone read register gives read access.
    EXPECT_EQ(param(fb, A_BUS_ACCESS_MODE), "busAccessRead");
    EXPECT_EQ(param(*top, A_BUS_USE_PIPELINED_READS), "true") << "taken from the fabric";
    EXPECT_EQ(param(*inFabric("csrIn"), A_BUS_ATBS_ENABLED), "true");
}

TEST_F(BusFabric, MovedBlocksKeepTheirDatapathThroughTaggedBridges) {
    // The two registers cover both forms of bridge: "single" has the data input alone, "double"
    // has data and write enable.
    registerWithDatapath("single", "busAccessReadWrite", 4, false);
    registerWithDatapath("double", "busAccessRead", 5, true);
    decodeMagic();

    // The sources are gone; their copies sit on the fabric's bus.
    EXPECT_FALSE(inSub("single"));
    // A copy is named by its source model and block, so blocks of the same name from different
    // models do not collide.
    Block* copy = inFabric("(sub single)");
    ASSERT_TRUE(copy);
    EXPECT_EQ(typeOf(*copy), "registerBlock");
    EXPECT_EQ(param(*copy, A_BUS_BASE_ADDR), "4");
    EXPECT_EQ(feed(*copy, key(A_CORRIDOR_MM_ADDRESS)), "csrIn." + text(key(A_CORRIDOR_MM_ADDRESS)));
    EXPECT_EQ(feed(*copy, key(A_CORRIDOR_MM_READ)), "csrIn." + text(key(A_CORRIDOR_MM_READ)));
    EXPECT_EQ(param(*sub, A_BUS_DISABLE_INDIVIDUAL_ATB), "true");

    // One input and one output: no boundary, the bridge starts at an
    // unscheduled block named after the register.
    EXPECT_FALSE(inSub("(regBoundary single)"));
    // The tag joins the port key with the name of the copy, which makes it distinct for each port
    // of each moved block. The same tag names the goto and the from block.
    const std::string inTag = "(registerPortData (sub single))";
    // The inward path is checked from its far end: driver.single_d feeds the unscheduled block,
    // that feeds the goto in sub, and the from block with the same tag feeds the copy in the
    // fabric.
    EXPECT_EQ(feed(*copy, A_REGISTER_PORT_DATA.get(ctx)), "(from " + inTag + ").fromWireOut");
    EXPECT_EQ(param(*inFabric("(from " + inTag + ")"), A_GOTO_TAG), inTag);
    EXPECT_EQ(param(*inFabric("(from " + inTag + ")"), A_GOTO_TAG_TYPE), "gotoTagTypeBus");
    const std::string inUnsched = "(single (goto " + inTag + ") unsched)";
    EXPECT_EQ(feed(*inSub("(goto " + inTag + ")"), A_GOTO_PORT_IN.get(ctx)), inUnsched + ".registerPortData");
    EXPECT_EQ(feed(*inSub(inUnsched), A_REGISTER_PORT_DATA.get(ctx)), "driver.single_d");
    // The outward path mirrors this: the copy feeds a goto in the fabric, and in sub a from block
    // and an unscheduled block lead to "user".
    const std::string outTag = "(registerWireData (sub single))";
    EXPECT_EQ(feed(*inSub("user"), "single"), "(single (from " + outTag + ") unsched).registerWireData");
    EXPECT_EQ(feed(*inFabric("(goto " + outTag + ")"), A_GOTO_PORT_IN.get(ctx)), "(sub single).registerWireData");

    // Two inputs: the register leaves a boundary block in its place.
    Block* boundary = inSub("(regBoundary double)");
    ASSERT_TRUE(boundary);
    EXPECT_EQ(feed(*boundary, A_REGISTER_PORT_WRITE_ENABLE.get(ctx)), "driver.double_we");
    EXPECT_EQ(feed(*inSub("user"), "double"), "(regBoundary double).registerWireData");

    // Two readable copies meet at the selector.
    EXPECT_TRUE(inFabric("bus_selector"));
    // Read-write from "single" and read from "double" add up to read-write for the fabric block.
    EXPECT_EQ(param(*fabricBlock(), A_BUS_ACCESS_MODE), "busAccessReadWrite");
}

TEST_F(BusFabric, SharedMemoriesLeaveAPlaceholderAndAZeroWriteEnableNeedsNoBridge) {
    for (int writeEnable : {0, 1}) {
        SCOPED_TRACE(writeEnable);
        // The pass moves the memory out of sub, so the second round needs a new design. Both model
        // pointers go stale with the old one and are set again.
        delete design;
        design = new Design(ctx);
        top = busModel("top");
        top->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("x"));
        sub = busModel("sub");
        addModelRef(*top, "toSub", *sub);
        sharedMemory(*sub, "m", "busAccessWrite", 4, ufixed(32));
        // The constant that drives the write enable is the one value that differs between the
        // rounds.
        inSub("m_we")->setParam(A_CONST_VALUE.get(ctx), num(writeEnable));
        decodeMagic();
        EXPECT_TRUE(inSub("(sharedMemPlaceholder m)"));
        const Block* copy = inFabric("(sub m)");
        ASSERT_TRUE(copy);
        const PureValueRef we = A_SHARED_MEM_PORT_WRITE_ENABLE.get(ctx);
        // With 0 the copy has no write enable port and sub gets no goto block for it; with 1 both
        // exist.
        EXPECT_EQ(copy->getPort(we) != nullptr, writeEnable != 0);
        EXPECT_EQ(inSub("(goto (sharedMemPortWriteEn (sub m)))") != nullptr, writeEnable != 0);
        // The reader in sub keeps its feed in both rounds, now from the placeholder that stands
        // where the memory was.
        EXPECT_EQ(feed(*inSub("m_pin"), num(0)), "(sharedMemPlaceholder m).sharedMemWireData");
        // Only writable blocks: no read-back at all.
        EXPECT_FALSE(inFabric("bus_selector"));
        EXPECT_FALSE(inFabric("csrOut"));
        EXPECT_EQ(param(*fabricBlock(), A_BUS_ACCESS_MODE), "busAccessWrite");
    }
}

TEST_F(BusFabric, ABusSignalsBlockSwitchesPipelinedReadsOff) {
    busRegister(*sub, "reg", "busAccessRead", 0, 0);
    // Its presence in sub is enough to turn pipelined reads off for the fabric, its block, sub and
    // top, although the register itself asks for nothing.
    busBlock(*sub, "sig", A_BUS_SIGNALS_BLOCK, "busAccessWrite");
    decodeMagic();
    EXPECT_EQ(param(*fabric(), A_BUS_USE_PIPELINED_READS), "false");
    EXPECT_EQ(param(*fabricBlock(), A_BUS_USE_PIPELINED_READS), "false");
    EXPECT_EQ(param(*sub, A_BUS_USE_PIPELINED_READS), "false");
    EXPECT_EQ(param(*top, A_BUS_USE_PIPELINED_READS), "false");
    // The read strobe every readable copy took is gone again.
    EXPECT_FALSE(inFabric("csrIn")->getWire(key(A_CORRIDOR_MM_READ)));
    EXPECT_FALSE(inFabric("(sub reg)")->getPort(key(A_CORRIDOR_MM_READ)));
    EXPECT_TRUE(inSub("sig")) << "bus-signals blocks stay where they are";
    // The block is not moved, but it does receive the interface name.
    EXPECT_EQ(param(*inSub("sig"), A_CORRIDOR_MM_SLAVE_INTERFACE_NAME), "csr");
}

TEST_F(BusFabric, WithNothingToMoveTheFabricBlockGoes) {
    Block* exposed = busRegister(*sub, "exposed", "busAccessRead", 0, 0);
    // An exposed register is not gathered, which leaves the fabric without a block to serve.
    exposed->setParam(A_BUS_EXPOSE.get(ctx), A_TRUE.get(ctx));
    decodeMagic();
    EXPECT_FALSE(fabricBlock());
    ASSERT_TRUE(fabric());
    // The fabric block in top is gone, but the model stays in the design with its bus frame. The
    // full list of names shows that no copy of the register got in.
    EXPECT_EQ(childNames(*fabric()),
              (std::vector<std::string>{"bus_selector", "bus_zero", "csrIn", "csrOut", "input", "output"}));
    // Unlike a bus-signals block, an exposed register is given no interface name.
    EXPECT_EQ(param(*exposed, A_CORRIDOR_MM_SLAVE_INTERFACE_NAME), "-");
}

// Two owners each gather only their own hierarchy.
TEST_F(BusFabric, EachOwnerGathersItsOwnHierarchy) {
    // "other" meets both conditions for an owner, so the design now holds two separate hierarchies
    // under the same pass run.
    Model* other = busModel("other");
    other->setParam(A_SYNTH_OUTPUT_MODE.get(ctx), str("x"));
    Model* otherSub = busModel("otherSub");
    addModelRef(*other, "toOtherSub", *otherSub);
    busRegister(*sub, "mine", "busAccessRead", 0, 0);
    busRegister(*otherSub, "theirs", "busAccessRead", 1, 0);
    decodeMagic();
    Model* otherFabric = design->getModel(type("(busSlaveFabric other)"));
    ASSERT_TRUE(otherFabric && fabric());
    EXPECT_TRUE(inFabric("(sub mine)"));
    EXPECT_FALSE(inFabric("(otherSub theirs)"));
    EXPECT_TRUE(otherFabric->getBlock(type("(otherSub theirs)")));
    EXPECT_FALSE(otherFabric->getBlock(type("(sub mine)")));
}

// After the fabric, the goto/from pairs, the bus setup and the wiring, a
// master reaches every register at its address and the datapath sees what
// it wrote.
TEST_F(BusFabric, AMasterReachesTheGatheredBlocks) {
    registerWithDatapath("a", "busAccessReadWrite", 4, false);
    registerWithDatapath("b", "busAccessReadWrite", 5, true);
    Block* mem = sharedMemory(*sub, "m", "busAccessReadWrite", 2, ufixed(64));
    // A 64-bit word takes two addresses on the 32-bit bus, so two words starting at 8 occupy 8 to
    // 11.
    mem->setParam(A_BUS_BASE_ADDR.get(ctx), num(8));
    mem->setParam(A_SHARED_MEM_INITIAL_DATA.get(ctx), tupleOf({3, 4}));
    // Setup runs a second time because the fabric pass has changed the hierarchy that it works on:
    // the blocks have left sub and top has a new model below it. Wiring comes last, on the settled
    // result.
    run({BusModelSetupPass::sName, DecodeMagicBusWiringPass::sName, BusModelSetupPass::sName, BusWiringPass::sName});
    decomposeBusBlocks();
    EXPECT_EQ(messages(), std::vector<std::string>{});

    PassScheduler scheduler;
    scheduler.requirePass(ModelTreePass::sName);
    // The view keeps a reference to the tree pass, so the results have to stay in scope while the
    // view is used.
    PassResults results = scheduler.apply(*design);
    test::BusView view(*top, static_cast<ModelTreePass&>(results.getPass(ModelTreePass::sName)));
    test::BusMaster master(view, "csr", ctx);
    master.write(4, 40);
    master.write(5, 50);
    EXPECT_EQ(master.read(4), 40);
    EXPECT_EQ(master.read(5), 50);
    // This value crosses the tagged bridge from the fabric back into sub, so it also checks that
    // the goto and from blocks match up.
    EXPECT_EQ(view.value(inSub("user")->getPort(str("a"))->getWire()), 40) << "the datapath sees the written value";
    // The low half of a word comes first: 8 and 9 give 3 and 0 for the first word, and 10 gives 4,
    // the low half of the second.
    EXPECT_EQ(master.read(8), 3);
    EXPECT_EQ(master.read(9), 0);
    EXPECT_EQ(master.read(10), 4);
    // Address 12 is the first one past the memory and belongs to no register, so no block answers.
    EXPECT_EQ(master.read(12), -1);
}

}  // namespace
}  // namespace fsdk
