// Multiply-accumulate: every clock the product of the two operands is added
// to, or subtracted from, the accumulator register, which is the output; a
// load restarts the accumulation from the product. The product and the load
// and add/subtract controls pass zero to two register stages together before
// the accumulator. A, B: the operands' types; C: the type of the product
// register, the accumulator and the output (extra port 0 gives the format).
#include <blockdossier/BlockDossier.h>

#include "ArithmeticFactories.h"
#include "DelayLine.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include <map>
#include <memory>
#include <string>

namespace arithmetic {

namespace {

// Where the stages sit changes no value, only how many there are.
int register_stages(std::string const& option)
{
    static std::map<std::string, int> const stages = {
        {"None", 0}, {"Data Inputs", 1}, {"Multiplier Output", 1}, {"Data Inputs and Multiplier", 2}};
    auto const s = stages.find(option);
    return s == stages.end() ? 0 : s->second;
}

template <class A, class B, class C>
class MultiplyAccumulate : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        bool const use_addsub = parameters.get_bool("use_addsub");
        bool const use_ena = parameters.get_bool("use_ena");
        bool const use_aclr = parameters.get_bool("use_aclr");
        InputIndices indices(3);
        addsub_port = indices.take(use_addsub);
        enable_port = indices.take(use_ena);
        clear_port = indices.take(use_aclr);
        // Read also with the add/subtract input, which then decides.
        add_direction = parameters.get_string("direction") == "Add";
        int const stages = register_stages(parameters.get_string("pipeline_register"));
        require_extras(extras, 1);
        require_ports(parameters, indices.count(), 1);

        C& zero = port_value<C>(extras, 0);
        zero = 0;
        addsub_line = std::make_unique<DelayLine<bool>>(stages, false);
        load_line = std::make_unique<DelayLine<bool>>(stages, false);
        product_line = std::make_unique<DelayLine<C>>(stages, zero);
        accumulator_line = std::make_unique<DelayLine<C>>(1, zero);
    }

    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        port_value<C>(outputs, 0) = accumulator_line->output(asserted(inputs, clear_port));
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const enable = enabled(inputs, enable_port);
        bool const clear = asserted(inputs, clear_port);
        bool add = add_direction;
        if (addsub_port != -1) {
            addsub_line->set_input(asserted(inputs, addsub_port));
            add = addsub_line->output(false);
        }
        load_line->set_input(asserted(inputs, load_port));
        bool const load = load_line->output(false);
        product_line->set_input(product(port_value<A>(inputs, 0), port_value<B>(inputs, 1)));

        // The product and the controls have passed the same stages; a load
        // starts from 0 instead of the accumulator.
        C sum(load ? accumulator_line->reset_value() : accumulator_line->output(false));
        add_to(sum, product_line->output(false), add);
        accumulator_line->set_input(sum);
        for (DelayLine<bool>* control : {addsub_line.get(), load_line.get()})
            control->advance(enable, clear);
        for (DelayLine<C>* stage : {product_line.get(), accumulator_line.get()})
            stage->advance(enable, clear);
    }

private:
    static constexpr int load_port = 2;
    int addsub_port = -1;
    int enable_port = -1;
    int clear_port = -1;
    bool add_direction = true;
    std::unique_ptr<DelayLine<bool>> addsub_line;
    std::unique_ptr<DelayLine<bool>> load_line;
    std::unique_ptr<DelayLine<C>> product_line;
    std::unique_ptr<DelayLine<C>> accumulator_line;
};

} // namespace

Model* MultiplyAccumulateFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const c = dossier->get_output_port_type(0);
    EPortType const b = dossier->get_input_port_type(1);
    EPortType const a = dossier->get_input_port_type(0);
    return create_instance<MultiplyAccumulate, all_types_condition<same_three_types>>(a, b, c);
}

} // namespace arithmetic
