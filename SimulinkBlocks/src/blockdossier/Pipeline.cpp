#include <blockdossier/Pipeline.h>

#include <stdexcept>
#include <typeinfo>

namespace {

using Kind = SetupValuesDeleter::Kind;

// `count` new value vectors of the setup's kinds.
std::vector<SetupValues> make_stages(ModelPortSetup const& setup, Kind kind, int count)
{
    std::vector<SetupValues> stages;
    for (int i = 0; i < count; ++i) {
        SetupValues values(new PortValues, SetupValuesDeleter{&setup, kind});
        if (kind == Kind::inputs)
            setup.add_input_port_types(*values);
        else
            setup.add_output_port_types(*values);
        stages.push_back(std::move(values));
    }
    return stages;
}

void zero_values(PortValues const& values)
{
    for (FENB_Type* v : values)
        if (v)
            *v = 0.0;
}

bool control_active(PortValues const& inputs, int index, bool when_absent)
{
    if (index == -1)
        return when_absent;
    FENB_Type const* v = inputs.at(index);
    if (!v)
        throw std::bad_cast();
    return dynamic_cast<FENB_Unsigned const&>(*v).value != 0;
}

bool enable_active(PortValues const& inputs, int index) { return control_active(inputs, index, true); }
bool clear_active(PortValues const& inputs, int index) { return control_active(inputs, index, false); }

// A negative latency would leave the bases pipelined without a pipeline.
int checked_latency(int latency)
{
    if (latency < 0)
        throw std::logic_error("Internal error: model latency must not be negative (" + std::to_string(latency) + ")");
    return latency;
}

// outputs() of the two output-pipelined bases: zeros while the asynchronous
// clear is active, else the pipeline's read vector, or without a pipeline
// (latency 0) the result computed in this step.
template <class AsyncReset, class Compute>
PortValues const& pipelined_outputs(PortValues const& inputs, PortValues const& outputs, int async_clear_index,
                                    Pipeline const* pipeline, AsyncReset async_reset, Compute compute)
{
    if (clear_active(inputs, async_clear_index)) {
        async_reset(outputs);
        return outputs;
    }
    if (pipeline)
        return pipeline->read();
    compute(inputs, outputs);
    return outputs;
}

// What compute() sees as delayed inputs of a model without a store.
class NoDelayedInputs : public PipelineAccessor {
public:
    std::size_t size() const override { return 0; }
    PortValues const& operator[](int k) const override { return at(k); }
    PortValues const& at(int) const override { throw std::out_of_range("InputsPipeline::at"); }
};

} // namespace

void SetupValuesDeleter::operator()(PortValues* values) const
{
    if (kind == Kind::inputs)
        setup->delete_input_port_types(*values);
    else
        setup->delete_output_port_types(*values);
    delete values;
}

// Pipeline

Pipeline::Pipeline(PortValues& outputs, ModelPortSetup const& setup, int latency)
    : owned(make_stages(setup, Kind::outputs, latency))
{
    stages.push_back(&outputs);
    for (SetupValues const& values : owned)
        stages.push_back(values.get());
}

Pipeline::~Pipeline() = default;

PortValues const& Pipeline::input_stage() const
{
    return *stages[read_position == 0 ? stages.size() - 1 : read_position - 1];
}

void Pipeline::advance() { read_position = (read_position + 1) % stages.size(); }

void Pipeline::clear()
{
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (i != read_position)
            zero_values(*stages[i]);
}

// InputsPipeline

PipelineAccessor::~PipelineAccessor() = default;

InputsPipeline::InputsPipeline(ModelPortSetup const& setup, int latency)
    : data(make_stages(setup, Kind::inputs, latency))
{}

PortValues const& InputsPipeline::operator[](int k) const
{
    long position = static_cast<long>(write_position) - k - 1;
    if (position < 0)
        position += static_cast<long>(data.size());
    return *data[position];
}

// Only the stored steps exist: k outside 0 ... size() - 1 would alias a
// newer vector in the ring.
PortValues const& InputsPipeline::at(int k) const
{
    if (k < 0 || static_cast<std::size_t>(k) >= data.size())
        throw std::out_of_range("InputsPipeline::at");
    return (*this)[k];
}

void InputsPipeline::push(PortValues const& ins)
{
    std::size_t const next = (write_position + 1) % data.size();
    PortValues const& stored = *data[next];
    if (ins.size() != stored.size())
        throw std::logic_error("Internal error: failed check ins.size() == data[start]->size()");
    write_position = next;
    for (std::size_t i = 0; i < ins.size(); ++i)
        if (stored[i] && ins[i])
            *stored[i] = *ins[i];
}

void InputsPipeline::clear()
{
    for (SetupValues const& values : data)
        zero_values(*values);
}

// SimplePipelinedModel

SimplePipelinedModel::~SimplePipelinedModel() = default;

void SimplePipelinedModel::do_reset() {}

void SimplePipelinedModel::do_async_reset(PortValues const& outputs) { zero_values(outputs); }

void SimplePipelinedModel::start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
                                 PortValues const& extras)
{
    latency = checked_latency(configure(parameters, extras, setup));
    pipeline.reset();
    if (latency > 0)
        pipeline = std::make_unique<Pipeline>(outputs, setup, latency);
    output_count = outputs.size();
}

PortValues const& SimplePipelinedModel::outputs(PortValues const& inputs, PortValues const& outputs)
{
    return pipelined_outputs(
        inputs, outputs, async_clear_index, pipeline.get(), [this](PortValues const& o) { do_async_reset(o); },
        [this](PortValues const& i, PortValues const& o) { compute(i, o); });
}

void SimplePipelinedModel::update(PortValues const& inputs)
{
    if (latency == 0)
        return;
    if (clear_active(inputs, sync_clear_index) || clear_active(inputs, async_clear_index)) {
        pipeline->clear();
        pipeline->advance();
        do_reset();
    } else if (enable_active(inputs, enable_index)) {
        compute(inputs, pipeline->input_stage());
        pipeline->advance();
    }
}

// PhaseSelectedModel

PhaseSelectedModel::~PhaseSelectedModel() = default;

void PhaseSelectedModel::do_async_reset(PortValues const& outputs) { zero_values(outputs); }

void PhaseSelectedModel::start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
                               PortValues const& extras)
{
    std::string pattern;
    latency = checked_latency(configure(parameters, pattern, extras));
    pipeline.reset();
    phase_selector.reset();
    if (latency > 0) {
        pipeline = std::make_unique<Pipeline>(outputs, setup, latency);
        phase_selector = std::make_unique<PhaseSelector>(pattern);
    }
}

PortValues const& PhaseSelectedModel::outputs(PortValues const& inputs, PortValues const& outputs)
{
    return pipelined_outputs(
        inputs, outputs, async_clear_index, pipeline.get(), [this](PortValues const& o) { do_async_reset(o); },
        [this](PortValues const& i, PortValues const& o) { compute(i, o); });
}

void PhaseSelectedModel::update(PortValues const& inputs)
{
    if (latency == 0)
        return;
    bool const enable = enable_active(inputs, enable_index);
    bool const reset = clear_active(inputs, async_clear_index) || clear_active(inputs, sync_clear_index);
    if (reset) {
        pipeline->clear();
        pipeline->advance();
    } else if (phase_selector->active() && enable) {
        compute(inputs, pipeline->input_stage());
        pipeline->advance();
    }
    phase_selector->step(enable, reset);
}

// FeedthroughAndPipelinedModel

FeedthroughAndPipelinedModel::~FeedthroughAndPipelinedModel() = default;

void FeedthroughAndPipelinedModel::synchronous_clear(PortValues const&) {}

void FeedthroughAndPipelinedModel::start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
                                         PortValues const& extras)
{
    latency = checked_latency(configure(parameters, extras, setup));
    store.reset();
    if (latency > 0)
        store = std::make_unique<InputsPipeline>(setup, latency);
    output_count = outputs.size();
}

PortValues const& FeedthroughAndPipelinedModel::outputs(PortValues const& inputs, PortValues const& outputs)
{
    static NoDelayedInputs const no_delayed_inputs;
    if (clearing)
        synchronous_clear(outputs);
    else
        compute(inputs, store ? static_cast<PipelineAccessor const&>(*store) : no_delayed_inputs, outputs);
    return outputs;
}

void FeedthroughAndPipelinedModel::update(PortValues const& inputs)
{
    clearing = clear_active(inputs, sync_clear_index);
    enabled = enable_active(inputs, enable_index);
    if (latency == 0)
        return;
    if (clearing)
        store->clear();
    else if (enabled)
        store->push(inputs);
}
