// Whole compilations (parse, symbols, graph, VHDL and report) of chains of
// statements y(i) = y(i-1) + a, each reading the one before, the shape that
// takes longest to balance. The first compilation of the process, which
// sets up the grammar and its tables, runs before any timing; its time is
// startup_ms.
//
// Counters: ms per compilation of 100 and of 400 statements, timed side by
// side, and ratio_400_vs_100 with its target target_400_vs_100.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <testsupport/tempdir.h>

#include "vexpr/driver.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string chain(int statements) {
    std::string declarations = "long a";
    std::string body = "y0 = a + a;\n";
    for (int i = 0; i < statements; ++i) declarations += ", y" + std::to_string(i);
    for (int i = 1; i < statements; ++i) body += "y" + std::to_string(i) + " = y" + std::to_string(i - 1) + " + a;\n";
    return "void f()\n{\n" + declarations + ";\n" + body + "}\n";
}

// One compilation in the working directory; its output goes nowhere.
double compile(const std::string& source, std::FILE* sink) {
    std::string path = source;
    char program[] = "vexpr";
    char* argv[] = {program, &path[0], nullptr};
    const auto t0 = Clock::now();
    const int status = vexpr::runCompiler(2, argv, sink, sink);
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    return status == 0 ? t : -1;
}

void BM_CompileChain(benchmark::State& state) {
    testsupport::TempDir dir(true);  // the compiler writes vgen.vhd here
    testsupport::writeFile(dir.file("empty.c"), "void f()\n{\n}\n");
    testsupport::writeFile(dir.file("short.c"), chain(100));
    testsupport::writeFile(dir.file("long.c"), chain(400));
    std::FILE* sink = std::fopen("/dev/null", "w");
    const double startup = compile(dir.file("empty.c"), sink);
    double shortTotal = 0, longTotal = 0;
    for (auto _ : state) {
        const double s = compile(dir.file("short.c"), sink);
        const double l = compile(dir.file("long.c"), sink);
        if (s < 0 || l < 0) state.SkipWithError("a chain did not compile");
        shortTotal += s;
        longTotal += l;
        state.SetIterationTime(l);
    }
    std::fclose(sink);
    state.counters["startup_ms"] = 1e3 * startup;
    state.counters["ms_100"] = 1e3 * shortTotal / static_cast<double>(state.iterations());
    state.counters["ms_400"] = 1e3 * longTotal / static_cast<double>(state.iterations());
    state.counters["ratio_400_vs_100"] = longTotal / shortTotal;
    state.counters["target_400_vs_100"] = 3;
}

}  // namespace

BENCHMARK(BM_CompileChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(simbench::kVerdictRepetitions);
