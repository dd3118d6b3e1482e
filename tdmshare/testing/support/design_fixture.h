// Designs for the folder's tests: built in a fresh Context of their own (or
// read from a design XML file of the tests' data folder), the folder's
// passes registered, schedules run by name, the result written back as XML.
#pragma once

#include <gtest/gtest.h>

#include <tdmshare/common/init_passes.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/types.h>
#include <fsdk/xmlservices.h>
#include <testsupport/tempdir.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace foldertest {

using namespace fsdk;

// The text of a file in the tests' data folder, which a test binary names in
// TDMSHARE_TEST_DATA (the benchmarks build their designs and have none).
inline std::string dataFile(const std::string& name) {
#ifdef TDMSHARE_TEST_DATA
    return testsupport::readFile(std::string(TDMSHARE_TEST_DATA) + "/" + name);
#else
    throw std::logic_error("no test data folder in this program for " + name);
#endif
}

inline std::string designXml(const Design& design) {
    std::stringstream text;
    XMLServices xml;
    xml.toXML(text, design);
    return text.str();
}

struct Kit {
    ContextMgr scope;
    Context* ctx = scope.context();
    Design design{ctx};

    Kit() { init_tdmshare_passes(ctx); }
    // The design of a file in the data folder.
    explicit Kit(const std::string& file) : Kit() {
        SCOPED_TRACE(file);
        load(dataFile(file));
    }
    // Reads a design XML text into the design.
    void load(const std::string& xmlText) {
        std::stringstream text(xmlText);
        EXPECT_FALSE(xmlText.empty());
        XMLServices xml;
        EXPECT_TRUE(xml.fromXML(text, design, XMLServices::silentErrorFunc));
    }

    PureValueRef str(const std::string& text) const { return StringValue::get(text, ctx); }
    PureValueRef num(int n) const { return NumberValue::get(n, ctx); }
    PureValueRef key(const StaticString& name) const { return name.get(ctx); }
    PureValueRef tuple(const PureValueRef& a, const PureValueRef& b) const { return PureTupleValue::get(a, b, ctx); }
    PureValueRef type(const NumTypeSpec& spec) const { return spec.toValue(ctx); }

    Model& model(const std::string& name) {
        Model* m = design.getModel(str(name));
        return m ? *m : *Model::create(design, name);
    }
    Block& block(Model& m, const std::string& name, const StaticString& kind) {
        Block* b = Block::create(m, name);
        b->setParam(A_BLOCK_TYPE.get(ctx), kind.get(ctx));
        return *b;
    }
    Wire& wire(Block& b, const PureValueRef& name) {
        Wire* w = b.getWire(name);
        return w ? *w : *Wire::create(b, name);
    }
    Wire& out(Block& b) { return wire(b, key(A_PRIM_WIRE_OUT)); }
    void connect(Wire& from, Block& to, const PureValueRef& port) { to.setParam(port, from); }
    void connect(Wire& from, Block& to, int port) { connect(from, to, num(port)); }
    // A type pin on the wire.
    Block& pin(Model& m, Wire& w, const NumTypeSpec& spec, const std::string& name = "pin") {
        Block& p = block(m, name, A_TYPE_PIN_BLOCK);
        p.setParam(A_TYPE_PIN_TYPE.get(ctx), type(spec));
        connect(w, p, 0);
        return p;
    }
    void mark(Model& m) { m[A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD] = A_TRUE.get(ctx); }

    void run(const std::vector<std::string>& passes) {
        PassScheduler scheduler;
        for (const std::string& pass : passes) scheduler.addPass(pass);
        scheduler.apply(design);
    }
    std::string xml() const { return designXml(design); }
    // The design against a golden file of the data folder.
    void expectGolden(const std::string& file) const {
        const std::string actual = xml();
        if (const char* dump = std::getenv("TDMSHARE_DUMP_DIR"))
            testsupport::writeFile(std::string(dump) + "/" + file, actual);
        EXPECT_EQ(dataFile(file), actual) << file;
    }
};

}  // namespace foldertest
