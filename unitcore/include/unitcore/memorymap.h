// The memory map of a generated system: the register and memory windows of
// its bus, checked and written as a C header for the software that drives it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class MemoryMap {
public:
    // Access codes as GetRWMode gives them.
    enum Access { READ = 1, WRITE = 2, READ_WRITE = 3 };

    struct Entry {
        std::string name;
        std::uint64_t base;
        std::uint64_t words;
        int width;  // bits per word
        int access;
    };

    // `name` names the header's guard; addresses have `addressWidth` bits.
    MemoryMap(const std::string& name, int addressWidth);

    void AddEntry(const std::string& name, std::uint64_t base, std::uint64_t words, int width, int access);
    const std::vector<Entry>& GetEntries() const { return mEntries; }

    // False, with the reason in GetValidationError, when two windows
    // overlap, a window is empty or reaches beyond the address width, or two
    // windows share a macro name.
    bool Validate();
    const std::string& GetValidationError() const { return mError; }

    // An include-guarded header: per window <NAME>_BASE_ADDR, <NAME>_SIZE
    // (words) and <NAME>_WIDTH (bits), names made into C identifiers in
    // upper case. A failed write leaves the stream's error flag set.
    void WriteH(FILE* file) const;

private:
    std::string mName;
    int mAddressWidth;
    std::vector<Entry> mEntries;
    std::string mError;
};
