// y(n) = x(n) - x(n - depth), counting enabled cycles: the past inputs are
// held in a delay line of depth stages in the format of extra port 0, with
// an optional enable and an optional synchronous clear.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <memory>

namespace arithmetic {

namespace {

template <class T>
class Differentiator : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        InputIndices indices(1);
        take_enable_and_clear(parameters, indices, "use_sclr", enable_input, clear_input);
        int const depth = parameters.get_int("depth");
        require_at_least(parameters, "depth", depth, 1);
        require_ports(parameters, indices.count(), 1);
        require_extras(extras, 1);

        T& reset = port_value<T>(extras, 0);
        reset = 0;
        past = std::make_unique<DelayLine<T>>(DelayLine<T>::with_depth_stages(depth, reset));
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        port_value<T>(outputs, 0) = value_of(port_value<T>(inputs, 0)) - value_of(past->output(false));
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        past->clock(port_value<T>(inputs, 0), enabled(inputs, enable_input), asserted(inputs, clear_input));
    }

private:
    int enable_input = -1;
    int clear_input = -1;
    std::unique_ptr<DelayLine<T>> past;
};

} // namespace

Model* DifferentiatorFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<Differentiator>(dossier->get_input_port_type(0));
}

} // namespace arithmetic
