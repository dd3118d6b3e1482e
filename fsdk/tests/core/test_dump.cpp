// The dump passes, run through the scheduler in a working directory of
// their own; their files are checked by graphviz and xmllint.
#include <unistd.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <regex>

#include <testsupport/kitlog.h>
#include <testsupport/tempdir.h>

#include "fsdk/dumppasses.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/xmlservices.h"
#include "graphsupport.h"
#include "referencetool.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::TempDir;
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

TEST_F(Dumps, AnUnwritableDumpIsReported) {
    // A working directory that no longer exists refuses every new file.
    TempDir gone(true);
    fs::remove_all(gone.path());
    testsupport::KitLog recorder;
    ctx->setListener(&recorder);
    run("DumpXMLPass");
    EXPECT_EQ(1u, recorder.entries.size());
    EXPECT_EQ((std::vector<std::string>{"DUMP_FILE_NOT_WRITTEN"}), recorder.messages(2));
    // The dot dump cannot even make its directory, and says so.
    EXPECT_THROW(run("DumpDotPass"), fs::filesystem_error);
    ctx->setListener(nullptr);
}

// Types every output wire of its blocks with the tuple (width 8).
class SourceTyping : public TypeInferHandler {
public:
    void inferTypes(TypeInferAPI& api) const override {
        Context* ctx = api.getBlock().getContext();
        for (const Wire& wire : api.getBlock())
            api.setType(wire, PureTupleValue::get(StringValue::get("width", ctx), NumberValue::get(8, ctx), ctx));
    }
};

TEST_F(Dumps, TypeDumpsAnnotateEveryBlockPerInstance) {
    // top uses sub twice; "orphan" is reached from nowhere once roots exist.
    Model* top = Model::create(*design, "top");
    Model* sub = Model::create(*design, "sub");
    Model* orphan = Model::create(*design, "orphan");
    Block* lone = Block::create(*orphan, "lone");
    Block* src = Block::create(*sub, "src");
    (*src)[A_BLOCK_TYPE] = str("testSource");
    (*Block::create(*sub, "use"))[str("in")] = *Wire::create(*src, "q");
    for (const char* name : {"i1", "i2"}) {
        Block* inst = Block::create(*top, name);
        (*inst)[A_BLOCK_TYPE] = A_MODEL_BLOCK;
        (*inst)[A_MODEL_NODE] = *sub;
    }
    ctx->getBlockClass(str("testSource"))->registerHandler<TypeInferHandler>(new SourceTyping);
    internal::registerPass(GlobalTypePass::sName, &GlobalTypePass::create);
    const PureValueRef key = StringValue::get("DUMP$Types", ctx);
    const auto annotation = [&](Block* b) { return valueAs<StringValue>(b->getParam(key))->getString(); };

    // Without roots every model is one, and sub comes in again per instance.
    run("DumpTypesPass");
    EXPECT_EQ("{q=#(width 8)}, [/top/i1]{q=#(width 8)}, [/top/i2]{q=#(width 8)}", annotation(src));
    EXPECT_EQ("{in#=(width 8)}, [/top/i1]{in#=(width 8)}, [/top/i2]{in#=(width 8)}",
              annotation(sub->getBlock(str("use"))));
    EXPECT_EQ("{}", annotation(top->getBlock(str("i1"))));
    EXPECT_EQ("{}", annotation(lone));

    // With a root, what it does not reach gets the empty string.
    (*top)[A_SYNTH_OUTPUT_MODE] = str("synthOutputHDLRoot");
    run("DumpTypesPass");
    EXPECT_EQ("[/top/i1]{q=#(width 8)}, [/top/i2]{q=#(width 8)}", annotation(src));
    EXPECT_EQ("", annotation(lone));

    // A model that uses itself is followed once, not for ever.
    Block* self = Block::create(*sub, "self");
    (*self)[A_BLOCK_TYPE] = A_MODEL_BLOCK;
    (*self)[A_MODEL_NODE] = *sub;
    run("DumpTypesPass");
    EXPECT_EQ("[/top/i1]{}, [/top/i2]{}", annotation(self));

    // An XML dump shows the annotations.
    run("DumpXMLPass");
    bool found = false;
    for (const std::string& name : entries())
        if (name.substr(0, 5) == "dump-")
            found = testsupport::readFile(dir.file(name)).find("DUMP$Types") != std::string::npos;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace fsdk
