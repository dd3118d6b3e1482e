/*
 * Checks the VHDL text and the size figure that writeVhdl yields for small C functions. The write
 * helper wraps declarations and statements in a function, takes it through parsing, symbol table
 * and balanced graph, and captures the design in a temporary file. Two tests compare a whole
 * design character by character; others count fragments of the text, which tells component
 * declarations from instances. The empty source and the refused cast drive Compilation directly,
 * since one needs a source without a function and the other wraps only the writing step in a try
 * block.
 */
#include "vexpr/vhdl_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "vexpr/error.h"

namespace vexpr {
namespace {

using testing::Capture;
using testing::Compilation;
using testing::countOf;

// Outcome of one run: the complete design text and the size that writeVhdl returned for it.
struct Written {
  std::string vhdl;
  int32_t size;
};

// Callers pass plain C text without braces, as both strings become the body of `void f()`. A
// FatalError from building or writing is not caught here and ends the calling test.
Written write(const std::string& declarations, const std::string& statements) {
  Compilation c("void f()\n{\n" + declarations + "\n" + statements + "\n}\n");
  c.build();
  Capture file;
  // Has to run before file.text(), which reads back only what was written up to then.
  const int32_t size = writeVhdl(c.graph, file.file());
  return {file.text(), size};
}

// The product is ready later than c, so c goes through a three-stage delay line and the sum reads
// delcff(3) beside synth001ff.
TEST(VhdlWriter, MultiplyAddDatapath) {
  const Written w = write("long a, b, c, y;", "y = a * b + c;");
  // Counted are aff, bff, cff, synth001ff and synth002ff; the delay line, synth001node and the
  // fixed-point multiplier add nothing.
  EXPECT_EQ(w.size, 160);  // five 32-bit registers
  const char* expected =
      "\nLIBRARY ieee;\nLIBRARY work;\nUSE ieee.std_logic_1164.all;\n"
      "USE ieee.std_logic_signed.all;\nUSE ieee.std_logic_arith.all;\n\n"
      "ENTITY vgen IS\nPORT (\n      sysclk : IN STD_LOGIC;\n"
      "      a : IN STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "      b : IN STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "      c : IN STD_LOGIC_VECTOR (32 DOWNTO 1);\n\n"
      "      y : OUT STD_LOGIC_VECTOR (32 DOWNTO 1)\n     );\nEND vgen;\n\n"
      "ARCHITECTURE gen OF vgen IS\n\n"
      "  type ctype IS ARRAY(3 DOWNTO 1) OF STD_LOGIC_VECTOR (32 DOWNTO 1);\n\n"
      "  signal delcff : ctype;\n\n"
      "  signal aff : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "  signal bff : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "  signal cff : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "  signal synth001ff : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "  signal synth001node : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "  signal synth002ff : STD_LOGIC_VECTOR (32 DOWNTO 1);\n"
      "\n  component mulfx\n  GENERIC (unsignedleft : integer := 1;\n"
      "           unsignedright : integer := 1;\n           width : positive := 8\n           );"
      "\n  PORT (\n        sysclk : IN STD_LOGIC;\n        reset : IN STD_LOGIC;"
      "\n        aa : IN STD_LOGIC_VECTOR (width DOWNTO 1);\n        bb : IN STD_LOGIC_VECTOR "
      "(width DOWNTO 1);"
      "\n\n        cc : OUT STD_LOGIC_VECTOR (width DOWNTO 1)\n       );\n  end component;\n"
      "\nBEGIN\n\n"
      "  paa: PROCESS (sysclk)\n  BEGIN\n\n    if (rising_edge(sysclk)) then\n\n"
      "      aff <= a;\n      bff <= b;\n      cff <= c;\n\n"
      "      delcff(1)(32 DOWNTO 1) <= cff;\n"
      "      delcff(2)(32 DOWNTO 1) <= delcff(1)(32 DOWNTO 1);\n"
      "      delcff(3)(32 DOWNTO 1) <= delcff(2)(32 DOWNTO 1);\n\n"
      "      synth001ff <= synth001node;\n"
      "      synth002ff <= synth001ff + delcff(3)(32 DOWNTO 1);\n"
      "\n    end if;\n\n  END PROCESS; \n\n"
      "  mul0: mulfx\n  GENERIC MAP (unsignedleft=>0,unsignedright=>0,width=>32)\n"
      "  PORT MAP (sysclk=>sysclk,reset=>'0',\n            aa=>aff(32 DOWNTO 1),\n"
      "            bb=>bff(32 DOWNTO 1),\n            cc=>synth001node(32 DOWNTO 1));\n\n"
      " y <= synth002ff;\n\nEND gen;\n\n";
  EXPECT_EQ(w.vhdl, expected);
}

// A pattern that starts with a colon matches instance lines such as `fpmul0: mulfp`, one that
// starts with `component` matches declarations, so the two counts stay apart.
TEST(VhdlWriter, ComponentsAreDeclaredOnceAndSized) {
  const Written mul = write("float a, b, c, d, y, z;", "y = a * b; z = c * d;");
  EXPECT_EQ(countOf(mul.vhdl, "component mulfp"), 1u);
  EXPECT_EQ(countOf(mul.vhdl, "component mulfx"), 0u);
  EXPECT_EQ(countOf(mul.vhdl, ": mulfp\n"), 2u);
  // Registers: 4 float inputs and 2 casts to the float outputs (32 bits), 2
  // products and 4 casts from the inputs (44); 2 x 42 for the multipliers;
  // 6 casts x 27, and 165 with the first cast to a float output.
  EXPECT_EQ(mul.size, 6 * 32 + 6 * 44 + 2 * 42 + 6 * 27 + 165);

  const Written casts = write("long a, b, c; float x, y, z;", "x = a; y = b; z = c;");
  EXPECT_EQ(countOf(casts.vhdl, "component castltof"), 1u);
  EXPECT_EQ(countOf(casts.vhdl, ": castltof\n"), 3u);

  // Long operands are multiplied, masked and shifted in fixed point even though the results go to
  // float variables, so no operand takes the ltox cast.
  const Written fixed = write("long a, b, c; float x, y, z;", "x = a * b; y = b & c; z = c << a;");
  EXPECT_EQ(countOf(fixed.vhdl, "component castltox"), 0u);

  // The short a is widened for both expressions that read it: two generic maps under a single
  // declaration, with '0' for a signed source.
  const Written widened = write("short a; long b, c, d, y, z;", "y = a & b; z = a ^ c; c = d;");
  EXPECT_EQ(countOf(widened.vhdl, "component caststol"), 1u);
  EXPECT_EQ(countOf(widened.vhdl, "GENERIC MAP (unsigned=>'0')\n"), 2u);
}

// A long added to a float takes the ltox cast, here once in each of three sums.
TEST(VhdlWriter, ThreeWideningCastsToFloatShareOneDeclaration) {
  const Written ltox =
      write("long a, b, c; float u, v, w, x, y, z;", "x = u + a; y = v + b; z = w + c;");
  EXPECT_EQ(countOf(ltox.vhdl, "component castltox"), 1u);
  EXPECT_EQ(countOf(ltox.vhdl, ": castltox\n"), 3u);
}

TEST(VhdlWriter, ShiftersAndFloatComponentsDeclareWhatTheirInstancesUse) {
  const Written w = write("long a, b, y, z; float p, q, r, s, t, u;",
                          "y = a << b; z = a >> b; r = p << q; s = p >> q; t = p & q; u = p - q;");
  for (const char* component : {"shlfx", "shrfx", "shlfp", "shrfp", "andfp", "alufp"}) {
    EXPECT_EQ(countOf(w.vhdl, std::string("component ") + component + "\n"), 1u) << component;
    EXPECT_EQ(countOf(w.vhdl, std::string(": ") + component + "\n"), 1u) << component;
  }
  // Float inputs enter through ftox and float results leave through xtof, which adds two
  // declarations to the six in the list.
  EXPECT_EQ(countOf(w.vhdl, "end component;"), 6u + 2u /* ftox, xtof */);
  EXPECT_EQ(countOf(w.vhdl, "shift :"), 0u);
}

// The output y merely copies a, so it is read from its own one-stage delay line.
TEST(VhdlWriter, UnusedVariablesAreInputsOnly) {
  const Written w = write("long a, unused, y;", "y = a;");
  EXPECT_EQ(countOf(w.vhdl, "unused : IN"), 1u);
  EXPECT_EQ(countOf(w.vhdl, "unused : OUT"), 0u);
  EXPECT_NE(w.vhdl.find(" y <= delyff(1)(32 DOWNTO 1);\n"), std::string::npos);
}

// An empty graph (an empty source) still makes a design file: the fixed
// texts alone.
TEST(VhdlWriter, AnEmptyGraphWritesTheFixedTexts) {
  Compilation c("");
  c.build();
  Capture file;
  EXPECT_EQ(writeVhdl(c.graph, file.file()), 0);
  // Blank lines printed unconditionally remain; those that close the delay lines, instances and
  // variables are absent because there are none.
  EXPECT_EQ(file.text(),
            "\nLIBRARY ieee;\nLIBRARY work;\nUSE ieee.std_logic_1164.all;\n"
            "USE ieee.std_logic_signed.all;\nUSE ieee.std_logic_arith.all;\n\n"
            "ENTITY vgen IS\nPORT (\n      sysclk : IN STD_LOGIC;\n\n\n     );\nEND vgen;\n\n"
            "ARCHITECTURE gen OF vgen IS\n\n\n\n\nBEGIN\n\n"
            "  paa: PROCESS (sysclk)\n  BEGIN\n\n    if (rising_edge(sysclk)) then\n\n\n"
            "\n    end if;\n\n  END PROCESS; \n\n\nEND gen;\n\n");
}

// Building the graph accepts the assignment, and the refusal comes from writeVhdl. Catching the
// exception allows its exact message, final newline included, to be compared.
TEST(VhdlWriter, FloatPortsCannotBeCastStraightToFixedPoint) {
  Compilation c("f() { float a; long y; y = a; }");
  c.build();
  Capture file;
  try {
    writeVhdl(c.graph, file.file());
    ADD_FAILURE() << "float to fixed cast written";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Error: VHDL 1: direct cast from float to fixed not allowed\n");
  }
}

}  // namespace
}  // namespace vexpr
