/*
 * Collects named address windows and writes them out as a C header of base, size and width macros.
 * Entries are stored unchecked; Validate judges them together and leaves its reason in mError.
 * WriteH prints them in insertion order without validating, so Validate has to come first.
 */
#include "unitcore/memorymap.h"

#include <inttypes.h>
#include <algorithm>
#include <cctype>
#include <set>

#include "unitcore/helpers.h"

namespace {

std::string macroName(const std::string& name) {
    std::string text = SanitiseName(name);
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

MemoryMap::MemoryMap(const std::string& name, int addressWidth) : mName(name), mAddressWidth(addressWidth) {}

void MemoryMap::AddEntry(const std::string& name, std::uint64_t base, std::uint64_t words, int width, int access) {
    mEntries.push_back({name, base, words, width, access});
}

bool MemoryMap::Validate() {
    mError.clear();
    // The last address: 2^w - 1, all of 64 bits at most.
    const std::uint64_t last = mAddressWidth >= 64 ? UINT64_MAX : (std::uint64_t(1) << std::max(mAddressWidth, 0)) - 1;
    std::vector<const Entry*> sorted;
    std::set<std::string> names;
    for (const Entry& entry : mEntries) {
        // Subtracting, rather than adding base and words, avoids 64-bit wraparound. With 4 address
        // bits last is 15, so base 12 takes 4 words (3 > 3 fails) but not 5.
        if (entry.words == 0 || entry.base > last || entry.words - 1 > last - entry.base) {
            mError =
                "Window '" + entry.name + "' lies beyond the " + std::to_string(mAddressWidth) + "-bit address space.";
            return false;
        }
        // Compared in macro form, as equal macro names would clash in the header.
        if (!names.insert(macroName(entry.name)).second) {
            mError = "Window '" + entry.name + "' repeats the name " + macroName(entry.name) + ".";
            return false;
        }
        sorted.push_back(&entry);
    }
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->base < b->base; });
    // With bases ascending, neighbours suffice: a window ending before the next base ends before
    // all later ones. Equal bases differ by 0, so they overlap.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i]->base - sorted[i - 1]->base < sorted[i - 1]->words) {
            mError = "Windows '" + sorted[i - 1]->name + "' and '" + sorted[i]->name + "' overlap.";
            return false;
        }
    return true;
}

void MemoryMap::WriteH(FILE* file) const {
    const std::string guard = macroName(mName) + "_MMAP_H";
    std::fprintf(file, "#ifndef %s\n#define %s\n\n", guard.c_str(), guard.c_str());
    for (const Entry& entry : mEntries) {
        const std::string name = macroName(entry.name);
        std::fprintf(file, "#define %s_BASE_ADDR 0x%" PRIX64 "\n", name.c_str(), entry.base);
        std::fprintf(file, "#define %s_SIZE %" PRIu64 "\n", name.c_str(), entry.words);
        std::fprintf(file, "#define %s_WIDTH %d\n", name.c_str(), entry.width);
    }
    std::fprintf(file, "\n#endif\n");
}
