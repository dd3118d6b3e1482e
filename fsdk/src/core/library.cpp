// Library initialisation, run inside every Context construction: the
// process-wide registries once, then the block-handler libraries into the
// new Context.
#include <mutex>
#include <vector>

#include "contextimpl.h"
#include "fsdk/busblocks.h"
#include "fsdk/busmodelsetuppass.h"
#include "fsdk/buswiringpass.h"
#include "fsdk/conduitsetuppass.h"
#include "fsdk/corevalues.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/dumppasses.h"
#include "fsdk/exportextmemifcpass.h"
#include "fsdk/extmemblocks.h"
#include "fsdk/ipblocks.h"
#include "fsdk/miscblocks.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/passregistry.h"
#include "fsdk/primblocks.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/readysignals.h"
#include "fsdk/stallblocks.h"
#include "fsdk/standalonemodelpass.h"
#include "fsdk/typeinferpass.h"
#include "fsdk/unrelaxboolspass.h"
#include "fsdk/unrollaggpass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {
namespace internal {

namespace {

// The parse dispatcher's kinds and the kit's passes by name. Passes go in
// this order of groups: dead blocks, dumps, type inference, flattening and
// terminal elision, unrolling (aggregate, complex, vector; each per model,
// then across models), unpack and goto/from elision, the model tree, dead
// models, precision adjustment, decomposition and fusion, constant shifts,
// bus export, constant multipliers, boolean unrelaxing, ready signals, tier
// preparation, standalone top levels.
void registerProcessWide() {
    registerValue(StringValue::sMetaData, &StringValue::parse);
    registerValue(NumberValue::sMetaData, &NumberValue::parse);
    registerValue(NodeValue::sMetaData, &NodeValue::parse);
    registerValue(TupleValue::sMetaData, &TupleValue::parse);

    registerPass(DumpDotPass::sName, &DumpDotPass::create);
    registerPass(DumpTypesPass::sName, &DumpTypesPass::create);
    registerPass(DumpXMLPass::sName, &DumpXMLPass::create);
    registerPass(GlobalTypePass::sName, &GlobalTypePass::create);
    registerPass(UnrollAggregatePass::sName, &UnrollAggregatePass::create);
    registerPass(UnrollAggregateCrossModelPass::sName, &UnrollAggregateCrossModelPass::create);
    registerPass(UnrollComplexPass::sName, &UnrollComplexPass::create);
    registerPass(UnrollComplexCrossModelPass::sName, &UnrollComplexCrossModelPass::create);
    registerPass(UnrollVectorPass::sName, &UnrollVectorPass::create);
    registerPass(UnrollVectorCrossModelPass::sName, &UnrollVectorCrossModelPass::create);
    registerPass(ModelTreePass::sName, &ModelTreePass::create);
    registerPass(BusModelSetupPass::sName, &BusModelSetupPass::create);
    registerPass(BusWiringPass::sName, &BusWiringPass::create);
    registerPass(DecodeMagicBusWiringPass::sName, &DecodeMagicBusWiringPass::create);
    registerPass(ExportExtMemIfcPass::sName, &ExportExtMemIfcPass::create);
    registerPass(ConduitSetupPass::sName, &ConduitSetupPass::create);
    registerPass(UnrelaxBoolsPass::sName, &UnrelaxBoolsPass::create);
    registerPass(CheckReadySignalsUsePass::sName, &CheckReadySignalsUsePass::create);
    registerPass(DecomposeReadySignalsPass::sName, &DecomposeReadySignalsPass::create);
    registerPass(StandaloneModelPass::sName, &StandaloneModelPass::create);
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
