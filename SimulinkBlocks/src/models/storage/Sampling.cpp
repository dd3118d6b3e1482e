// DownSampling and UpSampling pass their input once every "rate" steps: the
// down-sampler holds the passed value in between, the up-sampler outputs 0.
// The step counter restarts in the outputs call that passes a value, so
// outputs must run exactly once per step, before update.
#include <parammap/ParamMap.h>

#include "StorageFactories.h"
#include "StorageSupport.h"
#include "TypeSelection.h"

namespace storage {
namespace {

class RateChanger : public Model {
public:
    void start(ParamMap const& parameters, PortValues&, ModelPortSetup const&, PortValues const&) override
    {
        counter = 0;
        rate = parameters.get_int("rate");
    }

    void update(PortValues const&) override { ++counter; }

protected:
    // Whether this step passes its input; restarts the count when it does.
    bool pass()
    {
        if (counter != rate)
            return false;
        counter = 0;
        return true;
    }

private:
    int counter = 0;
    int rate = 0;
};

template <class T>
class DownSampling : public RateChanger {
public:
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        if (pass())
            number<T>(outputs, 0) = number<T>(inputs, 0);
        return outputs;
    }
};

template <class T>
class UpSampling : public RateChanger {
public:
    PortValues const& outputs(PortValues const& inputs, PortValues const& outputs) override
    {
        if (pass())
            number<T>(outputs, 0) = number<T>(inputs, 0);
        else
            number<T>(outputs, 0) = 0;
        return outputs;
    }
};

} // namespace

Model* DownSamplingFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch_floating(construct_one_param_model<DownSampling>(), dossier->get_input_port_type(0));
}

Model* UpSamplingFactory::create(ParamMap&, BlockDossier* dossier)
{
    return type_switch_floating(construct_one_param_model<UpSampling>(), dossier->get_input_port_type(0));
}

} // namespace storage
