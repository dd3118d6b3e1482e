// Block latencies measured by the model generator, and the element counts of
// the channel blocks' signals.
#include <tdmshare/common/names.h>
#include <tdmshare/prepare/block_analysis_pass.h>
#include <tdmshare/prepare/latency_determine_pass.h>
#include <tdmshare/prepare/wide_units.h>

#include <fsdk/flattenpass.h>
#include <fsdk/modeltreepass.h>
#include <fsdk/passregistry.h>
#include <fsdk/utils.h>
#include <unitcore/model.h>
#include <unitcore/modelgenpass.h>

#include <map>
#include <memory>

#include "common/check.h"
#include "prepare/unit_support.h"

namespace folder {

using fsdk::Block;
using fsdk::Model;
using fsdk::PureValueRef;

namespace {

const char* const kSourceFile = "tdmshare/latency_determine_pass";

// Boundary and structural blocks take no time of their own.
bool takesNoTime(const Block& block) {
    for (const fsdk::StaticString* type : {&fsdk::A_INPUT_BLOCK, &fsdk::A_OUTPUT_BLOCK, &fsdk::A_CHANNEL_IN_BLOCK,
                                           &fsdk::A_CHANNEL_OUT_BLOCK, &fsdk::A_TYPE_PIN_BLOCK, &fsdk::A_MODEL_BLOCK})
        if (support::isOfType(block, *type)) return true;
    // Without both an input and an output there is no path whose latency could be measured, so a
    // constant with no ports counts as zero.
    return block.port_size() == 0 || block.size() == 0;
}

// The settings of the generated latency models, from the model that
// instantiates the measured one.
void configure(Model& latencyModel, const Model& settings) {
    fsdk::Context* ctx = latencyModel.getContext();
    latencyModel[fsdk::A_SYNTH_OUTPUT_MODE] = fsdk::A_SYNTH_OUTPUT_INTERNAL_ROOT.get(ctx);
    latencyModel[fsdk::A_SYNTH_GENERATE_HDL] = fsdk::A_FALSE.get(ctx);
    for (const fsdk::StaticString* key :
         {&fsdk::A_SYNTH_DEVICE_FAMILY, &fsdk::A_SYNTH_DEVICE_SPEED_GRADE, &fsdk::A_SYNTH_CLOCK_FREQ,
          &fsdk::A_SYNTH_CLOCK_NAME, &fsdk::A_SYNTH_RESET_NAME})
        latencyModel.setParam(key->get(ctx), support::paramOf(settings, key->get(ctx)));
    latencyModel[fsdk::A_SYNTH_FORCE_ROUTING_COEFF] = fsdk::NumberValue::get(1, ctx);
    latencyModel[fsdk::A_MODEL_TO_BE_FLATTENED] = fsdk::A_TRUE.get(ctx);
}

// A stand-alone model around a copy of the block, its inputs and outputs
// typed as the block's are.
void buildLatencyModel(Model& latencyModel, const Block& block, fsdk::GlobalTypePass& types,
                       const fsdk::RefChain& chain) {
    fsdk::Context* ctx = latencyModel.getContext();
    const PureValueRef zero = fsdk::NumberValue::get(0, ctx);
    Block* input = support::createBlock(latencyModel, "inputBlock", fsdk::A_INPUT_BLOCK);
    Block* output = support::createBlock(latencyModel, "outputBlock", fsdk::A_OUTPUT_BLOCK);
    Block* clone = Block::create(latencyModel, "clonedBlock");
    fsdk::FsdkUtils::copyParams(*clone, block);
    for (const fsdk::Port& port : block.ports()) {
        // Each port gets a wire of its own, even where two ports of the original block share one
        // driver.
        fsdk::Wire* wire = fsdk::Wire::create(*input, "wire");
        clone->setParam(port.getName(), *wire);
        // Types are resolved along the reference chain, as the same model may be typed differently
        // where it is instantiated elsewhere. An input without a type fails the check.
        const PureValueRef typeValueRef = types.getType(port, chain);
        TDMSHARE_REQUIRE(typeValueRef.valid(), "typeValueRef.valid()");
        // The real driver is not part of the stand-alone model, so the pin is what states the type
        // of the new wire.
        Block* pin = support::createBlock(latencyModel, "block", fsdk::A_TYPE_PIN_BLOCK);
        (*pin)[fsdk::A_TYPE_PIN_TYPE] = typeValueRef;
        pin->setParam(zero, *wire);
    }
    // Outputs are numbered in wire order: a block with two wires feeds output0 and output1.
    int index = 0;
    for (const fsdk::Wire& wire : block) {
        fsdk::Wire* copy = fsdk::Wire::create(*clone, wire.getName());
        output->setParam(support::text("output" + std::to_string(index++), ctx), *copy);
        Block* pin = support::createBlock(latencyModel, "block", fsdk::A_TYPE_PIN_BLOCK);
        (*pin)[fsdk::A_TYPE_PIN_TYPE] = types.getType(wire, chain);
        pin->setParam(zero, *copy);
    }
}

}  // namespace

const std::string LatencyDeterminePass::sName("LatencyDeterminePass");
const std::string RecordChanInOutVectorInfoPass::sName("RecordChanInOutVectorInfoPass");

fsdk::Pass* LatencyDeterminePass::create() { return new LatencyDeterminePass; }
fsdk::Pass* RecordChanInOutVectorInfoPass::create() { return new RecordChanInOutVectorInfoPass; }

void LatencyDeterminePass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::GlobalTypePass::sName);
    declarations.requirePass(fsdk::ModelTreePass::sName);
}

void LatencyDeterminePass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    Model& model = context.getModel();
    fsdk::Context* ctx = model.getContext();
    // The design owns the latency models and goes away when apply returns; the maps below hold
    // plain pointers into it.
    auto scratch = std::make_unique<fsdk::Design>(fsdk::ContextMgr::get());
    // The copy has to come before the output path is set, or the design's own path would overwrite
    // it.
    fsdk::FsdkUtils::copyParams(*scratch, model.getDesign());
    (*scratch)[fsdk::A_GENERATE_OUTPUT_PATH] = fsdk::StringValue::get("junk/", ctx);
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    // The last reference in the chain lies in the instantiating model. With an empty chain nothing
    // instantiates this model, so it supplies the settings itself.
    const Model& settings = chain.empty() ? model : chain.back()->getModel();

    // The blocks of each kind, measured once in the kind's latency model.
    const std::vector<PureValueRef> ignored{fsdk::A_SIMULINK_PATH.get(ctx), A_LATENCY_OF_BLOCK.get(ctx)};
    std::map<fsdk::ValueRefBase<fsdk::Value>, Model*, fsdk::DeepValueCmp> kinds;
    std::map<std::string, Model*> stringToFsdkModelMap;
    std::map<const Model*, std::vector<Block*>> newModelToOrigBlockMap;
    for (Block& block : model) {
        if (takesNoTime(block)) {
            block[A_LATENCY_OF_BLOCK] = fsdk::NumberValue::get(0, ctx);
            continue;
        }
        // The key decides who shares a measurement. The Simulink path and any earlier latency go
        // in as ignored, since neither should set two otherwise equal blocks apart.
        const fsdk::ValueRefBase<fsdk::Value> key =
            BlockAnalysisPassImpl::BlockDossier(block, types, chain, ignored).constructKey();
        auto kind = kinds.find(key);
        if (kind == kinds.end()) {
            // The name uses the map's size before the insertion, so names are unique. Three equal
            // adders and a multiplier give latModel0, with three blocks, and latModel1, with one.
            const std::string name = "latModel" + std::to_string(kinds.size());
            Model* latencyModel = Model::create(*scratch, name);
            configure(*latencyModel, settings);
            buildLatencyModel(*latencyModel, block, types, chain);
            kind = kinds.emplace(key, latencyModel).first;
            // The generated model is matched by its name later on, hence this second index.
            stringToFsdkModelMap[name] = latencyModel;
        }
        newModelToOrigBlockMap[kind->second].push_back(&block);
    }
    if (kinds.empty()) return;

    // The scheduler is given passes by name, so these two are registered before it is filled.
    fsdk::internal::registerPass(DecomposeWideUnitsPass::sName, DecomposeWideUnitsPass::create);
    fsdk::internal::registerPass(fsdk::CModelGenPass::sName, fsdk::CModelGenPass::create);
    fsdk::PassScheduler scheduler;
    for (const char* pass :
         {"DecomposeFloatPass", "DecomposeWideUnitsPass", "UnrelaxBoolsPass", "FlattenExplicitPass", "DeadModelPass"})
        scheduler.addPass(pass);
    // Required, not just added, because its result is fetched from the pass results below.
    scheduler.requirePass(fsdk::CModelGenPass::sName);
    fsdk::PassResults results = scheduler.apply(*scratch);
    fsdk::CModelDatabaseHandle database =
        static_cast<fsdk::CModelGenPass&>(results.getPass(fsdk::CModelGenPass::sName)).getCModelDatabase();
    for (const Model& newModel : *scratch) {
        CModel* cmodel = database.getCModel(newModel);
        TDMSHARE_REQUIRE(cmodel != NULL, "cmodel != NULL");
        const std::string& cmodelName = cmodel->get_name();
        // Each model still in the scratch design must be one created above; a helper model left
        // behind by the passes would fail here.
        TDMSHARE_REQUIRE(stringToFsdkModelMap.find(cmodelName) != stringToFsdkModelMap.end(),
                         "stringToFsdkModelMap.find(cmodelName) != stringToFsdkModelMap.end()");
        // The model pointer serves only as a map key from here on.
        auto measured = newModelToOrigBlockMap.find(stringToFsdkModelMap[cmodelName]);
        TDMSHARE_REQUIRE(measured != newModelToOrigBlockMap.end(), "measured != newModelToOrigBlockMap.end()");
        // The latency is the pipelining that making the model schedules.
        cmodel->Make();
        const int latency = cmodel->inputToOutputLatency(true, nullptr);
        // One measurement serves the whole kind: if latModel0 yields 4, its three adders each get
        // 4.
        for (Block* block : measured->second) (*block)[A_LATENCY_OF_BLOCK] = fsdk::NumberValue::get(latency, ctx);
    }
}

void RecordChanInOutVectorInfoPass::declare(fsdk::PassDeclarations& declarations) {
    declarations.requirePass(fsdk::GlobalTypePass::sName);
    declarations.requirePass(fsdk::ModelTreePass::sName);
}

void RecordChanInOutVectorInfoPass::apply(fsdk::ModelPassContext& context) {
    fsdk::GlobalTypePass& types = support::typePass(context);
    Model& model = context.getModel();
    fsdk::RefChain chain;
    if (!support::refChainOf(context, model, chain)) return;
    fsdk::Context* ctx = model.getContext();
    // A scalar counts as one element, a vector as its first dimension.
    const auto count = [ctx](const PureValueRef& type) {
        const fsdk::NumTypeSpec spec(type, ctx);
        return fsdk::NumberValue::get(spec.isVector() ? spec.vectorLength(0) : 1, ctx);
    };
    for (Block& block : model) {
        // The signals of an input channel block are its ports, those of an output channel block
        // its wires; the code below picks keys, types and counts accordingly.
        const bool in = support::isOfType(block, fsdk::A_CHANNEL_IN_BLOCK);
        if (!in && !support::isOfType(block, fsdk::A_CHANNEL_OUT_BLOCK)) continue;
        const PureValueRef valid = (in ? fsdk::A_PORT_VALID : fsdk::A_WIRE_VALID).get(ctx);
        const PureValueRef channel = (in ? fsdk::A_PORT_CHANNEL : fsdk::A_WIRE_CHANNEL).get(ctx);
        const PureValueRef packet = (in ? fsdk::A_PORT_PACKET_BEGIN : fsdk::A_WIRE_PACKET_BEGIN).get(ctx);
        const auto typeOf = [&](const PureValueRef& key) {
            return in ? types.getType(block.getPort(key), chain) : types.getType(block.getWire(key), chain);
        };
        const bool hasPacket = in ? block.getPort(packet) != nullptr : block.getWire(packet) != nullptr;
        const int signals = static_cast<int>(in ? block.port_size() : block.size());
        // Whatever is not valid, channel or packet begin counts as data. Five signals including a
        // packet begin leave 5 - 2 - 1 = 2 data signals, so a new kind of signal must be
        // subtracted here too.
        const int data = signals - 2 - (hasPacket ? 1 : 0);
        fsdk::TupleValue::Elements widths{count(typeOf(valid)), count(typeOf(channel))};
        // Data signals must be keyed 0, 1, 2 and so on without gaps. The packet signal gets no
        // entry: scalar valid and channel, a vector of four and a scalar give (1, 1, 4, 1).
        for (int k = 0; k < data; ++k) widths.push_back(count(typeOf(fsdk::NumberValue::get(k, ctx))));
        block[A_REC_VECTOR_WIDTHS] = fsdk::TupleValue::get(widths, ctx);
    }
}

}  // namespace folder
