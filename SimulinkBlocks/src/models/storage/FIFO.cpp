// FIFO: the single-clock FIFO block, one clock per step, over a FifoBuffer.
// Outputs: q, full, empty and the usage count; inputs: data, read request,
// write request and an optional synchronous clear.
#include <parammap/ParamMap.h>

#include "FifoBuffer.h"
#include "StorageFactories.h"
#include "StorageSupport.h"
#include "TypeSelection.h"

#include <memory>

namespace storage {
namespace {

template <class T, class Count>
class FIFO : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const& extras) override
    {
        int const numwords = parameters.get_int("numwords");
        require_at_least(parameters, "numwords", numwords, 1);
        bool const showahead_mode = parameters.get_bool("showahead_mode");
        bool const use_les_only = parameters.get_bool("use_les_only");
        use_sclr = parameters.get_bool("use_sclr");
        if (use_sclr)
            sclr_index = 3;
        // Extra port 0 is the q register; its format is that of the stored words.
        q = &number<T>(extras, 0);
        *q = 0;
        buffer = std::make_unique<FifoBuffer<T>>(numwords, q, showahead_mode, use_les_only);
    }

    PortValues const& outputs(PortValues const&, PortValues const& outputs) override
    {
        number<T>(outputs, 0) = *q;
        number<sc_ufix>(outputs, 1) = buffer->is_full() ? 1 : 0;
        number<sc_ufix>(outputs, 2) = buffer->is_empty() ? 1 : 0;
        number<Count>(outputs, 3) = static_cast<double>(buffer->used());
        return outputs;
    }

    void update(PortValues const& inputs) override
    {
        bool const clear = use_sclr && asserted(inputs, sclr_index);
        buffer->clock(number<T>(inputs, 0), asserted(inputs, 1), asserted(inputs, 2), clear);
    }

private:
    bool use_sclr = false;
    int sclr_index = -1;
    T* q = nullptr; // in extra port 0, owned by the framework
    std::unique_ptr<FifoBuffer<T>> buffer;
};

} // namespace

Model* FIFOFactory::create(ParamMap&, BlockDossier* dossier)
{
    EPortType const count = dossier->get_output_port_type(3);
    EPortType const data = dossier->get_input_port_type(0);
    return recursive_descent_floating(second_param_condition<is_unsigned, construct_two_param_model<FIFO>>(), data,
                                      count);
}

} // namespace storage
