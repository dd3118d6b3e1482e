// Generated cores as synthesis maps them: GHDL's netlist mapped by Yosys onto
// generic 6-input LUTs, carry chains and multiplier blocks. The stages of
// the floating-point add and multiply fit the clock they are generated for,
// a stage more at a faster clock shortens their deepest path, multipliers
// take little logic beside their multiplier blocks, and the bundled
// example's estimate stays near the mapping.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

namespace {

// The core `name` generated in `directory` (cells package and entity side
// by side) mapped by Yosys.
testsupport::Mapping mapped(const std::string& directory, const std::string& name) {
    testsupport::NetlistRun run;
    if (std::ifstream(directory + "/fenba_cells.vhd")) run.designSources.push_back("fenba_cells.vhd");
    run.designSources.push_back(name + ".vhd");
    run.design = name;
    testsupport::Mapping mapping;
    const testsupport::CommandResult result =
        testsupport::mapWithYosys(GHDL_EXECUTABLE, YOSYS_EXECUTABLE, directory, run, mapping);
    EXPECT_EQ(0, result.status) << result.output;
    EXPECT_EQ(0, mapping.latches);
    return mapping;
}

// The multiply-add keeps its product's normalisation and the ordering of
// its terms in one stage, which maps two levels deeper than the estimate
// that places it.
TEST(Mapping, FloatStagesAt200MHzTakeAtMostTenLutLevels) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    const struct {
        const char* words;
        int levels;
    } rows[] = {{"FPAdd 8 23", 10}, {"FPMul 8 23", 10}, {"FPMultAdd 8 23", 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        testsupport::TempDir dir;
        const testsupport::CommandResult made =
            agtest::arithgen(dir.path(), std::string("-name core -frequency 200 ") + row.words);
        ASSERT_EQ(0, made.status) << made.output;
        const testsupport::Mapping m = mapped(dir.path(), "core");
        EXPECT_GT(m.flipFlops, 0);
        EXPECT_LE(m.levels, row.levels);
        EXPECT_GT(m.levels, 0);
    }
}

// The latency arithgen gives a core it made.
int latencyOf(const testsupport::CommandResult& made) {
    std::smatch depth;
    const bool found =
        std::regex_search(made.output, depth, std::regex("The pipeline depth of the block is ([0-9]+) cycle"));
    EXPECT_TRUE(found) << made.output;
    return found ? std::stoi(depth[1]) : -1;
}

// From 400 to 800 MHz a core takes more cycles only where its deepest
// path between registers maps shallower.
TEST(Mapping, AStageMoreMapsShallower) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    for (const char* words : {"FPAdd 8 23", "FPMul 8 23", "FPAdd 11 52", "FPMul 11 52"}) {
        SCOPED_TRACE(words);
        int latency[2] = {}, levels[2] = {};
        for (int k = 0; k < 2; ++k) {
            testsupport::TempDir dir;
            const testsupport::CommandResult made = agtest::arithgen(
                dir.path(), std::string("-name core -frequency ") + (k == 0 ? "400 " : "800 ") + words);
            ASSERT_EQ(0, made.status) << made.output;
            latency[k] = latencyOf(made);
            levels[k] = mapped(dir.path(), "core").levels;
        }
        EXPECT_GE(latency[1], latency[0]);
        if (latency[1] > latency[0]) {
            EXPECT_LT(levels[1], levels[0]) << latency[0] << " and " << latency[1] << " cycles";
        }
    }
}

// A product of two normal significands needs at most a one-bit shift to
// normalise: beside its multiplier blocks and carry chains a multiplier
// without subnormals maps to at most three LUTs per bit of its result, at
// every clock.
TEST(Mapping, MultipliersAreAsSmallAsTheirJob) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    const struct {
        const char* words;
        int width;
    } rows[] = {{"FPMul 8 23", 32}, {"FPMul 11 52", 64}};
    for (const auto& row : rows)
        for (const char* mhz : {"100", "200", "400"}) {
            SCOPED_TRACE(std::string(row.words) + " at " + mhz + " MHz");
            testsupport::TempDir dir;
            const testsupport::CommandResult made =
                agtest::arithgen(dir.path(), std::string("-name core -frequency ") + mhz + " " + row.words);
            ASSERT_EQ(0, made.status) << made.output;
            const testsupport::Mapping m = mapped(dir.path(), "core");
            EXPECT_EQ(1, m.multipliers);
            EXPECT_LE(m.luts - m.chainBits, 3L * row.width) << m.luts << " LUTs, " << m.chainBits << " in chains";
        }
}

// The bundled example, as its argument file gives it: the estimated LUTs
// within a factor of 1.5 of the mapping's, and as many multiplier and
// memory blocks.
TEST(Mapping, BundledExampleEstimateIsNearTheMapping) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    std::ifstream file(ARITHGEN_EXAMPLE);
    ASSERT_TRUE(file) << ARITHGEN_EXAMPLE;
    std::string arguments;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("-testbench", 0) == 0) continue;  // a test bench is not mapped
        arguments += line + " ";
    }
    testsupport::TempDir dir;
    const testsupport::CommandResult made = agtest::arithgen(dir.path(), arguments);
    ASSERT_EQ(0, made.status) << made.output;
    std::smatch estimate;
    ASSERT_TRUE(std::regex_search(
        made.output, estimate,
        std::regex("Estimated resources LUTs ([0-9]+), DSPs ([0-9]+), RAMBits [0-9]+, RAMBlocks ([0-9]+)")))
        << made.output;
    const std::regex name("-name ([A-Za-z0-9_]+)");
    std::smatch core;
    ASSERT_TRUE(std::regex_search(arguments, core, name));
    const testsupport::Mapping m = mapped(dir.path(), core[1]);
    EXPECT_TRUE(testsupport::withinFactor(std::stol(estimate[1]), m.luts, 1.5)) << m.luts << " LUTs mapped";
    EXPECT_EQ(std::stol(estimate[2]), m.multipliers);
    EXPECT_EQ(std::stol(estimate[3]), m.memories);
}

}  // namespace
