// Helpers of the core generator's tests: the program run in a directory,
// its generated test bench run by GHDL, stimulus and response files read
// back, and IEEE images decoded without the code under test.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <simulation/amath.h>
#include <testsupport/hdl.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

namespace agtest {

// arithgen with `arguments` in `directory`; standard output and error
// together.
inline testsupport::CommandResult arithgen(const std::string& directory, const std::string& arguments) {
    return testsupport::runIn(directory, std::string("'") + ARITHGEN_EXECUTABLE + "' " + arguments + " 2>&1");
}

// The lines of the report between "@@start" and "@@end", both included;
// `which` counts the reports in the output from 0.
inline std::string report(const std::string& output, int which = 0) {
    size_t start = std::string::npos, from = 0;
    for (int k = 0; k <= which; ++k) {
        start = output.find("@@start\n", from);
        if (start == std::string::npos) return "";
        from = start + 1;
    }
    const size_t end = output.find("@@end\n", start);
    return end == std::string::npos ? "" : output.substr(start, end + 6 - start);
}

// The columns of each line of a file.
inline std::vector<std::vector<std::string>> columns(const std::string& path) {
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        lines.push_back(fields);
    }
    return lines;
}

// The generated test bench of the core `name` in `directory`/`name`.
inline testsupport::CommandResult ghdl(const std::string& directory, const std::string& name) {
    const std::string dir = directory + "/" + name;
    std::vector<std::string> sources;
    if (std::ifstream(dir + "/fenba_cells.vhd")) sources.push_back("fenba_cells.vhd");
    sources.push_back(name + ".vhd");
    sources.push_back(name + "_tb.vhd");
    return testsupport::runGhdl(GHDL_EXECUTABLE, dir, sources, name + "_tb");
}

// The generated core's netlist (GHDL's synthesis) run by its test bench in
// `directory`/`name`, the RTL's responses ("<name>_xOut.stm.sim") kept as
// "<name>_xOut.stm.rtl". The netlist's responses must equal them.
inline testsupport::CommandResult ghdlNetlist(const std::string& directory, const std::string& name) {
    const std::string dir = directory + "/" + name;
    std::rename((dir + "/" + name + "_xOut.stm.sim").c_str(), (dir + "/" + name + "_xOut.stm.rtl").c_str());
    testsupport::NetlistRun run;
    if (std::ifstream(dir + "/fenba_cells.vhd")) run.designSources.push_back("fenba_cells.vhd");
    run.designSources.push_back(name + ".vhd");
    run.design = name;
    run.benchSources = {name + "_tb.vhd"};
    run.bench = name + "_tb";
    return testsupport::runGhdlNetlist(GHDL_EXECUTABLE, dir, run);
}

// The value of an IEEE (wE, wF) image given as binary text: subnormals,
// infinities and NaN included. The precision of `out` is set to wF + 1.
inline void ieeeValue(mpfr_ptr out, const std::string& text, int wE, int wF) {
    const std::uint64_t bits = std::stoull(text, nullptr, 2);
    const bool negative = (bits >> (wE + wF)) & 1;
    const std::int64_t field = static_cast<std::int64_t>((bits >> wF) & ((1ull << wE) - 1));
    const std::uint64_t fraction = bits & ((1ull << wF) - 1);
    const std::int64_t bias = (1ll << (wE - 1)) - 1;
    mpfr_set_prec(out, wF + 1);
    if (field == (1ll << wE) - 1) {
        if (fraction)
            mpfr_set_nan(out);
        else
            mpfr_set_inf(out, negative ? -1 : 1);
        return;
    }
    const std::uint64_t significand = field == 0 ? fraction : fraction | (1ull << wF);
    mpfr_set_ui_2exp(out, significand, (field == 0 ? 1 : field) - bias - wF, MPFR_RNDN);
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
    if (significand == 0 && negative) mpfr_set_zero(out, -1);
}

}  // namespace agtest
