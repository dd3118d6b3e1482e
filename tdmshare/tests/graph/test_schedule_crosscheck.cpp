// Generated programs: every schedule the folder finds meets every row of
// the reference program, and the same programs written as MPS files have
// the same feasibility and the same optimum under CBC and GLPK.
#include <tdmshare/graph/scheduler.h>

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
    static const Shape shapes[] = {Shape::Chain,     Shape::Tree,   Shape::Diamond,
                                   Shape::DelayLoop, Shape::Random, Shape::Random};
    static const int factors[] = {1024, 64, 16, 256, 8, 32, 128, 2, 512, 1, 48, 24};
    static const int channels[] = {1, 1, 3, 2, 1, 4};
    std::vector<Case> result;
    for (int k = 0; k < count; ++k) {
        const GraphSpec spec{shapes[k % 6], 6 + (k * 7) % 30, channels[(k / 6) % 6], 1000u + static_cast<unsigned>(k)};
        const int p = factors[k % 12];
        result.push_back({spec, p, k % 5 == 4 ? p / 2 : 4 * p});
    }
    return result;
}

bool close(double a, double b) { return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)); }

class CrossCheckTest : public FolderTest {
protected:
    std::string mps(const ReferenceProgram& program) {
        const std::string path = dir.file("program" + std::to_string(mNext++) + ".mps");
        program.writeMps(path);
        return path;
    }
    // CBC and GLPK agree with the folder on feasibility and the optimum.
    void expectSameOptimum(const ReferenceProgram& program, const Schedule* schedule, const std::string& label) {
        const std::string path = mps(program);
        for (const ReferenceSolution& ref : {solveWithCbc(path), solveWithGlpk(path)}) {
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
        std::unique_ptr<Schedule> s;
        std::string text;
        try {
            s = BasicAlgorithmScheduler(*g, channels, c.foldingFactor, c.maxLatency).generateSchedule();
        } catch (const ImpossibleScheduleException& e) {
            text = e.getErrorMessage();
        }
        if (reference.writeLongerThanPeriod()) {
            EXPECT_EQ(text.substr(0, 26), "modulo length less than le") << describe(c);
            continue;
        }
        if (s) {
            ++feasible;
            EXPECT_EQ(reference.violations(*s, channels), std::vector<std::string>{}) << describe(c);
            EXPECT_EQ(s->getUnconstrainedLatency(), s->getScheduleLatency()) << describe(c);
        } else {
            ++infeasible;
            // The reason is the one the program without the write bounds tells.
            const bool restFits = solveWithCbc(mps(reference.withoutSampleWriteBounds())).feasible;
            EXPECT_EQ(text.find("unable to write a result into a sample delay") != std::string::npos, restFits)
                << describe(c) << ": " << text;
        }
        expectSameOptimum(reference, s.get(), describe(c));
    }
    std::printf("unconstrained: %d programs against CBC and GLPK, %d feasible, %d infeasible\n", checked, feasible,
                infeasible);
    EXPECT_GT(feasible, 0);
    EXPECT_GT(infeasible, 0);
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
            continue;
        }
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
        reference.addUnitOrder(unitOrders(*g, *early, units, database->getAllFunctionalUnits()), channels);
        const Schedule* s = result.hasPassed() ? result.getSchedule() : nullptr;
        if (s) {
            ++passed;
            EXPECT_EQ(reference.violations(*s, channels), std::vector<std::string>{}) << describe(c);
            EXPECT_EQ(unitClashes(*g, *s, units, channels), std::vector<std::string>{}) << describe(c);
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
        withUnits.addUnitOrder(unitOrders(*g, *r.unconstrained, *r.units, r.database->getAllFunctionalUnits()),
                               channels);
        EXPECT_EQ(withUnits.violations(unitSchedule, channels), std::vector<std::string>{}) << describe(c);
        EXPECT_EQ(unitClashes(*g, unitSchedule, *r.units, channels), std::vector<std::string>{}) << describe(c);
        if (r.storageRelaxationExhausted) continue;
        const Schedule& storageSchedule = *r.storageSchedule.getSchedule();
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

}  // namespace
}  // namespace test
}  // namespace folder
