// Fuzz target: any statement text must run or give a MATLAB error, never a
// crash, a hang or a leak of arrays.
#include "mexhost/host.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh host each time: workspaces must not grow from run to run.
  mexhost::Host host;
  const std::string program(reinterpret_cast<const char*>(data), size);
  try {
    host.eval(program);
  } catch (const mexhost::MatlabError&) {
  }
  return 0;
}
