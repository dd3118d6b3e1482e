// Library initialisation, run inside every Context construction: the
// process-wide registries once, then the block-handler libraries into the
// new Context.
#include <mutex>
#include <vector>

#include "contextimpl.h"
#include "fsdk/busblocks.h"
#include "fsdk/corevalues.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/extmemblocks.h"
#include "fsdk/ipblocks.h"
#include "fsdk/miscblocks.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/primblocks.h"
#include "fsdk/stallblocks.h"
#include "passfolders.h"

namespace fsdk {
namespace internal {

namespace {

// The parse dispatcher's kinds, and the passes of every folder by name.
void registerProcessWide() {
    registerValue(StringValue::sMetaData, &StringValue::parse);
    registerValue(NumberValue::sMetaData, &NumberValue::parse);
    registerValue(NodeValue::sMetaData, &NodeValue::parse);
    registerValue(TupleValue::sMetaData, &TupleValue::parse);

    registerCorePasses();
    registerTypePasses();
    registerGraphPasses();
    registerBusPasses();
}

// A block-handler library: registers its handlers into the given Context's
// block classes. `scoped` libraries take their block-type constants from the
// current Context, so the new Context is made current while they run.
struct HandlerLibrary {
    void (*registerInto)(Context* ctx);
    bool scoped;
};

// In registration order: core, IP, primitive, bus,
// corridor, external memory, stall (all scoped), then port ordering, which
// asks each constant for its value in the new Context itself.
const std::vector<HandlerLibrary>& handlerLibraries() {
    static const std::vector<HandlerLibrary> libraries = {
        {&registerCoreBlocks, true},
        {&registerIPBlocks, true},
        {&registerPrimBlocks, true},
        {&registerBusBlocks, true},
        {&registerCorridorBlocks, true},
        {&registerExtMemBlocks, true},
        {[](Context* ctx) { registerStallBlocks(*ctx); }, true},
        {[](Context* ctx) { registerPortOrderingHandlers(*ctx); }, false},
    };
    return libraries;
}

}  // namespace

void initialiseLibrary(Context* ctx) {
    // Once per process, and safe when the first Contexts are made on
    // several threads at once: call_once also publishes the filled tables.
    static std::once_flag registered;
    std::call_once(registered, registerProcessWide);

    for (const HandlerLibrary& library : handlerLibraries()) {
        if (library.scoped) {
            ContextMgr current(ctx);
            library.registerInto(ctx);
        } else {
            library.registerInto(ctx);
        }
    }
}

}  // namespace internal
}  // namespace fsdk
