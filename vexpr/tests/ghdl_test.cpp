// The generated VHDL checked by GHDL: each program is compiled by vexpr,
// analysed, elaborated and run with a test bench that feeds one new sample
// per clock and compares every output, after the reported maximum latency,
// with the C expression computed here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace vexpr {
namespace {

using testing::runIn;
using testing::RunResult;
using testing::TempDir;
using testing::writeFile;

struct Port {
  std::string name;
  int width;
  bool isUnsigned = false;
};

using Values = std::map<std::string, int64_t>;

struct DatapathCase {
  const char* title;
  std::string program;
  std::vector<Port> inputs;
  std::vector<Port> outputs;
  // Outputs of one sample from its inputs, as the C program computes them.
  std::function<Values(const Values&)> compute;
};

// C's conversions to the narrower signed types keep the low bits.
int64_t toChar(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }
int64_t toShort(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int64_t toLong(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
uint32_t u32(int64_t v) { return static_cast<uint32_t>(v); }

// Behavioural models of the library components the programs use. mulfx
// registers twice: with the result register of its node that makes the
// latency of 3 the graph gives a multiplication. Casts between fixed-point
// types are combinational; their register is the cast node's own.
constexpr const char* kComponentModels = R"(
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
entity mulfx is
  generic (unsignedleft : integer := 1; unsignedright : integer := 1; width : positive := 8);
  port (sysclk : in std_logic; reset : in std_logic;
        aa : in std_logic_vector(width downto 1); bb : in std_logic_vector(width downto 1);
        cc : out std_logic_vector(width downto 1));
end mulfx;
architecture behaviour of mulfx is
  signal stage : std_logic_vector(width downto 1);
begin
  process (sysclk)
    variable product : unsigned(2 * width - 1 downto 0);
  begin
    if rising_edge(sysclk) then
      product := unsigned(aa) * unsigned(bb);
      stage <= std_logic_vector(product(width - 1 downto 0));
      cc <= stage;
    end if;
  end process;
end behaviour;

library ieee;
use ieee.std_logic_1164.all;
entity castctol is
  generic (unsigned : std_logic := '0');
  port (aa : in std_logic_vector(8 downto 1); cc : out std_logic_vector(32 downto 1));
end castctol;
architecture behaviour of castctol is
  signal fill : std_logic;
begin
  fill <= '0' when unsigned = '1' else aa(8);
  cc <= (32 downto 9 => fill) & aa;
end behaviour;
)";

std::string hexLiteral(int64_t value, int width) {
  const uint64_t mask = width == 64 ? ~0ull : (1ull << width) - 1;
  char text[32];
  std::snprintf(text, sizeof text, "x\"%0*llX\"", width / 4,
                static_cast<unsigned long long>(static_cast<uint64_t>(value) & mask));
  return text;
}

std::string testBench(const DatapathCase& dc, const std::vector<Values>& in,
                      const std::vector<Values>& out, int latency) {
  std::string vhdl =
      "library ieee;\nuse ieee.std_logic_1164.all;\n\nentity tb is\nend tb;\n\n"
      "architecture sim of tb is\n";
  vhdl += "  constant samples : natural := " + std::to_string(in.size()) + ";\n";
  vhdl += "  constant latency : natural := " + std::to_string(latency) + ";\n";
  for (int width : {8, 16, 32}) {
    vhdl += "  type vec" + std::to_string(width) +
            " is array (natural range <>) of std_logic_vector(" + std::to_string(width) +
            " downto 1);\n";
  }
  auto table = [&](const Port& port, const std::vector<Values>& rows, const char* suffix) {
    std::string text =
        "  constant " + port.name + suffix + " : vec" + std::to_string(port.width) + " := (";
    for (size_t i = 0; i < rows.size(); ++i) {
      text += (i ? ", " : "") + hexLiteral(rows[i].at(port.name), port.width);
    }
    return text + ");\n";
  };
  std::string map = "sysclk => sysclk";
  for (const Port& port : dc.inputs) vhdl += table(port, in, "_in");
  for (const Port& port : dc.outputs) vhdl += table(port, out, "_out");
  vhdl += "  signal sysclk : std_logic := '0';\n";
  for (const std::vector<Port>* ports : {&dc.inputs, &dc.outputs}) {
    for (const Port& port : *ports) {
      vhdl += "  signal " + port.name + " : std_logic_vector(" + std::to_string(port.width) +
              " downto 1);\n";
      map += ", " + port.name + " => " + port.name;
    }
  }
  vhdl += "begin\n  dut: entity work.vgen port map (" + map + ");\n";
  vhdl += "  stimulus: process\n    variable errors : natural := 0;\n  begin\n";
  vhdl += "    for k in 0 to samples + latency - 1 loop\n      if k < samples then\n";
  for (const Port& port : dc.inputs)
    vhdl += "        " + port.name + " <= " + port.name + "_in(k);\n";
  vhdl += "      end if;\n      wait for 5 ns;\n      sysclk <= '1';\n      wait for 5 ns;\n";
  vhdl += "      if k >= latency then\n";
  for (const Port& port : dc.outputs) {
    vhdl += "        if " + port.name + " /= " + port.name + "_out(k - latency) then\n";
    vhdl += "          report \"" + port.name +
            " differs at sample \" & integer'image(k - latency) severity error;\n";
    vhdl += "          errors := errors + 1;\n        end if;\n";
  }
  vhdl += "      end if;\n      sysclk <= '0';\n    end loop;\n";
  vhdl += "    assert errors = 0 report \"outputs differ\" severity failure;\n";
  vhdl += "    report \"datapath matches\" severity note;\n    wait;\n  end process;\nend sim;\n";
  return vhdl;
}

void checkInGhdl(const DatapathCase& dc) {
  TempDir dir;
  writeFile(dir.file("prog.c"), dc.program);
  const RunResult compiled = runIn(dir, std::string("'") + VEXPR_EXECUTABLE + "' prog.c");
  ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(compiled.out, match, std::regex(" Maximum Latency (\\d+)    \n")));
  const int latency = std::stoi(match[1]);

  std::mt19937_64 random(20240611);
  std::vector<Values> in, out;
  for (int sample = 0; sample < 48; ++sample) {
    Values values;
    for (const Port& port : dc.inputs) {
      const int64_t raw = static_cast<int64_t>(random() >> (64 - port.width));
      values[port.name] =
          port.isUnsigned ? raw : (raw ^ (1ll << (port.width - 1))) - (1ll << (port.width - 1));
    }
    in.push_back(values);
    out.push_back(dc.compute(values));
  }
  writeFile(dir.file("models.vhd"), kComponentModels);
  writeFile(dir.file("tb.vhd"), testBench(dc, in, out, latency));

  const std::string ghdl = std::string("'") + GHDL_EXECUTABLE + "'";
  for (const char* step : {" -a -fsynopsys models.vhd vgen.vhd tb.vhd", " -e -fsynopsys tb",
                           " -r -fsynopsys tb --ieee-asserts=disable"}) {
    const RunResult run = runIn(dir, ghdl + step);
    ASSERT_EQ(run.status, 0) << dc.title << ": ghdl" << step << "\n" << run.out << run.err;
    if (std::string(step).find(" -r ") != std::string::npos) {
      EXPECT_NE((run.out + run.err).find("datapath matches"), std::string::npos)
          << run.out << run.err;
    }
  }
}

TEST(GeneratedVhdl, MultiplyAddMatchesC) {
  checkInGhdl({"y = a * b + c",
               "void f()\n{\n  long a, b, c, y;\n  y = a * b + c;\n}\n",
               {{"a", 32}, {"b", 32}, {"c", 32}},
               {{"y", 32}},
               [](const Values& v) {
                 return Values{{"y", toLong(u32(v.at("a")) * u32(v.at("b")) + u32(v.at("c")))}};
               }});
}

TEST(GeneratedVhdl, ShortBitwiseAndSubtractionMatchC) {
  checkInGhdl({"short bitwise",
               "short a, b, c, d, y, z;\nf() { y = (a - b) & (c ^ d); z = a | c; }\n",
               {{"a", 16}, {"b", 16}, {"c", 16}, {"d", 16}},
               {{"y", 16}, {"z", 16}},
               [](const Values& v) {
                 return Values{{"y", toShort((v.at("a") - v.at("b")) & (v.at("c") ^ v.at("d")))},
                               {"z", toShort(v.at("a") | v.at("c"))}};
               }});
}

TEST(GeneratedVhdl, VariablesCopiesAndDelaysMatchC) {
  checkInGhdl(
      {"char chain",
       "void f()\n{\n  char a, b, c, t, u, y, z;\n  t = a + b;\n  u = t - c;\n  y = u ^ a;\n"
       "  z = c;\n}\n",
       {{"a", 8}, {"b", 8}, {"c", 8}},
       {{"y", 8}, {"z", 8}},
       [](const Values& v) {
         const int64_t t = toChar(v.at("a") + v.at("b"));
         const int64_t u = toChar(t - v.at("c"));
         return Values{{"y", toChar(u ^ v.at("a"))}, {"z", v.at("c")}};
       }});
}

TEST(GeneratedVhdl, TenChainedAdditionsAndSubtractionsMatchC) {
  checkInGhdl({"long chain",
               "f() { long a, b, c, d, y; y = a + b - c + d - a + b + c - d + a - b + c; }\n",
               {{"a", 32}, {"b", 32}, {"c", 32}, {"d", 32}},
               {{"y", 32}},
               [](const Values& v) {
                 const uint32_t a = u32(v.at("a")), b = u32(v.at("b")), c = u32(v.at("c")),
                                d = u32(v.at("d"));
                 return Values{{"y", toLong(a + b - c + d - a + b + c - d + a - b + c)}};
               }});
}

TEST(GeneratedVhdl, SharedProductsAndUnequalPathsMatchC) {
  checkInGhdl({"products",
               "f() { long a, b, c, d, p, y, z; p = a * b; y = p * c + d; z = p - d; }\n",
               {{"a", 32}, {"b", 32}, {"c", 32}, {"d", 32}},
               {{"y", 32}, {"z", 32}},
               [](const Values& v) {
                 const uint32_t p = u32(v.at("a")) * u32(v.at("b"));
                 return Values{{"y", toLong(p * u32(v.at("c")) + u32(v.at("d")))},
                               {"z", toLong(p - u32(v.at("d")))}};
               }});
}

TEST(GeneratedVhdl, WideningCastsMatchC) {
  checkInGhdl({"casts",
               "f() { char a; unsigned char e; long b, w, x, y; y = a + b; x = e & w; }\n",
               {{"a", 8}, {"e", 8, true}, {"b", 32}, {"w", 32}},
               {{"x", 32}, {"y", 32}},
               [](const Values& v) {
                 return Values{{"y", toLong(v.at("a") + v.at("b"))},
                               {"x", toLong(static_cast<uint8_t>(v.at("e")) & v.at("w"))}};
               }});
}

// Every kind of component the writer declares agrees with its instances:
// GHDL checks each port and generic association against the declaration.
TEST(GeneratedVhdl, ComponentDeclarationsMatchTheirInstances) {
  TempDir dir;
  writeFile(dir.file("prog.c"),
            "f() {\n"
            "  long a, b, sl, sr, m; float p, q, fl, fr, fa, fx, fo, fm, fs, fd;\n"
            "  char c; unsigned short s; long w, x; float y, z;\n"
            "  sl = a << b; sr = a >> b; m = a * b;\n"
            "  fl = p << q; fr = p >> q; fa = p & q; fx = p ^ q; fo = p | q;\n"
            "  fm = p * q; fs = p + q; fd = p - q;\n"
            "  w = c + s; x = s & a; y = c * p; z = a + p;\n"
            "}\n");
  const RunResult compiled = runIn(dir, std::string("'") + VEXPR_EXECUTABLE + "' prog.c");
  ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;
  const RunResult analysed =
      runIn(dir, std::string("'") + GHDL_EXECUTABLE + "' -a -fsynopsys vgen.vhd");
  EXPECT_EQ(analysed.status, 0) << analysed.out << analysed.err;
  const std::string vhdl = testing::readFile(dir.file("vgen.vhd"));
  for (const char* component :
       {"shlfx", "shrfx", "mulfx", "shlfp", "shrfp", "andfp", "xorfp", "orfp", "mulfp", "alufp",
        "castftox", "castxtof", "castctos", "caststol", "castltox", "castctox"}) {
    EXPECT_NE(vhdl.find(std::string("component ") + component + "\n"), std::string::npos)
        << component;
  }
}

// The example shipped with the project stays a working datapath.
TEST(GeneratedVhdl, BundledFirExampleMatchesC) {
  std::vector<Port> inputs;
  for (const char* name : {"x0", "x1", "x2", "x3", "h0", "h1", "h2", "h3"})
    inputs.push_back({name, 16});
  checkInGhdl({"fir4 example",
               testing::readFile(VEXPR_EXAMPLE_DIR "/fir4.c"),
               inputs,
               {{"y", 16}},
               [](const Values& v) {
                 int64_t sum = 0;
                 for (const char* tap : {"0", "1", "2", "3"}) {
                   sum += v.at(std::string("h") + tap) * v.at(std::string("x") + tap);
                 }
                 return Values{{"y", toShort(sum)}};
               }});
}

}  // namespace
}  // namespace vexpr
