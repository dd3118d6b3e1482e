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
#include <testsupport/ieee.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

namespace agtest {

// arithgen with `arguments` in `directory`; standard output and error
// together.
inline testsupport::CommandResult arithgen(const std::string& directory, const std::string& arguments) {
    return testsupport::runIn(directory, std::string("'") + ARITHGEN_EXECUTABLE + "' " + arguments + " 2>&1");
}

// arithgen with `arguments` in `directory`, standard output and error apart
// (error read from a file outside `directory`).
struct Streams {
    int status;
    std::string out, err;
};
inline Streams arithgenStreams(const std::string& directory, const std::string& arguments) {
    testsupport::TempDir errors;
    const std::string errorFile = errors.file("stderr.txt");
    const testsupport::CommandResult run = testsupport::runIn(
        directory, std::string("'") + ARITHGEN_EXECUTABLE + "' " + arguments + " 2>'" + errorFile + "'");
    return {run.status, run.output, testsupport::readFile(errorFile)};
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

// The value of an IEEE (wE, wF) image of any width given as binary text:
// subnormals, infinities and NaN included. The precision of `out` is set to
// wF + 1.
inline void ieeeValue(mpfr_ptr out, const std::string& text, int wE, int wF) {
    simulation::MPZ bits;
    mpz_set_str(bits, text.c_str(), 2);
    mpfr_set_prec(out, wF + 1);
    testsupport::ieeeValue(out, bits, {wE, wF});
}

// A port of the report's "@inPort" or "@outPort" lines.
struct Port {
    bool floating;
    int w, f;  // width and fraction; or wE and wF
    bool isSigned;
};

// The ports of the report's lines starting with `key`.
inline std::vector<Port> ports(const std::string& report, const std::string& key) {
    std::vector<Port> out;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream words(line.substr(key.size()));
        int index = 0;
        std::string kind;
        Port p{};
        words >> index >> kind >> p.w >> p.f;
        p.floating = kind != "fxp";
        int s = 0;
        if (!p.floating) words >> s;
        p.isSigned = s != 0;
        out.push_back(p);
    }
    return out;
}

// The records of a stimulus or response file whose valid column is 1.
inline std::vector<std::vector<std::string>> validRecords(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    for (auto& fields : columns(path))
        if (fields.size() > 2 && fields[0] == "1") out.push_back(fields);
    return out;
}

// The core of `command` generated in `directory` as "core" with `options`
// (its machine-readable report asked for), its test bench run by GHDL: the
// report, its input and output ports, and the valid records of the stimuli
// and of GHDL's responses, at least `vectors` of them. A step that fails
// fails the test.
struct GhdlRun {
    std::string report;
    std::string simulation;  // GHDL's output, the test bench's verdict in it
    std::vector<Port> inputs, outputs;
    std::vector<std::vector<std::string>> stimuli, responses;
};
inline void runThroughGhdl(const std::string& directory, const std::string& options, const std::string& command,
                           size_t vectors, GhdlRun& run) {
    const testsupport::CommandResult made =
        arithgen(directory, "-name core -printMachineReadable " + options + " -vsimToFile " + command);
    ASSERT_EQ(0, made.status) << made.output;
    run.report = report(made.output);
    run.inputs = ports(run.report, "@inPort ");
    run.outputs = ports(run.report, "@outPort ");
    ASSERT_FALSE(run.inputs.empty()) << run.report;
    ASSERT_FALSE(run.outputs.empty()) << run.report;
    const testsupport::CommandResult simulated = ghdl(directory, "core");
    ASSERT_NE(std::string::npos, simulated.output.find(" cycles, ")) << simulated.output;
    run.simulation = simulated.output;
    run.stimuli = validRecords(directory + "/core/core_xIn.stm");
    run.responses = validRecords(directory + "/core/core_xOut.stm.sim");
    ASSERT_EQ(run.stimuli.size(), run.responses.size());
    ASSERT_GE(run.stimuli.size(), vectors);
}

}  // namespace agtest
