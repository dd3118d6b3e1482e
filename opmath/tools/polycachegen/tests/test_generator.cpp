// The generator: deterministic output equal to the committed files, and a
// refusal, with key and achieved error, of a record its degree cannot carry.
#include "generator.h"

#include "polycache/catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace polycachegen {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Generator, RegeneratingAFileGivesTheCommittedBytes) {
    const auto dir = std::filesystem::temp_directory_path() / ("polycache-gen-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    for (const char* stem : {"twoatxo2", "recipSqrtEven"}) {
        const std::string cmd = std::string(POLYCACHE_GEN) + " --jobs 2 --file " + stem + " --out " + dir.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string name = std::string(stem) + ".cache";
        EXPECT_EQ(slurp(dir / name), slurp(std::filesystem::path(POLYCACHE_SOURCE_DIR) / name)) << name;
    }
    std::filesystem::remove_all(dir);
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
