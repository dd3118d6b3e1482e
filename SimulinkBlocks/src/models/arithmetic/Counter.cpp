// Loadable up/down counter with optional modulus, synchronous clear, set and
// load, enable and clock enable. The count, the set value, the modulus and
// the step live in the block's extra ports 0 to 3, so their formats are the
// formats of those registers.
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <string>

namespace arithmetic {

namespace {

template <class T>
class Counter : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        require_extras(extras, 4);
        count = &port_value<T>(extras, 0);
        step = &port_value<T>(extras, 3);
        // A step register of 32 bits or more has neither set nor modulus.
        bool const narrow = step->wl() < 32;

        InputIndices indices(0);
        bool const load = parameters.get_bool("use_sload");
        data_input = indices.take(load);
        load_input = indices.take(load);
        set_input = indices.take(narrow && parameters.get_bool("use_sset"));
        if (set_input != -1) {
            set_value = &port_value<T>(extras, 1);
            *set_value = parameters.get_double("svalue");
        }
        std::string const direction = parameters.get_string("direction");
        direction_input = indices.take(direction == "Use Direction Port (updown)");
        count_up = direction == "Increment";
        clock_enable_input = indices.take(parameters.get_bool("use_clk_ena"));
        take_enable_and_clear(parameters, indices, "use_sclr", enable_input, clear_input);
        modulo = narrow && parameters.get_bool("use_modulo");
        if (modulo) {
            modulus = &port_value<T>(extras, 2);
            *modulus = parameters.get_double("modulo");
        }
        require_ports(parameters, indices.count(), 1);

        *count = 0;
        set_unit_in_last_place(*step);
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        port_value<T>(outputs, 0) = *count;
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        if (!enabled(inputs, clock_enable_input))
            return;
        if (asserted(inputs, clear_input))
            *count = 0;
        else if (asserted(inputs, set_input))
            *count = *set_value;
        else if (asserted(inputs, load_input))
            *count = port_value<T>(inputs, data_input);
        else if (enabled(inputs, enable_input))
            count_once(direction_input == -1 ? count_up : asserted(inputs, direction_input));
    }

private:
    void count_once(bool up)
    {
        if (up) {
            *count = value_of(*count) + value_of(*step);
            if (modulo && *count == *modulus)
                *count = 0;
        } else {
            if (modulo && *count == 0)
                *count = *modulus;
            *count = value_of(*count) - value_of(*step);
        }
    }

    // Registers in the extra port values; the framework owns them. The set
    // value and the modulus are bound only with their features.
    T* count = nullptr;
    T* set_value = nullptr;
    T* modulus = nullptr;
    T* step = nullptr;
    bool modulo = false;
    bool count_up = false;
    int data_input = -1;
    int load_input = -1;
    int set_input = -1;
    int direction_input = -1;
    int clock_enable_input = -1;
    int enable_input = -1;
    int clear_input = -1;
};

} // namespace

Model* CounterFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_fixed_instance<Counter>(dossier->get_output_port_type(0));
}

} // namespace arithmetic
