// Fatal conditions of the compiler. Each stage throws FatalError where the
// program has to stop; the driver prints the text on standard error and
// ends with status 1, so every stage stays testable without ending a process.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vexpr {

class FatalError : public std::runtime_error {
 public:
  // `text` is printed exactly as given (line break included where it has one).
  explicit FatalError(const std::string& text) : std::runtime_error(text) {}
};

// printf-style composition for the texts of FatalError.
__attribute__((format(printf, 1, 2))) inline std::string formatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(&text[0], text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace vexpr
