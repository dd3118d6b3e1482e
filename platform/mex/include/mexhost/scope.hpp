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

// One MEX call scope entered anew for each call: the callbacks of a
// simulation, many per step, share it instead of making a scope each time.
// Each call is also inside the exception net, which here gives the error's
// own text, as the engine shows a callback's error.
class MX_API CallbackScope {
 public:
  CallbackScope();
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

  // Runs body(context) as one MEX call: arrays and mxMalloc blocks it makes
  // are freed when it returns, unless made persistent. Returns nothing on
  // success, else the text of what escaped: the message of mexErrMsgTxt or
  // of a MATLAB error, what() of a std::exception, "Unexpected exception of
  // unknown type." for anything else; the text is also the host's last
  // error. A call made while another one runs gets a scope of its own.
  std::optional<std::string> run(void (*body)(void*), void* context);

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
