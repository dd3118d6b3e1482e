// The statement evaluator behind mexEvalString: assignments and calls whose
// arguments are literals (numbers, 1+2i, 'text', [matrices], {cells}),
// workspace names, calls of registered functions and scalar arithmetic
// (+ - * / ^, with a matrix operand only where MATLAB scales element-wise).
#pragma once

#include "mexhost/host.hpp"

#include <string>

namespace mexhost::detail {

// Runs `program` in `workspace`. Raises MexError on a syntax error (nothing
// runs then) or on the first failing statement (earlier ones stay done).
void evaluate(Host& host, Workspace& workspace, const std::string& program);

// The value of one expression.
ArrayPtr evaluateExpression(Host& host, Workspace& workspace, const std::string& expression);

}  // namespace mexhost::detail
