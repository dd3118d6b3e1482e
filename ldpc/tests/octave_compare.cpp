// Compares the matrices Octave's LdpcSetupS2 wrote (octave_dump.m) with the
// results of the same command through our host.
// Usage: ldpc_octave_compare MODULE DIR
#include "mexhost/host.hpp"

#include <dirent.h>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool compareCase(mexhost::Host& host, const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Rate, N, then rows and columns of H1 and of H2, all as doubles. Matrix m has its size at 2 + 2
  // * m and 3 + 2 * m, so H2 uses entries 4 and 5. The elements of H1 and then H2 follow.
  double header[6];
  in.read(reinterpret_cast<char*>(header), sizeof header);
  std::vector<double> expected[2];
  for (int m = 0; m < 2; ++m) {
    expected[m].resize(static_cast<size_t>(header[2 + 2 * m] * header[3 + 2 * m]));
    in.read(reinterpret_cast<char*>(expected[m].data()), expected[m].size() * sizeof(double));
  }
  if (!in) {
    std::printf("%s: truncated\n", file.c_str());
    return false;
  }
  mexhost::ArrayPtr rate(mxCreateDoubleScalar(header[0])), n(mxCreateDoubleScalar(header[1]));
  mexhost::CallResult r = host.call("LdpcSetupS2", 2, {rate.get(), n.get()});
  if (!r.ok()) {
    std::printf("%s: our host reports \"%s\"\n", file.c_str(), r.error->c_str());
    return false;
  }
  bool same = true;
  for (int m = 0; m < 2; ++m) {
    const mxArray* got = r.outputs[m].get();
    const double* p = mxGetPr(got);
    // The sizes are compared first because std::equal reads as many elements from our result as
    // the file holds. The elements are whole numbers, so they must match exactly.
    if (static_cast<double>(mxGetM(got)) != header[2 + 2 * m] ||
        static_cast<double>(mxGetN(got)) != header[3 + 2 * m] ||
        !std::equal(expected[m].begin(), expected[m].end(), p)) {
      std::printf("%s: H%d differs (ours %zux%zu, Octave %gx%g)\n", file.c_str(), m + 1,
                  mxGetM(got), mxGetN(got), header[2 + 2 * m], header[3 + 2 * m]);
      same = false;
    }
  }
  std::printf("rate %.4f N %g: %s\n", header[0], header[1], same ? "same" : "DIFFERENT");
  return same;
}

}  // namespace

// Returns 0 when all files match, 1 on a difference or too few files, and 2 on wrong usage.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODULE DIR\n", argv[0]);
    return 2;
  }
  std::vector<std::string> files;
  // A directory that cannot be opened leaves the list empty and ends in the count message below.
  if (DIR* d = opendir(argv[2])) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind("case", 0) == 0)
        files.push_back(std::string(argv[2]) + "/" + e->d_name);
    closedir(d);
  }
  // readdir promises no order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  if (files.size() < 21) {
    std::printf("expected the 21 standard codes from Octave, found %zu files\n", files.size());
    return 1;
  }
  mexhost::Host host;
  host.load(argv[1]);
  bool ok = true;
  // The comparison stands left of the && so that every file is still compared and reported after
  // one has failed.
  for (const std::string& f : files) ok = compareCase(host, f) && ok;
  return ok ? 0 : 1;
}
