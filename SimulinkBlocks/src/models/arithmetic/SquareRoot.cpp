// Integer square root of an unsigned integer input, with an optional
// remainder output, enable, asynchronous clear and register stages.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"
#include "sysc_utils.h"

namespace arithmetic {

namespace {

// In: the radicand (input 0); Out: the root (output 0); Extra: extra port 0,
// whose kind the factory checks and whose value nothing reads.
template <class In, class Out, class Extra>
class SquareRoot : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const&, ModelPortSetup const&) override
    {
        InputIndices indices(1);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        use_remain = parameters.get_bool("use_remain");
        parameters.get_int("bwl"); // read by the block; the simulation does not use it
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), use_remain ? 2 : 1);
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        In const& d = port_value<In>(inputs, 0);
        Out& root = port_value<Out>(outputs, 0);
        root = integer_sqrt(d);
        // The remainder of the root as output 0 holds it, after its own format.
        if (use_remain)
            port_value<Out>(outputs, 1) = exact(d) - exact(root) * exact(root);
    }

private:
    bool use_remain = false;
};

} // namespace

Model* SquareRootFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const extra = dossier->get_extra_port_type(0);
    EPortType const out = dossier->get_output_port_type(0);
    EPortType const in = dossier->get_input_port_type(0);
    return create_instance<SquareRoot, all_types_condition<all_unsigned>>(in, out, extra);
}

} // namespace arithmetic
