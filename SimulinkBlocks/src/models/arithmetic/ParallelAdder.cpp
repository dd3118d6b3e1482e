// Adds or subtracts N inputs, each with its own sign from the dialog, behind
// as many register stages as a balanced adder tree of N inputs has levels.
// A fixed-point output quantises and overflows after every input.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <cmath>
#include <string>
#include <vector>

namespace arithmetic {

namespace {

template <class A, class B>
class ParallelAdder : public PhaseSelectedModel {
protected:
    int configure(ParamMap const& parameters, std::string& phase_pattern, PortValues const&) override
    {
        bool const registered = parameters.get_bool("use_pipeline");
        int const n = parameters.get_int("number_of_inputs");
        require_at_least(parameters, "number_of_inputs", n, 1);
        // '+' adds; any other character, and every input past the text, as given.
        std::string const direction = parameters.get_string("direction");
        signs.clear();
        for (int k = 0; k < n; ++k)
            signs.push_back(static_cast<std::size_t>(k) >= direction.size() || direction[k] == '+');
        InputIndices indices(n);
        if (registered) {
            take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        }
        phase_pattern = parameters.get_string("phase_selection");
        require_ports(parameters, indices.count(), 1);
        return registered ? static_cast<int>(std::ceil(std::log(n) / std::log(2.0))) : 0;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        B& sum = port_value<B>(outputs, 0);
        sum = 0;
        for (std::size_t k = 0; k < signs.size(); ++k) {
            auto const x = value_of(port_value<A>(inputs, static_cast<int>(k)));
            sum = signs[k] ? value_of(sum) + x : value_of(sum) - x;
        }
    }

private:
    std::vector<bool> signs; // true: the input is added
};

} // namespace

Model* ParallelAdderFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const out = dossier->get_output_port_type(0);
    EPortType const in = dossier->get_input_port_type(0);
    return create_instance<ParallelAdder, all_types_condition<same_two_types>>(in, out);
}

} // namespace arithmetic
