// mexcall: runs one MEX module in the host from the command line, for
// comparisons with other hosts.
// Usage: mexcall MODULE NARGOUT [ARGUMENT...]
// Each argument is an expression ('text', 1.5, [1 2], {..}). Prints the
// module's output, then each result as disp shows it; on an error prints
// "error: <text>" and exits with 1.
#include "mexhost/host.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s MODULE NARGOUT [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  try {
    mexhost::Host host;
    host.load(argv[1], "command");
    std::vector<mexhost::ArrayPtr> values;
    mexhost::Args args;
    for (int k = 3; k < argc; ++k) {
      values.push_back(host.value(argv[k]));
      args.push_back(values.back().get());
    }
    mexhost::CallResult r = host.call("command", std::atoi(argv[2]), args);
    if (r.ok())
      for (const mexhost::ArrayPtr& out : r.outputs) host.invoke("disp", 0, {out.get()});
    std::fputs(host.transcript().c_str(), stdout);
    if (!r.ok()) {
      std::printf("error: %s\n", r.error->c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mexcall: %s\n", e.what());
    return 2;
  }
}
