// The idle-cycle handling of the machine: no-op constants at multiplexer
// position 0 of every unit input that needs one, with default-zero ROMs.
#include <tdmshare/graph/outputs_and_state_handler.h>

#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// Builds small scheduled graphs by hand, gives each unit input a single feed-through driver, runs
// OutputsAndStateHandler over the machine and inspects what it changed. Each test first adds
// operations with start times and sets the channel count, then calls infer(), which creates the
// allocation and the machine. Extra drivers, ROMs or constant units are planted between infer()
// and handle(), because those helpers work on the machine that infer() made. The results are read
// back from the shared database, the interconnect and the list of ROM descriptions.
class OutputsAndStateTest : public FolderTest {
protected:
    fsdk::PureValueRef key(const fsdk::StaticString& s) const { return fsdk::PureValueRef(s.get(ctx)); }
    // An accumulator operation of two inputs of the given width, starting at `start`.
    const Operation* accumulator(int start, int width = 8) {
        // One channel, latency 2, two inputs and one output, whatever the width. The width ends up
        // in the input type, so operations of different widths need different zero constants.
        const Operation* op =
            graph.addNewOperation(opType(fsdk::A_ACC_BLOCK.getString(), 2, 2, 1, ufix(width)), 1, "acc");
        schedule.setScheduleTime(*op, start);
        return op;
    }
    const Operation* adder(int start) {
        const Operation* op = graph.addNewOperation(opType("addBlock", 2, 2, 1, ufix(8)), 1, "add");
        schedule.setScheduleTime(*op, start);
        return op;
    }
    // Units for the operations, and a machine whose every unit input is
    // driven by a feed-through of its own, fed by `source`.
    void infer() {
        // The allocation reads the start times, so operations must be in the schedule before this
        // runs.
        units.emplace(FuAllocation::generateComponentsAndAllocation(
            &schedule, FuAllocation::calculateMinimalResourceRequirements(1000, 1024, 1, graph), factory, database,
            graph));
        md = std::make_unique<MachineDescription>(database);
        // The source has no inputs, so the loop below gives it no driver although it is already in
        // the database.
        source = factory->createFuDescription(opType("inputBlock", 0, 0, 1, ufix(8)));
        database->addFunctionalUnit(source);
        for (const FuDescription* unit : database->getAllFunctionalUnits())
            for (int i = 0; i < unit->numInputs(); ++i)
                md->interconnect.setDrivingPorts(unit, i, {feedthrough(source)});
    }
    // The storage has to be registered in the database and connected to `from` before its port is
    // used as a driver: behind() follows this connection back to the unit.
    SiPort feedthrough(const FuDescription* from, int width = 8) {
        const SiFeedthroughDescription* s = factory->createFeedthroughDescription(width);
        database->addStorageImplementation(s);
        md->interconnect.addInterconnectConnection(from, 0, s, 0);
        return SiPort(s, 0);
    }
    const RomDescription* rom(const FuDescription* unit, int input, int size, int width,
                              RomDescription::DefaultValue value) {
        // The machine description owns the ROM and the interconnect refers to it by raw pointer,
        // so the ROM must be in the vector before it is set as the driving ROM.
        md->romDescriptions.push_back(std::make_unique<const RomDescription>(size, width, value));
        md->interconnect.setRomDescription(unit, input, md->romDescriptions.back().get());
        return md->romDescriptions.back().get();
    }
    // The constant type of a no-op value 0 of the type, by its definition.
    OperationType zeroConstant(const fsdk::PureValueRef& type) const {
        // The tests use this both as the type expected of a unit that the handler creates and to
        // plant a constant the handler should find and reuse.
        return OperationType(key(fsdk::A_CONST_BLOCK),
                             {{key(fsdk::A_CONST_VALUE), num(0)}, {key(fsdk::A_CONST_TYPE), type}}, 0, {},
                             {key(fsdk::A_PRIM_WIRE_OUT)}, {}, {type});
    }
    void handle() {
        OutputsAndStateHandler::modifyMachineDescriptionToHandleOutputsAndBlocksWithState(md.get(), schedule, *units,
                                                                                          factory);
    }
    // The unit behind a feed-through port.
    const FuDescription* behind(const SiPort& port) const {
        // Takes the first driver of the storage's input, so the port must belong to a feed-through
        // that has been connected; an empty list has no front.
        return md->interconnect.getDrivingPorts(port.getDescription(), 0).front().getDescription();
    }
    const FuDescription* unitOf(const Operation* op) const { return units->getFuDescription(op); }

    InputDescription graph{4};
    Schedule schedule;
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
    // Empty until infer() runs; handle() and unitOf() dereference it.
    std::optional<FuAllocation> units;
    std::unique_ptr<MachineDescription> md;
    const FuDescription* source = nullptr;
};

TEST_F(OutputsAndStateTest, AMachineWithoutStatefulUnitsIsLeftAlone) {
    adder(0);
    schedule.setNumChannels(4);
    infer();
    // These are copies, so units or storages added by the handler make the later comparisons fail.
    const auto unitsBefore = database->getAllFunctionalUnits();
    const auto storagesBefore = database->getAllStorageImplementations();
    handle();
    EXPECT_EQ(database->getAllFunctionalUnits(), unitsBefore);
    EXPECT_EQ(database->getAllStorageImplementations(), storagesBefore);
    EXPECT_TRUE(md->romDescriptions.empty());
}

TEST_F(OutputsAndStateTest, EveryNoOpInputGetsTheConstantAtPositionZero) {
    // Three accumulators with two inputs each make six inputs to handle, and the two widths, 8 and
    // 4 bits, call for two different constants.
    const Operation* a = accumulator(3);
    accumulator(17);  // on a unit of its own: the last start on a's unit is 3
    const Operation* narrow = accumulator(5, 4);
    schedule.setNumChannels(4);
    infer();
    // Taken before handle(), which puts the constant at position 0 and moves this driver to
    // position 1.
    const SiPort before = md->interconnect.getDrivingPorts(unitOf(a), 0).front();
    const int storages = static_cast<int>(database->getAllStorageImplementations().size());
    handle();
    // One constant unit per distinct input type, each input a feed-through of its own.
    std::vector<const FuDescription*> constants;
    for (const FuDescription* unit : database->getAllFunctionalUnits())
        if (unit->getOpType().getBlockTypeRef() == fsdk::A_CONST_BLOCK) constants.push_back(unit);
    ASSERT_EQ(constants.size(), 2u);
    // Three units of two inputs each get 3 * 2 = 6 new feed-throughs, although there are just two
    // constant units.
    EXPECT_EQ(static_cast<int>(database->getAllStorageImplementations().size()), storages + 6);
    const std::vector<SiPort>& drivers = md->interconnect.getDrivingPorts(unitOf(a), 0);
    // Stops the test here if the list is short, since both positions are indexed below.
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[1], before);
    EXPECT_EQ(drivers[0].getDescription()->getStorageImplementationType(), STORAGE_FEEDTHROUGH);
    EXPECT_TRUE(behind(drivers[0])->getOpType() == zeroConstant(ufix(8)));
    EXPECT_TRUE(behind(md->interconnect.getDrivingPorts(unitOf(narrow), 1).front())->getOpType() ==
                zeroConstant(ufix(4)));
    // The two inputs of one unit have separate feed-throughs, and the next check shows that both
    // lead back to the same constant unit.
    EXPECT_NE(md->interconnect.getDrivingPorts(unitOf(a), 1).front(), drivers[0]);
    EXPECT_EQ(behind(md->interconnect.getDrivingPorts(unitOf(a), 1).front()), behind(drivers[0]));
    // A select ROM for each input that had none: one bit, zero by default,
    // as long as the unit's last start plus the channels.
    EXPECT_EQ(md->romDescriptions.size(), 6u);
    const RomDescription* select = md->interconnect.getDrivingRom(unitOf(a), 0);
    // Seven, not 17 + 4 = 21: the start at 17 belongs to another unit and must not lengthen this
    // ROM.
    EXPECT_EQ(select->getRomSize(), 3 + 4);
    EXPECT_EQ(select->getOutputBitWidth(), 1);
    // Zero selects position 0, where the constant now sits, so addresses without a selection of
    // their own yield the no-op value.
    EXPECT_EQ(select->getDefaultValue(), RomDescription::DEFAULT_ZERO);
}

TEST_F(OutputsAndStateTest, AnExistingConstantAndItsFeedthroughAreUsed) {
    const Operation* a = accumulator(17);
    schedule.setNumChannels(4);
    infer();
    // Has the same type as the constant the handler needs for the 8-bit inputs, so it should be
    // found and not duplicated.
    const FuDescription* zero = factory->createFuDescription(zeroConstant(ufix(8)));
    database->addFunctionalUnit(zero);
    // Input 1 already lists a feed-through of the constant, second.
    const SiPort other = md->interconnect.getDrivingPorts(unitOf(a), 1).front();
    const SiPort fromZero = feedthrough(zero);
    md->interconnect.setDrivingPorts(unitOf(a), 1, {other, fromZero});
    // One bit and 21 entries, the 17 + 4 the handler would choose itself, so nothing about this
    // ROM calls for a replacement.
    const RomDescription* kept = rom(unitOf(a), 1, 21, 1, RomDescription::DEFAULT_ZERO);
    // Both counts are taken after the planted unit and feed-through, so any difference later comes
    // from the handler.
    const int storages = static_cast<int>(database->getAllStorageImplementations().size());
    const int unitCount = static_cast<int>(database->getAllFunctionalUnits().size());
    handle();
    EXPECT_EQ(static_cast<int>(database->getAllFunctionalUnits().size()), unitCount) << "no new constant unit";
    EXPECT_EQ(static_cast<int>(database->getAllStorageImplementations().size()), storages + 1) << "for input 0 only";
    // The constant's port moves to the front and the other driver follows; the list stays at two
    // entries with no second feed-through of the constant.
    EXPECT_EQ(md->interconnect.getDrivingPorts(unitOf(a), 1), (std::vector<SiPort>{fromZero, other}));
    EXPECT_EQ(md->interconnect.getDrivingRom(unitOf(a), 1), kept) << "one bit still selects two drivers";
    EXPECT_EQ(behind(md->interconnect.getDrivingPorts(unitOf(a), 0).front()), zero);
    EXPECT_EQ(md->interconnect.getDrivingRom(unitOf(a), 0)->getRomSize(), 21);
}

TEST_F(OutputsAndStateTest, SelectRomsWidenOrTurnDefaultZero) {
    // A start of 0 and one channel would give a new ROM of 0 + 1 = 1 entry. The sizes 12 and 9 set
    // below therefore show that a replacement keeps the length of the ROM it replaces.
    const Operation* a = accumulator(0);
    schedule.setNumChannels(1);
    infer();
    const FuDescription* acc = unitOf(a);
    // Input 0: two drivers grow to three, the select needs two bits.
    md->interconnect.setDrivingPorts(acc, 0, {feedthrough(source), feedthrough(source)});
    const RomDescription* narrow = rom(acc, 0, 12, 1, RomDescription::DEFAULT_ZERO);
    // Input 1: three drivers grow to four, two bits either way; don't-care
    // ROMs become default zero.
    md->interconnect.setDrivingPorts(acc, 1, {feedthrough(source), feedthrough(source), feedthrough(source)});
    rom(acc, 1, 9, 2, RomDescription::DEFAULT_DONT_CARE);
    handle();
    const RomDescription* wider = md->interconnect.getDrivingRom(acc, 0);
    EXPECT_NE(wider, narrow);
    EXPECT_EQ(wider->getRomSize(), 12);
    EXPECT_EQ(wider->getOutputBitWidth(), 2);
    EXPECT_EQ(wider->getDefaultValue(), RomDescription::DEFAULT_ZERO);
    const RomDescription* zeroed = md->interconnect.getDrivingRom(acc, 1);
    EXPECT_EQ(zeroed->getRomSize(), 9);
    EXPECT_EQ(zeroed->getOutputBitWidth(), 2);
    EXPECT_EQ(zeroed->getDefaultValue(), RomDescription::DEFAULT_ZERO);
    // Each replacement takes over from its old ROM without lengthening the list; the assertion
    // also guards the two indexed checks that follow.
    ASSERT_EQ(md->romDescriptions.size(), 2u) << "the replaced ROMs are gone";
    EXPECT_EQ(md->romDescriptions[0].get(), wider);
    EXPECT_EQ(md->romDescriptions[1].get(), zeroed);
}

TEST_F(OutputsAndStateTest, AFeedthroughDriverNeedsOneUnitBehindIt) {
    const Operation* a = accumulator(0);
    schedule.setNumChannels(1);
    infer();
    // Registered but never connected to a unit, so its input has no drivers and the handler finds
    // zero where it requires exactly one.
    const SiFeedthroughDescription* orphan = factory->createFeedthroughDescription(8);
    database->addStorageImplementation(orphan);
    md->interconnect.setDrivingPorts(unitOf(a), 0, {SiPort(orphan, 0)});
    const Check check = failedCheck([&] { handle(); });
    // This is the text of the failing condition itself, so renaming that variable in the handler
    // changes the expected string.
    EXPECT_EQ(check.condition, "drivingFudps.size() == 1");
    EXPECT_EQ(check.source, "tdmshare/outputs_and_state_handler");
}

}  // namespace
}  // namespace test
}  // namespace folder
