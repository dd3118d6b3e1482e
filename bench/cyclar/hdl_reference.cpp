/*
 * Builds a throwaway simulator program for one Verilog design and works out from its runs what a
 * clock cycle costs. The constructor writes the design and a generated driver into a temporary
 * directory and compiles them, RunCycles starts the result as a new process and parses the line it
 * prints, and Measure subtracts two such runs so that fixed costs drop out. Ok() has to hold
 * before anything is run. Both drivers take the same +cycles and +first arguments and fold outputs
 * alike, which makes their XOR values comparable between tools.
 */
#include "hdl_reference.h"

#include <testsupport/process.h>

#include <testsupport/tempdir.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace hdlref {

namespace {

// The stimulus is set while clk is low, so it is stable at the rising edge, and result is sampled
// one time unit after that edge, once the registers and the logic behind them have settled. acc is
// 16 bits wide, so %h prints four hex digits, the form RunCycles parses. An undefined output bit
// would print as a letter strtoul rejects.
std::string testbench(const std::string& top)
{
    return "module tb;\n"
           "  reg clk = 0;\n  reg [15:0] x = 0;\n  reg [15:0] acc = 0;\n  wire [15:0] result;\n"
           "  integer k, n, first;\n  " +
           top +
           " dut(.clk(clk), .x(x), .result(result));\n"
           "  initial begin\n"
           "    if (!$value$plusargs(\"cycles=%d\", n)) n = 1000;\n"
           "    if (!$value$plusargs(\"first=%d\", first)) first = 0;\n"
           "    for (k = 0; k < n; k = k + 1) begin\n"
           "      x = (first + k) * 7 + 1;\n      #1 clk = 1;\n      #1 clk = 0;\n      acc = acc ^ result;\n"
           "    end\n    $display(\"%h\", acc);\n    $finish;\n  end\nendmodule\n";
}

// The same as C++ around the Verilated model of `top`, timing its loop.
std::string verilatorMain(const std::string& top)
{
    // Verilator names the model class and its header V plus the top module, so "chain" gives
    // Vchain and Vchain.h. The eval with clk at 0 before the clock starts lets the first iteration
    // count as a rising edge. Argument parsing and model construction stay outside the timed loop.
    const std::string model = "V" + top;
    return "#include \"" + model +
           ".h\"\n#include <chrono>\n#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n"
           "int main(int argc, char** argv) {\n"
           "  long n = 1000, first = 0;\n"
           "  for (int i = 1; i < argc; ++i) {\n"
           "    if (std::strncmp(argv[i], \"+cycles=\", 8) == 0) n = std::atol(argv[i] + 8);\n"
           "    if (std::strncmp(argv[i], \"+first=\", 7) == 0) first = std::atol(argv[i] + 7);\n"
           "  }\n"
           "  " +
           model +
           " m;\n  m.clk = 0; m.x = 0; m.eval();\n  unsigned acc = 0;\n"
           "  const auto start = std::chrono::steady_clock::now();\n"
           "  for (long k = first; k < first + n; ++k) {\n"
           "    m.x = (k * 7 + 1) & 0xFFFF; m.clk = 1; m.eval(); m.clk = 0; m.eval();\n"
           "    acc ^= m.result;\n  }\n"
           "  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();\n"
           "  std::printf(\"%04x %.9e\\n\", acc & 0xFFFFu, s);\n  return 0;\n}\n";
}

}  // namespace

// The array index is also the index into VerilatorWindows::windows, so the two sizes and the loop
// bound in measureVerilator have to change together.
const char* const kVerilatorLevels[2] = {"-O2", "-O3"};

Bench::Bench(Tool tool, const std::string& top, const std::string& design, const std::string& cxxLevel) : mTool(tool)
{
    // mkdtemp replaces the six X characters in place, hence the mutable string. If it fails, mDir
    // stays empty and mOk false, and the destructor then has nothing to remove.
    std::string pattern = (std::filesystem::temp_directory_path() / "hdlref-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    mDir = pattern;
    testsupport::writeFile(mDir + "/design.v", design);
    const std::string log = mDir + "/build.log";
    if (tool == Tool::Icarus) {
        testsupport::writeFile(mDir + "/tb.v", testbench(top));
        mProgram = mDir + "/tb.vvp";
        mOk = testsupport::runProgram({"iverilog", "-o", mProgram, mDir + "/tb.v", mDir + "/design.v"}, log) == 0;
        return;
    }
    testsupport::writeFile(mDir + "/main.cpp", verilatorMain(top));
    // hardware_concurrency may return 0 when the count is unknown; the outer max turns that into
    // one job, while 16 threads are cut to 4.
    const unsigned jobs = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    mProgram = mDir + "/obj/bench";
    // Designs of 10^5 cells give functions and files so large that the C++
    // compiler needs more memory than a build machine has: the model is split
    // into small functions and many files. The generated make files compile
    // the model at OPT_FAST and the run-time library at OPT_GLOBAL.
    mOk = testsupport::runProgram({"verilator",
                                   "--cc",
                                   "--exe",
                                   "--build",
                                   "-O3",
                                   "--output-split",
                                   "3000",
                                   "--output-split-cfuncs",
                                   "1000",
                                   "--output-split-ctrace",
                                   "1000",
                                   "-Wno-fatal",
                                   "-Wno-lint",
                                   "-Wno-style",
                                   "--top-module",
                                   top,
                                   "-j",
                                   std::to_string(jobs),
                                   "--Mdir",
                                   mDir + "/obj",
                                   "-MAKEFLAGS",
                                   "OPT_FAST=" + cxxLevel,
                                   "-MAKEFLAGS",
                                   "OPT_GLOBAL=" + cxxLevel,
                                   "-o",
                                   "bench",
                                   mDir + "/design.v",
                                   mDir + "/main.cpp"},
                                  log) == 0;
}

Bench::~Bench()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!mDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
}

// Returns with ok false when the program fails or its output does not parse; seconds is set even
// then, so callers have to look at ok first. Every run of a Bench writes the same run.log, so runs
// of one object must not overlap.
Run Bench::RunCycles(long first, long cycles) const
{
    const std::vector<std::string> args{"+cycles=" + std::to_string(cycles), "+first=" + std::to_string(first)};
    const std::string out = mDir + "/run.log";
    const auto start = std::chrono::steady_clock::now();
    const int rc = mTool == Tool::Icarus ? testsupport::runProgram({"vvp", "-n", mProgram, args[0], args[1]}, out)
                                         : testsupport::runProgram({mProgram, args[0], args[1]}, out);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0)
        return run;
    std::istringstream text(testsupport::readFile(out));
    std::string hex;
    double loop = 0;
    if (!(text >> hex) || (mTool == Tool::Verilator && !(text >> loop)))
        return run;
    // The whole token has to be hexadecimal: "00ff" gives 255, while "00xx" stops at the first x
    // and leaves ok false.
    char* end = nullptr;
    run.outputs = static_cast<uint32_t>(std::strtoul(hex.c_str(), &end, 16));
    run.ok = end != hex.c_str() && *end == '\0';
    if (mTool == Tool::Verilator)
        run.seconds = loop;
    return run;
}

Window Bench::Measure(long first, long cycles) const
{
    Window w;
    if (mTool == Tool::Icarus) {
        const Run none = RunCycles(first, 0);
        const Run all = RunCycles(first, cycles);
        w.ok = none.ok && all.ok && cycles > 0;
        // Timer noise can make the difference zero or negative; the lower bound keeps the cost
        // positive, so callers can divide by it. With 0.5 s for no edges and 2.5 s for 1000 edges,
        // a cycle costs 2 ms.
        w.secondsPerCycle = std::max(all.seconds - none.seconds, 1e-9) / double(std::max(cycles, 1L));
        w.outputs = all.outputs;
        return w;
    }
    // The window has to be a positive multiple of 100. For 2000 cycles the runs cover 20 and 2000
    // edges and the difference is spread over 1980; 2050 would also run 2000 edges, and then fails
    // the check on w.ok.
    const long part = cycles / 100;
    const Run some = RunCycles(first, part);
    const Run all = RunCycles(first, 100 * part);
    w.ok = some.ok && all.ok && part > 0 && 100 * part == cycles;
    w.secondsPerCycle = std::max(all.seconds - some.seconds, 1e-12) / double(std::max(99 * part, 1L));
    w.outputs = all.outputs;
    w.partOutputs = some.outputs;
    return w;
}

VerilatorWindows measureVerilator(const std::string& top, const std::string& design, long first, long cycles)
{
    VerilatorWindows result;
    for (int level = 0; level < 2; ++level) {
        const Bench bench(Tool::Verilator, top, design, kVerilatorLevels[level]);
        Window& w = result.windows[level];
        if (bench.Ok())
            w = bench.Measure(first, cycles);
        // One failed level ends the comparison, since a fastest level chosen from a partial set
        // would mislead. Levels not reached keep a default window with ok false.
        if (!w.ok) {
            result.fastest = -1;
            return result;
        }
        // The test for a negative index comes first because it guards the array access. On a tie
        // the earlier level stays.
        if (result.fastest < 0 || w.secondsPerCycle < result.windows[result.fastest].secondsPerCycle)
            result.fastest = level;
    }
    return result;
}

}  // namespace hdlref
