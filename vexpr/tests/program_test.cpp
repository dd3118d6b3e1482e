// The vexpr program run as a user runs it: console texts, exit statuses and
// "vgen.vhd" in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "test_support.h"

namespace vexpr {
namespace {

using testing::readFile;
using testing::RunResult;
using testing::TempDir;
using testing::writeFile;

const std::string kVexpr = std::string("'") + VEXPR_EXECUTABLE + "'";

const char* const kReport =
    "**************************\n* REPORT                 *\n**************************\n\n";

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

RunResult compile(const TempDir& dir, const std::string& source) {
  writeFile(dir.file("prog.c"), source);
  return testing::runIn(dir, kVexpr + " prog.c");
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Program, WithoutArgumentPrintsUsage) {
  TempDir dir;
  const RunResult r = testing::runIn(dir, kVexpr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\nUsage:\n\t vexpr <program> \n\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(exists(dir.file("vgen.vhd")));
}

TEST(Program, UnreadableSourceIsReported) {
  TempDir dir;
  const RunResult r = testing::runIn(dir, kVexpr + " missing.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Can't open source program file missing.c\n");
  EXPECT_FALSE(exists(dir.file("vgen.vhd")));
}

TEST(Program, CompilesAndReports) {
  TempDir dir;
  const RunResult r = compile(dir, "void f()\n{\n  long a, b, c, y;\n  y = a * b + c;\n}\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(
      endsWith(r.out, std::string("End of Graph Linked List\n") + kReport +
                          " Maximum Latency 4    \n Size Estimate 160 ZLUTs \n\n\n"
                          "\n\n\n<====    No syntax error was found by the parser    ====>\n\n\n"))
      << r.out;
  EXPECT_NE(readFile(dir.file("vgen.vhd")).find("  mul0: mulfx\n"), std::string::npos);
}

TEST(Program, EmptyFileRunsEveryStage) {
  TempDir dir;
  const RunResult r = compile(dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("line 1 error syntax error at \ntranslation_unit:error\n"
                               "Start of Table\nEnd of Table\nBalance Iterations 1 balances 0\n"
                               "Start of Graph Linked List\nEnd of Graph Linked List\n") +
                       kReport +
                       " Maximum Latency 0    \n Size Estimate 0 ZLUTs \n\n\nlinenumber 1\n");
  EXPECT_EQ(r.err, "\n\n<====    1 error found by the parser    ====>\n\n\n");
  EXPECT_EQ(readFile(dir.file("vgen.vhd")),
            "\nLIBRARY ieee;\nLIBRARY work;\nUSE ieee.std_logic_1164.all;\n"
            "USE ieee.std_logic_signed.all;\nUSE ieee.std_logic_arith.all;\n\n"
            "ENTITY vgen IS\nPORT (\n      sysclk : IN STD_LOGIC;\n\n\n     );\nEND vgen;\n\n"
            "ARCHITECTURE gen OF vgen IS\n\n\n\n\nBEGIN\n\n"
            "  paa: PROCESS (sysclk)\n  BEGIN\n\n    if (rising_edge(sysclk)) then\n\n\n"
            "\n    end if;\n\n  END PROCESS; \n\n\nEND gen;\n\n");
}

TEST(Program, RecoveredSyntaxErrorsStillProduceTheDatapath) {
  TempDir dir;
  const RunResult one = compile(dir, "void f()\n{\n  long a, b, y;\n  y = a & b;\n  b = ;\n}\n\n");
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.out.find("line 5 error syntax error at ;\n"), std::string::npos);
  EXPECT_NE(one.out.find(" Maximum Latency 1    \n"), std::string::npos);
  EXPECT_TRUE(endsWith(one.out, "linenumber 8\n")) << one.out;
  EXPECT_EQ(one.err, "\n\n<====    1 error found by the parser    ====>\n\n\n");
  EXPECT_NE(readFile(dir.file("vgen.vhd")).find("synth001ff <= bff AND aff;"), std::string::npos);

  const RunResult two = compile(dir, "f() { long a; a = ; a = ; }");
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err, "\n\n<====    2 errors found by the parser    ====>\n\n\n");
}

struct FatalCase {
  std::string source;
  std::string stream;  // "out" or "err"
  std::string ending;
};

TEST(Program, FatalConditionsEndWithTheirMessage) {
  const FatalCase cases[] = {
      {std::string(600, 'a') + " b;", "err", "L0029: PCLEX input buffer overflowed\n"},
      {"long " + std::string(40, 'a') + ";", "out",
       "Error: name " + std::string(40, 'a') + " is longer than 31 characters\n"},
      {"f() { long a, y; y = b; }", "out", "Error: Graph 1: b node not declared"},
      {"f() { unsigned a; long y; y = a; }", "out", "Error: Graph2 : No Type for Node"},
      {"f() { float a; long y; y = a; }", "out",
       "Error: VHDL 1: direct cast from float to fixed not allowed\n"},
      {"f() { long a, y; y = y + a; }", "out", "Error: Graph 10: dependency cycle through y\n"},
      {"f() { y = " + std::string(300, '(') + "a" + std::string(300, ')') + "; }", "out",
       "line 1 error pcyacc internal stack overflow at (\n"},
  };
  for (const FatalCase& fc : cases) {
    TempDir dir;
    const RunResult r = compile(dir, fc.source);
    EXPECT_EQ(r.status, 1) << fc.ending;
    const std::string& text = fc.stream == "out" ? r.out : r.err;
    EXPECT_NE(text.find(fc.ending), std::string::npos) << fc.ending << "\n" << text.substr(0, 2000);
  }
  // Reading the source fails when it is a directory.
  TempDir dir;
  mkdir(dir.file("src").c_str(), 0700);
  const RunResult r = testing::runIn(dir, kVexpr + " src");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "L0048: fread() in PCLEX scanner failed\n");
}

TEST(Program, FailingToWriteTheDesignFileIsAnError) {
  TempDir dir;
  mkdir(dir.file("vgen.vhd").c_str(), 0700);
  const RunResult r = compile(dir, "f() { long a, y; y = a; }");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Can't write output file vgen.vhd: Is a directory\n");
  EXPECT_EQ(r.out.find("REPORT"), std::string::npos);
}

// Whatever the input, the program ends by itself with status 0 or 1.
TEST(Program, MalformedInputNeverCrashesOrHangs) {
  const std::string valid =
      "#include <x.h>\nlong g = 3 * 4;\nvoid f(long p)\n{\n  char a, b; short s; long y, z;\n"
      "  float q, r;\n  /* comment */\n  y = (a + b) * s - (y << 2);\n  z = a ^ b | s & y;\n"
      "  r = q * q;\n  if (a) z = 'c'; else y = \"s\";\n}\n";
  const std::string kPunctuation("(){};=*+-<>&|^'\"/\n#\\0xL\0", 24);
  std::mt19937 random(7);
  TempDir dir;
  for (int round = 0; round < 150; ++round) {
    std::string source;
    if (round % 3 == 0) {
      const size_t length = random() % 2000;
      for (size_t i = 0; i < length; ++i) source.push_back(static_cast<char>(random() & 0xFF));
    } else {
      source = valid;
      for (int edits = 1 + random() % 8; edits > 0; --edits) {
        const size_t at = random() % source.size();
        switch (random() % 3) {
          case 0:
            source.erase(at, 1 + random() % 5);
            break;
          case 1:
            source.insert(at, 1, kPunctuation[random() % kPunctuation.size()]);
            break;
          default:
            source.insert(at, source.substr(random() % source.size(), random() % 40));
            break;
        }
        if (source.empty()) source = "x";
      }
    }
    writeFile(dir.file("prog.c"), source);
    const RunResult r = testing::runIn(dir, "timeout 20 " + kVexpr + " prog.c");
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << " for:\n" << source;
  }
}

}  // namespace
}  // namespace vexpr
