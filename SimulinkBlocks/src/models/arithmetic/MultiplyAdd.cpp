// Sum of N products a_i * b_i, with the products of multipliers 1 and 3
// optionally subtracted, the second operands optionally constants from the
// dialog (in extra port 0's format), behind zero to three register stages
// with enable and asynchronous clear. A: the type of every operand; B: the
// output's. A fixed-point output takes every partial sum in its own format,
// so it saturates or wraps after each product.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace arithmetic {

namespace {

// Where the registers sit changes no value, only how many there are; a text
// outside the table has none.
int register_latency(std::string const& option)
{
    static std::map<std::string, int> const latencies = {
        {"No Register", 0},           {"Inputs Only", 1},
        {"Multiplier Only", 1},       {"Adder Only", 1},
        {"Inputs and Multiplier", 2}, {"Inputs and Adder", 2},
        {"Multiplier and Adder", 2},  {"Inputs Multiplier and Adder", 3}};
    auto const l = latencies.find(option);
    return l == latencies.end() ? 0 : l->second;
}

template <class A, class B>
class MultiplyAdd : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const& extras, ModelPortSetup const&) override
    {
        int const n = leading_integer(parameters.get_string("multipliers"));
        require_at_least(parameters, "multipliers", n, 0);
        use_constants = parameters.get_bool("use_constants");
        InputIndices indices(0);
        first_operand_ports.clear();
        second_operand_ports.clear();
        for (int i = 0; i < n; ++i) {
            first_operand_ports.push_back(indices.take(true));
            if (!use_constants)
                second_operand_ports.push_back(indices.take(true));
        }
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);

        add_flags.assign(static_cast<std::size_t>(n), true);
        if (use_constants)
            read_constants(parameters, extras, n);
        else
            read_direction(parameters, n);
        int const stages = register_latency(parameters.get_string("pipeline_register"));
        require_ports(parameters, indices.count(), 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        B& sum = port_value<B>(outputs, 0);
        sum = 0;
        for (std::size_t i = 0; i < first_operand_ports.size(); ++i) {
            A const& a = port_value<A>(inputs, first_operand_ports[i]);
            A const& b = use_constants ? constant_operands[i] : port_value<A>(inputs, second_operand_ports[i]);
            add_to(sum, product(a, b), add_flags[i]);
        }
    }

private:
    // "Sub Add" and "Sub Sub" subtract product 1, "Add Sub" and "Sub Sub"
    // product 3 (of a block that has one).
    void read_direction(ParamMap const& parameters, int n)
    {
        std::string const direction = parameters.get_string("direction");
        if (direction == "Sub Add" || direction == "Sub Sub") {
            if (n < 2)
                throw bad_param_value(parameters, "direction", "is '" + direction + "'",
                                      "it subtracts product 1, which needs 2 multipliers or more, and the block has " +
                                          std::to_string(n));
            add_flags[1] = false;
        }
        if (n >= 4 && (direction == "Add Sub" || direction == "Sub Sub"))
            add_flags[3] = false;
    }

    // The constants in extra port 0's format; every product is added.
    void read_constants(ParamMap const& parameters, PortValues const& extras, int n)
    {
        require_extras(extras, 1);
        A& format = port_value<A>(extras, 0);
        format = 0;
        std::vector<double> const values = parameters.get_double_vector("constants");
        require_values(parameters, "constants", values.size(), n);
        // Copies keep the format; a vector assigned in place would keep an earlier start's.
        constant_operands = std::vector<A>(static_cast<std::size_t>(n), format);
        for (int i = 0; i < n; ++i)
            constant_operands[i] = values[i];
    }

    std::vector<bool> add_flags;
    bool use_constants = false;
    std::vector<A> constant_operands;
    std::vector<int> first_operand_ports;
    std::vector<int> second_operand_ports;
};

} // namespace

Model* MultiplyAddFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const b = dossier->get_output_port_type(0);
    EPortType const a = dossier->get_input_port_type(0);
    return create_instance<MultiplyAdd>(a, b);
}

} // namespace arithmetic
