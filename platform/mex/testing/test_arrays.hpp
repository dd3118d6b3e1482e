// Small views of arrays and calls for test assertions.
#pragma once

#include "matrix.h"
#include "mexhost/host.hpp"

#include <string>
#include <vector>

// The text of a char array ("<not text>" otherwise).
inline std::string textOf(const mxArray* a) {
  char* s = mxArrayToString(a);
  std::string t = s ? s : "<not text>";
  mxFree(s);
  return t;
}

inline std::vector<mwSize> dimsOf(const mxArray* a) {
  return {mxGetDimensions(a), mxGetDimensions(a) + mxGetNumberOfDimensions(a)};
}

// Calls `function` with arguments written as expressions, e.g.
// callWith(host, "probe", 1, {"'echo'", "[1 2]"}).
inline mexhost::CallResult callWith(mexhost::Host& host, const std::string& function, int nargout,
                                    const std::vector<std::string>& expressions) {
  std::vector<mexhost::ArrayPtr> values;
  mexhost::Args args;
  for (const std::string& e : expressions) {
    values.push_back(host.value(e));
    args.push_back(values.back().get());
  }
  return host.call(function, nargout, args);
}
