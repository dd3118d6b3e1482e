// The built-ins the host answers: fixed-point values (fi, double, get),
// evalin and the recorded dialogs.
#include "mexhost/host.hpp"
#include "test_arrays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using mexhost::Args;
using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;

namespace {

// Stored integer k of an integer array of any class, widened.
long double storedAt(const mxArray* a, size_t k) {
  const void* d = mxGetData(a);
  switch (mxGetClassID(a)) {
    case mxINT8_CLASS:
      return static_cast<const int8_t*>(d)[k];
    case mxUINT8_CLASS:
      return static_cast<const uint8_t*>(d)[k];
    case mxINT16_CLASS:
      return static_cast<const int16_t*>(d)[k];
    case mxUINT16_CLASS:
      return static_cast<const uint16_t*>(d)[k];
    case mxINT32_CLASS:
      return static_cast<const int32_t*>(d)[k];
    case mxUINT32_CLASS:
      return static_cast<const uint32_t*>(d)[k];
    case mxINT64_CLASS:
      return static_cast<const int64_t*>(d)[k];
    case mxUINT64_CLASS:
      return static_cast<const uint64_t*>(d)[k];
    default:
      return NAN;
  }
}

class Builtins : public ::testing::Test {
 protected:
  ArrayPtr value(const std::string& expression) { return host.value(expression); }

  // The error text of evaluating `statement`.
  std::string errorOf(const std::string& statement) {
    try {
      host.eval(statement);
    } catch (const mexhost::MatlabError& e) {
      return e.what();
    }
    return "<no error>";
  }

  Host host;
};

// Stored integers from the definition: round(v * 2^f), ties toward +Inf,
// saturated to the word; held in the smallest integer class of the word.
TEST_F(Builtins, FiQuantizesRoundsAndSaturates) {
  const long double int64Max = static_cast<long double>(std::numeric_limits<int64_t>::max());
  const long double int64Min = static_cast<long double>(std::numeric_limits<int64_t>::min());
  const long double uint64Max = static_cast<long double>(std::numeric_limits<uint64_t>::max());
  struct Case {
    const char* expression;
    mxClassID storage;
    std::vector<long double> stored;  // column-major
  };
  const Case cases[] = {
      {"fi(0.5, 1, 16, 15)", mxINT16_CLASS, {16384}},
      {"fi([1 -1], 1, 16, 15)", mxINT16_CLASS, {32767, -32768}},
      {"fi([2.5 -2.5 -2.6 2.4], 1, 8, 0)", mxINT8_CLASS, {3, -2, -3, 2}},
      {"fi([300 -1 254.5], 0, 8, 0)", mxUINT8_CLASS, {255, 0, 255}},
      {"fi(5, 1, 12, 2)", mxINT16_CLASS, {20}},
      {"fi(5, true, 9, 0)", mxINT16_CLASS, {5}},
      {"fi(1, 1, 32, 30)", mxINT32_CLASS, {1073741824}},
      {"fi(-3, 0, 17, 0)", mxUINT32_CLASS, {0}},
      {"fi(8, 1, 8, -2)", mxINT8_CLASS, {2}},
      {"fi([1 2; 3 4], 1, 8, 0)", mxINT8_CLASS, {1, 3, 2, 4}},
      {"fi([Inf -Inf 2^62], 1, 64, 0)",
       mxINT64_CLASS,
       {int64Max, int64Min, 4611686018427387904.0L}},
      {"fi([Inf 2^63], 0, 64, 0)", mxUINT64_CLASS, {uint64Max, 9223372036854775808.0L}},
      {"fi(1, 0, 1, 0)", mxUINT8_CLASS, {1}},
      {"fi(true, 1, 2, 0)", mxINT8_CLASS, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ArrayPtr f = value(c.expression);
    ASSERT_EQ(mxGetClassID(f.get()), mxOBJECT_CLASS);
    EXPECT_STREQ(mxGetClassName(f.get()), "embedded.fi");
    EXPECT_TRUE(mxIsClass(f.get(), "embedded.fi"));
    ASSERT_EQ(mxGetNumberOfElements(f.get()), c.stored.size());
    ArrayPtr stored(mxGetProperty(f.get(), 0, "int"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(mxGetClassID(stored.get()), c.storage);
    EXPECT_EQ(dimsOf(stored.get()), dimsOf(f.get()));
    for (size_t k = 0; k < c.stored.size(); ++k)
      EXPECT_EQ(storedAt(stored.get(), k), c.stored[k]) << k;
  }
}

TEST_F(Builtins, FiPropertiesAreStoredOnceForAnyShape) {
  // A 2x3x2 value: the object and its integers keep the dimensions.
  const mwSize dims[] = {2, 3, 2};
  ArrayPtr values(mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL));
  for (int k = 0; k < 12; ++k) mxGetPr(values.get())[k] = k - 6;
  ArrayPtr s = value("1"), wl = value("8"), fl = value("1");
  CallResult r = host.call("fi", 1, {values.get(), s.get(), wl.get(), fl.get()});
  ASSERT_TRUE(r.ok()) << *r.error;
  const mxArray* f = r.outputs[0].get();
  EXPECT_EQ(dimsOf(f), (std::vector<mwSize>{2, 3, 2}));
  EXPECT_EQ(mxGetNumberOfElements(f), 12u);
  EXPECT_EQ(mxGetData(f), nullptr);
  EXPECT_FALSE(mxIsNumeric(f));
  ArrayPtr last(mxGetProperty(f, 11, "WordLength"));
  ASSERT_TRUE(last);
  EXPECT_EQ(mxGetScalar(last.get()), 8.0);
  EXPECT_EQ(mxGetProperty(f, 12, "WordLength"), nullptr);
  EXPECT_EQ(mxGetProperty(f, 0, "NoSuchProperty"), nullptr);
  EXPECT_EQ(mxGetField(f, 0, "WordLength"), nullptr);  // properties are not fields

  CallResult d = host.call("double", 1, {f});
  ASSERT_TRUE(d.ok()) << *d.error;
  EXPECT_EQ(dimsOf(d.outputs[0].get()), (std::vector<mwSize>{2, 3, 2}));
  for (int k = 0; k < 12; ++k) EXPECT_EQ(mxGetPr(d.outputs[0].get())[k], k - 6.0);

  ArrayPtr copy(mxDuplicateArray(f));
  ArrayPtr copied(mxGetProperty(copy.get(), 5, "int"));
  EXPECT_EQ(mxGetNumberOfElements(copied.get()), 12u);
}

TEST_F(Builtins, GetReadsPropertiesAndDoubleScalesStoredIntegers) {
  host.eval("f = fi([0.25 -0.75; 0.5 0.125], 1, 12, 10);");
  struct Case {
    const char* expression;
    mxClassID cls;
    std::vector<double> values;  // column-major
  };
  const Case cases[] = {
      {"get(f, 'int')", mxINT16_CLASS, {256, 512, -768, 128}},
      {"get(f, 'WordLength')", mxDOUBLE_CLASS, {12}},
      {"get(f, 'FractionLength')", mxDOUBLE_CLASS, {10}},
      {"get(f, 'Signed')", mxLOGICAL_CLASS, {1}},
      {"double(f)", mxDOUBLE_CLASS, {0.25, 0.5, -0.75, 0.125}},
      {"double(fi(0.3, 0, 4, 3))", mxDOUBLE_CLASS, {0.25}},  // 2.4 rounds to 2
      {"double(fi(100, 0, 4, 3))", mxDOUBLE_CLASS, {15.0 / 8}},
      {"double('AB')", mxDOUBLE_CLASS, {65, 66}},
      {"double(true)", mxDOUBLE_CLASS, {1}},
      {"double(get(fi(-5, 1, 8, 0), 'int'))", mxDOUBLE_CLASS, {-5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ArrayPtr v = value(c.expression);
    ASSERT_EQ(mxGetClassID(v.get()), c.cls);
    ASSERT_EQ(mxGetNumberOfElements(v.get()), c.values.size());
    for (size_t k = 0; k < c.values.size(); ++k) {
      const double got = c.cls == mxDOUBLE_CLASS    ? mxGetPr(v.get())[k]
                         : c.cls == mxLOGICAL_CLASS ? mxGetLogicals(v.get())[k]
                                                    : static_cast<double>(storedAt(v.get(), k));
      EXPECT_EQ(got, c.values[k]) << k;
    }
  }
  ArrayPtr complexInt(mxCreateNumericMatrix(1, 1, mxINT8_CLASS, mxCOMPLEX));
  static_cast<int8_t*>(mxGetImagData(complexInt.get()))[0] = -3;
  CallResult d = host.call("double", 1, {complexInt.get()});
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(mxGetPi(d.outputs[0].get())[0], -3.0);
}

// A fi whose stored integers are doubles (a double-typed coefficient) gives
// class 6 for its 'int', which callers must be able to see and refuse.
TEST_F(Builtins, ObjectsMadeDirectlyKeepTheirPropertyClasses) {
  std::vector<std::pair<std::string, ArrayPtr>> properties;
  properties.emplace_back("Signed", ArrayPtr(mxCreateLogicalScalar(true)));
  properties.emplace_back("WordLength", ArrayPtr(mxCreateDoubleScalar(16)));
  properties.emplace_back("FractionLength", ArrayPtr(mxCreateDoubleScalar(1)));
  properties.emplace_back("int", host.value("[3 5]"));
  host.base().put("c", mexhost::newObject("embedded.fi", {1, 2}, std::move(properties)));
  EXPECT_EQ(mxGetClassID(value("get(c, 'int')").get()), mxDOUBLE_CLASS);
  ArrayPtr d = value("double(c)");
  EXPECT_EQ(mxGetPr(d.get())[1], 2.5);

  std::vector<std::pair<std::string, ArrayPtr>> twice;
  twice.emplace_back("a", nullptr);
  twice.emplace_back("a", nullptr);
  EXPECT_THROW(mexhost::newObject("thing", {1, 1}, std::move(twice)), std::invalid_argument);
}

TEST_F(Builtins, FixedPointErrors) {
  struct Case {
    const char* statement;
    const char* message;
  };
  const Case cases[] = {
      {"x = fi(1, 1, 0, 0);", "fi: the word length must be from 1 to 64."},
      {"x = fi(1, 1, 65, 0);", "fi: the word length must be from 1 to 64."},
      {"x = fi(1, 1, 16.5, 0);", "fi: the word length must be a whole number."},
      {"x = fi(1, 1, [8 8], 0);", "fi: the word length must be a real scalar."},
      {"x = fi(1, 1, 8, 1e9);", "fi: the fraction length must be from -65535 to 65535."},
      {"x = fi(1, 'on', 8, 0);", "fi: the signedness must be a real scalar."},
      {"x = fi('a', 1, 8, 0);", "fi: the values must be real numbers."},
      {"x = fi(1+2i, 1, 8, 0);", "fi: the values must be real numbers."},
      {"x = fi({1}, 1, 8, 0);", "fi: the values must be real numbers."},
      {"x = fi(NaN, 1, 8, 0);", "fi: NaN cannot be quantized."},
      {"x = fi(1, 1, 8);", "fi: expected fi(values, signed, wordLength, fractionLength)."},
      {"x = double({1});", "Conversion to double from cell is not possible."},
      {"x = double(struct('a', 1));", "Conversion to double from struct is not possible."},
      {"x = double(1, 2);", "Too many input arguments."},
      {"x = get(5, 'int');", "get: argument 1 must be an object."},
      {"x = get(fi(1, 1, 8, 0), 'Nope');",
       "get: there is no property 'Nope' of class 'embedded.fi'."},
      {"x = get(fi(1, 1, 8, 0), 3);", "get: argument 2 must be a character vector."},
      {"x = get(fi(1, 1, 8, 0));", "Not enough input arguments."},
      {"x = -fi(1, 1, 8, 0);", "Arithmetic is not supported for values of class 'embedded.fi'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(errorOf(c.statement), c.message);
    EXPECT_EQ(host.base().get("x"), nullptr);
  }
}

TEST_F(Builtins, TrappedDoubleGivesAnExceptionObject) {
  host.load(PROBE_MODULE, "probe");
  ArrayPtr action = value("'withtrap'"), name = value("'double'"), cell = value("{1}");
  CallResult r = host.call("probe", 2, {action.get(), name.get(), cell.get()});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(textOf(r.outputs[0].get()), "MException");
  EXPECT_EQ(textOf(r.outputs[1].get()), "Conversion to double from cell is not possible.");

  ArrayPtr fi = value("fi(0.75, 1, 8, 7)");
  r = host.call("probe", 1, {action.get(), name.get(), fi.get()});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 0.75);
}

TEST_F(Builtins, EvalinUsesTheNamedWorkspace) {
  host.load(PROBE_MODULE, "probe");
  host.eval("v = 'base value'; n = 4;");
  Host::CallerFrame frame(host);
  frame.workspace().put("v", value("'frame value'"));

  struct Case {
    const char* workspace;
    const char* expression;
    const char* text;
  };
  const Case cases[] = {{"base", "v", "base value"},
                        {"caller", "v", "frame value"},
                        {"base", "[v '!']", "base value!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.workspace) + " " + c.expression);
    // Through mexCallMATLAB from a module, as the parameter getters call it.
    ArrayPtr action = value("'call'"), function = value("'evalin'");
    ArrayPtr workspace = value(std::string("'") + c.workspace + "'");
    ArrayPtr code(mxCreateString(c.expression));
    CallResult r =
        host.call("probe", 2, {action.get(), function.get(), workspace.get(), code.get()});
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(textOf(r.outputs[1].get()), c.text);
  }
  EXPECT_EQ(mxGetScalar(value("evalin('base', 'n * 2')").get()), 8.0);

  // Without a result the text runs as statements in that workspace.
  host.eval("evalin('base', 'w = n + 1;')");
  EXPECT_EQ(mxGetScalar(host.base().get("w")), 5.0);
  EXPECT_EQ(frame.workspace().get("w"), nullptr);

  EXPECT_EQ(errorOf("x = evalin('global', 'n');"),
            "evalin: the workspace must be 'base' or 'caller'.");
  EXPECT_EQ(errorOf("x = evalin('base', 'nosuch');"), "Undefined function 'nosuch'.");
  EXPECT_EQ(errorOf("x = evalin('base', 'n n');"), "Syntax error at column 3: unexpected 'n'");
  EXPECT_EQ(errorOf("x = evalin('base');"), "Not enough input arguments.");
  EXPECT_EQ(errorOf("x = evalin(1, 'n');"), "evalin: argument 1 must be a character vector.");
}

TEST_F(Builtins, DialogsAndHighlightsAreRecorded) {
  host.eval(
      "errordlg('It went wrong', 'Block error'); warndlg('Careful'); hilite_system('top/Add')");
  host.eval("hilite_system('top/Sub', 'error'); errordlg()");
  ASSERT_EQ(host.dialogs().size(), 3u);
  struct Expected {
    const char* function;
    const char* message;
    const char* title;
  };
  const Expected expected[] = {{"errordlg", "It went wrong", "Block error"},
                               {"warndlg", "Careful", ""},
                               {"errordlg", "", ""}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(host.dialogs()[k].function, expected[k].function);
    EXPECT_EQ(host.dialogs()[k].message, expected[k].message);
    EXPECT_EQ(host.dialogs()[k].title, expected[k].title);
  }
  EXPECT_EQ(host.highlights(), (std::vector<std::string>{"top/Add", "top/Sub"}));
  EXPECT_TRUE(host.transcript().empty());

  EXPECT_EQ(errorOf("errordlg(1)"), "errordlg: argument 1 must be a character vector.");
  EXPECT_EQ(errorOf("warndlg('a', 'b', 'c')"), "Too many input arguments.");
  EXPECT_EQ(errorOf("hilite_system()"), "Not enough input arguments.");
  EXPECT_EQ(errorOf("hilite_system(['ab'; 'cd'])"),
            "hilite_system: argument 1 must be a character vector.");
  EXPECT_EQ(host.dialogs().size(), 3u);

  host.clearTranscript();
  EXPECT_TRUE(host.dialogs().empty());
  EXPECT_TRUE(host.highlights().empty());
}

}  // namespace
