// Model bases: latency, enable, synchronous and asynchronous clear, phase
// patterns and delayed inputs, stepped as a driver steps them.
#include <blockdossier/Pipeline.h>

#include "NoParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Port values of one block: every port a 16-bit unsigned integer. Counts
// the values alive so that leaks and double deletes show.
class CountingSetup : public ModelPortSetup {
public:
    CountingSetup(int inputs_, int outputs_) : inputs(inputs_), outputs(outputs_) {}

    void add_input_port_types(PortValues& values) const override { add(values, inputs); }
    void delete_input_port_types(PortValues const& values) const override { remove(values); }
    void add_output_port_types(PortValues& values) const override { add(values, outputs); }
    void delete_output_port_types(PortValues const& values) const override { remove(values); }
    EPortType get_input_port_type(int) const override { return EPT_UNSIGNED; }
    EPortType get_output_port_type(int) const override { return EPT_UNSIGNED; }
    EPortType get_extra_port_type(int) const override { return EPT_UNSIGNED; }

    mutable int alive = 0;

private:
    void add(PortValues& values, int count) const
    {
        for (int i = 0; i < count; ++i) {
            values.push_back(new FENB_Unsigned(16, 16, 3, 5));
            ++alive;
        }
    }
    void remove(PortValues const& values) const
    {
        for (FENB_Type* v : values) {
            delete v;
            --alive;
        }
    }

    int inputs;
    int outputs;
};

// Input 0 is the data input; the control inputs follow in the order given.
struct Controls {
    Controls(int latency_, int enable_ = -1, int sync_clear_ = -1, int async_clear_ = -1, std::string pattern_ = "")
        : latency(latency_), enable(enable_), sync_clear(sync_clear_), async_clear(async_clear_), pattern(pattern_)
    {}
    int latency;
    int enable;
    int sync_clear;
    int async_clear;
    std::string pattern;
};

// The bases keep start, outputs and update private: drivers call them
// through Model.
Model& driven(Model& m) { return m; }

// Identity models: output 0 = input 0; computes are counted.
class Identity : public SimplePipelinedModel {
public:
    explicit Identity(Controls c_) : c(c_) {}
    int computes = 0;
    int resets = 0;

protected:
    void compute(PortValues const& in, PortValues const& out) override
    {
        *out[0] = *in[0];
        ++computes;
    }
    void do_reset() override { ++resets; }
    int configure(ParamMap const&, PortValues const&, ModelPortSetup const&) override
    {
        enable_index = c.enable;
        sync_clear_index = c.sync_clear;
        async_clear_index = c.async_clear;
        return c.latency;
    }

private:
    Controls c;
};

class PhasedIdentity : public PhaseSelectedModel {
public:
    explicit PhasedIdentity(Controls c_) : c(c_) {}
    std::vector<int> compute_steps;
    int step = 0;

protected:
    void compute(PortValues const& in, PortValues const& out) override
    {
        *out[0] = *in[0];
        compute_steps.push_back(step);
    }
    int configure(ParamMap const&, std::string& pattern, PortValues const&) override
    {
        enable_index = c.enable;
        sync_clear_index = c.sync_clear;
        async_clear_index = c.async_clear;
        pattern = c.pattern;
        return c.latency;
    }

private:
    Controls c;
};

// Output 0 = the current input plus the inputs of the last `latency` steps.
class DelaySum : public FeedthroughAndPipelinedModel {
public:
    explicit DelaySum(Controls c_) : c(c_) {}
    std::function<void(PipelineAccessor const&)> inspect;

protected:
    void compute(PortValues const& in, PipelineAccessor const& delayed, PortValues const& out) override
    {
        double sum = in[0]->toDouble();
        for (std::size_t k = 0; k < delayed.size(); ++k)
            sum += delayed[static_cast<int>(k)][0]->toDouble();
        *out[0] = sum;
        if (inspect)
            inspect(delayed);
    }
    void synchronous_clear(PortValues const& out) override { *out[0] = 999.0; }
    int configure(ParamMap const&, PortValues const&, ModelPortSetup const&) override
    {
        enable_index = c.enable;
        sync_clear_index = c.sync_clear;
        return c.latency;
    }

private:
    Controls c;
};

// Drives a model as the block set S-functions do and records output 0. The
// setup outlives the model, whose pipeline it frees.
template <class M>
struct Driver {
    Driver(Controls c, int inputs) : setup(inputs, 1), model(c)
    {
        setup.add_input_port_types(in);
        setup.add_output_port_types(out);
        driven(model).start(params, out, setup, extras);
    }
    ~Driver()
    {
        setup.delete_input_port_types(in);
        setup.delete_output_port_types(out);
    }
    // values: data input then control inputs.
    double step(std::vector<double> const& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            *in[i] = values[i];
        double const shown = driven(model).outputs(in, out)[0]->toDouble();
        driven(model).update(in);
        return shown;
    }

    CountingSetup setup;
    NoParameters params;
    PortValues in, out, extras;
    M model;
};

struct StepCase {
    char const* name;
    Controls controls;
    std::vector<std::vector<double>> inputs; // per step: data, controls...
    std::vector<double> expected;
};

} // namespace

TEST(SimplePipelinedModel, LatencyEnableAndClears)
{
    // Inputs: data, enable (index 1), sync clear (2), async clear (3).
    std::vector<StepCase> const cases = {
        {"latency 2", {2}, {{1}, {2}, {3}, {4}}, {0, 0, 1, 2}},
        {"latency 0 computes at once", {0}, {{1}, {2}, {3}}, {1, 2, 3}},
        {"latency 0 ignores enable and sync clear", {0, 1, 2}, {{5, 0, 1}, {6, 0, 1}}, {5, 6}},
        {"latency 0 async clear shows zeros", {0, -1, -1, 1}, {{5, 0}, {6, 1}, {7, 0}}, {5, 0, 7}},
        {"enable inactive in step 1", {2, 1}, {{1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}, {0, 0, 0, 1, 3}},
        {"latency 1 hold", {1, 1}, {{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}, {0, 1, 1, 1, 4}},
        {"sync clear",
         {2, 1, 2},
         {{1, 1, 0}, {2, 1, 0}, {3, 1, 1}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}},
         {0, 0, 1, 0, 0, 4}}, // the value computed in step 1 is cleared before it shows
        {"async clear",
         {2, 1, 2, 3},
         {{1, 1, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 1}, {4, 1, 0, 0}, {5, 1, 0, 0}, {6, 1, 0, 0}},
         {0, 0, 0, 0, 0, 4}},
        {"clear wins over enable off",
         {3, 1, 2},
         {{1, 1, 0}, {2, 1, 0}, {3, 0, 1}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 1, 0}},
         {0, 0, 0, 0, 0, 0, 4}},
    };
    for (StepCase const& c : cases) {
        Driver<Identity> d(c.controls, 4);
        std::vector<double> got;
        for (auto const& in : c.inputs)
            got.push_back(d.step(in));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(SimplePipelinedModel, ClearCallsResetHookAndAsyncClearLeavesPipelineAlone)
{
    Driver<Identity> d(Controls{2, -1, -1, 1}, 2);
    auto& model = d.model;
    d.step({1, 0});
    d.step({2, 0});
    EXPECT_EQ(d.step({3, 1}), 0.0); // shown zeros
    EXPECT_EQ(model.resets, 1);
    EXPECT_EQ(model.computes, 2); // nothing computed while clearing
}

TEST(SimplePipelinedModel, PipelineValuesAreReturnedAndFreed)
{
    CountingSetup setup(1, 3);
    {
        Identity model(Controls{3});
        PortValues in, out;
        NoParameters params;
        setup.add_input_port_types(in);
        setup.add_output_port_types(out);
        driven(model).start(params, out, setup, {});
        EXPECT_EQ(setup.alive, 1 + 3 + 3 * 3);
        driven(model).start(params, out, setup, {}); // a second start replaces the pipeline
        EXPECT_EQ(setup.alive, 1 + 3 + 3 * 3);
        EXPECT_EQ(&driven(model).outputs(in, out), &out); // step 0 shows the driver's own vector
        driven(model).update(in);
        PortValues const& shown = driven(model).outputs(in, out);
        EXPECT_NE(&shown, &out);
        EXPECT_EQ(shown.size(), 3u);
        setup.delete_input_port_types(in);
        setup.delete_output_port_types(out);
    }
    EXPECT_EQ(setup.alive, 0);
}

TEST(PipelinedBases, NegativeLatencyIsRefusedAtStart)
{
    CountingSetup setup(1, 1);
    PortValues in, out;
    setup.add_input_port_types(in);
    setup.add_output_port_types(out);
    NoParameters params;
    Identity simple(Controls{-1});
    EXPECT_THROW(driven(simple).start(params, out, setup, {}), std::logic_error);
    PhasedIdentity phased(Controls{-2});
    EXPECT_THROW(driven(phased).start(params, out, setup, {}), std::logic_error);
    DelaySum feedthrough(Controls{-3});
    EXPECT_THROW(driven(feedthrough).start(params, out, setup, {}), std::logic_error);
    setup.delete_input_port_types(in);
    setup.delete_output_port_types(out);
}

TEST(PipelinedBases, ControlInputsMustBeUnsigned)
{
    CountingSetup setup(1, 1);
    PortValues out;
    setup.add_output_port_types(out);
    FENB_Unsigned data(8, 8, 3, 5);
    FENB_Signed wrong(8, 8, 3, 5);
    PortValues in = {&data, &wrong};
    NoParameters params;

    Identity simple(Controls{1, 1});
    driven(simple).start(params, out, setup, {});
    driven(simple).outputs(in, out);
    EXPECT_THROW(driven(simple).update(in), std::bad_cast);

    Identity async(Controls{1, -1, -1, 1});
    driven(async).start(params, out, setup, {});
    EXPECT_THROW(driven(async).outputs(in, out), std::bad_cast);

    PortValues missing = {&data, nullptr};
    EXPECT_THROW(driven(async).outputs(missing, out), std::bad_cast);
    PortValues short_inputs = {&data};
    EXPECT_THROW(driven(async).outputs(short_inputs, out), std::out_of_range);
    setup.delete_output_port_types(out);
}

TEST(PhaseSelectedModel, PatternsChooseTheComputingSteps)
{
    struct PhaseCase {
        char const* pattern;
        int latency;
        std::vector<int> expected_compute_steps;
    };
    std::vector<PhaseCase> const cases = {
        {"0", 1, {}},
        {"10", 1, {1, 3, 5, 7}},
        {"", 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"1", 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"x", 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"011", 1, {2, 3, 5, 6}},
        {"00", 1, {}},
    };
    for (PhaseCase const& c : cases) {
        Driver<PhasedIdentity> d(Controls{c.latency, -1, -1, -1, c.pattern}, 1);
        auto& model = d.model;
        for (int s = 0; s < 8; ++s) {
            model.step = s;
            d.step({static_cast<double>(s + 1)});
        }
        EXPECT_EQ(model.compute_steps, c.expected_compute_steps) << "pattern '" << c.pattern << "'";
    }
}

TEST(PhaseSelectedModel, OutputsHoldOnSkippedPhasesAndClearRestartsThePattern)
{
    // Pattern "10", latency 1, inputs: data, enable (1), sync clear (2).
    Driver<PhasedIdentity> d(Controls{1, 1, 2, -1, "10"}, 3);
    auto& model = d.model;
    std::vector<double> got;
    std::vector<std::vector<double>> const inputs = {
        {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0},  {5, 1, 0}, // computes 2 and 4
        {6, 1, 1}, // clear
        {7, 1, 0}, {8, 1, 0}, {9, 0, 0}, {10, 1, 0}, {11, 1, 0}};
    for (std::size_t s = 0; s < inputs.size(); ++s) {
        model.step = static_cast<int>(s);
        got.push_back(d.step(inputs[s]));
    }
    // After the clear the first update is idle, step 7 computes, step 8 has
    // enable off (pattern holds), step 9 is the '0' phase, step 10 computes.
    EXPECT_EQ(got, (std::vector<double>{0, 0, 2, 2, 4, 4, 0, 0, 8, 8, 8}));
    EXPECT_EQ(model.compute_steps, (std::vector<int>{1, 3, 7, 10}));
}

TEST(PhaseSelectedModel, LatencyZeroComputesEveryStepAndIgnoresThePattern)
{
    Driver<PhasedIdentity> d(Controls{0, -1, -1, 1, "0"}, 2);
    EXPECT_EQ(d.step({4, 0}), 4.0);
    EXPECT_EQ(d.step({5, 1}), 0.0);
    EXPECT_EQ(d.step({6, 0}), 6.0);
}

TEST(FeedthroughAndPipelinedModel, DelayedInputsInOrderOfAge)
{
    Driver<DelaySum> d(Controls{3}, 1);
    auto& model = d.model;
    std::vector<double> seen;
    model.inspect = [&](PipelineAccessor const& delayed) {
        seen.clear();
        for (int k = 0; k < 3; ++k)
            seen.push_back(delayed.at(k)[0]->toDouble());
        EXPECT_THROW(delayed.at(3), std::out_of_range);
        EXPECT_THROW(delayed.at(-1), std::out_of_range);
    };
    d.step({1});
    d.step({2});
    d.step({3});
    // The store holds steps 1, 2, 3 in a ring; its first element is two
    // pushes old, as the ring position write - k - 1 gives.
    EXPECT_EQ(d.step({4}), 4.0 + 1 + 2 + 3);
    EXPECT_EQ(seen, (std::vector<double>{2, 1, 3}));
    EXPECT_EQ(d.step({5}), 5.0 + 2 + 3 + 4);
}

TEST(FeedthroughAndPipelinedModel, EnableAndSynchronousClear)
{
    // Inputs: data, enable (1), sync clear (2).
    Driver<DelaySum> d(Controls{1, 1, 2}, 3);
    EXPECT_EQ(d.step({1, 1, 0}), 1.0);
    EXPECT_EQ(d.step({2, 0, 0}), 3.0); // step 1's input is not taken
    EXPECT_EQ(d.step({3, 1, 1}), 4.0); // clear takes effect in update
    EXPECT_EQ(d.step({4, 1, 0}), 999.0); // the clear hook's outputs
    EXPECT_EQ(d.step({5, 1, 0}), 9.0); // store was zeroed, then took 4
}

TEST(FeedthroughAndPipelinedModel, LatencyZeroHasNoDelayedInputs)
{
    Driver<DelaySum> d(Controls{0, -1, 1}, 2);
    auto& model = d.model;
    std::size_t size = 99;
    model.inspect = [&](PipelineAccessor const& delayed) {
        size = delayed.size();
        EXPECT_THROW(delayed.at(0), std::out_of_range);
    };
    EXPECT_EQ(d.step({7, 1}), 7.0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(d.step({8, 0}), 999.0); // the clear flag is recorded even without a store
}

TEST(InputsPipeline, PushOfAWrongSizeIsRefusedAndChangesNothing)
{
    CountingSetup setup(2, 1);
    {
        InputsPipeline store(setup, 2);
        FENB_Unsigned a(8, 8, 3, 5), b(8, 8, 3, 5);
        a = 3.0;
        b = 4.0;
        store.push({&a, &b});
        EXPECT_THROW(store.push({&a}), std::logic_error);
        EXPECT_EQ(store[1][0]->toDouble(), 3.0); // the newest push is the last element
        EXPECT_EQ(store[1][1]->toDouble(), 4.0);
        EXPECT_EQ(store[0][0]->toDouble(), 0.0);
        a = 5.0; // values were copied, not pointers
        EXPECT_EQ(store[1][0]->toDouble(), 3.0);
        EXPECT_EQ(setup.alive, 4);
    }
    EXPECT_EQ(setup.alive, 0);
}
