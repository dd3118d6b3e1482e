// mexcall: runs one MEX module in the host from the command line, for
// comparisons with other hosts.
// Usage: mexcall MODULE NARGOUT [ARGUMENT...]
// Each argument is an expression ('text', 1.5, [1 2], {..}). Prints the
// module's output, then each result as disp shows it; on an error prints
// "error: <text>" on standard error and exits with 1. MODULE is a file: a
// name without a folder is the file of that name in the working folder.
#include "mexhost/host.hpp"

#include <console/exit.h>
#include <console/usage.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: mexcall MODULE NARGOUT [ARGUMENT...]\n"
    "Runs the MEX module MODULE with NARGOUT results (0 or more) and the arguments, each a\n"
    "MATLAB expression ('text', 1.5, [1 2], {...}); prints what the module printed, then each\n"
    "result as disp shows it.\n";

// NARGOUT as a count, or nothing when it is not one.
bool resultCount(const char* text, int& count) {
  try {
    size_t end = 0;
    count = std::stoi(text, &end);
    return text[end] == '\0' && count >= 0;
  } catch (const std::exception&) {
    return false;
  }
}

// The MEX file named on the command line. The loader looks a name without
// a slash up on the library path, not in the working folder.
std::string modulePath(const std::string& name) {
  return name.find('/') == std::string::npos ? "./" + name : name;
}

// The name the module is called by: its file's name up to the first dot,
// as MATLAB calls a MEX file, so that the host's messages name the command;
// "command" when that is no function name or names one of the host's own.
std::string commandName(const mexhost::Host& host, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string name = file.substr(0, file.find('.'));
  return mexhost::isValidName(name) && !host.hasFunction(name) ? name : "command";
}

int run(int argc, char** argv) {
  if (const std::optional<int> status = console::usageExit(argc, argv, true, kUsage))
    return *status;
  // Only MODULE can be told from an option: an argument may start with a
  // dash ("-1"), and a module whose name does is given as "./-name".
  if (argc >= 2 && argv[1][0] == '-')
    return console::usageError("mexcall: ", std::string("unknown option '") + argv[1] + "'",
                               kUsage);
  if (argc == 1) return console::usageError("mexcall: ", "MODULE and NARGOUT are missing", kUsage);
  if (argc == 2)
    return console::usageError(
        "mexcall: ", std::string("NARGOUT is missing after MODULE '") + argv[1] + "'", kUsage);
  int nargout = 0;
  if (!resultCount(argv[2], nargout))
    return console::usageError(
        "mexcall: ",
        std::string("NARGOUT must be a count of results, 0 or more; it is '") + argv[2] + "'",
        kUsage);
  try {
    mexhost::Host host;
    const std::string name = commandName(host, argv[1]);
    host.load(modulePath(argv[1]), name);
    std::vector<mexhost::ArrayPtr> values;
    mexhost::Args args;
    for (int k = 3; k < argc; ++k) {
      values.push_back(host.value(argv[k]));
      args.push_back(values.back().get());
    }
    mexhost::CallResult r = host.call(name, nargout, args);
    if (r.ok())
      for (const mexhost::ArrayPtr& out : r.outputs) host.invoke("disp", 0, {out.get()});
    std::fputs(host.transcript().c_str(), stdout);
    if (!r.ok()) {
      std::fprintf(stderr, "error: %s\n", r.error->c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mexcall: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return console::checkedExit(run(argc, argv), "mexcall: "); }
