// The checks of generated VHDL as synthesis reads it: comparisons whose
// constant does not fit the vector, found by declared width or slice;
// comments that synthesis reads as directives; and GHDL's netlist run,
// which tells such a comparison's netlist from its simulation, and a small
// constant table's where GHDL's version says it synthesizes it wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <testsupport/hdl.h>
#include <testsupport/tempdir.h>

namespace {

const char* const kDeclarations =
    "  signal s7 : std_logic_vector(6 downto 0);\n"
    "  signal p, q : std_logic_vector(4 downto 0);\n"
    "    x_in : in std_logic_vector(63 downto 0);\n";

// A constant is wide when the vector's type cannot represent it: 7 unsigned bits end at 127, 7
// signed bits at 63. Whether the comparison would come out right in simulation does not matter
// here.
TEST(WideComparisons, FindsConstantsThatDoNotFitTheirVector) {
    struct Case {
        const char* statement;
        bool wide;
    };
    // The cases stand in pairs on both sides of a limit, such as 127 and 128 for s7. A slice
    // counts with its own width, 4 bits for 6 downto 3, so 15 fits and 16 does not. The x_in pair,
    // 2^64 - 1 and 2^64, needs a check that does not wrap in 64-bit arithmetic. A string literal
    // is judged by its length, and a name without a declaration yields no finding. The last entry
    // is an assignment, not a comparison.
    const Case cases[] = {
        {"q <= a when unsigned(s7) < 127 else b;", false},
        {"q <= a when unsigned(s7) < 128 else b;", true},
        {"q <= a when unsigned(s7) <= 128 else b;", true},
        {"q <= a when unsigned(s7) = 0 else b;", false},
        {"q <= a when signed(s7) < 64 else b;", true},
        {"q <= a when signed(s7) > 63 else b;", false},
        {"q <= a when unsigned(q) >= 31 else b;", false},
        {"q <= a when unsigned(p) >= 32 else b;", true},
        {"q <= a when unsigned(s7(6 downto 3)) = 15 else b;", false},
        {"q <= a when unsigned(s7(6 downto 3)) = 16 else b;", true},
        {"q <= a when unsigned(x_in) < 18446744073709551615 else b;", false},
        {"q <= a when unsigned(x_in) < 18446744073709551616 else b;", true},
        {"q <= a when unsigned(undeclared) < 1000 else b;", false},
        {"if p = \"00001\" then", false},
        {"if p = \"1\" then", true},
        {"if s7(1 downto 0) /= \"101\" then", true},
        {"q <= \"10101\";", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> found = testsupport::wideComparisons(std::string(kDeclarations) + c.statement);
        EXPECT_EQ(c.wide ? 1U : 0U, found.size()) << c.statement;
        // The size is tested again because EXPECT_EQ does not stop the test, and found[0] needs an
        // element.
        if (c.wide && found.size() == 1) {
            EXPECT_EQ(0U, found[0].find("4: ")) << found[0];
        }
    }
}

// A comment counts only when the directive word comes first in it, in upper or lower case and with
// or without a blank after the dashes; the same word further on is plain prose. Dashes inside a
// string literal start no comment, yet a real comment after such a string must still be found.
TEST(DirectiveComments, FindsCommentsThatBeginWithADirectiveWord) {
    const struct {
        const char* line;
        bool directive;
    } cases[] = {
        {"-- synthesis translate_off", true},
        {"  --pragma translate_on", true},
        {"  a <= b;  -- Synopsys full_case", true},
        {"  -- which synthesis would read modulo the width", false},
        {"  a <= \"-- synthesis\";", false},
        {"  a <= \"x\" & \"--\"; -- translate_off", true},
        {"  when '-' => b <= '-'; -- a don't-care", false},
        {"-- Entity e of model m.", false},
    };
    // The library line in front makes the tested line number 2. A finding repeats the line whole,
    // leading blanks included.
    for (const auto& c : cases)
        EXPECT_EQ(c.directive ? std::vector<std::string>{std::string("2: ") + c.line} : std::vector<std::string>{},
                  testsupport::directiveComments(std::string("library ieee;\n") + c.line + "\n"))
            << c.line;
}

TEST(IdlePorts, NamesThePortsTheArchitectureNeverUses) {
    // x0 is idle although its name begins x0_2, which is used: names must match as a whole. r is
    // an output without a driver, and clock counts as used through rising_edge alone.
    const std::string vhdl =
        "entity e is\n  port (\n    clock : in std_logic;\n    x0 : in std_logic_vector(0 downto 0);\n"
        "    x0_2 : in std_logic_vector(3 downto 0);\n    q : out std_logic_vector(3 downto 0);\n"
        "    r : out std_logic_vector(3 downto 0));\nend entity;\n\narchitecture rtl of e is\n"
        "  signal s0 : std_logic_vector(3 downto 0);\nbegin\n  s0 <= uc_slice(x0_2, 0, 4, false);\n"
        "  q <= s0 when rising_edge(clock);\nend architecture;\n";
    EXPECT_EQ(std::vector<std::string>({"x0", "r"}), testsupport::idlePorts(vhdl));
    // Text without a design gives a message of its own; an empty list would read as a design with
    // no idle ports.
    EXPECT_EQ(std::vector<std::string>({"(no entity and architecture)"}), testsupport::idlePorts("q <= s0;\n"));
}

// VHDL has no type conversion from a single std_logic to a vector, so the one-bit signal needs the
// aggregate (0 => wrap_v). The conversion of the four-bit wrap_d is legal and must come through
// unchanged, which is why the rewrite depends on the declarations.
TEST(MendNetlist, TurnsConversionsOfBitsIntoAggregates) {
    const std::string netlist =
        "  signal wrap_v: std_logic;\n  signal wrap_d: std_logic_vector (3 downto 0);\n"
        "  v <= std_ulogic_vector(wrap_v);\n  d <= std_ulogic_vector(wrap_d);\n";
    const std::string mended = testsupport::mendNetlist(netlist);
    EXPECT_NE(std::string::npos, mended.find("v <= (0 => wrap_v);")) << mended;
    EXPECT_NE(std::string::npos, mended.find("d <= std_ulogic_vector(wrap_d);")) << mended;
}

// When numeric_std's resize narrows a signed value it keeps the sign bit and fills up with low
// bits; for an unsigned value it keeps just the low bits. Narrowing 00001000 to 4 bits gives 0000
// signed but 1000 unsigned. The second line has no product, so its signed resize must stay.
TEST(MendNetlist, TakesTheLowBitsOfAProductUnsigned) {
    const std::string mended = testsupport::mendNetlist(
        "  n14_o <= std_logic_vector (resize (signed (n12_o) * signed (n13_o), 48));\n"
        "  n15_o <= std_logic_vector (resize (signed (n12_o), 60));\n");
    EXPECT_NE(std::string::npos,
              mended.find("n14_o <= std_logic_vector (resize (unsigned (n12_o) * unsigned (n13_o), 48));"))
        << mended;
    EXPECT_NE(std::string::npos, mended.find("n15_o <= std_logic_vector (resize (signed (n12_o), 60));")) << mended;
}

#ifdef TESTSUPPORT_GHDL
// A test bench "<entity>_tb": the signals declared, the entity mapped onto
// them by `ports`, and one process running `body`, which reports "all
// passed" after it.
std::string testBench(const std::string& entity, const std::string& signals, const std::string& ports,
                      const std::string& body) {
    // The entity is taken from library work, so the design or its netlist must be analysed before
    // the bench. A body that asserts with severity failure ends the simulation there, before the
    // report; the final wait keeps the process from starting over.
    return "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\nentity " + entity +
           "_tb is\nend entity;\narchitecture sim of " + entity + "_tb is\n" + signals + "begin\n  dut : entity work." +
           entity + " port map (" + ports + ");\n  process\n  begin\n" + body +
           "    report \"all passed\";\n    wait;\n  end process;\nend architecture;\n";
}

// A guard against a bound of 2^7 on a 7-bit vector holds in simulation and
// reads as "< 0" in the netlist: the test bench passes the design and fails
// its netlist. (The one-bit output port needs the netlist mended.)
TEST(RunGhdlNetlist, RunsTheTestBenchAgainstTheSynthesizedNetlist) {
    testsupport::TempDir dir;
    // The bound is pasted in right after "<", so it may carry more of the condition than a number,
    // as the second design's does.
    const auto design = [](const char* bound) {
        return std::string(
                   "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
                   "entity bounded is\n  port (a : in std_logic_vector(6 downto 0);\n"
                   "    q : out std_logic_vector(0 downto 0));\nend entity;\n"
                   "architecture rtl of bounded is\nbegin\n  q <= \"1\" when unsigned(a) < ") +
               bound + " else \"0\";\nend architecture;\n";
    };
    // All 128 values of a are driven and q must be 1 for each. The bench is written once and
    // serves both designs below.
    testsupport::writeFile(
        dir.file("bounded_tb.vhd"),
        testBench("bounded", "  signal a : std_logic_vector(6 downto 0);\n  signal q : std_logic_vector(0 downto 0);\n",
                  "a => a, q => q",
                  "    for k in 0 to 127 loop\n      a <= std_logic_vector(to_unsigned(k, 7));\n"
                  "      wait for 1 ns;\n      assert q = \"1\" report \"guard failed\" severity failure;\n"
                  "    end loop;\n"));
    const testsupport::NetlistRun run{{"bounded.vhd"}, "bounded", {"bounded_tb.vhd"}, "bounded_tb"};

    testsupport::writeFile(dir.file("bounded.vhd"), design("128"));
    const testsupport::CommandResult wide = testsupport::runGhdlNetlist(TESTSUPPORT_GHDL, dir.path(), run);
    // A non-zero status alone could come from a step that never ran the netlist; the bench's own
    // message shows that the guard was what failed.
    EXPECT_NE(0, wide.status) << wide.output;
    EXPECT_NE(std::string::npos, wide.output.find("guard failed")) << wide.output;

    // The same function with constants that fit 7 bits: 0 to 126 pass the comparison, 127 the
    // equality. The file replaces the first design under the same name, so run is used again as it
    // is.
    testsupport::writeFile(dir.file("bounded.vhd"), design("127 or a = \"1111111\""));
    const testsupport::CommandResult fits = testsupport::runGhdlNetlist(TESTSUPPORT_GHDL, dir.path(), run);
    EXPECT_EQ(0, fits.status) << fits.output;
    EXPECT_NE(std::string::npos, fits.output.find("all passed")) << fits.output;
    // The netlist is left in the directory and keeps the entity's name, which lets the unchanged
    // bench be bound to it.
    EXPECT_NE(std::string::npos, testsupport::readFile(dir.file("bounded_netlist.vhd")).find("entity bounded is"));
}

// An unsigned product of 4 by 4 bits into 8, every pair of operands: the
// netlist keeps the top bit of 15 * 15 = 225 as the design does.
TEST(RunGhdlNetlist, AFullWidthProductKeepsItsTopBit) {
    testsupport::TempDir dir;
    // 225 is 11100001 in binary, so bit 7 of p is set; the same operand bits read as signed would
    // be -1 * -1 = 1.
    testsupport::writeFile(dir.file("product.vhd"),
                           "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
                           "entity product is\n  port (a, b : in std_logic_vector(3 downto 0);\n"
                           "    p : out std_logic_vector(7 downto 0));\nend entity;\n"
                           "architecture rtl of product is\nbegin\n"
                           "  p <= std_logic_vector(unsigned(a) * unsigned(b));\nend architecture;\n");
    // The 256 pairs are compared as integers, so a lost or altered bit anywhere in p shows.
    testsupport::writeFile(
        dir.file("product_tb.vhd"),
        testBench(
            "product", "  signal a, b : std_logic_vector(3 downto 0);\n  signal p : std_logic_vector(7 downto 0);\n",
            "a => a, b => b, p => p",
            "    for i in 0 to 15 loop\n      for j in 0 to 15 loop\n"
            "        a <= std_logic_vector(to_unsigned(i, 4));\n        b <= std_logic_vector(to_unsigned(j, 4));\n"
            "        wait for 1 ns;\n"
            "        assert to_integer(unsigned(p)) = i * j report \"wrong product\" severity failure;\n"
            "      end loop;\n    end loop;\n"));
    const testsupport::CommandResult run = testsupport::runGhdlNetlist(
        TESTSUPPORT_GHDL, dir.path(), {{"product.vhd"}, "product", {"product_tb.vhd"}, "product_tb"});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("all passed")) << run.output;
}

// A constant table whose non-zero entries lie at addresses 0 to 15, read at
// every address by the netlist: it answers as the RTL does exactly where
// the version check says GHDL keeps such tables.
TEST(RunGhdlNetlist, SmallConstantTablesAreKeptWhereTheVersionSaysSo) {
    testsupport::TempDir dir;
    // Only addresses 1 and 2 hold something other than 00, while the 5-bit address reaches 31, so
    // the upper half of the table is all zeros.
    testsupport::writeFile(dir.file("table.vhd"),
                           "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
                           "entity table is\n  port (a : in std_logic_vector(4 downto 0);\n"
                           "    q : out std_logic_vector(1 downto 0));\nend entity;\n"
                           "architecture rtl of table is\n"
                           "  type t_t is array (0 to 31) of std_logic_vector(1 downto 0);\n"
                           "  constant t : t_t := (1 => \"01\", 2 => \"10\", others => \"00\");\n"
                           "begin\n  q <= t(to_integer(unsigned(a)));\nend architecture;\n");
    // Each k satisfies the assertion with exactly one value of q: 01 at 1, 10 at 2 and 00
    // elsewhere.
    testsupport::writeFile(
        dir.file("table_tb.vhd"),
        testBench("table", "  signal a : std_logic_vector(4 downto 0);\n  signal q : std_logic_vector(1 downto 0);\n",
                  "a => a, q => q",
                  "    for k in 0 to 31 loop\n      a <= std_logic_vector(to_unsigned(k, 5));\n"
                  "      wait for 1 ns;\n"
                  "      assert (k = 1 and q = \"01\") or (k = 2 and q = \"10\") or (k > 2 and q = \"00\")"
                  " or (k = 0 and q = \"00\")\n        report \"table differs\" severity failure;\n"
                  "    end loop;\n"));
    const testsupport::CommandResult run = testsupport::runGhdlNetlist(
        TESTSUPPORT_GHDL, dir.path(), {{"table.vhd"}, "table", {"table_tb.vhd"}, "table_tb"});
    // Two truth values are compared, so the test also passes where the table comes out wrong and
    // the version check says so. It fails when the two disagree, in either direction.
    EXPECT_EQ(testsupport::ghdlSynthesizesSmallTables(TESTSUPPORT_GHDL),
              run.output.find("all passed") != std::string::npos)
        << run.output;
}
#endif

}  // namespace
