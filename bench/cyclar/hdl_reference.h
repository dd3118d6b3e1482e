// Running a Verilog design in Icarus Verilog (vvp) and in Verilator beside
// the netlist simulator. Both clock the design a given number of cycles
// from a given first cycle c, with x = 7c + 1 (16 bits) before each edge,
// XOR the output after every edge into the number they print at the end,
// and are built once: Icarus from a Verilog test bench, Verilator as a C++
// model (--cc --exe --build -O3) with a main that does the same and also
// prints the seconds its own loop took, so that its figure holds no process
// start-up. Verilator's users compile the generated C++ at -O2 or -O3 (its
// make files default to -Os, which runs several times slower): the model is
// built at both and the faster one is the reference.
#pragma once

#include <cstdint>
#include <string>

namespace hdlref {

enum class Tool { Icarus, Verilator };

// One run of the test bench.
struct Run {
    bool ok = false;
    uint32_t outputs = 0;  // the XOR of the outputs after every edge
    // Wall seconds of the whole run (Icarus), or of the clocking loop alone
    // as the program measured it (Verilator).
    double seconds = 0;
};

// The cost of one cycle over a window of cycles, with the outputs seen.
struct Window {
    bool ok = false;
    double secondsPerCycle = 0;
    uint32_t outputs = 0;  // over the whole window
    // Verilator only: the outputs over the first hundredth of the window.
    uint32_t partOutputs = 0;
};

// The C++ optimisation levels a Verilated model is built at.
extern const char* const kVerilatorLevels[2];

// A compiled test bench of module `top` (ports clk, x[15:0], result[15:0])
// from the Verilog text `design`, in a directory of its own; a Verilated
// model's C++ compiled at `cxxLevel` (one of kVerilatorLevels), with at
// most four compiler jobs.
class Bench {
public:
    Bench(Tool tool, const std::string& top, const std::string& design, const std::string& cxxLevel = "-O3");
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    bool Ok() const { return mOk; }
    // `cycles` edges, the first of them with the stimulus of cycle `first`.
    Run RunCycles(long first, long cycles) const;
    // The window of `cycles` edges from cycle `first`. Icarus: the run's
    // wall time less that of a run of no edges (start-up and the reading of
    // the design). Verilator: its own clock over T = cycles / 100 edges and
    // over 100 T, the difference over 99 T.
    Window Measure(long first, long cycles) const;

private:
    Tool mTool;
    std::string mDir;
    std::string mProgram;
    bool mOk = false;
};

// Verilator at each of kVerilatorLevels over the same window; `fastest` is
// the level whose cycle cost is lowest (and its window), -1 when a build or
// a run failed, and `windows` holds every level's.
struct VerilatorWindows {
    Window windows[2];
    int fastest = -1;
};
VerilatorWindows measureVerilator(const std::string& top, const std::string& design, long first, long cycles);

}  // namespace hdlref
