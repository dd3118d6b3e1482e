// The entry the block model framework calls when it loads the library: the
// library and its models, in a fixed order.
#include <blockdossier/ModelRegistry.h>

#include "StorageFactories.h"

using namespace storage;

namespace {

char const library[] = "NorvaneStorage";

// The registry keeps the factories for the life of the process; a
// registration it refuses prints its own message and the next one goes on.
template <class F>
void add(char const* model)
{
    static F factory;
    register_model_factory(library, model, &factory);
}

} // namespace

extern "C" void initialise_library()
{
    register_library(library);
    add<DelayFactory>("Delay");
    add<DownSamplingFactory>("DownSampling");
    add<DualClockFIFOFactory>("DualClockFIFO");
    add<FIFOFactory>("FIFO");
    add<LUTFactory>("LUT");
    add<MemDelayFactory>("MemDelay");
    add<ParallelToSerialFactory>("ParallelToSerial");
    add<RAMFactory>("RAM");
    add<SerialToParallelFactory>("SerialToParallel");
    add<ShiftTapsFactory>("ShiftTaps");
    add<UpSamplingFactory>("UpSampling");
}
