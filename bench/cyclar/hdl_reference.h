// Running a Verilog design in Icarus Verilog (vvp) and in Verilator beside
// the netlist simulator: a test bench that clocks the design a given number
// of cycles, both simulators built once, and the time of a run.
#pragma once

#include <string>

namespace hdlref {

enum class Tool { Icarus, Verilator };

// A compiled test bench of module `top` (ports clk, x[15:0], result[15:0])
// from the Verilog text `design`, in a directory of its own.
class Bench {
public:
    Bench(Tool tool, const std::string& top, const std::string& design);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    bool Ok() const { return mOk; }
    // Wall seconds of one run of `cycles` clock cycles, start-up included;
    // negative when the run failed.
    double RunSeconds(long cycles) const;
    // Seconds per cycle, with the start-up taken out: the difference of a
    // run of 2n cycles and one of n.
    double SecondsPerCycle(long n) const;

private:
    Tool mTool;
    std::string mDir;
    std::string mProgram;
    bool mOk = false;
};

}  // namespace hdlref
