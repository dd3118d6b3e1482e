// One section of a tapped delay line: each step the data input enters a
// chain of n taps, each tap's sample is multiplied by the coefficient on its
// own input, and the sum of the n products shows three steps later. Output 1
// passes on the sample leaving the chain, so sections chain into longer
// lines. A: the type of the data and coefficients (extra port 0 gives the
// chain's format); B: the sum's (extra port 1 the format of the sums in
// flight, extra port 2 the accumulator's, which every partial sum takes).
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <memory>
#include <vector>

namespace arithmetic {

namespace {

constexpr int sum_stages = 3;

template <class A, class B>
class SOPTAP : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        int const n = leading_integer(parameters.get_string("number_of_taps"));
        // A chain without taps has no sample to pass on.
        require_at_least(parameters, "number_of_taps", n, 1);
        tap_ports.clear();
        for (int i = 0; i < n; ++i)
            tap_ports.push_back(i + 1);
        InputIndices indices(n + 1);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_port, aclr_port);
        require_extras(extras, 3);
        require_ports(parameters, indices.count(), 2);

        A& sample_zero = port_value<A>(extras, 0);
        sample_zero = 0;
        data_line = std::make_unique<DelayLine<A>>(DelayLine<A>::with_depth_stages(n, sample_zero));
        B& sum_zero = port_value<B>(extras, 1);
        sum_zero = 0;
        sum_line = std::make_unique<DelayLine<B>>(DelayLine<B>::with_depth_stages(sum_stages, sum_zero));
        accumulator = &port_value<B>(extras, 2);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        bool const clear = asserted(inputs, aclr_port);
        B& sum = port_value<B>(outputs, 0);
        A& leaving = port_value<A>(outputs, 1);
        if (clear) {
            sum = 0;
            leaving = 0;
        } else {
            sum = sum_line->output(false);
            leaving = data_line->output(false);
        }
        return outputs;
    }

    // The products are formed after the step's sample has entered the
    // chain; with the enable off the sum is formed but not kept.
    void update(PortValues const& inputs) override
    {
        bool const enable = enabled(inputs, enable_port);
        bool const clear = asserted(inputs, aclr_port);
        data_line->clock(port_value<A>(inputs, 0), enable, clear);
        *accumulator = 0;
        for (std::size_t i = 0; i < tap_ports.size(); ++i)
            add_to(*accumulator, product(data_line->stage(i), port_value<A>(inputs, tap_ports[i])));
        sum_line->clock(*accumulator, enable, clear);
    }

private:
    std::vector<int> tap_ports; // the coefficient input of each tap
    int enable_port = -1;
    int aclr_port = -1;
    std::unique_ptr<DelayLine<A>> data_line; // stage 0 the newest sample
    std::unique_ptr<DelayLine<B>> sum_line;
    B* accumulator = nullptr; // in extra port 2; the framework owns it
};

} // namespace

Model* SOPTAPFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const b = dossier->get_output_port_type(0);
    EPortType const a = dossier->get_input_port_type(0);
    return create_instance<SOPTAP>(a, b);
}

} // namespace arithmetic
