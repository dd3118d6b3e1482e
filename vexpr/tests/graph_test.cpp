/*
 * Compiles small C programs held in strings and checks the datapath graph that comes out. A test
 * builds a Compilation from source text, calls build(), and only then looks up nodes by name to
 * check their kind, sources, types, latency, depth and delay, or searches the trace captured in
 * c.out. Programs that must fail go to fatalTextOf instead, and their message is compared whole.
 * Operators and conversions are looked up by generated names, synthNNN and castxNNN, which draw on
 * one running number, so an expected name depends on how many of both come before it.
 */
#include "vexpr/graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "vexpr/error.h"

namespace vexpr {
namespace {

using testing::Capture;
using testing::Compilation;
using testing::fatalTextOf;

std::string body(const std::string& declarations, const std::string& statements) {
  return "void f()\n{\n" + declarations + "\n" + statements + "\n}\n";
}

// A missing source yields "(none)", so a comparison fails with a readable text instead of
// dereferencing null. The pointer otherwise points into the node's own name and must not outlive
// the Compilation that holds it.
const char* nameOf(const GraphNode* node) { return node ? node->name.c_str() : "(none)"; }

TEST(Graph, MultiplyAddIsBalancedByDelayingTheAddend) {
  Compilation c(body("long a, b, c, y;", "y = a * b + c;"));
  c.build();
  const GraphNode& mul = c.node("synth001");
  const GraphNode& add = c.node("synth002");
  EXPECT_EQ(mul.kind, '*');
  EXPECT_STREQ(nameOf(mul.source1), "a");
  EXPECT_STREQ(nameOf(mul.source2), "b");
  EXPECT_EQ(mul.latency, 3);
  // Depth is the latest arrival among the sources plus the node's own latency: 0 + 3 for the
  // product here, then 3 + 1 = 4 for the sum that reads it.
  EXPECT_EQ(mul.depth, 3);
  EXPECT_EQ(add.kind, '+');
  EXPECT_STREQ(nameOf(add.source1), "synth001");
  EXPECT_STREQ(nameOf(add.source2), "c");
  EXPECT_EQ(add.depth, 4);
  for (const char* input : {"a", "b", "c"}) EXPECT_EQ(c.node(input).kind, 'I') << input;
  // The sum starts at stage 3, when the product is ready, while c is there at stage 0, so c waits
  // 3 stages. The product reads a and b at once, which leaves them no delay.
  EXPECT_EQ(c.node("c").delay, 3);
  EXPECT_EQ(c.node("a").delay, 0);
  EXPECT_EQ(c.node("b").delay, 0);
  EXPECT_EQ(c.node("y").kind, 'O');
  EXPECT_EQ(c.node("y").depth, 4);
  EXPECT_EQ(c.node("y").delay, 0);
  EXPECT_EQ(c.graph.maxLatency(), 4);
  EXPECT_EQ(c.node("y").type, "Long");
  EXPECT_EQ(typeWidth(c.node("y")), 32);
}

TEST(Graph, SubtractionTakesTheLeftOperandAsFirstSource) {
  Compilation c(body("short a, b, y;", "y = a - b;"));
  c.build();
  const GraphNode& sub = c.node("synth001");
  EXPECT_EQ(sub.kind, '-');
  // Order matters for subtraction alone among the integer operators tested here: with the sources
  // swapped the node would stand for b - a.
  EXPECT_STREQ(nameOf(sub.source1), "a");
  EXPECT_STREQ(nameOf(sub.source2), "b");
  // The bitwise operators keep source order, so their first source is the right operand.
  Compilation x(body("short a, b, y;", "y = a ^ b;"));
  x.build();
  EXPECT_STREQ(nameOf(x.node("synth001").source1), "b");
}

TEST(Graph, CopiesAndOutputsKeepTheirLatency) {
  Compilation c(body("long x, y;", "y = x;"));
  c.build();
  EXPECT_EQ(c.node("y").kind, 'O');
  EXPECT_EQ(c.node("y").latency, 1);
  EXPECT_EQ(c.node("y").depth, 1);
  EXPECT_EQ(c.graph.maxLatency(), 1);
  // The output copy has no register of its own: its delay line adds the stage.
  EXPECT_EQ(c.node("y").delay, 1);

  Compilation read(body("long x, t, y, z;", "t = x; y = t & z;"));
  read.build();
  EXPECT_EQ(read.node("t").kind, 'D');
  // The copy puts t at stage 1, so z, read by the same operator, has to be held back one stage to
  // meet it.
  EXPECT_EQ(read.node("z").delay, 1);
}

TEST(Graph, MixedTypesGetCastNodes) {
  Compilation c(body("char a, b; long y;", "y = a * b;"));
  c.build();
  // The product takes number 001, so the conversion is 002 although it is the first cast.
  const GraphNode& cast = c.node("castx002");
  EXPECT_EQ(cast.kind, 'X');
  EXPECT_EQ(cast.castCode, "ctol");
  EXPECT_STREQ(nameOf(cast.source1), "synth001");
  EXPECT_STREQ(nameOf(c.node("y").source1), "castx002");
  // The multiplication is done in the operands' type, and only its result is converted to the type
  // of y.
  EXPECT_EQ(c.node("synth001").type, "Char");
  EXPECT_NE(c.out.text().find("xxxsynth001 Char y Long***ctol***   "), std::string::npos);
}

TEST(Graph, FloatPortsConvertAroundTheDatapath) {
  Compilation c(body("float a, b, y;", "y = a * b;"));
  c.build();
  EXPECT_EQ(c.node("a").type, "Float");
  EXPECT_EQ(c.node("synth001").type, "XFloat");
  EXPECT_EQ(c.node("synth001").latency, 3);
  // Both inputs are converted before the product and the result after it, hence casts 002 and 003
  // on the way in and 004 on the way out.
  EXPECT_EQ(c.node("castx002").castCode, "ftox");
  EXPECT_EQ(c.node("castx002").latency, 1);
  EXPECT_EQ(c.node("castx003").castCode, "ftox");
  EXPECT_EQ(c.node("castx004").castCode, "xtof");
  EXPECT_EQ(c.node("castx004").latency, 4);
  // 1 stage for the input conversions, which run side by side, 3 for the product and 4 for the
  // output conversion.
  EXPECT_EQ(c.graph.maxLatency(), 8);

  Compilation add(body("float a, b, y;", "y = a + b;"));
  add.build();
  // An addition in the float format takes 4 stages, against 1 for a long addition.
  EXPECT_EQ(add.node("synth001").latency, 4);
}

TEST(Graph, ChainsFoldWithinThePassLimitOrFail) {
  // Builds a + a + ... with ten operators, the longest left-to-right chain that still folds.
  std::string ten = "y = a";
  for (int i = 0; i < 10; ++i) ten += " + a";
  Compilation c(body("long a, y;", ten + ";"));
  c.build();
  EXPECT_STREQ(nameOf(c.node("y").source1), "synth010");
  // Each addition waits for the one before it, so ten operators of latency 1 make ten stages.
  EXPECT_EQ(c.graph.maxLatency(), 10);

  // One more operator, eleven in all, exceeds the pass limit. The position given is that of the
  // target y, not of the operator that was too many.
  EXPECT_EQ(fatalTextOf(body("long a, y;", ten + " + a;")),
            "Error: Graph 7: line 4, column 1: the expression for y does not fold within 101 "
            "passes; a chain of up to ten operators written left to right does, and grouped in "
            "parentheses, (a + b) + (c + d), a chain folds in fewer\n");
  // Balanced trees of more operators fold in fewer passes.
  Compilation tree(
      body("long a, y;", "y = ((a + a) + (a + a)) + ((a + a) + (a + a)) + ((a + a) + (a + a));"));
  // This expression also has eleven operators, as many as the chain refused above. Its groups of
  // four take 2 stages each, joining the first two makes 3 and adding the third makes 4.
  tree.build();
  EXPECT_EQ(tree.graph.maxLatency(), 4);
}

TEST(Graph, ReassignedVariablesTakeTheLastExpression) {
  Compilation c(body("long a, b, y, z;", "y = a + b;\ny = a - b;\nz = y & a;"));
  c.build();
  // The second assignment replaces the source of y, so z reads the difference.
  EXPECT_STREQ(nameOf(c.node("y").source1), "synth002");
  EXPECT_EQ(c.node("synth001").kind, '+');  // stays in the graph
  // z reads y, which therefore is an inner node and not an output, although it is assigned like
  // one.
  EXPECT_EQ(c.node("y").kind, 'N');

  Compilation copyFirst(body("long a, b, t, y;", "t = a;\nt = a + b;\ny = t | a;"));
  copyFirst.build();
  // The copy t = a would give t a latency of 1. The later sum has to clear it, or the stage would
  // be counted twice: t lies at depth 1 from the addition alone.
  EXPECT_EQ(copyFirst.node("t").latency, 0);
  EXPECT_EQ(copyFirst.node("t").depth, 1);
}

TEST(Graph, SymbolTableKeepsScopesTypesAndValues) {
  // g stands outside the function and so in scope 0, while u, p and q are in scope 1. The
  // initializers fold to 2 * 3 + 4 = 10 and 7 - 9 = -2.
  Compilation c("long g = 2 * 3 + 4;\nf() { const volatile unsigned short u; char p, q = 7 - 9; }");
  c.build();
  const std::string out = c.out.text();
  EXPECT_NE(out.find("Scope 0 ID g\nValue : 10"), std::string::npos);
  // The second qualifier, volatile after const, brings this message on the error stream, but the
  // build goes on.
  EXPECT_EQ(c.err.text(), "type qualifier already exists\n");
  EXPECT_NE(out.find("Scope 1 ID q\nValue : -2"), std::string::npos);
  // The dump goes to a capture of its own, so that it can be compared whole, without the
  // compilation's trace around it.
  Capture dump;
  c.symbols.dumpSymbols(dump.file());
  EXPECT_EQ(dump.text(),
            "Start of Table\n0 g T:Type_Long \n1 u T:Type_Unsigned T:Type_Short \n"
            "1 p T:Type_Char \n1 q T:Type_Char \nEnd of Table\n");
  // Signedness is a flag beside the type name: an unsigned short has the type "Short", not a name
  // of its own.
  EXPECT_TRUE(c.node("u").isUnsigned);
  EXPECT_EQ(c.node("u").type, "Short");

  // Initializers that do not fold to a constant end, keeping no value.
  Compilation odd("long a = b, c = 1 << 2, d = 5 / 2;");
  // 1 << 2 and 5 / 2 are constants in C, yet they get no value here, and the undeclared b in an
  // initializer does not end the compilation.
  odd.build();
  EXPECT_EQ(odd.out.text().find("Value"), std::string::npos);
}

// A whole program and the exact message it must end with, including the final newline.
struct FailureCase {
  std::string source;
  std::string text;
};

// The endings shared by many expected messages. Each brings its own leading punctuation and final
// newline, so a case appends one directly to the text before it.
constexpr const char* kTakes =
    "; an expression takes declared variables and the operators * + - << >> & ^ |\n";
constexpr const char* kDeclaredOnly = ": a statement assigns and reads declared variables only\n";
constexpr const char* kNoCycles =
    "; a variable's value cannot depend on itself, directly or through other statements\n";
constexpr const char* kVariableTakes =
    "; a variable is char, short, long or float, optionally unsigned\n";

// A declaration gives one of the four types, optionally unsigned, before
// its names; any other type is refused at the word that makes it one the
// datapath has no width for, spelled as the declaration writes it.
TEST(Graph, DeclarationsOfOtherTypesAreRefusedWhereTheyStand) {
  // Builds the message for a refused type. The place starts with the bare line number, such as "3,
  // column 18", because the word "line" is already in the text.
  const auto holds = [](const char* place, const char* type) {
    return std::string("Error: line ") + place + ": the declaration holds the type " + type +
           kVariableTakes;
  };
  // The position is that of the word that makes the type unacceptable, while the text spells the
  // type up to that word. In "long a; unsigned int u;" the word int stands at column 18, and the
  // message names "unsigned int". Where a declaration gives no type at all, the position is that
  // of the variable's name.
  const FailureCase cases[] = {
      {body("int a, b;", "a = b;"), holds("3, column 1", "int")},
      {body("long a; unsigned int u;", ""), holds("3, column 18", "unsigned int")},
      {body("long int a;", ""), holds("3, column 6", "long int")},
      {body("double d;", ""), holds("3, column 1", "double")},
      {body("signed char c;", ""), holds("3, column 1", "signed")},
      {body("void v;", ""), holds("3, column 1", "void")},
      {body("struct s x;", ""), holds("3, column 1", "struct or union")},
      {body("enum e x;", ""), holds("3, column 1", "enum")},
      {body("short long s;", ""), holds("3, column 7", "short long")},
      {body("long long l;", ""), holds("3, column 6", "long long")},
      {body("unsigned char unsigned u;", ""), holds("3, column 15", "unsigned char unsigned")},
      // A function declared with a parameter of another type.
      {"long g(int p);", holds("1, column 8", "int")},
      {body("long a;\n\n  short y; int z;", ""), holds("5, column 12", "int")},
      {body("unsigned u; long y;", "y = u;"),
       std::string("Error: Graph2 : No Type for Node u: line 3, column 10: the declaration gives "
                   "only unsigned") +
           kVariableTakes},
      {body("const c;", ""),
       std::string("Error: Graph2 : No Type for Node c: line 3, column 7: the declaration gives "
                   "no type") +
           kVariableTakes},
  };
  for (const FailureCase& fc : cases) EXPECT_EQ(fatalTextOf(fc.source), fc.text) << fc.source;

  // The types taken, unsigned before or after the type.
  Compilation c(body("char unsigned a; unsigned short b; float f; long y;", "y = a + b;"));
  c.build();
  EXPECT_TRUE(c.node("a").isUnsigned);
  EXPECT_EQ(c.node("a").type, "Char");
  EXPECT_TRUE(c.node("b").isUnsigned);
  EXPECT_EQ(c.node("b").type, "Short");
  EXPECT_EQ(c.node("f").type, "Float");
  // y keeps the signedness of its own declaration, although both operands of its expression are
  // unsigned.
  EXPECT_FALSE(c.node("y").isUnsigned);
}

TEST(Graph, BadProgramsEndWithTheirMessage) {
  // 17 variables and 16 operators make 33 entries, one more than an expression may hold.
  std::string wide = "y = a";
  for (int i = 0; i < 16; ++i) wide += " & a";
  // Most messages point at the offending token rather than at the statement: column 9 for the 1 in
  // "y = a + 1;", column 6 for the parenthesis of the call g(a). Where a cast encloses an array
  // element, the cast is the one reported. Length and cycle errors point at the start of a
  // statement instead.
  const FailureCase cases[] = {
      {body("long a, y;", "y = b;"),
       std::string("Error: Graph 1: b node not declared: line 4, column 5") + kDeclaredOnly},
      {body("long a;", "q = a;"),
       std::string("Error: Graph 1: q node not declared: line 4, column 1") + kDeclaredOnly},
      {body("short a, b;", "a = b + c;"),
       std::string("Error: Graph 1: c node not declared: line 4, column 9") + kDeclaredOnly},
      {body("long a, y;", "y = a + 1;"),
       std::string("Error: Graph 4: line 4, column 9: the expression for y holds the integer "
                   "constant 1") +
           kTakes},
      {body("long a, y;", "y += a;"),
       std::string("Error: Graph 4: line 4, column 3: the expression for y holds the assignment "
                   "operator +=") +
           kTakes},
      {body("long a, y;", "\n  y = a / a;"),
       std::string("Error: Graph 4: line 5, column 9: the expression for y holds the operator /") +
           kTakes},
      {body("long a, y;", "y = a <= a;"),
       std::string("Error: Graph 4: line 4, column 7: the expression for y holds the operator <=") +
           kTakes},
      {body("long a, y;", "y = -a;"),
       std::string("Error: Graph 4: line 4, column 5: the expression for y holds the unary "
                   "operator -") +
           kTakes},
      {body("float a, y;", "y = a * 1.5;"),
       std::string("Error: Graph 4: line 4, column 9: the expression for y holds the "
                   "floating-point constant 1.5") +
           kTakes},
      {body("long a, y;", "y = g(a);"),
       std::string("Error: Graph 4: line 4, column 6: the expression for y holds a function call") +
           kTakes},
      {body("long a, y;", "y = (long) a[1];"),
       std::string("Error: Graph 4: line 4, column 5: the expression for y holds a cast") + kTakes},
      {body("long a, y;", "y = a[1];"),
       std::string(
           "Error: Graph 4: line 4, column 6: the expression for y holds an array element") +
           kTakes},
      {body("long a, y;", wide + ";"),
       "Error: Graph 5: line 4, column 1: the expression for y holds more than 32 variables and "
       "operators; an expression takes at most 32\n"},
      {body("long y;", "y;"), "Error: Graph 6: no expression assigned to y\n"},
      {body("long y;", "5;"), "Error: Graph 3: statement without a target variable\n"},
      {body("long a, b, y;", "y = a + y;"),
       std::string("Error: Graph 10: line 4, column 1: dependency cycle through y") + kNoCycles},
      {body("long a, b, x, y;", "x = y & a;\n  y = x;"),
       std::string("Error: Graph 10: line 4, column 1: dependency cycle through x") + kNoCycles},
  };
  for (const FailureCase& fc : cases) EXPECT_EQ(fatalTextOf(fc.source), fc.text) << fc.source;
}

// A chain y0 = a + a, y(i) = y(i-1) + a: y(i) lies i + 1 additions from
// the inputs and a waits for the last of them. The statement order decides
// the node order, not the depths.
TEST(Graph, DepthsAreLongestPathsInAnyStatementOrder) {
  // Each statement holds a single operator, so the limit on passes for one expression does not
  // come into play, and 300 operators stay below the 999 a program may have.
  constexpr int kLength = 300;
  std::string declarations = "long a";
  std::vector<std::string> statements{"y0 = a + a;"};
  for (int i = 0; i < kLength; ++i) declarations += ", y" + std::to_string(i);
  for (int i = 1; i < kLength; ++i)
    statements.push_back("y" + std::to_string(i) + " = y" + std::to_string(i - 1) + " + a;");
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "last statement first" : "first statement first");
    std::string text;
    // Reversed, the text starts with statements[299], so every y is read by an earlier statement
    // than the one that assigns it.
    for (int i = 0; i < kLength; ++i) text += statements[reversed ? kLength - 1 - i : i] + "\n";
    Compilation c(body(declarations + ";", text));
    c.build();
    for (int i = 0; i < kLength; ++i) ASSERT_EQ(c.node("y" + std::to_string(i)).depth, i + 1) << i;
    EXPECT_EQ(c.graph.maxLatency(), kLength);
    // The last addition ends at stage 300 and so starts at 299, and a must be kept until then.
    EXPECT_EQ(c.node("a").delay, kLength - 1);
    EXPECT_EQ(c.node("y" + std::to_string(kLength - 1)).kind, 'O');
  }
}

TEST(Graph, SyntheticNamesHaveThreeDigits) {
  std::string statements;
  // Each statement assigns y again, but the operators of the replaced expressions stay in the
  // graph and keep their numbers, so 333 statements of three operators use up all 999.
  for (int i = 0; i < 333; ++i) statements += "y = a + b + c + d;\n";  // 999 operators
  Compilation c(body("long a, b, c, d, y;", statements));
  c.build();
  // 999 operators and the five declared variables.
  EXPECT_EQ(c.nodeCount(), 1004u);
  EXPECT_EQ(fatalTextOf(body("long a, b, c, d, y;", statements + "y = a & b;")),
            "Error: Graph 8: line 337, column 7: the program needs more than 999 operators and "
            "type conversions; a program takes at most 999\n");
}

TEST(Graph, StatementMessagesAndTraces) {
  Compilation c(body("long a, y;", "y = a;"));
  c.build();
  const std::string out = c.out.text();
  EXPECT_NE(out.find("ID y\nT:IDENTIFIER\nT:end_expr_stat\nType(N) Name(a) \n"), std::string::npos);
  // The copy's depth already equals its latency of 1, so the pass has nothing to raise.
  EXPECT_NE(out.find("Balance Iterations 1 balances 0\n"), std::string::npos);

  Compilation mul(body("long a, b, c, y;", "y = a * b + c;"));
  mul.build();
  const std::string trace = mul.out.text();
  // Once a * b is folded, synth001 stands in its place among the entries still to fold. The right
  // operand c is listed before the left one.
  EXPECT_NE(
      trace.find("synth001 collapse\nXType(+) Name() XType(N) Name(c) XType(N) Name(synth001) \n"),
      std::string::npos);
  // One pass in dependency order: synth002 raised to 4, then y to 4.
  EXPECT_NE(trace.find("Balance Iterations 1 balances 2\n"), std::string::npos);
  EXPECT_EQ(trace.find("Balance Iterations 2"), std::string::npos);

  // The capture keeps growing, so its size is noted first and only what dumpGraph adds is
  // compared.
  const size_t before = mul.out.text().size();
  mul.graph.dumpGraph();
  // Nodes come in order of creation, the declared variables before the operators, and the latency
  // and depth lines at the end repeat that order without names. A change in the order of creation
  // therefore changes both parts.
  EXPECT_EQ(mul.out.text().substr(before),
            "Start of Graph Linked List\n"
            "GRAPH NODE: a Long\nInput Node\nSink 0: synth001 \n"
            "GRAPH NODE: b Long\nInput Node\nSink 0: synth001 \n"
            "GRAPH NODE: c Long\nInput Node\nSink 0: synth002 \n"
            "GRAPH NODE: y Long\nOutput Node\nSource synth002\n"
            "GRAPH NODE: synth001 Long\nSource1 a Source2 b\nSink 0: synth002 \n"
            "GRAPH NODE: synth002 Long\nSource1 synth001 Source2 c\nSink 0: y \n"
            "Latency 0 Depth 0 Operation I\nLatency 0 Depth 0 Operation I\n"
            "Latency 0 Depth 0 Operation I\nLatency 0 Depth 4 Operation O\n"
            "Latency 3 Depth 3 Operation *\nLatency 1 Depth 4 Operation +\n"
            "End of Graph Linked List\n");
}

}  // namespace
}  // namespace vexpr
