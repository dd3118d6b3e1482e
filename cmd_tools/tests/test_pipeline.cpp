// The pipelined test-bench paths: the delay lines of test-bench lines, the
// multiply-accumulate path, the folded ALU's operations and the region tests
// of adders, on units of the unit library built here.
#include <mpfr.h>

#include <string>

#include <gtest/gtest.h>
#include <unitcore/device.h>
#include <unitcore/entity.h>
#include <unitcore/modeloptions.h>
#include <unitcore/units.h>

#include "arithgen/testbench.h"
#include "support.h"

namespace {

using arithgen::DelayLine;
using arithgen::StimulusLine;

StimulusLine line(int channel, int enable) {
    StimulusLine l;
    l.valid = 1;
    l.channel = channel;
    l.enable = enable;
    return l;
}

// A line leaves after `depth` enabled cycles; in disabled cycles the same
// line shows again and nothing moves.
TEST(DelayLines, AdvanceOnlyWhenEnabled) {
    DelayLine pipeline(1, 3, true, true);
    const int enables[] = {1, 1, 0, 0, 1, 1, 0, 1, 1, 1};
    // The line leaving each cycle: -1 for a fill line.
    const int expected[] = {-1, -1, -1, -1, -1, 0, 1, 1, 4, 5};
    for (int cycle = 0; cycle < 10; ++cycle) {
        const StimulusLine out = pipeline.step(line(cycle, enables[cycle]));
        EXPECT_EQ(expected[cycle], out.valid ? out.channel : -1) << cycle;
        if (!out.valid) {
            EXPECT_EQ(0, out.enable);
            EXPECT_EQ(1, out.values.at(0).dontCare);
        }
    }
}

TEST(DelayLines, DepthZeroAndFillLines) {
    DelayLine direct(2, 0, true, false);
    EXPECT_EQ(7, direct.step(line(7, -1)).channel);
    // Without valid and channel the fill lines count as valid until pushed
    // out.
    DelayLine unflagged(1, 2, false, false);
    EXPECT_TRUE(unflagged.hasValidLine());
    StimulusLine drain;
    drain.valid = 0;
    EXPECT_EQ(-1, unflagged.step(drain).valid);
    EXPECT_TRUE(unflagged.hasValidLine());
    unflagged.step(drain);
    EXPECT_FALSE(unflagged.hasValidLine());
    DelayLine flagged(1, 2, true, false);
    EXPECT_FALSE(flagged.hasValidLine());
}

// A core entity around a unit of the library, for the test-bench writer.
struct Core {
    explicit Core(const std::string& root) : options(true) {
        options.setDevice(DeviceFactory::GetDevice("Opalon V", "", "fast", "Auto"));
        options.setCreateFlatFileStructure(false);
        directory = root;
    }
    std::unique_ptr<CSynthSingleEntity> entity(const PortSpecList& in, const PortSpecList& out) {
        auto e = std::make_unique<CSynthSingleEntity>(&options, "core", in, out, false);
        e->setDestRootDirectory(directory);
        return e;
    }
    // A single-precision adder's entity and unit (owned by the entity).
    std::unique_ptr<CSynthSingleEntity> adder(CFloatAdd*& unit) {
        const FloatingPoint* fp = FloatingPoint::get(8, 23);
        auto model = entity({{"x", fp}, {"y", fp}}, {{"r", fp}});
        unit = new CFloatAdd(model.get(), "add", 8, 23, 2, true, 1, 0, false, false);
        return model;
    }
    CModelOptions options;
    std::string directory;
};

TEST(TestbenchPaths, MultiplyAccumulateDrainsItsPipeline) {
    testsupport::TempDir dir;
    Core core(dir.path());
    const FloatingPoint* fp = FloatingPoint::get(8, 23);
    auto model = core.entity({{"acc", Unsigned(1)}, {"a", fp}, {"b", fp}}, {{"q", fp}});
    auto* unit = new CFloatMultAcc(model.get(), "mac", 8, 23, false);  // owned by the model
    arithgen::TestingOptions t;
    t.testCount = 1;
    t.randomTests = true;
    t.maxErrors = {1.0f};
    // Four cycles through the input line, one through the result line.
    EXPECT_EQ(6, arithgen::populateStmFilesFP(*unit, *model, model->getInputs(), model->getOutputs(), 5, t));
    const auto in = agtest::columns(dir.file("core/core_xIn.stm"));
    const auto out = agtest::columns(dir.file("core/core_xOut.stm"));
    ASSERT_EQ(6u, in.size());
    ASSERT_EQ(6u, out.size());
    EXPECT_EQ("1", in[0][0]);
    EXPECT_EQ("0", in[1][0]);
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ("0", out[k][0]) << k;
    EXPECT_EQ("1", out[5][0]);
}

// Its own operations, and the vectors of a test kind before them (a select
// of 5 to 7 among them, NaN after 6 cycles), each an operation.
TEST(TestbenchPaths, FoldedAluRunsEachOperationOverItsCycles) {
    for (const bool randomKind : {false, true}) {
        testsupport::TempDir dir;
        Core core(dir.path());
        const FloatingPoint* fp = FloatingPoint::get(8, 23);
        auto model = core.entity({{"x", fp}, {"y", fp}, {"op", Unsigned(3)}, {"n", Unsigned(1)}}, {{"r", fp}});
        auto* unit = new CFPFoldedALUNR(model.get(), "alu");
        arithgen::TestingOptions t;
        t.testCount = 4;
        t.randomTests = randomKind;
        t.maxErrors = {1.0f};
        const int operations = randomKind ? 8 : 4;
        EXPECT_EQ(operations,
                  arithgen::populateStmFilesFP(*unit, *model, model->getInputs(), model->getOutputs(), 0, t));
        const auto in = agtest::columns(dir.file("core/core_xIn.stm"));
        const auto out = agtest::columns(dir.file("core/core_xOut.stm"));
        ASSERT_EQ(in.size(), out.size());
        // Each operation: n is 1 in its first cycle and 0 from the next on,
        // and its result is expected in the last cycle only.
        size_t at = 0;
        for (int test = 0; test < operations; ++test) {
            ASSERT_LT(at, in.size());
            const int op = std::stoi(in[at][4], nullptr, 2);
            const int cycles = CFPFoldedALUNR::cycles(op);
            for (int j = 0; j <= cycles; ++j, ++at) {
                ASSERT_LT(at, in.size());
                EXPECT_EQ(op, std::stoi(in[at][4], nullptr, 2));
                EXPECT_EQ(j == 0 ? "1" : "0", in[at][5]) << test << " " << j;
                EXPECT_EQ(j < cycles, out[at][2] == std::string(32, '-')) << test << " " << j;
            }
        }
        EXPECT_EQ(in.size(), at);
    }
}

TEST(TestbenchPaths, CancellationVectorsOfAnAdder) {
    testsupport::TempDir dir;
    Core core(dir.path());
    CFloatAdd* unit = nullptr;
    auto model = core.adder(unit);
    arithgen::TestingOptions t;
    t.testCount = 20;
    t.cancellationTests = true;
    t.faithful = true;
    t.maxErrors = {1.0f};
    EXPECT_EQ(2000, arithgen::populateStmFilesFP(*unit, *model, model->getInputs(), model->getOutputs(), 0, t));
    const auto in = agtest::columns(dir.file("core/core_xIn.stm"));
    ASSERT_EQ(2000u, in.size());
    simulation::MPFR x(24), y(24), expected(24);
    for (size_t pass = 0; pass < 4; ++pass) {
        agtest::ieeeValue(x, in[pass * 500][2], 8, 23);
        // Each pass starts at -x and moves one value up (first) or down.
        mpfr_neg(expected, x, MPFR_RNDN);
        for (size_t v = 0; v < 500; v += 123) {
            agtest::ieeeValue(y, in[pass * 500 + v][3], 8, 23);
            simulation::MPFR e(24);
            mpfr_set(e, expected, MPFR_RNDN);
            for (size_t s = 0; s < v; ++s) pass % 2 == 0 ? mpfr_nextabove(e) : mpfr_nextbelow(e);
            if (mpfr_regular_p(x)) {
                EXPECT_TRUE(mpfr_equal_p(e, y)) << pass << " " << v;
            }
        }
        EXPECT_EQ("00000000", in[0][1]);
        EXPECT_EQ("00000001", in[1][1]);
    }
}

// The range narrowed for a single output with subnormals is the process's
// again afterwards.
TEST(TestbenchPaths, ExponentRangeRestored) {
    testsupport::TempDir dir;
    Core core(dir.path());
    CFloatAdd* unit = nullptr;
    auto model = core.adder(unit);
    arithgen::TestingOptions t;
    t.testCount = 10;
    t.randomTests = true;
    t.subnormals = true;
    t.maxErrors = {1.0f};
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    EXPECT_EQ(10, arithgen::populateStmFilesFP(*unit, *model, model->getInputs(), model->getOutputs(), 0, t));
    EXPECT_EQ(emin, mpfr_get_emin());
    EXPECT_EQ(emax, mpfr_get_emax());
}

}  // namespace
