// Two-operand adder-subtractor with optional carry input, add/subtract
// control input, overflow output, enable, asynchronous clear and register
// stages. The carry weighs one unit in the last place of extra port 0.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

namespace arithmetic {

namespace {

template <class T>
class PipelinedAdder : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const&) override
    {
        InputIndices indices(2);
        use_cin = parameters.get_bool("use_cin");
        carry_in_input = indices.take(use_cin);
        use_addsub = parameters.get_bool("use_addsub");
        direction_input = indices.take(use_addsub);
        if (parameters.get_int("pipeline") > 0) {
            take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        }
        use_ovl = parameters.get_bool("use_ovl");
        overflow_output = use_ovl ? 0 : -1;
        result_output = use_ovl ? 1 : 0;

        // The carry weight is the block's only extra port.
        require_ports("extra", extras.size(), 1, true);
        carry_weight = &port_value<T>(extras, 0);
        if constexpr (is_fixed<T>)
            set_unit_in_last_place(*carry_weight);
        else
            *carry_weight = 0.0;

        subtract = parameters.get_string("AddSubDirection") == "SUB";
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), use_ovl ? 2 : 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        bool const subtracting = use_addsub ? !asserted(inputs, direction_input) : subtract;
        T const& a = port_value<T>(inputs, 0);
        T const& b = port_value<T>(inputs, 1);
        T& result = port_value<T>(outputs, result_output);
        // A subtractor's carry is that of a + not b + carry: 1 gives a - b.
        auto value = subtracting ? value_of(a) - value_of(b) : value_of(a) + value_of(b);
        if (use_cin) {
            auto const weight = value_of(*carry_weight);
            auto const carry = asserted(inputs, carry_in_input) ? weight : decltype(value)(0);
            value = subtracting ? value - weight + carry : value + carry;
        }
        result = value;
        bool overflow = false;
        // Unsigned, a subtraction's flag is the inverted borrow.
        if constexpr (is_fixed<T>)
            overflow = result.overflow_flag() != (subtracting && std::is_same_v<T, sc_ufix>);
        if (use_ovl)
            port_value<sc_ufix>(outputs, overflow_output) = overflow ? 1 : 0;
    }

private:
    int carry_in_input = -1;
    int direction_input = -1;
    int overflow_output = -1;
    int result_output = 0;
    T* carry_weight = nullptr; // in extra port 0; the framework owns it
    bool subtract = false;
    bool use_cin = false;
    bool use_ovl = false;
    bool use_addsub = false;
};

} // namespace

Model* PipelinedAdderFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<PipelinedAdder>(dossier->get_input_port_type(0));
}

} // namespace arithmetic
