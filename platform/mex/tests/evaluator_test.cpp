// The statement evaluator behind mexEvalString and Host::eval/value.
#include "mexhost/host.hpp"
#include "test_arrays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using mexhost::ArrayPtr;
using mexhost::Host;

namespace {

struct ValueCase;

class Evaluator : public ::testing::Test {
 protected:
  // The value of the case's expression has the class, dimensions and
  // elements it lists.
  void expectValue(const ValueCase& c);

  Host host;
};

struct ValueCase {
  const char* expression;
  mxClassID cls;
  std::vector<mwSize> dims;
  std::vector<double> real;  // column-major
  std::vector<double> imag;  // empty: real array
};

void Evaluator::expectValue(const ValueCase& c) {
  SCOPED_TRACE(c.expression);
  ArrayPtr v = host.value(c.expression);
  ASSERT_EQ(mxGetClassID(v.get()), c.cls);
  EXPECT_EQ(dimsOf(v.get()), c.dims);
  ASSERT_EQ(mxGetNumberOfElements(v.get()), c.real.size());
  ASSERT_EQ(mxIsComplex(v.get()), !c.imag.empty());
  for (size_t k = 0; k < c.real.size(); ++k) {
    const double re = c.cls == mxLOGICAL_CLASS ? mxGetLogicals(v.get())[k] : mxGetPr(v.get())[k];
    EXPECT_EQ(re, c.real[k]);
    if (!c.imag.empty()) {
      EXPECT_EQ(mxGetPi(v.get())[k], c.imag[k]);
    }
  }
}

TEST_F(Evaluator, NumericLiterals) {
  const ValueCase cases[] = {
      {"5", mxDOUBLE_CLASS, {1, 1}, {5}, {}},
      {"-2.5e-1", mxDOUBLE_CLASS, {1, 1}, {-0.25}, {}},
      {".5", mxDOUBLE_CLASS, {1, 1}, {0.5}, {}},
      {"1+2i", mxDOUBLE_CLASS, {1, 1}, {1}, {2}},
      {"3 - 4j", mxDOUBLE_CLASS, {1, 1}, {3}, {-4}},
      {"[1 2 3]", mxDOUBLE_CLASS, {1, 3}, {1, 2, 3}, {}},
      {"[1 -2]", mxDOUBLE_CLASS, {1, 2}, {1, -2}, {}},
      {"[1 - 2]", mxDOUBLE_CLASS, {1, 1}, {-1}, {}},
      {"[1, 2; 3, 4]", mxDOUBLE_CLASS, {2, 2}, {1, 3, 2, 4}, {}},
      {"[1 2\n 3 4]", mxDOUBLE_CLASS, {2, 2}, {1, 3, 2, 4}, {}},
      {"[[1;2] [3;4]]", mxDOUBLE_CLASS, {2, 2}, {1, 2, 3, 4}, {}},
      {"[1 2i]", mxDOUBLE_CLASS, {1, 2}, {1, 0}, {0, 2}},
      {"[]", mxDOUBLE_CLASS, {0, 0}, {}, {}},
      {"[[] 1 []]", mxDOUBLE_CLASS, {1, 1}, {1}, {}},
      {"[1 true]", mxDOUBLE_CLASS, {1, 2}, {1, 1}, {}},
      {"[true false]", mxLOGICAL_CLASS, {1, 2}, {1, 0}, {}},
      {"true", mxLOGICAL_CLASS, {1, 1}, {1}, {}},
      {"-Inf", mxDOUBLE_CLASS, {1, 1}, {-INFINITY}, {}},
      {"[1 2] + 1", mxDOUBLE_CLASS, {1, 2}, {2, 3}, {}},
      {"(1 + 2) - [1; 1]", mxDOUBLE_CLASS, {2, 1}, {2, 2}, {}},
      {"1 ... continued\n + 1", mxDOUBLE_CLASS, {1, 1}, {2}, {}},
      {"7 % a comment", mxDOUBLE_CLASS, {1, 1}, {7}, {}},
  };
  for (const ValueCase& c : cases) expectValue(c);
  EXPECT_TRUE(std::isnan(mxGetScalar(host.value("NaN").get())));
}

// Scalar arithmetic and the named constants, with MATLAB's precedence.
TEST_F(Evaluator, ArithmeticAndConstants) {
  const double pi = std::acos(-1.0);
  const ValueCase cases[] = {
      {"2 * 3", mxDOUBLE_CLASS, {1, 1}, {6}, {}},
      {"1 + 2 * 3", mxDOUBLE_CLASS, {1, 1}, {7}, {}},
      {"(1 + 2) * 3", mxDOUBLE_CLASS, {1, 1}, {9}, {}},
      {"8 / 2 / 2", mxDOUBLE_CLASS, {1, 1}, {2}, {}},
      {"-2^2", mxDOUBLE_CLASS, {1, 1}, {-4}, {}},
      {"2^-1", mxDOUBLE_CLASS, {1, 1}, {0.5}, {}},
      {"2^3^2", mxDOUBLE_CLASS, {1, 1}, {64}, {}},
      {"2^0.5", mxDOUBLE_CLASS, {1, 1}, {std::sqrt(2.0)}, {}},
      {"-8^(1/3)", mxDOUBLE_CLASS, {1, 1}, {-2}, {}},
      {"[1 2] * 3", mxDOUBLE_CLASS, {1, 2}, {3, 6}, {}},
      {"3 * [1; 2]", mxDOUBLE_CLASS, {2, 1}, {3, 6}, {}},
      {"[2 4] / 2", mxDOUBLE_CLASS, {1, 2}, {1, 2}, {}},
      {"[1 -2*3]", mxDOUBLE_CLASS, {1, 2}, {1, -6}, {}},
      {"[1 *2]", mxDOUBLE_CLASS, {1, 1}, {2}, {}},
      {"2 * true", mxDOUBLE_CLASS, {1, 1}, {2}, {}},
      {"'a' * 1", mxDOUBLE_CLASS, {1, 1}, {97}, {}},
      {"1/0", mxDOUBLE_CLASS, {1, 1}, {INFINITY}, {}},
      {"-1/0", mxDOUBLE_CLASS, {1, 1}, {-INFINITY}, {}},
      {"Inf * 2", mxDOUBLE_CLASS, {1, 1}, {INFINITY}, {}},
      {"(1+2i) * (3-1i)", mxDOUBLE_CLASS, {1, 1}, {5}, {5}},
      {"(1+2i) / 2", mxDOUBLE_CLASS, {1, 1}, {0.5}, {1}},
      {"2 * pi", mxDOUBLE_CLASS, {1, 1}, {2 * pi}, {}},
      {"eps", mxDOUBLE_CLASS, {1, 1}, {std::ldexp(1.0, -52)}, {}},
      {"[inf -Inf]", mxDOUBLE_CLASS, {1, 2}, {INFINITY, -INFINITY}, {}},
  };
  for (const ValueCase& c : cases) expectValue(c);
  EXPECT_TRUE(std::isnan(mxGetScalar(host.value("nan").get())));
  EXPECT_TRUE(std::isnan(mxGetScalar(host.value("0 * Inf").get())));

  // A negative base with a fractional exponent has the principal value:
  // 2 (cos(pi/3) + i sin(pi/3)).
  ArrayPtr root = host.value("(-8)^(1/3)");
  ASSERT_TRUE(mxIsComplex(root.get()));
  EXPECT_NEAR(mxGetPr(root.get())[0], 2 * std::cos(pi / 3), 1e-15);
  EXPECT_NEAR(mxGetPi(root.get())[0], 2 * std::sin(pi / 3), 1e-15);
}

TEST_F(Evaluator, TextLiterals) {
  struct Case {
    const char* expression;
    std::vector<mwSize> dims;
    const char* text;
  };
  const Case cases[] = {
      {"'on'", {1, 2}, "on"},
      {"'it''s'", {1, 4}, "it's"},
      {"''", {0, 0}, ""},
      {"['ab' 'cd']", {1, 4}, "abcd"},
      {"['ab'; 'cd']", {2, 2}, "acbd"},
      {"['A' 66]", {1, 2}, "AB"},
      {"'a % not a comment'", {1, 17}, "a % not a comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ArrayPtr v = host.value(c.expression);
    ASSERT_TRUE(mxIsChar(v.get()));
    EXPECT_EQ(dimsOf(v.get()), c.dims);
    EXPECT_EQ(textOf(v.get()), c.text);
  }
}

// Numbers joined to text become character codes, saturated to the code
// range; NaN gives 0.
TEST_F(Evaluator, NumbersJoinedToTextSaturateToCharacterCodes) {
  ArrayPtr v = host.value("['a' 1e113 -1 nan 66.5 65535 -0.5 inf]");
  ASSERT_TRUE(mxIsChar(v.get()));
  const mxChar* chars = mxGetChars(v.get());
  EXPECT_EQ((std::vector<int>{'a', 0xFFFF, 0, 0, 'B', 0xFFFF, 0, 0xFFFF}),
            std::vector<int>(chars, chars + mxGetNumberOfElements(v.get())));
}

TEST_F(Evaluator, CellsAndStructs) {
  ArrayPtr empty = host.value("{}");
  EXPECT_TRUE(mxIsCell(empty.get()));
  EXPECT_EQ(dimsOf(empty.get()), (std::vector<mwSize>{0, 0}));

  ArrayPtr c = host.value("{1, 'two'; [3 4], {5}}");
  ASSERT_EQ(dimsOf(c.get()), (std::vector<mwSize>{2, 2}));
  EXPECT_EQ(mxGetScalar(mxGetCell(c.get(), 0)), 1.0);
  EXPECT_EQ(mxGetN(mxGetCell(c.get(), 1)), 2u);  // [3 4], row 1 column 0
  EXPECT_EQ(textOf(mxGetCell(c.get(), 2)), "two");
  EXPECT_TRUE(mxIsCell(mxGetCell(c.get(), 3)));

  ArrayPtr joined = host.value("[{1} {2, 3}]");
  EXPECT_EQ(dimsOf(joined.get()), (std::vector<mwSize>{1, 3}));
  EXPECT_EQ(mxGetScalar(mxGetCell(joined.get(), 2)), 3.0);

  ArrayPtr s = host.value("struct('ShowProgressBar', false, 'Name', 'x', 'List', {{'a', 'b'}})");
  ASSERT_TRUE(mxIsStruct(s.get()));
  EXPECT_EQ(mxGetNumberOfElements(s.get()), 1u);
  EXPECT_STREQ(mxGetFieldNameByNumber(s.get(), 0), "ShowProgressBar");
  EXPECT_TRUE(mxIsLogical(mxGetField(s.get(), 0, "ShowProgressBar")));
  EXPECT_EQ(textOf(mxGetField(s.get(), 0, "Name")), "x");
  EXPECT_EQ(mxGetNumberOfElements(mxGetField(s.get(), 0, "List")), 2u);

  ArrayPtr spread = host.value("struct('a', {1, 2, 3}, 'b', 'same')");
  EXPECT_EQ(dimsOf(spread.get()), (std::vector<mwSize>{1, 3}));
  EXPECT_EQ(mxGetScalar(mxGetField(spread.get(), 2, "a")), 3.0);
  EXPECT_EQ(textOf(mxGetField(spread.get(), 2, "b")), "same");
}

TEST_F(Evaluator, ErrorsAreReportedWithClearTexts) {
  struct Case {
    const char* program;
    const char* message;
  };
  const Case cases[] = {
      {"x = ", "Syntax error at column 5: unexpected end of input"},
      {"x = 'abc", "Syntax error at column 5: unterminated character vector"},
      {"x = [1 2", "Syntax error at column 9: unexpected end of input"},
      {"x = \"s\"", "Syntax error at column 5: unexpected '\"'"},
      {"x = 1 2", "Syntax error at column 7: unexpected '2'"},
      {"x = 12abc", "Syntax error at column 7: unexpected 'a'"},
      {"x = nosuchthing", "Undefined function 'nosuchthing'."},
      {"fenba.nothing(1)", "Undefined function 'fenba.nothing'."},
      {"x = [1 2; 3]", "Dimensions of arrays being concatenated are not consistent."},
      {"x = {1, 2; 3}", "Dimensions of arrays being concatenated are not consistent."},
      {"x = [1 2] + [1 2 3]", "Matrix dimensions must agree."},
      {"x = [1 {2}]", "Cannot concatenate values of class 'cell' and 'double'."},
      {"x = -{1}", "Arithmetic is not supported for values of class 'cell'."},
      {"x = true(2)", "Too many input arguments."},
      {"x = struct('a')", "struct: field names and values must come in pairs."},
      {"x = struct('1a', 2)", "Invalid field name '1a'."},
      {"x = [1 2] * [3 4]", "Only multiplication by a scalar is supported."},
      {"x = 2 / [1 2]", "Only division by a scalar is supported."},
      {"x = [1 2]^2", "Only powers of scalars are supported."},
      {"x = 2 *", "Syntax error at column 8: unexpected end of input"},
      {"x = 2 ^ * 3", "Syntax error at column 9: unexpected '*'"},
      {"x = {1} * 2", "Arithmetic is not supported for values of class 'cell'."},
      {"x = PI", "Undefined function 'PI'."},
      {"x = pi(1)", "Too many input arguments."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    try {
      host.eval(c.program);
      ADD_FAILURE() << "no error";
    } catch (const mexhost::MatlabError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(host.lastError(), c.message);
    }
    EXPECT_EQ(host.base().get("x"), nullptr);
  }
}

TEST_F(Evaluator, StatementsRunInOrderAndSyntaxErrorsRunNothing) {
  host.eval("a = 1; b = [a a]\nc = 'x',");
  EXPECT_EQ(mxGetNumberOfElements(host.base().get("b")), 2u);
  EXPECT_EQ(textOf(host.base().get("c")), "x");

  EXPECT_THROW(host.eval("a = 2; b = nosuch; c = 3;"), mexhost::MatlabError);
  EXPECT_EQ(mxGetScalar(host.base().get("a")), 2.0);  // done before the failure
  EXPECT_EQ(textOf(host.base().get("c")), "x");       // never reached

  EXPECT_THROW(host.eval("a = 5; b = ["), mexhost::MatlabError);
  EXPECT_EQ(mxGetScalar(host.base().get("a")), 2.0);
}

TEST_F(Evaluator, CallsReachRegisteredFunctions) {
  std::vector<std::string> seen;
  host.registerFunction("gcs", [](int, const mexhost::Args&) {
    mexhost::Results r;
    r.emplace_back(mxCreateString("top/sub"));
    return r;
  });
  host.registerFunction("fenba.openProgressBar", [&](int nargout, const mexhost::Args& args) {
    seen.push_back(std::to_string(nargout) + ":" + textOf(args.at(0)));
    return mexhost::Results{};
  });
  host.registerFunction("set_param", [&](int, const mexhost::Args& args) {
    std::string s;
    for (const mxArray* a : args) s += "[" + textOf(a) + "]";
    seen.push_back(s);
    return mexhost::Results{};
  });
  host.eval("fenba.openProgressBar(gcs);");
  host.eval("set_param('top/blk', 'latency', 'it''s')");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "0:top/sub");
  EXPECT_EQ(seen[1], "[top/blk][latency][it's]");

  // A function without results cannot give a value.
  try {
    host.eval("x = fenba.openProgressBar('a');");
    ADD_FAILURE();
  } catch (const mexhost::MatlabError& e) {
    EXPECT_STREQ(
        e.what(),
        "One or more output arguments not assigned during call to \"fenba.openProgressBar\".");
  }
  // A workspace name is a value, not a call; indexing it is not supported.
  host.eval("gcs = 'shadowed'; y = gcs;");
  EXPECT_EQ(textOf(host.base().get("y")), "shadowed");
  EXPECT_THROW(host.eval("z = gcs(1);"), mexhost::MatlabError);
}

TEST_F(Evaluator, BuiltinsDispAndLasterr) {
  host.eval("disp([1 2.5; -3 4])");
  host.eval("disp('hi')");
  host.eval("disp({1})");
  EXPECT_EQ(host.transcript(), "   1   2.5\n   -3   4\nhi\n  [1x1 cell]\n");
  EXPECT_THROW(host.eval("nosuch"), mexhost::MatlabError);
  host.eval("e = lasterr;");
  EXPECT_EQ(textOf(host.base().get("e")), "Undefined function 'nosuch'.");
}

// However deep the text nests, the evaluator answers with an error rather
// than exhausting its stack.
TEST_F(Evaluator, DeepNestingIsRefused) {
  auto repeat = [](const std::string& s, size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += s;
    return out;
  };
  const std::string ok[] = {repeat("(", 100) + "1" + repeat(")", 100), repeat("1+", 200) + "1",
                            repeat("-", 200) + "1", repeat("[", 100) + "1" + repeat("]", 100)};
  for (const std::string& e : ok) EXPECT_NO_THROW(host.value(e)) << e.substr(0, 20);
  const std::string deep[] = {repeat("(", 100000) + "1" + repeat(")", 100000),
                              repeat("1+", 100000) + "1",
                              repeat("-", 100000) + "1",
                              repeat("2^", 100000) + "1",
                              repeat("{", 100000) + repeat("}", 100000),
                              repeat("f(", 100000) + repeat(")", 100000),
                              repeat("-(", 100) + repeat("1+", 200) + "1" + repeat(")", 100)};
  for (const std::string& e : deep) {
    try {
      host.value(e);
      ADD_FAILURE() << e.substr(0, 20);
    } catch (const mexhost::MatlabError& error) {
      EXPECT_NE(std::string(error.what()).find("expression nested too deeply"), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(Evaluator, EvaluationLeavesNoArraysBehind) {
  host.eval("warm = {1};");
  const size_t before = mexhost::liveArrays();
  for (const char* p : {"[1 {2}]", "struct('a', {1, 2}, 'b', {1, 2, 3})", "[1 2 3] + [1 2]",
                        "{1, [2 3]; 'a', nosuch}"}) {
    EXPECT_THROW(host.eval(std::string("t = ") + p + ";"), mexhost::MatlabError);
  }
  host.eval("t = struct('a', {1, 2}); t = 5;");
  host.base().erase("t");
  EXPECT_EQ(mexhost::liveArrays(), before);
}

}  // namespace
