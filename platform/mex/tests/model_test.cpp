// The model functions as a model harness meets them: argument checks, result
// shapes, the current model, and the stand-ins of the product's scripts.
#include "mexhost/model.hpp"
#include "mexhost/standins.hpp"
#include "test_arrays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using mexhost::Args;
using mexhost::ArrayPtr;
using mexhost::BlockRow;
using mexhost::CallResult;
using mexhost::Host;
using mexhost::ScriptStandIn;

namespace {

std::vector<double> doublesOf(const mxArray* a) {
  EXPECT_TRUE(mxIsDouble(a));
  const double* p = mxGetPr(a);
  return p ? std::vector<double>(p, p + mxGetNumberOfElements(a)) : std::vector<double>{};
}

// A model of a root and two blocks whose answers come from plain tables.
class FakeModel : public mexhost::ModelFunctions {
 public:
  explicit FakeModel(std::string name) : name_(std::move(name)) {
    params_[{name_ + "/Add", "MaskType"}] = "Fennick Advanced Blockset primitive";
    params_[{name_ + "/Sig", "MaskType"}] = "Fennick Advanced Blockset Signals Block";
    params_[{name_ + "/Add", "latency"}] = "0";
  }

  std::string root() override { return name_; }
  std::string currentSystem() override { return name_ + "/sub"; }

  ArrayPtr getParam(const std::string& object, const std::string& parameter) override {
    if (parameter == "Ports") return ArrayPtr(mxCreateDoubleMatrix(1, 8, mxREAL));
    auto it = params_.find({object, parameter});
    if (it == params_.end())
      throw mexhost::MatlabError("no parameter " + parameter + " of " + object);
    return ArrayPtr(mxCreateString(it->second.c_str()));
  }

  void setParam(const std::string& object, const std::string& parameter,
                const std::string& value) override {
    history.push_back(object + "|" + parameter + "|" + value);
    params_[{object, parameter}] = value;
  }

  std::vector<std::string> findSystem(
      const std::string& system,
      const std::vector<std::pair<std::string, std::string>>& conditions) override {
    std::vector<std::string> found;
    for (const char* block : {"/Add", "/Sig"}) {
      const std::string path = system + block;
      bool all = true;
      for (const auto& [name, value] : conditions) {
        auto it = params_.find({path, name});
        all =
            all && (name == "type" ? value == "block" : it != params_.end() && it->second == value);
      }
      if (all) found.push_back(path);
    }
    return found;
  }

  std::vector<BlockRow> blocksAndParameters(const std::string& root) override {
    BlockRow top;
    top.path = root;
    top.root = true;
    top.handle = 1;
    BlockRow add;
    add.path = root + "/Add";
    add.blockType = "S-Function";
    add.ancestorBlock = "lib/Add";
    add.maskType = "Fennick Advanced Blockset primitive";
    add.referenceBlock = "Kintar/Add";
    add.primitive = "Add";
    add.handle = 2.5;
    mexhost::PortConnection in1{"1", {10, 20}, 7.0, 0.0, {}, {}};
    mexhost::PortConnection in2{"2", {10, 30}, -1.0, -1.0, {}, {}};
    mexhost::PortConnection en{"enable", {15, 5}, 8.0, 1.0, {}, {}};
    mexhost::PortConnection out{"1", {40, 25}, std::nullopt, std::nullopt, {9, 11}, {0, 2}};
    add.ports = {in1, in2, en, out};
    add.inports = {{1, "sfix16_En15", false}, {4, "double", true}};
    add.outports = {{1, "FENB_Type", false}};
    return {top, add};
  }

  std::vector<std::string> history;

 private:
  std::string name_;
  std::map<std::pair<std::string, std::string>, std::string> params_;
};

class ModelFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { host.load(PROBE_MODULE, "probe"); }

  CallResult call(const std::string& function, int nargout,
                  const std::vector<std::string>& expressions) {
    return callWith(host, function, nargout, expressions);
  }

  Host host;
  FakeModel top{"top"};
  FakeModel other{"other"};
};

TEST_F(ModelFunctionsTest, CallsGoToTheCurrentModel) {
  EXPECT_EQ(host.currentModel(), nullptr);
  EXPECT_EQ(textOf(call("bdroot", 1, {}).outputs[0].get()), "");
  EXPECT_EQ(textOf(call("gcs", 1, {}).outputs[0].get()), "");
  {
    Host::CurrentModel first(host, top);
    // From inside a module, as the S-functions ask.
    CallResult r = call("probe", 2, {"'call'", "'bdroot'"});
    ASSERT_TRUE(r.ok()) << *r.error;
    EXPECT_EQ(textOf(r.outputs[1].get()), "top");
    {
      Host::CurrentModel second(host, other);
      EXPECT_EQ(textOf(call("bdroot", 1, {}).outputs[0].get()), "other");
      EXPECT_EQ(textOf(call("gcs", 1, {}).outputs[0].get()), "other/sub");
    }
    EXPECT_EQ(host.currentModel(), &top);
    host.eval("set_param('top/Add', 'latency', '3');");
  }
  EXPECT_EQ(host.currentModel(), nullptr);
  EXPECT_EQ(top.history, (std::vector<std::string>{"top/Add|latency|3"}));
  EXPECT_TRUE(other.history.empty());
}

TEST_F(ModelFunctionsTest, ParametersAndSearches) {
  Host::CurrentModel current(host, top);
  CallResult r = call("get_param", 1, {"'top/Add'", "'MaskType'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(textOf(r.outputs[0].get()), "Fennick Advanced Blockset primitive");
  r = call("get_param", 1, {"'top/Add'", "'Ports'"});
  EXPECT_EQ(dimsOf(r.outputs[0].get()), (std::vector<mwSize>{1, 8}));

  // Several pairs set in order; a quote in a value arrives unchanged.
  ASSERT_TRUE(call("set_param", 0, {"'top/Add'", "'latency'", "'2'", "'note'", "'it''s'"}).ok());
  EXPECT_EQ(top.history, (std::vector<std::string>{"top/Add|latency|2", "top/Add|note|it's"}));

  struct Search {
    std::vector<std::string> args;
    std::vector<std::string> found;
  };
  const Search searches[] = {
      {{"'top'", "'type'", "'block'", "'MaskType'", "'Fennick Advanced Blockset Signals Block'"},
       {"top/Sig"}},
      {{"'top'", "'type'", "'block'"}, {"top/Add", "top/Sig"}},
      {{"'top'", "'MaskType'", "'none'"}, {}},
  };
  for (const Search& s : searches) {
    SCOPED_TRACE(s.args.size());
    r = call("find_system", 1, s.args);
    ASSERT_TRUE(r.ok()) << *r.error;
    const mxArray* cell = r.outputs[0].get();
    ASSERT_TRUE(mxIsCell(cell));
    EXPECT_EQ(dimsOf(cell), (std::vector<mwSize>{s.found.size(), 1}));
    for (size_t k = 0; k < s.found.size(); ++k) EXPECT_EQ(textOf(mxGetCell(cell, k)), s.found[k]);
  }
}

TEST_F(ModelFunctionsTest, ArgumentsAndModelErrorsAreMatlabErrors) {
  struct Case {
    std::string function;
    std::vector<std::string> args;
    int nargout;
    const char* error;
  };
  const Case withoutModel[] = {
      {"get_param",
       {"'top/Add'", "'MaskType'"},
       1,
       "get_param: no model is open to answer for 'top/Add'."},
      {"set_param",
       {"'top/Add'", "'latency'", "'1'"},
       0,
       "set_param: no model is open to answer for 'top/Add'."},
      {"find_system", {"'top'"}, 1, "find_system: no model is open to answer for 'top'."},
  };
  for (const Case& c : withoutModel) {
    CallResult r = call(c.function, c.nargout, c.args);
    ASSERT_FALSE(r.ok()) << c.function;
    EXPECT_EQ(*r.error, c.error);
  }

  Host::CurrentModel current(host, top);
  const Case cases[] = {
      {"get_param", {"'top/Add'", "'Nope'"}, 1, "no parameter Nope of top/Add"},
      {"get_param", {"'top/Add'"}, 1, "Not enough input arguments."},
      {"get_param", {"2.5", "'MaskType'"}, 1, "get_param: argument 1 must be a character vector."},
      {"set_param",
       {"'top/Add'", "'latency'", "3"},
       0,
       "set_param: argument 3 must be a character vector."},
      {"set_param",
       {"'top/Add'", "'latency'", "'1'", "'x'"},
       0,
       "set_param: parameter names and values must come in pairs."},
      {"find_system",
       {"'top'", "'type'"},
       1,
       "find_system: parameter names and values must come in pairs."},
      {"bdroot", {"'top/Add'"}, 1, "Too many input arguments."},
      {"getBlocksAndParametersForKintar",
       {"{'top'}"},
       1,
       "getBlocksAndParametersForKintar: argument 1 must be a character vector."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    CallResult r = call(c.function, c.nargout, c.args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, c.error);
  }
  EXPECT_TRUE(top.history.empty());  // a refused set_param changes nothing
}

// The cell the control block walks: R x 12, column-major, every column in the
// class and shape the walk reads.
TEST_F(ModelFunctionsTest, BlockTableHasTheLayoutTheWalkReads) {
  Host::CurrentModel current(host, top);
  CallResult r = call("probe", 2, {"'call'", "'getBlocksAndParametersForKintar'", "'top'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  const mxArray* table = r.outputs[1].get();
  ASSERT_TRUE(mxIsCell(table));
  ASSERT_EQ(dimsOf(table), (std::vector<mwSize>{2, 12}));
  auto at = [&](size_t row, size_t column) { return mxGetCell(table, row + column * 2); };

  const char* texts[2][7] = {{"top", "block_diagram", "", "", "", "", ""},
                             {"top/Add", "block", "S-Function", "lib/Add",
                              "Fennick Advanced Blockset primitive", "Kintar/Add", "Add"}};
  for (size_t row = 0; row < 2; ++row)
    for (size_t column = 0; column < 7; ++column) {
      ASSERT_TRUE(mxIsChar(at(row, column))) << row << "," << column;
      EXPECT_EQ(textOf(at(row, column)), texts[row][column]) << row << "," << column;
    }
  for (size_t row = 0; row < 2; ++row) {
    ASSERT_TRUE(mxIsDouble(at(row, 8)));
    EXPECT_EQ(mxGetNumberOfElements(at(row, 8)), 1u);
  }
  EXPECT_EQ(mxGetScalar(at(1, 8)), 2.5);

  // The root has no ports: a 1-by-0 struct that still has the fields.
  EXPECT_EQ(dimsOf(at(0, 7)), (std::vector<mwSize>{1, 0}));
  EXPECT_EQ(mxGetNumberOfFields(at(0, 7)), 6);

  const mxArray* ports = at(1, 7);
  ASSERT_TRUE(mxIsStruct(ports));
  ASSERT_EQ(dimsOf(ports), (std::vector<mwSize>{1, 4}));
  const char* fields[] = {"Type", "Position", "SrcBlock", "SrcPort", "DstBlock", "DstPort"};
  for (int f = 0; f < 6; ++f) EXPECT_STREQ(mxGetFieldNameByNumber(ports, f), fields[f]);
  struct Port {
    const char* type;
    std::vector<double> position, srcBlock, srcPort, dstBlock, dstPort;
  };
  const Port expected[] = {{"1", {10, 20}, {7}, {0}, {}, {}},
                           {"2", {10, 30}, {-1}, {-1}, {}, {}},
                           {"enable", {15, 5}, {8}, {1}, {}, {}},
                           {"1", {40, 25}, {}, {}, {9, 11}, {0, 2}}};
  for (size_t p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const Port& e = expected[p];
    EXPECT_EQ(textOf(mxGetFieldByNumber(ports, p, 0)), e.type);
    EXPECT_EQ(doublesOf(mxGetFieldByNumber(ports, p, 1)), e.position);
    EXPECT_EQ(doublesOf(mxGetFieldByNumber(ports, p, 2)), e.srcBlock);
    EXPECT_EQ(doublesOf(mxGetFieldByNumber(ports, p, 3)), e.srcPort);
    EXPECT_EQ(doublesOf(mxGetFieldByNumber(ports, p, 4)), e.dstBlock);
    EXPECT_EQ(doublesOf(mxGetFieldByNumber(ports, p, 5)), e.dstPort);
    // No source is [], no destinations a 1-by-0 row.
    if (e.srcBlock.empty()) {
      EXPECT_EQ(dimsOf(mxGetFieldByNumber(ports, p, 2)), (std::vector<mwSize>{0, 0}));
    }
    EXPECT_EQ(mxGetM(mxGetFieldByNumber(ports, p, 4)), 1u);
  }

  for (size_t column = 9; column < 12; ++column) {
    const mxArray* s = at(1, column);
    ASSERT_TRUE(mxIsStruct(s)) << column;
    EXPECT_STREQ(mxGetFieldNameByNumber(s, 0), "Inport");
    EXPECT_STREQ(mxGetFieldNameByNumber(s, 1), "Outport");
  }
  EXPECT_EQ(doublesOf(mxGetField(at(1, 9), 0, "Inport")), (std::vector<double>{1, 4}));
  EXPECT_EQ(doublesOf(mxGetField(at(1, 9), 0, "Outport")), (std::vector<double>{1}));
  const mxArray* inTypes = mxGetField(at(1, 10), 0, "Inport");
  ASSERT_TRUE(mxIsCell(inTypes));
  EXPECT_EQ(dimsOf(inTypes), (std::vector<mwSize>{1, 2}));
  EXPECT_EQ(textOf(mxGetCell(inTypes, 0)), "sfix16_En15");
  EXPECT_EQ(textOf(mxGetCell(inTypes, 1)), "double");
  EXPECT_EQ(textOf(mxGetCell(mxGetField(at(1, 10), 0, "Outport"), 0)), "FENB_Type");
  EXPECT_EQ(doublesOf(mxGetField(at(1, 11), 0, "Inport")), (std::vector<double>{0, 1}));
  EXPECT_EQ(dimsOf(mxGetField(at(0, 9), 0, "Inport")), (std::vector<mwSize>{1, 0}));
}

TEST_F(ModelFunctionsTest, ScriptStandInsCheckRecordAndFail) {
  EXPECT_THROW(ScriptStandIn(host, "no_such_script"), std::invalid_argument);
  ScriptStandIn open(host, "fenba.openProgressBar");
  ScriptStandIn close(host, "fenba.closeProgressBar");
  ScriptStandIn launch(host, "nrv_fennick_internal_VCD_launch");
  ScriptStandIn connectivity(host, "nrv_fennick_internal_get_connectivity");
  Host::CurrentModel current(host, top);

  // As the control block and the VCD sink evaluate them.
  CallResult r = call("probe", 1, {"'eval'", "'fenba.openProgressBar(gcs);'"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 0.0);
  host.eval("fenba.closeProgressBar(gcs);");
  host.eval("nrv_fennick_internal_VCD_launch('\"/tmp/a b.txt\"', 'sb', 2, '8 1', 'x y');");
  ASSERT_EQ(open.calls().size(), 1u);
  ASSERT_EQ(close.calls().size(), 1u);
  EXPECT_EQ(textOf(open.calls()[0][0].get()), "top/sub");
  ASSERT_EQ(launch.calls().size(), 1u);
  EXPECT_EQ(textOf(launch.calls()[0][0].get()), "\"/tmp/a b.txt\"");
  EXPECT_EQ(mxGetScalar(launch.calls()[0][2].get()), 2.0);
  EXPECT_EQ(textOf(launch.calls()[0][4].get()), "x y");

  struct Bad {
    const char* statement;
    const char* error;
  };
  const Bad bad[] = {
      {"nrv_fennick_internal_VCD_launch('f', 'sb', '2', '8 1', 'x y')",
       "nrv_fennick_internal_VCD_launch: argument 3 is of class 'char'."},
      {"fenba.openProgressBar()", "Not enough input arguments."},
      {"nrv_fennick_internal_get_connectivity(1)",
       "nrv_fennick_internal_get_connectivity: argument 1 is of class 'double'."},
  };
  for (const Bad& b : bad) {
    try {
      host.eval(b.statement);
      ADD_FAILURE() << b.statement;
    } catch (const mexhost::MatlabError& e) {
      EXPECT_EQ(std::string(e.what()), b.error);
    }
  }

  // Told to fail, a trapped call returns its status and leaves the text in lasterr.
  connectivity.failWith("connectivity check failed");
  r = call("probe", 1, {"'trapcall'", "'nrv_fennick_internal_get_connectivity'", "'top/Add'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 1.0);
  EXPECT_EQ(host.lastError(), "connectivity check failed");
  EXPECT_TRUE(connectivity.calls().empty());
  connectivity.failWith("");
  r = call("probe", 1, {"'trapcall'", "'nrv_fennick_internal_get_connectivity'", "'top/Add'"});
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 0.0);
  EXPECT_EQ(connectivity.calls().size(), 1u);
  EXPECT_EQ(open.calls().size(), close.calls().size());
}

}  // namespace
