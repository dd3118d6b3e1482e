// A register that starts at a clear value and moves one step up or down on
// the enabled cycles a phase pattern selects, with an optional enable and an
// optional synchronous clear back to the clear value. The count, the clear
// value and the step live in extra ports 0 to 2.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/ClockPhasePattern.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <memory>
#include <string>

namespace arithmetic {

namespace {

template <class T>
class IncrementDecrement : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        require_extras(extras, 3);
        count = &port_value<T>(extras, 0);
        clear_value = &port_value<T>(extras, 1);
        step = &port_value<T>(extras, 2);
        *count = parameters.get_double("clr_value");
        *clear_value = parameters.get_double("clr_value");
        InputIndices indices(0);
        take_enable_and_clear(parameters, indices, "use_sclr", enable_input, clear_input);
        count_up = parameters.get_string("direction") == "Increment";
        phases = std::make_unique<ClockPhasePattern>(parameters.get_string("phase_selection"));
        require_ports(parameters, indices.count(), 1);

        if constexpr (is_fixed<T>)
            set_unit_in_last_place(*step);
        else
            *step = 1.0;
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        port_value<T>(outputs, 0) = *count;
        return outputs;
    }

    // A new or cleared selector stands idle: the first enabled step after
    // start or a clear only moves it, unless every step is selected.
    void update(PortValues const& inputs) override
    {
        bool const enable = enabled(inputs, enable_input);
        if (asserted(inputs, clear_input)) {
            *count = *clear_value;
            phases->step(enable, true);
            return;
        }
        if (phases->active() && enable)
            *count = count_up ? value_of(*count) + value_of(*step) : value_of(*count) - value_of(*step);
        phases->step(enable, false);
    }

private:
    // Registers in the extra port values; the framework owns them.
    T* count = nullptr;
    T* clear_value = nullptr;
    T* step = nullptr;
    bool count_up = false;
    int enable_input = -1;
    int clear_input = -1;
    std::unique_ptr<ClockPhasePattern> phases;
};

} // namespace

Model* IncrementDecrementFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<IncrementDecrement>(dossier->get_output_port_type(0));
}

} // namespace arithmetic
