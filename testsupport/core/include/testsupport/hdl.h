// Generated VHDL checked as synthesis reads it: a design synthesized by
// GHDL into a netlist and its test bench run against that netlist, the
// comparisons of a vector with a constant wider than the vector (which
// numeric_std answers for the whole value in simulation, but synthesis
// reads modulo the vector's width), and the netlist mapped by Yosys onto
// generic 6-input LUTs to count what it takes.
#pragma once

#include <string>
#include <vector>

#include "testsupport/process.h"

namespace testsupport {

struct NetlistRun {
    // The design's sources (packages first), the entity they synthesize,
    // and the test bench's sources and top, all in the run's directory.
    std::vector<std::string> designSources;
    std::string design;
    std::vector<std::string> benchSources;
    std::string bench;
};

// GHDL (the program `ghdl`) in `directory`: analyses the design, writes
// the netlist of `run.design` as "<design>_netlist.vhd", analyses it (after
// the design's packages, which its context clause names) and the test bench
// in a library of their own, elaborates and runs the test bench. The
// status is that of the first step that fails.
CommandResult runGhdlNetlist(const std::string& ghdl, const std::string& directory, const NetlistRun& run);

// Whether GHDL's synthesis (the program `ghdl`) keeps a constant table
// whose non-zero entries all lie at addresses 0 to 15: GHDL before 5
// synthesizes it as all zeros, so that a netlist of such a table (the
// control tables of a folded design) differs from its RTL.
bool ghdlSynthesizesSmallTables(const std::string& ghdl);

// A netlist on generic 6-input LUTs, with each adder, subtractor and
// comparison kept whole as a carry chain, each product as a multiplier
// block and each memory read on a clock as a memory block, as FPGAs have
// them.
struct Mapping {
    long luts = 0;  // LUTs, with one per bit of a carry chain
    long flipFlops = 0;
    long latches = 0;
    long carryChains = 0;
    long chainBits = 0;  // the bits of the carry chains, counted in `luts`
    long multipliers = 0;
    long memories = 0;
    int levels = 0;  // the longest path between flip-flops and ports, each LUT, chain and multiplier one level
};

// GHDL's synthesis of `run.design` (only the design's sources are read)
// mapped by Yosys (the program `yosys`) in `directory`. The status is that
// of the first step that fails; on success `mapping` holds the figures.
CommandResult mapWithYosys(const std::string& ghdl, const std::string& yosys, const std::string& directory,
                           const NetlistRun& run, Mapping& mapping);

// Whether an estimate lies within `factor` of the mapped figure, either way.
bool withinFactor(long estimate, long mapped, double factor);

// Where the generation report "<design>_report.txt" in `directory` strays
// from Yosys's mapping of the design's VHDL there (the cells package and
// "<design>.vhd"): LUTs or flip-flops beyond `factor` either way, DSP
// blocks other than the multipliers mapped, a latch, or a step that fails.
// Empty when the report holds.
std::string reportAgainstMapping(const std::string& ghdl, const std::string& yosys, const std::string& directory,
                                 const std::string& design, double factor);

// GHDL 2.0 writes a one-bit vector port of a netlist as the conversion of
// a std_logic signal to a vector, which it cannot analyse itself: each such
// conversion becomes an aggregate of the bit. It writes a product of n bits
// as resize(signed(a) * signed(b), n), whose signed resize drops bit n - 1
// of the product (an unsigned product of full width has it set): each
// becomes the resize of the unsigned product, its low n bits.
std::string mendNetlist(const std::string& netlist);

// Each comparison in `vhdl` of a declared vector (or a slice of one) with
// an integer constant or a bit-string literal that does not fit the
// vector's width, as "<line>: <comparison>".
std::vector<std::string> wideComparisons(const std::string& vhdl);

// Each comment in `vhdl` whose first word synthesis tools read as a
// directive ("synthesis", "pragma", "translate_off", ...), as
// "<line>: <comment>".
std::vector<std::string> directiveComments(const std::string& vhdl);

// The warnings of GHDL's analysis and synthesis of `run.design` in
// `directory` (only the design's sources are read), one a line; the output
// of a step that fails is one entry of its own.
std::vector<std::string> synthesisWarnings(const std::string& ghdl, const std::string& directory,
                                           const NetlistRun& run);

// The ports of the entity in `vhdl` that its architecture never names:
// inputs that nothing reads, outputs that nothing drives. Text without an
// entity and its architecture gives "(no entity and architecture)".
std::vector<std::string> idlePorts(const std::string& vhdl);

}  // namespace testsupport
