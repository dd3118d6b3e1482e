// Registered accumulator: each cycle the input is added to the stored sum,
// which shows one cycle later. With depth d it keeps d independent sums and
// works on them in turn, so each collects every d-th input. Sums are exact
// and then quantised and overflowed in output 0's format.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <memory>

namespace arithmetic {

namespace {

template <class T>
class Integrator : public Model {
public:
    void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const&, PortValues const&) override
    {
        InputIndices indices(1);
        take_enable_and_clear(parameters, indices, "use_sclr", enable_input, clear_input);
        require_ports(parameters, indices.count(), 1);

        // The zero carries output 0's format into every stored sum.
        T& zero = port_value<T>(outputs, 0);
        zero = 0;
        int const depth = parameters.get_int("depth");
        require_at_least(parameters, "depth", depth, 1);
        sums = std::make_unique<DelayLine<T>>(DelayLine<T>::with_depth_stages(depth, zero));
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        port_value<T>(outputs, 0) = sums->output(false);
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = enabled(inputs, enable_input);
        bool const clear = asserted(inputs, clear_input);
        sums->clock(value_of(sums->output(false)) + value_of(port_value<T>(inputs, 0)), enable, clear);
    }

private:
    int enable_input = -1;
    int clear_input = -1;
    std::unique_ptr<DelayLine<T>> sums;
};

} // namespace

Model* IntegratorFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<Integrator>(dossier->get_input_port_type(0));
}

} // namespace arithmetic
