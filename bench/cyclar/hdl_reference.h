// Running a Verilog design in Icarus Verilog (vvp) and in Verilator beside
// the netlist simulator. Both clock the design a given number of cycles,
// with x = 7k + 1 (16 bits) before edge k, XOR the output after every edge
// into the number they print at the end, and are built once: Icarus from a
// Verilog test bench, Verilator as a C++ model (--cc --exe --build -O3)
// with a main that does the same.
#pragma once

#include <cstdint>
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
    // The XOR of the outputs that the last run printed; false without one.
    bool LastResult(uint32_t& outputs) const;

private:
    Tool mTool;
    std::string mDir;
    std::string mProgram;
    bool mOk = false;
};

}  // namespace hdlref
