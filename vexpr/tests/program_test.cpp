// The vexpr program run as a user runs it: console texts, exit statuses and
// "vgen.vhd" in the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <testsupport/filesize.h>
#include <testsupport/interrupt.h>
#include <testsupport/process.h>

#include "test_support.h"

namespace vexpr {
namespace {

using testing::readFile;
using testing::RunResult;
using testing::TempDir;
using testing::writeFile;

// The single quotes keep a path with blanks as one word when a shell reads the command line. Tests
// that pass their command as a list of words use VEXPR_EXECUTABLE bare, since quotes there would
// become part of the name.
const std::string kVexpr = std::string("'") + VEXPR_EXECUTABLE + "'";

const char* const kReport =
    "**************************\n* REPORT                 *\n**************************\n\n";

// Any stat failure counts as absent. stat follows links, so a link whose target is gone reads as
// absent too, while a folder of that name counts as present.
bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Each call overwrites prog.c but leaves the rest of the folder alone. Tests rely on this: a
// second compile in the same TempDir meets the vgen.vhd of the first.
RunResult compile(const TempDir& dir, const std::string& source) {
  writeFile(dir.file("prog.c"), source);
  return testing::runIn(dir, kVexpr + " prog.c");
}

// The size check must come first: the subtraction is unsigned, so a text shorter than the ending
// would wrap to a huge position and compare would throw out_of_range.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compared whole and byte for byte, so a change to the help text must be made here too. The same
// text is expected on standard output when help is asked for and on standard error when the
// command line is wrong.
const char* const kUsage =
    "\nUsage:\n\t vexpr <program> \n\n"
    "Options:\n"
    "\t --trace    print the parser's reductions, the syntax tree, the symbol table\n"
    "\t            and the graph as they are built\n"
    "\t --help, -h print this text\n\n";

// The one product in it accounts for the mul0 instance looked for in the design. The latency and
// size in CompilesAndReports also belong to this very expression, so editing it means updating
// those numbers.
const char* const kGood = "void f()\n{\n  long a, b, c, y;\n  y = a * b + c;\n}\n";

// The cases fix which complaint wins. Help beats everything, even a missing file or a second
// program, and ends with 0. An unknown option is told before prog.c is looked for, as that file
// does not exist here either. A lone --trace names no program and gets the plain usage with status
// 1.
TEST(Program, TheCommandLine) {
  const struct {
    std::string arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {"", 1, "", kUsage},
      {" --help", 0, kUsage, ""},
      {" -h", 0, kUsage, ""},
      {" --help missing.c", 0, kUsage, ""},
      {" --trace", 1, "", kUsage},
      {" --verbose prog.c", 1, "",
       std::string("Unknown option --verbose: the options are --trace, --help and -h\n") + kUsage},
      {" missing.c", 1, "", "Can't open source program file missing.c\n"},
      // Options after the program, and the help among other words.
      {" missing.c --trace", 1, "", "Can't open source program file missing.c\n"},
      {" missing.c -h", 0, kUsage, ""},
      {" a.c b.c --help", 0, kUsage, ""},
      {" a.c b.c", 1, "", std::string("One program at a time: b.c follows a.c\n") + kUsage},
  };
  // A new folder for each case makes the last check mean something: a vgen.vhd found there can
  // only come from this case's run.
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = testing::runIn(dir, kVexpr + c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_EQ(r.out, c.out) << c.arguments;
    EXPECT_EQ(r.err, c.err) << c.arguments;
    EXPECT_FALSE(exists(dir.file("vgen.vhd"))) << c.arguments;
  }
}

// By default the console shows the report and nothing else; --trace puts
// the stages' traces before it.
TEST(Program, CompilesAndReports) {
  TempDir dir;
  // The whole of standard output for a quiet run, blanks before the line breaks included. The
  // traced run must end with this same text right after the graph's last line, which shows that
  // tracing adds to the report and does not change it.
  const std::string report =
      std::string(kReport) +
      " Maximum Latency 4    \n Size Estimate 160 ZLUTs \n\n\n"
      "\n\n\n<====    No syntax error was found by the parser    ====>\n\n\n";
  const RunResult quiet = compile(dir, kGood);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, report);
  EXPECT_NE(readFile(dir.file("vgen.vhd")).find("  mul0: mulfx\n"), std::string::npos);

  // Uses the prog.c that the quiet run left in the folder, so both runs compile the same source.
  const RunResult traced = testing::runIn(dir, kVexpr + " --trace prog.c");
  EXPECT_EQ(traced.status, 0);
  EXPECT_EQ(traced.err, "");
  EXPECT_TRUE(endsWith(traced.out, std::string("End of Graph Linked List\n") + report))
      << traced.out;
  EXPECT_NE(traced.out.find("Start of Table\n"), std::string::npos);
}

// For empty input the parser returns 0 and yet counts one error, as the parser tests show, so the
// status 1 expected here has to follow the error count. The table, balance and graph traces must
// still appear, each with nothing in it, and the report must give zeros.
TEST(Program, EmptyFileRunsEveryStage) {
  TempDir dir;
  writeFile(dir.file("prog.c"), "");
  const RunResult r = testing::runIn(dir, kVexpr + " --trace prog.c");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("translation_unit:error\n"
                               "Start of Table\nEnd of Table\nBalance Iterations 1 balances 0\n"
                               "Start of Graph Linked List\nEnd of Graph Linked List\n") +
                       kReport + " Maximum Latency 0    \n Size Estimate 0 ZLUTs \n\n\n");
  // Three parts in order: the syntax error with its explanation, the summary in the singular for
  // one error, and the line on which the input ended. The summary goes to standard error here,
  // while a run without errors prints its own on standard output.
  EXPECT_EQ(r.err, std::string("line 1 error syntax error at \nline 1, column 1: ") +
                       testing::kNothingToCompile +
                       "\n\n<====    1 error found by the parser    ====>\n\n\nlinenumber 1\n");
  EXPECT_FALSE(exists(dir.file("vgen.vhd")));
}

// A run with syntax errors runs every stage and reports, on standard error
// with the lines they are on, but leaves the design file of the last good
// run as it was.
TEST(Program, SyntaxErrorsKeepTheEarlierDesign) {
  TempDir dir;
  ASSERT_EQ(compile(dir, kGood).status, 0);
  const std::string good = readFile(dir.file("vgen.vhd"));

  const RunResult one = compile(dir, "void f()\n{\n  long a, b, y;\n  a = b +* ;\n}\n");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err,
            "line 4 error syntax error at ;\n"
            "\n\n<====    1 error found by the parser    ====>\n\n\nlinenumber 5\n");
  // The blank after "line" matters: it matches the beginning of an error message. This keeps the
  // errors from being repeated on standard output.
  EXPECT_EQ(one.out.find("line "), std::string::npos) << one.out;
  EXPECT_NE(one.out.find(kReport), std::string::npos) << one.out;
  EXPECT_EQ(readFile(dir.file("vgen.vhd")), good);

  const RunResult recovered =
      compile(dir, "void f()\n{\n  long a, b, y;\n  y = a & b;\n  b = ;\n}\n\n");
  EXPECT_EQ(recovered.status, 1);
  EXPECT_NE(recovered.err.find("line 5 error syntax error at ;\n"), std::string::npos);
  EXPECT_NE(recovered.out.find(" Maximum Latency 1    \n"), std::string::npos);
  EXPECT_TRUE(endsWith(recovered.err, "linenumber 7\n")) << recovered.err;
  EXPECT_EQ(readFile(dir.file("vgen.vhd")), good);

  // Two errors switch the summary to the plural. The final comparison again uses the design from
  // the first run, which by now has outlived three failed ones.
  const RunResult two = compile(dir, "f() { long a; a = ; a = ; }");
  EXPECT_EQ(two.status, 1);
  EXPECT_TRUE(
      endsWith(two.err, "\n\n<====    2 errors found by the parser    ====>\n\n\nlinenumber 1\n"))
      << two.err;
  EXPECT_EQ(readFile(dir.file("vgen.vhd")), good);
}

// What the stages cannot take as written is told on standard error, each on
// a line of its own.
TEST(Program, WhatIsNotTakenAsWrittenIsTold) {
  TempDir dir;
  // A repeated qualifier is only a notice: it is the whole of standard error, and the run still
  // succeeds with status 0. The unsupported assignment below is told twice, once in general and
  // once with its place, and fails the run. Column 20 there is the plus of +=, two columns after
  // the y at 18.
  const RunResult twice = compile(dir, "f() { const const long a; long y; y = a; }");
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "type qualifier already exists\n");
  const RunResult compound = compile(dir, "f() { long a, y; y += a; }");
  EXPECT_EQ(compound.status, 1);
  EXPECT_EQ(compound.err,
            "Only '=' Assignment operators supported\nError: Graph 4: line 1, column 20: the "
            "expression for y holds the assignment operator +=; an expression takes declared "
            "variables and the operators * + - << >> & ^ |\n");
}

// Entry k of cases belongs to entry k of endings, so the two lists must grow together. The inputs
// fail at different stages: 600 letters overflow the scanner's buffer, 40 exceed the 31 a name may
// have, and 300 parentheses exceed the parser's stack of 200 entries. The others break rules on
// declarations, types and dependency cycles.
TEST(Program, FatalConditionsEndWithTheirMessage) {
  const std::string cases[] = {
      std::string(600, 'a') + " b;",
      "long " + std::string(40, 'a') + ";",
      "f() { long a, y; y = b; }",
      "f() { unsigned a; long y; y = a; }",
      "f() { float a; long y; y = a; }",
      "f() { long a, y; y = y + a; }",
      "f() { y = " + std::string(300, '(') + "a" + std::string(300, ')') + "; }",
      "void f() { int a, b; a = b; }",
  };
  const std::string endings[] = {
      "L0029: PCLEX input buffer overflowed\n",
      "Error: name " + std::string(40, 'a') + " is longer than 31 characters\n",
      "Error: Graph 1: b node not declared: line 1, column 22: a statement assigns and reads "
      "declared variables only\n",
      "Error: Graph2 : No Type for Node a: line 1, column 16: the declaration gives only unsigned; "
      "a variable is char, short, long or float, optionally unsigned\n",
      "Error: VHDL 1: direct cast from float to fixed not allowed\n",
      "Error: Graph 10: line 1, column 18: dependency cycle through y; a variable's value cannot "
      "depend on itself, directly or through other statements\n",
      "line 1 error pcyacc internal stack overflow at (\n",
      "Error: line 1, column 12: the declaration holds the type int; a variable is char, short, "
      "long or float, optionally unsigned\n",
  };
  // The design is planted before the run, so that even a partly written replacement would show.
  // The message is searched for rather than compared whole, because other text may surround it:
  // the stack overflow, for one, is followed by a line that explains it.
  for (size_t k = 0; k < std::size(cases); ++k) {
    TempDir dir;
    writeFile(dir.file("vgen.vhd"), "the earlier design\n");
    const RunResult r = compile(dir, cases[k]);
    EXPECT_EQ(r.status, 1) << endings[k];
    EXPECT_NE(r.err.find(endings[k]), std::string::npos) << endings[k] << "\n"
                                                         << r.err.substr(0, 2000);
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << endings[k];
    EXPECT_EQ(readFile(dir.file("vgen.vhd")), "the earlier design\n") << endings[k];
  }
  // A folder opens but cannot be read: it is no program.
  TempDir dir;
  // On Linux a folder can be opened for reading and fails only at the first read, so a check of
  // the open alone would take it for a program.
  mkdir(dir.file("src").c_str(), 0700);
  const RunResult r = testing::runIn(dir, kVexpr + " src");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Can't open source program file src: Is a directory\n");
}

// A design file that cannot be written is an error, before the report: a
// folder in its place, or a link to a full device.
TEST(Program, FailingToWriteTheDesignFileIsAnError) {
  // Each block function puts its obstacle in the folder before the run, and reason is the system's
  // own text for the failure. The folder cannot be opened for writing, whereas /dev/full can be
  // opened and refuses the data, so both kinds of failure are covered.
  const struct {
    const char* what;
    std::function<void(const TempDir&)> block;
    const char* reason;
  } cases[] = {
      {"a folder", [](const TempDir& dir) { mkdir(dir.file("vgen.vhd").c_str(), 0700); },
       "Is a directory"},
      {"a full device",
       [](const TempDir& dir) { symlink("/dev/full", dir.file("vgen.vhd").c_str()); },
       "No space left on device"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.block(dir);
    const RunResult r = compile(dir, "f() { long a, y; y = a; }");
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, std::string("Can't write output file vgen.vhd: ") + c.reason + "\n") << c.what;
    EXPECT_EQ(r.out.find("REPORT"), std::string::npos) << c.what;
  }
}

// The parse-table generator of the build: its usage on request, a command
// line it cannot take is the usage error, and a file it cannot write whole
// is an error.
TEST(Program, TheTableGeneratorsCommandLine) {
  // Status 2 stands for a command line the generator cannot take and 1 for a file it cannot write,
  // where vexpr itself uses 1 for both.
  const std::string tablegen = std::string("'") + VEXPR_TABLEGEN + "'";
  const struct {
    std::string arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {" --help", 0, "usage: vexpr_tablegen <output.cpp>\n", ""},
      {" -h", 0, "usage: vexpr_tablegen <output.cpp>\n", ""},
      {" out.cpp --help", 0, "usage: vexpr_tablegen <output.cpp>\n", ""},
      {"", 2, "",
       "vexpr_tablegen: the output file is missing\nusage: vexpr_tablegen <output.cpp>\n"},
      {" out.cpp more.cpp", 2, "",
       "vexpr_tablegen: one output file at a time: 'more.cpp' follows 'out.cpp'\n"
       "usage: vexpr_tablegen <output.cpp>\n"},
      {" /dev/full", 1, "", "vexpr_tablegen: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const RunResult r = testing::runIn(dir, tablegen + c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments;
    EXPECT_EQ(r.out, c.out) << c.arguments;
    EXPECT_EQ(r.err, c.err) << c.arguments;
    // Guards against an option being taken for the name of the output file.
    EXPECT_FALSE(exists(dir.file("--help"))) << c.arguments;
  }
}

// What failed and interrupted runs leave: the design file of the last good
// run, or the tables a build made before, byte for byte, and no new file
// beside them; and standard output that cannot be written fails the run.
TEST(Program, FailedAndInterruptedRunsKeepTheLastOutput) {
  // Longer than kGood because the disk-full case needs a design that exceeds the limit of 1024
  // bytes set below. If the design shrank under that limit, the run would succeed and the case
  // would fail.
  const std::string bigger =
      "void f()\n{\n  long a, b, c, d, e, y, z;\n  y = a * b + c * d - e;\n"
      "  z = (a + b) * (c - d) + e * y;\n}\n";
  const struct {
    const char* what;
    std::vector<std::string> command;
    const char* output;
    int signal;  // 0: a file-size limit below the new file's size
  } cases[] = {
      {"vexpr interrupted", {VEXPR_EXECUTABLE, "prog.c"}, "vgen.vhd", SIGINT},
      {"vexpr hung up", {VEXPR_EXECUTABLE, "prog.c"}, "vgen.vhd", SIGHUP},
      {"vexpr crashing", {VEXPR_EXECUTABLE, "prog.c"}, "vgen.vhd", SIGSEGV},
      {"vexpr on a full disk", {VEXPR_EXECUTABLE, "prog.c"}, "vgen.vhd", 0},
      {"tables interrupted", {VEXPR_TABLEGEN, "tables.cpp"}, "tables.cpp", SIGTERM},
      {"tables aborting", {VEXPR_TABLEGEN, "tables.cpp"}, "tables.cpp", SIGABRT},
      {"tables on a full disk", {VEXPR_TABLEGEN, "tables.cpp"}, "tables.cpp", 0},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeFile(dir.file("prog.c"), bigger);
    writeFile(dir.file(c.output), "the earlier output\n");
    int status = 0;
    if (c.signal) {
      // wait() yields a raw wait status, read here with the W macros. WIFSIGNALED demands that the
      // process died of the very signal, so a program that caught it, tidied up and then exited
      // with a status of its own would fail this check.
      testsupport::StartedProgram run(c.command, dir.path(), dir.file(".out"), dir.file(".err"),
                                      {c.output, c.signal});
      status = run.wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.what << ": " << status;
    } else {
      // The limit object lasts only to the end of this block, so the checks after it run without
      // it. Unlike wait(), runProgram gives the plain exit status: 1 is compared directly.
      const testsupport::FileSizeLimit limit(1024);
      status = testsupport::runProgram(c.command, dir.file(".out"), dir.path());
      EXPECT_EQ(status, 1) << c.what;
    }
    EXPECT_EQ(readFile(dir.file(c.output)), "the earlier output\n") << c.what;
    // Besides the run's own console files.
    std::vector<std::string> names;
    // The iterator also returns names that begin with a dot, so a leftover hidden file shows up in
    // the list. Only the two console files are left out.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename() != ".out" && entry.path().filename() != ".err")
        names.push_back(entry.path().filename().string());
    // The order of a folder's entries is unspecified, so both lists are sorted before they are
    // compared. For vexpr the expected list starts as vgen.vhd, prog.c and becomes prog.c,
    // vgen.vhd.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {c.output, "prog.c"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected) << c.what;
  }
  TempDir dir;
  writeFile(dir.file("prog.c"), kGood);
  for (const std::string& command :
       {kVexpr + " prog.c", kVexpr + " --help", std::string("'") + VEXPR_TABLEGEN + "' --help"}) {
    const std::string tool =
        command.find("tablegen") != std::string::npos ? "vexpr_tablegen" : "vexpr";
    // The braces make the command a group, so its own redirection to /dev/full stays in force
    // whatever redirection follows the closing brace. Even --help must fail with 1 when its text
    // cannot be written.
    const RunResult r = testing::runIn(dir, "{ " + command + " >/dev/full; }");
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, tool + ": cannot write the standard output: No space left on device\n")
        << command;
  }
}

// A report that cannot be printed (a full device, a closed pipe) fails the
// run with the write's own reason, and the earlier design stays: the
// report goes out before the design moves in.
TEST(Program, AFailedReportKeepsTheEarlierDesign) {
  for (const bool pipe : {false, true}) {
    TempDir dir;
    writeFile(dir.file("prog.c"), kGood);
    writeFile(dir.file("vgen.vhd"), "the earlier design\n");
    int status = 0;
    if (pipe) {
      // Set up before the program starts and kept until wait() has returned, so that the output
      // stays closed for the whole run.
      const testsupport::ClosedPipeOutput closed;
      testsupport::StartedProgram run({VEXPR_EXECUTABLE, "prog.c"}, dir.path(), "",
                                      dir.file(".err"));
      status = run.wait();
    } else {
      testsupport::StartedProgram run({VEXPR_EXECUTABLE, "prog.c"}, dir.path(), "/dev/full",
                                      dir.file(".err"));
      status = run.wait();
    }
    // Writing to a closed pipe kills a process through SIGPIPE by default. WIFEXITED therefore
    // requires the program to see the failed write itself, report "Broken pipe" and exit with 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << pipe << ": " << status;
    EXPECT_EQ(readFile(dir.file(".err")), std::string("vexpr: cannot write the standard output: ") +
                                              (pipe ? "Broken pipe" : "No space left on device") +
                                              "\n");
    EXPECT_EQ(readFile(dir.file("vgen.vhd")), "the earlier design\n") << pipe;
    EXPECT_FALSE(testsupport::holdsEntry(dir.path(), ".vgen.vhd.")) << pipe;
  }
}

// Whatever the input, the program ends by itself with status 0 or 1.
TEST(Program, MalformedInputNeverCrashesOrHangs) {
  const std::string valid =
      "#include <x.h>\nlong g = 3 * 4;\nvoid f(long p)\n{\n  char a, b; short s; long y, z;\n"
      "  float q, r;\n  /* comment */\n  y = (a + b) * s - (y << 2);\n  z = a ^ b | s & y;\n"
      "  r = q * q;\n  if (a) z = 'c'; else y = \"s\";\n}\n";
  // The explicit length of 24 keeps the final NUL byte, which a plain C string would drop. The set
  // favours characters that open or close literals, comments, directives and longer operators.
  const std::string kPunctuation("(){};=*+-<>&|^'\"/\n#\\0xL\0", 24);
  // The fixed seed makes a build try the same 150 inputs on every run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  TempDir dir;
  for (int round = 0; round < 150; ++round) {
    std::string source;
    // Rounds 0, 3, 6 and so on, 50 in all, are pure random bytes, from none to 1999 of them. The
    // other 100 damage the valid program with one to eight edits, which gets them further into the
    // compiler than noise would.
    if (round % 3 == 0) {
      const size_t length = random() % 2000;
      for (size_t i = 0; i < length; ++i) source.push_back(static_cast<char>(random() & 0xFF));
    } else {
      source = valid;
      for (int edits = 1 + random() % 8; edits > 0; --edits) {
        // Needs a text that is not empty, since a modulo by zero is undefined. The check at the
        // end of the loop body keeps this true by putting "x" in place of a text erased
        // completely.
        const size_t at = random() % source.size();
        switch (random() % 3) {
          case 0:
            source.erase(at, 1 + random() % 5);
            break;
          case 1:
            source.insert(at, 1, kPunctuation[random() % kPunctuation.size()]);
            break;
          default:
            // Copies up to 39 characters from elsewhere in the text, which yields doubled braces,
            // split comments and repeated declarations. substr makes its own copy first, so source
            // and target may overlap, and it stops at the end of the text.
            source.insert(at, source.substr(random() % source.size(), random() % 40));
            break;
        }
        if (source.empty()) source = "x";
      }
    }
    writeFile(dir.file("prog.c"), source);
    // timeout ends a run that hangs after 20 seconds and then returns 124, and a crash gives
    // neither 0 nor 1 either, so the single check below covers both. ASSERT stops at the first bad
    // round and prints its source.
    const RunResult r = testing::runIn(dir, "timeout 20 " + kVexpr + " prog.c");
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status << " for:\n" << source;
  }
}

}  // namespace
}  // namespace vexpr
