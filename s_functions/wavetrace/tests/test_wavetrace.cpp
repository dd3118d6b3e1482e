// The waveform S-function in models the harness runs: its value change dump
// read back by a reader of the test's own and compared, change by change,
// with the dump Icarus Verilog writes for an equivalent Verilog design fed
// the same values; its wave script checked line by line by tclsh.
#include "aux_fixture.h"

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- reading a dump

// A dump as its changes: per time, the bits that took a new value, as
// "<signal>[<bit>]=<value>"; and the scope of the variables.
struct Changes {
    std::string scope;
    std::vector<std::string> variables;  // "<signal>[<bit>]" in declaration order, per bit
    // One entry per $var, while variables has one per bit: the two line up only in a dump whose
    // variables are single bits, as the block's are.
    std::vector<std::string> identifiers;
    // A time gets an entry only when a bit changes there, and the set makes the order of changes
    // within one time irrelevant.
    std::map<long, std::set<std::string>> byTime;
};

// Reads the dump's declarations and value changes; vectors count bit by bit
// and a bit that keeps its value is no change.
Changes readDump(const std::string& text) {
    struct Variable {
        std::string name;
        int msb, lsb;
    };
    std::istringstream in(text);
    // An identifier may be declared more than once, in which case a change applies to each
    // variable that has it.
    std::map<std::string, std::vector<Variable>> byId;
    std::map<std::string, char> current;
    Changes changes;
    long time = 0;
    // Drops a value equal to the bit's last one, so a dump that rewrites a whole vector and one
    // that writes single bits give the same changes. The first value of a bit is a change in any
    // case.
    const auto change = [&](const Variable& v, int bit, char value) {
        const std::string key = v.name + "[" + std::to_string(bit) + "]";
        const auto found = current.find(key);
        if (found != current.end() && found->second == value) return;
        current[key] = value;
        changes.byTime[time].insert(key + "=" + value);
    };
    // Spreads a value over the bits of its variables, leftmost character to msb. For an 8-bit
    // register "101" is first widened to "00000101", and then only bits 2 and 0 are 1. The text is
    // taken by value because it is padded here; an identifier that was not declared throws from
    // at().
    const auto vectorChange = [&](const std::string& id, std::string bits) {
        for (const Variable& v : byId.at(id)) {
            const size_t width = static_cast<size_t>(std::abs(v.msb - v.lsb) + 1);
            // Shorter values extend with 0 (or with an x or z on top).
            const char pad = bits[0] == 'x' || bits[0] == 'z' ? bits[0] : '0';
            while (bits.size() < width) bits.insert(bits.begin(), pad);
            const int step = v.msb >= v.lsb ? -1 : 1;
            for (size_t k = 0; k < width; ++k) change(v, v.msb + step * static_cast<int>(k), bits[k]);
        }
    };
    std::string token;
    // Reading by blank-separated tokens makes line breaks irrelevant. Each branch consumes the
    // rest of its own construct, so the next token starts a new one.
    while (in >> token) {
        if (token == "$var") {
            std::string type, size, id, name, range;
            in >> type >> size >> id >> name >> range;
            // Without a range the bits run from size - 1 down to 0. "[7]" sets msb and lsb both to
            // 7, as in the block's one-bit variables, and "[7:0]" sets 7 and 0; stoi stops at the
            // colon or bracket.
            Variable v{name, std::stoi(size) - 1, 0};
            if (range != "$end") {
                const size_t colon = range.find(':');
                v.msb = std::stoi(range.substr(1));
                v.lsb = colon == std::string::npos ? v.msb : std::stoi(range.substr(colon + 1));
                in >> range;  // $end
            }
            // Walks from msb to lsb in whichever direction the range is declared.
            for (int b = v.msb; v.msb >= v.lsb ? b >= v.lsb : b <= v.lsb; b += v.msb >= v.lsb ? -1 : 1)
                changes.variables.push_back(name + "[" + std::to_string(b) + "]");
            changes.identifiers.push_back(id);
            byId[id].push_back(v);
        } else if (token == "$scope") {
            std::string kind;
            in >> kind >> changes.scope >> token;
        } else if (token == "$dumpvars" || token == "$end" || token == "$dumpall") {
        } else if (token[0] == '$') {
            // Other sections, such as $date, are text up to their $end. $dumpvars must not come
            // here: what stands before its $end are the initial values, which the branches below
            // have to read.
            while (in >> token && token != "$end") {
            }
        } else if (token[0] == '#') {
            time = std::stol(token.substr(1));
        } else if (token[0] == 'b' || token[0] == 'B') {
            // A vector's identifier is a token of its own, as in "b101 !", whereas a single bit's
            // follows its value directly, as in "1!".
            std::string id;
            in >> id;
            vectorChange(id, token.substr(1));
        } else {
            vectorChange(token.substr(1), token.substr(0, 1));
        }
    }
    return changes;
}

// ---------------------------------------------------------------- the reference

// A signal of the equivalent Verilog design: a reg of the port type's width
// and its bit pattern at each step.
struct Wave {
    // Has to equal the name the block derives from port, element and part, since the changes are
    // compared by name.
    std::string name;
    int bits;
    // One pattern per step. All waves of a design need the same number of them, because
    // iverilogDump takes the count from the first wave.
    std::vector<std::uint64_t> patterns;
};

// Icarus Verilog's dump of a module of the scope's name whose regs take the
// patterns step after step, a step every `picoseconds`.
std::string iverilogDump(const std::string& directory, const std::string& scope, const std::vector<Wave>& waves,
                         long picoseconds) {
    // Writes the design as one initial block that assigns all registers, waits a step and assigns
    // again. It needs no $finish: the simulation ends when the block runs out of statements.
    std::ostringstream v;
    v << "`timescale 1ps/1ps\nmodule " << scope << ";\n";
    for (const Wave& w : waves) v << "  reg [" << w.bits - 1 << ":0] " << w.name << ";\n";
    v << "  initial begin\n    $dumpfile(\"ref.vcd\");\n";
    for (size_t n = 0; n < waves.front().patterns.size(); ++n) {
        // There is no delay before the first step, so step n falls at n * picoseconds, as in the
        // block's dump.
        if (n > 0) v << "    #" << picoseconds << ";\n";
        for (const Wave& w : waves)
            v << "    " << w.name << " = " << w.bits << "'h" << std::hex << w.patterns[n] << std::dec << ";\n";
        // Comes after the first assignments, so the dump begins with the patterns of step 0 and
        // not with the x of unassigned registers.
        if (n == 0) v << "    $dumpvars(0, " << scope << ");\n";
    }
    v << "  end\nendmodule\n";
    testsupport::writeFile(directory + "/ref.v", v.str());
    // The first command compiles the design and the second runs it, which writes ref.vcd into the
    // directory.
    const testsupport::CommandResult run =
        testsupport::runIn(directory, std::string(IVERILOG) + " -o ref.vvp ref.v && " + VVP + " ref.vvp");
    EXPECT_EQ(0, run.status) << run.output;
    return testsupport::readFile(directory + "/ref.vcd");
}

// The bits of value in a register of this width: -5 in 8 bits is 0xfb. Width 64 is a case of its
// own because shifting a 64-bit number by 64 is undefined.
std::uint64_t twosComplement(long value, int bits) {
    return static_cast<std::uint64_t>(value) & (bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1);
}

// Copies the representation rather than converting the number: 1.5 gives 0x3ff8000000000000, the
// pattern a 64-bit register has to hold.
std::uint64_t doubleBits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// One row per step, its elements separated by blanks: {{1, -2}, {3, 4}} becomes "[1 -2;3 4]".
std::string matrix(const std::vector<std::vector<long>>& rows) {
    std::string text = "[";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += ";";
        for (size_t c = 0; c < rows[r].size(); ++c) text += (c > 0 ? " " : "") + std::to_string(rows[r][c]);
    }
    return text + "]";
}

// Rows of (re, im) pairs as a complex matrix, one element per pair.
std::string complexMatrix(const std::vector<std::vector<long>>& rows) {
    std::string text = "[";
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += ";";
        for (size_t c = 0; c + 1 < rows[r].size(); c += 2) {
            // The sign of the imaginary part joins the two numbers, so its magnitude is printed
            // without one: (100, -100) becomes "100-100i", not "100+-100i".
            const long im = rows[r][c + 1];
            text += (c > 0 ? " " : "") + std::to_string(rows[r][c]) + (im < 0 ? "-" : "+") +
                    std::to_string(im < 0 ? -im : im) + "i";
        }
    }
    return text + "]";
}

class Wavetrace : public AuxHarness {
protected:
    testsupport::TempDir dir;

    // Sets the clock that turns steps into picoseconds; the two zeros turn off test benches and
    // the recording of stimuli.
    std::string controlAt(double clockMHz) const {
        return control("{'options'," + std::to_string(clockMHz) + ",'" + dir.path() + "',0,0}");
    }

    static std::string trace(const std::string& block, int inputs) {
        return "block " + block + " S-Function FunctionName='wavetrace' Parameters={" + std::to_string(inputs) + "}\n";
    }

    // The block's dump against Icarus Verilog's for the same waves.
    void expectSameAsIverilog(const std::string& scope, const std::vector<Wave>& waves, long picoseconds) {
        // The scope serves twice, as the name of the block's dump and as the module name of the
        // reference design. Both dumps go through the same reader, so differences in layout
        // between them do not count.
        const Changes ours = readDump(testsupport::readFile(dir.file(scope + ".vcd")));
        // A directory apart, so that the reference's files do not mix with the block's.
        testsupport::TempDir reference;
        const Changes theirs = readDump(iverilogDump(reference.path(), scope, waves, picoseconds));
        EXPECT_EQ(scope, ours.scope);
        EXPECT_EQ(theirs.scope, ours.scope);
        // Icarus declares its registers by name.
        EXPECT_EQ(std::set<std::string>(theirs.variables.begin(), theirs.variables.end()),
                  std::set<std::string>(ours.variables.begin(), ours.variables.end()));
        EXPECT_EQ(theirs.byTime, ours.byTime);
        // Two dumps without any change would compare equal, so an empty one must fail here.
        EXPECT_FALSE(ours.byTime.empty());
    }
};

// Signed 8-bit, unsigned 1-bit and double inputs at a clock of 250 MHz (a
// step is 4000 ps); step 4 repeats step 3, so it has no changes and no time.
TEST_F(Wavetrace, ScalarPortsDumpAsIcarusDumpsTheSameRegisters) {
    // Six values for the steps 0 to 5. At step 1 only b differs, so the time 4000 must list the
    // single change of uinB.
    const std::vector<long> a = {-5, -5, 100, -128, -128, 127};
    const std::vector<long> b = {0, 1, 1, 0, 0, 0};
    const std::vector<double> c = {1.5, 1.5, -2.25, 0.0, 0.0, 1e300};
    auto m = build("model top FixedStep=1 StopTime=5\n" + trace("top/W", 3) +
                   "block top/A Stimulus OutType='int8' SampleTime=1 Stored=[-5 -5 100 -128 -128 127]\n"
                   "block top/B Stimulus OutType='ufix1' SampleTime=1 Stored=[0 1 1 0 0 0]\n"
                   "block top/C Stimulus OutType='double' SampleTime=1 Values=[1.5 1.5 -2.25 0 0 1e300]\n"
                   "line top/A:1 -> top/W:1\nline top/B:1 -> top/W:2\nline top/C:1 -> top/W:3\n" +
                   controlAt(250));
    m->run();
    // The number type and position of each input give the names: signed first, unsigned second,
    // double third. The double is traced as a 64-bit pattern.
    std::vector<Wave> waves = {{"sinA", 8, {}}, {"uinB", 1, {}}, {"fltC", 64, {}}};
    for (size_t n = 0; n < a.size(); ++n) {
        waves[0].patterns.push_back(twosComplement(a[n], 8));
        waves[1].patterns.push_back(static_cast<std::uint64_t>(b[n]));
        waves[2].patterns.push_back(doubleBits(c[n]));
    }
    expectSameAsIverilog("top_W", waves, 4000);

    // The comparison above goes through the reader, which ignores layout and empty times; these
    // checks look at the text itself.
    const std::string dump = testsupport::readFile(dir.file("top_W.vcd"));
    EXPECT_NE(std::string::npos, dump.find("\n#12000\n"));  // step 3
    EXPECT_EQ(std::string::npos, dump.find("\n#16000\n"));  // nothing changed
    // The header, apart from the date's text.
    const std::string header =
        "$end\n$version\n\tfenba 1.0\n$end\n$timescale\n\t1ps\n$end\n$scope module top_W $end\n"
        "$var wire 1 ! sinA [7] $end\n";
    EXPECT_EQ(0u, dump.find("$date\n\t"));
    EXPECT_NE(std::string::npos, dump.find(header));
    // sinA takes variables 0 to 7 and uinB variable 8, so the top bit of fltC is variable 9,
    // character 33 + 9, "*".
    EXPECT_NE(std::string::npos, dump.find("$var wire 1 * fltC [63] $end\n$var wire 1 + fltC [62] $end\n"));
    EXPECT_NE(std::string::npos, dump.find("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n"));
}

// Three blocks in one model, each with a dump of its own: a vector whose indices need two digits,
// a complex scalar and a complex vector. The last two differ in their names, sinA_re against
// sinA_0re.
TEST_F(Wavetrace, VectorAndComplexPortsNameEachElementAndPart) {
    // sinA_00 to sinA_11: 48 variables, identifiers "!" to "P".
    std::vector<std::vector<long>> rows = {{1, -2, 3, -4, 5, -6, 7, -8, 0, 1, 2, 3},
                                           {1, -2, 3, -4, 5, -6, 7, -8, 0, 1, 2, 3},
                                           {-8, 7, 0, 0, 5, 5, 5, 5, -1, -1, 2, 3}};
    // The second step jumps to both limits of int16 and the third repeats it, so the third must
    // not appear in the dump.
    std::vector<std::vector<long>> one = {{100, -100}, {-32768, 32767}, {-32768, 32767}};  // re, im
    std::vector<std::vector<long>> three = {{1, 2, 3, 4, 5, 6}, {-1, 2, -3, 4, -5, 6}, {0, 0, 0, 0, 0, 127}};
    auto m = build(
        "model top FixedStep=1 StopTime=2\n" + trace("top/V", 1) + trace("top/C1", 1) + trace("top/C3", 1) +
        "block top/X Stimulus OutType='sfix4' Dims=[12] SampleTime=1 Stored=" + matrix(rows) +
        "\nblock top/Y Stimulus OutType='int16' Complex=true SampleTime=1 Stored=" + complexMatrix(one) +
        "\nblock top/Z Stimulus OutType='int8' Dims=[3] Complex=true SampleTime=1 Stored=" + complexMatrix(three) +
        "\nline top/X:1 -> top/V:1\nline top/Y:1 -> top/C1:1\nline top/Z:1 -> top/C3:1\n" + controlAt(100));
    m->run();

    std::vector<Wave> vector;
    for (int e = 0; e < 12; ++e) {
        // The index is padded by hand here, to check zeroPadded against an independent spelling.
        vector.push_back({"sinA_" + std::string(e < 10 ? "0" : "") + std::to_string(e), 4, {}});
        for (const auto& row : rows) vector.back().patterns.push_back(twosComplement(row[static_cast<size_t>(e)], 4));
    }
    // A step at 100 MHz lasts 1000000 / 100 = 10000 ps.
    expectSameAsIverilog("top_V", vector, 10000);
    const Changes ours = readDump(testsupport::readFile(dir.file("top_V.vcd")));
    // 12 elements of 4 bits, each bit declared on its own. The identifiers stay one character
    // long, since 48 is below 94.
    ASSERT_EQ(48u, ours.identifiers.size());
    for (int n = 0; n < 48; ++n)
        EXPECT_EQ(std::string(1, static_cast<char>('!' + n)), ours.identifiers[static_cast<size_t>(n)]);

    std::vector<Wave> complexOne = {{"sinA_re", 16, {}}, {"sinA_im", 16, {}}};
    for (const auto& row : one)
        for (size_t part = 0; part < 2; ++part) complexOne[part].patterns.push_back(twosComplement(row[part], 16));
    expectSameAsIverilog("top_C1", complexOne, 10000);

    // The waves are listed in the order of the row's numbers, real before imaginary within each
    // element, so number k of a row belongs to wave k: k = 3 is sinA_1im.
    std::vector<Wave> complexThree;
    for (int e = 0; e < 3; ++e)
        for (const char* part : {"re", "im"}) complexThree.push_back({"sinA_" + std::to_string(e) + part, 8, {}});
    for (const auto& row : three)
        for (size_t k = 0; k < 6; ++k) complexThree[k].patterns.push_back(twosComplement(row[k], 8));
    expectSameAsIverilog("top_C3", complexThree, 10000);
}

// Letters past "Z" and identifiers past "~".
TEST_F(Wavetrace, ManyPortsAndVariables) {
    // 28 inputs reach two places past "Z", and their 224 variables pass the 94 identifiers of one
    // character twice over.
    std::string text = "model top FixedStep=1 StopTime=1\n" + trace("top/W", 28) +
                       "block top/A Stimulus OutType='uint8' SampleTime=1 Stored=[1 2]\n";
    // One stimulus drives all the inputs, as only names and identifiers matter here.
    for (int p = 1; p <= 28; ++p) text += "line top/A:1 -> top/W:" + std::to_string(p) + "\n";
    auto m = build(text + controlAt(100));
    m->run();
    const Changes ours = readDump(testsupport::readFile(dir.file("top_W.vcd")));
    ASSERT_EQ(28u * 8u, ours.variables.size());
    const struct {
        size_t port;
        const char* name;
    } names[] = {{0, "uinA"}, {25, "uinZ"}, {26, "uinAA"}, {27, "uinAB"}};
    // Each port takes 8 variables with bit 7 first, so port 26 starts at variable 208.
    for (const auto& row : names) EXPECT_EQ(std::string(row.name) + "[7]", ours.variables[row.port * 8]);
    // The entries on either side of each carry: variable 94 is the first with two characters, and
    // at 188 the second character moves on from "!" for the first time, the first character
    // starting over.
    const struct {
        size_t variable;
        const char* id;
    } ids[] = {{0, "!"}, {93, "~"}, {94, "!!"}, {95, "\"!"}, {188, "!\""}};
    for (const auto& row : ids) EXPECT_EQ(row.id, ours.identifiers[row.variable]) << "variable " << row.variable;
}

// ---------------------------------------------------------------- the script

std::vector<std::string> scriptLines(const std::string& text) {
    // Splits at CR LF, which must also end the last line.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        EXPECT_NE(std::string::npos, end) << "a line without CR LF";
        // Without this exit, npos + 2 would wrap round to 1 and the loop would never end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// tclsh's verdicts on the script: "info complete" of every line, then the
// working directory after the first line ran.
std::string tclshVerdict(const std::string& directory, const std::string& script) {
    // Binary translation keeps the CR LF for the string map to replace. The split leaves an empty
    // piece after the last line end, which end-1 drops. Only the first line is evaluated, because
    // the others call commands of the wave viewer that tclsh does not have.
    testsupport::writeFile(directory + "/check.tcl",
                           "set f [open [lindex $argv 0]]\nfconfigure $f -translation binary\n"
                           "set lines [split [string map [list \\r\\n \\n] [read $f]] \\n]\nclose $f\n"
                           "foreach line [lrange $lines 0 end-1] { puts -nonewline [info complete $line] }\n"
                           "puts \"\"\neval [lindex $lines 0]\nputs [pwd]\n");
    const testsupport::CommandResult run =
        testsupport::runIn(directory, std::string(TCLSH) + " check.tcl '" + script + "'");
    EXPECT_EQ(0, run.status) << run.output;
    return run.output;
}

TEST_F(Wavetrace, TheScriptConvertsTheDumpAndAddsEverySignal) {
    auto m = build("model top FixedStep=1 StopTime=1\n" + trace("top/W", 3) +
                   "block top/A Stimulus OutType='int8' SampleTime=1 Stored=[1 2]\n"
                   "block top/B Stimulus OutType='ufix1' SampleTime=1 Stored=[0 1]\n"
                   "block top/C Stimulus OutType='double' SampleTime=1 Values=[0 1]\n"
                   "line top/A:1 -> top/W:1\nline top/B:1 -> top/W:2\nline top/C:1 -> top/W:3\n" +
                   controlAt(100));
    m->run();
    const std::string script = dir.file("top_W_vcd.tcl");
    // The radix follows the number type, and a float has none. A one-bit signal still gets a
    // range, [0:0].
    const std::vector<std::string> expected = {"cd {" + dir.path() + "}",
                                               "destroy .wave",
                                               "catch {dataset close top_W}",
                                               "vcd2wlf top_W.vcd top_W.wlf",
                                               "vsim -view top_W.wlf",
                                               "add wave -radix decimal {top_W:/top_W/sinA[7:0]}",
                                               "add wave -radix unsigned {top_W:/top_W/uinB[0:0]}",
                                               "add wave {top_W:/top_W/fltC[63:0]}",
                                               "",
                                               "wave zoomfull"};
    EXPECT_EQ(expected, scriptLines(testsupport::readFile(script)));
    // One "1" per line, the empty one included, then the directory the cd led to.
    EXPECT_EQ(std::string(expected.size(), '1') + "\n" + dir.path() + "\n", tclshVerdict(dir.path(), script));
}

// A directory whose name has braces, blanks and a bracket still is one word.
TEST_F(Wavetrace, TheScriptQuotesAnyDirectory) {
    // The closing brace comes before the opening one, so quoting the name in braces would fail;
    // this takes tclWord's path through backslashes. The dollar sign and the bracket would
    // otherwise start substitutions.
    const std::string odd = dir.file("a}b {c [d] $e");
    auto m = build("model top FixedStep=1 StopTime=0\n" + trace("top/W", 1) +
                   "block top/A Stimulus OutType='int8' SampleTime=1 Stored=[1]\nline top/A:1 -> top/W:1\n" +
                   control("{'options',100,'" + odd + "',0,0}"));
    m->run();
    const std::string verdict = tclshVerdict(dir.path(), odd + "/top_W_vcd.tcl");
    // Eight lines for one input: cd, four to load the dump, one signal, the empty line and the
    // zoom. The path printed by pwd shows that the quoted word stood for exactly this name.
    EXPECT_EQ("11111111\n" + odd + "\n", verdict);
}

// ---------------------------------------------------------------- refusals

TEST_F(Wavetrace, ParameterErrors) {
    // Each value is refused while the sizes run, so the block needs neither signals nor a control
    // block. An empty or negative count has a message of its own; the rest share the one that
    // names the range, and 8193 is the first count above it.
    const struct {
        const char* parameter;
        const char* error;
    } rows[] = {{"[]", "Input number parameter must not be empty."},
                {"-1", "Input number parameter must not be negative."},
                {"1.5", "Block 'top/W': its number of inputs is 1.5; it takes a whole number from 0 to 8192."},
                {"NaN", "Block 'top/W': its number of inputs is nan; it takes a whole number from 0 to 8192."},
                {"8193", "Block 'top/W': its number of inputs is 8193; it takes a whole number from 0 to 8192."},
                // A text is no count, not the code of its letter.
                {"'a'", "Block 'top/W': its number of inputs is 'a'; it takes a whole number from 0 to 8192."}};
    for (const auto& row : rows) {
        auto m = build("model top FixedStep=1\nblock top/W S-Function FunctionName='wavetrace' Parameters={" +
                       std::string(row.parameter) + "}\n");
        // The harness puts the block's path before the message.
        EXPECT_EQ("top/W: " + std::string(row.error), errorOf([&] { m->run(); })) << row.parameter;
    }
}

// The clock is checked when the first output opens the dump, so the model compiles and starts
// before the error ends the run.
TEST_F(Wavetrace, AClockOfZeroIsRefused) {
    auto m =
        build("model top FixedStep=1 StopTime=1\n" + trace("top/W", 1) +
              "block top/A Stimulus OutType='int8' SampleTime=1 Stored=[1]\nline top/A:1 -> top/W:1\n" + controlAt(0));
    EXPECT_EQ("top/W: The waveforms of 'top/W' need a clock above 0 MHz; the control block's clock is 0.000000 MHz.",
              errorOf([&] { m->run(); }));
}

TEST_F(Wavetrace, WithoutAControlObjectNothingIsWritten) {
    testsupport::TempDir cwd(true);
    // Once without any control block and once with a cache that holds no control object. outputs
    // looks for the cache before it asks for the control, and in both cases returns without
    // opening a dump.
    for (const std::string& rows : {std::string(""), control("{'nocontrol'}")}) {
        auto m =
            build("model top FixedStep=1 StopTime=2\n" + trace("top/W", 1) +
                  "block top/A Stimulus OutType='int8' SampleTime=1 Stored=[1 2 3]\nline top/A:1 -> top/W:1\n" + rows);
        m->run();
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));
    }
}

}  // namespace
