// The schedulers on small graphs whose optimum follows from the rows by
// hand: the latency bound and its texts, channel offsets, sample writes,
// unit rows and storage latencies, and their failed checks.
#include <tdmshare/graph/sample_delay_splitter.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocation.h>

#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include "folder_test.h"
#include "graphs.h"
#include "reference_program.h"

namespace folder {
namespace test {
namespace {

const char* const kUserLatencyText =
    "Unable to meet the latency constraint specified on the ALU Folding Block. To get the design to schedule "
    "please increase the latency constraint.";
const char* const kPeriodText =
    "Unable to complete the schedule for the Tdmshare within one data sample period. Unless the sample rate is "
    "lowered, the design will not schedule.";
const char* const kSampleWriteText =
    "Unable to complete the schedule for the Tdmshare within one data sample period. Specifically the Tdmshare was "
    "unable to write a result into a sample delay within the data sample period, even though it was able to "
    "calculate the overall output within this time. Unless the sample rate is lowered, the design will not "
    "schedule.";
const char* const kModuloText =
    "modulo length less than length of single write operation. This should never occur in sane designs";
const char* const kUnitText =
    "Unable to schedule the design with the Tdmshare. It was possible to schedule the design without any "
    "constraints on on functional unit allocation, but not with them. It may be possible to schedule the design if "
    "the latency constraint is increased or the data sample rate is lowered";

class SchedulerTest : public FolderTest {
protected:
    Operation* node(const fsdk::StaticString& block, int latency, int inputs, int outputs, int channels,
                    const OperationType::ParamMap& params = {}) {
        return graph().addNewOperation(opType(block.getString(), latency, inputs, outputs, ufix(8), params), channels,
                                       block.getString());
    }
    Operation* input(int channels = 1) { return node(fsdk::A_INPUT_BLOCK, 0, 0, 1, channels); }
    Operation* output(int channels = 1) { return node(fsdk::A_OUTPUT_BLOCK, 0, 1, 0, channels); }
    Operation* unit(int latency, int inputs = 1, int channels = 1) {
        return node(fsdk::A_ADD_BLOCK, latency, inputs, 1, channels);
    }
    // The input through one unit of each latency to the output.
    struct Chain {
        Operation* in;
        std::vector<Operation*> units;
        Operation* out;
    };
    Chain chain(const std::vector<int>& latencies) {
        Chain c{input(), {}, nullptr};
        Operation* last = c.in;
        for (int latency : latencies) {
            c.units.push_back(unit(latency));
            graph().addConnection(last, 0, c.units.back(), 0);
            last = c.units.back();
        }
        c.out = output();
        graph().addConnection(last, 0, c.out, 0);
        return c;
    }
    std::string failure(int numChannels, int foldingFactor, int maxLatency) {
        return thrownText<ImpossibleScheduleException>(
            [&] { BasicAlgorithmScheduler(graph(), numChannels, foldingFactor, maxLatency).generateSchedule(); });
    }
    std::unique_ptr<Schedule> schedule(int numChannels, int foldingFactor, int maxLatency) {
        auto s = BasicAlgorithmScheduler(graph(), numChannels, foldingFactor, maxLatency).generateSchedule();
        EXPECT_EQ(ReferenceProgram(graph(), foldingFactor, maxLatency).violations(*s, numChannels),
                  std::vector<std::string>{});
        return s;
    }
    // A delay of one sample from `from` to `to`'s input, split.
    void sampleDelay(const Operation* from, const Operation* to, int port) {
        Operation* d = node(fsdk::A_DELAY_BLOCK, 0, 1, 1, from->getNumChannels(),
                            {{fsdk::PureValueRef(fsdk::A_DELAY_LENGTH.get(ctx)), num(1)}});
        graph().addConnection(from, 0, d, 0);
        graph().addConnection(d, 0, to, port);
    }

    InputDescription& graph() { return *mGraph; }
    void restart(int numChannels) { mGraph = std::make_unique<InputDescription>(numChannels); }

    std::unique_ptr<InputDescription> mGraph = std::make_unique<InputDescription>(1);
};

TEST_F(SchedulerTest, TheOutputStartsAsEarlyAsItsPathAllows) {
    Operation* in = input();
    Operation* a = unit(3);
    Operation* b = unit(4, 2);
    Operation* out = output();
    graph().addConnection(in, 0, a, 0);
    graph().addConnection(a, 0, b, 0);
    graph().addConnection(in, 0, b, 1);
    graph().addConnection(b, 0, out, 0);
    const auto s = schedule(1, 16, 100);
    EXPECT_EQ(s->getScheduleTime(*out), 7);
    EXPECT_EQ(s->getUnconstrainedLatency(), 7);
    EXPECT_EQ(s->getScheduleLatency(), 7);
    EXPECT_EQ(s->getScheduleTime(*in), 0);
    EXPECT_EQ(s->size(), 4u);
}

TEST_F(SchedulerTest, LatencyBoundAndItsTexts) {
    // A path of ten cycles, no operation on it slower than the bounds.
    Operation* out = chain({5, 5}).out;
    // The bound is the user's below P - 1, the end of the period from there.
    EXPECT_EQ(failure(1, 10, 9), kPeriodText);
    EXPECT_EQ(failure(1, 10, 100), kPeriodText);
    EXPECT_EQ(failure(1, 11, 9), kUserLatencyText);
    // The output reads at its start, and the program ends by P - 2: the
    // counter rests a cycle before the next packet (a machine with a ready
    // signal one more).
    EXPECT_EQ(failure(1, 11, 10), kPeriodText) << "a read at P - 1";
    EXPECT_EQ(schedule(1, 12, 10)->getScheduleTime(*out), 10);
    EXPECT_EQ(schedule(1, 12, 11)->getScheduleTime(*out), 10);
    EXPECT_EQ(thrownText<ImpossibleScheduleException>(
                  [&] { BasicAlgorithmScheduler(graph(), 1, 12, 11, true).generateSchedule(); }),
              kPeriodText)
        << "with a ready signal";
    EXPECT_EQ(BasicAlgorithmScheduler(graph(), 1, 13, 12, true).generateSchedule()->getScheduleTime(*out), 10);
}

// An operation that alone takes longer than the bound is named, with the
// widths of its inputs and its latency, after the bound's text.
TEST_F(SchedulerTest, AnOperationSlowerThanTheBoundIsNamed) {
    Operation* in = input();
    Operation* a = unit(10, 2);
    Operation* out = output();
    graph().addConnection(in, 0, a, 0);
    graph().addConnection(in, 0, a, 1);
    graph().addConnection(a, 0, out, 0);
    const auto named = [](const char* text, int bound) {
        return std::string(text) + " The operation \"addBlock\" (addBlock, inputs of 8 and 8 bits) alone takes 10 " +
               "cycles, more than the " + std::to_string(bound) + " cycles the constraint allows.";
    };
    EXPECT_EQ(failure(1, 11, 9), named(kUserLatencyText, 9));
    EXPECT_EQ(failure(1, 10, 100), named(kPeriodText, 9));
    EXPECT_EQ(failure(1, 1, 0), named(kPeriodText, 0));
    // At the bound the operation fits; the program's end is what fails.
    EXPECT_EQ(failure(1, 11, 10), kPeriodText) << "a read at P - 1";
}

TEST_F(SchedulerTest, EveryChannelReadsAndWritesWithinTheProgram) {
    // Three channels: a's channel 2 is written at start + 3 + 2, and the
    // output reads its channel 2 two cycles after it starts.
    restart(3);
    Operation* in = input(3);
    Operation* a = unit(3, 1, 3);
    Operation* out = output(3);
    graph().addConnection(in, 0, a, 0);
    graph().addConnection(a, 0, out, 0);
    const auto s = schedule(3, 7, 100);
    EXPECT_EQ(s->getScheduleTime(*out), 3);
    EXPECT_EQ(s->getProgramLength(), 6);
    EXPECT_EQ(failure(3, 6, 100), kPeriodText) << "the output's channel 2 read at P - 1";
}

TEST_F(SchedulerTest, SampleWritesMustEndWithinThePeriod) {
    // in -> add -> out, with the sum fed back through one sample delay.
    Operation* in = input();
    Operation* add = unit(1, 2);
    Operation* out = output();
    graph().addConnection(in, 0, add, 0);
    graph().addConnection(add, 0, out, 0);
    sampleDelay(add, add, 1);
    SampleDelaySplitter().splitSampleDelays(graph());
    // The read delivers 6 cycles after it starts, the sum one cycle later is
    // written back from cycle 7 on, and a write of latency 6 must start by
    // P - 7 and write by the program's end, P - 2.
    const auto s = schedule(1, 15, 100);
    EXPECT_EQ(s->getScheduleTime(*out), 7);
    EXPECT_EQ(failure(1, 14, 100), kSampleWriteText) << "the output fits, the write does not";
    EXPECT_EQ(failure(1, 6, 100), kPeriodText) << "a write as long as the period, and the output past it";
    EXPECT_EQ(failure(1, 5, 100), kModuloText) << "a write longer than the period";
    EXPECT_EQ(failure(1, 14, 6), kUserLatencyText) << "the output misses the bound first";
}

TEST_F(SchedulerTest, ChannelOffsetsOfConnectionsDelayOrAdvanceTheConsumer) {
    {  // channel 2 of a four-channel result feeds channel 0: two cycles later
        InputDescription g(4);
        Operation* in = g.addNewOperation(opType("inputBlock", 0, 0, 1, ufix(8)), 4, "");
        Operation* x = g.addNewOperation(opType("addBlock", 3, 1, 1, ufix(8)), 4, "");
        Operation* y = g.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 1, "");
        Operation* out = g.addNewOperation(opType("outputBlock", 0, 1, 0, ufix(8)), 1, "");
        g.addConnection(in, 0, x, 0);
        g.addConnection(x, 0, 2, y, 0, 0);
        g.addConnection(y, 0, out, 0);
        const auto s = BasicAlgorithmScheduler(g, 4, 64, 100).generateSchedule();
        EXPECT_EQ(s->getScheduleTime(*y), 5);
        EXPECT_EQ(s->getScheduleTime(*out), 6);
        EXPECT_EQ(s->getVariableWriteTime(x->getPortVariable(0, 2)), 0 + 3 + 2);
    }
    {  // channel 0 feeds channel 2 of a four-channel consumer: two cycles earlier
        InputDescription g(4);
        Operation* in = g.addNewOperation(opType("inputBlock", 0, 0, 1, ufix(8)), 1, "");
        Operation* w = g.addNewOperation(opType("addBlock", 3, 1, 1, ufix(8)), 1, "");
        Operation* z = g.addNewOperation(opType("addBlock", 1, 1, 1, ufix(8)), 4, "");
        Operation* out = g.addNewOperation(opType("outputBlock", 0, 1, 0, ufix(8)), 4, "");
        g.addConnection(in, 0, w, 0);
        for (int c : {0, 1, 3}) g.addConnection(in, 0, 0, z, 0, c);
        g.addConnection(w, 0, 0, z, 0, 2);
        g.addConnection(z, 0, out, 0);
        const auto s = BasicAlgorithmScheduler(g, 4, 64, 100).generateSchedule();
        EXPECT_EQ(s->getScheduleTime(*z), 1);
        EXPECT_EQ(s->getScheduleTime(*out), 2);
        EXPECT_EQ(ReferenceProgram(g, 64, 100).violations(*s, 4), std::vector<std::string>{});
    }
}

// A long chain at the least latency it allows, every other unit adding the
// input again: every start on it is forced, and the solver proves the one
// schedule optimal.
TEST_F(SchedulerTest, ALongChainSchedulesAtItsLeastLatency) {
    const int units = 20000, latency = 2;
    Operation* in = input();
    Operation* last = in;
    for (int k = 0; k < units; ++k) {
        Operation* next = unit(latency, 2);
        graph().addConnection(last, 0, next, 0);
        graph().addConnection(k % 2 ? in : last, 0, next, 1);
        last = next;
    }
    Operation* out = output();
    graph().addConnection(last, 0, out, 0);
    const int least = units * latency;
    const auto s = schedule(1, 1 << 22, least);
    EXPECT_EQ(s->getScheduleTime(*out), least);
    EXPECT_EQ(failure(1, 1 << 22, least - 1), kUserLatencyText);
}

TEST_F(SchedulerTest, ConsistencyChecksOfTheGraph) {
    // Input and output operations, connected or not.
    const struct {
        const char* label;
        int inputs, outputs;
        const char* condition;
    } rows[] = {
        {"two inputs", 2, 1, "inputOp == NULL"},
        {"two outputs", 1, 2, "outputOp == NULL"},
        {"no input", 0, 1, "inputOp != NULL"},
        {"no output", 1, 0, "outputOp != NULL"},
        {"no connection", 1, 1, "numGeneratedConstraints != 0"},
    };
    for (const auto& row : rows) {
        InputDescription g(1);
        for (int k = 0; k < row.inputs; ++k) g.addNewOperation(opType("inputBlock", 0, 0, 1, ufix(8)), 1, "");
        for (int k = 0; k < row.outputs; ++k) g.addNewOperation(opType("outputBlock", 0, 0, 0, ufix(8)), 1, "");
        const Check check = failedCheck([&] { BasicAlgorithmScheduler(g, 1, 8, 7).generateSchedule(); });
        EXPECT_EQ(check.condition, row.condition) << row.label;
        EXPECT_EQ(check.source, "tdmshare/scheduler") << row.label;
    }
}

class ConstrainedSchedulerTest : public SchedulerTest {
protected:
    // One unit per type: the window is as long as the operations need.
    FuAllocation allocate(int numChannels, const Schedule& early) {
        const FuResourceRequirements r =
            FuAllocation::calculateMinimalResourceRequirements(1000, 1024, numChannels, graph());
        return FuAllocation::generateComponentsAndAllocation(&early, r, factory, database, graph());
    }
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

TEST_F(ConstrainedSchedulerTest, OperationsOnOneUnitStartChannelsApart) {
    for (int channels : {1, 3}) {
        restart(channels);
        // Two units of one type read the input at once; the smaller
        // identifier goes first.
        Operation* in = input(channels);
        Operation* a = unit(5, 1, channels);
        Operation* b = unit(5, 1, channels);
        Operation* join = node(fsdk::A_MULT_BLOCK, 2, 2, 1, channels);
        Operation* out = output(channels);
        graph().addConnection(in, 0, a, 0);
        graph().addConnection(in, 0, b, 0);
        graph().addConnection(a, 0, join, 0);
        graph().addConnection(b, 0, join, 1);
        graph().addConnection(join, 0, out, 0);
        const auto early = BasicAlgorithmScheduler(graph(), channels, 1024, 1000).generateSchedule();
        ASSERT_EQ(early->getScheduleTime(*a), early->getScheduleTime(*b));
        factory = MachineComponentFactory::createFactory();
        database = MachineComponentDatabase::createDatabase();
        const FuAllocation units = allocate(channels, *early);
        ASSERT_EQ(units.getFuDescription(a), units.getFuDescription(b));
        SchedulerResults result =
            FuConstrainedScheduler(graph(), database->getAllFunctionalUnits(), units, 1024, channels, 1000)
                .runScheduler();
        ASSERT_TRUE(result.hasPassed());
        const Schedule& s = *result.getSchedule();
        EXPECT_EQ(s.getScheduleTime(*b) - s.getScheduleTime(*a), channels) << channels;
        EXPECT_EQ(s.getScheduleTime(*out), channels + 5 + 2) << channels;
        EXPECT_EQ(s.getUnconstrainedLatency(), 7) << channels;
        ReferenceProgram reference(graph(), 1024, 1000);
        reference.addUnitOrder(unitOrders(graph(), *early, units, database->getAllFunctionalUnits()), channels);
        EXPECT_EQ(reference.violations(s, channels), std::vector<std::string>{});
    }
}

TEST_F(ConstrainedSchedulerTest, UnitsThatCannotMeetTheBoundFailWithoutASchedule) {
    Operation* in = input();
    Operation* a = unit(5);
    Operation* b = unit(5);
    Operation* join = node(fsdk::A_MULT_BLOCK, 2, 2, 1, 1);
    Operation* out = output();
    graph().addConnection(in, 0, a, 0);
    graph().addConnection(in, 0, b, 0);
    graph().addConnection(a, 0, join, 0);
    graph().addConnection(b, 0, join, 1);
    graph().addConnection(join, 0, out, 0);
    const auto early = BasicAlgorithmScheduler(graph(), 1, 9, 7).generateSchedule();
    EXPECT_EQ(early->getScheduleTime(*out), 7);
    const FuAllocation units = allocate(1, *early);
    SchedulerResults result =
        FuConstrainedScheduler(graph(), database->getAllFunctionalUnits(), units, 9, 1, 7).runScheduler();
    EXPECT_FALSE(result.hasPassed());
    EXPECT_EQ(failedCheck([&] { result.getSchedule(); }).condition, "m_hasPassed && m_schedule != NULL");
    EXPECT_EQ(failedCheck([&] { SchedulerResults::SuccessfulSchedulerResults(nullptr); }).condition,
              "schedule != NULL");
}

// An order that puts a consumer before its driver on their one unit leaves
// the rows a cycle that no starts meet.
TEST_F(ConstrainedSchedulerTest, AnOrderAgainstTheDataFlowFailsWithoutASchedule) {
    const Chain c = chain({5, 5});
    Operation *in = c.in, *a = c.units[0], *b = c.units[1], *out = c.out;
    const auto early = BasicAlgorithmScheduler(graph(), 1, 1024, 1000).generateSchedule();
    const FuAllocation units = allocate(1, *early);
    ASSERT_EQ(units.getFuDescription(a), units.getFuDescription(b));
    const auto run = [&](const Schedule& order) {
        return FuConstrainedScheduler(graph(), database->getAllFunctionalUnits(), units, 1024, 1, 1000, false, &order)
            .runScheduler()
            .hasPassed();
    };
    EXPECT_TRUE(run(*early));
    Schedule reversed;
    for (const auto& [op, t] : std::vector<std::pair<const Operation*, int>>{{in, 0}, {b, 0}, {a, 1}, {out, 20}})
        reversed.setScheduleTime(*op, t);
    EXPECT_FALSE(run(reversed));
}

TEST_F(ConstrainedSchedulerTest, DualMemoryVariablesWriteThreeLaterAndAreReadFourLater) {
    const Chain c = chain({2, 3});
    Operation *a = c.units[0], *b = c.units[1], *out = c.out;
    const auto early = BasicAlgorithmScheduler(graph(), 1, 64, 63).generateSchedule();
    const FuAllocation units = allocate(1, *early);
    StorageTypeAllocation kinds;
    for (const Operation* op : graph().getOperationsConst())
        for (const Variable& v : op->getVariables()) kinds.setStorageType(v, STORAGE_DELAY_CHAIN);
    kinds.setStorageType(a->getPortVariable(0, 0), STORAGE_DUAL_MEM);
    SchedulerResults result =
        Scheduler(graph(), database->getAllFunctionalUnits(), units, kinds, 64, 1, 63).runScheduler();
    ASSERT_TRUE(result.hasPassed());
    const Schedule& s = *result.getSchedule();
    EXPECT_EQ(s.getVariableWriteTime(a->getPortVariable(0, 0)), s.getScheduleTime(*a) + 2 + 3);
    EXPECT_EQ(s.getScheduleTime(*b), s.getScheduleTime(*a) + 2 + 4);
    EXPECT_EQ(s.getScheduleTime(*out), 9);
    EXPECT_EQ(s.getUnconstrainedLatency(), 9) << "the early program has the storage latencies as well";
    EXPECT_EQ(ReferenceProgram(graph(), 64, 63, &kinds).violations(s, 1), std::vector<std::string>{});
    // Too tight for the memory's latency: the early program already fails.
    EXPECT_FALSE(
        Scheduler(graph(), database->getAllFunctionalUnits(), units, kinds, 64, 1, 8).runScheduler().hasPassed());
}

}  // namespace
}  // namespace test
}  // namespace folder
