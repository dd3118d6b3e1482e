#include "hdl_reference.h"

#include "run_program.h"

#include <testsupport/tempdir.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace hdlref {

namespace {

std::string testbench(const std::string& top)
{
    return "module tb;\n"
           "  reg clk = 0;\n  reg [15:0] x = 0;\n  reg [15:0] acc = 0;\n  wire [15:0] result;\n"
           "  integer k, n;\n  " +
           top +
           " dut(.clk(clk), .x(x), .result(result));\n"
           "  initial begin\n"
           "    if (!$value$plusargs(\"cycles=%d\", n)) n = 1000;\n"
           "    for (k = 0; k < n; k = k + 1) begin\n"
           "      x = k * 7 + 1;\n      #1 clk = 1;\n      #1 clk = 0;\n      acc = acc ^ result;\n"
           "    end\n    $display(\"%h\", acc);\n    $finish;\n  end\nendmodule\n";
}

}  // namespace

Bench::Bench(Tool tool, const std::string& top, const std::string& design) : mTool(tool)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "hdlref-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    mDir = pattern;
    testsupport::writeFile(mDir + "/tb.v", testbench(top));
    testsupport::writeFile(mDir + "/design.v", design);
    const std::string log = mDir + "/build.log";
    if (tool == Tool::Icarus) {
        mProgram = mDir + "/tb.vvp";
        mOk = nltest::runProgram({"iverilog", "-o", mProgram, mDir + "/tb.v", mDir + "/design.v"}, log) == 0;
        return;
    }
    const unsigned jobs = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    mProgram = mDir + "/obj/Vtb";
    mOk = nltest::runProgram({"verilator", "--binary", "--timing", "-O3", "-Wno-fatal", "-Wno-lint", "-Wno-style",
                              "--top-module", "tb", "-j", std::to_string(jobs), "--Mdir", mDir + "/obj",
                              mDir + "/tb.v", mDir + "/design.v"},
                             log) == 0;
}

Bench::~Bench()
{
    if (!mDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
}

double Bench::RunSeconds(long cycles) const
{
    const std::string arg = "+cycles=" + std::to_string(cycles);
    const auto start = std::chrono::steady_clock::now();
    const int rc = mTool == Tool::Icarus ? nltest::runProgram({"vvp", "-n", mProgram, arg}, mDir + "/run.log")
                                         : nltest::runProgram({mProgram, arg}, mDir + "/run.log");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? s : -1.0;
}

double Bench::SecondsPerCycle(long n) const
{
    const double once = RunSeconds(n);
    const double twice = RunSeconds(2 * n);
    if (once < 0 || twice < 0)
        return -1.0;
    return std::max(twice - once, 1e-9) / double(n);
}

}  // namespace hdlref
