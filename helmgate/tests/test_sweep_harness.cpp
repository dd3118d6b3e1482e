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
    EXPECT_THROW(numType("fixdt(1,16,3)"), std::invalid_argument);
}

TEST(SweepHarness, RecordLinesGiveTheirSignalsPatterns) {
    // ceil(w / 32) words per part, least significant first, each printed as
    // a signed 32-bit number.
    struct Row {
        const char* what;
        std::vector<std::int64_t> words;
        std::vector<Signal> signals;
        Sample patterns;
        bool fits;
    };
    const Signal s9{numType("sfix9_En3")}, u32{numType("ufix32")}, s33{numType("sfix33")}, s65{numType("sfix65_En3")};
    const Signal complex9{numType("sfix9_En3"), 2, true};
    const Row rows[] = {
        {"-1 in 9 bits", {511}, {s9}, {mpz_class(0x1ff)}, true},
        {"-1 in 65 bits", {-1, -1, 1}, {s65}, {mpz_class("1ffffffffffffffff", 16)}, true},
        {"2^31 in 32 bits", {-2147483648}, {u32}, {mpz_class("80000000", 16)}, true},
        {"two signals", {-1, 5, 1}, {u32, s33}, {mpz_class("ffffffff", 16), mpz_class("100000005", 16)}, true},
        {"complex parts in turn", {1, 2, 3, 511}, {complex9}, {1, 2, 3, 0x1ff}, true},
        {"a word short", {5}, {s33}, {mpz_class(5)}, false},
        {"a word over", {5, 0, 7}, {s33}, {mpz_class(5)}, false},
    };
    for (const Row& r : rows) {
        std::string error;
        const Sample got = decodeRecord(r.words, r.signals, error);
        EXPECT_EQ(error.empty(), r.fits) << r.what << ": " << error;
        EXPECT_EQ(got, r.patterns) << r.what;
    }
}

TEST(SweepHarness, FloatsAgreeByTheirDistanceInUlps) {
    const NumType single = numType("single"), half = numType("float16_m10");
    struct Row {
        const char* what;
        const NumType& t;
        unsigned long a, b;
        double ulps;
        bool agree;
    };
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
