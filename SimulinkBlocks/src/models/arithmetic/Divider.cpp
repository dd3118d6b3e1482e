// Fixed-point divider: the quotient Q = A / B truncated toward zero at Q's
// least significant bit and wrapped into Q's range, and the remainder
// R = A - B * Q, which carries the sign of the dividend. Division by zero
// gives 0 and 0. Optionally pipelined, with enable and asynchronous clear.
#include <blockdossier/BlockDossier.h>
#include <blockdossier/Pipeline.h>

#include "ArithmeticFactories.h"
#include "ModelSupport.h"
#include "TypeDispatch.h"

#include "mex.h"

#include <string>

namespace arithmetic {

namespace {

template <class In, class Out>
class Divider : public SimplePipelinedModel {
protected:
    int configure(ParamMap const& parameters, PortValues const&, ModelPortSetup const&) override
    {
        InputIndices indices(2);
        take_enable_and_clear(parameters, indices, "use_aclr", enable_index, async_clear_index);
        int const stages = parameters.get_int("pipeline");
        require_ports(parameters, indices.count(), 2);
        block_name = parameters.block_name();
        return stages;
    }

    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        In const& a = port_value<In>(inputs, 0);
        In const& b = port_value<In>(inputs, 1);
        Out& q = port_value<Out>(outputs, 0);
        In& r = port_value<In>(outputs, 1);
        if (b == 0) {
            q = 0;
            r = 0;
            return;
        }
        // SystemC forms the quotient to 64 bits; truncating toward zero and
        // wrapping here makes Q's own modes irrelevant.
        Out t(q.wl(), q.iwl(), sc_dt::SC_TRN_ZERO, sc_dt::SC_WRAP);
        t = exact(a) / exact(b);
        q = t;
        r = exact(a) - exact(b) * exact(t);
        // Fails only when Q or R is too narrow for the true results, which a
        // user's data can reach: the outputs keep what was computed and the
        // run goes on, with a warning the first time.
        if (!warned && !(exact(a) == exact(b) * exact(q) + exact(r) || (b == -1 && exact(a) == exact(q)))) {
            warned = true;
            std::string const warning = block_name +
                                        ": failed check A == B * Q + R || B == -1 && A == Q (the quotient or "
                                        "remainder format is too narrow for the result)";
            mexWarnMsgTxt(warning.c_str());
        }
    }

private:
    std::string block_name;
    bool warned = false;
};

} // namespace

Model* DividerFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const in = dossier->get_input_port_type(0);
    EPortType const out = dossier->get_output_port_type(0);
    return create_fixed_instance<Divider>(in, out);
}

} // namespace arithmetic
