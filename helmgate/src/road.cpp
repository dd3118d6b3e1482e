// The start callback's road: model, block tree, design, design cache,
// generation, unit models, the generated system and its memory map.
#include "helmgate/road.h"

#include "check.h"
#include "helmgate/cache.h"
#include "helmgate/cacherecord.h"
#include "helmgate/features.h"
#include "helmgate/tree.h"

#include <genrunner/fsdk_generation.h>
#include <opmath/framework/unit_factories.h>
#include <sfuncbase/blocks.h>
#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>

#include <unitcore/contextlistener.h>
#include <unitcore/entity.h>
#include <unitcore/features.h>
#include <unitcore/filewrites.h>
#include <unitcore/helpers.h>
#include <unitcore/memorymap.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <fileout/fileout.h>
#include <fileout/replacement.h>
#include <fsdk/block.h>
#include <fsdk/busblocks_names.h>
#include <fsdk/corevalues.h>
#include <fsdk/deadblockpass.h>
#include <fsdk/design.h>
#include <fsdk/elidefromgotopass.h>
#include <fsdk/elideterminalpass.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/xmlservices.h>
#include <simulation/amath_tempvars.h>
#include <simulation/amath_varfloat.h>

#include "mex.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <queue>
#include <sstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

mexhost::ArrayPtr callMatlab(const char* function, mxArray* argument) {
    mxArray* result = nullptr;
    mxArray* args[] = {argument};
    mexCallMATLAB(1, &result, argument ? 1 : 0, argument ? args : nullptr, function);
    return mexhost::ArrayPtr(result);
}

// A design cache file that a run does not complete is moved to the name
// with the extension "fail" beside it, so that the next run never takes a
// broken design as its cache.
class CacheFileGuard {
public:
    explicit CacheFileGuard(std::string path) : mPath(std::move(path)) {}
    ~CacheFileGuard() {
        if (mPending <= 0) return;
        std::error_code ec;
        // Only a file is moved aside, never a folder that has its name.
        if (!fs::is_regular_file(mPath, ec)) return;
        fs::path failed(mPath);
        failed.replace_extension("fail");
        fs::remove(failed, ec);
        fs::rename(mPath, failed, ec);
    }
    CacheFileGuard(const CacheFileGuard&) = delete;
    CacheFileGuard& operator=(const CacheFileGuard&) = delete;
    const std::string& path() const { return mPath; }
    void done() { --mPending; }

private:
    std::string mPath;
    int mPending = 1;
};

fsdk::PureValueRef text(const std::string& s, fsdk::Context* ctx) { return fsdk::StringValue::get(s, ctx); }

[[noreturn]] void fileNotWritten(const std::string& path, const std::string& reason) {
    FENBA_showErrorMessage("FILE_NOT_WRITTEN", {{"file", path}, {"reason", reason}});
}

// The RTL directory as an absolute path: relative ones below the working
// directory, absolute ones as they are.
std::string absoluteOf(const std::string& directory) {
    if (fs::path(directory).is_absolute()) return directory;
    return findCWD() + "/" + directory;
}

void collectSubsystems(TBlock* block, void* data) {
    if (auto* sub = dynamic_cast<TSubSystemBlock*>(block))
        static_cast<std::vector<TSubSystemBlock*>*>(data)->push_back(sub);
}

// The models of the verdicts: a regenerated subsystem makes its nearest
// ancestor with a synthesis style generate; an unchanged one keeps its
// files.
void applyVerdicts(const CacheCheckState& state) {
    for (const SubsystemCacheVerdict& verdict : state.verdicts) {
        if (verdict.regenerate) {
            TSubSystemBlock* styled = verdict.block;
            for (TSubSystemBlock* up = verdict.block; up; up = up->getParent())
                if (up->getSynthesisStyle() != 0) {
                    styled = up;
                    break;
                }
            if (CModel* model = styled->getModel()) model->EnableGeneration(4);
            if (state.logCaching)
                mexPrintf("FENBA: Generation enabled for '%s' (%s)\n", verdict.block->getPath().c_str(),
                          verdict.reason.c_str());
        } else {
            if (CModel* model = verdict.block->getModel()) model->EnableGeneration(0);
            if (state.logCaching)
                mexPrintf("FENBA: Generation disabled for '%s' (%s)\n", verdict.block->getPath().c_str(),
                          "cache valid");
        }
    }
}

// The model of a subsystem that keeps its files lists them, with their
// kinds, as the record vouches for them (a kept subsystem has its entry):
// the system's simulator file list, test-bench output list and report name
// them as the run that wrote them did, and the record this run ends with
// vouches for them again. After every verdict is applied, as a changed
// subsystem below a kept one may make the kept one's model generate anew.
void listKeptFiles(const CacheCheckState& state, const CacheRecord& record) {
    for (const SubsystemCacheVerdict& verdict : state.verdicts) {
        CModel* model = verdict.block->getModel();
        if (verdict.regenerate || !model || model->getGenerationLevel() != 0) continue;
        for (const RecordedFile& file : record.at(verdict.block->getPath()))
            model->listGeneratedFile(file.path, file.kind);
    }
}

// What the run's end records of the files of each subsystem the cache
// judged: those its model lists, generated or kept.
std::unique_ptr<PendingCacheRecord> pendingRecord(const std::string& cachePath, const CacheCheckState& state) {
    auto pending = std::make_unique<PendingCacheRecord>();
    pending->file = cacheRecordPath(cachePath);
    for (const SubsystemCacheVerdict& verdict : state.verdicts)
        pending->subsystems.push_back({verdict.block->getPath(), verdict.block->getModel()});
    return pending;
}

}  // namespace

void CheckForNonWorkingTdmshareMode(CControl& control) {
    if (GetFeatureBooleanWithDefault("SkipTdmshareHWGenOffErrorTest", false) || control.hardwareGeneration()) return;
    std::queue<TSubSystemBlock*> pending;
    pending.push(control.getTopBlock());
    while (!pending.empty()) {
        TSubSystemBlock* subsystem = pending.front();
        pending.pop();
        std::vector<TSubSystemBlock*> found;
        subsystem->ApplyToAllBlocks(collectSubsystems, &found);
        for (TSubSystemBlock* sub : found)
            if (sub != subsystem) pending.push(sub);
        const auto* folding = dynamic_cast<const TFoldingBlock*>(subsystem->FindTBlock(TBlock::FOLDING));
        if (folding && !folding->simulatesAtDataRate())
            FENBA_showErrorMessage("ALUFOLDING_HWGENOFF_WITH_CLOCKRATE_ERROR");
    }
}

CModel* generatedModelOf(fsdk::Node& node, const fsdk::CModelDatabaseHandle& handle) {
    if (auto* designModel = dynamic_cast<fsdk::Model*>(&node)) return handle.getCModel(*designModel);
    if (auto* designBlock = dynamic_cast<fsdk::Block*>(&node))
        if (auto* holder = dynamic_cast<fsdk::Model*>(node.getParent()))
            return handle.getCModel(*holder, {designBlock});
    return nullptr;
}

void PatchTBlock(fsdk::Node& node, CModel* model, TSubSystemBlock& top, CModelCache& cache,
                 GeneratedModels& generated) {
    if (!model) return;
    fsdk::Context* ctx = node.getContext();
    const auto path = node.getParam(fsdk::A_SIMULINK_PATH.get(ctx));
    const auto* pathText = dynamic_cast<const fsdk::StringValue*>(path.get_ptr());
    TBlock* block = pathText ? top.getBlockFromPath(pathText->getString()) : nullptr;
    if (auto* sub = dynamic_cast<TSubSystemBlock*>(block)) {
        sub->setModel(model);
        sub->setModelGenerated(true);
    } else if (auto* ip = dynamic_cast<TModelBlock*>(block)) {
        ip->setModel(model);
        ip->setModelGenerated(true);
    } else {
        const std::string name = "_fsdk_internal_/" + model->get_name();
        HG_CHECK(cache.lookup(name) != model,
                 "PatchTBlock: adding CModel that is already in CModelCache; it might get deleted too early here");
        HG_CHECK(!cache.lookup(name),
                 "PatchTBlock: CModel with the same name as another CModel will be overwritten in "
                 "CModelCache; the former may get deleted too early here");
        auto owned = generated.find(model);
        if (owned != generated.end()) {
            cache.add(name, std::move(owned->second));
            generated.erase(owned);
        }
    }
}

void runMdlStart(SimStruct* S, int& progressBars) {
    // Every file the run is asked to write is written, or the run ends in
    // an error naming the first that was not.
    const FileWriteCheck writes;
    tic();
    readFeatureStruct();
    const bool showProgress = GetFeatureBooleanWithDefault("ShowProgressBar", true);
    if (++progressBars == 1 && showProgress) mexEvalString("fenba.openProgressBar(gcs);");

    CModelCache* cache = CModelCache::find(S);
    HG_CHECK(cache, "CModelCache of the model root");
    const fsdk::ContextMgr current(cache->context());
    const FENBAContextListener listener(cache->context(), FENBAMessageHandler::getMessageHandler());

    mip_set_logging(GetFeatureBooleanWithDefault("DebugMessages", false));
    const std::string logFile = GetFeatureStringWithDefault("DebugMessagesFile", "");
    if (!logFile.empty()) umbrel_open_log_file(logFile);
    umbrel_log_printf("helmgate::mdlStart\n");

    CControl* control = findControlForBlock(S);
    HG_CHECK(control, "control != NULL");
    ssGetPWork(S)[0] = control;
    control->ExecutePreCommands();

    const std::string generate = textOf(ssGetSFcnParam(S, 0));
    control->setHardwareGeneration(GetFeatureBooleanWithDefault("GenerateFromScript", generate == "on"));
    const mxArray* destination = ssGetSFcnParam(S, 1);
    if (!destination || !mxIsChar(destination))
        FENBA_showErrorMessage("RTL_DIRECTORY_NOT_TEXT", {{"block", ssGetPath(S)}, {"value", valueText(destination)}});
    const std::string rtl = GetFeatureStringWithDefault("OverrideRTLPath", textOf(destination));
    control->setRTLDirectory(Unixify(fs::path(rtl).string()));
    const std::string language = GetFeatureStringWithDefault("GenerateLanguage", valueText(ssGetSFcnParam(S, 2)));
    // Refused before anything is written; the model generation says that
    // VHDL stands in for the other two.
    if (control->hardwareGeneration())
        choiceOf(ssGetPath(S), "HDL language", language, {"VHDL", "Verilog", "SystemVerilog"});

    simulation::VarFloatPacker::flushSubnormalsToZero(GetFeatureBooleanWithDefault("flushSubnormalsToZero", true));
    g_debug = GetFeatureBooleanWithDefault("Debug", false);

    const mexhost::ArrayPtr root = callMatlab("bdroot", nullptr);
    const mexhost::ArrayPtr cells =
        callMatlab("getBlocksAndParametersForKintar", mxCreateString(textOf(root.get()).c_str()));

    BlockPathByHandle blockPathByHandle;
    if (CreateBlocks(S, cells.get(), blockPathByHandle) < 0) {
        control->setHardwareGeneration(false);
        control->setAutomaticTestbenches(false);
        if (CModelOptions* options = control->getModelOptions()) options->automaticTestbenches = false;
    }
    TSubSystemBlock& top = *control->getTopBlock();
    control->setModelOptions(top.FindModelOptions());

    umbrel_log_printf("helmgate::mdlStart took %.2fs (up till before CreatePorts)\n", toc());
    CreatePorts(S, cells.get(), blockPathByHandle);
    umbrel_log_printf("helmgate::mdlStart took %.2fs (up till after CreatePorts)\n", toc());
    blockPathByHandle.clear();

    if (const std::optional<CModel::DirectoryFailure> failure = control->MakeDestRootDirectory())
        FENBA_showErrorMessage("RTL_DIRECTORY_NOT_CREATED",
                               {{"directory", failure->directory}, {"reason", failure->reason}});
    umbrel_log_printf("helmgate::mdlStart took %.2fs (up till just before generate)\n", toc());
    CheckForNonWorkingTdmshareMode(*control);

    std::string cachePath = control->getRTLDirectory() + "/" + top.get_name() + "_simulink.xml";
    std::replace(cachePath.begin(), cachePath.end(), '\\', '/');
    CacheFileGuard guard(cachePath);

    fsdk::Context* ctx = cache->context();
    fsdk::Design newDesign(ctx);
    CacheCheckState cacheState;
    std::optional<CacheRecord> previousRecord;
    GeneratedModels generated;
    if (control->hardwareGeneration()) {
        fsdk::Design cachedDesign(ctx);
        newDesign.setParam(fsdk::A_DESIGN_GENERATOR.get(ctx), text("Fennick 15.0 b145 ", ctx));
        top.AddModelToHierarchy(&newDesign);
        simulation::allocateTempVarStacks();
        requireMathematicalFunctions();
        {
            fsdk::PassScheduler scheduler;
            scheduler.addPass(fsdk::ElideFromGotoPass::sName);
            scheduler.addPass(fsdk::AggressiveDeadBlockPass::sName);
            scheduler.addPass(fsdk::ElideTerminalPass::sName);
            scheduler.apply(newDesign);
        }
        newDesign.setParam(fsdk::A_GENERATE_OUTPUT_PATH.get(ctx), text(control->getRTLDirectory(), ctx));
        newDesign.setParam(fsdk::A_GENERATE_ABSOLUTE_OUTPUT_PATH.get(ctx),
                           text(absoluteOf(control->getRTLDirectory()), ctx));
        newDesign.setParam(fsdk::A_GENERATE_SUB_PATH.get(ctx), text(top.get_name(), ctx));
        newDesign.setParam(fsdk::A_GENERATE_LANGUAGE.get(ctx), text(language, ctx));

        cacheState.cachingEnabled = GetFeatureBooleanWithDefault("EnableCaching", false);
        cacheState.logCaching = GetFeatureBooleanWithDefault("LogCaching", false);
        if (cacheState.logCaching)
            mexPrintf("FENBA: Caching is %s.\n", cacheState.cachingEnabled ? "enabled" : "disabled");
        fsdk::XMLServices xml;
        if (cacheState.cachingEnabled) {
            std::ifstream in(cachePath);
            // A stream read to its end is good; a failed read or a missing
            // file is not.
            if (!in.is_open() || !xml.fromXML(in, cachedDesign, fsdk::XMLServices::silentErrorFunc)) {
                cacheState.cachingEnabled = false;
                if (cacheState.logCaching) mexPrintf("FENBA: Cannot read cache file, caching disabled.\n");
            }
            if (cacheState.cachingEnabled && !designParamsEqual(newDesign, cachedDesign)) {
                cacheState.cachingEnabled = false;
                if (cacheState.logCaching) mexPrintf("FENBA: Design-level parameters mismatch, caching disabled.\n");
            }
        }
        cacheState.cachedDesign = &cachedDesign;
        top.ApplyToAllBlocks(checkModelCache, &cacheState);
        cacheState.cachedDesign = nullptr;
        if (cacheState.cachingEnabled) {
            previousRecord = readCacheRecord(cacheRecordPath(cachePath));
            checkVouchedFiles(cacheState, previousRecord);
        }
        const bool dumpOnly = GetFeatureBooleanWithDefault("DumpXMLAndExit", false);
        {
            // Replaced only when whole. A run that goes on moves it in with
            // the files it vouches for, in the front end's set when it has
            // one: a run that fails or is interrupted leaves the earlier design
            // with the earlier files (a failed one moves it aside, by the
            // guard). A run that stops after it keeps it on its own.
            std::ostringstream out;
            if (!xml.toXML(out, newDesign))
                fileNotWritten(cachePath, "a name or value of the design is no text XML can carry");
            const fileout::Failure failure =
                dumpOnly ? fileout::replaceFile(cachePath, out.str()) : fileout::replaceInScope(cachePath, out.str());
            if (failure) fileNotWritten(cachePath, *failure);
        }
        if (dumpOnly) {
            guard.done();
            ssSetErrorStatus(S, "Simulation aborted to just dump XML");
            return;
        }
        const fsdk::PureValueRef busTestbenches = (control->busTestbenches() ? fsdk::A_TRUE : fsdk::A_FALSE).get(ctx);
        for (fsdk::Model& model : newDesign) model.setParam(fsdk::A_BUS_ATBS_ENABLED.get(ctx), busTestbenches);

        fsdkGenerationSetSimulinkSynth(newDesign);
        fsdk::CModelDatabaseHandle handle = runFsdkGeneration(newDesign);
        // Each node's model is looked up before the handle hands the models
        // over to this run.
        std::vector<std::pair<fsdk::Node*, CModel*>> patches;
        for (fsdk::Model& model : newDesign) {
            patches.push_back({&model, generatedModelOf(model, handle)});
            for (fsdk::Block& block : model) patches.push_back({&block, generatedModelOf(block, handle)});
        }
        fsdk::CModelDatabaseHandle::Released released = handle.releaseCModels();
        for (auto& options : released.options) cache->keepOptions(std::move(options));
        for (auto& model : released.models) {
            CModel* raw = model.get();
            generated.emplace(raw, std::move(model));
        }
        for (auto& [node, model] : patches) PatchTBlock(*node, model, top, *cache, generated);
    }

    BuildContext build{S, &generated};
    top.ApplyToAllBlocks(buildModelForBlock, &build);
    // Models no block took are kept with the cache as well.
    for (auto& [raw, model] : generated) cache->add("_fsdk_internal_/" + raw->get_name(), std::move(model));
    generated.clear();
    if (ssGetErrorStatus(S)) return;

    applyVerdicts(cacheState);
    if (previousRecord) listKeptFiles(cacheState, *previousRecord);

    const std::string blockPath = ssGetPath(S);
    CModel* topModel = top.getModel();
    if (control->hardwareGeneration() && topModel) {
        top.PreBuild();
        top.Build();
        topModel->BuildExternalMemoryInterface();
        top.PostBuild();
        top.BuildMemoryInterface(false);
        top.DumpBlockDot(blockPath);
        topModel->GenerateWholeSystem();
        if (control->automaticTestbenches()) topModel->WriteAutomaticTestBenches();
    }

    bool valid = true;
    if (MemoryMap* map = top.GetMemMapCollections("")) {
        valid = map->Validate();
        if (control->hardwareGeneration() && topModel) {
            const std::string file =
                topModel->GetFileInModelDir(SanitiseName(top.getPath()), "_mmap.h", 5, false, true, true, true);
            if (std::FILE* header = topModel->OpenFileDesc(file, "w+")) {
                map->WriteH(header);
                FileWriteCheck::close(header, file);
            }
        }
    }
    top.WriteMetaData(blockPath);
    if (!valid) {
        const std::string error = top.GetMemMapCollections("")->GetValidationError();
        if (GetFeatureBooleanWithDefault("AddressClashesAreFatal", true)) FENBA_showErrorMessageNoLookup(error);
        FENBA_showWarningMessageNoLookup(error);
    }
    if (control->hardwareGeneration() && topModel) {
        top.WriteModelSimFileList(blockPath);
        topModel->WriteGenerationReport();
    }
    writes.raiseIfAnyFailed();
    control->ExecutePostCommands();
    guard.done();
    if (control->hardwareGeneration()) ssGetPWork(S)[1] = pendingRecord(cachePath, cacheState).release();
    umbrel_log_printf("helmgate::mdlStart took %.2fs\n", toc());
}
