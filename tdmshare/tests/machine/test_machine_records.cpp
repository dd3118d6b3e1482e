// What the graph stages record for the machine: component numbering, the
// database's order, storage ports and taps, the schedule's derived times
// and the interconnect's driver order.
#include <gtest/gtest.h>

#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_component_desc.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <fsdk/context.h>
#include <fsdk/corevalues.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <unitcore/messages.h>

#include <type_traits>

namespace folder {
namespace {

// Holders keep pointers: a copy would free the parts twice.
static_assert(!std::is_copy_constructible<FuDescription>::value && !std::is_copy_assignable<SiDescription>::value,
              "descriptions are not copied");
// These are compile-time checks: making one of these types copyable stops the build before a test
// can run.
static_assert(!std::is_copy_constructible<FuStorageInterconnect>::value &&
                  !std::is_copy_assignable<FuStorageInterconnect>::value,
              "an interconnect is not copied");
static_assert(!std::is_copy_constructible<MachineDescription>::value &&
                  !std::is_copy_constructible<MachineComponentFactory>::value,
              "a machine and its factory are not copied");

// Stands on the plain test base and not on FolderTest, since nothing here needs the folder log.
// Each test gets a fresh context, factory and database, so part numbers start at 0.
class MachineRecordsTest : public ::testing::Test {
protected:
    // A type with one input and one output, both with port id 0 and unsigned eight-bit. Tests that
    // need more ports spell out their own type.
    OperationType type(const std::string& block, int latency = 1) const {
        const fsdk::PureValueRef u8 = fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx);
        const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx);
        return OperationType(fsdk::StringValue::get(block, ctx), {}, latency, {zero}, {zero}, {u8}, {u8});
    }
    // Runs f and returns the text of the check it failed, so a test can pin down which check
    // fired. Exceptions of other types pass through to the test framework.
    template <class F>
    static std::string failedCondition(F&& f) {
        try {
            f();
        } catch (const unitcore::AssertionFailure& failure) {
            // Some checks carry only a message, such as the one for unreachable code, and are
            // known by that instead.
            const std::string condition = failure.getParams().at("cond");
            return condition.empty() ? failure.getParams().at("msg") : condition;
        }
        // Reached when f returns normally. The text matches no expected condition, so the
        // comparison fails with a readable reason.
        return "<no failed check>";
    }

    // Must stay the first member: ctx is taken from it, and since members are destroyed in reverse
    // order, the context outlives the factory and database whose parts hold its values.
    fsdk::ContextMgr scope;
    fsdk::Context* ctx = scope.context();
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

TEST_F(MachineRecordsTest, UnitsAndStoragesAreNumberedApartInCreationOrder) {
    // Units and storages are made in turns. One shared counter would give 0, 1, 2, 3; two separate
    // ones give 0, 0, 1, 1.
    const FuDescription* u0 = factory->createFuDescription(type("addBlock"));
    const SiDescription* s0 = factory->createFeedthroughDescription(8);
    const FuDescription* u1 = factory->createFuDescription(type("addBlock"));
    const SiDescription* s1 = factory->createDelayChainDescription(8);
    EXPECT_EQ(u0->getIdentifier(), 0);
    EXPECT_EQ(s0->getIdentifier(), 0);
    EXPECT_EQ(u1->getIdentifier(), 1);
    EXPECT_EQ(s1->getIdentifier(), 1);
    // The database lists by identifier, whatever the order of adding.
    const FuDescription* u2 = factory->createFuDescription(type("multBlock"));
    // Added as 2, 0, 1 and listed as 0, 1, 2.
    for (const FuDescription* u : {u2, u0, u1}) database->addFunctionalUnit(u);
    EXPECT_EQ(database->getAllFunctionalUnits(), (std::vector<const FuDescription*>{u0, u1, u2}));
    EXPECT_FALSE(database->storageImplementationExists(s0)) << "created, never added";
    database->addStorageImplementation(s0);
    EXPECT_TRUE(database->storageImplementationExists(s0));
    // Adding a part twice is a failed check, not a silent repeat. The same holds for storages
    // below.
    EXPECT_EQ(failedCondition([&] { database->addFunctionalUnit(u1); }),
              "m_fuDescriptionSet.find(fud) == m_fuDescriptionSet.end()");
    EXPECT_EQ(failedCondition([&] { database->addStorageImplementation(s0); }),
              "m_siDescriptionSet.find(sid) == m_siDescriptionSet.end()");
    // Equal numbers from two factories with different types or kinds.
    auto other = MachineComponentFactory::createFactory();
    // The first unit of a second factory also has number 0 but another type. Comparing it with u0
    // must fail a check, since equality by number makes sense only within one factory's parts.
    const FuDescription* stranger = other->createFuDescription(type("negBlock"));
    EXPECT_EQ(failedCondition([&] { (void)(*u0 == *stranger); }), "m_opType == other.m_opType");
    // Storage number 0 again, now a memory against a feed-through, so the kinds clash.
    const SiDescription* strangerStorage = other->createDualMemDescription(8, 4);
    EXPECT_EQ(failedCondition([&] { (void)(*s0 == *strangerStorage); }),
              "m_storageImplementationType == other.m_storageImplementationType");
}

TEST_F(MachineRecordsTest, ConstantRomUnitsShareTheUnitNumbersWhichAreNeverReused) {
    const RomDescription rom(4, 8, RomDescription::DEFAULT_DONT_CARE);
    const FuDescription* u0 = factory->createFuDescription(type("addBlock"));
    const SiDescription* s0 = factory->createFeedthroughDescription(8);
    // A unit with a constant ROM draws from the ordinary unit counter and gets 1, while the
    // storage made after it gets 1 from the storage counter.
    const ConstRomFuDescription* constants = factory->createConstRomFuDescription(type("lutBlock"), &rom);
    const SiDescription* s1 = factory->createDelayChainDescription(8);
    EXPECT_EQ(
        std::vector<int>({u0->getIdentifier(), s0->getIdentifier(), constants->getIdentifier(), s1->getIdentifier()}),
        (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(constants->getRomDescription(), &rom);

    std::vector<const FuDescription*> units{u0, constants};
    // These take the numbers 2, 3 and 4, so the next new unit must be 5.
    for (int i = 2; i < 5; ++i) units.push_back(factory->createFuDescription(type("addBlock")));
    for (const FuDescription* u : units) database->addFunctionalUnit(u);
    // Removal takes the unit out of the database only. The description itself lives on, which is
    // why it can be queried and added again below.
    database->removeFunctionalUnit(constants);
    EXPECT_FALSE(database->functionalUnitExists(constants));
    EXPECT_EQ(factory->createFuDescription(type("addBlock"))->getIdentifier(), 5) << "1 is not given out again";
    EXPECT_EQ(failedCondition([&] { database->removeFunctionalUnit(constants); }),
              "m_fuDescriptionSet.find(fud) != m_fuDescriptionSet.end()");
    database->addFunctionalUnit(constants);  // back in after its removal
    EXPECT_TRUE(database->functionalUnitExists(constants));
    database->addStorageImplementation(s1);
    database->removeStorageImplementation(s1);
    EXPECT_TRUE(database->getAllStorageImplementations().empty());
    EXPECT_EQ(failedCondition([&] { database->removeStorageImplementation(s1); }),
              "m_siDescriptionSet.find(sid) != m_siDescriptionSet.end()");
}

TEST_F(MachineRecordsTest, DebugNamesAndRomLogText) {
    std::vector<const FuDescription*> adders;
    // Eight units of one type, so the last has number 7 and the debug names can be told apart by
    // number alone.
    for (int i = 0; i < 8; ++i) adders.push_back(factory->createFuDescription(type("addBlock")));
    const FuDescription* negate = factory->createFuDescription(type("negBlock"));
    // The unit name is the tuple ("fu", the type's name), as the kit prints it.
    const fsdk::PureValueRef tuple =
        fsdk::PureTupleValue::get(fsdk::StringValue::get("fu", ctx), adders[7]->getOpType().getName(), ctx);
    EXPECT_EQ(adders[7]->getName(), tuple);
    EXPECT_EQ(adders[0]->getName(), adders[7]->getName()) << "one type, one name";
    EXPECT_NE(negate->getName(), adders[7]->getName());
    // The debug name is the printed unit name, an underscore and the identifier. It tells apart
    // units whose names are equal.
    EXPECT_EQ(adders[7]->getDebugName(), tuple->toString() + "_7");
    EXPECT_EQ(adders[3]->getDebugName(), tuple->toString() + "_3");

    // Four kinds share one storage counter, so the suffixes run 0 to 3 and do not restart for each
    // kind.
    const SiDescription* r0 = factory->createRegisterDescription(8, 2);
    const SiDescription* f1 = factory->createFeedthroughDescription(8);
    const SiDescription* c2 = factory->createDelayChainDescription(8);
    const SiDescription* m3 = factory->createDualMemDescription(8, 4);
    EXPECT_EQ(r0->getDebugName(), "Register_0");
    EXPECT_EQ(f1->getDebugName(), "Feedthrough_1");
    EXPECT_EQ(c2->getDebugName(), "DelayChain_2");
    EXPECT_EQ(m3->getDebugName(), "DualMem_3");

    EXPECT_EQ(RomDescription(12, 3, RomDescription::DEFAULT_ZERO).getLogDescription(),
              "ROM(Size: 12, OutputBitWidth: 3, DEFAULT_ZERO)");
    EXPECT_EQ(RomDescription(1, 1, RomDescription::DEFAULT_DONT_CARE).getLogDescription(),
              "ROM(Size: 1, OutputBitWidth: 1, DEFAULT_DONT_CARE)");
}

TEST_F(MachineRecordsTest, PortsOrderByIdentifierThenPort) {
    std::vector<const FuDescription*> units;
    // Eleven units are needed to reach number 10. Compared as text, 10 would come before 2, so
    // this pair shows that the order is numeric.
    for (int i = 0; i < 11; ++i) units.push_back(factory->createFuDescription(type("addBlock")));
    EXPECT_LT(FuPort(units[2], 0), FuPort(units[2], 1));
    EXPECT_LT(FuPort(units[2], 5), FuPort(units[10], 0)) << "2 < 10 whatever the ports";
    // The reverse comparison must be false too: port 5 is greater than port 0, but ports count
    // only between equal identifiers.
    EXPECT_FALSE(FuPort(units[10], 0) < FuPort(units[2], 5));
    // Another object with the same number is the same port.
    auto other = MachineComponentFactory::createFactory();
    const SiDescription* mine = factory->createFeedthroughDescription(8);
    // Same kind and same number 0, but 16 bits wide instead of 8. The width plays no part in
    // whether two ports are equal.
    const SiDescription* twin = other->createFeedthroughDescription(16);
    EXPECT_EQ(SiPort(mine, 0), SiPort(twin, 0));
}

TEST_F(MachineRecordsTest, StoragePortsAndTaps) {
    DelayChainDescription* chain = factory->createDelayChainDescription(12);
    EXPECT_EQ(chain->numOutputs(), 0);
    // Ports are given out in the order in which offsets first appear: 5 gets port 0, 2 gets port
    // 1, and the second 5 changes nothing, which leaves two outputs.
    for (int tap : {5, 2, 5}) chain->addTap(tap);
    EXPECT_EQ(chain->numOutputs(), 2);
    EXPECT_EQ(chain->getPortNum(5), 0);
    EXPECT_EQ(chain->getPortNum(2), 1);
    // Listed by port, not sorted by offset, so the position in this vector is the port number.
    EXPECT_EQ(chain->getTapOffsets(), (std::vector<int>{5, 2}));
    // Asking for an offset without a tap fails and does not add one.
    EXPECT_EQ(failedCondition([&] { chain->getPortNum(3); }), "it != m_tapOffsetToPortNumMap.end()");

    const DualMemDescription* memory = factory->createDualMemDescription(16, 32);
    EXPECT_EQ(memory->getWordSize(), 16);
    EXPECT_EQ(memory->getMemorySize(), 32);
    // Input 0 carries data and 1 to 3 are controls. With four inputs, 4 is the first number out of
    // range and is a failed check, not a plain false.
    EXPECT_FALSE(memory->isControlPort(0));
    for (int input : {1, 2, 3}) EXPECT_TRUE(memory->isControlPort(input)) << input;
    EXPECT_EQ(failedCondition([&] { memory->isControlPort(4); }), "input >= 0 && input < NUM_INPUTS");
    const RegisterDescription* reg = factory->createRegisterDescription(8, 3);
    // Three data inputs plus the write select at input 0 make four, so the data inputs are 1 to 3
    // and input 4 is out of range.
    EXPECT_EQ(reg->numInputs(), 4);
    EXPECT_TRUE(reg->isControlPort(0));
    EXPECT_FALSE(reg->isControlPort(3));
    EXPECT_EQ(failedCondition([&] { reg->isControlPort(4); }), "input >= 0 && input < numInputs()");
    // A chain has the single data input 0, whatever its taps, so any other number fails the check.
    EXPECT_EQ(failedCondition([&] { chain->isControlPort(1); }), "input == 0");

    const struct {
        StorageImplementationType type;
        int latency;
    } latencies[] = {{STORAGE_NONE, 0},
                     {STORAGE_DUAL_MEM, 3},
                     {STORAGE_FEEDTHROUGH, 0},
                     {STORAGE_DELAY_CHAIN, 0},
                     {STORAGE_REGISTER, 0}};
    // Of these kinds only the memory adds latency, 3 steps; the others add none.
    for (const auto& row : latencies) EXPECT_EQ(getSiTypeLatency(row.type), row.latency) << row.type;
    // The cast gives a value outside the kinds listed above. It must end in a failed check and not
    // in some default latency.
    EXPECT_EQ(failedCondition([] { getSiTypeLatency(static_cast<StorageImplementationType>(7)); }),
              "Code should be unreachable");
}

TEST_F(MachineRecordsTest, ScheduleTimesAndTheirLatestEvent) {
    Schedule empty;
    // With nothing scheduled the last event is still channel 2 of a start at 0, that is 0 + 3 - 1,
    // and the length is one more.
    empty.setNumChannels(3);
    EXPECT_EQ(empty.getLastEventTimestep(), 2);
    EXPECT_EQ(empty.getProgramLength(), 3);

    InputDescription g(4);
    Operation* out = g.addNewOperation(type(fsdk::A_OUTPUT_BLOCK.getString()), 4, "out");
    Operation* a = g.addNewOperation(type("addBlock"), 4, "a");
    Operation* b = g.addNewOperation(type("addBlock"), 4, "b");
    Operation* c = g.addNewOperation(type("addBlock"), 1, "c");
    // This form connects all four channels of a to b. The longer form below connects only channel
    // 0 of a to channel 0 of c.
    g.addConnection(a, 0, b, 0);
    g.addConnection(a, 0, 0, c, 0, 0);
    Schedule s;
    s.setNumChannels(4);
    s.setScheduleTime(*out, 7);
    // A second time for the same operation replaces the first, so the latency goes from 7 to 9.
    s.setScheduleTime(*out, 9);
    EXPECT_EQ(s.getScheduleLatency(), 9) << "the last time given to the output";
    s.setScheduleTime(*b, 5);
    s.setScheduleTime(*c, 3);
    // Later than the output, yet the latency stays 9, because only output blocks count towards it.
    s.setScheduleTime(*a, 10);
    EXPECT_EQ(s.getScheduleLatency(), 9);
    s.setVariableWriteTime(a->getPortVariable(0, 0), 12);
    // The last of a's four channels starts at 10 + 4 - 1 = 13, which is later than the write at
    // 12. The program length is 13 + 1 = 14.
    EXPECT_EQ(s.getLastEventTimestep(), 13);
    EXPECT_EQ(s.getProgramLength(), 14);
    // Now a write is the latest event. It counts at its own time of 20, with no channels added,
    // since a write time belongs to one channel's variable.
    s.setVariableWriteTime(a->getPortVariable(0, 1), 20);
    EXPECT_EQ(s.getLastEventTimestep(), 20);
    // Reads of channel 0 by b (5 + 0) and c (3 + 0); of channel 2 by b only.
    EXPECT_EQ(s.getVariableReadTimesSet(a->getPortVariable(0, 0)), (std::set<int>{3, 5}));
    // Channel 2 is read by b at 5 + 2 = 7.
    EXPECT_EQ(s.getVariableReadTimesSet(a->getPortVariable(0, 2)), (std::set<int>{7}));
    std::vector<std::string> order;
    // Iteration follows neither the start times 9, 10, 5, 3 nor the order in which the times were
    // set.
    for (const Operation& op : s) order.push_back(op.getName());
    EXPECT_EQ(order, (std::vector<std::string>{"out", "a", "b", "c"})) << "identifier order";
    Schedule unscheduled;
    EXPECT_EQ(failedCondition([&] { unscheduled.getScheduleTime(*a); }), "it != m_scheduleMap.end()");
    EXPECT_EQ(failedCondition([&] { unscheduled.getVariableWriteTime(a->getPortVariable(0, 0)); }),
              "it != m_variableWriteTimeMap.end()");
}

TEST_F(MachineRecordsTest, InterconnectKeepsDriversInMultiplexerOrder) {
    MachineDescription md(database);
    const FuDescription* unit = factory->createFuDescription(type("addBlock"));
    const FuDescription* constant = factory->createFuDescription(type(fsdk::A_CONST_BLOCK.getString()));
    for (const FuDescription* u : {unit, constant}) database->addFunctionalUnit(u);
    const SiDescription* s4 = factory->createFeedthroughDescription(8);
    const SiDescription* s5 = factory->createFeedthroughDescription(8);
    const SiDescription* s6 = factory->createFeedthroughDescription(8);
    // An input without connections gives an empty list, not a failed check.
    EXPECT_TRUE(md.interconnect.getDrivingPorts(unit, 0).empty());
    md.interconnect.setDrivingPorts(unit, 0, {SiPort(s4, 0), SiPort(s6, 0)});
    // Setting replaces the whole list: storage 6 is gone and storage 5 now stands first. The order
    // given is kept, even though 5 comes before 4.
    md.interconnect.setDrivingPorts(unit, 0, {SiPort(s5, 0), SiPort(s4, 0)});
    EXPECT_EQ(md.interconnect.getDrivingPorts(unit, 0), (std::vector<SiPort>{SiPort(s5, 0), SiPort(s4, 0)}));
    md.interconnect.addInterconnectConnection(unit, 0, s6, 0);
    md.interconnect.addInterconnectConnection(constant, 0, s6, 0);
    // A repeated connection neither adds an entry nor moves the unit to the end; either would
    // shift the select values.
    md.interconnect.addInterconnectConnection(unit, 0, s6, 0);  // again: no change
    EXPECT_EQ(md.interconnect.getDrivingPorts(s6, 0), (std::vector<FuPort>{FuPort(unit, 0), FuPort(constant, 0)}));
    // Unlike the driver lists, a ROM lookup for an input that has none is a failed check.
    EXPECT_EQ(failedCondition([&] { md.interconnect.getDrivingRom(unit, 0); }), "it != m_fuInputSelectRomMap.end()");
    // A constant block needs no start time and is therefore kept out of the scheduled list.
    EXPECT_EQ(md.getScheduledFuDescriptions(), (std::vector<const FuDescription*>{unit}));
    EXPECT_EQ(md.getNonScheduledFuDescriptions(), (std::vector<const FuDescription*>{constant}));
}

TEST_F(MachineRecordsTest, RemovingAPartClosesUpTheMultiplexersItFed) {
    FuStorageInterconnect net;
    const FuDescription* u0 = factory->createFuDescription(type("addBlock"));
    const FuDescription* u1 = factory->createFuDescription(type("addBlock"));
    const SiDescription* s0 = factory->createFeedthroughDescription(8);
    const SiDescription* s1 = factory->createFeedthroughDescription(8);
    const SiDescription* s2 = factory->createFeedthroughDescription(8);
    // u1 is wired both ways: it writes s2 and also reads it, next to s0 and s1. Removing it later
    // must therefore clear connections on both of its sides.
    net.addInterconnectConnection(u0, 0, s2, 0);
    net.addInterconnectConnection(u1, 0, s2, 0);
    net.addInterconnectConnection(s0, 0, u1, 0);
    // The form that takes two ports records the same connection as the one with four arguments.
    net.addInterconnectConnection(SiPort(s1, 0), FuPort(u1, 0));
    net.addInterconnectConnection(s2, 0, u1, 0);
    EXPECT_EQ(net.getDrivingPorts(s2, 0), (std::vector<FuPort>{FuPort(u0, 0), FuPort(u1, 0)}));
    EXPECT_EQ(net.getDrivenPorts(s2, 0), (std::vector<FuPort>{FuPort(u1, 0)}));
    EXPECT_EQ(net.getDrivenPorts(u1, 0), (std::vector<SiPort>{SiPort(s2, 0)}));
    EXPECT_EQ(net.getDrivingStorageImplementations(u1), (std::vector<const SiDescription*>{s0, s1, s2}));
    EXPECT_EQ(net.getDrivingFunctionalUnits(s2), (std::vector<const FuDescription*>{u0, u1}));
    EXPECT_EQ(net.getDrivenFunctionalUnits(s0), (std::vector<const FuDescription*>{u1}));

    const RomDescription rom(2, 1, RomDescription::DEFAULT_DONT_CARE);
    net.setRomDescription(u1, 0, &rom);
    net.setRomDescription(s2, 0, &rom);
    // The drivers of s2 were u0 and u1. With u0 gone, u1 moves from position 1 to 0.
    net.removeFromInterconnect(u0);
    EXPECT_EQ(net.getDrivingPorts(s2, 0), (std::vector<FuPort>{FuPort(u1, 0)})) << "u1 now has select value 0";
    EXPECT_TRUE(net.getDrivenPorts(u0, 0).empty());
    // Taking out the middle one of three drivers moves s2 from position 2 to 1 and keeps the order
    // of the rest.
    net.removeFromInterconnect(s1);
    EXPECT_EQ(net.getDrivingPorts(u1, 0), (std::vector<SiPort>{SiPort(s0, 0), SiPort(s2, 0)}));
    EXPECT_TRUE(net.getDrivenFunctionalUnits(s1).empty());
    // Both sides must go: u1 as the writer of s2 and as the reader of s0 and s2.
    net.removeFromInterconnect(u1);
    EXPECT_TRUE(net.getDrivingPorts(s2, 0).empty());
    EXPECT_TRUE(net.getDrivenPorts(s0, 0).empty());
    EXPECT_TRUE(net.getDrivenPorts(s2, 0).empty());
    // Removal does not touch ROMs, although the driver positions have changed. Whoever edits the
    // interconnect has to clear or replace them, as done next.
    EXPECT_EQ(net.getDrivingRom(u1, 0), &rom) << "ROMs survive removal";
    EXPECT_EQ(net.getDrivingRom(SiPort(s2, 0)), &rom);
    net.clearRomDescription(u1, 0);
    net.clearRomDescription(u1, 0);  // a port without a ROM: nothing happens
    EXPECT_EQ(failedCondition([&] { net.getDrivingRom(u1, 0); }), "it != m_fuInputSelectRomMap.end()");
    net.clearRomDescription(SiPort(s2, 0));
    EXPECT_EQ(failedCondition([&] { net.getDrivingRom(s2, 0); }), "it != m_siInputSelectRomMap.end()");
}

TEST_F(MachineRecordsTest, DriverReplacementAndComponentQueries) {
    FuStorageInterconnect net;
    std::vector<const FuDescription*> u;
    for (int i = 0; i < 4; ++i) u.push_back(factory->createFuDescription(type("addBlock")));
    // The fixture's type has one input and one output, so a type with two of each is written out
    // here to reach input 1 and output 1.
    const FuDescription* unit = factory->createFuDescription(
        OperationType(fsdk::StringValue::get("multBlock", ctx), {}, 1,
                      {fsdk::NumberValue::get(0, ctx), fsdk::NumberValue::get(1, ctx)},
                      {fsdk::NumberValue::get(0, ctx), fsdk::NumberValue::get(1, ctx)},
                      {fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx), fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx)},
                      {fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx), fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx)}));
    std::vector<const SiDescription*> s;
    for (int i = 0; i < 8; ++i) {
        // Two taps give each chain output ports 0 and 1, so a driver can be something other than
        // port 0.
        DelayChainDescription* chain = factory->createDelayChainDescription(8);
        for (int tap = 0; tap < 2; ++tap) chain->addTap(tap);
        s.push_back(chain);
    }

    net.setDrivingPorts(unit, 1, {SiPort(s[4], 1), SiPort(s[6], 0)});
    // Storage 6 leaves, 5 enters, and 4 moves from position 0 to 1. The view from the storages has
    // to follow, which the next checks confirm.
    net.setDrivingPorts(unit, 1, {SiPort(s[5], 0), SiPort(s[4], 1)});
    EXPECT_EQ(net.getDrivingPorts(unit, 1), (std::vector<SiPort>{SiPort(s[5], 0), SiPort(s[4], 1)}));
    EXPECT_TRUE(net.getDrivenPorts(s[6], 0).empty()) << "storage 6 no longer drives the input";
    EXPECT_EQ(net.getDrivenPorts(s[5], 0), (std::vector<FuPort>{FuPort(unit, 1)}));
    EXPECT_EQ(net.getDrivenPorts(s[4], 1), (std::vector<FuPort>{FuPort(unit, 1)}));
    // Input 1 counts among the drivers of a two-input unit.
    EXPECT_EQ(net.getDrivingStorageImplementations(unit), (std::vector<const SiDescription*>{s[4], s[5]}));
    EXPECT_EQ(failedCondition([&] {
                  // The same port twice in one list is refused, as it would give one source two
                  // select values.
                  net.setDrivingPorts(unit, 0, {SiPort(s[1], 0), SiPort(s[1], 0)});
              }),
              "each driving port at most once");

    // Storage 7 is written from both outputs and connected before storage 2. The query must name
    // it once and list 2 first.
    net.addInterconnectConnection(unit, 0, s[7], 0);
    net.addInterconnectConnection(unit, 1, s[2], 0);
    net.addInterconnectConnection(unit, 1, s[7], 0);
    EXPECT_EQ(net.getDrivenStorageImplementations(unit), (std::vector<const SiDescription*>{s[2], s[7]}));
    EXPECT_TRUE(net.getDrivenStorageImplementations(u[0]).empty());
    const std::vector<SiPort>& none = net.getDrivingPorts(u[3], 0);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(net.getDrivingStorageImplementations(u[3]).empty()) << "a query makes no entry";

    // A storage control input takes its value from a ROM, never from a unit.
    const SiDescription* memory = factory->createDualMemDescription(8, 4);
    const SiDescription* reg = factory->createRegisterDescription(8, 2);
    // Input 2 of the memory is an address and input 0 of the register, tried next, is its write
    // select; both are controls, so connecting a unit to them fails.
    EXPECT_EQ(failedCondition([&] { net.addInterconnectConnection(u[0], 0, memory, 2); }),
              "!sid->isControlPort(inputPort)");
    EXPECT_EQ(failedCondition([&] { net.addInterconnectConnection(u[0], 0, reg, 0); }),
              "!sid->isControlPort(inputPort)");
    // Input 2 is the last data input of a register with two, so this connection is accepted.
    net.addInterconnectConnection(u[0], 0, reg, 2);
    EXPECT_EQ(net.getDrivingPorts(reg, 2), (std::vector<FuPort>{FuPort(u[0], 0)}));
}

}  // namespace
}  // namespace folder
