// polycache-gen: writes the polynomial cache files and their MANIFEST.
//
//   polycache-gen --out DIR [--file STEM]... [--jobs N] [--sin-grid LO HI]
//
// Without --file every file is generated and DIR/MANIFEST written; with it
// only the named files (their bank partners are fitted too, so the output is
// the same as in a full run). The run is deterministic: MPFR at fixed
// precisions, keys sorted, no host floating point in any decision. The files
// are moved into DIR together once all are written whole: a run that fails
// or is interrupted leaves DIR as it was (and none when it made it).
#include "generator.h"

#include "polycache/catalogue.h"
#include "polycache/digest.h"
#include "polycache/format.h"

#include <console/exit.h>
#include <console/usage.h>
#include <fileout/fileout.h>
#include <fileout/interrupt.h>
#include <fileout/outputfolder.h>
#include <fileout/replacement.h>
#include <mpfr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace {

using namespace polycachegen;
namespace fs = std::filesystem;

const char kUsage[] =
    "usage: polycache-gen --out DIR [--file STEM]... [--jobs N] [--sin-grid LO HI]\n"
    "Writes the polynomial cache files into DIR, with DIR/MANIFEST when no --file is given.\n"
    "  --file STEM       only this cache file (repeatable)\n"
    "  --jobs N          worker threads, 1 to 1024 (default 8)\n"
    "  --sin-grid LO HI  the sine grid's bounds, 2 <= LO <= HI <= 64\n";

struct Options {
    fs::path out;
    std::set<std::string> files;
    unsigned jobs = 8;
    polycache::SinGrid grid;
};

// The whole of `text` as a decimal integer within [lo, hi]; else an error
// naming the option, the value and the range.
int integerOf(const std::string& option, const std::string& text, int lo, int hi) {
    const std::string range = option + " takes a whole number from " + std::to_string(lo) + " to " +
                              std::to_string(hi) + "; it is \"" + text + "\"";
    std::size_t end = 0;
    long value = 0;
    try {
        value = std::stol(text, &end);
    } catch (const std::exception&) {
        throw std::invalid_argument(range);
    }
    if (end != text.size() || value < lo || value > hi) throw std::invalid_argument(range);
    return int(value);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out")
            o.out = next();
        else if (a == "--file")
            o.files.insert(polycache::cacheFile(next()).stem);
        else if (a == "--jobs")
            o.jobs = unsigned(integerOf(a, next(), 1, 1024));
        else if (a == "--sin-grid") {
            o.grid.lo = integerOf("--sin-grid LO", next(), 2, 64);
            o.grid.hi = integerOf("--sin-grid HI", next(), o.grid.lo, 64);
        } else
            throw std::invalid_argument("unknown argument \"" + a + "\"");
    }
    if (o.out.empty()) throw std::invalid_argument("--out DIR is required");
    std::error_code error;
    if (fs::exists(o.out, error) && !fs::is_directory(o.out, error))
        throw std::invalid_argument("--out DIR names a file, not a folder: it is \"" + o.out.string() + "\"");
    return o;
}

// A file of the run's set, moved in with the others once all are written.
void writeFile(fileout::ReplacementSet& files, const fs::path& path, const std::string& text) {
    if (const fileout::Failure failure = files.write(path.string(), text))
        throw std::runtime_error("cannot write " + path.string() + ": " + *failure);
}

std::string fixed(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

std::string manifest(const std::map<std::string, std::vector<GeneratedRecord>>& byFile,
                     const std::map<std::string, std::string>& texts, const polycache::SinGrid& grid) {
    std::ostringstream m;
    m << "tool " << kToolVersion << "\n";
    m << "target 0 <= E - f < 2^-(wOut+" << kMargin << ")\n";
    m << "fractions f_j = wOut + " << kMargin << " + Kd - j*a, Kd = 2 + ceil(log2(3*degree+1))\n";
    m << "sin-grid " << grid.lo << " " << grid.hi << "\n";
    m << "units E - f in units of 2^-wOut; bound from the formats, measured on the fit samples\n";
    for (const polycache::FileSpec& f : polycache::cacheFiles()) {
        auto it = byFile.find(f.stem);
        if (it == byFile.end()) continue;
        m << "\nfile " << f.fileName() << "\n";
        m << "function " << f.function << "\n";
        m << "interval " << f.interval << "\n";
        m << "scaling " << f.scaling << "\n";
        m << "sha256 " << polycache::sha256Hex(texts.at(f.stem)) << "\n";
        for (const GeneratedRecord& g : it->second)
            m << "record " << g.record.key.text() << " intervals " << g.record.intervals() << " bound ["
              << fixed(g.boundLo) << ", " << fixed(g.boundHi) << "] measured [" << fixed(g.measuredLo) << ", "
              << fixed(g.measuredHi) << "]\n";
    }
    return m.str();
}

int run(const Options& o) {
    const auto start = std::chrono::steady_clock::now();
    // The output folder is known to take files before the long generation.
    fileout::OutputFolder folder(o.out.string());
    if (fileout::Failure failure = folder.make(); failure || (failure = folder.probe()))
        throw std::runtime_error("cannot write into " + o.out.string() + ": " + *failure);
    std::vector<std::vector<polycache::RecordSpec>> perFile;
    for (const polycache::FileSpec& f : polycache::cacheFiles()) perFile.push_back(polycache::fileRecords(f, o.grid));
    std::vector<polycache::RecordSpec> specs;
    for (const auto& v : perFile) specs.insert(specs.end(), v.begin(), v.end());
    std::vector<Component> all = components(specs);
    std::vector<Component> todo;
    for (const Component& c : all) {
        bool wanted = o.files.empty();
        for (const auto& m : c.members) wanted = wanted || o.files.count(m.spec->file->stem);
        if (wanted) todo.push_back(c);
    }
    // Largest first, so that the long ones do not end the run alone.
    std::stable_sort(todo.begin(), todo.end(), [](const Component& a, const Component& b) {
        return a.members.front().spec->key().wOut > b.members.front().spec->key().wOut;
    });

    std::vector<std::vector<GeneratedRecord>> results(todo.size());
    std::atomic<std::size_t> next{0};
    std::mutex errorLock;
    std::string error;
    auto worker = [&]() {
        for (std::size_t i; (i = next++) < todo.size();) {
            try {
                results[i] = generateComponent(todo[i]);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(errorLock);
                if (error.empty()) error = e.what();
                next = todo.size();
            }
        }
        // MPFR caches its constants per thread; a worker frees its own.
        mpfr_free_cache();
    };
    std::vector<std::thread> threads;
    {
        // The workers start with the interrupts held, so that the clean-up
        // runs on this thread.
        const fileout::InterruptsHeld held;
        for (unsigned t = 0; t < o.jobs; ++t) threads.emplace_back(worker);
    }
    for (auto& t : threads) t.join();
    if (!error.empty()) {
        std::cerr << "polycache-gen: " << error << "\n";
        return 1;
    }

    std::map<std::string, std::vector<GeneratedRecord>> byFile;
    for (auto& r : results)
        for (GeneratedRecord& g : r)
            if (o.files.empty() || o.files.count(g.spec->file->stem))
                byFile[g.spec->file->stem].push_back(std::move(g));
    fileout::ReplacementSet files;
    std::map<std::string, std::string> texts;
    for (auto& kv : byFile) {
        std::sort(kv.second.begin(), kv.second.end(),
                  [](const GeneratedRecord& a, const GeneratedRecord& b) { return a.record.key < b.record.key; });
        std::vector<polycache::CacheRecord> records;
        for (const GeneratedRecord& g : kv.second) records.push_back(g.record);
        texts[kv.first] = polycache::writeCache(records);
        writeFile(files, o.out / (kv.first + ".cache"), texts[kv.first]);
    }
    if (o.files.empty()) writeFile(files, o.out / "MANIFEST", manifest(byFile, texts, o.grid));
    if (const std::optional<fileout::FileFailure> failure = files.commit())
        throw std::runtime_error("cannot write " + failure->path + ": " + failure->reason);
    folder.keep();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "polycache-gen: " << byFile.size() << " files in " << fixed(secs) << " s\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // First: the usage printed into a closed pipe is a failed write too.
    fileout::armInterruptCleanup();
    if (const std::optional<int> status = console::usageExit(argc, argv, true, kUsage))
        return console::checkedExit(*status, "polycache-gen: ");
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "polycache-gen: " << e.what() << "\n" << kUsage;
        return console::kUsageError;
    }
    try {
        return console::checkedExit(run(options), "polycache-gen: ");
    } catch (const std::exception& e) {
        std::cerr << "polycache-gen: " << e.what() << "\n";
        return 1;
    }
}
