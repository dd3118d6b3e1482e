// Sum of n products of unsigned data inputs and constant coefficients from
// the dialog (held in extra ports 0 to n-1, whose formats quantise them): with
// one-bit inputs, the sum of the coefficients whose bit is 1. The sum shows
// in the same step or, with registered inputs, one step later, with enable
// and synchronous clear. T: the type of the coefficients and of the output,
// whose format every partial sum takes.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <type_traits>
#include <vector>

namespace arithmetic {

namespace {

template <class T, class Output>
class BitSumProducts : public SimplePipelinedModel {
    static_assert(std::is_same_v<T, Output>, "the coefficients and the output have one type");

protected:
    int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const&) override
    {
        std::vector<double> const values = parameters.get_double_vector("coefficients");
        int const n = parameters.get_int("number_of_coefficients");
        require_values(parameters, "coefficients", values.size(), n);
        require_extras(extras, n);
        data_ports.clear();
        coefficients.clear();
        // Set once: every step uses the coefficients as their formats hold them.
        for (int i = 0; i < n; ++i) {
            data_ports.push_back(i);
            coefficients.push_back(&port_value<T>(extras, i));
            *coefficients.back() = values[i];
        }
        InputIndices indices(static_cast<int>(data_ports.size()));
        take_enable_and_clear(parameters, indices, "use_sclr", enable_index, sync_clear_index);
        int const stages = parameters.get_bool("register_inputs") ? 1 : 0;
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        T& sum = port_value<T>(outputs, 0);
        sum = 0;
        for (std::size_t i = 0; i < data_ports.size(); ++i)
            add_to(sum, product(port_value<sc_ufix>(inputs, data_ports[i]), *coefficients[i]));
    }

private:
    std::vector<int> data_ports;
    std::vector<T*> coefficients; // in extra ports 0 to n-1; the framework owns them
};

} // namespace

Model* BitSumProductsFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const output = dossier->get_output_port_type(0);
    EPortType const coefficient = dossier->get_extra_port_type(0);
    return create_instance<BitSumProducts, all_types_condition<same_two_types>>(coefficient, output);
}

} // namespace arithmetic
