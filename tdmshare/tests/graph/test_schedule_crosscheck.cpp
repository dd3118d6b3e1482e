// Generated programs: every schedule the folder finds meets every row of
// the reference program, and the same programs written as MPS files have
// the same feasibility and the same optimum under CBC and GLPK.
#include <tdmshare/graph/folding_search.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocator.h>

#include <cmath>
#include <cstdio>

#include "fold_flow.h"
#include "folder_test.h"
#include "graphs.h"
#include "reference_program.h"

// How many generated graphs each test takes; the slow run takes more.
#ifndef TDMSHARE_CROSSCHECK_GRAPHS
#define TDMSHARE_CROSSCHECK_GRAPHS 10
#endif

namespace folder {
namespace test {
namespace {

// Generates graphs from an index, schedules them and holds the results against an independently
// built reference program. Schedules are checked row by row, and in the first two tests the
// program is also written out and solved by CBC and GLPK to compare feasibility and optimum. The
// third test checks the complete folding flow, and the last compares its searches with plain loops
// that relax one step at a time. Graphs that cannot be scheduled raise ImpossibleScheduleException
// and are mostly skipped, so each test ends by requiring that enough cases did the work.
struct Case {
    GraphSpec spec;
    int foldingFactor;
    int maxLatency;
};

std::string describe(const Case& c) {
    return describe(c.spec) + ", P " + std::to_string(c.foldingFactor) + ", latency " + std::to_string(c.maxLatency);
}

// Shapes, sizes, channel counts, folding factors 1 to 1024 and latency
// bounds, mixed by index.
std::vector<Case> cases(int count) {
    // Random appears twice, so two of every six cases have that shape.
    static const Shape shapes[] = {Shape::Chain,     Shape::Tree,   Shape::Diamond,
                                   Shape::DelayLoop, Shape::Random, Shape::Random};
    static const int factors[] = {1024, 64, 16, 256, 8, 32, 128, 2, 512, 1, 48, 24};
    static const int channels[] = {1, 1, 3, 2, 1, 4};
    std::vector<Case> result;
    for (int k = 0; k < count; ++k) {
        // Sizes run from 6 to 35: index 5 gives 6 + 35 % 30 = 11. The channel count changes once
        // per round of six shapes, so indices 0 to 11 have one channel and 12 to 17 have three.
        const GraphSpec spec{shapes[k % 6], 6 + (k * 7) % 30, channels[(k / 6) % 6], 1000u + static_cast<unsigned>(k)};
        const int p = factors[k % 12];
        // Every fifth case gets a tight bound of half the folding factor, the others a loose one
        // of four times it. Index 4 has factor 8 and bound 4; index 9 has factor 1, and the
        // integer division makes its bound 0.
        result.push_back({spec, p, k % 5 == 4 ? p / 2 : 4 * p});
    }
    return result;
}

// The tolerance is relative to `a`, but not below 1e-6 for small values: an `a` of 2000 allows a
// difference of 0.002.
bool close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); }

class CrossCheckTest : public FolderTest {
protected:
    std::string mps(const ReferenceProgram& program) {
        // The counter gives each program its own file name, so a test that writes several does not
        // overwrite an earlier one.
        const std::string path = dir.file("program" + std::to_string(mNext++) + ".mps");
        program.writeMps(path);
        return path;
    }
    // CBC and GLPK agree with the folder on feasibility and the optimum.
    void expectSameOptimum(const ReferenceProgram& program, const Schedule* schedule, const std::string& label) {
        const std::string path = mps(program);
        for (const ReferenceSolution& ref : {solveWithCbc(path), solveWithGlpk(path)}) {
            // A failed assertion returns from this helper alone: the calling test goes on with its
            // next case, and this program is not counted as checked.
            ASSERT_EQ(ref.feasible, schedule != nullptr) << label << "\n" << ref.output;
            if (schedule) {
                EXPECT_TRUE(close(ref.objective, program.objective(*schedule)))
                    << label << ": " << ref.objective << " against " << program.objective(*schedule);
            }
        }
        ++checked;
    }
    int mNext = 0;
    int checked = 0;
};

TEST_F(CrossCheckTest, UnconstrainedProgramsHaveTheReferenceOptimum) {
    int feasible = 0, infeasible = 0;
    for (const Case& c : cases(TDMSHARE_CROSSCHECK_GRAPHS)) {
        const auto g = generateGraph(c.spec);
        const int channels = c.spec.numChannels;
        const ReferenceProgram reference(*g, c.foldingFactor, c.maxLatency);
        // Stays null when the scheduler throws, and the message is kept, so both outcomes can be
        // examined after the try block.
        std::unique_ptr<Schedule> s;
        std::string text;
        try {
            s = BasicAlgorithmScheduler(*g, channels, c.foldingFactor, c.maxLatency).generateSchedule();
        } catch (const ImpossibleScheduleException& e) {
            text = e.getErrorMessage();
        }
        if (reference.writeLongerThanPeriod()) {
            // Compares the first 26 characters of the message. If nothing was thrown the text is
            // empty and the comparison fails, so a schedule returned here is caught as well.
            EXPECT_EQ(text.substr(0, 26), "modulo length less than le") << describe(c);
            continue;
        }
        if (s) {
            ++feasible;
            // Comparing with an empty list, not just testing for emptiness, makes a failure print
            // the violated rows.
            EXPECT_EQ(reference.violations(*s, channels), std::vector<std::string>{}) << describe(c);
            // No unit rows were added, so the latency with and without constraints must be the
            // same.
            EXPECT_EQ(s->getUnconstrainedLatency(), s->getScheduleLatency()) << describe(c);
        } else {
            ++infeasible;
            // The reason is the one the program without the write bounds tells.
            const bool restFits = solveWithCbc(mps(reference.withoutSampleWriteBounds())).feasible;
            EXPECT_EQ(text.find("unable to write a result into a sample delay") != std::string::npos, restFits)
                << describe(c) << ": " << text;
        }
        // Runs for feasible and infeasible cases alike; the null pointer of a failed schedule
        // carries the verdict.
        expectSameOptimum(reference, s.get(), describe(c));
    }
    std::printf("unconstrained: %d programs against CBC and GLPK, %d feasible, %d infeasible\n", checked, feasible,
                infeasible);
    EXPECT_GT(feasible, 0);
    // Both outcomes must occur among the cases, or half of the comparison would pass without being
    // exercised.
    EXPECT_GT(infeasible, 0);
    // Cases with a write longer than the period never reach the solvers. With 10 graphs at least 6
    // must have been compared.
    EXPECT_GT(checked, TDMSHARE_CROSSCHECK_GRAPHS / 2);
}

TEST_F(CrossCheckTest, UnitConstrainedProgramsHaveTheReferenceOptimum) {
    int failed = 0, passed = 0;
    for (const Case& c : cases(TDMSHARE_CROSSCHECK_GRAPHS)) {
        const auto g = generateGraph(c.spec);
        const int channels = c.spec.numChannels;
        std::unique_ptr<Schedule> early;
        try {
            early = BasicAlgorithmScheduler(*g, channels, c.foldingFactor, c.maxLatency).generateSchedule();
        } catch (const ImpossibleScheduleException&) {
            // Unit rows only add constraints, so a graph that fails without them has nothing to
            // compare here.
            continue;
        }
        // A new database per graph, because the scheduler is handed all units in it and must not
        // see those of an earlier graph.
        auto factory = MachineComponentFactory::createFactory();
        auto database = MachineComponentDatabase::createDatabase();
        const FuAllocation units = FuAllocation::generateComponentsAndAllocation(
            early.get(),
            FuAllocation::calculateMinimalResourceRequirements(c.maxLatency, c.foldingFactor, channels, *g), factory,
            database, *g);
        SchedulerResults result = FuConstrainedScheduler(*g, database->getAllFunctionalUnits(), units, c.foldingFactor,
                                                         channels, c.maxLatency)
                                      .runScheduler();
        ReferenceProgram reference(*g, c.foldingFactor, c.maxLatency);
        // The order of operations on each unit comes from the same early schedule the units were
        // allocated from. With another order the reference would be a different program, possibly
        // with another optimum.
        reference.addUnitOrder(unitOrders(*g, *early, units, database->getAllFunctionalUnits()), channels);
        // The schedule may be asked for only after a pass; on a failed result the getter fails its
        // own check.
        const Schedule* s = result.hasPassed() ? result.getSchedule() : nullptr;
        if (s) {
            ++passed;
            EXPECT_EQ(reference.violations(*s, channels), std::vector<std::string>{}) << describe(c);
            // Looks for operations that collide on a unit directly in the start times, without
            // relying on the order rows of the reference.
            EXPECT_EQ(unitClashes(*g, *s, units, channels), std::vector<std::string>{}) << describe(c);
            // The constrained result still reports the latency reached before units were imposed,
            // which is that of the early schedule.
            EXPECT_EQ(s->getUnconstrainedLatency(), early->getScheduleLatency()) << describe(c);
        } else {
            ++failed;
        }
        expectSameOptimum(reference, s, describe(c) + " with units");
    }
    std::printf("unit-constrained: %d programs against CBC and GLPK, %d feasible, %d infeasible\n", checked, passed,
                failed);
    EXPECT_GT(passed, 0);
}

// The whole search, as the folding flow runs it: each of its schedules
// meets its rows, and the storages hold every stored variable.
TEST_F(CrossCheckTest, FoldedGraphsMeetEveryRowOfTheirSchedules) {
    int folded = 0;
    for (const Case& c : cases(TDMSHARE_CROSSCHECK_GRAPHS)) {
        const auto g = generateGraph(c.spec);
        const int channels = c.spec.numChannels;
        FoldResult r;
        try {
            r = foldGraph(*g, c.foldingFactor, channels, c.maxLatency);
        } catch (const ImpossibleScheduleException&) {
            continue;
        }
        const Schedule& unitSchedule = *r.unitSchedule.getSchedule();
        ReferenceProgram withUnits(*g, c.foldingFactor, c.maxLatency);
        // Uses the unconstrained schedule and the final units of the flow, since the order rows
        // must match the allocation that was actually scheduled.
        withUnits.addUnitOrder(unitOrders(*g, *r.unconstrained, *r.units, r.database->getAllFunctionalUnits()),
                               channels);
        EXPECT_EQ(withUnits.violations(unitSchedule, channels), std::vector<std::string>{}) << describe(c);
        EXPECT_EQ(unitClashes(*g, unitSchedule, *r.units, channels), std::vector<std::string>{}) << describe(c);
        // The unit schedule has been checked by now; the storage results below are read only if
        // the relaxations were not exhausted.
        if (r.storageRelaxationExhausted) continue;
        const Schedule& storageSchedule = *r.storageSchedule.getSchedule();
        // This reference is built with the chosen storage types, whose latencies shift writes and
        // reads. It has no unit order rows, so sharing of units is left to the clash check that
        // follows.
        EXPECT_EQ(
            ReferenceProgram(*g, c.foldingFactor, c.maxLatency, &*r.storageTypes).violations(storageSchedule, channels),
            std::vector<std::string>{})
            << describe(c);
        EXPECT_EQ(unitClashes(*g, storageSchedule, *r.units, channels), std::vector<std::string>{}) << describe(c);
        EXPECT_TRUE(r.storage->checkValid() && r.storage->checkComplete()) << describe(c);
        ++folded;
    }
    EXPECT_GT(folded, 0);
}

// The searches of the flow against the plain ones: units one attempt after
// another, each schedule ordering the units by its own early program; and
// storage kinds relaxed one at a time, in the unit schedule's order. They
// find the same units, the same schedules and the same storage kinds, the
// unit search in at most twice log2 of the relaxations it needs, the
// storage search in at most 2 + log2 of its candidates.
TEST_F(CrossCheckTest, TheFlowsSearchesFindWhatOneAttemptAfterAnotherFinds) {
    int relaxed = 0, compared = 0, unitsRelaxed = 0;
    for (const Case& c : cases(3 * TDMSHARE_CROSSCHECK_GRAPHS)) {
        const auto g = generateGraph(c.spec);
        const FoldingBounds bounds{c.foldingFactor, c.spec.numChannels, c.maxLatency, false};
        std::unique_ptr<Schedule> unconstrained;
        try {
            unconstrained = BasicAlgorithmScheduler(*g, bounds.numChannels, bounds.foldingFactor, bounds.maxLatency)
                                .generateSchedule();
        } catch (const ImpossibleScheduleException&) {
            continue;
        }
        UnitSearch units;
        try {
            // A graph whose search throws is skipped, which also matters for the loop below: it
            // ends only when an attempt passes.
            units = searchUnits(*g, *unconstrained, bounds);
        } catch (const ImpossibleScheduleException&) {
            continue;
        }
        // Units, the plain way.
        FuResourceRequirements requirements = FuAllocation::calculateMinimalResourceRequirements(
            bounds.maxLatency, bounds.foldingFactor, bounds.numChannels, *g);
        // The requirements carry over from one attempt to the next, each failure relaxing them one
        // step, so attempt n runs after n - 1 relaxations.
        for (int attempt = 1;; ++attempt) {
            // Components are rebuilt for each attempt, so the units of a failed one are not
            // offered to the next.
            auto factory = MachineComponentFactory::createFactory();
            auto database = MachineComponentDatabase::createDatabase();
            const FuAllocation allocation =
                FuAllocation::generateComponentsAndAllocation(unconstrained.get(), requirements, factory, database, *g);
            SchedulerResults plain = FuConstrainedScheduler(*g, database->getAllFunctionalUnits(), allocation,
                                                            bounds.foldingFactor, bounds.numChannels, bounds.maxLatency)
                                         .runScheduler();
            if (!plain.hasPassed()) {
                FuAllocation::relaxResourceRequirements(requirements, *g);
                continue;
            }
            // Doubling, then halving: at most twice log2 of the relaxations.
            EXPECT_LE(units.attempts, 1 + 2 * static_cast<int>(std::ceil(std::log2(static_cast<double>(attempt)))))
                << describe(c);
            if (attempt > 1) ++unitsRelaxed;
            for (const Operation* op : g->getOperationsConst())
                EXPECT_EQ(plain.getSchedule()->getScheduleTime(*op), units.schedule.getSchedule()->getScheduleTime(*op))
                    << describe(c);
            break;
        }
        // Storage kinds, the plain way: at the case's latency bound, and at
        // the unit schedule's own latency, which leaves the storages' latencies
        // no slack and so needs relaxations.
        const Schedule& unitSchedule = *units.schedule.getSchedule();
        for (const int maxLatency : {bounds.maxLatency, unitSchedule.getScheduleLatency()}) {
            const FoldingBounds storageBounds{bounds.foldingFactor, bounds.numChannels, maxLatency, false};
            // Created anew for each latency bound, because the loop below changes the kinds in
            // place.
            StorageTypeAllocation kinds = generateInitialStorageTypes(*g, unitSchedule);
            // Counted before the loop relaxes anything, while the kinds are still the initial
            // ones.
            const double candidates = static_cast<double>(storageRelaxations(kinds, *g, unitSchedule).size());
            SchedulerResults plain = SchedulerResults::FailedSchedulerResults();
            int attempts = 0;
            for (;;) {
                ++attempts;
                // Passing the unit schedule as the last argument fixes the order of operations on
                // their units, the same for each attempt.
                plain = Scheduler(*g, units.database->getAllFunctionalUnits(), *units.units, kinds,
                                  bounds.foldingFactor, bounds.numChannels, maxLatency, false, &unitSchedule)
                            .runScheduler();
                // The test for a pass comes first, so a passing attempt is not relaxed again and
                // `kinds` still describes the schedule in `plain` when the two are compared below.
                // Without a pass the loop ends when there is nothing left to relax.
                if (plain.hasPassed() || !relaxStorageTypes(kinds, *g, unitSchedule)) break;
            }
            const StorageSearch storage = searchStorageTypes(*g, units, storageBounds);
            ASSERT_EQ(plain.hasPassed(), storage.schedule.hasPassed()) << describe(c);
            // With 7 candidates the limit is 2 + log2(8) = 5 attempts. Adding 1 keeps the
            // logarithm defined when there are none, and the limit is then 2.
            EXPECT_LE(storage.attempts, 2 + static_cast<int>(std::ceil(std::log2(candidates + 1.0)))) << describe(c);
            if (attempts > 1 && plain.hasPassed()) ++relaxed;
            ++compared;
            // Both searches failed, as asserted above, so there are no schedules to compare.
            if (!plain.hasPassed()) continue;
            for (const Operation* op : g->getOperationsConst()) {
                EXPECT_EQ(plain.getSchedule()->getScheduleTime(*op),
                          storage.schedule.getSchedule()->getScheduleTime(*op))
                    << describe(c);
                for (const Variable& v : op->getVariables())
                    EXPECT_EQ(kinds.getStorageType(v), storage.storageTypes->getStorageType(v)) << describe(c);
            }
        }
    }
    std::printf(
        "searches: %d unit searches passing after relaxations; %d storage searches compared, %d passing "
        "after relaxations\n",
        unitsRelaxed, compared, relaxed);
    // At least one unit search and one storage search must have needed relaxations, or the test
    // would have compared just first attempts.
    EXPECT_GT(unitsRelaxed, 0);
    EXPECT_GT(relaxed, 0);
}

}  // namespace
}  // namespace test
}  // namespace folder
