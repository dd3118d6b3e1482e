// The generation driver and its folding step.
#include <genrunner/fsdk_generation.h>

#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/flatten_folded_pass.h>
#include <tdmshare/generate/tdmshare.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/checkreadysignalsusepass.h>
#include <fsdk/context.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <simulation/messages.h>
#include <unitcore/features.h>
#include <unitcore/hwtclgenpass.h>
#include <unitcore/messages.h>

#include <boost/format.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

const char* const kSourceFile = "genrunner/fsdk_generation";

using fsdk::Context;
using fsdk::Model;
using fsdk::PureValueRef;

bool isTrue(const Model& model, const fsdk::StaticString& key) {
    return model.getParam(key.get(model.getContext())) == fsdk::A_TRUE.get(model.getContext());
}

// The attribute as a number; empty when absent or of another kind.
fsdk::ValueRefBase<const fsdk::NumberValue> numberOf(const Model& model, const fsdk::StaticString& key) {
    return fsdk::valueAs<const fsdk::NumberValue>(model.getParam(key.get(model.getContext())));
}

// A positive, finite rate; false otherwise.
bool rateOf(const Model& model, const fsdk::StaticString& key, double& rate) {
    const auto number = numberOf(model, key);
    if (!number.valid() || number->isSpecial()) return false;
    rate = number->toDouble();
    return std::isfinite(rate) && rate > 0;
}

[[noreturn]] void foldingError(const std::string& key) { FENBA_showErrorMessage(key); }

[[noreturn]] void reportFoldingException(const folder::TdmshareException& e) {
    FENBA_showErrorMessage("ALUFOLDING_EXCEPTION", {{"exceptionMessage", e.getErrorMessage()}});
}

void writeTargetFmax(double clockRate) {
    std::FILE* file = std::fopen("target_fmax", "w");
    if (!file) return;
    std::fprintf(file, "%g", clockRate);
    std::fclose(file);
}

void foldModel(fsdk::Design& design, Model& model, const fsdk::ModelTreePass& tree, bool folderTesting) {
    Context* ctx = design.getContext();
    std::vector<const fsdk::Block*> refChain;
    if (!tree.getRefChain(model, refChain)) return;
    double sampleRate = 0;
    if (!rateOf(model, fsdk::A_FOLDING_SAMPLE_RATE, sampleRate)) foldingError("ALUFOLDING_SAMPLE_RATE_INVALID");
    const auto channels = numberOf(model, fsdk::A_FOLDING_NUM_CHANNELS);
    if (!channels.valid() || !channels->isInt() || channels->toInt() <= 0)
        foldingError("ALUFOLDING_NUM_CHANNELS_INVALID");
    const int numChannels = channels->toInt();
    const bool hasIdleState = isTrue(model, fsdk::A_FOLDING_HAS_IDLE_STATE);
    const auto latency = numberOf(model, fsdk::A_FOLDING_MAX_LATENCY);
    if (!latency.valid() || !latency->isInt()) foldingError("ALUFOLDING_LATENCY_CONSTRAINT_INVALID");
    const int maxLatency = latency->toInt();
    double clockRate = 0;
    if (!rateOf(model, fsdk::A_SYNTH_CLOCK_FREQ, clockRate)) foldingError("ALUFOLDING_CLOCK_RATE_INVALID");
    if (folderTesting) writeTargetFmax(clockRate);
    const bool latchOutputs = isTrue(model, fsdk::A_FOLDING_LATCH_OUTPUTS);
    int foldingFactor = 0;
    if (!genrunner::foldingFactorOf(clockRate, sampleRate, foldingFactor)) {
        // Beyond the int range: no clock the folder could use.
        if (clockRate / sampleRate > INT_MAX) foldingError("ALUFOLDING_CLOCK_RATE_INVALID");
        FENBA_showErrorMessage("ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE",
                               {{"clockRate", (boost::format("%.2f") % clockRate).str()},
                                {"sampleRate", (boost::format("%.2f") % sampleRate).str()}});
    }
    const PureValueRef factor = fsdk::NumberValue::get(foldingFactor, ctx);
    model[fsdk::A_FOLDING_FOLDING_FACTOR.get(ctx)] = factor;
    std::vector<const Model*> ancestry;
    if (!tree.getAncestryList(model, ancestry)) ancestry.clear();
    const fsdk::ValueRefBase<fsdk::Value> padInputs = model.getParam(fsdk::A_FOLDING_PAD_INPUTS.get(ctx));
    for (const Model* outer : ancestry) {
        Model& enclosing = const_cast<Model&>(*outer);
        enclosing[fsdk::A_FOLDING_FOLDING_FACTOR.get(ctx)] = factor;
        enclosing.setParam(fsdk::A_FOLDING_PAD_INPUTS.get(ctx), padInputs);
    }
    try {
        folder::Tdmshare folding(design, model, refChain, foldingFactor, numChannels, maxLatency, hasIdleState,
                                 latchOutputs);
        folding.generateFoldedModel();
    } catch (const folder::TdmshareException& e) {
        reportFoldingException(e);
    }
}

void requireFoldingLatency(bool condition, const char* text) {
    if (!condition)
        umbrel_assert_handler(text, kSourceFile, __LINE__, "void genrunner::DoFolding(fsdk::Design&)", nullptr);
}

}  // namespace

namespace genrunner {

bool foldingFactorOf(double clockRate, double sampleRate, int& foldingFactor) {
    // Whole within the tolerance on either side: the fraction with
    // denominator 1 that a search for the simplest fraction finds first.
    const double ratio = clockRate / sampleRate;
    if (!std::isfinite(ratio) || ratio < 0 || ratio > INT_MAX) return false;
    const double whole = std::floor(ratio);
    const double rest = ratio - whole;
    const double tolerance = 1e-8;
    if (rest <= tolerance)
        foldingFactor = static_cast<int>(whole);
    else if (1 - rest <= tolerance && whole < INT_MAX)
        foldingFactor = static_cast<int>(whole) + 1;
    else
        return false;
    // A clock far below the sample rate gives no cycle per sample.
    return foldingFactor >= 1;
}

std::vector<std::string> generationPipeline(bool decodeMagic, bool useHardFloatingPoint) {
    std::vector<std::string> passes = {"DeadModelPass", "FlattenSimulinkPass", "DeadModelPass", "BusModelSetupPass"};
    if (decodeMagic)
        passes.insert(passes.end(), {"DecodeMagicBusWiringPass", "ElideFromGotoPass", "BusModelSetupPass"});
    passes.insert(passes.end(),
                  {"BusWiringPass", "ExportExtMemIfcPass", "UnrollAggregateCrossModelPass", "UnrollAggregatePass",
                   "UnrollVectorCrossModelPass", "UnrollVectorPass", "UnrollComplexCrossModelPass", "UnrollComplexPass",
                   "ElideUnpackPass", "PrecisionAdjustmentPass", "ConstMultPass", "AggressiveDeadBlockLatePass",
                   "DeadModelPass", "PrepareTierPass", "DecomposeReadySignalsPass", "DecomposeCompositePass"});
    if (useHardFloatingPoint)
        passes.insert(passes.end(),
                      {"FuseFloatSplitPass", "FuseFloatNegPass", "FuseFloatJoinPass", "FuseFloatNegPass"});
    passes.insert(passes.end(), {"DecomposeFloatPass", folder::FlattenFoldedPass::sName, "DeadModelPass",
                                 "FlattenExplicitPass", "DeadModelPass", "StandaloneModelPass",
                                 fsdk::CModelGenPass::sName, "ConduitSetupPass", fsdk::HwTclGenPass::sName});
    return passes;
}

void checkReadySignalsUse(fsdk::Design& design) {
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(fsdk::CheckReadySignalsUsePass::sName);
    const fsdk::PassResults results = scheduler.apply(design);
    const auto& check =
        static_cast<const fsdk::CheckReadySignalsUsePass&>(results.getPass(fsdk::CheckReadySignalsUsePass::sName));
    if (!check.isWronglyUsedReadyBlock()) return;
    FENBA_showErrorMessage("READYBLOCK_INCORRECT_USE",
                           {{"readyBlockHumanId", check.firstWronglyUsedReadyBlockHumanIdentifier()}});
}

void DoFolding(fsdk::Design& design) {
    const bool folderTesting = GetFeatureBooleanWithDefault("FolderTesting", false);
    if (!folder::TdmsharePreparation::determineIfFoldingRequired(design)) return;
    try {
        folder::TdmsharePreparation::doPreProcessing(design);
    } catch (const folder::TdmshareException& e) {
        reportFoldingException(e);
    }
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(fsdk::ModelTreePass::sName);
    const fsdk::PassResults results = scheduler.apply(design);
    const auto& tree = static_cast<const fsdk::ModelTreePass&>(results.getPass(fsdk::ModelTreePass::sName));
    std::vector<Model*> models;
    for (Model& model : design) models.push_back(&model);
    for (Model* model : models)
        if (isTrue(*model, fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)) foldModel(design, *model, tree, folderTesting);

    for (const Model& model : design) {
        if (!isTrue(model, fsdk::A_FOLDING_IS_HIER_TOPLEVEL)) continue;
        const auto latency = numberOf(model, fsdk::A_FOLDING_LATENCY);
        requireFoldingLatency(latency.valid(), "foldingLatencyNumRef.valid()");
        requireFoldingLatency(latency->isInt(), "foldingLatencyNumRef->isInt()");
        requireFoldingLatency(latency->toInt() >= 0, "foldingLatency >= 0");
    }
}

}  // namespace genrunner

void fsdkGenerationSetSimulinkSynth(fsdk::Design& design) {
    Context* ctx = design.getContext();
    for (Model& model : design)
        model.setParam(fsdk::A_SYNTH_OUTPUT_MODE.get(ctx),
                       isTrue(model, fsdk::A_SIMULINK_HAS_DEVICE_BLOCK)
                           ? fsdk::ValueRefBase<fsdk::Value>(fsdk::A_SYNTH_OUTPUT_INTERNAL_ROOT.get(ctx))
                           : fsdk::ValueRefBase<fsdk::Value>());
}

fsdk::CModelDatabaseHandle runFsdkGeneration(fsdk::Design& design) {
    const fsdk::ContextMgr current(design.getContext());
    replaceDefaultUnreachable();
    using ErrorHandler = void (*)(const std::string&, const std::map<std::string, std::string>&);
    simulation::setMessageHandler(simulation::MT_ERROR, static_cast<ErrorHandler>(&FENBA_showErrorMessage));
    simulation::setMessageHandler(simulation::MT_WARNING, static_cast<ErrorHandler>(&FENBA_showWarningMessage));
    simulation::setMessageHandler(simulation::MT_INFO, &FENBA_showInfoMessage);
    genrunner::checkReadySignalsUse(design);
    genrunner::DoFolding(design);
    const bool decodeMagic = GetFeatureBooleanWithDefault("DecodeMagic", true);
    fsdk::internal::registerPass(fsdk::CModelGenPass::sName, &fsdk::CModelGenPass::create);
    fsdk::internal::registerPass(folder::FlattenFoldedPass::sName, &folder::FlattenFoldedPass::create);
    const bool hardFloat = GetFeatureBooleanWithDefault("UseHardFloatingPoint", true);
    fsdk::internal::registerPass(fsdk::HwTclGenPass::sName, &fsdk::HwTclGenPass::create);
    fsdk::PassScheduler scheduler;
    for (const std::string& pass : genrunner::generationPipeline(decodeMagic, hardFloat)) {
        if (pass == fsdk::CModelGenPass::sName)
            scheduler.requirePass(pass);
        else
            scheduler.addPass(pass);
    }
    const fsdk::PassResults results = scheduler.apply(design);
    return static_cast<fsdk::CModelGenPass&>(results.getPass(fsdk::CModelGenPass::sName)).getCModelDatabase();
}
