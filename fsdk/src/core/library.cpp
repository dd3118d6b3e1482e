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
#include "fsdk/constmultpass.h"
#include "fsdk/corevalues.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/decodemagicbuswiringpass.h"
#include "fsdk/decomposecompositepass.h"
#include "fsdk/decomposefloatpass.h"
#include "fsdk/dumppasses.h"
#include "fsdk/elideconstshiftspass.h"
#include "fsdk/elidefromgotopass.h"
#include "fsdk/elidestructuralpass.h"
#include "fsdk/exportextmemifcpass.h"
#include "fsdk/extmemblocks.h"
#include "fsdk/flattenpass.h"
#include "fsdk/fusefloatpass.h"
#include "fsdk/ipblocks.h"
#include "fsdk/miscblocks.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/passregistry.h"
#include "fsdk/precisionadjustmentpass.h"
#include "fsdk/preparetierpass.h"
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

// The parse dispatcher's kinds and the kit's forty passes by name.
void registerProcessWide() {
    registerValue(StringValue::sMetaData, &StringValue::parse);
    registerValue(NumberValue::sMetaData, &NumberValue::parse);
    registerValue(NodeValue::sMetaData, &NodeValue::parse);
    registerValue(TupleValue::sMetaData, &TupleValue::parse);

    registerPass(DeadBlockPass::sName, &DeadBlockPass::create);
    registerPass(DeadBlockLatePass::sName, &DeadBlockLatePass::create);
    registerPass(AggressiveDeadBlockPass::sName, &AggressiveDeadBlockPass::create);
    registerPass(AggressiveDeadBlockLatePass::sName, &AggressiveDeadBlockLatePass::create);
    registerPass(DumpDotPass::sName, &DumpDotPass::create);
    registerPass(DumpTypesPass::sName, &DumpTypesPass::create);
    registerPass(DumpXMLPass::sName, &DumpXMLPass::create);
    registerPass(GlobalTypePass::sName, &GlobalTypePass::create);
    registerPass(FlattenEverythingPass::sName, &FlattenEverythingPass::create);
    registerPass(FlattenSimulinkPass::sName, &FlattenSimulinkPass::create);
    registerPass(FlattenExplicitPass::sName, &FlattenExplicitPass::create);
    registerPass(ElideTerminalPass::sName, &ElideTerminalPass::create);
    registerPass(UnrollAggregatePass::sName, &UnrollAggregatePass::create);
    registerPass(UnrollAggregateCrossModelPass::sName, &UnrollAggregateCrossModelPass::create);
    registerPass(UnrollComplexPass::sName, &UnrollComplexPass::create);
    registerPass(UnrollComplexCrossModelPass::sName, &UnrollComplexCrossModelPass::create);
    registerPass(UnrollVectorPass::sName, &UnrollVectorPass::create);
    registerPass(UnrollVectorCrossModelPass::sName, &UnrollVectorCrossModelPass::create);
    registerPass(ElideUnpackPass::sName, &ElideUnpackPass::create);
    registerPass(ElideFromGotoPass::sName, &ElideFromGotoPass::create);
    registerPass(ModelTreePass::sName, &ModelTreePass::create);
    registerPass(DeadModelPass::sName, &DeadModelPass::create);
    registerPass(PrecisionAdjustmentPass::sName, &PrecisionAdjustmentPass::create);
    registerPass(DecomposeFloatPass::sName, &DecomposeFloatPass::create);
    registerPass(DecomposeCompositePass::sName, &DecomposeCompositePass::create);
    registerPass(FuseFloatSplitPass::sName, &FuseFloatSplitPass::create);
    registerPass(FuseFloatJoinPass::sName, &FuseFloatJoinPass::create);
    registerPass(FuseFloatNegPass::sName, &FuseFloatNegPass::create);
    registerPass(ElideConstShiftsPass::sName, &ElideConstShiftsPass::create);
    registerPass(BusModelSetupPass::sName, &BusModelSetupPass::create);
    registerPass(BusWiringPass::sName, &BusWiringPass::create);
    registerPass(DecodeMagicBusWiringPass::sName, &DecodeMagicBusWiringPass::create);
    registerPass(ExportExtMemIfcPass::sName, &ExportExtMemIfcPass::create);
    registerPass(ConduitSetupPass::sName, &ConduitSetupPass::create);
    registerPass(ConstMultPass::sName, &ConstMultPass::create);
    registerPass(UnrelaxBoolsPass::sName, &UnrelaxBoolsPass::create);
    registerPass(CheckReadySignalsUsePass::sName, &CheckReadySignalsUsePass::create);
    registerPass(DecomposeReadySignalsPass::sName, &DecomposeReadySignalsPass::create);
    registerPass(PrepareTierPass::sName, &PrepareTierPass::create);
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
