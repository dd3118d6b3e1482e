// The passes of this folder, the graph transformation passes, registered by name.
#include "core/passfolders.h"
#include "fsdk/checkreadysignalsusepass.h"
#include "fsdk/constmultpass.h"
#include "fsdk/deadblockpass.h"
#include "fsdk/deadmodelpass.h"
#include "fsdk/decomposecompositepass.h"
#include "fsdk/decomposefloatpass.h"
#include "fsdk/decomposereadysignalspass.h"
#include "fsdk/elideconstshiftspass.h"
#include "fsdk/elidefromgotopass.h"
#include "fsdk/elideterminalpass.h"
#include "fsdk/elideunpackpass.h"
#include "fsdk/flattenpass.h"
#include "fsdk/fusefloatpass.h"
#include "fsdk/modeltreepass.h"
#include "fsdk/passregistry.h"
#include "fsdk/precisionadjustmentpass.h"
#include "fsdk/preparetierpass.h"
#include "fsdk/standalonemodelpass.h"
#include "fsdk/unrelaxboolspass.h"
#include "fsdk/unrollaggregatepass.h"
#include "fsdk/unrollcomplexpass.h"
#include "fsdk/unrollvectorpass.h"

namespace fsdk {
namespace internal {

// Pairs the name of each pass with the address of its create function; no pass is constructed
// here. The names are static strings defined in other source files, so this must not be called
// from a static initializer, which could run before they are built. A new pass in this folder
// needs its header above and a line here.
void registerGraphPasses() {
    registerPass(DeadBlockPass::sName, &DeadBlockPass::create);
    registerPass(DeadBlockLatePass::sName, &DeadBlockLatePass::create);
    registerPass(AggressiveDeadBlockPass::sName, &AggressiveDeadBlockPass::create);
    registerPass(AggressiveDeadBlockLatePass::sName, &AggressiveDeadBlockLatePass::create);
    registerPass(DeadModelPass::sName, &DeadModelPass::create);
    registerPass(FlattenEverythingPass::sName, &FlattenEverythingPass::create);
    registerPass(FlattenSimulinkPass::sName, &FlattenSimulinkPass::create);
    registerPass(FlattenExplicitPass::sName, &FlattenExplicitPass::create);
    registerPass(ElideTerminalPass::sName, &ElideTerminalPass::create);
    registerPass(ElideUnpackPass::sName, &ElideUnpackPass::create);
    registerPass(ElideFromGotoPass::sName, &ElideFromGotoPass::create);
    registerPass(ElideConstShiftsPass::sName, &ElideConstShiftsPass::create);
    // The aggregate, complex and vector unrolling passes each come as two classes, a plain one and
    // a cross-model one. Each class has its own entry, so adding or renaming one does not carry
    // over to its partner.
    registerPass(UnrollAggregatePass::sName, &UnrollAggregatePass::create);
    registerPass(UnrollAggregateCrossModelPass::sName, &UnrollAggregateCrossModelPass::create);
    registerPass(UnrollComplexPass::sName, &UnrollComplexPass::create);
    registerPass(UnrollComplexCrossModelPass::sName, &UnrollComplexCrossModelPass::create);
    registerPass(UnrollVectorPass::sName, &UnrollVectorPass::create);
    registerPass(UnrollVectorCrossModelPass::sName, &UnrollVectorCrossModelPass::create);
    // Not only a pass to run by itself: the precision adjustment, bool unrelaxing and standalone
    // model passes work with the model tree it stands for.
    registerPass(ModelTreePass::sName, &ModelTreePass::create);
    registerPass(PrecisionAdjustmentPass::sName, &PrecisionAdjustmentPass::create);
    registerPass(DecomposeFloatPass::sName, &DecomposeFloatPass::create);
    registerPass(DecomposeCompositePass::sName, &DecomposeCompositePass::create);
    registerPass(FuseFloatSplitPass::sName, &FuseFloatSplitPass::create);
    registerPass(FuseFloatJoinPass::sName, &FuseFloatJoinPass::create);
    registerPass(FuseFloatNegPass::sName, &FuseFloatNegPass::create);
    registerPass(ConstMultPass::sName, &ConstMultPass::create);
    registerPass(UnrelaxBoolsPass::sName, &UnrelaxBoolsPass::create);
    // This pass and the next share one source file. The check looks for the ready blocks that the
    // decomposition deletes, so it has something to find only when it runs first.
    registerPass(CheckReadySignalsUsePass::sName, &CheckReadySignalsUsePass::create);
    registerPass(DecomposeReadySignalsPass::sName, &DecomposeReadySignalsPass::create);
    // Changes only models whose schedule tier parameter is true.
    registerPass(PrepareTierPass::sName, &PrepareTierPass::create);
    // Does nothing unless the design holds a fabric model, an internal root and a fabric block
    // inside that root.
    registerPass(StandaloneModelPass::sName, &StandaloneModelPass::create);
}

}  // namespace internal
}  // namespace fsdk
