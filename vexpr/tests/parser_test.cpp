#include "vexpr/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"
#include "vexpr/error.h"
#include "vexpr/lalr.h"

namespace vexpr {
namespace {

using testing::Capture;
using testing::Compilation;
using testing::countOf;

// Items of the tag list from the first "T:start_expr_stat" to its end.
std::vector<std::string> statementItems(const TagList& tags) {
  std::vector<std::string> items;
  bool inside = false;
  for (const std::string& tag : tags) {
    if (tag == "T:start_expr_stat") inside = true;
    if (inside) items.push_back(tag);
    if (tag == "T:end_expr_stat") break;
  }
  return items;
}

TEST(Parser, AssignmentFlattensToPrefixOrderRightOperandFirst) {
  Compilation c("void f()\n{\n  long a, b, c, y;\n  y = a * (b + c);\n}\n");
  EXPECT_EQ(c.parse(), 0);
  EXPECT_EQ(c.parser.errorCount(), 0);
  EXPECT_EQ(
      statementItems(c.tags),
      (std::vector<std::string>{"T:start_expr_stat", "B:assignment_expression", "T:IDENTIFIER", "y",
                                "B:=expression", "T:=", "OP:*", "OP:+", "T:IDENTIFIER", "c",
                                "T:IDENTIFIER", "b", "T:IDENTIFIER", "a", "T:end_expr_stat"}));
  EXPECT_EQ(c.tags.back(), "");
}

TEST(Parser, BitwiseOperatorsKeepSourceOrderAndCastsKeepNoOperand) {
  Compilation c("f() { y = a - b ^ (long) c; }");
  c.parse();
  EXPECT_EQ(
      statementItems(c.tags),
      (std::vector<std::string>{"T:start_expr_stat", "B:assignment_expression", "T:IDENTIFIER", "y",
                                "B:=expression", "T:=", "OP:a^b", "OP:-", "T:IDENTIFIER", "b",
                                "T:IDENTIFIER", "a", "OP:cast", "T:end_expr_stat"}));
}

TEST(Parser, TracesEchoTokensAndSilenceTextsBeginningWithN) {
  Compilation c("f() { Nx = 12; }");
  c.parse();
  const std::string out = c.out.text();
  EXPECT_NE(out.find("ID f\n"), std::string::npos);
  EXPECT_NE(out.find("ID \n"), std::string::npos);  // Nx is not echoed
  EXPECT_NE(out.find("INTEGER CONSTANT 12\n"), std::string::npos);
  EXPECT_NE(out.find("T:assignment_operator:=\n"), std::string::npos);
  EXPECT_EQ(out.find("Node:"), std::string::npos);
  EXPECT_NE(out.find("Branch:compound_statement:{statement_list}\n"), std::string::npos);
}

struct SyntaxCase {
  const char* source;
  int errors;
  int result;
  const char* firstErrorLine;  // "" when none is expected
};

TEST(Parser, SyntaxErrorsAreReportedAndRecovered) {
  const SyntaxCase cases[] = {
      {"", 1, 0, "line 1 error syntax error at \n"},
      {"long a;\na = b;\n", 1, 1, "line 2 error syntax error at =\n"},
      // The end of input is on the last line, after a line break or not.
      {"f() {\n  a = b;\n", 1, 1, "line 2 error syntax error at \n"},
      {"f() {\n  a = b;", 1, 1, "line 2 error syntax error at \n"},
      {"f() {\n  a = b;\n\n\n", 1, 1, "line 4 error syntax error at \n"},
      {"f() { long a, b; a = b; }", 0, 0, ""},
      {"t a, b;", 1, 1, "line 1 error syntax error at \n"},
      {"t a, b;;", 0, 0, ""},
      {"t x[n];;", 0, 0, ""},
      {"t *p;;", 0, 0, ""},
      {"f() { c = ; d = e; }", 1, 0, "line 1 error syntax error at ;\n"},
      {"f() { a = b c; x = y; } g() { p = q r; }", 2, 0, "line 1 error syntax error at c\n"},
      {"f() { if (c) if (d) x = y; else x = z; }", 0, 0, ""},
      {"f() { for (i = 0; i < n; i++) { x = y; } while (x) x = x - 1; }", 0, 0, ""},
      {"struct s { long a : 3; union u *p; } v; enum e { A, B = 2 } w;", 0, 0, ""},
      {"f() { a = b ? c : d; x = sizeof(long) + sizeof y; g(a, b)->p.q[3]++; }", 0, 0, ""},
  };
  for (const SyntaxCase& sc : cases) {
    Compilation c(sc.source);
    EXPECT_EQ(c.parse(), sc.result) << sc.source;
    EXPECT_EQ(c.parser.errorCount(), sc.errors) << sc.source;
    const std::string err = c.err.text();
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), sc.firstErrorLine) << sc.source;
    EXPECT_EQ(c.out.text().find("line "), std::string::npos) << sc.source;
  }
}

// Where the error line's token text shows nothing, or a byte that is no
// character, a line with the column says what is there and what is taken.
TEST(Parser, SyntaxErrorsAtWhatTheTokenTextCannotShowAreExplained) {
  const std::string ends = "the program ends before its last declaration or function is complete\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", std::string("line 1 error syntax error at \nline 1, column 1: ") +
               testing::kNothingToCompile},
      {"/* nothing yet */\n", std::string("line 1 error syntax error at \nline 1, column 18: ") +
                                  testing::kNothingToCompile},
      {"f() {\n  a = b;\n", "line 2 error syntax error at \nline 2, column 9: " + ends},
      {"t a, b;", "line 1 error syntax error at \nline 1, column 8: " + ends},
      {"f() { long a, y;\n y = a \xc3\xa9 a; }",
       "line 2 error syntax error at \\xC3\n"
       "line 2, column 8: the byte 0xC3 is not ASCII; a program is ASCII text\n"},
      {"f() { long a, y;\r\n y = a; }",
       "line 1 error syntax error at \\x0D\n"
       "line 1, column 17: the control character 0x0D stands where C takes none; blanks, tabs and "
       "line breaks separate the tokens\n"},
  };
  for (const auto& [source, err] : cases) {
    Compilation c(source);
    c.parse();
    EXPECT_EQ(c.err.text(), err) << source;
  }
}

// A reference LALR(1) generator gives this grammar the same 419 states and
// the same five shift/reduce conflicts (the dangling else among them).
TEST(Parser, TablesHaveTheReferenceShape) {
  const ParseTables tables = buildLalrTables(Grammar::cGrammar());
  EXPECT_EQ(tables.numStates, 419);
  EXPECT_EQ(tables.shiftReduceConflicts, 5);
  EXPECT_EQ(tables.reduceReduceConflicts, 0);
}

// The tables the compiler carries, computed while it was built, are the
// grammar's tables.
TEST(Parser, BuiltInTablesAreTheGrammarsTables) {
  const ParseTables fresh = buildLalrTables(Grammar::cGrammar());
  const ParseTables& builtIn = cParseTables();
  EXPECT_EQ(builtIn.numStates, fresh.numStates);
  EXPECT_EQ(builtIn.numNonterminals, fresh.numNonterminals);
  EXPECT_EQ(builtIn.shiftReduceConflicts, fresh.shiftReduceConflicts);
  EXPECT_EQ(builtIn.reduceReduceConflicts, fresh.reduceReduceConflicts);
  EXPECT_TRUE(builtIn.actions == fresh.actions);
  EXPECT_TRUE(builtIn.gotos == fresh.gotos);
  EXPECT_TRUE(builtIn.defaultReductions == fresh.defaultReductions);
}

// Recovery discards tokens in the state that shifted the error token; it
// pops states again only for an error after a shifted token.
TEST(Parser, RecoveryDiscardsTokensWhereItStands) {
  Compilation c("long a;\na = b;\n");
  EXPECT_EQ(c.parse(), 1);
  EXPECT_EQ(c.err.text(), "line 2 error syntax error at =\n");
  const std::string out = c.out.text();
  const std::string recovered = "identifier_list:error\nidentifier_list:error\n";
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), recovered.size())), recovered) << out;
}

TEST(Parser, EmptyInputAndUndeclaringFormsLeaveNoDeclaration) {
  Compilation empty("");
  empty.parse();
  EXPECT_EQ(empty.parser.root(), nullptr);
  EXPECT_EQ(empty.tags, TagList{""});

  Compilation typeName("t a, b;;");
  typeName.parse();
  EXPECT_EQ(typeName.tags, (TagList{"T:IDENTIFIER", "t", ""}));

  Compilation noDeclarator("long;");
  noDeclarator.parse();
  EXPECT_EQ(noDeclarator.tags, (TagList{"T:Type_Long", ""}));
}

TEST(Parser, StatementsInsideControlFlowDoNotReachTheTagList) {
  Compilation c("f() { if (c) if (d) x = y; else x = z; while (x) w = v; }");
  c.parse();
  EXPECT_TRUE(statementItems(c.tags).empty());
  // The else went to the inner if: the trace shows one if-else and one if.
  const std::string out = c.out.text();
  EXPECT_EQ(countOf(out, "selection_statement:If (expression) statement Else statement\n"), 1u);
  EXPECT_EQ(countOf(out, "selection_statement:If (expression) statement\n"), 1u);
}

// The overflow is told at the first parenthesis the stack cannot take. The
// deepest nesting that parses holds, at its innermost, its parentheses, the
// expression inside and the closing parenthesis: the stack runs out at the
// third parenthesis beyond it. The stack of 200 entries holds about 190
// open parentheses in a statement.
TEST(Parser, DeepNestingOverflowsTheStackAndFails) {
  const std::string start = "f() { y = ";
  const auto nested = [&](size_t depth) {
    return start + std::string(depth, '(') + "a" + std::string(depth, ')') + "; }";
  };
  size_t deepest = 0;
  for (size_t depth = 180; depth < 200; ++depth) {
    Compilation c(nested(depth));
    if (c.parse() != 0) break;
    deepest = depth;
  }
  ASSERT_GE(deepest, 190u);

  Compilation c(nested(300));
  EXPECT_EQ(c.parse(), 1);
  EXPECT_EQ(c.err.text(),
            "line 1 error pcyacc internal stack overflow at (\nline 1, column " +
                std::to_string(start.size() + deepest + 3) +
                ": the program nests deeper than the parser's stack of 200 entries holds; each "
                "parenthesis still open takes an entry, and each operator before it two more\n");
  EXPECT_EQ(c.parser.errorCount(), 1);
}

TEST(Parser, LongProgramsFlattenWithoutRecursion) {
  std::string source = "f() { long a, y;\n";
  for (int i = 0; i < 50000; ++i) source += "y = a;\n";
  source += "y = a";
  for (int i = 0; i < 50000; ++i) source += " + a";
  source += "; }\n";
  Compilation c(source);
  EXPECT_EQ(c.parse(), 0);
  EXPECT_EQ(countOf(c.out.text(), "Branch:statement_list:statement_list statement\n"), 50000u);
  Capture dump;
  dumpTree(c.parser.root(), dump.file());
  EXPECT_NE(dump.text().find("OP:+"), std::string::npos);
}

TEST(Parser, NamesLongerThanTheirFieldAreRefused) {
  const std::string name(32, 'n');
  Compilation c("long " + name + ";");
  try {
    c.parse();
    ADD_FAILURE() << "long name accepted";
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), "Error: name " + name + " is longer than 31 characters\n");
  }
  Compilation fits("long " + name.substr(1) +
                   "; f() { x = 1234567890123456789012345678901234567890; }");
  fits.parse();
  auto has = [&](const std::string& item) {
    return std::find(fits.tags.begin(), fits.tags.end(), item) != fits.tags.end();
  };
  EXPECT_TRUE(has(name.substr(1)));
  EXPECT_TRUE(has("1234567890123456789012345678901"));  // constants are cut
}

TEST(Parser, TreeDumpNumbersNodesInPreorder) {
  Compilation c("long a;");
  c.parse();
  Capture dump;
  dumpTree(c.parser.root(), dump.file());
  EXPECT_EQ(dump.text(),
            "node 0:   S:Declaration \nnode 1:   B:decl_spec init_decl_list \n"
            "node 2:   T:Type_Long \nnode 3:   T:IDENTIFIER a\nnode 4:   S:END \n");
}

}  // namespace
}  // namespace vexpr
