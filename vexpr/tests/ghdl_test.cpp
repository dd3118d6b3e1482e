// The generated VHDL checked by GHDL: each program is compiled by vexpr,
// analysed with the shipped components (vexpr/lib/vexpr_components.vhd),
// elaborated and run with a test bench that feeds one new sample per clock
// and compares every output, after the reported maximum latency, with the C
// expression computed here; floats with MPFR, at the components' 33-bit
// significand and rounded to single precision at the ports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <testsupport/mpfr.h>

#include "test_support.h"

namespace vexpr {
namespace {

using testing::runIn;
using testing::RunResult;
using testing::TempDir;
using testing::writeFile;

struct Port {
  // What a port's samples are: any word of its width, a shift amount (0 to
  // width - 1), or a single-precision float of moderate magnitude (sign,
  // exponent -12 to 12, any fraction), so that no expression of the tests
  // leaves the range of its type.
  enum class Draw { Word, ShiftAmount, Single };
  std::string name;
  int width;
  bool isUnsigned = false;
  Draw draw = Draw::Word;
};

using Values = std::map<std::string, int64_t>;

struct DatapathCase {
  const char* title;
  std::string program;
  std::vector<Port> inputs;
  std::vector<Port> outputs;
  // Outputs of one sample from its inputs, as the C program computes them.
  std::function<Values(const Values&)> compute;
  // Samples fed before the random ones: the cases random words seldom hit.
  std::vector<Values> chosen = {};
};

// C's conversions to the narrower signed types keep the low bits.
int64_t toChar(int64_t v) { return static_cast<int8_t>(static_cast<uint8_t>(v)); }
int64_t toShort(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int64_t toLong(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
uint32_t u32(int64_t v) { return static_cast<uint32_t>(v); }

// Floats of the datapath as the shipped components hold them: a
// single-precision word or a long exactly, every operation rounded to a
// 33-bit significand, ties to even, and a float port rounded to single
// precision, ties to even.
using testsupport::Mpfr;
constexpr mpfr_prec_t kSignificand = 33;

Mpfr fromSingle(int64_t bits) {
  const uint32_t word = u32(bits);
  float value;
  std::memcpy(&value, &word, sizeof value);
  Mpfr x(kSignificand);
  mpfr_set_flt(x, value, MPFR_RNDN);
  return x;
}

Mpfr fromLong(int64_t value) {
  Mpfr x(kSignificand);
  mpfr_set_si(x, static_cast<long>(value), MPFR_RNDN);
  return x;
}

Mpfr times(const Mpfr& a, const Mpfr& b) {
  Mpfr r(kSignificand);
  mpfr_mul(r, a, b, MPFR_RNDN);
  return r;
}

Mpfr plus(const Mpfr& a, const Mpfr& b) {
  Mpfr r(kSignificand);
  mpfr_add(r, a, b, MPFR_RNDN);
  return r;
}

Mpfr minus(const Mpfr& a, const Mpfr& b) {
  Mpfr r(kSignificand);
  mpfr_sub(r, a, b, MPFR_RNDN);
  return r;
}

// a * 2**n, n the integer part of b (a float shift of the components).
Mpfr scaled(const Mpfr& a, const Mpfr& b, int direction) {
  Mpfr r(kSignificand);
  mpfr_mul_2si(r, a, direction * mpfr_get_si(b, MPFR_RNDZ), MPFR_RNDN);
  return r;
}

int64_t toSingle(const Mpfr& x) {
  const float value = mpfr_get_flt(x, MPFR_RNDN);
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// Truncated toward zero, as C converts a float to an integer.
int64_t truncated(const Mpfr& x) { return mpfr_get_si(x, MPFR_RNDZ); }

int64_t draw(const Port& port, std::mt19937_64& random) {
  const uint64_t bits = random();
  switch (port.draw) {
    case Port::Draw::ShiftAmount:
      return static_cast<int64_t>(bits % static_cast<uint64_t>(port.width));
    case Port::Draw::Single: {
      const uint64_t exponent = 127 - 12 + (bits >> 40) % 25;
      return static_cast<int64_t>((bits >> 63) << 31 | exponent << 23 | (bits & 0x7FFFFF));
    }
    case Port::Draw::Word:
      break;
  }
  const int64_t raw = static_cast<int64_t>(bits >> (64 - port.width));
  return port.isUnsigned ? raw : (raw ^ (1ll << (port.width - 1))) - (1ll << (port.width - 1));
}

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
  std::vector<Values> in = dc.chosen, out;
  while (in.size() < 48) {
    Values values;
    for (const Port& port : dc.inputs) values[port.name] = draw(port, random);
    in.push_back(values);
  }
  for (const Values& values : in) out.push_back(dc.compute(values));
  writeFile(dir.file("tb.vhd"), testBench(dc, in, out, latency));

  const std::string ghdl = std::string("'") + GHDL_EXECUTABLE + "'";
  for (const std::string& step :
       {" -a -fsynopsys '" + std::string(VEXPR_COMPONENTS) + "' vgen.vhd tb.vhd",
        std::string(" -e -fsynopsys tb"),
        std::string(" -r -fsynopsys tb --ieee-asserts=disable")}) {
    const RunResult run = runIn(dir, ghdl + step);
    ASSERT_EQ(run.status, 0) << dc.title << ": ghdl" << step << "\n" << run.out << run.err;
    if (step.find(" -r ") != std::string::npos) {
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

TEST(GeneratedVhdl, FixedShiftsAndNarrowingCastsMatchC) {
  checkInGhdl(
      {"shifts and casts",
       "f() { long a, b, l, r; unsigned long u, v; short s, t; char c, d; l = a << b; r = a >> b;\n"
       "  v = u >> b; s = a; c = a; d = t; }\n",
       {{"a", 32}, {"b", 32, false, Port::Draw::ShiftAmount}, {"u", 32, true}, {"t", 16}},
       {{"l", 32}, {"r", 32}, {"v", 32}, {"s", 16}, {"c", 8}, {"d", 8}},
       [](const Values& v) {
         const int64_t a = v.at("a"), b = v.at("b");
         return Values{{"l", toLong(u32(a) << b)}, {"r", a >> b},    {"v", u32(v.at("u")) >> b},
                       {"s", toShort(a)},          {"c", toChar(a)}, {"d", toChar(v.at("t"))}};
       }});
}

const Port::Draw kSingle = Port::Draw::Single;

TEST(GeneratedVhdl, FloatMultiplyAddMatchesCInTheWiderFormat) {
  checkInGhdl({"float multiply-add",
               "f() { float a, b, c, y; y = a * b + c; }\n",
               {{"a", 32, false, kSingle}, {"b", 32, false, kSingle}, {"c", 32, false, kSingle}},
               {{"y", 32}},
               [](const Values& v) {
                 return Values{
                     {"y", toSingle(plus(times(fromSingle(v.at("a")), fromSingle(v.at("b"))),
                                         fromSingle(v.at("c"))))}};
               },
               // (1 + 2^-23)(1 + 2^-10) is 1 + 2^-10 + 2^-23 + 2^-33, a tie at
               // 33 bits that rounds down to the even neighbour: less 1, the
               // port shows the bit 2^-32 that rounding away would set. Then
               // subnormal results, 2^-140 exactly and 1.5 * 2^-150 rounded,
               // and a subnormal input passed through.
               {{{"a", 0x3F800001}, {"b", 0x3F802000}, {"c", 0xBF800000}},
                {{"a", 0x1C800000}, {"b", 0x1C800000}, {"c", 0}},
                {{"a", 0x1A400000}, {"b", 0x1A000000}, {"c", 0}},
                {{"a", 0}, {"b", 0x3F800000}, {"c", 3}}}});
}

// Outputs that show the 33 bits of the wider format, not only the bits a
// single-precision port keeps: a sum that a much larger addend rounds, and
// a product scaled up and truncated to an integer.
TEST(GeneratedVhdl, TheWiderFormatRoundsEachOperationToNearestEven) {
  checkInGhdl({"rounding in the wider format",
               "f() { float a, b, c, y; long s, r; y = (a * b + c) - c; r = (a * b) << s; }\n",
               {{"a", 32, false, kSingle},
                {"b", 32, false, kSingle},
                {"c", 32, false, kSingle},
                {"s", 32, false, Port::Draw::ShiftAmount}},
               {{"y", 32}, {"r", 32}},
               [](const Values& v) {
                 const Mpfr product = times(fromSingle(v.at("a")), fromSingle(v.at("b")));
                 const Mpfr c = fromSingle(v.at("c"));
                 return Values{{"y", toSingle(minus(plus(product, c), c))},
                               {"r", toLong(truncated(scaled(product, fromLong(v.at("s")), 1)))}};
               },
               // 2^33 + 1 and 2^33 + 3 are ties at 33 bits: to the even
               // neighbours 2^33 and 2^33 + 4.
               {{{"a", 0x3F800000}, {"b", 0x3F800000}, {"c", 0x50000000}, {"s", 0}},
                {{"a", 0x40400000}, {"b", 0x3F800000}, {"c", 0x50000000}, {"s", 0}}}});
}

TEST(GeneratedVhdl, FloatsMixedWithIntegersMatchC) {
  checkInGhdl(
      {"floats and integers",
       "f() { float x, y, z, w; long n, r; char c; unsigned char e;\n"
       "  z = x * y - n; r = x * y; w = c * x + e; }\n",
       {{"x", 32, false, kSingle}, {"y", 32, false, kSingle}, {"n", 32}, {"c", 8}, {"e", 8, true}},
       {{"z", 32}, {"r", 32}, {"w", 32}},
       [](const Values& v) {
         const Mpfr product = times(fromSingle(v.at("x")), fromSingle(v.at("y")));
         const Mpfr scaledByChar = times(fromLong(v.at("c")), fromSingle(v.at("x")));
         return Values{{"z", toSingle(minus(product, fromLong(v.at("n"))))},
                       {"r", toLong(truncated(product))},
                       {"w", toSingle(plus(scaledByChar, fromLong(v.at("e"))))}};
       }});
}

TEST(GeneratedVhdl, IntegersRoundedToFloatPortsMatchC) {
  checkInGhdl({"integers to floats",
               "f() { long a, b; short s; float y, z; y = a + b; z = s; }\n",
               {{"a", 32}, {"b", 32}, {"s", 16}},
               {{"y", 32}, {"z", 32}},
               [](const Values& v) {
                 return Values{{"y", toSingle(fromLong(toLong(v.at("a") + v.at("b"))))},
                               {"z", toSingle(fromLong(v.at("s")))}};
               }});
}

// Shifting a float (which C does not do) scales it by a power of two: the
// integer part of the shift.
TEST(GeneratedVhdl, FloatShiftsScaleByPowersOfTwo) {
  checkInGhdl({"float shifts",
               "f() { float p, q, l, r; l = p << q; r = p >> q; }\n",
               {{"p", 32, false, kSingle}, {"q", 32, false, kSingle}},
               {{"l", 32}, {"r", 32}},
               [](const Values& v) {
                 const Mpfr p = fromSingle(v.at("p")), q = fromSingle(v.at("q"));
                 return Values{{"l", toSingle(scaled(p, q, 1))}, {"r", toSingle(scaled(p, q, -1))}};
               }});
}

// Every kind of component the writer declares agrees with its instances and
// with the shipped entity: GHDL checks each port and generic association
// against the declaration, and binds each instance to its entity.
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
  // Elaborating binds every instance to the shipped entity of its name.
  const std::string ghdl = std::string("'") + GHDL_EXECUTABLE + "'";
  const RunResult analysed = runIn(dir, ghdl + " -a -fsynopsys '" + VEXPR_COMPONENTS +
                                            "' vgen.vhd && " + ghdl + " -e -fsynopsys vgen");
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
