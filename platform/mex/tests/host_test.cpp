// The host driving real MEX modules: loading, calls, errors, trap semantics,
// workspaces, captured output and the memory of each call.
#include "mexhost/host.hpp"
#include "mex.h"
#include "test_arrays.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using mexhost::Args;
using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;
using mexhost::Results;

namespace {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.load(PROBE_MODULE, "probe");
    host.registerFunction(
        "failing", [](int, const Args&) -> Results { throw mexhost::MatlabError("it failed"); });
    host.registerFunction("answer", [](int, const Args&) {
      Results r;
      r.emplace_back(mxCreateDoubleScalar(42));
      return r;
    });
  }

  // Arguments are written as expressions, e.g. call("probe", 1, {"'echo'", "[1 2]"}).
  CallResult call(const std::string& function, int nargout,
                  const std::vector<std::string>& expressions) {
    return callWith(host, function, nargout, expressions);
  }

  Host host;
};

TEST_F(HostTest, CallsReturnResultsWithOneOwnerEach) {
  ArrayPtr input = host.value("[1 2 3]");
  CallResult r = host.call("probe", 1, {host.value("'echo'").get(), input.get()});
  ASSERT_TRUE(r.ok()) << *r.error;
  ASSERT_EQ(r.outputs.size(), 1u);
  EXPECT_NE(r.outputs[0].get(), input.get());  // an input handed back is copied
  EXPECT_EQ(mxGetPr(r.outputs[0].get())[2], 3.0);

  r = call("probe", 2, {"'twice'"});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.outputs.size(), 2u);
  EXPECT_NE(r.outputs[0].get(), r.outputs[1].get());
  EXPECT_EQ(mxGetScalar(r.outputs[1].get()), 7.0);

  r = call("probe", 0, {"'nothing'"});
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.outputs.empty());
}

TEST_F(HostTest, ErrorsEndTheCallWithTheirText) {
  struct Case {
    std::vector<std::string> args;
    int nargout;
    const char* error;
    const char* identifier = "";
  };
  const Case cases[] = {
      {{"'identified'", "'probe:bad'", "'value'"}, 0, "value 7", "probe:bad"},
      {{"'error'", "'bad input'"}, 0, "bad input"},
      {{"'catchstd'"}, 1, "not swallowed"},
      {{"'throw'"}, 0, "Unexpected exception in MEX file \"probe\": bad thing"},
      {{"'throwint'"}, 0, "Unexpected exception in MEX file \"probe\"."},
      {{"'nothing'"}, 1, "One or more output arguments not assigned during call to \"probe\"."},
      {{"'echo'", "1"}, 2, "One or more output arguments not assigned during call to \"probe\"."},
      {{"'call'", "'failing'"}, 1, "it failed"},
      {{"'call'", "'nosuch'"}, 1, "Undefined function 'nosuch'."},
      {{"'call'", "'answer'"},
       3,
       "One or more output arguments not assigned during call to \"answer\"."},
      {{}, 0, "probe: first argument must name an action"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    CallResult r = call("probe", c.nargout, c.args);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, c.error);
    EXPECT_EQ(host.lastError(), c.error);
    EXPECT_EQ(r.identifier, c.identifier);
    EXPECT_EQ(host.lastErrorIdentifier(), c.identifier);
  }
  CallResult r = call("nosuch", 0, {});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(*r.error, "Undefined function 'nosuch'.");
}

TEST_F(HostTest, TrapFlagAndTrappedCalls) {
  CallResult r = call("probe", 2, {"'trapcall'", "'failing'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 1.0);
  EXPECT_EQ(textOf(r.outputs[1].get()), "unset");  // results untouched on failure
  EXPECT_EQ(host.lastError(), "it failed");

  r = call("probe", 2, {"'trapcall'", "'answer'"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 0.0);
  EXPECT_EQ(mxGetScalar(r.outputs[1].get()), 42.0);

  // The flag belongs to the call that set it.
  r = call("probe", 1, {"'call'", "'failing'"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(*r.error, "it failed");

  r = call("probe", 2, {"'withtrap'", "'failing'"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(textOf(r.outputs[0].get()), "MException");
  EXPECT_EQ(textOf(r.outputs[1].get()), "it failed");
  // The exception object carries the identifier of the error it stands for.
  r = call("probe", 3, {"'withtrap'", "'probe'", "'identified'", "'probe:bad'", "'value'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(textOf(r.outputs[1].get()), "value 7");
  EXPECT_EQ(textOf(r.outputs[2].get()), "probe:bad");
  r = call("probe", 1, {"'withtrap'", "'answer'"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 42.0);

  // A module reached by name from a module: the nested call has its own scope.
  r = call("probe", 2, {"'call'", "'probe'", "'count'"});
  ASSERT_TRUE(r.ok()) << *r.error;
  EXPECT_EQ(mxGetScalar(r.outputs[1].get()),
            mxGetScalar(call("probe", 1, {"'count'"}).outputs[0].get()) - 1);
}

TEST_F(HostTest, PrintAndWarningsAreCaptured) {
  ASSERT_TRUE(call("probe", 0, {"'print'"}).ok());
  EXPECT_EQ(host.transcript(), "answer=42\nWarning: careful\nWarning: careful again\ndone\n");
  ASSERT_EQ(host.warnings().size(), 2u);
  EXPECT_EQ(host.warnings()[0], "careful");
  EXPECT_EQ(host.warnings()[1], "careful again");
  host.clearTranscript();
  EXPECT_TRUE(host.transcript().empty());
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(HostTest, EvalStringReportsStatusAndNeverEndsTheCall) {
  CallResult r = call("probe", 1, {"'eval'", "'x = 3; y = ''t'';'"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 0.0);
  EXPECT_EQ(mxGetScalar(host.base().get("x")), 3.0);
  EXPECT_EQ(textOf(host.base().get("y")), "t");

  for (const char* bad : {"'z = ['", "'z = nosuch;'", "'failing'"}) {
    SCOPED_TRACE(bad);
    r = call("probe", 1, {"'eval'", bad});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(mxGetScalar(r.outputs[0].get()), 1.0);
  }
  EXPECT_EQ(host.lastError(), "it failed");
  EXPECT_EQ(host.base().get("z"), nullptr);
}

TEST_F(HostTest, WorkspacesBaseCallerAndGlobal) {
  host.eval("v = 'base value';");
  host.global().put("g", host.value("[1 2]"));
  struct Case {
    const char* workspace;
    const char* name;
    const char* expected;  // text of the value, or "missing"
  };
  const Case reads[] = {{"base", "v", "base value"},
                        {"caller", "v", "base value"},
                        {"global", "v", "missing"},
                        {"nope", "v", "missing"},
                        {"base", "absent", "missing"}};
  for (const Case& c : reads) {
    SCOPED_TRACE(std::string(c.workspace) + " " + c.name);
    CallResult r =
        call("probe", 1,
             {"'getvar'", std::string("'") + c.workspace + "'", std::string("'") + c.name + "'"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(textOf(r.outputs[0].get()), c.expected);
  }
  EXPECT_EQ(
      mxGetNumberOfElements(call("probe", 1, {"'getvar'", "'global'", "'g'"}).outputs[0].get()),
      2u);

  struct Put {
    const char* workspace;
    const char* name;
    double status;
  };
  const Put puts[] = {
      {"base", "p", 0}, {"global", "q", 0}, {"base", "1p", 1}, {"elsewhere", "p", 1}};
  for (const Put& p : puts) {
    CallResult r = call(
        "probe", 1,
        {"'putvar'", std::string("'") + p.workspace + "'", std::string("'") + p.name + "'", "{7}"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(mxGetScalar(r.outputs[0].get()), p.status) << p.workspace << " " << p.name;
  }
  ASSERT_NE(host.base().get("p"), nullptr);
  EXPECT_TRUE(mxIsCell(host.base().get("p")));
  EXPECT_NE(host.global().get("q"), nullptr);

  // Inside a function workspace "caller" is that workspace, not the base one.
  {
    Host::CallerFrame frame(host);
    ASSERT_TRUE(call("probe", 1, {"'putvar'", "'caller'", "'local'", "1"}).ok());
    ASSERT_TRUE(call("probe", 1, {"'eval'", "'fenb_var = 5;'"}).ok());
    EXPECT_NE(frame.workspace().get("local"), nullptr);
    EXPECT_NE(frame.workspace().get("fenb_var"), nullptr);
    EXPECT_EQ(textOf(call("probe", 1, {"'getvar'", "'caller'", "'v'"}).outputs[0].get()),
              "missing");
  }
  EXPECT_EQ(host.base().get("local"), nullptr);
  EXPECT_EQ(host.base().get("fenb_var"), nullptr);
}

TEST_F(HostTest, EachCallReleasesItsMemoryAlsoOnError) {
  ArrayPtr action = host.value("'leak'");
  const size_t arrays = mexhost::liveArrays(), blocks = mexhost::liveBlocks();
  EXPECT_TRUE(host.call("probe", 0, {action.get()}).ok());
  EXPECT_FALSE(host.call("probe", 1, {action.get()}).ok());
  EXPECT_EQ(mexhost::liveArrays(), arrays);
  EXPECT_EQ(mexhost::liveBlocks(), blocks);

  // A registered function's temporaries go; its results stay.
  host.registerFunction("maker", [](int, const Args&) {
    mxCreateCellMatrix(3, 3);
    mxMalloc(10);
    Results r;
    r.emplace_back(mxCreateDoubleScalar(1));
    return r;
  });
  {
    CallResult r = host.call("maker", 1, {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(mexhost::liveArrays(), arrays + 1);
  }
  EXPECT_EQ(mexhost::liveArrays(), arrays);
  EXPECT_EQ(mexhost::liveBlocks(), blocks);
}

TEST_F(HostTest, PersistentMemoryOutlivesTheCall) {
  const size_t arrays = mexhost::liveArrays(), blocks = mexhost::liveBlocks();
  ASSERT_TRUE(call("probe", 0, {"'keep'"}).ok());
  EXPECT_EQ(mexhost::liveArrays(), arrays + 1);
  EXPECT_EQ(mexhost::liveBlocks(), blocks + 1);
  EXPECT_EQ(mxGetScalar(call("probe", 1, {"'kept'"}).outputs[0].get()), 1.0);
  ASSERT_TRUE(call("probe", 0, {"'release'"}).ok());
  EXPECT_EQ(mexhost::liveArrays(), arrays);
  EXPECT_EQ(mexhost::liveBlocks(), blocks);
}

TEST_F(HostTest, ModulesAreLoadedPrivatelyAndKeepTheirOwnState) {
  host.load(PROBE_TWIN_MODULE, "twin");
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(call("probe", 0, {"'nothing'"}).ok());
  EXPECT_EQ(mxGetScalar(call("twin", 1, {"'count'"}).outputs[0].get()), 1.0);
  EXPECT_EQ(mxGetScalar(call("probe", 1, {"'count'"}).outputs[0].get()), 4.0);

  void* handle = dlopen(PROBE_MODULE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(dlsym(handle, "mexFunction"), nullptr);
  EXPECT_EQ(dlsym(handle, "probeInternal"), nullptr);  // hidden
  dlclose(handle);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "mexFunction"), nullptr);  // not in the global scope
}

TEST_F(HostTest, ModulesGiveTheirExportedSymbolsOnly) {
  mexhost::Module& twin = host.load(PROBE_TWIN_MODULE, "twin");
  EXPECT_EQ(twin.symbol("mexFunction"), reinterpret_cast<void*>(twin.entry()));
  EXPECT_EQ(twin.symbol("probeInternal"), nullptr);  // hidden
  EXPECT_EQ(twin.symbol(nullptr), nullptr);
  EXPECT_EQ(host.module("twin"), &twin);
  EXPECT_EQ(host.module("answer"), nullptr);  // a function, not a module
  EXPECT_EQ(host.module("absent"), nullptr);
}

TEST_F(HostTest, CallbackScopeFreesEachCallAndGivesTheBareErrorText) {
  struct Case {
    const char* what;
    void (*body)(void*);
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"success",
       [](void*) {
         mxCreateCellMatrix(2, 2);
         mxMalloc(8);
       },
       std::nullopt},
      {"mexErrMsgTxt",
       [](void*) {
         mxCreateDoubleScalar(1);
         mexErrMsgTxt("own text");
       },
       "own text"},
      {"std::exception", [](void*) { throw std::out_of_range("no port 3"); }, "no port 3"},
      {"other", [](void*) { throw 42; }, "Unexpected exception of unknown type."},
      {"untrapped call", [](void*) { mexCallMATLAB(0, nullptr, 0, nullptr, "failing"); },
       "it failed"},
  };
  mexhost::CallbackScope scope;
  const size_t arrays = mexhost::liveArrays(), blocks = mexhost::liveBlocks();
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      host.setLastError("");
      EXPECT_EQ(scope.run(c.body, nullptr), c.error) << c.what;
      EXPECT_EQ(host.lastError(), c.error.value_or("")) << c.what;
      EXPECT_EQ(mexhost::liveArrays(), arrays) << c.what;
      EXPECT_EQ(mexhost::liveBlocks(), blocks) << c.what;
    }
}

TEST_F(HostTest, CallbackScopeNestedCallsKeepTheOuterCallsMemory) {
  struct Outer {
    mexhost::CallbackScope* scope;
    size_t liveBefore = 0, liveAfter = 0;
    double kept = 0;
  };
  mexhost::CallbackScope scope;
  Outer outer{&scope};
  const size_t arrays = mexhost::liveArrays();
  auto error = scope.run(
      [](void* context) {
        auto& o = *static_cast<Outer*>(context);
        mxArray* made = mxCreateDoubleScalar(5);
        o.liveBefore = mexhost::liveArrays();
        o.scope->run([](void*) { mxCreateDoubleScalar(6); }, nullptr);
        o.liveAfter = mexhost::liveArrays();
        o.kept = mxGetScalar(made);
      },
      &outer);
  EXPECT_FALSE(error);
  EXPECT_EQ(outer.liveAfter, outer.liveBefore);  // the inner call's array went with it
  EXPECT_EQ(outer.kept, 5.0);                    // the outer call's array stayed
  EXPECT_EQ(mexhost::liveArrays(), arrays);
}

}  // namespace
