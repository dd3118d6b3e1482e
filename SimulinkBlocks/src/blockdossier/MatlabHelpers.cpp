#include <blockdossier/MatlabHelpers.h>

#include "mex.h"

#include <cstring>

void set_param(mxArray const* block, char const* name, mxArray* value)
{
    mxArray* args[3] = {const_cast<mxArray*>(block), mxCreateString(name), value};
    mexCallMATLAB(0, nullptr, 3, args, "set_param");
    mxDestroyArray(args[1]);
}

void set_param_string(mxArray const* block, char const* name, char const* value)
{
    mxArray* text = mxCreateString(value);
    set_param(block, name, text);
    mxDestroyArray(text);
}

mxArray* get_param(char const* block, char const* name)
{
    mxArray* args[2] = {mxCreateString(block), mxCreateString(name)};
    mxArray* result = nullptr;
    mexCallMATLAB(1, &result, 2, args, "get_param");
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    return result;
}

double get_param_double(char const* block, char const* name) { return mxGetScalar(get_param(block, name)); }

char* get_param_string(char const* block, char const* name) { return alloc_mxGetString(get_param(block, name)); }

// One allocator for both cases, so that the caller can always use mxFree.
char* alloc_mxGetString(mxArray const* array)
{
    if (!mxIsChar(array)) {
        char* one = static_cast<char*>(mxMalloc(2));
        std::strcpy(one, "1");
        return one;
    }
    std::size_t const size = mxGetN(array) + 1;
    char* text = static_cast<char*>(mxMalloc(size));
    mxGetString(array, text, size);
    return text;
}

void print_mxarray(mxArray const* array)
{
    mexPrintf("Class is %s\n", mxGetClassName(array));
    mexPrintf("Numel is %d\n", static_cast<int>(mxGetNumberOfElements(array)));
    mxArray* arg = const_cast<mxArray*>(array);
    mexCallMATLAB(0, nullptr, 1, &arg, "disp");
}

// Outside a MEX call (a native method runs on the Java layer's behalf) the
// trap flag may not take; an error that escapes all the same is a failed call.
bool call_matlab_trapped(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], char const* name)
{
    mexSetTrapFlag(1);
    int status = 1;
    try {
        status = mexCallMATLAB(nlhs, plhs, nrhs, prhs, name);
    } catch (...) {
        status = 1;
    }
    mexSetTrapFlag(0);
    return status == 0;
}

mxArray const* evaluate_expression(std::string const& expression)
{
    std::string const statement = "fenb_var = " + expression + ";";
    if (mexEvalString(statement.c_str()) != 0)
        throw NorvaneException("Error evaluating expression : " + expression);
    return mexGetVariablePtr("caller", "fenb_var");
}

mxArray const* evaluate_expression_debug(std::string const& expression)
{
    mexPrintf("%s\n", expression.c_str());
    return evaluate_expression(expression);
}

bool evaluate_boolean_expression(std::string const& expression)
{
    mxArray const* value = evaluate_expression(expression);
    return value && mxIsLogical(value) && mxGetNumberOfElements(value) > 0 && mxGetLogicals(value)[0];
}

std::string get_block_name_from_parameters(std::string text)
{
    if (!text.empty() && text[0] == '\'') {
        std::string::size_type const close = text.find('\'', 1);
        if (close == std::string::npos)
            return text;
        return text.substr(1, close - 1);
    }
    return text.substr(0, text.find(' '));
}
