// The generation driver and its folding step.
#include <genrunner/fsdk_generation.h>

#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/flatten_folded_pass.h>
#include <tdmshare/generate/tdmshare.h>
#include <tdmshare/prepare/tdmshare_preparation.h>

#include <fsdk/checkreadysignalsusepass.h>
#include <fsdk/context.h>
#include <fsdk/corevalues.h>
#include <fsdk/deadblockpass.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/pass.h>
#include <fsdk/passregistry.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/wire.h>
#include <unitcore/features.h>
#include <unitcore/filewrites.h>
#include <unitcore/hwtclgenpass.h>
#include <unitcore/messages.h>
#include <unitcore/modelgenpass.h>

#include <boost/format.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "shared_instances.h"
#include "subsystem_names.h"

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

// An attribute as the messages show it: a number in `numberFormat`, else
// the text of what the attribute holds ("none" when absent).
std::string attributeText(const Model& model, const fsdk::StaticString& key, const char* numberFormat) {
    const auto number = numberOf(model, key);
    if (number.valid()) return (boost::format(numberFormat) % number->toDouble()).str();
    const fsdk::ValueRefBase<const fsdk::Value> value = model.getParam(key.get(model.getContext()));
    return value.valid() ? value->toString() : "none";
}

std::string rateText(const Model& model, const fsdk::StaticString& key) { return attributeText(model, key, "%.2f"); }

// A whole-number attribute of a marked model of at least `least` (within
// the int range, as the folder takes it); else the error `error`, naming the
// subsystem and, as `parameter`, the value given.
int wholeSetting(const Model& model, const fsdk::StaticString& key, int least, const std::string& error,
                 const std::string& parameter) {
    const auto number = numberOf(model, key);
    if (!number.valid() || !number->isInt() || number->toInt() < least)
        FENBA_showErrorMessage(
            error, {{"block", genrunner::subsystemOf(model)}, {parameter, attributeText(model, key, "%.15g")}});
    return number->toInt();
}

[[noreturn]] void rateError(const std::string& key, const Model& model) {
    FENBA_showErrorMessage(key, {{"block", genrunner::subsystemOf(model)},
                                 {"clockRate", rateText(model, fsdk::A_SYNTH_CLOCK_FREQ)},
                                 {"sampleRate", rateText(model, fsdk::A_FOLDING_SAMPLE_RATE)}});
}

[[noreturn]] void reportFoldingException(const folder::TdmshareException& e) {
    FENBA_showErrorMessage("ALUFOLDING_EXCEPTION", {{"exceptionMessage", e.getErrorMessage()}});
}

void writeTargetFmax(double clockRate) {
    const char* const path = "target_fmax";
    char text[32];
    std::snprintf(text, sizeof text, "%g", clockRate);
    if (std::FILE* file = FileWriteCheck::open(path, "w")) FileWriteCheck::writeAndClose(file, path, text);
}

// The folding attributes of a marked model, checked in this order; the
// first that fails stops the generation with its error.
struct FoldingSettings {
    int foldingFactor = 0;
    int numChannels = 0;
    int maxLatency = 0;
    double clockRate = 0;
    bool hasIdleState = false;
    bool latchOutputs = false;
};

FoldingSettings readFoldingSettings(const Model& model) {
    FoldingSettings settings;
    double sampleRate = 0;
    if (!rateOf(model, fsdk::A_FOLDING_SAMPLE_RATE, sampleRate)) rateError("ALUFOLDING_SAMPLE_RATE_INVALID", model);
    settings.numChannels =
        wholeSetting(model, fsdk::A_FOLDING_NUM_CHANNELS, 1, "ALUFOLDING_NUM_CHANNELS_INVALID", "channels");
    settings.hasIdleState = isTrue(model, fsdk::A_FOLDING_HAS_IDLE_STATE);
    settings.maxLatency =
        wholeSetting(model, fsdk::A_FOLDING_MAX_LATENCY, INT_MIN, "ALUFOLDING_LATENCY_CONSTRAINT_INVALID", "latency");
    if (!rateOf(model, fsdk::A_SYNTH_CLOCK_FREQ, settings.clockRate)) rateError("ALUFOLDING_CLOCK_RATE_INVALID", model);
    settings.latchOutputs = isTrue(model, fsdk::A_FOLDING_LATCH_OUTPUTS);
    if (!genrunner::foldingFactorOf(settings.clockRate, sampleRate, settings.foldingFactor)) {
        // Beyond the int range: no clock the folder could use.
        if (settings.clockRate / sampleRate > INT_MAX) rateError("ALUFOLDING_CLOCK_RATE_INVALID", model);
        rateError("ALUFOLDING_CLOCK_RATE_NOT_INT_MULTIPLE", model);
    }
    return settings;
}

// A subsystem to fold, with its chain of references and the models around
// it, as the model tree gave them after the preparation.
struct ToFold {
    Model* model;
    fsdk::RefChain refChain;
    std::vector<const Model*> ancestry;
};

void foldModel(fsdk::Design& design, const ToFold& target, bool folderTesting) {
    Context* ctx = design.getContext();
    Model& model = *target.model;
    const FoldingSettings settings = readFoldingSettings(model);
    if (folderTesting) writeTargetFmax(settings.clockRate);
    const PureValueRef factor = fsdk::NumberValue::get(settings.foldingFactor, ctx);
    model[fsdk::A_FOLDING_FOLDING_FACTOR.get(ctx)] = factor;
    const fsdk::ValueRefBase<fsdk::Value> padInputs = model.getParam(fsdk::A_FOLDING_PAD_INPUTS.get(ctx));
    for (const Model* outer : target.ancestry) {
        Model& enclosing = const_cast<Model&>(*outer);
        enclosing[fsdk::A_FOLDING_FOLDING_FACTOR.get(ctx)] = factor;
        enclosing.setParam(fsdk::A_FOLDING_PAD_INPUTS.get(ctx), padInputs);
    }
    try {
        folder::Tdmshare folding(design, model, target.refChain, settings.foldingFactor, settings.numChannels,
                                 settings.maxLatency, settings.hasIdleState, settings.latchOutputs);
        folding.generateFoldedModel();
    } catch (const folder::TdmshareException& e) {
        reportFoldingException(e);
    }
}

// The model tree of the design as it stands.
const fsdk::ModelTreePass& modelTree(fsdk::PassResults& results) {
    return static_cast<const fsdk::ModelTreePass&>(results.getPass(fsdk::ModelTreePass::sName));
}

fsdk::PassResults runModelTree(fsdk::Design& design) {
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(fsdk::ModelTreePass::sName);
    return scheduler.apply(design);
}

// The settings of every marked model that a single chain of references
// reaches, as folding will read them.
void checkFoldingSettings(const fsdk::Design& design, const fsdk::ModelTreePass& tree) {
    for (const Model& model : design) {
        std::vector<const fsdk::Block*> chain;
        if (isTrue(model, fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD) && tree.getRefChain(model, chain))
            readFoldingSettings(model);
    }
}

// The first wire without a type in the instance, among those a folding
// keeps: the wires of its live blocks in block order, the instances they
// reference in their turn. Null when every one has a type.
const fsdk::Wire* firstUntyped(const Model& model, const fsdk::RefChain& chain, fsdk::GlobalTypePass& types) {
    const std::unordered_set<const fsdk::Block*> live = fsdk::liveBlocks(model, false);
    for (const fsdk::Block& block : model) {
        if (!live.count(&block)) continue;
        for (const fsdk::Wire& wire : block)
            if (!types.getType(wire, chain).valid()) return &wire;
        const Model* inner = fsdk::nodeValueToNode<Model>(block.getParam(fsdk::A_MODEL_NODE.get(block.getContext())));
        if (!inner || std::find(chain.begin(), chain.end(), &block) != chain.end()) continue;
        fsdk::RefChain deeper = chain;
        deeper.push_back(&block);
        if (const fsdk::Wire* wire = firstUntyped(*inner, deeper, types)) return wire;
    }
    return nullptr;
}

// The folder reads the type of every signal of a subsystem to fold. One
// without a type is the user's mistake, refused as generation refuses it
// in the design unfolded: the subsystem's outputs first, as the model
// around it reads them, then the signals inside.
void checkTypesToFold(const fsdk::Design& design, const fsdk::ModelTreePass& tree) {
    fsdk::GlobalTypePass types;
    for (const Model& model : design) {
        fsdk::RefChain chain;
        if (!isTrue(model, fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD) || !tree.getRefChain(model, chain)) continue;
        if (!chain.empty()) {
            const fsdk::RefChain outside(chain.begin(), chain.end() - 1);
            for (const fsdk::Wire& wire : *chain.back())
                if (!types.getType(wire, outside).valid()) fsdk::CModelGenPass::refuseUntyped(wire);
        }
        if (const fsdk::Wire* wire = firstUntyped(model, chain, types)) fsdk::CModelGenPass::refuseUntyped(*wire);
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
    // One instance of each subsystem to fold stands for all while its
    // settings and types are checked and the design is prepared.
    SharedInstances shared(design);
    // The settings of the models to fold first: a bad one is the user's
    // mistake whatever the preparation would find in the design.
    {
        fsdk::PassResults results = runModelTree(design);
        const fsdk::ModelTreePass& tree = modelTree(results);
        checkFoldingSettings(design, tree);
        checkTypesToFold(design, tree);
    }
    try {
        folder::TdmsharePreparation::doPreProcessing(design);
    } catch (const folder::TdmshareException& e) {
        reportFoldingException(e);
    }
    std::vector<ToFold> targets;
    {
        fsdk::PassResults results = runModelTree(design);
        const fsdk::ModelTreePass& tree = modelTree(results);
        for (Model& model : design) {
            ToFold target{&model, {}, {}};
            if (!isTrue(model, fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD) || !tree.getRefChain(model, target.refChain))
                continue;
            if (!tree.getAncestryList(model, target.ancestry)) target.ancestry.clear();
            targets.push_back(std::move(target));
        }
    }
    // The folder works on the design with all its instances, reading the
    // types of the one that stood for them.
    shared.restore();
    for (const ToFold& target : targets) foldModel(design, target, folderTesting);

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
    FENBA_routeEngineMessages();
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
