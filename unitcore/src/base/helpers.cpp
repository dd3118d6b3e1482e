/*
 * Small services for the rest of the layer: cleaning of names and paths, text comparison, the
 * location of the calling library and a stopwatch. They do not depend on one another's results,
 * except that tic and toc share one start time, which is also set at load so that toc works
 * without a tic.
 */
#include "unitcore/helpers.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>

namespace {

bool isIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps the stopwatch's start; set when the layer loads.
std::chrono::steady_clock::time_point& stopwatchStart() {
    static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
// The comma expression calls stopwatchStart() for its effect alone: it fixes the start at load
// time rather than at the first toc.
[[maybe_unused]] const bool sStopwatchStarted = (stopwatchStart(), true);

std::string programPath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length has to come from n; a failure gives an
    // empty path.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string SanitiseName(const std::string& name, bool hdlIdentifier) {
    std::string out;
    for (const char c : name) {
        const char kept = isIdentifierChar(c) ? c : '_';
        // Drops leading underscores and folds runs, so at most one is left at the end for the pop
        // below. "my--sig 1_" becomes "my_sig_1".
        if (hdlIdentifier && kept == '_' && (out.empty() || out.back() == '_')) continue;
        out += kept;
    }
    if (hdlIdentifier) {
        if (!out.empty() && out.back() == '_') out.pop_back();
        // An HDL name is never empty: "" and "--" both give "x", and "3a" gives "x3a". Without the
        // flag, "" stays empty.
        if (out.empty() || isDigit(out.front())) out.insert(out.begin(), 'x');
    } else if (!out.empty() && isDigit(out.front())) {
        out.insert(out.begin(), '_');
    }
    return out;
}

std::string GetQEVOVersionString() { return "fenba 1.0"; }

std::string Unixify(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool caseInsensitiveEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts keep bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int GetLanguageFromName(const std::string& name) {
    static const char* const kLanguages[] = {"VHDL", "Verilog", "SystemVerilog"};
    for (int i = 0; i < 3; ++i)
        if (caseInsensitiveEquals(name, kLanguages[i])) return i;
    return 3;
}

// Must not be inlined: the return address would then belong to a function further up, possibly in
// another library.
__attribute__((noinline)) std::string GetCurrentLibraryLocation() {
    // The return address lies in the caller's code, so dladdr names the
    // caller's object, not this library.
    Dl_info info;
    link_map* object = nullptr;
    if (!dladdr1(__builtin_return_address(0), &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP))
        return std::string();
    // The program itself has no name in the loader's list.
    if (!object || object->l_name[0] == '\0') return programPath();
    return object->l_name;
}

void tic() { stopwatchStart() = std::chrono::steady_clock::now(); }

double toc() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - stopwatchStart()).count(); }
