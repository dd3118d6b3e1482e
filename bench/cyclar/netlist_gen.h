// Generated netlists for measuring the simulator: adder chains with
// registers and multiplexer trees, as netlist databases and as Verilog
// (for running the same designs in other simulators side by side).
#pragma once

#include "cyclar/simdb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace netgen {

enum class Kind { AdderChain, MuxTree };

// One netlist: its cells in a form both writers and the reference model read.
struct Netlist {
    Kind kind;
    int stages;  // adder chain: adder + register pairs; mux tree: leaf registers
    static constexpr int kWidth = 16;

    // About `nodes` simulation nodes of the given kind.
    static Netlist Make(Kind kind, int nodes);
    // Fills a fresh database: design input "x" (16 bits), output "result".
    void Fill(QZC::SimDB& db) const;
    // The same design as a Verilog module with a clock input "clk" and one
    // register per element, starting at 0 or at the values given in the
    // order of Reference::Registers.
    std::string Verilog(const std::string& module, const std::vector<uint32_t>& start = {}) const;
};

// The design input of cycle c in every run of the benchmark.
inline uint32_t Stimulus(int64_t c)
{
    return static_cast<uint32_t>(c * 7 + 1) & 0xFFFFu;
}

// A direct model of the design in plain integers, cycle for cycle as the
// simulator runs it (the clock edge comes before each settle).
class Reference {
public:
    explicit Reference(const Netlist& netlist);
    void Cycle(uint32_t x);
    uint32_t Result() const { return result_; }
    // What the registers hold: the adder chain's in stage order; the mux
    // tree's counter, then its leaves.
    std::vector<uint32_t> Registers() const;

private:
    void Settle(uint32_t x);
    Netlist netlist_;
    std::vector<uint32_t> state_, next_, level_;
    uint32_t counter_ = 0, counterNext_ = 0;
    uint32_t result_ = 0;
    bool started_ = false;
};

}  // namespace netgen
