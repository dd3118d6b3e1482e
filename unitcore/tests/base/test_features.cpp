// The feature store: every kind round-trips, readers fall back to their
// defaults, and feature files are loaded whole or refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support.h"
#include "unitcore/features.h"
#include "unitcore/messages.h"

namespace {

using List = std::vector<std::string>;
using Map = std::map<std::string, std::string>;

// The feature store is global, so it is cleared before each test against leftovers and after each
// test for the sake of whatever runs next. The files written by a test live in a directory of its
// own.
class Features : public ::testing::Test {
protected:
    void SetUp() override { ClearFeatures(); }
    void TearDown() override { ClearFeatures(); }

    // Writes the text to a file with a fresh number, so several files of one test do not overwrite
    // each other. Binary mode keeps line ends such as \r\n as given, and the temporary stream
    // closes at the end of its statement, so the file is complete when the path is returned.
    std::string write(const std::string& text) {
        const std::string path = mDir.file("features" + std::to_string(mFiles++) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

private:
    uctest::TempDir mDir;
    int mFiles = 0;
};

}  // namespace

TEST_F(Features, EveryKindRoundTrips) {
    SetFeatureBoolean("EnableCaching", true);
    SetFeatureString("DebugMessagesFile", "log.txt");
    SetFeatureDouble("Margin", 0.25);
    SetFeatureInteger("SchedulerMethod", 3);
    AddToFeatureList("BlockTypesWithInfrastructureOverhead", "mult");
    AddToFeatureList("BlockTypesWithInfrastructureOverhead", "add");
    AddToFeatureMap("Paths", "rtl", "out/rtl");
    AddToFeatureMap("Paths", "sim", "out/sim");
    AddToFeatureMap("Paths", "rtl", "rtl2");  // a key set again replaces its text

    EXPECT_TRUE(GetFeatureBooleanWithDefault("EnableCaching", false));
    EXPECT_EQ("log.txt", GetFeatureStringWithDefault("DebugMessagesFile", ""));
    EXPECT_EQ(0.25, GetFeatureDoubleWithDefault("Margin", 0));
    EXPECT_EQ(3, GetFeatureIntegerWithDefault("SchedulerMethod", 0));
    // A list keeps the order in which its entries were added: mult, then add.
    EXPECT_EQ((List{"mult", "add"}), GetFeatureList("BlockTypesWithInfrastructureOverhead"));
    EXPECT_EQ((Map{{"rtl", "rtl2"}, {"sim", "out/sim"}}), GetFeatureMap("Paths"));
    for (const char* name : {"EnableCaching", "DebugMessagesFile", "Margin", "SchedulerMethod",
                             "BlockTypesWithInfrastructureOverhead", "Paths"})
        EXPECT_TRUE(FeatureIsDefined(name)) << name;

    ClearFeatures();
    EXPECT_FALSE(FeatureIsDefined("EnableCaching"));
    EXPECT_TRUE(GetFeatureList("BlockTypesWithInfrastructureOverhead").empty());
}

TEST_F(Features, AbsentFeaturesAndNamesInAnotherCaseGiveTheDefault) {
    SetFeatureBoolean("Debug", true);
    // Feature names are case sensitive: Debug is set, but debug is absent and yields the default.
    EXPECT_FALSE(GetFeatureBooleanWithDefault("debug", false));
    EXPECT_TRUE(GetFeatureBooleanWithDefault("ShowProgressBar", true));
    EXPECT_EQ("dflt", GetFeatureStringWithDefault("GenerateLanguage", "dflt"));
    EXPECT_EQ(-1.5, GetFeatureDoubleWithDefault("Margin", -1.5));
    EXPECT_EQ(7, GetFeatureIntegerWithDefault("SchedulerMethod", 7));
    EXPECT_TRUE(GetFeatureList("Nothing").empty());
    EXPECT_TRUE(GetFeatureMap("Nothing").empty());
    EXPECT_FALSE(FeatureIsDefined("Nothing"));
}

TEST_F(Features, BooleanQueriesOnOtherKinds) {
    struct Case {
        const char* what;
        void (*set)();
        bool withDefaultFalse;
        bool withDefaultTrue;
    };
    // Each row is asked twice, with either default. Equal results mean the stored value decided;
    // false then true means the value had no boolean reading and the default came back. Numbers
    // are true unless zero, NaN included. Strings count when they are one of on, yes, 1, true,
    // off, no, 0 or false in any case; they are not trimmed, so " on" falls to the default.
    const Case cases[] = {
        {"double 0", [] { SetFeatureDouble("F", 0.0); }, false, false},
        {"double 0.5", [] { SetFeatureDouble("F", 0.5); }, true, true},
        {"double NaN", [] { SetFeatureDouble("F", std::nan("")); }, true, true},
        {"integer 0", [] { SetFeatureInteger("F", 0); }, false, false},
        {"integer -2", [] { SetFeatureInteger("F", -2); }, true, true},
        {"string On", [] { SetFeatureString("F", "On"); }, true, true},
        {"string YES", [] { SetFeatureString("F", "YES"); }, true, true},
        {"string 1", [] { SetFeatureString("F", "1"); }, true, true},
        {"string True", [] { SetFeatureString("F", "True"); }, true, true},
        {"string off", [] { SetFeatureString("F", "off"); }, false, false},
        {"string No", [] { SetFeatureString("F", "No"); }, false, false},
        {"string 0", [] { SetFeatureString("F", "0"); }, false, false},
        {"string FALSE", [] { SetFeatureString("F", "FALSE"); }, false, false},
        {"string maybe", [] { SetFeatureString("F", "maybe"); }, false, true},
        {"string ' on'", [] { SetFeatureString("F", " on"); }, false, true},
        {"list", [] { AddToFeatureList("F", "on"); }, false, true},
        {"map", [] { AddToFeatureMap("F", "k", "on"); }, false, true},
    };
    for (const Case& c : cases) {
        // Every row uses the name F, so the value of the row before has to go first.
        ClearFeatures();
        c.set();
        EXPECT_EQ(c.withDefaultFalse, GetFeatureBooleanWithDefault("F", false)) << c.what;
        EXPECT_EQ(c.withDefaultTrue, GetFeatureBooleanWithDefault("F", true)) << c.what;
    }
}

TEST_F(Features, NumberAndTextQueriesOnOtherKinds) {
    SetFeatureDouble("Whole", 2.0);
    SetFeatureDouble("Half", 2.5);
    SetFeatureDouble("Huge", 1e10);
    SetFeatureInteger("Int", -4);
    SetFeatureBoolean("Bool", true);
    SetFeatureString("Text", "2");
    // A double is readable as an integer when it is whole and fits: 2.0 gives 2, 2.5 has a
    // fraction, and 1e10 is beyond a 32-bit int, so the last two give the default 9.
    EXPECT_EQ(2, GetFeatureIntegerWithDefault("Whole", 9));
    EXPECT_EQ(9, GetFeatureIntegerWithDefault("Half", 9));
    EXPECT_EQ(9, GetFeatureIntegerWithDefault("Huge", 9));
    // The other direction loses nothing, so the integer -4 reads as -4.0.
    EXPECT_EQ(-4.0, GetFeatureDoubleWithDefault("Int", 9));
    // The text "2" is not parsed as a number, although boolean queries do interpret strings, and
    // true does not count as 1.
    for (const char* name : {"Bool", "Text"}) {
        EXPECT_EQ(9, GetFeatureIntegerWithDefault(name, 9)) << name;
        EXPECT_EQ(9.0, GetFeatureDoubleWithDefault(name, 9)) << name;
    }
    // Numbers and booleans are not formatted as text; a string query on them gives its default.
    for (const char* name : {"Whole", "Int", "Bool"})
        EXPECT_EQ("dflt", GetFeatureStringWithDefault(name, "dflt")) << name;
    EXPECT_EQ(List{"2"}, GetFeatureList("Text"));  // a string is a list of one
    EXPECT_TRUE(GetFeatureList("Whole").empty());
    EXPECT_TRUE(GetFeatureMap("Text").empty());
}

TEST_F(Features, SettingReplacesAnyKindAndAddingStartsAFreshCollection) {
    SetFeatureString("F", "text");
    // The old string is dropped, not taken in as a first entry: the list is just a, although a
    // string on its own can be read as a list of one.
    AddToFeatureList("F", "a");
    EXPECT_EQ(List{"a"}, GetFeatureList("F"));
    AddToFeatureMap("F", "k", "v");
    EXPECT_EQ((Map{{"k", "v"}}), GetFeatureMap("F"));
    // A name holds one value of one kind, so adding to the map has removed the list.
    EXPECT_TRUE(GetFeatureList("F").empty());
    SetFeatureBoolean("F", false);
    EXPECT_TRUE(GetFeatureMap("F").empty());
    // Asking with default true tells a stored false from a missing feature.
    EXPECT_FALSE(GetFeatureBooleanWithDefault("F", true));
}

TEST_F(Features, FileLoadsEveryKindAndReplacesTheStore) {
    SetFeatureBoolean("Stale", true);
    // The text mixes the forms a file may take: a \r\n line end, a blank line, indentation,
    // comments on their own and after a value, optional spaces around signs, and a last line
    // without a line end.
    LoadFeaturesFromFile(
        write("# switches for a test run\r\n"
              "\n"
              "DebugMessages = true\n"
              "  EnableCaching=false   # trailing comment\n"
              "SchedulerMethod = 2\n"
              "Margin = -1.25e-1\n"
              "Tiny = 1e-310\n"
              "DebugMessagesFile = \"dir/log #1.txt\"\n"
              "Quoted = \"say \\\"hi\\\" \\\\ bye\"\n"
              "Empty = \"\"\n"
              "BlockTypes = [\"mult\", \"add\" ,\"a, b\"]\n"
              "NoBlocks = []\n"
              "Paths = {rtl = \"out/rtl\", sim=\"x = y\"}\n"
              "NoPaths = { }\n"
              "Last_1 = 7"));
    // Loading replaces the whole store and does not merge into it, so a feature set earlier is
    // gone.
    EXPECT_FALSE(FeatureIsDefined("Stale"));
    EXPECT_TRUE(GetFeatureBooleanWithDefault("DebugMessages", false));
    EXPECT_FALSE(GetFeatureBooleanWithDefault("EnableCaching", true));
    EXPECT_EQ(2, GetFeatureIntegerWithDefault("SchedulerMethod", 0));
    // -1.25e-1 is -0.125, a power of two, so the comparison is exact.
    EXPECT_EQ(-0.125, GetFeatureDoubleWithDefault("Margin", 0));
    // 1e-310 is below the smallest normal double but still representable with reduced precision,
    // so it loads. The 1e-400 in the table of bad files is too small even for that and is refused.
    EXPECT_EQ(1e-310, GetFeatureDoubleWithDefault("Tiny", 0));
    // A # inside quotes belongs to the text and does not start a comment.
    EXPECT_EQ("dir/log #1.txt", GetFeatureStringWithDefault("DebugMessagesFile", ""));
    // After the C++ escapes are resolved, the file holds \" and \\, which the loader turns into a
    // quote and a single backslash.
    EXPECT_EQ("say \"hi\" \\ bye", GetFeatureStringWithDefault("Quoted", ""));
    // The default dflt shows that an empty string is a stored value and not an absent one.
    EXPECT_EQ("", GetFeatureStringWithDefault("Empty", "dflt"));
    // The comma inside the quotes does not split the entry, so there are three entries and not
    // four.
    EXPECT_EQ((List{"mult", "add", "a, b"}), GetFeatureList("BlockTypes"));
    // An absent list also reads as empty, so FeatureIsDefined is what shows that [] was stored.
    // The same goes for the empty map below.
    EXPECT_TRUE(FeatureIsDefined("NoBlocks"));
    EXPECT_EQ((Map{{"rtl", "out/rtl"}, {"sim", "x = y"}}), GetFeatureMap("Paths"));
    EXPECT_TRUE(FeatureIsDefined("NoPaths"));
    EXPECT_EQ(7, GetFeatureIntegerWithDefault("Last_1", 0));
}

TEST_F(Features, BadFilesAreRefusedWithTheirLineAndLeaveTheStoreAlone) {
    struct Case {
        const char* text;
        const char* key;
        const char* line;
    };
    const Case cases[] = {
        {"A = 1\nB 2\n", "FEATURE_FILE_MALFORMED_LINE", "2"},
        {"A = 1\n\n# note\n = 2\n", "FEATURE_FILE_MALFORMED_LINE", "4"},
        {"1A = 2", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A-B = 2", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A =", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = # nothing", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = \"open", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = \"bad \\n escape\"", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = \"x\" \"y\"", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = 1 2", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = [\"a\" \"b\"]", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = [\"a\",]", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = [1, 2]", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = [\"a\"", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = {k \"v\"}", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = {k = v}", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"A = {\"k\" = \"v\"}", "FEATURE_FILE_MALFORMED_LINE", "1"},
        {"x = 1\ny = maybe\n", "FEATURE_FILE_UNKNOWN_TYPE", "2"},
        {"A = True", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = 'single'", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = 0x10", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = inf", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = 1e", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = .", "FEATURE_FILE_UNKNOWN_TYPE", "1"},
        {"A = 1\nB = 1e999", "FEATURE_FILE_VALUE_OUT_OF_RANGE", "2"},
        {"A = -1e400", "FEATURE_FILE_VALUE_OUT_OF_RANGE", "1"},
        {"A = 1e-400", "FEATURE_FILE_VALUE_OUT_OF_RANGE", "1"},
        {"A = 1\nB = 2\nA = 3\n", "FEATURE_FILE_DUPLICATE_NAME", "3"},
    };
    for (const Case& c : cases) {
        ClearFeatures();
        // Kept is the content from before the load; it must survive the refusal, which would not
        // show with an empty store.
        SetFeatureString("Kept", "yes");
        const std::string path = write(c.text);
        try {
            LoadFeaturesFromFile(path);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FENBAException& e) {
            EXPECT_EQ(c.key, e.getKey()) << c.text << "\n" << e.getMessage();
            // The line number is passed as text, and at() throws when the parameter is missing,
            // which also fails the test.
            EXPECT_EQ(c.line, e.getParams().at("line")) << c.text;
            EXPECT_EQ(path, e.getParams().at("file")) << c.text;
        }
        EXPECT_EQ("yes", GetFeatureStringWithDefault("Kept", "")) << c.text;
        // Some rows have good lines before the bad one, such as A = 1 or x = 1. Finding neither
        // name shows that nothing is stored until the whole file has been accepted.
        EXPECT_FALSE(FeatureIsDefined("A")) << c.text;
        EXPECT_FALSE(FeatureIsDefined("x")) << c.text;
    }
}

TEST_F(Features, UnreadableFilesAreRefused) {
    uctest::TempDir dir;
    // This is 1048577 bytes, one more than 1 MiB. It consists of a single comment line, which
    // would be valid content, so its size is what gets it refused.
    const std::string big = write(std::string((1 << 20) + 1, '#'));
    for (const std::string& path : {dir.file("missing.txt"), dir.file(""), big}) {
        SetFeatureString("Kept", "yes");
        try {
            LoadFeaturesFromFile(path);
            ADD_FAILURE() << "accepted: " << path;
        } catch (const FENBAException& e) {
            // Files that are missing or too big share one key, and the parameters name the path
            // but are not asked for a line, as no line was at fault.
            EXPECT_EQ("FEATURE_FILE_NOT_READABLE", e.getKey()) << path;
            EXPECT_EQ(path, e.getParams().at("file"));
        }
        // As with malformed files, a failed load leaves the store as it was.
        EXPECT_EQ("yes", GetFeatureStringWithDefault("Kept", "")) << path;
    }
}
