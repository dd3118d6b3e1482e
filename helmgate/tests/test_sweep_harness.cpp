// The sweep's own reading of types, records and float distances, against
// their definitions: a wrong reading would let the sweep pass on records it
// does not compare.
#include "sweep_run.h"

#include <gtest/gtest.h>

namespace {

using namespace sweep;

TEST(SweepHarness, TypeNamesGiveTheirFormats) {
    struct Row {
        const char* name;
        int bits;
        bool isSigned;
        // The fraction is the number of bits below the binary point, so it goes negative when a
        // type scales up: sfix16_E3 gives -3, and a stored 5 stands for 5 * 2^3 = 40. Fixed-point
        // rows keep wE and wF at 0. In the float rows the bits add up to 1 + wE + wF, as in
        // float26_m17 with 1 + 8 + 17 = 26, and isSigned stays false although the format has a
        // sign bit.
        int fraction, wE, wF;
    };
    const Row rows[] = {
        {"boolean", 1, false, 0, 0, 0},         {"sfix9_En3", 9, true, 3, 0, 0},      {"ufix32", 32, false, 0, 0, 0},
        {"sfix16_E3", 16, true, -3, 0, 0},      {"int8", 8, true, 0, 0, 0},           {"uint32", 32, false, 0, 0, 0},
        {"wsfix130_En68", 130, true, 68, 0, 0}, {"single", 32, false, 0, 8, 23},      {"double", 64, false, 0, 11, 52},
        {"float16_m10", 16, false, 0, 5, 10},   {"float26_m17", 26, false, 0, 8, 17},
    };
    for (const Row& r : rows) {
        const NumType t = numType(r.name);
        EXPECT_EQ(t.bits, r.bits) << r.name;
        EXPECT_EQ(t.isSigned, r.isSigned) << r.name;
        EXPECT_EQ(t.fraction, r.fraction) << r.name;
        EXPECT_EQ(t.wE, r.wE) << r.name;
        EXPECT_EQ(t.wF, r.wF) << r.name;
    }
    // A name outside these forms has to throw; a default format returned here would let later
    // comparisons run on the wrong width or sign.
    EXPECT_THROW(numType("fixdt(1,16,3)"), std::invalid_argument);
}

TEST(SweepHarness, ReportedPortsSayWhichPartTheyCarry) {
    // The entity's order, which is not the signals' flat order; an input
    // and an output of the same key, told apart by the name.
    const std::string report =
        "Model: \"top/DUT\"\nLatency: 4 cycles, stages of up to 3 logic levels\nPorts:\n"
        "  in  clock 1 (clock)\n  in  areset 1 (reset)\n"
        "  in  x1_imag 32 (port '(1 imag)') of '\"top/DUT\"/(input cunroll)'\n"
        "  in  x1_real 32 (port '(1 real)') of '\"top/DUT\"/(input cunroll)'\n"
        "  in  x2 9 (port '2') of '\"top/DUT\"/(input cunroll)'\n"
        "  in  x0_1 9 (port '(0 1)') of '\"top/DUT\"/(input cunroll)'\n"
        "  in  x0_0 9 (port '(0 0)') of '\"top/DUT\"/(input cunroll)'\n"
        "  out x0 33 latency 4 (port '0') of '\"top/DUT\"/output'\n"
        "  out x1_2 64 latency -1 (port '1') of '\"top/DUT\"/output'\n"
        "Files:\n  rtl/_top_DUT_/top_DUT.vhd (HDL)\n";
    // The flat order behind the expected values is signal, then element, then real before
    // imaginary. The three inputs have 2, 2 and 1 parts, which are the five data ports of the
    // report.
    const Signal s9{numType("sfix9_En3")}, vector9{numType("sfix9_En3"), 2, false};
    const Signal complex32{numType("sfix32_En16"), 1, true}, s33{numType("sfix33")};
    struct Expected {
        const char* name;
        int width, signal, part;
    };
    // Listed in the report's order, with signals and parts counted from 0. The clock and reset
    // lines give no entry, so seven "in" lines leave five ports.
    const Expected in[] = {
        {"x1_imag", 32, 1, 1}, {"x1_real", 32, 1, 0}, {"x2", 9, 2, 0}, {"x0_1", 9, 0, 1}, {"x0_0", 9, 0, 0}};
    // The signal comes from the quoted port key, not from the name's suffix: x1_2 is part 0 of
    // signal 1. A latency of -1 is read like any other.
    const Expected out[] = {{"x0", 33, 0, 0}, {"x1_2", 64, 1, 0}};
    std::string error;
    const EntityPorts ports = entityPorts(report, {vector9, complex32, s9}, {s33, s33}, error);
    EXPECT_EQ(error, "");
    // The sizes are asserted rather than expected because the loops below index the ports by the
    // tables' lengths and would run past the end of a shorter result.
    ASSERT_EQ(ports.in.size(), std::size(in));
    ASSERT_EQ(ports.out.size(), std::size(out));
    const auto expectPort = [](const EntityPort& got, const Expected& e) {
        EXPECT_EQ(got.name, e.name);
        EXPECT_EQ(got.width, e.width) << e.name;
        EXPECT_EQ(got.signal, e.signal) << e.name;
        EXPECT_EQ(got.part, e.part) << e.name;
    };
    for (std::size_t k = 0; k < std::size(in); ++k) expectPort(ports.in[k], in[k]);
    for (std::size_t k = 0; k < std::size(out); ++k) expectPort(ports.out[k], out[k]);

    // Ports the signals cannot have, or parts no port carries.
    struct Wrong {
        const char* what;
        std::vector<Signal> inputs;
    };
    // Each row breaks the one-to-one match between ports and parts in one direction: a port whose
    // signal or part does not exist (x1_imag, or x2 when a signal is short), or a part left
    // without a port (a fourth signal, or element 2 of the wider vector).
    const Wrong wrongs[] = {
        {"a real signal where the report has a complex one", {vector9, s9, s9}},
        {"a signal beyond the report's", {vector9, complex32, s9, s9}},
        {"a wider vector than the report's", {Signal{numType("sfix9_En3"), 3, false}, complex32, s9}},
        {"a signal short", {vector9, complex32}},
    };
    for (const Wrong& w : wrongs) {
        // A fresh string per row, so that an error from one row cannot pass for the next.
        std::string wrong;
        entityPorts(report, w.inputs, {s33, s33}, wrong);
        EXPECT_NE(wrong, "") << w.what;
    }
}

TEST(SweepHarness, RecordLinesGiveTheirSignalsPatterns) {
    // ceil(w / 32) words per port of width w, least significant first, each
    // printed as a signed 32-bit number, in the ports' order; a port wider
    // than its type holds the stored integer extended.
    struct Row {
        const char* what;
        std::vector<std::int64_t> words;
        std::vector<EntityPort> ports;
        std::vector<Signal> signals;
        // One unsigned pattern per part, in the signals' flat order and cut to the type's width,
        // whatever order the ports have. In the complex row the words 1, 2, 3, 511 belong to parts
        // 1, 0, 3, 2, which gives 2, 1, 511, 3.
        Sample patterns;
        // False where an error must be reported; the patterns are compared in those rows too, so
        // they also fix what is returned beside the error.
        bool fits;
    };
    const Signal s9{numType("sfix9_En3")}, u32{numType("ufix32")}, s33{numType("sfix33")}, s65{numType("sfix65_En3")};
    const Signal s32{numType("sfix32_En16")}, u9{numType("ufix9")};
    const Signal complex9{numType("sfix9_En3"), 2, true};
    // The top word holds only the bits left over, without sign extension: -1 in 65 bits is -1, -1,
    // 1, and in 9 bits it is 511. For sfix32 in a 33-bit port, bit 32 must repeat bit 31: the
    // words -2147483648, 1 are -2^31 and fit, while -2147483648, 0 are +2^31 and do not. An
    // unsigned type needs zeros there instead. A missing word counts as zero in the pattern, and a
    // surplus one leaves it unchanged.
    const Row rows[] = {
        {"-1 in 9 bits", {511}, {{"x0", 9, 0, 0}}, {s9}, {mpz_class(0x1ff)}, true},
        {"-1 in 65 bits", {-1, -1, 1}, {{"x0", 65, 0, 0}}, {s65}, {mpz_class("1ffffffffffffffff", 16)}, true},
        {"2^31 in 32 bits", {-2147483648}, {{"x0", 32, 0, 0}}, {u32}, {mpz_class("80000000", 16)}, true},
        {"two signals",
         {-1, 5, 1},
         {{"x0", 32, 0, 0}, {"x1", 33, 1, 0}},
         {u32, s33},
         {mpz_class("ffffffff", 16), mpz_class("100000005", 16)},
         true},
        {"complex parts in the ports' order",
         {1, 2, 3, 511},
         {{"a", 9, 0, 1}, {"b", 9, 0, 0}, {"c", 9, 0, 3}, {"d", 9, 0, 2}},
         {complex9},
         {2, 1, 0x1ff, 3},
         true},
        {"a signal after the ports of another",
         {7, 1, 2},
         {{"x1", 9, 1, 0}, {"x0_0", 9, 0, 0}, {"x0_1", 9, 0, 1}},
         {Signal{numType("sfix9_En3"), 2, false}, s9},
         {1, 2, 7},
         true},
        {"-2^31 sign-extended to 33 bits",
         {-2147483648, 1},
         {{"x0", 33, 0, 0}},
         {s32},
         {mpz_class("80000000", 16)},
         true},
        {"2^31 in 33 bits, beyond sfix32",
         {-2147483648, 0},
         {{"x0", 33, 0, 0}},
         {s32},
         {mpz_class("80000000", 16)},
         false},
        {"511 zero-extended to 10 bits", {511}, {{"x0", 10, 0, 0}}, {u9}, {mpz_class(0x1ff)}, true},
        {"a word short", {5}, {{"x0", 33, 0, 0}}, {s33}, {mpz_class(5)}, false},
        {"a word over", {5, 0, 7}, {{"x0", 33, 0, 0}}, {s33}, {mpz_class(5)}, false},
    };
    for (const Row& r : rows) {
        std::string error;
        const Sample got = decodeRecord(r.words, r.ports, r.signals, error);
        EXPECT_EQ(error.empty(), r.fits) << r.what << ": " << error;
        EXPECT_EQ(got, r.patterns) << r.what;
    }
}

TEST(SweepHarness, FloatsAgreeByTheirDistanceInUlps) {
    const NumType single = numType("single"), half = numType("float16_m10");
    struct Row {
        const char* what;
        // A reference to one of the two formats above, which outlive the table.
        const NumType& t;
        unsigned long a, b;
        // The largest distance still accepted, bound included; 0 asks for equal patterns, except
        // between NaNs.
        double ulps;
        bool agree;
    };
    // Distance is counted in representable steps through zero, where +0 and -0 share one place:
    // 0x80000001 to 0x00000001 is two steps, not three. Infinity follows the largest number by one
    // step, 0x7bff to 0x7c00. A NaN agrees with another NaN whatever its sign or payload, but not
    // with an infinity, however near their patterns. In the half format -1 and 1 are 2 * 0x3c00 =
    // 30720 steps apart, far beyond 100.
    const Row rows[] = {
        {"NaNs of other payloads", single, 0x7fc00000, 0xff800001, 0, true},
        {"a NaN and an infinity", single, 0x7fc00000, 0x7f800000, 8, false},
        {"+0 and -0 exactly", single, 0x00000000, 0x80000000, 0, false},
        {"+0 and -0 within an ulp", single, 0x00000000, 0x80000000, 1, true},
        {"1 and its neighbour exactly", single, 0x3f800000, 0x3f800001, 0, false},
        {"1 and its neighbour within an ulp", single, 0x3f800000, 0x3f800001, 1, true},
        {"the smallest subnormals of both signs", single, 0x00000001, 0x80000001, 1, false},
        {"... two ulps apart", single, 0x00000001, 0x80000001, 2, true},
        {"the largest number and infinity", half, 0x7bff, 0x7c00, 1, true},
        {"-1 and 1", half, 0xbc00, 0x3c00, 100, false},
    };
    for (const Row& r : rows) EXPECT_EQ(floatsAgree(mpz_class(r.a), mpz_class(r.b), r.t, r.ulps), r.agree) << r.what;
}

}  // namespace
