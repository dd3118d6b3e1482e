// The test benches of a model's entity. Both drive the entity cycle by
// cycle from text files and check its outputs, cycle by cycle:
//   - between rising clock edges, the inputs of a cycle are driven 1 ns
//     after the edge and the outputs compared 2 ns later, so that the
//     registers of the cycle take their state at the next edge;
//   - a NaN on an IEEE output matches any NaN;
//   - with don't-care-on-reset the first latency cycles are not compared.
// Each mismatch is reported with its cycle and port; the run ends with the
// count of cycles and mismatches, and fails when there was one. A bench
// knows when it is written how many lines each file holds (the cycles its
// model ran): it reads every file line by line together, and fails when it
// read no line, or another number of lines than that from any file, so
// that an empty, short or missing record is never a pass. The files are
// read from the directory the simulator runs in: the model's.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fileout/replacement.h>

#include "base/check.h"
#include "hdl/hdl.h"
#include "netlist/executable.h"
#include "unitcore/boundary.h"
#include "unitcore/entity.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

namespace unitcore {

namespace {

struct TbPort {
    std::string name;
    int width;
    bool input;
    int wE = 0, wF = 0;  // of an IEEE output
};

struct TbUnit {
    const CInOutBase* unit;
    std::vector<TbPort> ports;
};

std::vector<TbUnit> boundaryOf(const CModel& model, const HdlNames& names) {
    std::vector<TbUnit> units;
    for (const CInOutBase* io : model.getBoundaryUnits()) {
        TbUnit tb{io, {}};
        for (int k = 0; k < io->countBoundaryPorts(); ++k) {
            const CFuncUnitPort& port = io->getBoundaryPort(k);
            TbPort p{names.port(*io, k), boundaryPortWidth(port), io->isInput()};
            if (!io->isInput() && port.isIEEE()) {
                p.wE = port.getWE();
                p.wF = port.getWF();
            }
            tb.ports.push_back(p);
        }
        units.push_back(std::move(tb));
    }
    return units;
}

std::string quoted(const std::string& path) {
    std::string text = "\"";
    for (char c : std::filesystem::path(path).filename().string())
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// The parts both test benches share: libraries, the clock, the entity under
// test, the readers and the comparison; the body of the run is theirs.
class TestbenchText {
public:
    // `files` are the variables of the files the bench reads, each of which
    // must hold `cycles` lines (none known: the bench fails).
    TestbenchText(const CModel& model, const HdlNames& names, const std::vector<TbUnit>& units,
                  std::vector<std::string> files, std::optional<std::int64_t> cycles)
        : mModel(model), mNames(names), mUnits(units), mFiles(std::move(files)), mCycles(cycles) {}

    // The loop's condition: a line left in every file.
    std::string eachHasALine() const {
        std::string condition = "not (";
        for (size_t f = 0; f < mFiles.size(); ++f) condition += (f ? " or endfile(" : "endfile(") + mFiles[f] + ")";
        return mFiles.empty() ? "false" : condition + ")";
    }

    std::string text(const std::string& title, const std::string& files, const std::string& variables,
                     const std::string& loop) const {
        const std::string tb = mNames.entity() + "_tb";
        std::ostringstream out;
        out << vhdlComment(title) << "\nlibrary ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
            << "use std.textio.all;\n\nentity " << tb << " is\nend entity;\n\narchitecture sim of " << tb << " is\n"
            << "  constant SKIPPED : natural := " << skipped() << ";\n"
            << "  signal " << mNames.clock() << " : std_logic := '0';\n  signal " << mNames.reset()
            << " : std_logic := '1';\n  signal done : boolean := false;\n";
        for (const TbUnit& u : mUnits)
            for (const TbPort& p : u.ports) out << "  signal " << p.name << " : " << hdlVectorType(p.width) << ";\n";
        out << kHelpers << "begin\n  dut : entity work." << mNames.entity() << "\n    port map (" << mNames.clock()
            << " => " << mNames.clock() << ", " << mNames.reset() << " => " << mNames.reset();
        for (const TbUnit& u : mUnits)
            for (const TbPort& p : u.ports) out << ",\n              " << p.name << " => " << p.name;
        out << ");\n\n  " << mNames.clock() << " <= not " << mNames.clock() << " after 5 ns when not done else '0';\n\n"
            << "  run : process\n"
            << files << "    variable l : line;\n    variable cycle, errors : natural := 0;\n"
            << variables << "  begin\n    wait for 1 ns;\n    " << mNames.reset() << " <= '0';\n"
            << loop << "    report \"" << tb << ": \" & integer'image(cycle) & \" cycles, \" & integer'image(errors) & "
            << "\" mismatches\";\n"
            << completeness(tb) << "    assert errors = 0 report \"" << tb
            << ": the outputs differ from the expected values\" severity failure;\n    done <= true;\n    wait;\n"
            << "  end process;\nend architecture;\n";
        return out.str();
    }

    // The check of an output against an expected value, counting a mismatch.
    static std::string check(const TbPort& p, const std::string& expected, const std::string& condition) {
        std::ostringstream out;
        out << "      if cycle >= SKIPPED and not (" << condition;
        if (p.wE > 0)
            out << " or (is_nan(" << p.name << ", " << p.wE << ", " << p.wF << ") and is_nan(" << expected << ", "
                << p.wE << ", " << p.wF << "))";
        out << ") then\n        report \"cycle \" & integer'image(cycle) & \", " << p.name
            << ": expected \" & to_string(" << expected << ") & \", got \" & to_string(" << p.name
            << ") severity warning;\n"
            << "        errors := errors + 1;\n      end if;\n";
        return out.str();
    }

private:
    // The check that the bench read all the cycles, from every file: as many
    // lines as the model ran, at least one, and none left over.
    std::string completeness(const std::string& tb) const {
        std::ostringstream out;
        if (!mCycles || *mCycles == 0) {
            out << "    assert false report \"" << tb
                << (mCycles ? ": the model ran no cycle\""
                            : ": the records were never completed, so the cycles the model ran are not known\"")
                << " severity failure;\n";
            return out.str();
        }
        out << "    assert cycle = " << *mCycles << " report \"" << tb
            << ": read \" & integer'image(cycle) & \" cycles of the " << *mCycles
            << " the model ran\" severity failure;\n";
        if (mFiles.empty()) return out.str();
        out << "    assert ";
        for (size_t f = 0; f < mFiles.size(); ++f) out << (f ? " and endfile(" : "endfile(") << mFiles[f] << ")";
        out << " report \"" << tb << ": a record holds more than the " << *mCycles
            << " cycles the model ran\" severity failure;\n";
        return out.str();
    }

    int skipped() const {
        if (!mModel.getOptions()->dontCareOnReset || !mModel.isMade()) return 0;
        return std::max(0, mModel.inputToOutputLatency(true));
    }

    // Their locals start "tb_", so as not to hide the ports' signals.
    static constexpr const char* kHelpers =
        R"VHDL(  -- A record field of v'length bits: 32-bit words, least significant first.
  procedure read_field(tb_l : inout line; tb_v : out std_logic_vector) is
    variable tb_word : integer;
    variable tb_chunk : std_logic_vector(31 downto 0);
    variable tb_r : std_logic_vector(tb_v'length - 1 downto 0);
    variable tb_pos : natural := 0;
  begin
    while tb_pos < tb_v'length loop
      read(tb_l, tb_word);
      tb_chunk := std_logic_vector(to_signed(tb_word, 32));
      for tb_k in 0 to 31 loop
        if tb_pos + tb_k < tb_v'length then
          tb_r(tb_pos + tb_k) := tb_chunk(tb_k);
        end if;
      end loop;
      tb_pos := tb_pos + 32;
    end loop;
    tb_v := tb_r;
  end procedure;

  -- A column of v'length characters '0', '1' or '-', most significant first.
  procedure read_column(tb_l : inout line; tb_v : out std_logic_vector) is
    variable tb_c : character;
    variable tb_r : std_logic_vector(tb_v'length - 1 downto 0);
  begin
    tb_c := ' ';
    while tb_c = ' ' or tb_c = HT loop
      read(tb_l, tb_c);
    end loop;
    for tb_k in tb_v'length - 1 downto 0 loop
      if tb_k < tb_v'length - 1 then
        read(tb_l, tb_c);
      end if;
      case tb_c is
        when '1' => tb_r(tb_k) := '1';
        when '-' => tb_r(tb_k) := '-';
        when others => tb_r(tb_k) := '0';
      end case;
    end loop;
    tb_v := tb_r;
  end procedure;

  -- The value to drive for a column: a bit of any value is driven 0.
  function driven(tb_v : std_logic_vector) return std_logic_vector is
    variable tb_r : std_logic_vector(tb_v'length - 1 downto 0) := tb_v;
  begin
    for tb_k in tb_r'range loop
      if tb_r(tb_k) /= '1' then
        tb_r(tb_k) := '0';
      end if;
    end loop;
    return tb_r;
  end function;

  function is_nan(tb_x : std_logic_vector; tb_we, tb_wf : positive) return boolean is
    alias tb_xv : std_logic_vector(tb_x'length - 1 downto 0) is tb_x;
  begin
    return tb_xv(tb_we + tb_wf - 1 downto tb_wf) = (tb_we - 1 downto 0 => '1') and
           unsigned(tb_xv(tb_wf - 1 downto 0)) /= 0;
  end function;

)VHDL";

    const CModel& mModel;
    const HdlNames& mNames;
    const std::vector<TbUnit>& mUnits;
    std::vector<std::string> mFiles;
    std::optional<std::int64_t> mCycles;
};

// The lines of a text file as a reader of lines sees them (a last line
// without its end counts); 0 when it cannot be read.
std::int64_t linesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::int64_t lines = 0;
    char last = '\n';
    for (char c; in.get(c);) {
        lines += c == '\n' ? 1 : 0;
        last = c;
    }
    return lines + (last != '\n' ? 1 : 0);
}

}  // namespace

void writeRecordsTestbench(CModel& model, std::optional<std::int64_t> cycles) {
    HdlNames names(model);
    const std::vector<TbUnit> units = boundaryOf(model, names);
    std::ostringstream files, variables, loop;
    std::vector<std::string> fileNames;
    std::map<std::string, std::string> values;  // the variable of each port
    for (const TbUnit& u : units) {
        fileNames.push_back(names.fresh("records"));
        files << "    file " << fileNames.back() << " : text open read_mode is " << quoted(u.unit->getSTMFileDesc())
              << ";\n";
        for (const TbPort& p : u.ports) {
            values[p.name] = names.fresh("x_" + p.name);
            variables << "    variable " << values[p.name] << " : " << hdlVectorType(p.width) << ";\n";
        }
    }
    const TestbenchText bench(model, names, units, fileNames, cycles);
    if (!units.empty()) {
        loop << "    while " << bench.eachHasALine() << " loop\n";
        for (size_t u = 0; u < units.size(); ++u) {
            if (!units[u].unit->isInput()) continue;
            loop << "      readline(" << fileNames[u] << ", l);\n";
            for (const TbPort& p : units[u].ports)
                loop << "      read_field(l, " << values[p.name] << ");\n      " << p.name << " <= " << values[p.name]
                     << ";\n";
        }
        loop << "      wait for 2 ns;\n";
        for (size_t u = 0; u < units.size(); ++u) {
            if (units[u].unit->isInput()) continue;
            loop << "      readline(" << fileNames[u] << ", l);\n";
            for (const TbPort& p : units[u].ports) {
                loop << "      read_field(l, " << values[p.name] << ");\n";
                loop << TestbenchText::check(p, values[p.name], p.name + " = " + values[p.name]);
            }
        }
        loop << "      wait until rising_edge(" << names.clock()
             << ");\n      wait for 1 ns;\n      cycle := cycle + 1;\n"
             << "    end loop;\n";
    }
    const std::string text = bench.text("Test bench of " + names.entity() +
                                            ": drives its inputs from the records of the model's input units and "
                                            "checks its outputs against the records of its output units.",
                                        files.str(), variables.str(), loop.str());
    writeVhdlFile(model, names.entity() + "_tb", CModel::kFileTestbench, text);
}

void writeAcceptedValuesTestbench(CSynthSingleEntity& entity) {
    HdlNames names(entity);
    const std::vector<TbUnit> units = boundaryOf(entity, names);
    UNITCORE_CHECK(
        units.size() == 2 && units[0].unit == entity.getInputUnit() && units[1].unit == entity.getOutputUnit(),
        ("entity '" + entity.get_name() + "': its test bench needs the unit of setEntity").c_str());
    const TbUnit& in = units[0];
    const TbUnit& out = units[1];
    const CModelOptions& options = *entity.getOptions();
    const std::string& base = entity.getEntity()->getSTMFileBaseName();
    const bool perPort = options.splitOutputPorts;
    const int header = entity.hasValidAndChannel() ? 2 : 0;
    const int outputs = static_cast<int>(out.ports.size()) - header;
    const auto columns = [&](int k) {
        return acceptedValueColumns(
            k < static_cast<int>(options.errorList.size()) ? options.errorList[static_cast<size_t>(k)] : 0.0f);
    };

    std::ostringstream files, variables, loop;
    const std::string stimuli = names.fresh("stimuli");
    const std::string stimulusFile =
        entity.GetFileInModelDir(base + "_xIn", ".stm", CModel::kFileStimulus, false, false, false, false);
    files << "    file " << stimuli << " : text open read_mode is " << quoted(stimulusFile) << ";\n";
    std::vector<std::string> responses;
    for (int k = 0; k < (perPort ? outputs : 1); ++k) {
        responses.push_back(names.fresh("responses"));
        files << "    file " << responses.back() << " : text open read_mode is "
              << quoted(base + "_xOut" + (perPort ? std::to_string(k) : std::string()) + ".stm") << ";\n";
    }
    std::vector<std::string> read{stimuli};
    read.insert(read.end(), responses.begin(), responses.end());
    // The files were written first: the bench takes their cycles as the
    // stimulus file holds them (still beside its place when the run's files
    // move in together).
    const TestbenchText bench(entity, names, units, read, linesOf(fileout::readablePath(stimulusFile)));
    const std::string results = names.fresh("results");
    if (options.vsimToFile)
        files << "    file " << results << " : text open write_mode is " << quoted(base + "_xOut.stm.sim") << ";\n";
    const std::string matched = names.fresh("matched"), written = names.fresh("written");
    std::map<std::string, std::string> values;
    for (const TbUnit& u : units)
        for (const TbPort& p : u.ports) {
            values[p.name] = names.fresh("x_" + p.name);
            variables << "    variable " << values[p.name] << " : " << hdlVectorType(p.width) << ";\n";
        }
    variables << "    variable " << matched << " : boolean;\n    variable " << written << " : line;\n";

    loop << "    while " << bench.eachHasALine() << " loop\n      readline(" << stimuli << ", l);\n";
    for (const TbPort& p : in.ports)
        loop << "      read_column(l, " << values[p.name] << ");\n      " << p.name << " <= driven(" << values[p.name]
             << ");\n";
    loop << "      wait for 2 ns;\n";
    // One response line, or one per output with its own file; the valid and
    // channel of a line of its own belong to that output's latency and are
    // read past.
    for (size_t f = 0; f < responses.size(); ++f) {
        loop << "      readline(" << responses[f] << ", l);\n";
        for (int k = 0; k < static_cast<int>(out.ports.size()); ++k) {
            const TbPort& p = out.ports[static_cast<size_t>(k)];
            const bool data = k >= header;
            if (perPort && data && k - header != static_cast<int>(f)) continue;
            if (perPort && !data) {
                loop << "      read_column(l, " << values[p.name] << ");\n";
                continue;
            }
            loop << "      " << matched << " := false;\n";
            for (int c = 0; c < (data ? columns(k - header) : 1); ++c)
                loop << "      read_column(l, " << values[p.name] << ");\n      " << matched << " := " << matched
                     << " or std_match(" << p.name << ", " << values[p.name] << ");\n";
            loop << TestbenchText::check(p, values[p.name], matched);
        }
    }
    if (options.vsimToFile) {
        for (const TbPort& p : out.ports)
            loop << "      write(" << written << ", \" \" & to_string(" << p.name << ") & \" \");\n";
        loop << "      writeline(" << results << ", " << written << ");\n";
    }
    loop << "      wait until rising_edge(" << names.clock() << ");\n      wait for 1 ns;\n      cycle := cycle + 1;\n"
         << "    end loop;\n";
    const std::string text = bench.text("Test bench of " + names.entity() + ": drives its inputs from " + base +
                                            "_xIn.stm and checks its outputs "
                                            "against the accepted values of " +
                                            base + (perPort ? "_xOut<k>.stm." : "_xOut.stm."),
                                        files.str(), variables.str(), loop.str());
    writeVhdlFile(entity, names.entity() + "_tb", CModel::kFileTestbench, text);
}

}  // namespace unitcore

int acceptedValueColumns(float e) { return e >= 1.0f ? 2 * static_cast<int>(std::ceil(e)) : 1; }
