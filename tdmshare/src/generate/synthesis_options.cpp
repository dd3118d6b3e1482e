// The synthesis options record and its propagation.
#include <tdmshare/generate/synthesis_options.h>

#include <fsdk/block.h>
#include <fsdk/busblocks_names.h>
#include <fsdk/context.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>

#include <array>
#include <deque>
#include <set>
#include <utility>

namespace folder {

namespace {

using Option = SynthesisOptions::Option;

// The record's fields with their keys, in field order.
const std::array<std::pair<Option SynthesisOptions::*, const fsdk::StaticString*>, 31> kFields = {{
    {&SynthesisOptions::outputMode, &fsdk::A_SYNTH_OUTPUT_MODE},
    {&SynthesisOptions::clockName, &fsdk::A_SYNTH_CLOCK_NAME},
    {&SynthesisOptions::clockFreq, &fsdk::A_SYNTH_CLOCK_FREQ},
    {&SynthesisOptions::resetName, &fsdk::A_SYNTH_RESET_NAME},
    {&SynthesisOptions::resetActiveMode, &fsdk::A_SYNTH_RESET_ACTIVE_MODE},
    {&SynthesisOptions::mmSlaveInterfaceName, &fsdk::A_CORRIDOR_MM_SLAVE_INTERFACE_NAME},
    {&SynthesisOptions::busAddrWidth, &fsdk::A_SYNTH_BUS_ADDR_WIDTH},
    {&SynthesisOptions::busDataWidth, &fsdk::A_SYNTH_BUS_DATA_WIDTH},
    {&SynthesisOptions::busEndianMode, &fsdk::A_SYNTH_BUS_ENDIAN_MODE},
    {&SynthesisOptions::busClockMode, &fsdk::A_SYNTH_BUS_CLOCK_MODE},
    {&SynthesisOptions::busFreq, &fsdk::A_SYNTH_BUS_FREQ},
    {&SynthesisOptions::delayRamThreshold, &fsdk::A_SYNTH_DELAY_RAM_THRESHOLD},
    {&SynthesisOptions::memMediumThreshold, &fsdk::A_SYNTH_MEM_MEDIUM_THRESHOLD},
    {&SynthesisOptions::memLargeThreshold, &fsdk::A_SYNTH_MEM_LARGE_THRESHOLD},
    {&SynthesisOptions::dspHardwareThreshold, &fsdk::A_SYNTH_DSP_HARDWARE_THRESHOLD},
    {&SynthesisOptions::deviceFamily, &fsdk::A_SYNTH_DEVICE_FAMILY},
    {&SynthesisOptions::deviceSubFamily, &fsdk::A_SYNTH_DEVICE_SUBFAMILY},
    {&SynthesisOptions::devicePart, &fsdk::A_SYNTH_DEVICE_PART},
    {&SynthesisOptions::deviceSpeedGrade, &fsdk::A_SYNTH_DEVICE_SPEED_GRADE},
    {&SynthesisOptions::deviceInitialiseMemories, &fsdk::A_SYNTH_DEVICE_INITIALISE_MEMORIES},
    {&SynthesisOptions::circuitTimed, &fsdk::A_SYNTH_CIRCUIT_TIMED},
    {&SynthesisOptions::latencyConstraintValue, &fsdk::A_SYNTH_LATENCY_CONSTRAINT_VALUE},
    {&SynthesisOptions::latencyConstraintMode, &fsdk::A_SYNTH_LATENCY_CONSTRAINT_MODE},
    {&SynthesisOptions::generateATB, &fsdk::A_SYNTH_GENERATE_ATB},
    {&SynthesisOptions::atbChannelMismatch, &fsdk::A_SYNTH_ATB_CHANNEL_MISMATCH},
    {&SynthesisOptions::atbGPIOMismatch, &fsdk::A_SYNTH_ATB_GPIO_MISMATCH},
    {&SynthesisOptions::atbExportDeviceOutput, &fsdk::A_SYNTH_ATB_EXPORT_DEVICE_OUTPUT},
    {&SynthesisOptions::atbFloatThreshold, &fsdk::A_SYNTH_ATB_FLOAT_THRESHOLD},
    {&SynthesisOptions::atbFloatZeroThreshold, &fsdk::A_SYNTH_ATB_FLOAT_ZERO_THRESHOLD},
    {&SynthesisOptions::entityPrefix, &fsdk::A_SYNTH_ENTITY_PREFIX},
    {&SynthesisOptions::stExtraParams, &fsdk::A_CORRIDOR_ST_EXTRA_PARAMS},
}};

// The keys that propagation copies: the record's keys without the output
// mode and the bus data width, with the clock margin.
const std::array<const fsdk::StaticString*, 30> kPropagatedKeys = {{
    &fsdk::A_SYNTH_CLOCK_NAME,
    &fsdk::A_SYNTH_CLOCK_FREQ,
    &fsdk::A_SYNTH_CLOCK_MARGIN,
    &fsdk::A_SYNTH_RESET_NAME,
    &fsdk::A_SYNTH_RESET_ACTIVE_MODE,
    &fsdk::A_CORRIDOR_MM_SLAVE_INTERFACE_NAME,
    &fsdk::A_SYNTH_BUS_ADDR_WIDTH,
    &fsdk::A_SYNTH_BUS_ENDIAN_MODE,
    &fsdk::A_SYNTH_BUS_CLOCK_MODE,
    &fsdk::A_SYNTH_BUS_FREQ,
    &fsdk::A_SYNTH_DELAY_RAM_THRESHOLD,
    &fsdk::A_SYNTH_MEM_MEDIUM_THRESHOLD,
    &fsdk::A_SYNTH_MEM_LARGE_THRESHOLD,
    &fsdk::A_SYNTH_DSP_HARDWARE_THRESHOLD,
    &fsdk::A_SYNTH_DEVICE_FAMILY,
    &fsdk::A_SYNTH_DEVICE_SUBFAMILY,
    &fsdk::A_SYNTH_DEVICE_PART,
    &fsdk::A_SYNTH_DEVICE_SPEED_GRADE,
    &fsdk::A_SYNTH_DEVICE_INITIALISE_MEMORIES,
    &fsdk::A_SYNTH_CIRCUIT_TIMED,
    &fsdk::A_SYNTH_LATENCY_CONSTRAINT_VALUE,
    &fsdk::A_SYNTH_LATENCY_CONSTRAINT_MODE,
    &fsdk::A_SYNTH_GENERATE_ATB,
    &fsdk::A_SYNTH_ATB_CHANNEL_MISMATCH,
    &fsdk::A_SYNTH_ATB_GPIO_MISMATCH,
    &fsdk::A_SYNTH_ATB_EXPORT_DEVICE_OUTPUT,
    &fsdk::A_SYNTH_ATB_FLOAT_THRESHOLD,
    &fsdk::A_SYNTH_ATB_FLOAT_ZERO_THRESHOLD,
    &fsdk::A_SYNTH_ENTITY_PREFIX,
    &fsdk::A_CORRIDOR_ST_EXTRA_PARAMS,
}};

// Any valid part of the default family.
const char* const kDefaultDevicePart = "DV5GXA7F40C2";

// Interned values are never changed; the record holds them as plain values.
Option held(const fsdk::ValueRefBase<const fsdk::Value>& value) {
    return Option(fsdk::FromPtr<fsdk::Value>(const_cast<fsdk::Value*>(value.get_ptr())));
}

// Text and number options become values of the given context, so they can be set as parameters on
// models of that context.
Option text(const std::string& s, fsdk::Context* ctx) { return fsdk::StringValue::get(s, ctx); }
Option constant(const fsdk::StaticString& s, fsdk::Context* ctx) { return s.get(ctx); }

// The model a model block refers to, or null.
fsdk::Model* referencedModel(const fsdk::Block& block) {
    return fsdk::nodeValueToNode<fsdk::Model>(block.getParam(fsdk::A_MODEL_NODE.get(block.getContext())));
}

// Lets queueReferenced pass over ordinary blocks, which refer to no model.
bool isModelBlock(const fsdk::Block& block) {
    return block.getParam(fsdk::A_BLOCK_TYPE.get(block.getContext())) == fsdk::A_MODEL_BLOCK;
}

// Appends the models that the model's model blocks refer to, each once per
// top model; a reference cycle or a model reached along several paths is
// so walked once.
void queueReferenced(const fsdk::Model& model, std::deque<fsdk::Model*>& queue, std::set<const fsdk::Model*>& reached) {
    for (const fsdk::Block& block : model) {
        if (!isModelBlock(block)) continue;
        fsdk::Model* referenced = referencedModel(block);
        // The null test comes first because a model block may not lead to a model. The insert
        // reports true only on the first visit, so a model enters the queue once.
        if (referenced && reached.insert(referenced).second) queue.push_back(referenced);
    }
}

}  // namespace

// Uses the current global context, since there is no model yet to take one from. Fields not
// assigned below, such as the thresholds and the bus frequency, stay as the constructor left them.
// The caller owns the record.
std::unique_ptr<SynthesisOptions> SynthesisOptions::createDefaultSynthesisOptions() {
    fsdk::Context* ctx = fsdk::ContextMgr::get();
    auto options = std::make_unique<SynthesisOptions>();
    options->outputMode = constant(fsdk::A_SYNTH_OUTPUT_INTERNAL_ROOT, ctx);
    options->clockName = text("clk", ctx);
    // Frequencies and widths are number values, while names and device details are text.
    options->clockFreq = fsdk::NumberValue::get(100, ctx);
    options->resetName = text("areset", ctx);
    options->resetActiveMode = constant(fsdk::A_SYNTH_RESET_ACTIVE_HIGH, ctx);
    options->mmSlaveInterfaceName = text("bus", ctx);
    options->busAddrWidth = fsdk::NumberValue::get(10, ctx);
    options->busDataWidth = fsdk::NumberValue::get(16, ctx);
    options->busEndianMode = constant(fsdk::A_SYNTH_BUS_ENDIAN_BIG, ctx);
    options->busClockMode = constant(fsdk::A_SYNTH_BUS_CLOCK_SYS, ctx);
    options->deviceFamily = text("Drovel V", ctx);
    options->deviceSubFamily = text("", ctx);
    options->devicePart = text(kDefaultDevicePart, ctx);
    // Kept as text with its sign, not as the number -8.
    options->deviceSpeedGrade = text("-8", ctx);
    options->generateATB = constant(fsdk::A_FALSE, ctx);
    return options;
}

// The counterpart of setSynthesisOptionsOnModel: both walk kFields, so a field added to that table
// is read and written without further changes here. A field missing from the table would be
// neither.
std::unique_ptr<SynthesisOptions> SynthesisOptions::createSynthesisOptionsFromExistingModel(const fsdk::Model& model) {
    fsdk::Context* ctx = model.getContext();
    auto options = std::make_unique<SynthesisOptions>();
    // The member access binds tighter than the pointer-to-member operator, so this assigns the
    // record's field that field.first points to. The key is looked up in the model's own context.
    for (const auto& field : kFields) (*options).*field.first = held(model[field.second->get(ctx)]);
    return options;
}

void SynthesisOptions::setSynthesisOptionsOnModel(fsdk::Model& model, const SynthesisOptions& options) {
    fsdk::Context* ctx = model.getContext();
    // Goes through conditionallySetOption, so a partly filled record changes only the parameters
    // it has values for.
    for (const auto& field : kFields) conditionallySetOption(model, field.second->get(ctx), options.*field.first);
}

void SynthesisOptions::conditionallySetOption(fsdk::Model& model, const fsdk::PureValueRef& key, const Option& value) {
    // A field without a value leaves the model's parameter as it was; this route can replace a
    // parameter but not remove one.
    if (value.valid()) model.setParam(key, value);
}

// Copies the options of each top model to all models below it, however deep, walking the
// references breadth first. The top models are found by their marker parameter, so that must be
// set before this call.
void SynthesisOptions::propogateSynthesisOptions(fsdk::Design& design) {
    fsdk::Context* ctx = design.getContext();
    for (const fsdk::Model& top : design) {
        // A model whose marker holds anything but true is not a starting point; it gets options
        // only if some top model reaches it.
        if (!(top.getParam(fsdk::A_FOLDING_IS_HIER_TOPLEVEL.get(ctx)) == fsdk::A_TRUE)) continue;
        std::deque<fsdk::Model*> queue;
        // Starts afresh for each top model and already contains it, so a reference back to the top
        // never queues it. A model below two tops is visited for both, and the one later in the
        // design's order has the last word.
        std::set<const fsdk::Model*> reached{&top};
        queueReferenced(top, queue, reached);
        while (!queue.empty()) {
            fsdk::Model& below = *queue.front();
            queue.pop_front();
            // Queues the next level before the copying. If the top refers to A and B, and both
            // refer to C, the order is A, B, C, with C visited once. The loop ends because no
            // model can enter the queue twice.
            queueReferenced(below, queue, reached);
            // Values are read from the top and not from the model that holds the reference, so a
            // level in between cannot alter what reaches the lower ones. Unlike
            // setSynthesisOptionsOnModel, this works from keys alone and needs no options record.
            for (const fsdk::StaticString* key : kPropagatedKeys)
                below.setParam(key->get(ctx), held(top.getParam(key->get(ctx))));
        }
    }
}

}  // namespace folder
