// Multiplies its two inputs behind a phase-selected pipeline with enable and
// asynchronous clear. A: the type of both inputs; B: that of the output.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <string>

namespace arithmetic {

namespace {

template <class A, class B>
class Product : public PhaseSelectedModel {
protected:
    int configure(ParamMap const& parameters, std::string& phase_pattern, PortValues const&) override
    {
        InputIndices indices(2);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        phase_pattern = parameters.get_string("phase_selection");
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    // Fixed-point products are exact; a double product is rounded once. A
    // fixed-point output takes a double product at its exact value, a double
    // output an exact product converted once.
    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        A const& a = port_value<A>(inputs, 0);
        A const& b = port_value<A>(inputs, 1);
        B& result = port_value<B>(outputs, 0);
        if constexpr (is_fixed<A>) {
            if constexpr (is_fixed<B>)
                result = exact(a) * exact(b);
            else
                result = (exact(a) * exact(b)).to_double();
        } else {
            result = b * a;
        }
    }
};

// Unsigned goes only with unsigned; sc_fix and double mix.
template <class A, class B>
struct double_width : std::bool_constant<std::is_same_v<A, sc_ufix> == std::is_same_v<B, sc_ufix>> {};

} // namespace

Model* ProductFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const out = dossier->get_output_port_type(0);
    EPortType const in = dossier->get_input_port_type(0);
    return create_instance<Product, all_types_condition<double_width>>(in, out);
}

} // namespace arithmetic
