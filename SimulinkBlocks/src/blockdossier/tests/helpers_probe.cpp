/* Edge cases of the MATLAB helpers as a MEX command, so that the same cases
 * run in GNU Octave and in the project's MEX host. Returns a report: one line
 * per case, "ok <case>" or "FAIL <case>: <what came instead>". */
#include <blockdossier/MatlabHelpers.h>

#include "mex.h"

#include <string>

namespace {

// Runs the MATLAB helpers on fixed inputs and compares what they give, as text, with what is
// expected. The small wrappers turn an array, a truth value or a NorvaneException into a string,
// so that check can serve all the cases and a mismatch does not stop the later ones. The report is
// a global that can outlive one call of the command, which is why mexFunction clears it before the
// first case.
std::string report;

void check(std::string const& name, std::string const& expected, std::string const& got)
{
    if (expected == got)
        report += "ok " + name + "\n";
    else
        report += "FAIL " + name + ": expected [" + expected + "] got [" + got + "]\n";
}

std::string alloc_text(mxArray* array)
{
    // The helper's buffer is the caller's to free with mxFree, so it is copied first. The array is
    // used up here as well: callers pass a fresh one.
    char* text = alloc_mxGetString(array);
    std::string result = text;
    mxFree(text);
    mxDestroyArray(array);
    return result;
}

std::string eval_error(std::string const& expression)
{
    try {
        evaluate_expression(expression);
        return "no error";
    } catch (NorvaneException const& e) {
        return e.what();
    }
}

std::string boolean(std::string const& expression)
{
    try {
        return evaluate_boolean_expression(expression) ? "true" : "false";
    } catch (NorvaneException const& e) {
        return e.what();
    }
}

} // namespace

void mexFunction(int, mxArray* plhs[], int, mxArray const*[])
{
    report.clear();
    check("alloc of a string", "on", alloc_text(mxCreateString("on")));
    // An array that is not text is expected to give "1", not its digits, here for the number 5.
    check("alloc of a number", "1", alloc_text(mxCreateDoubleScalar(5)));
    check("alloc of an empty string", "", alloc_text(mxCreateString("")));

    check("quoted name", "top/sub block", get_block_name_from_parameters("'top/sub block' 3"));
    check("plain name", "top/sub", get_block_name_from_parameters("top/sub 3"));
    // Without a closing quote the opening one counts as part of the name.
    check("unclosed quote", "'top/sub", get_block_name_from_parameters("'top/sub"));
    check("empty quotes", "", get_block_name_from_parameters("''"));
    check("no blank", "top/sub", get_block_name_from_parameters("top/sub"));

    check("boolean true", "true", boolean("true"));
    check("boolean false", "false", boolean("false"));
    // Only a logical value can be true; the double 1 is expected to give false.
    check("boolean of a double", "false", boolean("1"));

    check("syntax error", "Error evaluating expression : 1 +", eval_error("1 +"));
    mxArray const* value = evaluate_expression("2.5");
    check("value", "2.5", value && mxGetNumberOfElements(value) == 1 && mxGetScalar(value) == 2.5 ? "2.5" : "other");
    // The evaluation leaves its result in this workspace variable, so the read has to follow the
    // evaluation of 2.5 directly.
    mxArray const* variable = mexGetVariablePtr("caller", "fenb_var");
    check("variable stays in the workspace", "2.5", variable && mxGetScalar(variable) == 2.5 ? "2.5" : "other");

    plhs[0] = mxCreateString(report.c_str());
}
