// A model library as the loader sees one: registers itself and two models.
#include <blockdossier/ModelRegistry.h>
#include <blockdossier/Pipeline.h>

namespace {

// Output 0 = input 0 + 1, one register stage.
class Increment : public SimplePipelinedModel {
    void compute(PortValues const& in, PortValues const& out) override { *out[0] = in[0]->toDouble() + 1; }
    int configure(ParamMap const&, PortValues const&, ModelPortSetup const&) override { return 1; }
};

// Output 0 = input 0, combinational.
class Identity : public Model {
    PortValues const& outputs(PortValues const& in, PortValues const& out) override
    {
        *out[0] = *in[0];
        return out;
    }
};

template <class M>
class Factory : public ModelFactory {
    Model* create(ParamMap&, BlockDossier*) override { return new M; }
};

// The factories are objects of the library and live as long as it does.
Factory<Increment> increment;
Factory<Identity> identity;

} // namespace

void initialise_library()
{
    register_library("BlockDossierTestModels");
    register_model_factory("BlockDossierTestModels", "Increment", &increment);
    register_model_factory("BlockDossierTestModels", "Identity", &identity);
}
