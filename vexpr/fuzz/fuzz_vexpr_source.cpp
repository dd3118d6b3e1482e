// libFuzzer target of the compiler: any bytes as the source program, run
// through every stage as the command runs it. A source compiles or is
// refused with the compiler's messages and status 1; nothing else may
// happen.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vexpr/driver.h"

namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

char gDirectory[] = "/tmp/vexpr-fuzz-XXXXXX";

// The directory and what the runs left in it.
void removeDirectory() {
  std::remove("source.c");
  std::remove("vgen.vhd");
  rmdir(gDirectory);
}

}  // namespace

// The command writes "vgen.vhd" where it runs: a directory of this process,
// removed when the process ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!mkdtemp(gDirectory) || chdir(gDirectory) != 0) std::abort();
  std::atexit(removeDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  {
    std::unique_ptr<std::FILE, Closer> source(std::fopen("source.c", "wb"));
    if (!source || std::fwrite(data, 1, size, source.get()) != size) std::abort();
  }
  char program[] = "vexpr";
  char path[] = "source.c";
  char* argv[] = {program, path, nullptr};
  const int status = vexpr::runCompiler(2, argv, sink, sink);
  if (status != 0 && status != 1) std::abort();
  return 0;
}
