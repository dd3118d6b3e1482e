// The dump passes, run through the scheduler in a working directory of
// their own; their files are checked by graphviz and xmllint.
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <regex>

#include "fsdk/dumppasses.h"
#include "fsdk/xmlservices.h"
#include "graphsupport.h"
#include "tempdir.h"

namespace fsdk {
namespace {

using test::GraphTest;
using test::TempDir;
namespace fs = boost::filesystem;

class Dumps : public GraphTest {
protected:
    Dumps() : dir(true) {
        Model* m = Model::create(*design, "m");
        Block* b = Block::create(*m, "b{|}");
        (*Block::create(*m, "c"))[str("in")] = *Wire::create(*b, "w");
        Model::create(*design, "sub model");
    }
    void run(const std::string& pass) {
        PassScheduler scheduler;
        scheduler.addPass(pass);
        scheduler.apply(*design);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir;
};

TEST_F(Dumps, DotDumpsGoToFreshDirectories) {
    // Three dumps within one second; a second that ticks over in between
    // gives a new stamp, so try again.
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 5; ++attempt) {
        for (const std::string& old : entries()) fs::remove_all(dir.file(old));
        run("DumpDotPass");
        run("DumpDotPass");
        run("DumpDotPass");
        names = entries();
        if (names.size() == 3) break;
    }
    ASSERT_EQ(3u, names.size());
    const std::regex stamp("dumpdot-\\d{4}-\\d{2}-\\d{2}-\\d{6}");
    EXPECT_TRUE(std::regex_match(names[0], stamp)) << names[0];
    EXPECT_EQ(names[0] + "-2", names[1]);
    EXPECT_EQ(names[0] + "-3", names[2]);
    for (const char* file : {"/1_m.dot", "/2__sub_model_.dot"}) {
        const std::string path = dir.file(names[0] + file);
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_TRUE(test::toolAccepts("dot -Tsvg -o /dev/null", path));
    }
}

TEST_F(Dumps, XmlDumpsAreNumberedAndReadable) {
    run("DumpXMLPass");
    run("DumpXMLPass");
    const std::vector<std::string> names = entries();
    ASSERT_EQ(2u, names.size());
    const std::regex pattern("dump-\\d{4}-\\d{2}-\\d{2}-\\d{6}-(\\d+)\\.xml");
    std::smatch first, second;
    ASSERT_TRUE(std::regex_match(names[0], first, pattern)) << names[0];
    ASSERT_TRUE(std::regex_match(names[1], second, pattern)) << names[1];
    // Counted through the process, whatever the time stamps.
    const int a = std::stoi(first[1]);
    const int b = std::stoi(second[1]);
    EXPECT_EQ(1, std::abs(a - b));

    for (const std::string& name : names) {
        EXPECT_TRUE(test::toolAccepts("xmllint --noout", dir.file(name)));
        std::ifstream in(dir.file(name).c_str());
        Design back(ctx);
        XMLServices().fromXML(in, back, XMLServices::silentErrorFunc);
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(2u, back.size());
    }
}

class LogRecorder : public ContextListener {
public:
    void notifyLog(int level, const std::string& message, const log::LogParams&) override {
        lines.push_back(std::to_string(level) + " " + message);
    }
    std::vector<std::string> lines;
};

TEST_F(Dumps, AnUnwritableDumpIsReported) {
    // A working directory that no longer exists refuses every new file.
    TempDir gone(true);
    fs::remove_all(gone.path());
    LogRecorder recorder;
    ctx->setListener(&recorder);
    run("DumpXMLPass");
    EXPECT_EQ((std::vector<std::string>{"2 DUMP_FILE_NOT_WRITTEN"}), recorder.lines);
    // The dot dump cannot even make its directory, and says so.
    EXPECT_THROW(run("DumpDotPass"), fs::filesystem_error);
    ctx->setListener(nullptr);
}

}  // namespace
}  // namespace fsdk
