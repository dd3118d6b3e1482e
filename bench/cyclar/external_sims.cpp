#include "external_sims.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace netgen {

namespace {

namespace fs = std::filesystem;

const char* const kModule = "netlist";

// A fresh directory under the system's temporary directory, removed again.
class WorkDir {
public:
    WorkDir()
    {
        std::string pattern = (fs::temp_directory_path() / "cyclar_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~WorkDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    bool Ok() const { return !path_.empty(); }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    // Runs command in the directory, its output into the file output; true
    // when it exits with 0.
    bool Run(const std::string& command, const std::string& output) const
    {
        std::string line = "cd '" + path_.string() + "' && " + command + " > '" + output + "' 2>&1";
        return std::system(line.c_str()) == 0;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path path_;
};

bool write(const fs::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// The stimulus of Stimulus(), written for each simulator.
std::string testbench()
{
    std::ostringstream v;
    v << "module bench;\n  reg clk = 0;\n  reg [15:0] x = 0;\n  wire [15:0] result;\n  integer c, edges;\n";
    v << "  " << kModule << " dut(.clk(clk), .x(x), .result(result));\n";
    v << "  initial begin\n    if (!$value$plusargs(\"edges=%d\", edges)) edges = 0;\n";
    v << "    for (c = 0; c < edges; c = c + 1) begin\n";
    v << "      x = (c * 7 + 1) & 16'hFFFF;\n      #1 clk = 1;\n      #1 clk = 0;\n    end\n";
    v << "    #1 $display(\"%0d\", result);\n    $finish;\n  end\nendmodule\n";
    return v.str();
}

std::string verilatorMain()
{
    std::ostringstream c;
    c << "#include \"V" << kModule << ".h\"\n#include <chrono>\n#include <cstdio>\n#include <cstdlib>\n";
    c << "int main(int argc, char** argv) {\n";
    c << "  long edges = argc > 1 ? std::atol(argv[1]) : 0;\n  int repeats = argc > 2 ? std::atoi(argv[2]) : 1;\n";
    c << "  double best = 1e30;\n  unsigned result = 0;\n";
    c << "  for (int r = 0; r < repeats; ++r) {\n    V" << kModule << " m;\n";
    c << "    m.clk = 0; m.x = 0; m.eval();\n";
    c << "    auto start = std::chrono::steady_clock::now();\n";
    c << "    for (long i = 0; i < edges; ++i) {\n";
    c << "      m.x = (i * 7 + 1) & 0xFFFF; m.clk = 1; m.eval(); m.clk = 0; m.eval();\n    }\n";
    c << "    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();\n";
    c << "    if (s < best) best = s;\n    result = m.result;\n  }\n";
    c << "  std::printf(\"%u %.9f\\n\", result, best);\n  return 0;\n}\n";
    return c.str();
}

double timed(const WorkDir& dir, const std::string& command, const std::string& output, bool& ok)
{
    auto start = std::chrono::steady_clock::now();
    ok = dir.Run(command, output);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ExternalRun RunIcarus(const Netlist& netlist, int64_t edges)
{
    ExternalRun run;
    WorkDir dir;
    if (!dir.Ok() || !write(dir / "design.v", netlist.Verilog(kModule)) || !write(dir / "bench.v", testbench())) {
        run.error = "cannot write the Verilog";
        return run;
    }
    if (!dir.Run("iverilog -o sim bench.v design.v", "compile.txt")) {
        run.error = "iverilog failed: " + dir.Read("compile.txt");
        return run;
    }
    bool ok0 = false, ok = false;
    double startUp = timed(dir, "vvp -n sim +edges=0", "start.txt", ok0);
    double total = timed(dir, "vvp -n sim +edges=" + std::to_string(edges), "run.txt", ok);
    if (!ok0 || !ok) {
        run.error = "vvp failed: " + dir.Read("run.txt");
        return run;
    }
    run.ran = true;
    run.result = static_cast<uint32_t>(std::strtoul(dir.Read("run.txt").c_str(), nullptr, 10));
    run.cyclesPerSecond = static_cast<double>(edges) / (total - startUp);
    return run;
}

ExternalRun RunVerilator(const Netlist& netlist, int64_t edges)
{
    ExternalRun run;
    WorkDir dir;
    if (!dir.Ok() || !write(dir / "design.v", netlist.Verilog(kModule)) || !write(dir / "main.cpp", verilatorMain())) {
        run.error = "cannot write the Verilog";
        return run;
    }
    if (!dir.Run("verilator --cc --exe --build -O3 -j 6 --top-module " + std::string(kModule) +
                     " design.v main.cpp -o sim",
                 "build.txt")) {
        run.error = "verilator failed: " + dir.Read("build.txt");
        return run;
    }
    // Repeated from reset, so that short runs time reliably.
    constexpr int kRepeats = 10;
    if (!dir.Run("obj_dir/sim " + std::to_string(edges) + " " + std::to_string(kRepeats), "run.txt")) {
        run.error = "the Verilator model failed: " + dir.Read("run.txt");
        return run;
    }
    std::istringstream out(dir.Read("run.txt"));
    double seconds = 0;
    out >> run.result >> seconds;
    run.ran = static_cast<bool>(out) && seconds > 0;
    run.cyclesPerSecond = run.ran ? static_cast<double>(edges) / seconds : 0;
    if (!run.ran)
        run.error = "unexpected output: " + dir.Read("run.txt");
    return run;
}

}  // namespace netgen
