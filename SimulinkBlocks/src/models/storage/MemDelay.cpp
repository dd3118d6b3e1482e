// MemDelay: a delay kept in the framework's output pipeline. Its clear input
// is the pipeline's asynchronous clear, so it zeroes the outputs of the very
// step in which it is high.
#include <blockdossier/Pipeline.h>
#include <parammap/ParamMap.h>

#include "StorageFactories.h"
#include "StorageSupport.h"
#include "TypeSelection.h"

namespace storage {
namespace {

template <class T>
class MemDelay : public SimplePipelinedModel {
protected:
    void compute(PortValues const& inputs, PortValues const& outputs) override
    {
        number<T>(outputs, 0) = number<T>(inputs, 0);
    }

    int configure(ParamMap const& parameters, PortValues const&, ModelPortSetup const&) override
    {
        bool const enable_used = parameters.get_bool("use_ena");
        if (enable_used)
            enable_index = 1;
        if (parameters.get_bool("use_sclr"))
            async_clear_index = enable_used ? 2 : 1;
        // A negative latency is refused by the pipeline base.
        return parameters.get_int("pipeline");
    }
};

} // namespace

Model* MemDelayFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch_floating(construct_one_param_model<MemDelay>(), dossier->get_output_port_type(0));
}

} // namespace storage
