// Models with the control block for its tests: the harness fixture with
// helmgate and primsim on the search path, writers of the control block's
// line and of primitive blocks, and an output directory per test.
#pragma once

#include "harness_fixture.h"

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

class ControlBlockTest : public Harness {
public:
    // The folders of the control block, primsim and the block tree's
    // stand-in blocks.
    static std::vector<std::string> sfunctionPath() { return {SFUNCTION_DIR, PRIMSIM_DIR, STUB_DIR}; }

    std::unique_ptr<slhost::Model> build(const std::string& text, slhost::Options options = {}) {
        options.sfunctionPath = sfunctionPath();
        return slhost::parseModel(host, text, std::move(options));
    }

    // The control block top/Control with its 24 dialog parameters: hardware
    // generation, the RTL directory, the language, automatic and bus test
    // benches, the bus address and data widths (texts), whether the blocks
    // record test-bench stimuli, the rest as the block's mask sets them by
    // default.
    static std::string control(const std::string& generate, const std::string& rtl, const std::string& automatic = "on",
                               const std::string& addressWidth = "32", const std::string& dataWidth = "32",
                               const std::string& stimuli = "off") {
        return "block top/Control S-Function FunctionName='helmgate' "
               "MaskType='Fennick Advanced Blockset Control Block' ReferenceBlock='fenba_lib/Control' Parameters={'" +
               generate + "','" + rtl + "','VHDL','" + automatic + "','off','off',0,0,'" + addressWidth + "','" +
               dataWidth + "','Little Endian','','',0,0,0,0,'0','0','0','','','" + stimuli + "','off'}\n";
    }
    // The same with the stimuli recorded.
    static std::string recordingControl(const std::string& rtl) { return control("on", rtl, "on", "32", "32", "on"); }

    static std::string signals(const std::string& freq = "200") {
        return "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' clk='clk' freq='" +
               freq +
               "' margin='0.1' rst='rst' rstactive='High' bus='bus' enbusclock='off' busfreq='100' "
               "bussync='off'\n";
    }

    static std::string device(const std::string& subsystem) {
        return "block " + subsystem +
               "/Device SubSystem MaskType='Fennick Advanced Blockset Device Block' family='Opalon V' "
               "deviceMember='Opalon V GX' device='Auto' speed='fast'\n";
    }

    // A primitive block of primsim: {primitive, inputs, outputs, type mode,
    // type, scale, rounding, '', saturation, '', value}.
    static std::string prim(const std::string& path, const std::string& primitive, int inputs, int outputs,
                            const std::string& mode, const std::string& type, const std::string& value,
                            const std::string& extra = "", const std::string& rounding = "Truncate",
                            const std::string& saturation = "None", const std::string& selection = "''") {
        return "block " + path +
               " S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
               "Primitive='" +
               primitive + "' ReferenceBlock='fenba_lib/" + primitive + "' " + extra + " Parameters={'" + primitive +
               "'," + std::to_string(inputs) + "," + std::to_string(outputs) + "," + mode + "," + type + ",'','" +
               rounding + "','','" + saturation + "'," + selection + "," + value + "}\n";
    }

    // A block of the block set (mask type after the product prefix, its
    // own parameters) standing in with sfbprim's ports and output types.
    static std::string stub(const std::string& path, const std::string& maskType, int inputs, int outputs,
                            const std::string& types, const std::string& params) {
        return "block " + path + " S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset " + maskType +
               "' ReferenceBlock='fenba_lib/" + maskType + "' " + params + " Parameters={'" + maskType + "'," +
               std::to_string(inputs) + "," + std::to_string(outputs) + ",{" + types + "}}\n";
    }

    // FENBA_Features in the base workspace: each logical field set.
    void features(const std::map<std::string, bool>& switches) {
        std::vector<const char*> names;
        for (const auto& entry : switches) names.push_back(entry.first.c_str());
        mxArray* s = mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data());
        for (const auto& entry : switches) mxSetField(s, 0, entry.first.c_str(), mxCreateLogicalScalar(entry.second));
        host.base().put("FENBA_Features", mexhost::ArrayPtr(s));
    }

    // The general-purpose input and output blocks of a Device subsystem,
    // `n` signals each.
    static std::string gpIn(const std::string& path, int n) { return prim(path, "GPIn", n, n, "4", "''", "[]"); }
    static std::string gpOut(const std::string& path, int n) { return prim(path, "GPOut", n, n, "4", "''", "[]"); }

    // What GHDL says of a generated model's test bench: its status, the
    // cycles the bench checked and its mismatches (-1 when not said).
    struct BenchRun {
        int status = -1;
        int cycles = -1;
        int mismatches = -1;
        std::string output;
    };
    // Runs the test bench of the model `entity` generated into `dir`.
    static BenchRun runTestBench(const std::string& dir, const std::string& entity) {
        return runTestBench(dir, {"fenba_cells.vhd", entity + ".vhd", entity + "_tb.vhd"}, entity);
    }
    // The same, analysing `sources` in order.
    static BenchRun runTestBench(const std::string& dir, const std::vector<std::string>& sources,
                                 const std::string& entity) {
        BenchRun run;
        const testsupport::CommandResult ghdl = testsupport::runGhdl(GHDL_EXECUTABLE, dir, sources, entity + "_tb");
        run.status = ghdl.status;
        run.output = ghdl.output;
        std::smatch found;
        if (std::regex_search(ghdl.output, found, std::regex(entity + "_tb: ([0-9]+) cycles, ([0-9]+) mismatches"))) {
            run.cycles = std::stoi(found[1].str());
            run.mismatches = std::stoi(found[2].str());
        }
        return run;
    }

    // The words of each line of a test-bench record file.
    static std::vector<std::vector<std::int64_t>> records(const std::string& file) {
        std::vector<std::vector<std::int64_t>> lines;
        std::istringstream in(testsupport::readFile(file));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            lines.emplace_back();
            for (std::int64_t w; words >> w;) lines.back().push_back(w);
        }
        return lines;
    }

    // The widths of the vector ports of one direction ("in" or "out") that
    // the entity in `vhdl` declares, in order (the clock and the reset are
    // bits).
    static std::vector<int> portWidths(const std::string& vhdl, const std::string& direction) {
        std::vector<int> widths;
        const std::regex port(R"(\w+ : )" + direction + R"( std_logic_vector\((\d+) downto 0\))");
        const std::string entity = vhdl.substr(0, vhdl.find("architecture"));
        for (auto it = std::sregex_iterator(entity.begin(), entity.end(), port); it != std::sregex_iterator(); ++it)
            widths.push_back(std::stoi((*it)[1]) + 1);
        return widths;
    }

    // A port of the entity as the generation report lists it, in the
    // entity's order: its name, its width and the element it carries of
    // the subsystem's port (the kit's names: "k", "(k e)", "(k real)",
    // "(k imag e)", ...).
    struct EntityPort {
        std::string name;
        int width;
        int port;
        int element = 0;
        bool imag = false;
    };
    static std::vector<EntityPort> entityPorts(const std::string& report, bool input) {
        std::vector<EntityPort> ports;
        const std::regex line(std::string(input ? R"(\n  in  )" : R"(\n  out )") +
                              R"((\w+) (\d+) [^\n]*\(port '\(?(\d+)( real| imag)?( \d+)?\)?'\))");
        for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            EntityPort p{m[1].str(), std::stoi(m[2]), std::stoi(m[3])};
            p.imag = m[4] == " imag";
            if (m[5].matched) p.element = std::stoi(m[5].str().substr(1));
            ports.push_back(p);
        }
        return ports;
    }

    // The latency a generation report gives its model ("Latency: N cycles").
    static int reportedLatency(const std::string& report) {
        std::smatch found;
        const std::string text = testsupport::readFile(report);
        return std::regex_search(text, found, std::regex("Latency: (-?[0-9]+) cycles")) ? std::stoi(found[1].str())
                                                                                        : -1;
    }

    testsupport::TempDir mDir;
};
