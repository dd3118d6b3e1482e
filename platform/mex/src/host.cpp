// The host: workspaces, the function registry and the calls into modules.
#include "mexhost/host.hpp"

#include "array_impl.hpp"
#include "builtins.hpp"
#include "evaluator.hpp"
#include "scope_impl.hpp"

#include <algorithm>
#include <cctype>

namespace mexhost {
namespace {

// Keeps the state behind MATLAB calls and routes them to registered functions or loaded MEX
// modules. load enters a module twice: in modules_, which owns it, and in functions_ as a wrapper,
// so invoke finds it by name like a built-in. call goes straight to callModule for a module and so
// keeps the outputs of a failing call, while invoke returns results only on success. Failures
// travel as MexError and are recorded as the last error; call turns them into a result, eval and
// value into MatlabError. g_current lets free functions find the single host.
Host* g_current = nullptr;

std::string notAssigned(const std::string& name) {
  return "One or more output arguments not assigned during call to \"" + name + "\".";
}

// An output a module assigned: arrays it made are handed over; anything
// else (an input, a workspace variable, an element of a container, an array
// returned twice) is copied, so every result has exactly one owner.
ArrayPtr adoptOutput(detail::Scope& scope, mxArray* array) {
  // untrack succeeds once per array, so when a module returns the same array in two slots the
  // first takes it over and the second gets a copy.
  if (!array->parent && scope.untrack(array)) return ArrayPtr(array);
  return detail::duplicate(array);
}

// The text between the last slash and the first dot after it: "/lib/foo.mexa64" gives "foo".
// Without a dot the whole file name is kept.
std::string moduleName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  return file.substr(0, file.find('.'));
}

}  // namespace

// A letter first, then letters, digits or underscores. The casts to unsigned char matter because
// the character tests are undefined for negative char values.
bool isValidName(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// ---------------------------------------------------------------- workspaces

const mxArray* Workspace::get(const std::string& name) const {
  auto it = variables_.find(name);
  return it == variables_.end() ? nullptr : it->second.get();
}

// Takes over the value and replaces an earlier one of the same name, so a pointer that get
// returned for that name must not be used afterwards.
void Workspace::put(const std::string& name, ArrayPtr value) {
  if (!isValidName(name)) throw MatlabError("Invalid variable name '" + name + "'.");
  if (!value) throw MatlabError("No value for variable '" + name + "'.");
  // The workspace owns the value from here on, so the scope that tracked it has to let go first.
  if (value->scope) value->scope->untrack(value.get());
  variables_[name] = std::move(value);
}

bool Workspace::erase(const std::string& name) { return variables_.erase(name) != 0; }

// ---------------------------------------------------------------- host

Host::Host() {
  // g_current has room for one host; a second can be made only after the first is destroyed.
  if (g_current) throw std::logic_error("A MEX host is already running in this process.");
  g_current = this;
  detail::registerBuiltins(*this);
}

Host::~Host() { g_current = nullptr; }

Host* Host::current() { return g_current; }

// The innermost CallerFrame if there is one, otherwise the base workspace, so "caller" and "base"
// are the same outside a frame.
Workspace& Host::caller() { return frames_.empty() ? base_ : *frames_.back(); }

Workspace* Host::workspace(const std::string& which) {
  if (which == "base") return &base_;
  if (which == "caller") return &caller();
  if (which == "global") return &global_;
  return nullptr;
}

Host::CallerFrame::CallerFrame(Host& host) : host_(host) {
  // Frames are held by pointer so that workspace_ stays valid when the vector grows.
  host_.frames_.push_back(std::make_unique<Workspace>());
  workspace_ = host_.frames_.back().get();
}

// Removes the last frame, whichever it is, so CallerFrame objects must end in the reverse order of
// their creation.
Host::CallerFrame::~CallerFrame() { host_.frames_.pop_back(); }

void Host::registerFunction(const std::string& name, Function function) {
  // Replacing the entry would leave the module in modules_, where call finds it, while invoke ran
  // the new function. Names that are not modules may be registered again, and the later function
  // wins.
  if (modules_.count(name))
    throw std::logic_error("\"" + name + "\" is a loaded MEX module and cannot be replaced.");
  functions_[name] = std::move(function);
}

bool Host::hasFunction(const std::string& name) const { return functions_.count(name) != 0; }

Module* Host::module(const std::string& name) const {
  auto it = modules_.find(name);
  return it == modules_.end() ? nullptr : it->second.get();
}

Module& Host::load(const std::string& path, std::string name) {
  if (name.empty()) name = moduleName(path);
  if (!isValidName(name))
    throw std::invalid_argument("\"" + name + "\" is not a valid MATLAB function name");
  if (modules_.count(name))
    throw std::logic_error("A MEX module named \"" + name + "\" is loaded already.");
  // The module is constructed before either map changes, so an exception from its constructor
  // leaves the host without a half-registered name.
  auto module = std::make_unique<Module>(path);
  Module& m = *module;
  modules_[name] = std::move(module);
  // The wrapper refers to the module by reference; moving the unique_ptr into the map did not move
  // the Module. This assignment also replaces a registered function of the same name.
  functions_[name] = [this, name, &m](int nargout, const Args& args) {
    Results outputs;
    callModule(name, m, nargout, args, outputs);
    return outputs;
  };
  return m;
}

// Fills the caller's vector instead of returning one, so that outputs assigned before an error
// survive the throw and call can still hand them out.
void Host::callModule(const std::string& name, Module& module, int nargout, const Args& args,
                      Results& outputs) {
  outputs.clear();
  if (nargout < 0) detail::raise("Invalid number of output arguments.");
  std::optional<std::string> error;
  {
    detail::Scope scope;
    // At least one slot, since a module may set plhs[0] even when nargout is 0; that value is then
    // passed on as an extra output.
    std::vector<mxArray*> plhs(std::max(nargout, 1), nullptr);
    std::vector<const mxArray*> prhs(args);
    error = runGuarded("MEX file \"" + name + "\"", [&] {
      module.entry()(nargout, plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    });
    // Counts up to the last slot set and keeps gaps as null. With nargout 3 and only slots 0 and 2
    // set, three outputs result, the second null, and the call fails as incomplete.
    size_t assigned = 0;
    for (size_t k = 0; k < plhs.size(); ++k)
      if (plhs[k]) assigned = k + 1;
    // Has to happen while the scope is open, because adoptOutput takes arrays off its tracking.
    for (size_t k = 0; k < assigned; ++k)
      outputs.push_back(plhs[k] ? adoptOutput(scope, plhs[k]) : ArrayPtr());
  }
  const bool complete = static_cast<int>(outputs.size()) >= nargout &&
                        std::all_of(outputs.begin(), outputs.begin() + nargout,
                                    [](const ArrayPtr& a) { return a != nullptr; });
  // runGuarded has recorded the module's error with its identifier.
  if (!error && !complete) setLastError(notAssigned(name));
  // In both cases the last error has just been recorded, so the exception carries the same text.
  if (error || !complete) throw detail::MexError{lastError_, lastErrorIdentifier_};
}

Results Host::invoke(const std::string& name, int nargout, const Args& args) {
  auto it = functions_.find(name);
  if (it == functions_.end()) {
    lastError_ = "Undefined function '" + name + "'.";
    detail::raise(lastError_);
  }
  if (nargout < 0) detail::raise("Invalid number of output arguments.");
  const Function function = it->second;  // the call may re-register names
  Results results;
  std::optional<std::string> error;
  std::string identifier;
  {
    // The function's exceptions are caught inside this block, so the untracking below runs before
    // the scope closes and results outlive it.
    detail::Scope scope;
    try {
      results = function(nargout, args);
    } catch (const detail::MexError& e) {
      error = e.message;
      identifier = e.identifier;
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "Unexpected exception in function '" + name + "'.";
    }
    for (ArrayPtr& r : results)
      if (r && r->scope) r->scope->untrack(r.get());
  }
  // The size test comes first; it keeps begin() + nargout within the vector.
  if (!error && (static_cast<int>(results.size()) < nargout ||
                 std::any_of(results.begin(), results.begin() + nargout,
                             [](const ArrayPtr& a) { return a == nullptr; })))
    error = notAssigned(name);
  if (error) {
    setLastError(*error, identifier);
    detail::raise(*error, identifier);
  }
  return results;
}

CallResult Host::call(const std::string& name, int nargout, const Args& args) {
  CallResult result;
  try {
    // A module skips its wrapper in functions_, since going through invoke would lose the partial
    // outputs on an error.
    auto m = modules_.find(name);
    if (m != modules_.end())
      callModule(name, *m->second, nargout, args, result.outputs);
    else
      result.outputs = invoke(name, nargout, args);
  } catch (const detail::MexError& e) {
    result.error = e.message;
    result.identifier = e.identifier;
  }
  return result;
}

void Host::eval(const std::string& statements) {
  try {
    detail::evaluate(*this, caller(), statements);
  } catch (const detail::MexError& e) {
    lastError_ = e.message;
    throw MatlabError(e.message);
  }
}

ArrayPtr Host::value(const std::string& expression) {
  try {
    return detail::evaluateExpression(*this, caller(), expression);
  } catch (const detail::MexError& e) {
    lastError_ = e.message;
    throw MatlabError(e.message);
  }
}

void Host::clearTranscript() {
  transcript_.clear();
  warnings_.clear();
  dialogs_.clear();
  highlights_.clear();
}

// Remembers the model that was current and restores it at the end, so these objects can nest. Only
// a pointer is kept, so the model must live at least as long.
Host::CurrentModel::CurrentModel(Host& host, ModelFunctions& model)
    : host_(host), previous_(host.model_) {
  host_.model_ = &model;
}

Host::CurrentModel::~CurrentModel() { host_.model_ = previous_; }

void Host::warn(const std::string& message) {
  warnings_.push_back(message);
  transcript_ += "Warning: " + message + "\n";
}

// A MexError keeps its own text and identifier; other exceptions get a text that names `what` and
// no identifier. Returns the error, or nothing when the body succeeded.
std::optional<std::string> runGuarded(const std::string& what, const std::function<void()>& body) {
  std::optional<std::string> error;
  std::string identifier;
  try {
    body();
  } catch (const detail::MexError& e) {
    error = e.message;
    identifier = e.identifier;
  } catch (const std::exception& e) {
    error = "Unexpected exception in " + what + ": " + e.what();
  } catch (...) {
    error = "Unexpected exception in " + what + ".";
  }
  if (error && g_current) g_current->setLastError(*error, identifier);
  return error;
}

// Runs a callback with a scope open. If scope_ is already open, as when a callback runs inside
// another, a nested scope is used; otherwise scope_ is entered and left here. The body's
// exceptions are caught first, so leave is reached after a failure too.
std::optional<std::string> CallbackScope::run(void (*body)(void*), void* context) {
  std::optional<detail::Scope> nested;
  if (scope_->isOpen())
    nested.emplace();
  else
    scope_->enter();
  std::optional<std::string> error;
  try {
    body(context);
  } catch (const detail::MexError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Unexpected exception of unknown type.";
  }
  if (!nested) scope_->leave();
  if (error && g_current) g_current->setLastError(*error);
  return error;
}

}  // namespace mexhost
