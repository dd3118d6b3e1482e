// The fused Horner operator as a core: a single entity around the operator,
// pipelined, generated as VHDL with its test bench, and run by GHDL on the
// records of the model's own evaluator, with no mismatch allowed. Three
// quadratics, one chosen per cycle by the select, a fourth select beyond
// them; arguments near one, of either sign, and the special values.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <testsupport/process.h>
#include <unitcore/boundary.h>
#include <unitcore/entity.h>
#include <unitcore/generator.h>

#include "opmath/framework/hw_fp_fused_horner.h"
#include "support.h"

namespace {

TEST(FusedHornerHdl, GhdlRunsTheCoreOnTheEvaluatorsRecordsWithoutAMismatch) {
    testsupport::TempDir dir;
    const char* text[3][3] = {{"1", "0.5", "0.25"}, {"-1", "2", "0.125"}, {"0.75", "-0.375", "1.5"}};
    std::vector<std::vector<optest::Mpfr>> values(3);
    std::vector<std::vector<mpfr_srcptr>> coefficients(3);
    for (int p = 0; p < 3; ++p) {
        values[static_cast<size_t>(p)].reserve(3);  // the pointers below stay valid
        for (const char* c : text[p]) {
            mpfr_set_str(values[static_cast<size_t>(p)].emplace_back(100), c, 10, MPFR_RNDN);
            coefficients[static_cast<size_t>(p)].push_back(values[static_cast<size_t>(p)].back().value);
        }
    }
    CModelOptions options(true);
    options.clockMHz = 250;
    const FloatingPoint* single = FloatingPoint::get(8, 23);
    CSynthSingleEntity entity(&options, "fused_horner", {{"x", single}, {"s", Unsigned(2)}}, {{"r", single}}, false);
    auto* unit = new CMathFunc(&entity, "hornerTest",
                               new DMFloatFusedHorner(coefficients, 8, 23, false, 32, 0, false, false, -8), true);
    unit->getInPort(0).setIEEE(8, 23);
    unit->getInPort(1).setFixedPoint(false, 2, 0);
    unit->getOutPort(0).setIEEE(8, 23);
    entity.setEntity(unit);
    entity.setDestRootDirectory(dir.path());
    testing::internal::CaptureStdout();  // the general variant's trace
    entity.Make();
    testing::internal::GetCapturedStdout();
    ASSERT_GT(entity.inputToOutputLatency(true), 0);
    entity.Generate();
    entity.WriteAutomaticKintarTestBench();

    std::int64_t in[2] = {0, 0}, result = 0;
    static_cast<CGPBase*>(entity.getInputUnit())->SetValuePtr(in);
    static_cast<CGPBase*>(entity.getOutputUnit())->SetValuePtr(&result);
    entity.Reset();
    std::mt19937 random(7);
    const std::uint32_t specials[] = {0, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x00000001u};
    const int cycles = 300;
    for (int n = 0; n < cycles; ++n) {
        std::uint32_t x = static_cast<std::uint32_t>((random() & 0x807FFFFFu) | ((120u + random() % 10u) << 23));
        if (n % 11 == 0) x = specials[static_cast<size_t>(n / 11) % 6];
        in[0] = x;
        in[1] = static_cast<std::int64_t>(random() % 4);
        entity.Execute();
        entity.StepTestbench();
    }
    entity.CloseTestbenchHandles();
    const testsupport::CommandResult run =
        testsupport::runGhdl(GHDL_EXECUTABLE, entity.getModelDirectory(),
                             {"fenba_cells.vhd", "fused_horner.vhd", "fused_horner_tb.vhd"}, "fused_horner_tb");
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(std::to_string(cycles) + " cycles, 0 mismatches")) << run.output;
}

}  // namespace
