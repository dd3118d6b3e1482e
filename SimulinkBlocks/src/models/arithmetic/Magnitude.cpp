// Combinational absolute value: the magnitude of input 0, in output 0's
// format, in the same cycle.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

namespace arithmetic {

namespace {

template <class T>
class Magnitude : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        require_ports(parameters, 1, 1);
    }

    // A double that is not below 0 (-0.0 and NaN among them) passes unchanged.
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        T const& x = port_value<T>(inputs, 0);
        port_value<T>(outputs, 0) = x < 0 ? 0 - value_of(x) : value_of(x);
        return outputs;
    }
};

} // namespace

Model* MagnitudeFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<Magnitude>(dossier->get_output_port_type(0));
}

} // namespace arithmetic
