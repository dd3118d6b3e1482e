// The mex* calls of the modules, answered by the current host.
#include "mex.h"

#include "array_impl.hpp"
#include "evaluator.hpp"
#include "scope_impl.hpp"

#include <cstdarg>
#include <cstdio>
#include <vector>

using mexhost::Host;
using namespace mexhost::detail;

namespace {

// Answers the mex* calls of a module by passing them to the current host and converting between C
// arguments and owned arrays. Calls into MATLAB go through Host::invoke, and deliver tracks the
// results in the scope of the calling MEX call. Errors leave as a MexError, or as a return value
// where the call traps them. Printing and warnings also work without a host, through stdout and
// stderr.
Host& requireHost() {
  Host* host = Host::current();
  if (!host) raise("No MATLAB host is running.");
  return *host;
}

// A zero or negative count gives an empty list. The arrays themselves are not copied, only their
// pointers.
mexhost::Args argsOf(int nrhs, mxArray* prhs[]) {
  return mexhost::Args(prhs, prhs + (nrhs > 0 ? nrhs : 0));
}

// Formats twice, first to measure and then to write; the first pass uses a copy because it
// consumes the argument list. "%d%%" with 50 measures 3, and the second pass gets 4 bytes to fit
// the terminator. A failed measurement gives an empty text.
std::string formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

void warn(const std::string& text) {
  if (Host* host = Host::current())
    host->warn(text);
  else
    std::fprintf(stderr, "Warning: %s\n", text.c_str());
}

// Hands the results of a MATLAB call to the calling MEX call.
void deliver(mexhost::Results& results, int nlhs, mxArray* plhs[]) {
  // Relies on invoke having checked that there are at least nlhs results and that the first nlhs
  // are not null. Further results are dropped.
  for (int k = 0; k < nlhs; ++k) plhs[k] = track(std::move(results[k]));
}

}  // namespace

extern "C" {

int mexPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  if (Host* host = Host::current())
    host->print(text);
  else
    std::fputs(text.c_str(), stdout);
  return static_cast<int>(text.size());
}

void mexWarnMsgTxt(const char* message) { warn(message ? message : ""); }

// The identifier is ignored; only the formatted text reaches the host.
void mexWarnMsgIdAndTxt(const char*, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatted(format, args);
  va_end(args);
  warn(text);
}

void mexErrMsgTxt(const char* message) { raise(message ? message : ""); }

void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  // raise throws, so va_end has to come before it.
  raise(std::move(text), identifier ? identifier : "");
}

// The flag belongs to the current scope, not to the host, and mexCallMATLAB reads it there.
void mexSetTrapFlag(int flag) {
  if (Scope* scope = currentScope()) scope->trap = flag != 0;
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name) {
  Host& host = requireHost();
  try {
    mexhost::Results results = host.invoke(name ? name : "", nlhs, argsOf(nrhs, prhs));
    deliver(results, nlhs, plhs);
    return 0;
  } catch (const MexError&) {
    // invoke has closed its own scope by now, so this is the scope of the calling MEX call.
    // Without the trap flag the error goes on through the module to runGuarded in callModule. plhs
    // is untouched when invoke fails.
    Scope* scope = currentScope();
    if (scope && scope->trap) return 1;
    throw;
  }
}

// Traps a MexError whatever the flag of mexSetTrapFlag says: null means success, otherwise the
// result is a tracked exception array with the identifier and message.
mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                               const char* name) {
  Host& host = requireHost();
  try {
    mexhost::Results results = host.invoke(name ? name : "", nlhs, argsOf(nrhs, prhs));
    deliver(results, nlhs, plhs);
    return nullptr;
  } catch (const MexError& e) {
    return track(newException(e.identifier, e.message));
  }
}

// Reports a failure by returning 1 and recording the last error, without throwing it into the
// module.
int mexEvalString(const char* command) {
  Host* host = Host::current();
  if (!host) return 1;
  try {
    evaluate(*host, host->caller(), command ? command : "");
    return 0;
  } catch (const MexError& e) {
    host->setLastError(e.message);
  } catch (const std::exception& e) {
    host->setLastError(e.what());
  }
  return 1;
}

// Gives the workspace's own array, not a copy, so it is valid only until that variable is replaced
// or erased.
const mxArray* mexGetVariablePtr(const char* workspace, const char* name) {
  Host* host = Host::current();
  if (!host || !workspace || !name) return nullptr;
  mexhost::Workspace* ws = host->workspace(workspace);
  return ws ? ws->get(name) : nullptr;
}

int mexPutVariable(const char* workspace, const char* name, const mxArray* value) {
  Host* host = Host::current();
  // The name is checked here because Workspace::put throws on an invalid one, while this call
  // reports it by returning 1.
  if (!host || !workspace || !name || !value || !mexhost::isValidName(name)) return 1;
  mexhost::Workspace* ws = host->workspace(workspace);
  if (!ws) return 1;
  // The workspace gets a copy, and the module keeps its own array.
  ws->put(name, duplicate(value));
  return 0;
}

}  // extern "C"
