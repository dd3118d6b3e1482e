// Multiplies its input by a constant from the dialog, held in extra port 0's
// format, behind a phase-selected pipeline with enable and asynchronous clear.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include "mex.h"

#include <string>

namespace arithmetic {

namespace {

template <class T>
class Gain : public PhaseSelectedModel {
protected:
    int configure(ParamMap const& parameters, std::string& phase_pattern, PortValues const& extras) override
    {
        require_extras(extras, 1);
        gain_value = &port_value<T>(extras, 0);
        double const gain = parameters.get_double("vgain");
        *gain_value = gain;
        // Judged on the dialog value: one that only quantises to 0 is no zero gain.
        if (gain == 0.0) {
            std::string const warning = "Gain " + parameters.block_name() +
                                        " has Gain Value zero. This will be optimized away " +
                                        "in synthesis, with fanouts driven by GND instead.";
            mexWarnMsgTxt(warning.c_str());
        }
        InputIndices indices(1);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        phase_pattern = parameters.get_string("MaskValue");
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        port_value<T>(outputs, 0) = value_of(port_value<T>(inputs, 0)) * value_of(*gain_value);
    }

private:
    T* gain_value = nullptr; // in extra port 0; the framework owns it
};

} // namespace

Model* GainFactory::create(ParamMap&, BlockDossier* dossier)
{
    return create_instance<Gain>(dossier->get_output_port_type(0));
}

} // namespace arithmetic
