// Registration of the entity-based model library.
#include "EntityBasedLibrary.h"

#include <blockdossier/ModelRegistry.h>

namespace {

// The factories are objects of the library and live as long as it does.
ExternalDLLSimulationFactory externalDll;
CannotSimulateFactory cannotSimulate;

} // namespace

void initialise_library()
{
    register_library("NorvaneEntityBased");
    register_model_factory("NorvaneEntityBased", "ExternalDLLSimulation", &externalDll);
    register_model_factory("NorvaneEntityBased", "CannotSimulate", &cannotSimulate);
}
