// Storage kinds from write and read cycles, their relaxation, the storage
// bins and the storages made for them, and the allocation records.
#include <tdmshare/graph/storage_allocator.h>

#include <algorithm>
#include <numeric>
#include <random>

#include <fsdk/busblocks_names.h>
#include <fsdk/primblocks_names.h>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// Shared set-up for the tests: one graph, schedule, factory and database, filled in a fixed order.
// A test first adds its operations with value(), then calls units(), then allocate(), because both
// later steps work from the graph as it stands when they run. An operation added afterwards has no
// unit, kind or storage in the results already made.
class StorageTest : public FolderTest {
protected:
    // A writer of `width` bits written at `write` and read at each cycle of
    // `reads` (by one reader each, on channel 0).
    const Operation* value(int write, const std::vector<int>& reads, int width = 8,
                           const std::string& block = "addBlock") {
        // The writer has no inputs and one output, so its variable on port 0, channel 0 is the
        // value under test. Passing another block name changes which unit type produces it.
        const Operation* w = graph.addNewOperation(opType(block, 1, 0, 1, ufix(width)), 1, "");
        schedule.setScheduleTime(*w, 0);
        // The write cycle is set apart from the schedule time, which stays 0 for every writer.
        // Lifetimes therefore come straight from the numbers a test passes, whatever the latency
        // of the block.
        schedule.setVariableWriteTime(w->getPortVariable(0, 0), write);
        for (int r : reads) {
            // Readers have an input and no output, so they add read cycles without adding another
            // value that needs storage.
            const Operation* reader = graph.addNewOperation(opType("negBlock", 1, 1, 0, ufix(width)), 1, "");
            graph.addConnection(w, 0, reader, 0);
            schedule.setScheduleTime(*reader, r);
        }
        return w;
    }
    static Variable var(const Operation* op, int port = 0, int chan = 0) { return op->getPortVariable(port, chan); }
    // Puts the units for the current graph into the shared database and returns which operation
    // runs on which. Call it after the last value(), since both the requirements and the
    // allocation are computed from the graph.
    FuAllocation units() {
        const FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(1000, 1024, 1, graph);
        return FuAllocation::generateComponentsAndAllocation(&schedule, r, factory, database, graph);
    }
    // Gives every variable in the graph the same kind, bypassing the choice by cycles. This lets a
    // test drive one allocator path with values that chooseInitialStorageType would have sent
    // elsewhere, such as a value read in the next period placed in a delay chain.
    StorageTypeAllocation kindsOf(StorageImplementationType kind) {
        StorageTypeAllocation kinds;
        for (const Operation* op : graph.getOperationsConst())
            for (const Variable& v : op->getVariables()) kinds.setStorageType(v, kind);
        return kinds;
    }
    // New storages go into the shared database, so a count taken from storages() is the count for
    // this allocation only while a test has allocated once and added none by hand.
    StorageAllocation allocate(const FuAllocation& u, const StorageTypeAllocation& kinds) {
        return StorageAllocator::generateAndAllocateStorage(factory, database, graph, u, kinds, schedule);
    }
    std::vector<const SiDescription*> storages() const { return database->getAllStorageImplementations(); }

    InputDescription graph{1};
    Schedule schedule;
    // The storages are reached through the database by raw pointer, and the tests compare those
    // pointers to tell whether two values share a storage.
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

// The distance from the write to the last read decides between chain and memory: 20 - 5 = 15 still
// gives a delay chain, 21 - 5 = 16 gives a dual memory. The first read is at cycle 6 in both
// cases, so it plays no part here.
TEST_F(StorageTest, InitialKindsFromWriteAndReadCycles) {
    const Operation* near = value(5, {6, 20});
    const Operation* far = value(5, {6, 21});
    const Operation* unread = value(5, {});
    // A read at 3 of a value written at 10 belongs to the next period. The difference is -7, which
    // a plain "below 16" comparison would accept, so this case has to be told apart before the
    // distance is used.
    const Operation* nextPeriod = value(10, {3});
    // Written at 0 and read at 2, this value would be a delay chain by distance alone. The
    // constant block makes it a feed-through instead.
    const Operation* constant = value(0, {2}, 8, fsdk::A_CONST_BLOCK.getString());
    EXPECT_EQ(chooseInitialStorageType(var(near), schedule), STORAGE_DELAY_CHAIN) << "15 cycles after the write";
    EXPECT_EQ(chooseInitialStorageType(var(far), schedule), STORAGE_DUAL_MEM) << "16 cycles after";
    EXPECT_EQ(chooseInitialStorageType(var(unread), schedule), STORAGE_NONE);
    EXPECT_EQ(chooseInitialStorageType(var(nextPeriod), schedule), STORAGE_DUAL_MEM);
    const StorageTypeAllocation kinds = generateInitialStorageTypes(graph, schedule);
    EXPECT_EQ(kinds.getStorageType(var(near)), STORAGE_DELAY_CHAIN);
    EXPECT_EQ(kinds.getStorageType(var(constant)), STORAGE_FEEDTHROUGH) << "unscheduled";
    // Added after the kinds were generated, so it has no entry. The lookup fails its check and
    // does not fall back to STORAGE_NONE.
    const Operation* other = graph.addNewOperation(opType("addBlock", 1, 0, 1, ufix(8)), 1, "");
    EXPECT_EQ(failedCheck([&] { kinds.getStorageType(var(other)); }).condition, "it != m_varToSiTypeMap.end()");
}

// Relaxation looks at the first read, unlike the initial choice, which looks at the last. A value
// read at 12 and 30 after a write at 10 is 20 cycles long, yet it is relaxed because 12 - 10 = 2.
TEST_F(StorageTest, RelaxationTurnsOneEarlyReadDualMemoryIntoADelayChain) {
    const Operation* late = value(10, {14, 30});
    const Operation* nextPeriod = value(10, {3});
    const Operation* both = value(10, {3, 12});
    const Operation* first = value(10, {12, 30});
    const Operation* second = value(10, {11, 30});
    StorageTypeAllocation kinds = kindsOf(STORAGE_DUAL_MEM);
    // The return value says whether a variable was changed. Each call changes one at most, so
    // callers repeat it until it returns false.
    EXPECT_TRUE(relaxStorageTypes(kinds, graph, schedule));
    EXPECT_EQ(kinds.getStorageType(var(first)), STORAGE_DELAY_CHAIN) << "12 - 10 < 4, the first in order";
    EXPECT_EQ(kinds.getStorageType(var(second)), STORAGE_DUAL_MEM) << "one variable per call";
    EXPECT_TRUE(relaxStorageTypes(kinds, graph, schedule));
    EXPECT_EQ(kinds.getStorageType(var(second)), STORAGE_DELAY_CHAIN);
    // 14 - 10 is not below 4; a value read in the next period, also beside a
    // read in this one, can never sit in a delay chain.
    EXPECT_FALSE(relaxStorageTypes(kinds, graph, schedule));
    // The value read at 3 and 12 is the telling one: 12 - 10 = 2 would qualify, but the read at 3
    // rules it out.
    for (const Operation* op : {late, nextPeriod, both})
        EXPECT_EQ(kinds.getStorageType(var(op)), STORAGE_DUAL_MEM) << op->getUniqueIdentifier();
}

// The relaxations relaxStorageTypes makes, call after call, are the ones
// listed, in their order: early first reads in graph order, none read in
// the next period or 4 or more cycles after the write.
TEST_F(StorageTest, TheRelaxationsInTheOrderOfSuccessiveCalls) {
    std::vector<const Operation*> ops;
    // The first reads lie 2, 1, -7, 4, 3, 0 and 30 cycles from the write at 10. Those from 0 to 3
    // qualify, so a read in the write cycle itself counts as early. The last value is read at 40
    // and 30, which makes its real first read 30, still far too late.
    for (int firstRead : {12, 11, 3, 14, 13, 10, 40}) ops.push_back(value(10, {firstRead, 30}));
    // Kept const so that the list below is computed from the unrelaxed kinds. The loop works on
    // its own copy.
    const StorageTypeAllocation kinds = kindsOf(STORAGE_DUAL_MEM);
    const std::vector<Variable> listed = storageRelaxations(kinds, graph, schedule);
    std::vector<Variable> relaxed;
    // The loop condition does the relaxing and the body finds which variable has just become a
    // delay chain. As one call changes one variable, the order of successive finds is the order of
    // relaxation, whatever order the scan of ops takes.
    for (StorageTypeAllocation k = kinds; relaxStorageTypes(k, graph, schedule);)
        for (const Operation* op : ops)
            if (k.getStorageType(var(op)) == STORAGE_DELAY_CHAIN &&
                std::find(relaxed.begin(), relaxed.end(), var(op)) == relaxed.end())
                relaxed.push_back(var(op));
    EXPECT_EQ(listed, relaxed);
    EXPECT_EQ(listed, (std::vector<Variable>{var(ops[0]), var(ops[1]), var(ops[4]), var(ops[5])}));
}

// A chain can be shared by values of one width written in different cycles. Here a (written at 4)
// and b (written at 6) share one, while c and the 12-bit value each need another, which gives
// three.
TEST_F(StorageTest, DelayChainsTakeOneWritePerCycleAndTapEveryReadOffset) {
    const Operation* a = value(4, {5, 7});
    const Operation* b = value(6, {7});
    const Operation* c = value(6, {9});  // the same write cycle as b: a chain of its own
    const Operation* wide = value(4, {6}, 12);
    const FuAllocation u = units();
    const StorageAllocation allocation = allocate(u, kindsOf(STORAGE_DELAY_CHAIN));
    ASSERT_EQ(storages().size(), 3u);
    const auto* chain = dynamic_cast<const DelayChainDescription*>(allocation.getSiDescription(var(a)));
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(allocation.getSiDescription(var(b)), chain);
    // Taps are offsets from the write, merged over all values in the chain without duplicates: a
    // gives 5 - 4 = 1 and 7 - 4 = 3, and b gives 7 - 6 = 1 again.
    EXPECT_EQ(chain->getTapOffsets(), (std::vector<int>{1, 3}));
    EXPECT_EQ(chain->getWordSize(), 8);
    EXPECT_NE(allocation.getSiDescription(var(c)), chain);
    EXPECT_EQ(dynamic_cast<const DelayChainDescription*>(allocation.getSiDescription(var(c)))->getTapOffsets(),
              (std::vector<int>{3}));
    EXPECT_EQ(dynamic_cast<const DelayChainDescription*>(allocation.getSiDescription(var(wide)))->getWordSize(), 12);
    EXPECT_TRUE(allocation.checkValid() && allocation.checkComplete());
    // An allocation made by the allocator carries a register table even when no memory exists. A
    // record built by hand has none until one is set, and asking it for the table fails a check.
    EXPECT_TRUE(allocation.getDualMemRegisterAllocation().valid()) << "valid, and empty";
    const StorageAllocationReverse reverse(graph, allocation);
    // The reverse record maps a storage back to its variables, here a and b.
    EXPECT_EQ(reverse.getAllocatedVariables(chain).size(), 2u);
}

// First fit: a value goes to the first chain of its width that has no
// write in its cycle, so the n-th value of a width written in a cycle
// goes to that width's n-th chain.
TEST_F(StorageTest, DelayChainsFillFirstFit) {
    const struct {
        int write, width;
    } values[] = {{3, 8}, {3, 8}, {5, 8}, {3, 12}, {3, 8}, {5, 8}, {7, 8}, {3, 12}, {5, 12}, {3, 8}, {7, 8}};
    std::vector<const Operation*> ops;
    // Each value is read two cycles after its write, so every chain needs the same tap and only
    // width and write cycle can separate the values.
    for (const auto& v : values) ops.push_back(value(v.write, {v.write + 2}, v.width));
    const FuAllocation u = units();
    const StorageAllocation allocation = allocate(u, kindsOf(STORAGE_DELAY_CHAIN));
    // The chain each value goes to: its width, and how many values of that
    // width were written in its cycle before it.
    std::vector<std::pair<int, int>> chainOf;
    // Works out the expected chain without running a first-fit search. The 8-bit values written at
    // 3 are entries 0, 1, 4 and 9, which get chains 0, 1, 2 and 3. The two written at 5 and the
    // two written at 7 reuse chains 0 and 1.
    for (size_t i = 0; i < ops.size(); ++i) {
        int before = 0;
        for (size_t j = 0; j < i; ++j)
            before += values[j].width == values[i].width && values[j].write == values[i].write;
        chainOf.emplace_back(values[i].width, before);
    }
    // Compares every pair for "same chain" in the model against "same storage" in the allocation.
    // This avoids relying on the order in which the database lists the chains.
    for (size_t i = 0; i < ops.size(); ++i)
        for (size_t j = 0; j < ops.size(); ++j)
            EXPECT_EQ(chainOf[i] == chainOf[j],
                      allocation.getSiDescription(var(ops[i])) == allocation.getSiDescription(var(ops[j])))
                << "values " << i << " and " << j;
    EXPECT_EQ(storages().size(), 6u);  // 8 bits: chains 0 to 3; 12 bits: 0 and 1
}

TEST_F(StorageTest, DualMemoryAddressesFollowLifetimes) {
    // Lifetimes [0, 3], [4, 6], [2, 4]: addresses 0, 0 and 1.
    const Operation* a = value(0, {3});
    const Operation* b = value(4, {6});
    const Operation* c = value(2, {4});
    const Operation* d = value(9, {8});  // read in the next period, at the same cycle as... no one
    const FuAllocation u = units();
    StorageTypeAllocation kinds = kindsOf(STORAGE_DUAL_MEM);
    // Leaves d out of storage altogether. As a dual memory value it would live from 0 to 8 and
    // from 9 to the end, meet every other value and take a third address.
    kinds.setStorageType(var(d), STORAGE_NONE);
    const StorageAllocation allocation = allocate(u, kinds);
    // One memory is enough because the writes at 0, 4 and 2 are all in different cycles, and so
    // are the reads at 3, 6 and 4. The write of b and the read of c both fall in cycle 4 without
    // conflict.
    ASSERT_EQ(storages().size(), 1u);
    const auto* memory = dynamic_cast<const DualMemDescription*>(storages().front());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getMemorySize(), 2);
    const DualMemRegisterAllocation registers = allocation.getDualMemRegisterAllocation();
    EXPECT_EQ(registers.getRegisterNum(var(a)), 0);
    EXPECT_EQ(registers.getRegisterNum(var(b)), 0);
    EXPECT_EQ(registers.getRegisterNum(var(c)), 1);
    EXPECT_EQ(failedCheck([&] { registers.getRegisterNum(var(d)); }).condition, "it != m_regNumMap.end()");
    // A variable with kind STORAGE_NONE is simply not stored. Ask isStoredVariable first, since
    // getSiDescription fails a check for it.
    EXPECT_FALSE(allocation.isStoredVariable(var(d)));
    EXPECT_EQ(failedCheck([&] { allocation.getSiDescription(var(d)); }).condition, "it != m_varToSidMap.end()");
    // A copy shares the table.
    const StorageAllocation copy = allocation;
    EXPECT_EQ(copy.getDualMemRegisterAllocation().getRegisterNum(var(c)), 1);
}

// First fit over many lifetimes, some read in the next period: in each
// memory, a value gets the lowest address whose earlier values' lifetimes
// all miss its own, as a scan of every address finds it.
TEST_F(StorageTest, DualMemoryAddressesAreTheLowestFree) {
    const int values = 1500, cycles = 400;
    // A fixed seed gives the same sequence on every run, so a failure reported for a value number
    // can be reproduced.
    std::mt19937 random(11);
    struct Value {
        int write, read;
        const Operation* op;
    };
    std::vector<Value> made;
    for (int k = 0; k < values; ++k) {
        const int w = static_cast<int>(random() % cycles);
        // Every fifth value is read at or before its write cycle, from 0 to w, and so mostly wraps
        // into the next period. The others are read 1 to 60 cycles after the write.
        const int r = k % 5 == 0 ? static_cast<int>(random() % (w + 1)) : w + 1 + static_cast<int>(random() % 60);
        made.push_back({w, r, value(w, {r})});
    }
    const FuAllocation u = units();
    const StorageAllocation allocation = allocate(u, kindsOf(STORAGE_DUAL_MEM));
    // Taken after all values are scheduled, because a wrapped lifetime extends to this cycle and
    // each added read or write can move it.
    const int lastEvent = schedule.getLastEventTimestep();
    using Spans = std::vector<std::pair<int, int>>;
    // Which memory a value lands in is taken from the allocation. Only the address inside that
    // memory is predicted here.
    std::map<const SiDescription*, std::vector<Spans>> held;  // by memory, then address
    int wrapped = 0, shared = 0;
    const DualMemRegisterAllocation registers = allocation.getDualMemRegisterAllocation();
    for (std::size_t k = 0; k < made.size(); ++k) {
        const Value& v = made[k];
        wrapped += v.read < v.write;
        // A wrapped value occupies two spans. Written at 10 and read at 3, it holds its address
        // from 0 to 3 and from 10 to the last event. A read in the write cycle is not wrapped and
        // gives a span of one cycle.
        const Spans life = v.read < v.write ? Spans{{0, v.read}, {v.write, lastEvent}} : Spans{{v.write, v.read}};
        // Two closed spans overlap when the later start is not after the earlier end. [0, 3] and
        // [3, 5] meet, since 3 <= 3, while [0, 3] and [4, 6] do not, since 4 > 3.
        const auto meets = [&](const Spans& other) {
            for (const auto& a : life)
                for (const auto& b : other)
                    if (std::max(a.first, b.first) <= std::min(a.second, b.second)) return true;
            return false;
        };
        std::vector<Spans>& memory = held[allocation.getSiDescription(var(v.op))];
        // Tries addresses from 0 upwards and opens a new one only when all are taken. The result
        // depends on the order of the values, so they must be visited in the order they were added
        // to the graph.
        std::size_t address = 0;
        while (address < memory.size() && meets(memory[address])) ++address;
        if (address == memory.size()) memory.emplace_back();
        // Must come before the insertion below, after which no address is empty.
        shared += !memory[address].empty();
        memory[address].insert(memory[address].end(), life.begin(), life.end());
        // Stops at the first mismatch, because the model's table would no longer match the memory
        // and later comparisons would mean nothing.
        ASSERT_EQ(registers.getRegisterNum(var(v.op)), static_cast<int>(address)) << "value " << k;
    }
    for (const auto& [storage, addresses] : held)
        EXPECT_EQ(dynamic_cast<const DualMemDescription*>(storage)->getMemorySize(),
                  static_cast<int>(addresses.size()));
    // Guards the test data itself. Of the 300 values that may wrap, more than 187 must do so, and
    // more than 750 of all values must reuse an address. Otherwise the comparison above would pass
    // without exercising those cases.
    EXPECT_GT(wrapped, values / 8);
    EXPECT_GT(shared, values / 2);
}

// A memory takes a value only if both its write cycle and its read cycle are still free there. The
// value sameRead clashes with a at read cycle 5, and moves to the second memory, which has a write
// at 0 and a read at 7.
TEST_F(StorageTest, DualMemoriesServeOneWriteAndOneReadPerCycle) {
    const Operation* a = value(0, {5});
    const Operation* sameWrite = value(0, {7});
    const Operation* sameRead = value(1, {5});
    const Operation* apart = value(2, {6});
    const FuAllocation u = units();
    const StorageAllocation allocation = allocate(u, kindsOf(STORAGE_DUAL_MEM));
    // First fit: sameWrite opens a second memory, sameRead fits only there.
    EXPECT_EQ(storages().size(), 2u);
    EXPECT_NE(allocation.getSiDescription(var(sameWrite)), allocation.getSiDescription(var(a)));
    EXPECT_EQ(allocation.getSiDescription(var(sameRead)), allocation.getSiDescription(var(sameWrite)));
    // Written at 2 and read at 6, this value would fit either memory, so finding it in the first
    // one shows that the search starts from the beginning each time.
    EXPECT_EQ(allocation.getSiDescription(var(apart)), allocation.getSiDescription(var(a)));
}

// Sharing a cycle is enough to keep two values apart: a lives from 2 to 5 and touching from 5 to
// 8, so they need two registers. The value after starts at 6 and can follow a.
TEST_F(StorageTest, RegistersHoldValuesWhoseLifetimesDoNotTouch) {
    const Operation* a = value(2, {5});
    const Operation* touching = value(5, {8});
    const Operation* after = value(6, {8});
    const Operation* later = value(9, {10});
    const Operation* otherUnit = value(11, {12}, 8, "subBlock");
    const FuAllocation u = units();
    const StorageAllocation allocation = allocate(u, kindsOf(STORAGE_REGISTER));
    ASSERT_EQ(storages().size(), 2u);
    EXPECT_NE(allocation.getSiDescription(var(touching)), allocation.getSiDescription(var(a)));
    const auto* lone = dynamic_cast<const RegisterDescription*>(allocation.getSiDescription(var(touching)));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->numDataInputs(), 1);
    // a, after and later from output 0 of one unit, otherUnit from another.
    const auto* shared = dynamic_cast<const RegisterDescription*>(allocation.getSiDescription(var(a)));
    ASSERT_NE(shared, nullptr);
    for (const Operation* op : {after, later, otherUnit}) EXPECT_EQ(allocation.getSiDescription(var(op)), shared);
    // The input count below holds only if these writers share a unit, so that is asserted first.
    ASSERT_EQ(u.getFuDescription(a), u.getFuDescription(later));
    // Data inputs are counted per distinct source, not per value. Four values arrive here from two
    // unit outputs.
    EXPECT_EQ(shared->numDataInputs(), 2);
    EXPECT_EQ(shared->numInputs(), 3);
}

// Two operations with two ports and three channels make twelve variables, yet they need only two
// storages. The feed-through belongs to the unit's output port, so operation and channel make no
// difference.
TEST_F(StorageTest, UnscheduledUnitsWriteThroughOneFeedthroughPerOutputPort) {
    // This graph has three channels and replaces the fixture's graph for the test. The schedule,
    // factory and database are still the shared ones.
    InputDescription g(3);
    const OperationType constant = opType(fsdk::A_CONST_BLOCK.getString(), 0, 0, 2, ufix(4));
    const Operation* c1 = g.addNewOperation(constant, 3, "");
    const Operation* c2 = g.addNewOperation(constant, 3, "");
    for (const Operation* op : g.getOperationsConst()) schedule.setScheduleTime(*op, 0);
    // Both on one unit: ask for one (a wide window).
    const FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(1000, 1024, 1, g);
    const FuAllocation u = FuAllocation::generateComponentsAndAllocation(&schedule, r, factory, database, g);
    // On two separate units the constants would need four feed-throughs, so the count below
    // depends on this.
    ASSERT_EQ(u.getFuDescription(c1), u.getFuDescription(c2));
    const StorageAllocation allocation = StorageAllocator::generateAndAllocateStorage(
        factory, database, g, u, generateInitialStorageTypes(g, schedule), schedule);
    ASSERT_EQ(storages().size(), 2u) << "one per output port";
    for (int chan = 0; chan < 3; ++chan) {
        EXPECT_EQ(allocation.getSiDescription(c2->getPortVariable(1, chan)), storages()[1]);
        EXPECT_EQ(allocation.getSiDescription(c1->getPortVariable(0, chan)), storages()[0]);
    }
    EXPECT_EQ(storages()[0]->getStorageImplementationType(), STORAGE_FEEDTHROUGH);
    // A later storage holds no variable of the allocation.
    const SiFeedthroughDescription* later = factory->createFeedthroughDescription(4);
    database->addStorageImplementation(later);
    EXPECT_EQ(failedCheck([&] { StorageAllocationReverse(g, allocation).getAllocatedVariables(later); }).condition,
              "it != m_sidToVarSetMap.end()");
}

TEST_F(StorageTest, RecordsRefuseWhatIsNotInTheGraphOrTheDatabase) {
    const Operation* a = value(2, {5});
    const Operation* b = value(3, {4});
    const FuAllocation u = units();
    const StorageTypeAllocation kinds = kindsOf(STORAGE_DELAY_CHAIN);
    // Built by hand, with kinds but no storages and no register table, so each check can be
    // reached one at a time.
    StorageAllocation allocation(kinds, database, graph);
    EXPECT_EQ(failedCheck([&] { allocation.getDualMemRegisterAllocation(); }).condition,
              "m_dualMemRegisterAllocation.valid()");
    EXPECT_EQ(failedCheck([&] { DualMemRegisterAllocation().getRegisterNum(var(a)); }).condition, "m_valid");
    // A storage made by the factory is not yet known to the database. It is refused until
    // addStorageImplementation has been called, after which the same pointer is accepted.
    const SiFeedthroughDescription* outside = factory->createFeedthroughDescription(8);
    EXPECT_EQ(failedCheck([&] { allocation.setSiDescription(var(a), outside); }).condition,
              "m_machineComponentDatabaseRef->storageImplementationExists(siDescription)");
    database->addStorageImplementation(outside);
    const SiFeedthroughDescription* second = factory->createFeedthroughDescription(8);
    database->addStorageImplementation(second);
    allocation.setSiDescription(var(a), outside);
    allocation.setSiDescription(var(a), second);
    EXPECT_EQ(allocation.getSiDescription(var(a)), second) << "the later one stays";
    EXPECT_FALSE(allocation.checkComplete()) << "b has a kind but no storage";
    allocation.setSiDescription(var(b), second);
    EXPECT_TRUE(allocation.checkComplete() && allocation.checkValid());
    // The storage passed here is already registered, so the check that fails is the one on the
    // variable, which belongs to another graph.
    InputDescription other(1);
    const Operation* foreign = other.addNewOperation(opType("addBlock", 1, 0, 1, ufix(8)), 1, "");
    EXPECT_EQ(failedCheck([&] { allocation.setSiDescription(var(foreign), second); }).condition,
              "m_inputDescription.variableExists(var)");
    (void)u;
}

TEST_F(StorageTest, BrokenKindsFailTheirChecks) {
    const Operation* a = value(6, {4});  // read before it is written
    const FuAllocation u = units();
    // The initial choice would give this value a dual memory. Forcing a delay chain asks for an
    // offset of 4 - 6 = -2, which no tap can serve.
    EXPECT_EQ(failedCheck([&] { allocate(u, kindsOf(STORAGE_DELAY_CHAIN)); }).condition, "possibleToPlaceInDelayChain");
    // Keeps the whole check record, because the message and source are compared as well as the
    // fact that it failed.
    const Check feedthrough = failedCheck([&] { allocate(u, kindsOf(STORAGE_FEEDTHROUGH)); });
    EXPECT_EQ(feedthrough.message, "Code should be unreachable") << "no bins of feed-throughs";
    EXPECT_EQ(feedthrough.source, "tdmshare/storage_allocator");
    (void)a;
}

TEST_F(StorageTest, AFeedthroughKeepsOneWordSize) {
    InputDescription g(1);
    const Operation* narrow = g.addNewOperation(opType(fsdk::A_CONST_BLOCK.getString(), 0, 0, 1, ufix(4)), 1, "");
    const Operation* wide = g.addNewOperation(opType(fsdk::A_REGISTER_BLOCK.getString(), 0, 0, 1, ufix(9)), 1, "");
    for (const Operation* op : g.getOperationsConst()) schedule.setScheduleTime(*op, 0);
    const FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(1000, 1024, 1, g);
    FuAllocation u = FuAllocation::generateComponentsAndAllocation(&schedule, r, factory, database, g);
    // The two operations have different block types and widths. Moving wide onto the unit of
    // narrow makes both write through output port 0 of one unit, so a single feed-through would
    // have to be 4 and 9 bits wide.
    u.setFuDescription(wide, u.getFuDescription(narrow));
    EXPECT_EQ(failedCheck([&] {
                  StorageAllocator::generateAndAllocateStorage(factory, database, g, u,
                                                               generateInitialStorageTypes(g, schedule), schedule);
              }).condition,
              "varBitWidth == existingFeedthrough->getWordSize()");
}

}  // namespace
}  // namespace test
}  // namespace folder
