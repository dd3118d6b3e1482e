// Sum of n products x_i * c_i of the data inputs and constant coefficients
// from the dialog, with low-order bits dropped from the sum unless the block
// is at full resolution, behind a register pipeline with enable and
// asynchronous clear. A: the inputs' type; B: the coefficients' (extra ports
// 1 to n, whose formats quantise them); C: the accumulator's (extra port 0,
// whose format every partial sum takes); D: the output's.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <cmath>
#include <vector>

namespace arithmetic {

namespace {

template <class A, class B, class C, class D>
class SumOfProducts : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const&) override
    {
        std::vector<double> const values = parameters.get_double_vector("coefficients");
        int const n = parameters.get_int("number_of_coefficients");
        require_values(parameters, "coefficients", values.size(), n);
        require_extras(extras, 1 + (n > 0 ? n : 0));
        accumulator = &port_value<C>(extras, 0);
        data_ports.clear();
        coefficients.clear();
        // Set once: every step uses the coefficients as their formats hold them.
        for (int i = 0; i < n; ++i) {
            data_ports.push_back(i);
            coefficients.push_back(&port_value<B>(extras, i + 1));
            *coefficients.back() = values[i];
        }
        InputIndices indices(static_cast<int>(data_ports.size()));
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        truncate_lsb = parameters.get_bool("full_resolution") ? 0 : parameters.get_int("TruncateLsb");
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        *accumulator = 0;
        for (std::size_t i = 0; i < data_ports.size(); ++i)
            add_to(*accumulator, product(port_value<A>(inputs, data_ports[i]), *coefficients[i]));
        write_output(port_value<D>(outputs, 0));
    }

private:
    // The sum with truncate_lsb low-order bits dropped (a negative count
    // scales it up). Into a fixed-point output the exact sum is shifted and
    // the output's format quantises it; a double accumulator reaches a
    // fixed-point output through the default fixed-point format, so its
    // fraction is lost.
    void write_output(D& output) const
    {
        if constexpr (!is_fixed<D>) {
            output = std::ldexp(to_double(value_of(*accumulator)), -truncate_lsb);
        } else if constexpr (is_fixed<C>) {
            output = exact(*accumulator) >> truncate_lsb;
        } else {
            output = default_format(*accumulator) >> truncate_lsb;
        }
    }

    std::vector<int> data_ports;
    std::vector<B*> coefficients; // in extra ports 1 to n; the framework owns them
    C* accumulator = nullptr; // in extra port 0
    int truncate_lsb = 0;
};

} // namespace

Model* SumOfProductsFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const d = dossier->get_output_port_type(0);
    EPortType const c = dossier->get_extra_port_type(0);
    EPortType const b = dossier->get_extra_port_type(1);
    EPortType const a = dossier->get_input_port_type(0);
    return create_instance<SumOfProducts, all_types_condition<same_four_types>>(a, b, c, d);
}

} // namespace arithmetic
