// The generator: deterministic output equal to the committed files, and a
// refusal, with key and achieved error, of a record its degree cannot carry.
#include "generator.h"

#include "polycache/catalogue.h"

#include <gtest/gtest.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>
#include <unistd.h>

#include <cstdlib>

namespace polycachegen {
namespace {

TEST(Generator, RegeneratingAFileGivesTheCommittedBytes) {
    testsupport::TempDir dir;
    for (const char* stem : {"twoatxo2", "recipSqrtEven"}) {
        const std::string cmd = std::string(POLYCACHE_GEN) + " --jobs 2 --file " + stem + " --out " + dir.path();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string name = std::string(stem) + ".cache";
        EXPECT_EQ(testsupport::readFile(dir.file(name)),
                  testsupport::readFile(std::string(POLYCACHE_SOURCE_DIR) + "/" + name))
            << name;
    }
}

// A cache file that cannot be written whole, a link to a full device, fails
// the run with the file and the reason.
TEST(Generator, ACacheFileNotWrittenWholeFailsTheRun) {
    testsupport::TempDir dir;
    ASSERT_EQ(::symlink("/dev/full", dir.file("twoatxo2.cache").c_str()), 0);
    const testsupport::CommandResult run =
        testsupport::runIn(dir.path(), std::string(POLYCACHE_GEN) + " --jobs 2 --file twoatxo2 --out .");
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("polycache-gen: cannot write ./twoatxo2.cache: No space left on device\n"),
              std::string::npos)
        << run.output;
}

TEST(Generator, RefusesADegreeTooLowForItsPrecision) {
    polycache::RecordSpec spec = polycache::fileRecords(polycache::cacheFile("inverse")).front();
    spec.selection.key = {23, 40, 1};
    spec.argumentMin = spec.argumentMax = 23;
    spec.maxAddressBits = 12;
    try {
        generateComponent(Component{{{&spec, 0, true}}});
        FAIL() << "accepted";
    } catch (const GenerationError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("inverse.cache (23,40,1)"), std::string::npos) << m;
        EXPECT_NE(m.find("reaches an error of 2^-"), std::string::npos) << m;
        EXPECT_NE(m.find("2^12 intervals"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace polycachegen
