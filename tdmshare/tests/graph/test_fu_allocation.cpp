// Unit requirements from the folding factor, their relaxation, and the
// binding of operations to units.
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/scheduler.h>

#include <fsdk/primblocks_names.h>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// Compared with the exception's text in full, so a change to the wording has to be made in both
// places.
const char* const kUnitText =
    "Unable to schedule the design with the Tdmshare. It was possible to schedule the design without any "
    "constraints on on functional unit allocation, but not with them. It may be possible to schedule the design if "
    "the latency constraint is increased or the data sample rate is lowered";

// The tests follow the path of the unit search: requirements are worked out from the graph,
// relaxed where needed, and then turned into units that the operations are bound to.
class FuAllocationTest : public FolderTest {
protected:
    OperationType adder() const { return opType("addBlock", 2, 1, 1, ufix(8)); }
    OperationType multiplier() const { return opType("multBlock", 3, 1, 1, ufix(8)); }
    // An accumulator carries state from one sample to the next, so its operations cannot take
    // turns on one unit.
    OperationType accumulator() const { return opType(fsdk::A_ACC_BLOCK.getString(), 3, 1, 1, ufix(8)); }
    std::vector<const Operation*> add(InputDescription& g, const OperationType& type, int count) {
        std::vector<const Operation*> ops;
        for (int k = 0; k < count; ++k) ops.push_back(g.addNewOperation(type, 1, ""));
        return ops;
    }
    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    // Units are registered here as they are generated. The test framework makes a new fixture for
    // each test, so counts and identifiers start afresh.
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

TEST_F(FuAllocationTest, MinimalRequirementsFromTheWindow) {
    // The window is the smaller of the folding factor and maxLatency + 1, and each operation takes
    // one slot per channel. Row one: 40 adders on 16 slots need 3 units. Row two: latency 7 allows
    // 8 start cycles, 3 channels leave 3 slots (8 / 3 rounded up), and 7 adders need 3 units.
    const struct {
        const char* label;
        int foldingFactor, maxLatency, channels, adders, wantAdders;
    } rows[] = {
        {"window 16, 16 slots", 16, 100, 1, 40, 3},
        {"window 8, 3 slots", 16, 7, 3, 7, 3},
        {"more channels than cycles: a unit per operation", 4, 100, 5, 6, 6},
        {"one slot short", 16, 100, 2, 8, 1},
        {"one slot over", 16, 100, 2, 9, 2},
    };
    for (const auto& row : rows) {
        InputDescription g(row.channels);
        add(g, adder(), row.adders);
        // The count of 5 holds in every row, whatever the window, because these operations never
        // share a unit.
        add(g, accumulator(), 5);
        const FuResourceRequirements r =
            FuAllocation::calculateMinimalResourceRequirements(row.maxLatency, row.foldingFactor, row.channels, g);
        EXPECT_EQ(r.getNumFUsOfTypeRequired(adder()), row.wantAdders) << row.label;
        EXPECT_EQ(r.getNumFUsOfTypeRequired(accumulator()), 5) << row.label << ": a unit per stateful operation";
        // A type that the graph does not contain has no entry at all; asking for it is an error
        // and not a requirement of zero.
        EXPECT_EQ(failedCheck([&] { r.getNumFUsOfTypeRequired(multiplier()); }).condition,
                  "it != m_opTypeToNumRequiredMap.end()");
    }
}

TEST_F(FuAllocationTest, RelaxationAddsAUnitWhereOperationsCrowdMost) {
    // Window 3: six adders and four multipliers need two units each.
    InputDescription g(1);
    add(g, adder(), 6);
    add(g, multiplier(), 4);
    FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(100, 3, 1, g);
    ASSERT_EQ(r.getNumFUsOfTypeRequired(adder()), 2);
    ASSERT_EQ(r.getNumFUsOfTypeRequired(multiplier()), 2);
    FuAllocation::relaxResourceRequirements(r, g);  // 6 / 2 against 4 / 2
    EXPECT_EQ(r.getNumFUsOfTypeRequired(adder()), 3);
    EXPECT_EQ(r.getNumFUsOfTypeRequired(multiplier()), 2);

    // Equal ratios: the first type in type order.
    InputDescription tie(1);
    add(tie, adder(), 4);
    add(tie, multiplier(), 4);
    FuResourceRequirements t = FuAllocation::calculateMinimalResourceRequirements(100, 3, 1, tie);
    FuAllocation::relaxResourceRequirements(t, tie);
    // The winner of a tie depends on the order of the types, so it is read from the graph rather
    // than assumed to be the adder.
    const OperationType first = tie.getOperationTypes().front();
    const OperationType second = tie.getOperationTypes().back();
    EXPECT_EQ(t.getNumFUsOfTypeRequired(first), 3);
    EXPECT_EQ(t.getNumFUsOfTypeRequired(second), 2);

    // Relaxed up to a unit per operation, and then no further.
    for (int k = 0; k < 3; ++k) FuAllocation::relaxResourceRequirements(t, tie);
    // From 3 and 2 units, the three calls go to the second type (4/2 against 4/3), then to the
    // first on a tie at 4/3, then to the second again, which ends at 4 and 4.
    EXPECT_EQ(t.getNumFUsOfTypeRequired(first), 4);
    EXPECT_EQ(t.getNumFUsOfTypeRequired(second), 4);
    // With a unit for each operation no further relaxation can help, so the single-step form
    // throws where the counting form below just reports fewer steps.
    EXPECT_EQ(thrownText<ImpossibleScheduleException>([&] { FuAllocation::relaxResourceRequirements(t, tie); }),
              kUnitText);
}

// Many relaxations at once, as the unit search makes them, against the
// definition step by step: a unit more for the type with the most
// operations per unit (compared as exact fractions), the first in the
// types' order of equal ones, never more units than operations.
TEST_F(FuAllocationTest, ManyRelaxationsAtOnceAreTheSingleOnesInTurn) {
    // Window 3: ceil(n / 3) units each at first; ties among 6, 12 and 9.
    const int counts[] = {6, 1, 12, 7, 9, 3, 6, 20};
    InputDescription g(1);
    // Each count gets its own width, from 4 to 11 bits, which makes eight distinct types out of
    // one block type.
    for (std::size_t t = 0; t < std::size(counts); ++t)
        add(g, opType("addBlock", 2, 1, 1, ufix(4 + static_cast<int>(t))), counts[t]);
    const FuResourceRequirements initial = FuAllocation::calculateMinimalResourceRequirements(100, 3, 1, g);
    const OperationCounts operations = FuAllocation::countOperations(g);
    std::vector<int> units;
    int possible = 0;
    for (const auto& [type, count] : operations) {
        units.push_back(initial.getNumFUsOfTypeRequired(type));
        // The room left for relaxation: 64 operations on 23 initial units leave 41 steps.
        possible += count - units.back();
    }
    // Runs two steps past the limit, where the call must report 41 and leave the units as they
    // are.
    for (int n = 0; n <= possible + 2; ++n) {
        // Each round starts again from the initial requirements, so one call with n is compared
        // with the n single steps gathered in `units`.
        FuResourceRequirements r = initial;
        EXPECT_EQ(FuAllocation::relaxResourceRequirements(r, operations, static_cast<std::size_t>(n)),
                  static_cast<std::size_t>(std::min(n, possible)))
            << n;
        for (std::size_t t = 0; t < units.size(); ++t)
            EXPECT_EQ(r.getNumFUsOfTypeRequired(operations[t].first), units[t]) << "type " << t << " after " << n;
        // The definition's next step.
        std::size_t best = units.size();
        for (std::size_t t = 0; t < units.size(); ++t) {
            // A type that already has a unit per operation is out of the running, however the
            // ratios compare.
            if (units[t] >= operations[t].second) continue;
            // Multiplying crosswise compares the fractions without rounding: 12 operations on 4
            // units beat 7 on 3, as 12 * 3 = 36 exceeds 7 * 4 = 28. The strict comparison keeps
            // the earlier type on a tie.
            if (best == units.size() || operations[t].second * units[best] > operations[best].second * units[t])
                best = t;
        }
        // Once every type is full, `best` still holds the end value and the expected units stay
        // put.
        if (best < units.size()) ++units[best];
    }
}

TEST_F(FuAllocationTest, OperationsGoRoundRobinInStartOrder) {
    InputDescription g(1);
    const std::vector<const Operation*> ops = add(g, adder(), 5);
    Schedule s;
    // Made in the order 4, 2, 0, 3, 1 of their starts.
    const int starts[] = {4, 2, 0, 3, 1};
    for (int k = 0; k < 5; ++k) s.setScheduleTime(*ops[k], starts[k]);
    const FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(100, 3, 1, g);
    // Five adders in a window of 3 need two units. Sorted by start, the operations alternate
    // between them: 0, 2 and 4 on the first, 1 and 3 on the second.
    const FuAllocation units = FuAllocation::generateComponentsAndAllocation(&s, r, factory, database, g);
    const std::vector<const FuDescription*> all = database->getAllFunctionalUnits();
    ASSERT_EQ(all.size(), 2u);
    const FuAllocationReverse reverse(g, units);
    auto startsOn = [&](const FuDescription* unit) {
        std::vector<int> result;
        for (const Operation* op : reverse.getAllocatedOperations(unit)) result.push_back(s.getScheduleTime(*op));
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(startsOn(all[0]), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(startsOn(all[1]), (std::vector<int>{1, 3}));
    EXPECT_TRUE(units.checkValid());
    EXPECT_TRUE(units.checkComplete());

    // A unit that holds no operation, an operation without a unit.
    const FuDescription* spare = factory->createFuDescription(adder());
    EXPECT_EQ(failedCheck([&] { reverse.getAllocatedOperations(spare); }).condition, "it != m_fudToOpSetMap.end()");
    // The change is made to a copy, because `units` is still needed intact for the completeness
    // check below.
    FuAllocation changed = units;
    changed.setFuDescription(ops[0], const_cast<FuDescription*>(spare));
    EXPECT_FALSE(changed.checkValid()) << "a unit outside the database";
    const Operation* late = g.addNewOperation(adder(), 1, "late");
    // The allocation was complete a moment ago. It is checked against the graph as it stands now,
    // so adding an operation afterwards makes it incomplete.
    EXPECT_FALSE(units.checkComplete());
    EXPECT_EQ(failedCheck([&] { units.getFuDescription(late); }).condition, "it != m_opToFudMap.end()");
}

TEST_F(FuAllocationTest, UnitsAreNumberedTypeByTypeAndNeverOutnumberOperations) {
    InputDescription g(4);
    add(g, multiplier(), 3);
    add(g, adder(), 2);
    Schedule s;
    // All starts are equal because only the number and the order of the units matter here, not
    // which operation lands where.
    for (const Operation* op : g.getOperationsConst()) s.setScheduleTime(*op, 0);
    // More channels than cycles: a unit per operation.
    const FuResourceRequirements r = FuAllocation::calculateMinimalResourceRequirements(100, 2, 4, g);
    const FuAllocation units = FuAllocation::generateComponentsAndAllocation(&s, r, factory, database, g);
    const std::vector<const FuDescription*> all = database->getAllFunctionalUnits();
    ASSERT_EQ(all.size(), 5u);
    const OperationType first = g.getOperationTypes().front();
    for (int k = 0; k < 5; ++k) {
        // Numbering runs on from one type to the next, giving 0 to 4 for the two adders and three
        // multipliers together.
        EXPECT_EQ(all[k]->getIdentifier(), k);
        // All units of the first type come before those of the second. The boundary lies after 2
        // or 3 units, depending on which type orders first.
        EXPECT_EQ(all[k]->getOpType() == first, k < (first == adder() ? 2 : 3)) << k;
    }
    // The same requirements for a graph with fewer operations of a type.
    InputDescription fewer(4);
    add(fewer, multiplier(), 1);
    add(fewer, adder(), 2);
    Schedule t;
    for (const Operation* op : fewer.getOperationsConst()) t.setScheduleTime(*op, 0);
    // The requirements still ask for three multipliers while this graph has one, so 1 >= 3 fails:
    // a unit that could never get an operation is refused.
    EXPECT_EQ(
        failedCheck([&] { FuAllocation::generateComponentsAndAllocation(&t, r, factory, database, fewer); }).condition,
        "opsCount >= numFus");
}

}  // namespace
}  // namespace test
}  // namespace folder
