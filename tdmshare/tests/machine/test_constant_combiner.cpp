// Constant combining on inferred machines: which inputs get a constant-ROM
// unit, what drives them afterwards, which ROMs go, and where the constant
// operations and their variables end up.
#include <tdmshare/machine/constant_combiner.h>

#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>

#include "hand_fold.h"

namespace folder {
namespace test {
namespace {

// Infers machines from hand-placed folds and checks how the combiner replaces the constants of a
// unit input by one ROM unit behind a feed-through. The fixture collects constants and storages
// while a test builds its graph; allocate and infer then turn them into a machine, and
// combineConstants rewrites the interconnect, the unit allocation and the storage allocation
// together. Units and storages from before the call must therefore be saved first, since later
// lookups return the new ones. A test that builds more than one fold has to clear the collected
// lists in between.
class ConstantCombinerTest : public FolderTest {
protected:
    // A constant of value k, each its own operation type and so its own unit.
    const Operation* constant(HandFold& fold, int k, const fsdk::PureValueRef& type = {}) {
        // The value is part of the operation type, and HandFold makes one unit per type, so
        // constants of different value never share a unit before combining.
        OperationType::ParamMap params;
        params[fsdk::PureValueRef(fsdk::A_CONST_VALUE)] = num(k);
        // Added to the graph directly because HandFold::op fixes the data type at ufix(8) and the
        // latency at 1. The schedule times that op would set therefore have to be set here.
        const Operation* op = fold.graph.addNewOperation(
            opType(fsdk::A_CONST_BLOCK.getString(), 0, 0, 1, type.valid() ? type : ufix(8), params), 1,
            "c" + std::to_string(k));
        fold.schedule.setScheduleTime(*op, 0);
        fold.schedule.setVariableWriteTime(op->getPortVariable(0, 0), 0);
        // Kept in creation order, so a test that creates the values 0, 1, 2 and so on finds value
        // k at index k.
        constants.push_back(op);
        return op;
    }
    // Only notes the storage; it takes effect when the list is handed to allocate. Each call makes
    // a feed-through of its own, 8 bits wide like the default constant type.
    void feed(HandFold& fold, const Operation* op) {
        stored.emplace_back(op, fold.factory->createFeedthroughDescription(8));
    }
    // Reads the current allocation, so the same call gives the old feed-through before combining
    // and the shared one afterwards.
    const SiDescription* storageOf(HandFold& fold, const Operation* op) const {
        return fold.storage->getSiDescription(op->getPortVariable(0, 0));
    }

    std::vector<const Operation*> constants;
    std::vector<std::pair<const Operation*, const SiDescription*>> stored;
    ConstantCombiner combiner;
};

// Unit U (two inputs) reads three constants and a delayed value on input 0
// and two constants on input 1; unit V reads one constant; unit W none.
TEST_F(ConstantCombinerTest, EachConstantInputGetsItsOwnRomUnitAndFeedthrough) {
    HandFold fold(*this);
    const Operation* w = fold.writer("wBlock", 0, 1);
    DelayChainDescription* chain = fold.factory->createDelayChainDescription(8);
    // w writes at 1 and its reader x[3] starts at 11, so the value has to be held for 11 - 1 = 10
    // cycles.
    chain->addTap(10);
    // Listed before any feed-through, which makes the chain storage 0. The order of the driving
    // ports checked below depends on this.
    stored.emplace_back(w, chain);
    const Operation* w2 = fold.writer("w2Block", 0, 1);
    feed(fold, w2);
    std::vector<const Operation*> x;
    // All four have the same type and so share one unit. With a folding factor of 8 their starts
    // 2, 5, 8 and 11 fall into slots 2, 5, 0 and 3, so no two collide.
    for (int k = 0; k < 4; ++k) x.push_back(fold.op("addBlock", 2, 0, 2 + 3 * k, 0));  // starts 2, 5, 8, 11
    for (int k = 0; k < 3; ++k) fold.connect(constant(fold, k), 0, x[k], 0);
    fold.connect(w, 0, x[3], 0);
    fold.connect(constant(fold, 3), 0, x[0], 1);
    fold.connect(constant(fold, 4), 0, x[1], 1);
    const Operation* v = fold.reader("vBlock", constant(fold, 5), 6);
    const Operation* unused = fold.reader("uBlock", w2, 9);
    for (std::size_t k = 0; k < constants.size(); ++k) feed(fold, constants[k]);
    fold.allocate(stored);
    // Before combining, input 0 has four sources, three feed-throughs and the chain, and input 1
    // has two feed-throughs. Each input therefore has a ROM that selects its source.
    const std::unique_ptr<MachineDescription> md = fold.infer(8);
    const FuDescription* u = fold.unitOf(x[0]);
    const FuStorageInterconnect& net = md->interconnect;
    ASSERT_EQ(net.getDrivingPorts(u, 0).size(), 4u);
    ASSERT_EQ(net.getDrivingPorts(u, 1).size(), 2u);
    // Fetched now because the entry for input 1 disappears. Its pointer is later compared with the
    // remaining ROMs but not dereferenced.
    const RomDescription* select1 = net.getDrivingRom(u, 1);
    const RomDescription* select0 = net.getDrivingRom(u, 0);
    std::vector<const FuDescription*> oldConstantUnits;
    std::vector<const SiDescription*> oldFeedthroughs;
    for (const Operation* c : constants) {
        // unitOf and storageOf would return the new ROM unit and feed-through after combining, so
        // the old ones are recorded here.
        oldConstantUnits.push_back(fold.unitOf(c));
        oldFeedthroughs.push_back(storageOf(fold, c));
    }
    // A copy rather than a reference, so that it still holds the state from before the call.
    const std::vector<SiPort> unusedBefore = net.getDrivingPorts(fold.unitOf(unused), 0);

    combiner.combineConstants(md.get(), *fold.units, fold.schedule, fold.factory, *fold.storage);

    // Input 0: the delay chain, then the new feed-through in the first
    // constant's place; the multiplexer stays.
    const std::vector<SiPort>& in0 = net.getDrivingPorts(u, 0);
    ASSERT_EQ(in0.size(), 2u);
    EXPECT_EQ(in0[0], SiPort(chain, 0)) << "storage 0 drove first and still does";
    const SiDescription* n0 = in0[1].getDescription();
    EXPECT_EQ(n0->getStorageImplementationType(), STORAGE_FEEDTHROUGH);
    EXPECT_EQ(net.getDrivingRom(u, 0), select0);
    // The path into the unit is now ROM unit, feed-through, unit input, so the ROM is found one
    // step behind the new feed-through.
    const auto* rom0 = dynamic_cast<const ConstRomFuDescription*>(net.getDrivingPorts(n0, 0).at(0).getDescription());
    ASSERT_NE(rom0, nullptr);
    // Constants read at 2, 5 and 8 on channel 0: 9 words of the type's 8 bits.
    EXPECT_EQ(rom0->getRomDescription()->getLogDescription(), "ROM(Size: 9, OutputBitWidth: 8, DEFAULT_DONT_CARE)");
    const OperationType romType = rom0->getOpType();
    EXPECT_EQ(romType.getBlockTypeRef(), fsdk::PureValueRef(fsdk::A_LUT_BLOCK));
    EXPECT_EQ(romType.getParamValue(fsdk::PureValueRef(fsdk::A_LUT_TYPE)), ufix(8));
    EXPECT_EQ(romType.getLatency(), 0);
    EXPECT_EQ(romType.getInputName(0), fsdk::PureValueRef(fsdk::A_LUT_PORT_ADDR));
    EXPECT_EQ(romType.getInputType(0), ufix(4)) << "modulo 8 takes 4 address bits";
    EXPECT_EQ(romType.getOutputName(0), fsdk::PureValueRef(fsdk::A_PRIM_WIRE_OUT));
    for (int k = 0; k < 3; ++k) {
        // All three constants of this input move to the same unit and the same storage, in the
        // allocations as well as in the interconnect.
        EXPECT_EQ(fold.unitOf(constants[k]), rom0) << k;
        EXPECT_EQ(storageOf(fold, constants[k]), n0) << k;
    }

    // Input 1: one source left, so its multiplexer ROM goes.
    const std::vector<SiPort>& in1 = net.getDrivingPorts(u, 1);
    ASSERT_EQ(in1.size(), 1u);
    EXPECT_NE(in1[0].getDescription(), n0) << "an input of its own";
    // With a single source there is nothing left to select, so the input has no entry in the map
    // and asking for its ROM is a failed check. The ROM must also be gone from the machine's own
    // list.
    EXPECT_EQ(failedCheck([&] { net.getDrivingRom(u, 1); }).condition, "it != m_fuInputSelectRomMap.end()");
    for (const auto& r : md->romDescriptions) EXPECT_NE(r.get(), select1);
    const FuDescription* rom1 = net.getDrivingPorts(in1[0].getDescription(), 0).at(0).getDescription();
    EXPECT_EQ(fold.unitOf(constants[3]), rom1);
    EXPECT_EQ(fold.unitOf(constants[4]), rom1);
    // V's single constant: one source before and after, a ROM unit all the same.
    const std::vector<SiPort>& inV = net.getDrivingPorts(fold.unitOf(v), 0);
    ASSERT_EQ(inV.size(), 1u);
    EXPECT_NE(dynamic_cast<const ConstRomFuDescription*>(
                  net.getDrivingPorts(inV[0].getDescription(), 0).at(0).getDescription()),
              nullptr);
    EXPECT_EQ(net.getDrivingPorts(fold.unitOf(unused), 0), unusedBefore) << "no constants, no change";

    // The old constant units and their feed-throughs are out of the machine.
    for (std::size_t k = 0; k < constants.size(); ++k) {
        // The saved pointers serve only as lookup keys here, to show that neither the database nor
        // the interconnect still knows the old parts.
        EXPECT_FALSE(fold.database->functionalUnitExists(oldConstantUnits[k])) << k;
        EXPECT_FALSE(fold.database->storageImplementationExists(oldFeedthroughs[k])) << k;
        EXPECT_TRUE(net.getDrivenPorts(oldConstantUnits[k], 0).empty()) << k;
    }
    // Moving constants to new units changes the allocation in place, so it must still be
    // consistent and still cover all operations.
    EXPECT_TRUE(fold.units->checkValid());
    EXPECT_TRUE(fold.units->checkComplete());
    EXPECT_EQ(md->getNonScheduledFuDescriptions().size(), 0u) << "the ROM units are look-up tables";
}

TEST_F(ConstantCombinerTest, AddressWidthFollowsTheFoldingFactor) {
    // The expected width is the number of bits needed to write the factor itself, not the factor
    // less one: 7 is 111 and takes 3 bits, 8 is 1000 and takes 4, and 1 takes 1.
    for (const auto& row : {std::make_pair(1, 1), std::make_pair(8, 4), std::make_pair(7, 3)}) {
        HandFold fold(*this);
        // Both lists still point to operations and storages of the previous round's fold, and
        // constants[0] has to be the one made in this round.
        constants.clear();
        stored.clear();
        fold.reader("rBlock", constant(fold, 1), 3);
        feed(fold, constants[0]);
        fold.allocate(stored);
        const std::unique_ptr<MachineDescription> md = fold.infer(row.first);
        combiner.combineConstants(md.get(), *fold.units, fold.schedule, fold.factory, *fold.storage);
        const FuDescription* romUnit = fold.unitOf(constants[0]);
        EXPECT_EQ(romUnit->getOpType().getInputType(0), ufix(row.second)) << "modulo " << row.first;
    }
}

TEST_F(ConstantCombinerTest, MismatchedTypesAndSharedConstantsAreFailedChecks) {
    {
        HandFold fold(*this);
        // x and y have the same type and share a unit, so their constants meet on the same input
        // and would have to share one ROM.
        const Operation* x = fold.op("addBlock", 1, 0, 2, 0);
        const Operation* y = fold.op("addBlock", 1, 0, 3, 0);
        fold.connect(constant(fold, 1), 0, x, 0);
        // Same width but signed. One ROM unit has one output type, so ufix(8) and sfix(8) cannot
        // be combined even though both are 8 bits wide.
        fold.connect(constant(fold, 2, sfix(8)), 0, y, 0);
        for (const Operation* c : constants) feed(fold, c);
        fold.allocate(stored);
        const std::unique_ptr<MachineDescription> md = fold.infer();
        EXPECT_EQ(failedCheck([&] {
                      combiner.combineConstants(md.get(), *fold.units, fold.schedule, fold.factory, *fold.storage);
                  }).condition,
                  "constFud->getOpType().getOutputType(0) == outputType");
    }
    {
        HandFold fold(*this);
        constants.clear();
        stored.clear();
        const Operation* c = constant(fold, 1);
        // The two readers have different types and so different units. Each would need the
        // constant in its own ROM, but an operation belongs to one unit, so a constant may have at
        // most one reader.
        fold.reader("aBlock", c, 2);
        fold.reader("bBlock", c, 3);
        feed(fold, c);
        fold.allocate(stored);
        const std::unique_ptr<MachineDescription> md = fold.infer();
        EXPECT_EQ(failedCheck([&] {
                      combiner.combineConstants(md.get(), *fold.units, fold.schedule, fold.factory, *fold.storage);
                  }).condition,
                  "op->getDrivenPortList(0).size() <= 1");
    }
}

}  // namespace
}  // namespace test
}  // namespace folder
