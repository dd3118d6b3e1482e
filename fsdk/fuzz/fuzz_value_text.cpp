// libFuzzer target of the value text form: any text is read into a value or
// refused. A value read prints as a text that reads back as the same value,
// and its node paths resolve against a small design, or fail to, in bounded
// time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"
#include "fsdk/design.h"

namespace {

// One Context for the whole run, with a design whose nodes paths can name.
struct Fixture {
    fsdk::ContextMgr scope;
    fsdk::Design design{scope.context()};
    Fixture() {
        fsdk::Model* model = fsdk::Model::create(design, "m");
        fsdk::Block* block = fsdk::Block::create(*model, "b");
        fsdk::Wire::create(*block, "w");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    fsdk::Context* ctx = fixture.scope.context();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fsdk::ValueRefBase<fsdk::Value> value = fsdk::Value::parse(text, ctx);
    if (!value.valid()) return 0;
    if (fsdk::Value::parse(value->toString(), ctx).get_ptr() != value.get_ptr()) __builtin_trap();
    value->resolve(&fixture.design);
    return 0;
}
