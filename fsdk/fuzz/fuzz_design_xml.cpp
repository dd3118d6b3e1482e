// libFuzzer target of the design XML reader: any bytes are read into a
// design or refused. A design read writes a document that reads back and
// writes the same document again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fsdk/context.h"
#include "fsdk/design.h"
#include "fsdk/xmlservices.h"

namespace {

struct Fixture {
    fsdk::ContextMgr scope;
    fsdk::XMLServices xml;
};

// The design's document, or empty when XML cannot carry it.
std::string write(Fixture& fixture, const fsdk::Design& design) {
    std::ostringstream out;
    fixture.xml.toXML(out, design);
    return out ? out.str() : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fsdk::Context* ctx = fixture.scope.context();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    fsdk::Design design(ctx);
    fixture.xml.fromXML(in, design, fsdk::XMLServices::silentErrorFunc);
    if (in.fail()) return 0;

    const std::string written = write(fixture, design);
    if (written.empty()) return 0;
    std::istringstream again(written);
    fsdk::Design back(ctx);
    fixture.xml.fromXML(again, back, fsdk::XMLServices::silentErrorFunc);
    if (again.fail() || write(fixture, back) != written) __builtin_trap();
    return 0;
}
