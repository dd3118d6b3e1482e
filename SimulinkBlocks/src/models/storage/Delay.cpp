// Delay: the data input delayed by "pipeline" taken values, with optional
// enable and synchronous clear, a reset value, and a clock-phase pattern that
// lets the line take a value only on selected phases.
#include <blockdossier/ClockPhasePattern.h>
#include <parammap/ParamMap.h>

#include "StageLine.h"
#include "StorageFactories.h"
#include "TypeSelection.h"

#include <memory>

namespace storage {
namespace {

template <class T>
class Delay : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        enable_used = parameters.get_bool("use_ena");
        if (enable_used)
            enable_index = 1;
        clear_used = parameters.get_bool("use_sclr");
        if (clear_used)
            clear_index = enable_used ? 2 : 1;
        // Extra port 0 holds the reset value and fixes the format of every stage.
        reset_value = &number<T>(extras, 0);
        if (parameters.get_bool("use_init"))
            *reset_value = parameters.get_double("reset_value");
        else
            *reset_value = 0;
        phase = std::make_unique<ClockPhasePattern>(parameters.get_string("ClockPhase"));
        int const depth = parameters.get_int("pipeline");
        require_at_least(parameters, "pipeline", depth, 1);
        stages = std::make_unique<StageLine<T>>(depth, *reset_value);
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        number<T>(outputs, 0) = stages->oldest();
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = !enable_used || asserted(inputs, enable_index);
        bool const clear = clear_used && asserted(inputs, clear_index);
        bool const take = enable && phase->active();
        stages->clock(number<T>(inputs, 0), take, clear);
        phase->step(enable, clear);
    }

private:
    int enable_index = -1;
    int clear_index = -1;
    bool enable_used = false;
    bool clear_used = false;
    T* reset_value = nullptr; // in extra port 0, owned by the framework
    std::unique_ptr<ClockPhasePattern> phase;
    std::unique_ptr<StageLine<T>> stages;
};

} // namespace

Model* DelayFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch_floating(construct_one_param_model<Delay>(), dossier->get_output_port_type(0));
}

} // namespace storage
