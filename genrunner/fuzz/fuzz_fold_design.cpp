// Fuzz target: design files folded as the console folds them. Any bytes are
// read into a design or refused; the design is folded, or refused with a
// FENBAException; a folding that succeeds has written the folded design,
// which reads back. Never a crash, a hang or unbounded memory.
//
// Each run is kept small: documents of at most 16 KiB and 64 blocks, and
// models asking for more than 256 clock cycles a sample, 8 channels or a
// latency of 1024 are skipped rather than folded. Everything is written to
// a working folder of the target's own: the output folder a design names is
// dropped.
#include <genrunner/fsdk_generation.h>

#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/xmlservices.h>
#include <unitcore/messages.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kMaxBytes = 16384;
constexpr int kMaxBlocks = 64;
constexpr double kMaxCyclesPerSample = 256;
constexpr double kMaxChannels = 8;
constexpr double kMaxLatency = 1024;

std::string gFolder;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

// The model's attribute as a finite number, or `otherwise`.
double numberOr(const fsdk::Model& model, const fsdk::StaticString& key, double otherwise) {
    const auto number = fsdk::valueAs<const fsdk::NumberValue>(model.getParam(key.get(model.getContext())));
    if (!number.valid() || number->isSpecial()) return otherwise;
    return number->toDouble();
}

bool small(const fsdk::Design& design) {
    int blocks = 0;
    for (const fsdk::Model& model : design) {
        blocks += static_cast<int>(model.size());
        const double clock = numberOr(model, fsdk::A_SYNTH_CLOCK_FREQ, 1);
        const double sample = numberOr(model, fsdk::A_FOLDING_SAMPLE_RATE, 1);
        if (!(sample > 0) || clock / sample > kMaxCyclesPerSample) return false;
        if (numberOr(model, fsdk::A_FOLDING_NUM_CHANNELS, 1) > kMaxChannels) return false;
        if (numberOr(model, fsdk::A_FOLDING_MAX_LATENCY, 0) > kMaxLatency) return false;
    }
    return blocks <= kMaxBlocks;
}

bool read(const std::string& text, fsdk::Design& design) {
    std::istringstream in(text);
    fsdk::XMLServices().fromXML(in, design, fsdk::XMLServices::silentErrorFunc);
    return !in.fail();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/fuzz_fold_design.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    gFolder = folder;
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxBytes) return 0;
    fsdk::ContextMgr scope;
    fsdk::Context* ctx = scope.context();
    fsdk::Design design(ctx);
    if (!read(std::string(reinterpret_cast<const char*>(data), size), design) || !small(design)) return 0;
    design[fsdk::A_GENERATE_OUTPUT_PATH.get(ctx)] = fsdk::ValueRefBase<fsdk::Value>();
    design[fsdk::A_GENERATE_SUB_PATH.get(ctx)] = fsdk::ValueRefBase<fsdk::Value>();

    const char* const folded = "folded_model.xml";
    std::filesystem::remove(folded);
    try {
        genrunner::DoFolding(design);
    } catch (const FENBAException&) {
        return 0;
    }
    // A design with nothing to fold writes nothing; one folded reads back.
    std::ifstream file(folded);
    if (!file) return 0;
    std::stringstream text;
    text << file.rdbuf();
    fsdk::Design back(ctx);
    if (!read(text.str(), back)) __builtin_trap();
    return 0;
}
