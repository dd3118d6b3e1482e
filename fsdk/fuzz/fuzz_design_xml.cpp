// libFuzzer target of the design XML reader: any bytes are read into a
// design or refused, first with every report fatal, then, when that read
// fails, with every report let pass so that the read goes on past it. A
// design read either way writes a document that reads back and writes the
// same document again.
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

// Whatever a read kept must come back whole from its own document.
void checkRoundTrip(Fixture& fixture, const fsdk::Design& design) {
    const std::string written = write(fixture, design);
    if (written.empty()) return;
    std::istringstream again(written);
    fsdk::Design back(fixture.scope.context());
    fixture.xml.fromXML(again, back, fsdk::XMLServices::silentErrorFunc);
    if (again.fail() || write(fixture, back) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fsdk::Context* ctx = fixture.scope.context();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::istringstream in(text);
    fsdk::Design design(ctx);
    fixture.xml.fromXML(in, design, fsdk::XMLServices::silentErrorFunc);
    if (!in.fail()) {
        checkRoundTrip(fixture, design);
        return 0;
    }

    // The refused document once more, each report answered "go on".
    std::istringstream lenient(text);
    fsdk::Design partial(ctx);
    int reports = 0;
    fixture.xml.fromXML(lenient, partial, [&reports](fsdk::XMLServices::ErrorType, int, int) {
        ++reports;
        return false;
    });
    // A read that fails reports why.
    if (reports == 0) __builtin_trap();
    if (!lenient.fail()) checkRoundTrip(fixture, partial);
    return 0;
}
