// Registration of the lab model library.
#include "NorLabFactories.h"

#include <blockdossier/ModelRegistry.h>

namespace {

// The factories are objects of the library and live as long as it does.
BusProbeFactory busProbe;
HardwareInTheLoopFactory hardwareInTheLoop;
VCDSinkFactory vcdSink;

} // namespace

void initialise_library()
{
    register_library("NorvaneNorLab");
    register_model_factory("NorvaneNorLab", "BusProbe", &busProbe);
    register_model_factory("NorvaneNorLab", "HardwareInTheLoop", &hardwareInTheLoop);
    register_model_factory("NorvaneNorLab", "VCDSink", &vcdSink);
}
