// The strict cache reader and the writer, on small fixtures.
#include "polycache/format.h"

#include <gtest/gtest.h>

namespace polycache {
namespace {

// Each record is a line with name, key and interval count split over two lines, then one width,
// fraction, signedness triple per coefficient, then one row per interval. The key's third number
// is the degree, so "10 12 1" carries two triples and rows of two values, and "17 19 2" carries
// three of each.
const std::string kTwoRecords =
    "f_t 10 12 1\n2\n4 3 0 5 4 1\n7 31\n8 0\n"
    "f_t 17 19 2\n2\n6 5 0 4 3 1 2 2 0\n63 15 3\n0 8 0\n";

TEST(CacheFormat, ReadsRecordsAndWritesThemBack) {
    const auto records = parseCache(kTwoRecords, "fixture");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "f_t");
    EXPECT_EQ(records[0].key, (CacheKey{10, 12, 1}));
    EXPECT_EQ(records[0].formats[1], (CoefFormat{5, 4, true}));
    EXPECT_EQ(records[1].rows[0][2], 3);
    // Rows hold raw bit patterns. In the signed 5-bit format 31 stands for 31 - 32 = -1, and
    // patternOf on the next line goes the other way.
    EXPECT_EQ(signedValue(records[0].rows[0][1], records[0].formats[1]), -1);
    EXPECT_EQ(patternOf(-1, records[0].formats[1]), 31);
    // Compares the whole text, so spacing and line ends must survive the round trip as well as the
    // values.
    EXPECT_EQ(writeCache(records), kTwoRecords);
}

TEST(CacheFormat, RefusesMalformedFilesNamingLineAndKey) {
    // One character past the 55 that a name token may have.
    const std::string longName(56, 'n');
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"row dropped", "f 10 12 1\n2\n4 3 0 5 4 1\n7 31\nf 17 19 1\n", "line 5 (record (10,12,1)): interval values"},
        {"row too long", "f 10 12 1\n1\n4 3 0 5 4 1\n7 31 1\n", "expected 2 tokens, found 3"},
        {"blank line", "f 10 12 1\n1\n4 3 0 5 4 1\n\n7 1\n", "line 4"},
        {"value beyond width", "f 10 12 1\n1\n4 3 0 5 4 1\n16 1\n", "does not fit its 4-bit format"},
        {"negative value", "f 10 12 1\n1\n4 3 0 5 4 1\n-1 1\n", "not a non-negative decimal"},
        {"not a number", "f 10 12 1\n1\n4 3 0 5 4 1\n0x3 1\n", "not a non-negative decimal"},
        {"zero intervals", "f 10 12 1\n0\n4 3 0 5 4 1\n", "interval count 0 outside"},
        {"degree too large", "f 10 12 99\n1\n", "degree 99 outside"},
        {"signedness not 0 or 1", "f 10 12 0\n1\n4 3 2\n1\n", "signedness 2 outside"},
        {"zero width", "f 10 12 0\n1\n0 3 0\n0\n", "width 0 outside"},
        {"name too long", longName + " 10 12 0\n1\n4 3 0\n1\n", "name token longer than 55"},
        {"value token too long", "f 10 12 0\n1\n400 3 0\n" + std::string(128, '1') + "\n", "not a non-negative"},
        {"line too long", "f 10 12 0\n1\n4 3 0\n" + std::string(999, '1') + "\n", "longer than 998"},
        {"carriage return", "f 10 12 0\r\n1\n4 3 0\n1\n", "carriage return"},
        {"no final line end", "f 10 12 0\n1\n4 3 0\n1", "no line end"},
        {"truncated record", "f 10 12 1\n2\n4 3 0 5 4 1\n7 31\n", "file ends"},
    };
    // A text that is wrongly accepted is recorded without ending the loop, so one run reports
    // every such case.
    for (const Case& c : cases) {
        try {
            parseCache(c.text, "fixture");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const CacheFormatError& e) {
            const std::string m = e.what();
            // The source name passed to parseCache and a line number must be in the message
            // whatever the refusal.
            EXPECT_NE(m.find("fixture: line "), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
        }
    }
}

}  // namespace
}  // namespace polycache
