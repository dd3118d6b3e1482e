// The polynomial cache as the table generator reads it: the failure texts
// callers see, which record a lookup finds, the refusal of malformed
// records with their file and key, the store of files read, and where the
// cache directory is looked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "opmath/framework/hw_fxp_table_generator.h"
#include "support.h"

namespace {

using optest::fixtureRecord;
using polycache::CoefFormat;
using testsupport::TempDir;
using testsupport::writeFile;

// One small record: m intervals of degree d, coefficient j of interval i
// holding the pattern 10 i + j in unsigned 8-bit formats.
polycache::CacheRecord smallRecord(const std::string& name, polycache::CacheKey key, int m) {
    // A polynomial of degree d has d + 1 coefficients, so key (10, 13, 1) gets two formats, and
    // each row below needs exactly two values to match them.
    std::vector<CoefFormat> formats(static_cast<std::size_t>(key.degree + 1), CoefFormat{8, 6, false});
    std::vector<std::vector<mpz_class>> rows;
    for (int i = 0; i < m; ++i) {
        rows.emplace_back();
        // The bound is inclusive for the same reason: interval 1 of degree 1 holds 10 and 11.
        // Patterns must stay below 256 to fit the 8 bits; the largest used here, 8 intervals of
        // degree 2, ends at 72.
        for (int j = 0; j <= key.degree; ++j) rows.back().push_back(10 * i + j);
    }
    return fixtureRecord(name, key, formats, rows);
}

// The first value of coefficient 0, interval 0 tells records apart.
polycache::CacheRecord marked(polycache::CacheRecord r, int mark) {
    // The record arrives by value, so the caller's copy keeps its pattern. It needs at least one
    // interval, and the mark has to fit 8 unsigned bits, as 201 to 204 do.
    r.rows[0][0] = mark;
    return r;
}

// Holds the options whose address each generator is given, so a Lookup should outlive the
// generators it makes. In Lookup().read(...)->getIntervals() both temporaries last to the end of
// the full expression, and the generator is destroyed first.
struct Lookup {
    CModelOptions options{true};
    // A one-bank table of `file` with `key`.
    std::unique_ptr<DMFxPTableGenerator> read(const std::string& file, TabGenParams key) {
        return std::make_unique<DMFxPTableGenerator>(&options, key.wIn, key.wOut, key.degree, file, "");
    }
};

// What a lookup throws.
PolyCacheError failureOf(const std::string& file, TabGenParams key) {
    // The error is returned as a copy because the caught object ends with its handler. An
    // exception of another type passes through and fails the calling test.
    try {
        Lookup().read(file, key);
    } catch (const PolyCacheError& error) {
        return error;
    }
    // ADD_FAILURE records the failure without returning, which suits a function with a result; the
    // fatal gtest macros need a void one. The empty error then merely satisfies the return type.
    ADD_FAILURE() << "no error for " << file;
    return PolyCacheError("", {}, "");
}

TEST(PolyCache, MissingFileAndMissingRecordKeepTheirTextsAndPrintTheFile) {
    TempDir dir;
    const std::string present = dir.file("present.cache");
    writeFile(present, polycache::writeCache({smallRecord("p", {10, 13, 1}, 2)}));
    const std::string missing = dir.file("missing.cache");

    // The thrown text has a fixed wording that ends in a space and a newline where a path might be
    // expected. The path reaches callers through the "file" parameter and the printed line, so the
    // two are checked separately.
    struct Case {
        std::string file;
        TabGenParams key;
        std::string messageKey;
        std::string text;
        std::string printed;
    } cases[] = {
        {missing,
         {10, 13, 1},
         "POLYCACHE_FILE_NOT_OPENED",
         "table generator: Could not open polynomial cache file \n",
         "Could not open polynomial cache file " + missing + "\n"},
        {present,
         {10, 13, 2},
         "POLYCACHE_RECORD_NOT_FOUND",
         "table generator: Failed fetching cached coefficients from file \n",
         "Failed fetching cached coefficients from file " + present},
    };
    for (const Case& c : cases) {
        // The capture encloses just this one lookup and is ended before the expectations. The
        // lookup repeated in EXPECT_THROW below prints to the real stdout.
        testing::internal::CaptureStdout();
        const PolyCacheError error = failureOf(c.file, c.key);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(error.getKey(), c.messageKey) << c.file;
        EXPECT_EQ(std::string(error.what()), c.text) << c.file;
        EXPECT_EQ(error.getMessage(), c.text) << c.file;
        EXPECT_EQ(error.getParams().at("file"), c.file);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        // The layer's exception type reaches callers that catch it.
        EXPECT_THROW(Lookup().read(c.file, c.key), FENBAException) << c.file;
    }
}

TEST(PolyCache, TheFirstRecordWithTheWholeKeyWins) {
    TempDir dir;
    const std::string file = dir.file("f.cache");
    writeFile(file, polycache::writeCache({
                        marked(smallRecord("a", {10, 13, 1}, 4), 201),  // differs only in the degree
                        marked(smallRecord("b", {10, 13, 2}, 2), 202),
                        marked(smallRecord("c", {10, 13, 2}, 2), 203),  // a second one of the same key
                        marked(smallRecord("d", {10, 14, 2}, 8), 204),
                    }));
    Lookup lookup;
    // The interval count shows which key was matched: 2 for (10, 13, 2), 8 for wOut 14, 4 for
    // degree 1. The last request goes back to a record ahead of the first one found, so records
    // passed over must remain reachable.
    EXPECT_EQ(lookup.read(file, {10, 13, 2})->getIntervals(), 2u);
    EXPECT_EQ(lookup.read(file, {10, 14, 2})->getIntervals(), 8u);
    EXPECT_EQ(lookup.read(file, {10, 13, 1})->getIntervals(), 4u);
}

TEST(PolyCache, TheRecordReadMaySpreadItsValuesButRecordsSkippedNeedOneLinePerInterval) {
    TempDir dir;
    // Record (10, 13, 1) has its four values on one line and in odd places.
    const std::string spread = "s 10 13 1\n2\n8 6 0 8 6 0\n1\n2 3    4\n";
    const std::string after = polycache::writeCache({smallRecord("t", {17, 20, 1}, 2)});
    const std::string file = dir.file("f.cache");
    // As the record asked for, "s" is read by counting values: two intervals of two coefficients
    // take 1, 2, 3, 4 wherever the lines break.
    writeFile(file, spread + after);
    EXPECT_EQ(Lookup().read(file, {10, 13, 1})->getIntervals(), 2u);
    // Reaching (17, 20, 1) means passing over "s", whose first value line holds 1 value where
    // degree 1 needs 2. The error therefore carries the key of the skipped record, not of the one
    // requested.
    const PolyCacheError error = failureOf(file, {17, 20, 1});
    EXPECT_EQ(error.getKey(), "POLYCACHE_RECORD_MALFORMED");
    EXPECT_EQ(error.getParams().at("key"), "(10, 13, 1)");
    EXPECT_NE(error.getMessage().find("value line 0 holds 1 values, not 2"), std::string::npos) << error.getMessage();
}

TEST(PolyCache, MalformedRecordsAreRefusedWithTheirFileLineAndKey) {
    // Each of these exceeds its limit slightly: 56 characters against 55, 128 digits against 127,
    // and 999 spaces plus a digit, 1000 characters, against 998. The long value needs about 423
    // bits and is used with a width of 1024, so its length is refused and not its size.
    const std::string longName(56, 'n');
    const std::string longValue(128, '1');
    const std::string longLine = "k 10 13 0\n1\n8 6 0\n" + std::string(999, ' ') + "1\n";
    // Where the requested key matches the record, the fault lies in the record being read; the
    // case asking for (17, 20, 0) instead makes the reader skip a record that is short of lines.
    struct Case {
        const char* what;
        std::string text;
        TabGenParams key;
        std::string reason;
        std::string recordKey;  // "" before the key is read
        std::string line;
    } cases[] = {
        {"no intervals", "k 10 13 1\n0\n8 6 0 8 6 0\n", {10, 13, 1}, "interval count 0", "(10, 13, 1)", "2"},
        {"negative interval count",
         "k 10 13 1\n-1\n8 6 0 8 6 0\n",
         {10, 13, 1},
         "interval count -1",
         "(10, 13, 1)",
         "2"},
        {"value beyond its width",
         "k 10 13 0\n2\n4 2 1\n15\n16\n",
         {10, 13, 0},
         "does not fit its 4 bits",
         "(10, 13, 0)",
         "5"},
        {"negative value", "k 10 13 0\n1\n8 6 1\n-3\n", {10, 13, 0}, "no decimal pattern", "(10, 13, 0)", "4"},
        {"value with a letter", "k 10 13 0\n1\n8 6 0\n12a\n", {10, 13, 0}, "no decimal pattern", "(10, 13, 0)", "4"},
        {"value token too long",
         "k 10 13 0\n1\n1024 6 0\n" + longValue + "\n",
         {10, 13, 0},
         "of at most 127 digits",
         "(10, 13, 0)",
         "4"},
        {"values missing",
         "k 10 13 1\n2\n8 6 0 8 6 0\n1 2\n3\n",
         {10, 13, 1},
         "ends before the record's last value",
         "(10, 13, 1)",
         "6"},
        {"name too long", longName + " 10 13 1\n", {10, 13, 1}, "longer than 55 characters", "", "1"},
        {"key no number", "k 10 1x 1\n", {10, 13, 1}, "wOut '1x' is no decimal integer", "", "1"},
        {"degree too large", "k 10 13 17\n", {10, 13, 17}, "the degree is not in [0, 16]", "(10, 13, 17)", "1"},
        {"width zero", "k 10 13 0\n1\n0 6 0\n1\n", {10, 13, 0}, "has the width 0", "(10, 13, 0)", "3"},
        {"text after the formats",
         "k 10 13 0\n1\n8 6 0 9\n1\n",
         {10, 13, 0},
         "unexpected text after",
         "(10, 13, 0)",
         "3"},
        {"skipped record short of lines",
         "k 10 13 0\n3\n8 6 0\n1\n2\n",
         {17, 20, 0},
         "ends before value line 2",
         "(10, 13, 0)",
         "6"},
        {"line too long", longLine, {10, 13, 0}, "longer than 998 characters", "(10, 13, 0)", "4"},
        {"header cut short", "k 10 13", {10, 13, 0}, "the file ends before the degree", "", "1"},
    };
    TempDir dir;
    // Each case gets a path of its own. Files read are kept for the whole process, so a reused
    // name could bring back the text of an earlier case.
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.file("bad" + std::to_string(n++) + ".cache");
        writeFile(file, c.text);
        const PolyCacheError error = failureOf(file, c.key);
        EXPECT_EQ(error.getKey(), "POLYCACHE_RECORD_MALFORMED") << c.what;
        EXPECT_NE(error.getMessage().find(c.reason), std::string::npos) << c.what << ": " << error.getMessage();
        EXPECT_NE(error.getMessage().find(file), std::string::npos) << c.what;
        EXPECT_EQ(error.getParams().at("file"), file) << c.what;
        EXPECT_EQ(error.getParams().at("line"), c.line) << c.what << ": " << error.getMessage();
        // The key is reported once all three of its numbers are parsed, even if it is then
        // refused, as degree 17 is. Before that the parameter must be absent, not empty.
        if (c.recordKey.empty())
            EXPECT_EQ(error.getParams().count("key"), 0u) << c.what;
        else
            EXPECT_EQ(error.getParams().at("key"), c.recordKey) << c.what;
    }
}

TEST(PolyCache, AFileIsReadOncePerProcess) {
    TempDir dir;
    const std::string file = dir.file("once.cache");
    writeFile(file, polycache::writeCache({smallRecord("a", {10, 13, 1}, 2), smallRecord("b", {17, 20, 2}, 4)}));
    Lookup lookup;
    // This lookup has to come before the removal, since it is what brings the file into the store.
    EXPECT_EQ(lookup.read(file, {10, 13, 1})->getIntervals(), 2u);
    std::filesystem::remove(file);
    // Both the record found and the rest of the file stay available.
    EXPECT_EQ(lookup.read(file, {10, 13, 1})->getIntervals(), 2u);
    // Record "b" is requested here for the first time, after the file is gone, so the store must
    // hold more than the records already looked up.
    EXPECT_EQ(lookup.read(file, {17, 20, 2})->getIntervals(), 4u);
}

TEST(PolyCache, TheDirectoryIsSearchedWithinTheLibrarysTreeThenInTheWorkingDirectory) {
    TempDir root;
    // The search works from the path alone: the directories are created, the library file is not.
    // Its own directory is lib, and the two levels searched above it are a/b and then a.
    const std::string lib = root.path() + "/a/b/lib/libopmath.so";
    std::filesystem::create_directories(root.path() + "/a/b/lib");
    // Nothing within two levels: the working directory's "polycache", after
    // the message, even when a higher ancestor holds one.
    std::filesystem::create_directories(root.path() + "/polycache");
    testing::internal::CaptureStdout();
    EXPECT_EQ(opmath::cacheDirectoryFor(lib), std::filesystem::path("polycache"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't find cache directory.");

    // Directories are added from the farthest to the nearest, so each step shows the nearer one
    // taking over from the one found before.
    std::filesystem::create_directories(root.path() + "/a/polycache");
    EXPECT_EQ(opmath::cacheDirectoryFor(lib), std::filesystem::path(root.path() + "/a/polycache"));
    std::filesystem::create_directories(root.path() + "/a/b/polycache");
    EXPECT_EQ(opmath::cacheDirectoryFor(lib), std::filesystem::path(root.path() + "/a/b/polycache"));
    // The library's own directory is never a candidate.
    std::filesystem::create_directories(root.path() + "/a/b/lib/polycache");
    EXPECT_EQ(opmath::cacheDirectoryFor(lib), std::filesystem::path(root.path() + "/a/b/polycache"));

    // The library of this build finds the cache the build copies.
    EXPECT_TRUE(
        std::filesystem::equivalent(Lookup().read("sin.cache", {10, 10, 2})->getCacheDirectory(), OPMATH_CACHE_DIR));
}

TEST(PolyCache, TheWorkingDirectoryFallbackReadsItsCache) {
    TempDir work(true);
    // Created by a relative path because the fallback returned below is relative too; both must
    // resolve against the same working directory.
    std::filesystem::create_directories("polycache");
    writeFile("polycache/w.cache", polycache::writeCache({smallRecord("w", {10, 13, 1}, 4)}));
    testing::internal::CaptureStdout();
    const std::filesystem::path dir = opmath::cacheDirectoryFor("/libopmath.so");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't find cache directory.");
    // The path is made absolute while the working directory still applies. A plain name such as
    // "sin.cache" above is instead looked for in the generator's own cache directory.
    EXPECT_EQ(Lookup().read(std::filesystem::absolute(dir / "w.cache").string(), {10, 13, 1})->getIntervals(), 4u);
}

}  // namespace
