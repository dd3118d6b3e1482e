/*
 * Drives GHDL and Yosys through the shell and checks VHDL text with regular expressions. The tools
 * run in the caller's directory, where each step leaves files for the next: GHDL's netlist feeds
 * Yosys's script, whose statistics are parsed into a Mapping that is then compared with a design's
 * resource report. For simulation, the netlist is mended and run with a bench instead. The checks
 * on VHDL text run no tool and return their findings as strings, an empty list meaning that
 * nothing was found.
 */
#include "testsupport/hdl.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "testsupport/tempdir.h"

namespace testsupport {

namespace {

// Each word is followed by a space, so that callers can append "&&" directly. A word must hold no
// single quote, which would end the shell's quoting early.
std::string quoted(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += "'" + w + "' ";
    return text;
}

// The spaces at both ends let this follow a flag such as "-a" and precede further options without
// more separators.
const char kGhdlOptions[] = " --std=08 -frelaxed ";

// The command that analyses the design's sources into the work folder
// `workdir`, made anew, and synthesizes the design there with the options
// `synthesis` more, its netlist into `netlist`.
std::string synthesisCommand(const std::string& ghdl, const std::string& workdir, const NetlistRun& run,
                             const std::string& synthesis, const std::string& netlist) {
    // The parentheses build a std::string first; without them two character arrays would be added,
    // which C++ does not allow.
    const std::string options = kGhdlOptions + ("--workdir=" + workdir + " ");
    // The && chain stops at the first failing step, so synthesis does not run on sources that
    // failed analysis. Only standard output goes to the netlist; messages on standard error stay
    // in the output that runIn captures. workdir and the design's name are unquoted and must be
    // plain words to the shell.
    return "rm -rf " + workdir + " && mkdir " + workdir + " && " + ghdl + " -a" + options + quoted(run.designSources) +
           "&& " + ghdl + " --synth" + options + synthesis + run.design + " > '" + netlist + "'";
}

int lineOf(const std::string& text, std::size_t position) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

// The number of bits of a decimal numeral's value.
int bitsOfDecimal(const std::string& digits) {
    // Halve the numeral until it is zero, digit by digit.
    std::string n = digits;
    int bits = 0;
    // The number of halvings is the number of bits: "5" becomes "2", "1" and "0", which gives 3,
    // and "0" gives 0. Working on the text lets numerals of any length through, where an integer
    // type would overflow.
    while (n.find_first_not_of('0') != std::string::npos) {
        std::string half;
        int carry = 0;
        for (char c : n) {
            // Long division by 2, in which a digit's remainder adds 10 to the next digit. For
            // "13", the 1 gives 0 with carry 1, then 13 gives 6, so half is "06". The leading zero
            // does no harm, as the loop only looks for a digit other than 0.
            const int d = carry * 10 + (c - '0');
            half += static_cast<char>('0' + d / 2);
            carry = d % 2;
        }
        n = half;
        ++bits;
    }
    return bits;
}

// Yosys's blocks: a carry chain, a multiplier and a memory block, kept
// whole (black boxes) so that the LUT mapping leaves them to the device's
// own cells.
const char* const kMapBlocks = R"V((* blackbox *)
module fenba_carry (A, B, CI, BI, X, Y, CO);
  parameter A_WIDTH = 1; parameter B_WIDTH = 1; parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A; input [B_WIDTH-1:0] B; input CI, BI; output [Y_WIDTH-1:0] X, Y, CO;
endmodule
(* blackbox *)
module fenba_mul (A, B, Y);
  parameter A_WIDTH = 1; parameter B_WIDTH = 1; parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A; input [B_WIDTH-1:0] B; output [Y_WIDTH-1:0] Y;
endmodule
(* blackbox *)
module \$__FENBA_RAM (CLK2, CLK3, A1ADDR, A1DATA, A1EN, B1ADDR, B1DATA, B1EN);
  parameter CFG_ABITS = 16; parameter CFG_DBITS = 64; parameter CFG_ENABLE_B = 1;
  parameter CLKPOL2 = 1; parameter CLKPOL3 = 1; parameter [65535:0] INIT = 0;
  input CLK2, CLK3;
  input [CFG_ABITS-1:0] A1ADDR; output [CFG_DBITS-1:0] A1DATA; input A1EN;
  input [CFG_ABITS-1:0] B1ADDR; input [CFG_DBITS-1:0] B1DATA; input [CFG_ENABLE_B-1:0] B1EN;
endmodule
)V";

// A memory whose reads are clocked goes to a memory block (as FPGAs' block
// memories read); the others become LUTs.
const char* const kMapMemories = R"V(bram $__FENBA_RAM
  init 1
  abits 16
  dbits 64
  groups 2
  ports 1 1
  wrmode 0 1
  enable 1 1
  transp 0 0
  clocks 1 1
  clkpol 1 1
endbram
match $__FENBA_RAM
  make_outreg
endmatch
)V";

// Yosys's arithmetic cells onto those blocks.
const char* const kMapCells = R"V((* techmap_celltype = "$alu" *)
module _fenba_alu (A, B, CI, BI, X, Y, CO);
  parameter A_SIGNED = 0; parameter B_SIGNED = 0;
  parameter A_WIDTH = 1; parameter B_WIDTH = 1; parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A; input [B_WIDTH-1:0] B; input CI, BI;
  output [Y_WIDTH-1:0] X, Y, CO;
  fenba_carry #(.A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH))
    _TECHMAP_REPLACE_ (.A(A), .B(B), .CI(CI), .BI(BI), .X(X), .Y(Y), .CO(CO));
endmodule
(* techmap_celltype = "$mul" *)
module _fenba_mul (A, B, Y);
  parameter A_SIGNED = 0; parameter B_SIGNED = 0;
  parameter A_WIDTH = 1; parameter B_WIDTH = 1; parameter Y_WIDTH = 1;
  input [A_WIDTH-1:0] A; input [B_WIDTH-1:0] B; output [Y_WIDTH-1:0] Y;
  fenba_mul #(.A_WIDTH(A_WIDTH), .B_WIDTH(B_WIDTH), .Y_WIDTH(Y_WIDTH)) _TECHMAP_REPLACE_ (.A(A), .B(B), .Y(Y));
endmodule
)V";

// The sum of the counts of the cells whose type `pattern` matches, in
// Yosys's statistics.
long cellsOf(const std::string& stat, const std::string& pattern) {
    long total = 0;
    // The pattern becomes group 1 and the count is read from group 2, so a pattern may hold only
    // non-capturing groups, as in "(?:S|AL)". The whole line has to match, which keeps a type that
    // merely begins with the pattern out of the sum.
    const std::regex line(R"(^\s+()" + pattern + R"()\s+(\d+)\s*$)");
    std::istringstream lines(stat);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_match(l, m, line)) total += std::stol(m[2]);
    }
    return total;
}

}  // namespace

CommandResult mapWithYosys(const std::string& ghdl, const std::string& yosys, const std::string& directory,
                           const NetlistRun& run, Mapping& mapping) {
    // A bare name is enough for GHDL and Yosys, which run inside the directory; readFile and
    // writeFile need the directory in front.
    const std::string netlist = run.design + "_synth.v";
    const CommandResult synthesized =
        runIn(directory, synthesisCommand(ghdl, "ghdl_map", run, "--out=verilog ", netlist));
    // When either tool fails, the function returns before it touches mapping, so the caller must
    // test the status before reading the counts.
    if (synthesized.status != 0) return synthesized;
    // The script names these files, so they have to be in the directory before Yosys starts.
    writeFile(directory + "/fenba_map_blocks.v", kMapBlocks);
    writeFile(directory + "/fenba_map_cells.v", kMapCells);
    writeFile(directory + "/fenba_map_memories.txt", kMapMemories);
    // Arithmetic becomes carry chains and multipliers before the generic
    // synthesis, whose LUTs the levels count between them.
    writeFile(directory + "/fenba_map.ys",
              "read_verilog -lib fenba_map_blocks.v\n"
              "read_verilog " +
                  netlist +
                  "\n"
                  "hierarchy -top " +
                  run.design +
                  "\n"
                  "proc; flatten; opt; wreduce\n"
                  "techmap -map fenba_map_cells.v; alumacc; opt; techmap -map fenba_map_cells.v\n"
                  "synth -run begin:fine -top " +
                  run.design +
                  "\n"
                  "memory_bram -rules fenba_map_memories.txt\n"
                  "opt -fast -full; memory_map; opt -full; techmap; opt -fast\n"
                  "abc -lut 6; opt -fast; opt_clean\n"
                  "tee -q -o fenba_map_stat.txt stat\n"
                  "tee -q -o fenba_map_ltp.txt ltp -noff " +
                  run.design +
                  "\n"
                  "write_verilog -noattr fenba_map_mapped.v\n");
    // The script's tee commands put the cell counts and the longest path into files, which are
    // read only after Yosys has succeeded.
    const CommandResult mapped = runIn(directory, yosys + " -q -s fenba_map.ys");
    if (mapped.status != 0) return mapped;
    const std::string stat = readFile(directory + "/fenba_map_stat.txt");
    // Starts from a fresh Mapping, since chainBits is added up below and would otherwise build on
    // a value the caller passed in.
    mapping = Mapping();
    mapping.luts = cellsOf(stat, R"(\$lut)");
    // Covers the plain, S and AL kinds of flip-flop with any suffix, for example $_DFF_P_ and
    // $_SDFF_PP0_. Latches have names of their own and are counted apart.
    mapping.flipFlops = cellsOf(stat, R"(\$_(?:S|AL)?DFF\w*)");
    mapping.latches = cellsOf(stat, R"(\$_DLATCH\w*)");
    mapping.carryChains = cellsOf(stat, "fenba_carry");
    mapping.multipliers = cellsOf(stat, "fenba_mul");
    mapping.memories = cellsOf(stat, R"(\$__FENBA_RAM)");
    const std::string cells = readFile(directory + "/fenba_map_mapped.v");
    // Captures a carry cell's parameter list up to the parenthesis before the instance name.
    // Leaving out semicolons keeps a match from running into the next statement.
    const std::regex chain(R"(fenba_carry\s*#\(([^;]*?)\)\s*\S+\s*\()");
    // Accepts a plain or a sized decimal: "8", "32'd8" and "32'sd8" all give 8.
    const std::regex width(R"(\.Y_WIDTH\((?:\d+'s?d)?(\d+)\))");
    for (std::sregex_iterator m(cells.begin(), cells.end(), chain), end; m != end; ++m) {
        const std::string parameters = (*m)[1];
        std::smatch w;
        if (std::regex_search(parameters, w, width)) mapping.chainBits += std::stol(w[1]);
    }
    // The statistics count a chain as one cell whatever its length, so its bits are added as LUTs
    // here: 10 $lut cells and two 8-bit chains give 26. This must follow both the $lut count and
    // the loop over the chains.
    mapping.luts += mapping.chainBits;
    const std::string ltp = readFile(directory + "/fenba_map_ltp.txt");
    std::smatch longest;
    // Without a length in the output, levels keeps the value of the fresh Mapping.
    if (std::regex_search(ltp, longest, std::regex(R"(\(length=(\d+)\))"))) mapping.levels = std::stoi(longest[1]);
    return mapped;
}

// Tests both directions, so the order of the two counts does not matter. With factor 2, 60 against
// 100 passes, as 100 <= 120, and 40 against 100 fails, as 100 > 80. Two zeros pass, but zero never
// fits a positive count. The factor must be at least 1, or equal positive counts would fail.
bool withinFactor(long estimate, long mapped, double factor) {
    const double e = static_cast<double>(estimate), m = static_cast<double>(mapped);
    return e <= factor * m && m <= factor * e;
}

// Returns an empty string when the report agrees with the mapping, otherwise a text that names
// what went wrong. The report, fenba_cells.vhd and the design's source must already be in the
// directory.
std::string reportAgainstMapping(const std::string& ghdl, const std::string& yosys, const std::string& directory,
                                 const std::string& design, double factor) {
    const std::string report = readFile(directory + "/" + design + "_report.txt");
    std::smatch reported;
    if (!std::regex_search(report, reported, std::regex(R"(Resources: (\d+) LUTs, (\d+) flip-flops, (\d+) DSPs)")))
        return "no resource line in the report:\n" + report;
    Mapping m;
    const CommandResult mapped =
        mapWithYosys(ghdl, yosys, directory, {{"fenba_cells.vhd", design + ".vhd"}, design, {}, ""}, m);
    if (mapped.status != 0) return "the mapping failed:\n" + mapped.output;
    std::ostringstream faults;
    const long luts = std::stol(reported[1]), flipFlops = std::stol(reported[2]), dsps = std::stol(reported[3]);
    if (!withinFactor(luts, m.luts, factor)) faults << luts << " LUTs reported, " << m.luts << " mapped\n";
    if (!withinFactor(flipFlops, m.flipFlops, factor))
        faults << flipFlops << " flip-flops reported, " << m.flipFlops << " mapped\n";
    // Multipliers must agree exactly and a single latch is a fault, whereas LUTs and flip-flops
    // may differ by the factor.
    if (dsps != m.multipliers) faults << dsps << " DSPs reported, " << m.multipliers << " multipliers mapped\n";
    if (m.latches != 0) faults << m.latches << " latches mapped\n";
    return faults.str();
}

CommandResult runGhdlNetlist(const std::string& ghdl, const std::string& directory, const NetlistRun& run) {
    const std::string netlist = run.design + "_netlist.vhd";
    // The sources are analysed for synthesis in ghdl_rtl, and the simulation gets the separate
    // folder ghdl_netlist, so that units from one library do not mix with the other's.
    const CommandResult synthesized = runIn(directory, "rm -rf ghdl_netlist && mkdir ghdl_netlist && " +
                                                           synthesisCommand(ghdl, "ghdl_rtl", run, "", netlist));
    if (synthesized.status != 0) return synthesized;
    writeFile(directory + "/" + netlist, mendNetlist(readFile(directory + "/" + netlist)));
    std::vector<std::string> sources = run.designSources;
    // GHDL analyses the files in this order: the netlist follows the design sources and comes
    // before the bench that uses it. Where the netlist and the sources define the same unit, the
    // one analysed later counts.
    sources.push_back(netlist);
    sources.insert(sources.end(), run.benchSources.begin(), run.benchSources.end());
    const std::string in = kGhdlOptions + std::string("--workdir=ghdl_netlist ");
    // Analyses, elaborates and runs the bench. The status is that of the first step to fail, or
    // else of the run.
    return runIn(directory, ghdl + " -a" + in + quoted(sources) + "&& " + ghdl + " -e" + in + run.bench + " && " +
                                ghdl + " -r" + in + run.bench);
}

// Decides by the major version alone, 5 or more. A command that fails, or output without "GHDL", a
// number and a dot, gives false, and the order of the tests lets std::stoi see only matched
// digits.
bool ghdlSynthesizesSmallTables(const std::string& ghdl) {
    const CommandResult version = runIn(".", ghdl + " --version");
    std::smatch major;
    return version.status == 0 && std::regex_search(version.output, major, std::regex(R"(GHDL (\d+)\.)")) &&
           std::stoi(major[1]) >= 5;
}

std::string mendNetlist(const std::string& netlist) {
    // Names declared as a single std_logic. VHDL cannot convert a scalar to a vector type, so only
    // for these is the conversion replaced by an aggregate: std_ulogic_vector(wrap_a) becomes (0
    // => wrap_a). Conversions of other names are copied as they are.
    std::set<std::string> bits;
    const std::regex bit(R"(signal (wrap_\w+): std_logic;)");
    for (std::sregex_iterator m(netlist.begin(), netlist.end(), bit), end; m != end; ++m) bits.insert((*m)[1]);
    const std::regex conversion(R"(std_ulogic_vector\((wrap_\w+)\))");
    std::string mended;
    // The end of the text copied so far. Each match copies the text before it, and the remainder
    // after the last match is added behind the loop; without that the netlist would be cut short.
    std::size_t last = 0;
    for (std::sregex_iterator m(netlist.begin(), netlist.end(), conversion), end; m != end; ++m) {
        mended += netlist.substr(last, static_cast<std::size_t>(m->position()) - last);
        mended += bits.count((*m)[1]) ? "(0 => " + (*m)[1].str() + ")" : m->str();
        last = static_cast<std::size_t>(m->position() + m->length());
    }
    mended += netlist.substr(last);
    // The operands of a product come extended to its width, whose low bits
    // are the same for either signedness; a signed resize would keep the
    // sign bit of the double-width product in place of the top one.
    const std::regex product(R"(resize \(signed \((\w+)\) \* signed \((\w+)\), (\d+)\))");
    // With 4 bits, 4 * 2 is 00001000: a signed resize keeps the sign bit and the three low bits,
    // 0000, while the unsigned one keeps the low four, 1000. For -1 * -1 the unsigned product is
    // 225, 11100001, whose low bits 0001 are right as well.
    return std::regex_replace(mended, product, "resize (unsigned ($1) * unsigned ($2), $3)");
}

std::vector<std::string> wideComparisons(const std::string& vhdl) {
    // Declared vectors: signals, constants and ports, one or more names each.
    std::map<std::string, int> widths;
    // Only bounds written as plain numbers match. A vector with a bound such as WIDTH-1 stays out
    // of the map, and its unsliced comparisons are passed over as unknown.
    const std::regex declaration(R"(([A-Za-z]\w*(?:\s*,\s*[A-Za-z]\w*)*)\s*:\s*(?:in\s+|out\s+|inout\s+)?)"
                                 R"(std_logic_vector\s*\(\s*(\d+)\s+downto\s+(\d+)\s*\))",
                                 std::regex::icase);
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), declaration), end; m != end; ++m) {
        const int width = std::stoi((*m)[2]) - std::stoi((*m)[3]) + 1;
        const std::string names = (*m)[1];
        const std::regex name(R"([A-Za-z]\w*)");
        // Every name of a list gets the width: "a, b : std_logic_vector(7 downto 0)" enters 8 for
        // both a and b.
        for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n) widths[n->str()] = width;
    }
    // The width of a vector or of its slice "(h downto l)", 0 when unknown.
    const auto widthOf = [&](const std::smatch& m, int name, int high, int low) {
        // A slice takes precedence over the declared width, so x(3 downto 0) counts as 4 bits even
        // when x has 8.
        if (m[high].matched) return std::stoi(m[high]) - std::stoi(m[low]) + 1;
        const auto found = widths.find(m[name]);
        return found == widths.end() ? 0 : found->second;
    };
    std::vector<std::string> wide;
    const auto report = [&](const std::smatch& m) {
        wide.push_back(std::to_string(lineOf(vhdl, static_cast<std::size_t>(m.position()))) + ": " + m.str());
    };
    // This part is optional but always adds two groups, which fixes the group numbers given to
    // widthOf below: the bounds are groups 3 and 4 in the first expression, 2 and 3 in the second.
    const std::string slice = R"((?:\(\s*(\d+)\s+downto\s+(\d+)\s*\))?)";
    const std::regex integer(
        R"(\b(unsigned|signed)\s*\(\s*([A-Za-z]\w*)\s*)" + slice + R"(\s*\)\s*(<=|>=|/=|<|>|=)\s*(\d+)\b)",
        std::regex::icase);
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), integer), end; m != end; ++m) {
        const std::smatch& c = *m;
        const int width = widthOf(c, 2, 3, 4);
        // Tells the types apart by length, 6 letters against 8, which holds in upper and lower
        // case alike.
        const bool isSigned = c[1].length() == 6;
        // A signed vector has one bit less for a number without a sign. With 8 bits, a signed
        // comparison with 128 is reported, as 128 needs 8 bits and 7 are left, while an unsigned
        // one fits up to 255.
        if (width > 0 && bitsOfDecimal(c[6]) > (isSigned ? width - 1 : width)) report(c);
    }
    // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. An assignment does not match, as its "<" stands
    // between the name and the "=".
    const std::regex literal(R"(\b([A-Za-z]\w*)\s*)" + slice + R"re(\s*(/=|=)\s*"([01]+)")re");
    for (std::sregex_iterator m(vhdl.begin(), vhdl.end(), literal), end; m != end; ++m) {
        const std::smatch& c = *m;
        const int width = widthOf(c, 1, 2, 3);
        // VHDL's predefined equality makes arrays of different lengths unequal, whatever they
        // hold, so x = "0101" is reported for an 8-bit x.
        if (width > 0 && static_cast<int>(c[5].length()) != width) report(c);
    }
    return wide;
}

std::vector<std::string> directiveComments(const std::string& vhdl) {
    // A comment runs from the first "--" outside a string literal to the
    // line's end.
    const std::regex comment(R"re(^(?:[^"-]|"[^"]*"|-(?!-))*--\s*([A-Za-z_]\w*))re");
    const std::set<std::string> directives = {"synthesis",     "pragma",        "synopsys",
                                              "translate_off", "translate_on",  "synthesis_on",
                                              "synthesis_off", "rtl_synthesis", "psl"};
    std::vector<std::string> found;
    std::istringstream lines(vhdl);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, comment)) continue;
        std::string word = m[1];
        // The directives are listed in lower case. Taking an unsigned char matters, since
        // std::tolower is undefined for negative values other than EOF.
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
        if (directives.count(word)) found.push_back(std::to_string(number) + ": " + line);
    }
    return found;
}

std::vector<std::string> synthesisWarnings(const std::string& ghdl, const std::string& directory,
                                           const NetlistRun& run) {
    const CommandResult result = runIn(directory, synthesisCommand(ghdl, "ghdl_warn", run, "", "/dev/null"));
    // A failed synthesis comes back as one entry, so that an empty list means success without a
    // line containing "warning".
    if (result.status != 0) return {"failed (" + std::to_string(result.status) + "): " + result.output};
    std::vector<std::string> warnings;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("warning") != std::string::npos) warnings.push_back(line);
    return warnings;
}

std::vector<std::string> idlePorts(const std::string& vhdl) {
    std::smatch entity, architecture;
    // Both units must be present, the entity first. Otherwise one fixed entry is returned, so that
    // unsuitable text does not pass for a design without idle ports.
    if (!std::regex_search(vhdl, entity, std::regex(R"((^|\n)entity\s)")) ||
        !std::regex_search(vhdl, architecture, std::regex(R"(\narchitecture\s)")) ||
        architecture.position() < entity.position())
        return {"(no entity and architecture)"};
    // Ports are collected from the text before the architecture and looked up only in the text
    // after it, so a port's own declaration does not count as a use.
    const std::string declarations = vhdl.substr(static_cast<std::size_t>(entity.position()),
                                                 static_cast<std::size_t>(architecture.position() - entity.position()));
    const std::string body = vhdl.substr(static_cast<std::size_t>(architecture.position()));
    std::vector<std::string> idle;
    const std::regex port(R"(([A-Za-z]\w*)\s*:\s*(?:in|out|inout)\s)", std::regex::icase);
    // Word boundaries keep a port "a" from being found inside "data". Any mention in the body
    // counts as a use, even one in a comment.
    for (std::sregex_iterator m(declarations.begin(), declarations.end(), port), end; m != end; ++m)
        if (!std::regex_search(body, std::regex("\\b" + (*m)[1].str() + "\\b", std::regex::icase)))
            idle.push_back((*m)[1]);
    return idle;
}

}  // namespace testsupport
