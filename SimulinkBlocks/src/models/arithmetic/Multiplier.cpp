// Multiplies its two inputs, drops a chosen number of low-order bits of the
// product, and presents the result behind a register pipeline with optional
// enable and asynchronous clear. A, B: the types of inputs 0 and 1; C: the
// type of the output.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <cmath>
#include <string>

namespace arithmetic {

namespace {

// A factor of a fixed-point product: a double input is seen through the
// default fixed-point format, so its fraction is lost.
template <class T>
sc_fxval integer_view(T const& x)
{
    if constexpr (is_fixed<T>)
        return exact(x);
    else
        return default_format(x);
}

double as_double(sc_fix const& x) { return x.to_double(); }

double as_double(double x) { return x; }

template <class A, class B, class C>
class Multiplier : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const&, ModelPortSetup const&) override
    {
        InputIndices indices(2);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        if (parameters.get_bool("FullResolution") || parameters.get_string("BusType") == "Signed Fractional")
            output_lsb = 0;
        else
            output_lsb = parameters.get_int("OutputLsb");
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    // A negative output_lsb scales the product up.
    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        A const& x = port_value<A>(inputs, 0);
        B const& y = port_value<B>(inputs, 1);
        if constexpr (is_fixed<C>)
            port_value<C>(outputs, 0) = (integer_view(x) * integer_view(y)) >> output_lsb;
        else
            port_value<C>(outputs, 0) = std::ldexp(as_double(x) * as_double(y), -output_lsb);
    }

private:
    int output_lsb = 0; // low-order bits dropped from the exact product
};

} // namespace

Model* MultiplierFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const c = dossier->get_output_port_type(0);
    EPortType const b = dossier->get_input_port_type(1);
    EPortType const a = dossier->get_input_port_type(0);
    return create_instance<Multiplier, all_types_condition<same_three_types>>(a, b, c);
}

} // namespace arithmetic
