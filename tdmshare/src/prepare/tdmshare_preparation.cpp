// The preparation schedules.
#include <tdmshare/common/init_passes.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/design.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <unitcore/features.h>
#include <unitcore/modelgenpass.h>

#include "common/folder_support.h"

namespace folder {

namespace {

// Runs the passes that prepare a design for folding, provided at least one model is marked for it.
// Passes are referred to by name, so they are registered before any schedule runs. Three checks
// and flag passes run first, each in a scheduler of its own, followed by the long main schedule.
void runSchedule(fsdk::Design& design, const std::vector<std::string>& passes) {
    fsdk::PassScheduler scheduler;
    for (const std::string& pass : passes) scheduler.addPass(pass);
    scheduler.apply(design);
}

}  // namespace

bool TdmsharePreparation::determineIfFoldingRequired(fsdk::Design& design) {
    for (const fsdk::Model& model : design)
        if (support::isMarkedForFolding(model)) return true;
    return false;
}

std::vector<std::string> TdmsharePreparation::mainSchedule(bool withBlockAnalysis) {
    // Adders are split before parameters are simplified, so the new two-input adders, created
    // without parameters, get the same settings as the others. The unroll and unpack passes are
    // listed a second time after widening.
    std::vector<std::string> passes = {
        "RemoveResShareFoldingPass", "ExtractCoreForFoldingPass", "FlattenPreFoldingPass",  "DeadModelPass",
        "UnrollComplexPass",         "UnrollVectorPass",          "ElideUnpackPass",        "AggressiveDeadBlockPass",
        "SplitAddersPass",           "SimplifyParamsPass",        "RemoveNoOpConvertsPass", "FolderWideningPass",
        "UnrollComplexPass",         "UnrollVectorPass",          "ElideUnpackPass",        "DeadBlockPass",
        "FolderLiftWidenedPass",     "FolderMappingPass",         "ConstSplitPass"};
    if (withBlockAnalysis) passes.push_back("BlockAnalysisPass");
    for (const char* pass : {"LatencyDeterminePass", "ElideReadyBlocksPass", "FlagReadyOnChannelOutPass"})
        passes.push_back(pass);
    return passes;
}

void TdmsharePreparation::doPreProcessing(fsdk::Design& design) {
    // An unmarked design leaves before any registration and is not changed.
    if (!determineIfFoldingRequired(design)) return;
    init_tdmshare_passes(fsdk::ContextMgr::get());
    fsdk::internal::registerPass(fsdk::CModelGenPass::sName, fsdk::CModelGenPass::create);
    runSchedule(design, {"SetFoldingHierToplevelFlagPass"});
    runSchedule(design, {"FolderInputCheckingPass"});
    runSchedule(design, {"PropagateFoldingOptionsPass"});
    // The feature switch defaults to false, so block analysis is left out unless it is turned on.
    runSchedule(design, mainSchedule(GetFeatureBooleanWithDefault("GenALUUnitsList", false)));
}

}  // namespace folder
