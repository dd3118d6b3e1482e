// The memory map: its checks, and its header as a C compiler reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testsupport/tempdir.h"
#include "unitcore/memorymap.h"

namespace {

TEST(MemoryMap, ValidateRefusesOverlapsAndWindowsBeyondTheAddresses) {
    struct Row {
        const char* label;
        std::vector<MemoryMap::Entry> entries;
        int addressWidth;
        bool valid;
        const char* reason;
    };
    // Each entry lists name, base, words, width and access. Eight address bits end at 255: a
    // window of 7 words from 250 would need address 256, while one word at 255 just fits. The
    // coefficients fill 0 to 15, so a gain at 15 collides and one at 16 does not.
    const std::vector<Row> rows = {
        {"disjoint windows", {{"coef", 0, 16, 18, 3}, {"gain", 16, 1, 32, 1}}, 8, true, ""},
        {"the last address used", {{"top", 255, 1, 8, 3}}, 8, true, ""},
        {"overlap", {{"coef", 0, 16, 18, 3}, {"gain", 15, 1, 32, 1}}, 8, false, "overlap"},
        {"overlap, out of order", {{"gain", 15, 1, 32, 1}, {"coef", 0, 16, 18, 3}}, 8, false, "overlap"},
        {"beyond the address width", {{"top", 250, 7, 8, 3}}, 8, false, "address space"},
        {"an empty window", {{"none", 4, 0, 8, 3}}, 8, false, "address space"},
        {"at the end of 64 bits", {{"last", ~std::uint64_t(0), 1, 8, 3}}, 64, true, ""},
        {"wrapping past 64 bits", {{"wrap", ~std::uint64_t(0), 2, 8, 3}}, 64, false, "address space"},
        {"one macro name twice", {{"a-b", 0, 1, 8, 3}, {"a_b", 1, 1, 8, 3}}, 8, false, "repeats"},
    };
    for (const Row& row : rows) {
        MemoryMap map("sys", row.addressWidth);
        for (const auto& e : row.entries) map.AddEntry(e.name, e.base, e.words, e.width, e.access);
        EXPECT_EQ(row.valid, map.Validate()) << row.label;
        // An empty reason is found in any text, so for the valid rows this adds nothing to the
        // check of Validate above.
        EXPECT_NE(std::string::npos, map.GetValidationError().find(row.reason))
            << row.label << ": " << map.GetValidationError();
    }
}

TEST(MemoryMap, HeaderCompilesAndCarriesEveryWindow) {
    testsupport::TempDir dir;
    const std::string header = dir.path() + "/sys_mmap.h";
    MemoryMap map("my sys", 16);
    map.AddEntry("fir/coef", 0x100, 64, 18, MemoryMap::READ_WRITE);
    map.AddEntry("gain", 0x1FF, 1, 32, MemoryMap::WRITE);
    ASSERT_TRUE(map.Validate()) << map.GetValidationError();
    FILE* file = std::fopen(header.c_str(), "w");
    ASSERT_NE(nullptr, file);
    map.WriteH(file);
    // Closing writes out the buffered text, which the compiler run below has to find complete on
    // disk.
    ASSERT_EQ(0, std::fclose(file));

    // Included twice (the guard) and checked against the values.
    const std::string probe = dir.path() + "/probe.c";
    // The stream is a temporary and closes at the end of this statement, before the compiler
    // starts. The names checked show how a window's name becomes a macro: fir/coef turns into
    // FIR_COEF.
    std::ofstream(probe)
        << "#include \"sys_mmap.h\"\n#include \"sys_mmap.h\"\n"
        << "_Static_assert(FIR_COEF_BASE_ADDR == 0x100 && FIR_COEF_SIZE == 64 && FIR_COEF_WIDTH == 18, \"fir\");\n"
        << "_Static_assert(GAIN_BASE_ADDR == 0x1FF && GAIN_SIZE == 1 && GAIN_WIDTH == 32, \"gain\");\n";
    // Only the syntax is checked, which is enough because the static assertions are evaluated
    // while compiling; a wrong value gives a non-zero exit status.
    const std::string command = "cc -fsyntax-only -Wall -Werror -I'" + dir.path() + "' '" + probe + "'";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
}

}  // namespace
