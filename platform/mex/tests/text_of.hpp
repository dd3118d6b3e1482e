// The text of a char array for test assertions ("<not text>" otherwise).
#pragma once

#include "matrix.h"

#include <string>

inline std::string textOf(const mxArray* a) {
  char* s = mxArrayToString(a);
  std::string t = s ? s : "<not text>";
  mxFree(s);
  return t;
}
