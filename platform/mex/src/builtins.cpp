// MATLAB built-ins answered by the host: constants, struct(...), disp,
// lasterr, evalin and the recorded dialogs. Tests may replace any of them
// with registerFunction.
#include "builtins.hpp"

#include "array_impl.hpp"
#include "evaluator.hpp"
#include "scope_impl.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace mexhost::detail {

void expectArgs(const Args& args, size_t min, size_t max) {
  if (args.size() < min) raise("Not enough input arguments.");
  if (args.size() > max) raise("Too many input arguments.");
}

std::string textArg(const std::string& function, const Args& args, size_t k) {
  const mxArray* a = args.at(k);
  if (!a || !mxIsChar(a) || a->dims.size() != 2 || (a->dims[0] > 1 && a->numel() > 0))
    raise(function + ": argument " + std::to_string(k + 1) + " must be a character vector.");
  return text(a);
}

Results one(ArrayPtr result) {
  Results r;
  r.push_back(std::move(result));
  return r;
}

namespace {

Function constant(ArrayPtr (*make)()) {
  return [make](int, const Args& args) {
    expectArgs(args, 0, 0);
    return one(make());
  };
}

// evalin(workspace, text): with a result the value of one expression, else
// the statements run; in the base or the caller workspace.
Results evalIn(Host& host, int nargout, const Args& args) {
  expectArgs(args, 2, 2);
  const std::string which = textArg("evalin", args, 0);
  const std::string code = textArg("evalin", args, 1);
  if (which != "base" && which != "caller")
    raise("evalin: the workspace must be 'base' or 'caller'.");
  Workspace& workspace = *host.workspace(which);
  if (nargout == 0) {
    evaluate(host, workspace, code);
    return {};
  }
  return one(evaluateExpression(host, workspace, code));
}

// errordlg(message, title) and warndlg(message, title).
Function dialog(Host& host, const std::string& function) {
  return [&host, function](int, const Args& args) {
    expectArgs(args, 0, 2);
    Dialog d{function, args.size() > 0 ? textArg(function, args, 0) : "",
             args.size() > 1 ? textArg(function, args, 1) : ""};
    host.showDialog(std::move(d));
    return Results{};
  };
}

// struct('name', value, ...): a cell value spreads its elements over a struct
// array of the cell's size; a one-element cell or any other value is shared.
Results makeStruct(int, const Args& args) {
  if (args.size() % 2 != 0) raise("struct: field names and values must come in pairs.");
  std::vector<std::string> names;
  std::vector<mwSize> dims{1, 1};
  bool spread = false;
  for (size_t k = 0; k < args.size(); k += 2) {
    if (!mxIsChar(args[k]) || mxGetM(args[k]) > 1)
      raise("struct: field names must be character vectors.");
    names.push_back(text(args[k]));
    const mxArray* v = args[k + 1];
    if (mxIsCell(v) && v->numel() != 1) {
      if (spread && v->dims != dims) raise("struct: the cell values must all have the same size.");
      dims = v->dims;
      spread = true;
    }
  }
  ArrayPtr s = newStruct(dims, names);
  const size_t numel = s->numel(), fields = names.size();
  for (size_t e = 0; e < numel; ++e)
    for (size_t f = 0; f < fields; ++f) {
      const mxArray* v = args[2 * f + 1];
      if (mxIsCell(v)) v = v->elements[v->numel() == 1 ? 0 : e];
      if (v) setElement(s.get(), e * fields + f, duplicate(v).release());
    }
  Results r;
  r.push_back(std::move(s));
  return r;
}

std::string formatNumber(double re, double im, bool complex) {
  char buffer[64];
  if (complex)
    std::snprintf(buffer, sizeof buffer, "%g%+gi", re, im);
  else
    std::snprintf(buffer, sizeof buffer, "%g", re);
  return buffer;
}

// One line per row; numbers in %g, text as it stands, other classes by size
// and class.
std::string display(const mxArray* a) {
  std::string out;
  const size_t rows = mxGetM(a), cols = mxGetN(a);
  if (mxIsChar(a)) {
    const std::string s = text(a);
    for (size_t r = 0; r < rows; ++r) {
      for (size_t c = 0; c < cols; ++c) out += s[r + c * rows];
      out += '\n';
    }
  } else if (mxIsNumeric(a) || mxIsLogical(a)) {
    const double* im = a->classId == mxDOUBLE_CLASS ? mxGetPi(a) : nullptr;
    for (size_t r = 0; r < rows; ++r) {
      for (size_t c = 0; c < cols; ++c) {
        const size_t k = r + c * rows;
        out += "   " + formatNumber(realValue(a, k), im ? im[k] : 0.0, im != nullptr);
      }
      out += '\n';
    }
  } else {
    std::string dims;
    for (mwSize d : a->dims) dims += (dims.empty() ? "" : "x") + std::to_string(d);
    out = "  [" + dims + " " + className(a) + "]\n";
  }
  return out;
}

}  // namespace

void registerBuiltins(Host& host) {
  host.registerFunction("true", constant([] { return newLogicalScalar(true); }));
  host.registerFunction("false", constant([] { return newLogicalScalar(false); }));
  // MATLAB's spellings: Inf and inf, NaN and nan, pi and eps.
  for (const char* name : {"Inf", "inf"})
    host.registerFunction(
        name, constant([] { return newScalar(std::numeric_limits<double>::infinity()); }));
  for (const char* name : {"NaN", "nan"})
    host.registerFunction(
        name, constant([] { return newScalar(std::numeric_limits<double>::quiet_NaN()); }));
  host.registerFunction("pi", constant([] { return newScalar(3.14159265358979323846); }));
  host.registerFunction("eps",
                        constant([] { return newScalar(std::numeric_limits<double>::epsilon()); }));
  host.registerFunction("struct", makeStruct);
  host.registerFunction("disp", [&host](int, const Args& args) {
    if (args.size() != 1) raise("disp: exactly one argument expected.");
    if (args[0]) host.print(display(args[0]));
    return Results{};
  });
  host.registerFunction("lasterr", [&host](int, const Args& args) {
    expectArgs(args, 0, 0);
    return one(newString(host.lastError()));
  });
  host.registerFunction(
      "evalin", [&host](int nargout, const Args& args) { return evalIn(host, nargout, args); });
  host.registerFunction("errordlg", dialog(host, "errordlg"));
  host.registerFunction("warndlg", dialog(host, "warndlg"));
  // hilite_system(block) or hilite_system(block, scheme): the block is noted.
  host.registerFunction("hilite_system", [&host](int, const Args& args) {
    expectArgs(args, 1, 2);
    host.highlight(textArg("hilite_system", args, 0));
    return Results{};
  });
  registerFixedPoint(host);
  registerModelFunctions(host);
}

}  // namespace mexhost::detail
