// MEX call scopes and the exception net around every entry into a module.
#pragma once

#include "matrix.h"

#include <functional>
#include <optional>
#include <string>

namespace mexhost {

namespace detail {
class Scope;
}

// The memory of one MEX call: arrays and mxMalloc blocks made while it is the
// innermost scope are freed when it ends, unless they were handed out
// (release) or made persistent. Each scope has its own trap flag.
class MX_API CallScope {
 public:
  CallScope();
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // Takes an array made in this scope out of it; the caller now owns it.
  // Returns false when the array does not belong to this scope.
  bool release(mxArray* array);

 private:
  detail::Scope* scope_;
};

// Runs `body` inside the net: returns the error text of whatever escapes it
// (mexErrMsgTxt, a MATLAB error, any exception) or nothing on success. `what`
// names the module in the texts of unexpected exceptions. Records the text as
// the host's last error.
MX_API std::optional<std::string> runGuarded(const std::string& what,
                                             const std::function<void()>& body);

}  // namespace mexhost
