// The verdicts the benchmarks' main prints after the run, and its exit
// status, for benchmarks that meet their target and benchmarks that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

namespace {

// Runs the probe program once per case as a separate process, since the verdicts and the exit
// status come from its main, and checks both.
TEST(Verdicts, AFailedBenchmarkIsListedAsFailedAndFailsTheRun) {
    // The last filter matches every benchmark: a single failure makes the status 1, yet the
    // verdict of the one that met its target must still be printed.
    const struct {
        const char* filter;
        int status;
        std::vector<std::string> lines;  // in the output
    } cases[] = {
        {"BM_Meets",
         0,
         {"BM_Meets/iterations:1/repeats:3  ratio_vs_ref 0.5 (median of 3: 0.5 0.5 0.5)  target 1  met"}},
        {"BM_FailsToStart", 1, {"BM_FailsToStart/iterations:1/repeats:3  failed: the design did not build"}},
        {"BM_ReferenceRefuses",
         1,
         {"BM_ReferenceRefuses/iterations:1/repeats:3  failed: the reference tool refused the design"}},
        {".",
         1,
         {"BM_Meets/iterations:1/repeats:3  ratio_vs_ref 0.5 (median of 3: 0.5 0.5 0.5)  target 1  met",
          "BM_FailsToStart/iterations:1/repeats:3  failed: the design did not build",
          "BM_ReferenceRefuses/iterations:1/repeats:3  failed: the reference tool refused the design"}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        // The quotes keep the path and the filter each one word in the command.
        const testsupport::CommandResult run = testsupport::runIn(
            dir.path(), std::string("'") + VERDICT_PROBE + "' --benchmark_filter='" + c.filter + "'");
        EXPECT_EQ(run.status, c.status) << c.filter << "\n" << run.output;
        // The leading spaces and the line end are part of the search, so text added after the
        // expected line, or a changed indent, fails the test.
        for (const std::string& line : c.lines)
            EXPECT_NE(run.output.find("  " + line + "\n"), std::string::npos) << c.filter << ": " << line << "\n"
                                                                              << run.output;
    }
}

}  // namespace
