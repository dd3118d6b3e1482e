// Names, paths, the language table, the calling library's location and the
// stopwatch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <thread>

#include "support.h"
#include "unitcore/helpers.h"

// Compares the helpers with tables of inputs and expected results, then checks the library
// location and the stopwatch against the running process. The tests need no fixture; the stopwatch
// is the one with visible state, which tic sets and toc reads.
TEST(Helpers, SanitiseName) {
    struct Case {
        const char* name;
        const char* plain;
        const char* hdl;
    };
    // The plain form turns each byte other than a letter, digit or underscore into _, and puts _
    // before a leading digit. The hdl form also merges runs of underscores and strips them from
    // both ends, then puts x before a digit or in place of an empty name: "/" becomes "_", then
    // nothing, then "x".
    const Case cases[] = {
        {"top", "top", "top"},
        {"top/sub system/FIR 1", "top_sub_system_FIR_1", "top_sub_system_FIR_1"},
        {"top/sys//a", "top_sys__a", "top_sys_a"},  // "//" is a '/' inside a Simulink name
        {"3dB gain", "_3dB_gain", "x3dB_gain"},
        {"_x_", "_x_", "x"},
        {"a\nb\tc", "a_b_c", "a_b_c"},
        {"tr\xc3\xa4ger", "tr__ger", "tr_ger"},  // each byte of a UTF-8 letter
        {"/", "_", "x"},
        {"", "", "x"},
        {"A_b9", "A_b9", "A_b9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, SanitiseName(c.name)) << c.name;
        EXPECT_EQ(c.hdl, SanitiseName(c.name, true)) << c.name;
    }
}

TEST(Helpers, UnixifyAndCaseInsensitiveEquals) {
    EXPECT_EQ("C:/work/rtl/", Unixify("C:\\work\\rtl\\"));
    EXPECT_EQ("a/b", Unixify("a/b"));
    EXPECT_TRUE(caseInsensitiveEquals("Unbiased", "uNBIASED"));
    EXPECT_TRUE(caseInsensitiveEquals("", ""));
    EXPECT_FALSE(caseInsensitiveEquals("Unbiased", "Unbiased "));
    EXPECT_FALSE(caseInsensitiveEquals("<", "<="));
}

TEST(Helpers, LanguageNumbers) {
    struct Case {
        const char* name;
        int language;
    };
    // Case is ignored but spaces are not, so "VHDL " gets 3, the number for an unknown language.
    const Case cases[] = {
        {"VHDL", 0},          {"vhdl", 0},           {"Verilog", 1}, {"VERILOG", 1}, {"SystemVerilog", 2},
        {"systemverilog", 2}, {"System Verilog", 3}, {"VHDL ", 3},   {"", 3},        {"C", 3}};
    for (const Case& c : cases) EXPECT_EQ(c.language, GetLanguageFromName(c.name)) << "'" << c.name << "'";
}

TEST(Helpers, BusAccessModes) {
    struct Case {
        const char* mode;
        int access;
    };
    // Read/Write is 3, the sum of Read (1) and Write (2); an unknown mode gives 0.
    const Case cases[] = {{"Read", 1},       {"read", 1},     {"Write", 2},      {"Read/Write", 3},
                          {"READ/WRITE", 3}, {"Constant", 4}, {"Read Write", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(c.access, GetRWMode(c.mode)) << "'" << c.mode << "'";
}

TEST(Helpers, LibraryLocationIsTheCallersObject) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(n, 0);
    // readlink does not terminate its result, so the string is built with the length n.
    EXPECT_EQ(std::string(self, static_cast<std::size_t>(n)), GetCurrentLibraryLocation());

    uctest::Probe probe;
    char location[PATH_MAX];
    // The call comes from inside the probe module, so the answer must be that module's file and
    // not the test program.
    probe.entry<void(char*, std::size_t)>("probeLibraryLocation")(location, sizeof location);
    // Compares the files themselves, since the two paths may be spelled differently.
    EXPECT_TRUE(std::filesystem::equivalent(PROBE_MODULE, location)) << location;
}

TEST(Helpers, StopwatchMeasuresFromTheLastTic) {
    tic();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double first = toc();
    // sleep_for waits at least the 20 ms asked for, which makes 0.02 seconds a firm lower bound.
    EXPECT_GE(first, 0.02);
    // toc does not restart the clock, so a second reading cannot be smaller.
    EXPECT_GE(toc(), first);
    tic();
    // After a new tic the reading starts near zero again, well below the 20 ms measured before.
    EXPECT_LT(toc(), first);
}
