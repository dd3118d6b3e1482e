// The MATLAB helpers in the project's MEX host: the probe's cases (also run
// in GNU Octave), and the calls that need the Simulink functions.
#include <blockdossier/MatlabHelpers.h>

#include "mex.h"
#include "mexhost/host.hpp"
#include "mexhost/scope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text_of(mxArray const* a)
{
    // mxGetString also writes a terminator, so the buffer needs one character more than the array
    // has elements. The last line cuts the text at that terminator: "gain" uses five characters
    // and returns four.
    std::string text(mxGetNumberOfElements(a) + 1, '\0');
    mxGetString(a, text.data(), text.size());
    return text.substr(0, text.find('\0'));
}

// GoogleTest builds a new fixture for each test, so `calls` starts empty. Registered functions
// capture the fixture and append to it.
class Helpers : public ::testing::Test {
protected:
    mexhost::Host host;
    std::vector<std::string> calls;

    // Runs the body as a MEX call does; the text of any error that ends it.
    std::string run(std::function<void()> const& body)
    {
        // Declared first so that it outlives the body and the error taken from it. An empty result
        // from run means the body ended without an error.
        mexhost::CallScope scope;
        auto error = mexhost::runGuarded("test", body);
        return error ? *error : "";
    }
};

} // namespace

TEST_F(Helpers, ProbeCasesPass)
{
    host.load(HELPERS_PROBE, "probe");
    mexhost::CallResult result = host.call("probe", 1, {});
    // This must stop the test, because the output read next exists only after a successful call.
    ASSERT_TRUE(result.ok()) << *result.error;
    std::string const report = text_of(result.outputs.at(0).get());
    EXPECT_EQ(report.find("FAIL"), std::string::npos) << report;
    // An empty report would also contain no FAIL, so one line that must be present is checked too.
    EXPECT_NE(report.find("ok variable stays in the workspace"), std::string::npos) << report;
}

TEST_F(Helpers, PrintShowsClassAndCountBeforeTheArray)
{
    // Recording the size instead of printing the array leaves only the helper's own two lines in
    // the transcript.
    host.registerFunction("disp", [this](int, mexhost::Args const& args) {
        calls.push_back("disp " + std::to_string(mxGetM(args.at(0))) + "x" + std::to_string(mxGetN(args.at(0))));
        return mexhost::Results();
    });
    EXPECT_EQ(run([] { print_mxarray(mxCreateDoubleMatrix(2, 3, mxREAL)); }), "");
    EXPECT_EQ(host.transcript(), "Class is double\nNumel is 6\n");
    EXPECT_EQ(calls, (std::vector<std::string>{"disp 2x3"}));
}

TEST_F(Helpers, ParametersGoThroughGetParamAndSetParam)
{
    // One parameter answers with text, one with a number, and other names raise a MATLAB error,
    // which covers both readers and the failure path.
    host.registerFunction("get_param", [this](int, mexhost::Args const& args) {
        std::string const name = text_of(args.at(1));
        calls.push_back("get " + text_of(args.at(0)) + " " + name);
        mexhost::Results r;
        if (name == "gain")
            r.emplace_back(mxCreateString("7.5"));
        else if (name == "latency")
            r.emplace_back(mxCreateDoubleScalar(3));
        else
            throw mexhost::MatlabError("block does not have a parameter named '" + name + "'");
        return r;
    });
    host.registerFunction("set_param", [this](int, mexhost::Args const& args) {
        calls.push_back("set " + text_of(args.at(0)) + " " + text_of(args.at(1)) + " " + text_of(args.at(2)));
        return mexhost::Results();
    });
    std::string got_string;
    double got_double = 0;
    EXPECT_EQ(run([&] {
                  // The caller owns the returned text, so it is copied before mxFree releases it.
                  char* text = get_param_string("top/b", "gain");
                  got_string = text;
                  mxFree(text);
                  got_double = get_param_double("top/b", "latency");
                  mxArray* block = mxCreateString("top/b");
                  // The apostrophe must arrive unchanged. It would end the string early if the
                  // value were pasted unescaped into quoted MATLAB code.
                  set_param_string(block, "gain", "it's");
                  set_param(block, "latency", mxCreateString("4"));
              }),
              "");
    EXPECT_EQ(got_string, "7.5");
    EXPECT_EQ(got_double, 3.0);
    // One shared list for both functions checks the order of the calls as well as their arguments.
    EXPECT_EQ(calls, (std::vector<std::string>{"get top/b gain", "get top/b latency", "set top/b gain it's",
                                               "set top/b latency 4"}));
    // A MATLAB error in get_param ends the MEX call, as in MATLAB.
    EXPECT_EQ(run([] { get_param("top/b", "missing"); }), "block does not have a parameter named 'missing'");
}

TEST_F(Helpers, EvaluationWritesTheCallersVariable)
{
    mxArray const* value = nullptr;
    EXPECT_EQ(run([&] { value = evaluate_expression_debug("[1 2 3]"); }), "");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(mxGetNumberOfElements(value), 3u);
    // The debug variant echoes the expression. The result also stays in the base workspace as
    // fenb_var.
    EXPECT_EQ(host.transcript(), "[1 2 3]\n");
    EXPECT_NE(host.base().get("fenb_var"), nullptr);
    // A malformed expression surfaces as a C++ exception, so it is caught directly and without
    // run.
    EXPECT_THROW(evaluate_expression("(("), NorvaneException);
}
