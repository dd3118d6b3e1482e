// Shifts its data input left or right by the distance on its second input,
// the direction fixed in the dialog or taken from a third input, optionally
// through three register stages with enable and asynchronous clear.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <cmath>
#include <string>

namespace arithmetic {

namespace {

template <class T, class Distance>
class BarrelShifter : public SimplePipelinedModel {
    static_assert(std::is_same_v<Distance, sc_ufix>, "shift distances are unsigned");

protected:
    int configure(ParamMap const& parameters, PortValues const&, ModelPortSetup const&) override
    {
        std::string const direction = parameters.get_string("ShiftDirection");
        shift_right = direction == "Shift right";
        InputIndices indices(2);
        direction_input = indices.take(direction == "Use direction input pin");
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        int const stages = parameters.get_bool("pipeline") ? 3 : 0;
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        // An unsigned distance with fraction bits shifts by its integer part.
        int const distance = static_cast<int>(port_value<Distance>(inputs, 1).to_double());
        bool const right = direction_input == -1 ? shift_right : asserted(inputs, direction_input);
        T const& x = port_value<T>(inputs, 0);
        if constexpr (is_fixed<T>)
            port_value<T>(outputs, 0) = right ? exact(x) >> distance : exact(x) << distance;
        else
            port_value<T>(outputs, 0) = std::ldexp(x, right ? -distance : distance);
    }

private:
    bool shift_right = false;
    int direction_input = -1;
};

} // namespace

Model* BarrelShifterFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const data = dossier->get_input_port_type(0);
    EPortType const distance = dossier->get_input_port_type(1);
    return create_instance<BarrelShifter, second_param_condition<is_unsigned>>(data, distance);
}

} // namespace arithmetic
