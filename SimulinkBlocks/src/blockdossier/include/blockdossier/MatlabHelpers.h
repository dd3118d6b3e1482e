// Small wrappers of MATLAB's MEX interface for the S-functions and the model
// libraries: block parameters through get_param and set_param, texts of
// character arrays, and evaluation of MATLAB expressions. They run inside a
// MEX call on MATLAB's thread; arrays and texts they return belong to the
// current MEX call unless the caller frees them (mxDestroyArray, mxFree).
#ifndef BLOCKDOSSIER_MATLABHELPERS_H
#define BLOCKDOSSIER_MATLABHELPERS_H

#include "mex.h"

#include <exception>
#include <string>

class NorvaneException : public std::exception {
public:
    explicit NorvaneException(std::string message_) : message(std::move(message_)) {}
    char const* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

void set_param(mxArray const* block, char const* name, mxArray* value);
void set_param_string(mxArray const* block, char const* name, char const* value);
mxArray* get_param(char const* block, char const* name);
double get_param_double(char const* block, char const* name);
char* get_param_string(char const* block, char const* name);

// A new text from mxMalloc: the characters of a character array (as many as
// fit in columns + 1), or "1" for any other array. Free it with mxFree.
char* alloc_mxGetString(mxArray const* array);

void print_mxarray(mxArray const* array);

// mexCallMATLAB with MATLAB's errors trapped: true when the call succeeded.
bool call_matlab_trapped(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], char const* name);

// Evaluates "fenb_var = <expression>;" in the calling workspace and returns
// that variable's read-only array. Throws NorvaneException on an error.
mxArray const* evaluate_expression(std::string const& expression);
mxArray const* evaluate_expression_debug(std::string const& expression);
// True when the value is a logical array whose first element is true.
bool evaluate_boolean_expression(std::string const& expression);

// 'quoted name' rest -> quoted name; otherwise the text up to its first blank.
std::string get_block_name_from_parameters(std::string text);

#endif
