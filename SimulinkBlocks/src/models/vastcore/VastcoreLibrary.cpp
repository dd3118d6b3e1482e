// The entry the block model framework calls when it loads the library.
#include <blockdossier/ModelRegistry.h>

#include "Vastcore.h"

namespace vastcore {

namespace {

// Both names create the cycle-accurate wrapper.
class VastcoreFactory : public ModelFactory {
public:
    Model* create(ParamMap&, BlockDossier*) override { return new Cycle_Accurate_Vastcore(); }
};

class CyclarCFactory : public VastcoreFactory {};

} // namespace

} // namespace vastcore

extern "C" void initialise_library()
{
    // The registry keeps the factories for the life of the process.
    static vastcore::VastcoreFactory vastcore_factory;
    static vastcore::CyclarCFactory cyclarc_factory;
    register_library("NorvaneVastcore");
    register_model_factory("NorvaneVastcore", "Vastcore", &vastcore_factory);
    register_model_factory("NorvaneVastcore", "CyclarC", &cyclarc_factory);
}
