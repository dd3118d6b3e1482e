#include "hdl_reference.h"

#include <testsupport/process.h>

#include <testsupport/tempdir.h>

#include <chrono>
#include <cstdlib>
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

// The same as C++ around the Verilated model of `top`.
std::string verilatorMain(const std::string& top)
{
    const std::string model = "V" + top;
    return "#include \"" + model +
           ".h\"\n#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n"
           "int main(int argc, char** argv) {\n"
           "  long n = 1000;\n"
           "  for (int i = 1; i < argc; ++i)\n"
           "    if (std::strncmp(argv[i], \"+cycles=\", 8) == 0) n = std::atol(argv[i] + 8);\n"
           "  " +
           model +
           " m;\n  m.clk = 0; m.x = 0; m.eval();\n  unsigned acc = 0;\n"
           "  for (long k = 0; k < n; ++k) {\n"
           "    m.x = (k * 7 + 1) & 0xFFFF; m.clk = 1; m.eval(); m.clk = 0; m.eval();\n"
           "    acc ^= m.result;\n  }\n"
           "  std::printf(\"%04x\\n\", acc & 0xFFFFu);\n  return 0;\n}\n";
}

}  // namespace

Bench::Bench(Tool tool, const std::string& top, const std::string& design) : mTool(tool)
{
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
    const unsigned jobs = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    mProgram = mDir + "/obj/bench";
    // Functions of designs with 10^5 cells are split, else the C++ compiler
    // needs more memory than the machine has.
    mOk = testsupport::runProgram({"verilator",
                                   "--cc",
                                   "--exe",
                                   "--build",
                                   "-O3",
                                   "--output-split-cfuncs",
                                   "10000",
                                   "-Wno-fatal",
                                   "-Wno-lint",
                                   "-Wno-style",
                                   "--top-module",
                                   top,
                                   "-j",
                                   std::to_string(jobs),
                                   "--Mdir",
                                   mDir + "/obj",
                                   "-o",
                                   "bench",
                                   mDir + "/design.v",
                                   mDir + "/main.cpp"},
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
    const int rc = mTool == Tool::Icarus ? testsupport::runProgram({"vvp", "-n", mProgram, arg}, mDir + "/run.log")
                                         : testsupport::runProgram({mProgram, arg}, mDir + "/run.log");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? s : -1.0;
}

bool Bench::LastResult(uint32_t& outputs) const
{
    const std::string text = testsupport::readFile(mDir + "/run.log");
    char* end = nullptr;
    outputs = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 16));
    return end != text.c_str();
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
