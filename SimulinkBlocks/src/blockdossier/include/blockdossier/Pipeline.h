// Model bases that turn a combinational computation into a registered,
// pipelined block with enable, synchronous clear and asynchronous clear.
//
// A subclass's configure() reads its parameters, sets the control input
// indices (-1: the block has no such input) and returns the latency; the base
// builds the pipeline from it. Control inputs are FENB_Unsigned values, active
// when not 0; an absent enable counts as active, an absent clear as inactive.
#ifndef BLOCKDOSSIER_PIPELINE_H
#define BLOCKDOSSIER_PIPELINE_H

#include <blockdossier/ClockPhasePattern.h>
#include <blockdossier/Model.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Frees a value vector with the values a setup created in it.
struct SetupValuesDeleter {
    enum class Kind { inputs, outputs };
    ModelPortSetup const* setup;
    Kind kind;
    void operator()(PortValues* values) const;
};
using SetupValues = std::unique_ptr<PortValues, SetupValuesDeleter>;

// A ring of latency + 1 output vectors. Element 0 is the driver's own output
// vector; the others are created by the setup and owned here.
class Pipeline {
public:
    Pipeline(PortValues& outputs, ModelPortSetup const& setup, int latency);
    virtual ~Pipeline();

    PortValues const& read() const { return *stages[read_position]; }
    PortValues const& input_stage() const;
    void advance();
    // Zeroes every stage but the one at the read position.
    void clear();

private:
    Pipeline(Pipeline const&) = delete;
    Pipeline& operator=(Pipeline const&) = delete;

    std::size_t read_position = 0;
    std::vector<SetupValues> owned;
    std::vector<PortValues*> stages; // the ring: the driver's vector, then the owned ones
};

// Delayed input vectors as a FeedthroughAndPipelinedModel's compute() sees
// them, counting only the steps in which the inputs were taken: element k is
// the ring position k + 1 before the newest push, so with L stored vectors
// element 0 is the second newest, element L - 2 the oldest and element L - 1
// the newest.
class PipelineAccessor {
public:
    virtual std::size_t size() const = 0;
    virtual PortValues const& operator[](int k) const = 0;
    virtual PortValues const& at(int k) const = 0;
    virtual ~PipelineAccessor();
};

class InputsPipeline : public PipelineAccessor {
public:
    InputsPipeline(ModelPortSetup const& setup, int latency);

    std::size_t size() const override { return data.size(); }
    PortValues const& operator[](int k) const override;
    PortValues const& at(int k) const override;

    // Copies the input values into the oldest stored vector, which becomes
    // the newest.
    void push(PortValues const& ins);
    void clear();

private:
    InputsPipeline(InputsPipeline const&) = delete;
    InputsPipeline& operator=(InputsPipeline const&) = delete;

    std::size_t write_position = 0;
    std::vector<SetupValues> data;
};

// compute()'s result reaches the outputs after the latency.
class SimplePipelinedModel : public Model {
public:
    ~SimplePipelinedModel() override;

protected:
    virtual void compute(PortValues const& inputs, PortValues const& outputs) = 0;
    // Called after a clear; a subclass clears its own state here.
    virtual void do_reset();
    // Output values while the asynchronous clear is active: all 0.
    virtual void do_async_reset(PortValues const& outputs);
    virtual int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const& setup) = 0;

    int latency = 0;
    std::size_t output_count = 0;
    int enable_index = -1;
    int sync_clear_index = -1;
    int async_clear_index = -1;
    std::unique_ptr<Pipeline> pipeline;

private:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;
};

// As SimplePipelinedModel, but compute() runs only on the clock phases that
// the phase pattern from configure() selects, one pattern character per
// enabled step ('0' skips the step).
class PhaseSelectedModel : public Model {
public:
    ~PhaseSelectedModel() override;

protected:
    virtual void compute(PortValues const& inputs, PortValues const& outputs) = 0;
    virtual int configure(ParamMap const& parameters, std::string& phase_pattern, PortValues const& extras) = 0;
    virtual void do_async_reset(PortValues const& outputs);

    using PhaseSelector = ClockPhasePattern;

    int latency = 0;
    int enable_index = -1;
    int sync_clear_index = -1;
    int async_clear_index = -1;
    std::unique_ptr<PhaseSelector> phase_selector;
    std::unique_ptr<Pipeline> pipeline;

private:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;
};

// The outputs are computed in the same step from the current inputs and from
// the inputs of earlier steps (latency of them kept).
class FeedthroughAndPipelinedModel : public Model {
public:
    ~FeedthroughAndPipelinedModel() override;

protected:
    virtual void compute(PortValues const& inputs, PipelineAccessor const& delayed_inputs,
                         PortValues const& outputs) = 0;
    // Output values in the step after an active synchronous clear.
    virtual void synchronous_clear(PortValues const& outputs);
    virtual int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const& setup) = 0;

    int latency = 0;
    std::size_t output_count = 0;
    int enable_index = -1;
    int sync_clear_index = -1;
    bool enabled = true;
    bool clearing = false;
    std::unique_ptr<InputsPipeline> store;

private:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
               PortValues const& extras) override;
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override;
    void update(PortValues const& inputs) override;
};

#endif
