// The record of the files a design cache vouches for: its text, read back
// whole or not at all, and the size and digest of a file held to coreutils'
// sha256sum and to the standard's test vectors.
#include "helmgate/cacherecord.h"

#include <unitcore/model.h>

#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// A text must open with exactly this line, its number included, to be read at all.
const std::string kFirst = "fenba design cache files 2\n";
// Has the form of a digest, 64 lowercase hex digits, without being that of a real file.
const std::string kDigest(64, 'a');

TEST(CacheRecord, ReadsBackWhatItWrites) {
    // Holds the awkward values: a subsystem with no files, a line break in a name, a space, a
    // backslash and a line break in paths, and sizes at both ends of the range, 0 and 2^64 - 1.
    const CacheRecord record = {
        {"top", {}},
        {"top/Sub\nsystem",
         {{"rtl/a b.vhd", CModel::kFileHDL, 0, kDigest},
          {"rtl/back\\slash\nand line.stm", CModel::kFileStimulus, 18446744073709551615u, std::string(64, '0')},
          {"rtl/top.h", CModel::kFileHeader, 1, kDigest}}},
    };
    const std::string text = formatCacheRecord(record);
    // Kinds are written as their numbers, here 0, 2 and 5. A line break becomes a backslash and an
    // n, and a backslash is doubled, so one entry stays on one line. A space needs no escape
    // because the path is the last field.
    EXPECT_EQ(text, kFirst + "subsystem top\nsubsystem top/Sub\\nsystem\nfile 0 0 " + kDigest +
                        " rtl/a b.vhd\nfile 2 18446744073709551615 " + std::string(64, '0') +
                        " rtl/back\\\\slash\\nand line.stm\nfile 5 1 " + kDigest + " rtl/top.h\n");
    EXPECT_EQ(parseCacheRecord(text), record);
    // The first line alone is a valid record of no subsystems, which differs from the nullopt of a
    // refused text.
    EXPECT_EQ(parseCacheRecord(kFirst), CacheRecord());
}

TEST(CacheRecord, TakesNothingButAWholeRecord) {
    // A well-formed file line, of kind 1 and size 3; most cases below spoil one field of it or put
    // it in the wrong place. Cut of its final newline alone it must be refused too, since a path
    // that lost its end would otherwise look complete. The size beyond 64 bits is 2^64, one more
    // than the largest that reads back above.
    const std::string file = "file 1 3 " + kDigest + " rtl/x\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"another first line", "fenba design cache files 3\nsubsystem top\n"},
        {"the earlier version's, of no kinds",
         "fenba design cache files 1\nsubsystem top\nfile 3 " + kDigest + " rtl/x\n"},
        {"a file of no kind", kFirst + "subsystem top\nfile 3 " + kDigest + " rtl/x\n"},
        {"a kind beyond the kinds", kFirst + "subsystem top\nfile 6 3 " + kDigest + " rtl/x\n"},
        {"a kind of two digits", kFirst + "subsystem top\nfile 01 3 " + kDigest + " rtl/x\n"},
        {"cut in its last line", kFirst + "subsystem top\n" + file.substr(0, file.size() - 1)},
        {"a file before any subsystem", kFirst + file},
        {"a subsystem twice", kFirst + "subsystem top\nsubsystem top\n"},
        {"an unknown line", kFirst + "subsystem top\nfolder rtl\n"},
        {"an empty line", kFirst + "subsystem top\n\n"},
        {"a size of no digits", kFirst + "subsystem top\nfile 1 3x " + kDigest + " rtl/x\n"},
        {"a size beyond 64 bits", kFirst + "subsystem top\nfile 1 18446744073709551616 " + kDigest + " rtl/x\n"},
        {"a digest too short", kFirst + "subsystem top\nfile 1 3 " + kDigest.substr(1) + " rtl/x\n"},
        {"a digest in capitals", kFirst + "subsystem top\nfile 1 3 " + std::string(64, 'A') + " rtl/x\n"},
        {"no path", kFirst + "subsystem top\nfile 1 3 " + kDigest + " \n"},
        {"an escape of nothing", kFirst + "subsystem top\\\n"},
        {"an unknown escape", kFirst + "subsystem top\\t\n"},
    };
    // Nothing is salvaged from a bad text: the good lines before the bad one are dropped with it.
    for (const Case& c : cases) EXPECT_EQ(parseCacheRecord(c.text), std::nullopt) << c.what;
}

TEST(CacheRecord, AFileIsItsSizeAndSha256) {
    testsupport::TempDir dir;
    // FIPS 180-2's vectors, and a file longer than a read that sha256sum
    // digests.
    struct Case {
        std::string name, content, digest;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"long", "", ""},
    };
    // The fixed seed gives the same 200000 bytes on every run, as the standard defines this
    // generator's output.
    std::mt19937 random(7);
    for (int k = 0; k < 200000; ++k) cases[3].content += static_cast<char>(random());
    // The long file must exist before sha256sum runs on it; the loop below writes the same content
    // again.
    testsupport::writeFile(dir.file("long"), cases[3].content);
    ASSERT_EQ(testsupport::runProgram({"sha256sum", dir.file("long")}, dir.file("sum")), 0);
    // sha256sum prints the digest first, as 64 hex digits, and the file's name after it.
    cases[3].digest = testsupport::readFile(dir.file("sum")).substr(0, 64);
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        testsupport::writeFile(path, c.content);
        const std::optional<RecordedFile> file = recordFile(path, CModel::kFileTestbench);
        ASSERT_TRUE(file) << c.name;
        // The path and the kind come back as they were passed in; size and digest come from the
        // content.
        EXPECT_EQ(*file, (RecordedFile{path, CModel::kFileTestbench, c.content.size(), c.digest})) << c.name;
    }
    // Only a file: a folder, a device that reads without end, a pipe that
    // nobody writes are none, at once.
    std::filesystem::create_symlink("/dev/zero", dir.file("zeros"));
    // A plain open of a pipe for reading waits until someone opens it for writing, so a reader
    // that opens before it looks at the type would hang the test here.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    for (const char* name : {"absent", "", "zeros", "pipe"}) {
        EXPECT_EQ(recordFile(dir.file(name), CModel::kFileHDL), std::nullopt) << name;
        EXPECT_EQ(readCacheRecord(dir.file(name)), std::nullopt) << name;
    }
    // The same reader accepts a regular file, so the refusals above are due to what those names
    // are.
    testsupport::writeFile(dir.file("record"), kFirst + "subsystem top\n");
    EXPECT_EQ(readCacheRecord(dir.file("record")), (CacheRecord{{"top", {}}}));
}

TEST(CacheRecord, FilesAsRecordedMissingOrChanged) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("a"), "entity");
    testsupport::writeFile(dir.file("b"), "bench");
    // Both files must be written before this, as the optionals are dereferenced unchecked. The
    // record is taken once, so each case below is held to the first content of "b" and not to that
    // of the case before.
    const std::vector<RecordedFile> files = {*recordFile(dir.file("a"), CModel::kFileHDL),
                                             *recordFile(dir.file("b"), CModel::kFileTestbench)};
    // Null means that every file is as recorded.
    EXPECT_EQ(vouchedFilesProblem(files), nullptr);
    struct Case {
        const char* what;
        std::string content;  // of b
        bool remove;
        // The exact text expected from vouchedFilesProblem.
        const char* problem;
    } cases[] = {
        {"removed", "", true, "file missing"},
        {"cut short", "ben", false, "file changed"},
        {"longer", "bench\n", false, "file changed"},
        {"another of its size", "bEnch", false, "file changed"},
    };
    // The removal comes first and the next case creates "b" again. "ben" and "bench\n" have 3 and
    // 6 bytes against the recorded 5, but "bEnch" also has 5, so only its digest gives it away.
    for (const Case& c : cases) {
        if (c.remove)
            std::filesystem::remove(dir.file("b"));
        else
            testsupport::writeFile(dir.file("b"), c.content);
        const char* problem = vouchedFilesProblem(files);
        // A null result becomes an empty string, which matches none of the expected texts, so an
        // unnoticed change fails with the case's name.
        EXPECT_STREQ(problem ? problem : "", c.problem) << c.what;
    }
    EXPECT_EQ(cacheRecordPath("rtl/top_simulink.xml"), "rtl/top_simulink.files");
}

}  // namespace
