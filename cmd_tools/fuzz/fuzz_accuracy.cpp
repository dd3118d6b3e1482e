// The accuracy evaluation from anywhere: a stimulus file and a response file
// replayed through the reference model of one of a few small cores, as a
// second arithgen run with -evaluateAccuracy does. The first byte chooses
// the core (bits 0 to 2) and the options (bit 3 -noChanValid, bit 4 -enable,
// bit 5 -subnormals 1); the rest is the stimulus file up to the first NUL
// and the response file after it. An evaluation reports or ends as a usage
// error; the fatal path (a failed internal check, any exception leaving
// safeMain) aborts here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

// Cores of each evaluation path: one output, two outputs and a fixed-point
// divider, an FPC pair, the accumulating and the folded units, split outputs.
const char* const kCores[] = {"FPSqrt 4 6",    "FPFusedAddSub 4 4", "FXPDivUI 3",         "FPCIEEEALU 6 4",
                              "FPMultAcc 4 4", "FPFoldedALUNR 4 4", "FPDivExpLn 5 8 1 1", "FPAdd 4 4"};

void write(const char* path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    arithgenfuzz::enterFolder("/tmp/arithgen-accuracy-fuzz-XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t* files = data + 1;
    const std::size_t rest = size - 1;
    std::size_t split = 0;
    while (split < rest && files[split] != 0) ++split;
    write("in.stm", files, split);
    write("out.sim", files + std::min(split + 1, rest), rest - std::min(split + 1, rest));

    std::ostringstream line;
    line << "arithgen -noFileGenerate";
    if (data[0] & 8) line << " -noChanValid";
    if (data[0] & 16) line << " -enable";
    if (data[0] & 32) line << " -subnormals 1";
    line << " -evaluateAccuracy in.stm out.sim " << kCores[data[0] & 7];
    std::vector<std::string> words;
    std::istringstream tokens(line.str());
    for (std::string w; tokens >> w;) words.push_back(w);
    arithgenfuzz::run(words);
    return 0;
}
