// What the graph stages record for the machine: component numbering, the
// database's order, storage ports and taps, the schedule's derived times
// and the interconnect's driver order.
#include <gtest/gtest.h>

#include <tdmshare/graph/input_description.h>
#include <tdmshare/machine/machine_component_desc.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/machine/schedule.h>

#include <fsdk/context.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <unitcore/messages.h>

namespace folder {
namespace {

class MachineRecordsTest : public ::testing::Test {
protected:
    OperationType type(const std::string& block, int latency = 1) const {
        const fsdk::PureValueRef u8 = fsdk::NumTypeSpec::ufixed(8, 0).toValue(ctx);
        const fsdk::PureValueRef zero = fsdk::NumberValue::get(0, ctx);
        return OperationType(fsdk::StringValue::get(block, ctx), {}, latency, {zero}, {zero}, {u8}, {u8});
    }
    template <class F>
    static std::string failedCondition(F&& f) {
        try {
            f();
        } catch (const unitcore::AssertionFailure& failure) {
            const std::string condition = failure.getParams().at("cond");
            return condition.empty() ? failure.getParams().at("msg") : condition;
        }
        return "<no failed check>";
    }

    fsdk::ContextMgr scope;
    fsdk::Context* ctx = scope.context();
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

TEST_F(MachineRecordsTest, UnitsAndStoragesAreNumberedApartInCreationOrder) {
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
    for (const FuDescription* u : {u2, u0, u1}) database->addFunctionalUnit(u);
    EXPECT_EQ(database->getAllFunctionalUnits(), (std::vector<const FuDescription*>{u0, u1, u2}));
    EXPECT_FALSE(database->storageImplementationExists(s0)) << "created, never added";
    database->addStorageImplementation(s0);
    EXPECT_TRUE(database->storageImplementationExists(s0));
    EXPECT_EQ(failedCondition([&] { database->addFunctionalUnit(u1); }),
              "m_fuDescriptionSet.find(fud) == m_fuDescriptionSet.end()");
    EXPECT_EQ(failedCondition([&] { database->addStorageImplementation(s0); }),
              "m_siDescriptionSet.find(sid) == m_siDescriptionSet.end()");
    // Equal numbers from two factories with different types or kinds.
    auto other = MachineComponentFactory::createFactory();
    const FuDescription* stranger = other->createFuDescription(type("negBlock"));
    EXPECT_EQ(failedCondition([&] { (void)(*u0 == *stranger); }), "m_opType == other.m_opType");
    const SiDescription* strangerStorage = other->createDualMemDescription(8, 4);
    EXPECT_EQ(failedCondition([&] { (void)(*s0 == *strangerStorage); }),
              "m_storageImplementationType == other.m_storageImplementationType");
}

TEST_F(MachineRecordsTest, StoragePortsAndTaps) {
    DelayChainDescription* chain = factory->createDelayChainDescription(12);
    EXPECT_EQ(chain->numOutputs(), 0);
    for (int tap : {5, 2, 5}) chain->addTap(tap);
    EXPECT_EQ(chain->numOutputs(), 2);
    EXPECT_EQ(chain->getPortNum(5), 0);
    EXPECT_EQ(chain->getPortNum(2), 1);
    EXPECT_EQ(chain->getTapOffsets(), (std::vector<int>{5, 2}));
    EXPECT_EQ(failedCondition([&] { chain->getPortNum(3); }), "it != m_tapOffsetToPortNumMap.end()");

    const DualMemDescription* memory = factory->createDualMemDescription(16, 32);
    EXPECT_EQ(memory->getWordSize(), 16);
    EXPECT_EQ(memory->getMemorySize(), 32);
    EXPECT_FALSE(memory->isControlPort(0));
    for (int input : {1, 2, 3}) EXPECT_TRUE(memory->isControlPort(input)) << input;
    EXPECT_EQ(failedCondition([&] { memory->isControlPort(4); }), "input >= 0 && input < NUM_INPUTS");
    const RegisterDescription* reg = factory->createRegisterDescription(8, 3);
    EXPECT_EQ(reg->numInputs(), 4);
    EXPECT_TRUE(reg->isControlPort(0));
    EXPECT_FALSE(reg->isControlPort(3));
    EXPECT_EQ(failedCondition([&] { reg->isControlPort(4); }), "input >= 0 && input < numInputs()");
    EXPECT_EQ(failedCondition([&] { chain->isControlPort(1); }), "input == 0");

    const struct {
        StorageImplementationType type;
        int latency;
    } latencies[] = {{STORAGE_NONE, 0},
                     {STORAGE_DUAL_MEM, 3},
                     {STORAGE_FEEDTHROUGH, 0},
                     {STORAGE_DELAY_CHAIN, 0},
                     {STORAGE_REGISTER, 0}};
    for (const auto& row : latencies) EXPECT_EQ(getSiTypeLatency(row.type), row.latency) << row.type;
    EXPECT_EQ(failedCondition([] { getSiTypeLatency(static_cast<StorageImplementationType>(7)); }),
              "Code should be unreachable");
}

TEST_F(MachineRecordsTest, ScheduleTimesAndTheirLatestEvent) {
    Schedule empty;
    empty.setNumChannels(3);
    EXPECT_EQ(empty.getLastEventTimestep(), 2);
    EXPECT_EQ(empty.getProgramLength(), 3);

    InputDescription g(4);
    Operation* out = g.addNewOperation(type(fsdk::A_OUTPUT_BLOCK.getString()), 4, "out");
    Operation* a = g.addNewOperation(type("addBlock"), 4, "a");
    Operation* b = g.addNewOperation(type("addBlock"), 4, "b");
    Operation* c = g.addNewOperation(type("addBlock"), 1, "c");
    g.addConnection(a, 0, b, 0);
    g.addConnection(a, 0, 0, c, 0, 0);
    Schedule s;
    s.setNumChannels(4);
    s.setScheduleTime(*out, 7);
    s.setScheduleTime(*out, 9);
    EXPECT_EQ(s.getScheduleLatency(), 9) << "the last time given to the output";
    s.setScheduleTime(*b, 5);
    s.setScheduleTime(*c, 3);
    s.setScheduleTime(*a, 10);
    EXPECT_EQ(s.getScheduleLatency(), 9);
    s.setVariableWriteTime(a->getPortVariable(0, 0), 12);
    EXPECT_EQ(s.getLastEventTimestep(), 13);
    EXPECT_EQ(s.getProgramLength(), 14);
    s.setVariableWriteTime(a->getPortVariable(0, 1), 20);
    EXPECT_EQ(s.getLastEventTimestep(), 20);
    // Reads of channel 0 by b (5 + 0) and c (3 + 0); of channel 2 by b only.
    EXPECT_EQ(s.getVariableReadTimesSet(a->getPortVariable(0, 0)), (std::set<int>{3, 5}));
    EXPECT_EQ(s.getVariableReadTimesSet(a->getPortVariable(0, 2)), (std::set<int>{7}));
    std::vector<std::string> order;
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
    EXPECT_TRUE(md.interconnect.getDrivingPorts(unit, 0).empty());
    md.interconnect.setDrivingPorts(unit, 0, {SiPort(s4, 0), SiPort(s6, 0)});
    md.interconnect.setDrivingPorts(unit, 0, {SiPort(s5, 0), SiPort(s4, 0)});
    EXPECT_EQ(md.interconnect.getDrivingPorts(unit, 0), (std::vector<SiPort>{SiPort(s5, 0), SiPort(s4, 0)}));
    md.interconnect.addInterconnectConnection(unit, 0, s6, 0);
    md.interconnect.addInterconnectConnection(constant, 0, s6, 0);
    md.interconnect.addInterconnectConnection(unit, 0, s6, 0);  // again: no change
    EXPECT_EQ(md.interconnect.getDrivingPorts(s6, 0), (std::vector<FuPort>{FuPort(unit, 0), FuPort(constant, 0)}));
    EXPECT_EQ(failedCondition([&] { md.interconnect.getDrivingRom(unit, 0); }), "it != m_fuInputSelectRomMap.end()");
    EXPECT_EQ(md.getScheduledFuDescriptions(), (std::vector<const FuDescription*>{unit}));
    EXPECT_EQ(md.getNonScheduledFuDescriptions(), (std::vector<const FuDescription*>{constant}));
}

}  // namespace
}  // namespace folder
