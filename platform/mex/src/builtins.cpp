// MATLAB built-ins answered by the host: constants, struct(...), disp and
// lasterr. Tests may replace any of them with registerFunction.
#include "builtins.hpp"

#include "array_impl.hpp"
#include "scope_impl.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace mexhost::detail {
namespace {

Function constant(ArrayPtr (*make)()) {
  return [make](int, const Args& args) {
    if (!args.empty()) raise("Too many input arguments.");
    Results r;
    r.push_back(make());
    return r;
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
    if (!mxIsChar(args[k]) || mxGetM(args[k]) > 1) raise("struct: field names must be character vectors.");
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
  host.registerFunction("Inf", constant([] { return newScalar(std::numeric_limits<double>::infinity()); }));
  host.registerFunction("NaN", constant([] { return newScalar(std::numeric_limits<double>::quiet_NaN()); }));
  host.registerFunction("struct", makeStruct);
  host.registerFunction("disp", [&host](int, const Args& args) {
    if (args.size() != 1) raise("disp: exactly one argument expected.");
    if (args[0]) host.print(display(args[0]));
    return Results{};
  });
  host.registerFunction("lasterr", [&host](int, const Args& args) {
    if (!args.empty()) raise("Too many input arguments.");
    Results r;
    r.push_back(newString(host.lastError()));
    return r;
  });
}

}  // namespace mexhost::detail
