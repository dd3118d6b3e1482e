// Entry point of the arithmetic model library: registers the library and its
// model factories with the framework's registry when the framework loads it.
#include <blockdossier/ModelRegistry.h>

#include "ArithmeticFactories.h"

namespace {

using namespace arithmetic;

char const* const library_name = "NorvaneArithmetic";

// Factories are objects of the library and live as long as it stays loaded
// (it is never unloaded); a reload registers the same objects again.
template <class Factory>
ModelFactory* factory()
{
    static Factory instance;
    return &instance;
}

struct Registration {
    char const* model;
    ModelFactory* (*factory)();
};

// The order of registration is part of the library's contract: each new
// family takes its place in this list.
Registration const registrations[] = {
    {"BarrelShifter", factory<BarrelShifterFactory>},
    {"BitSumProducts", factory<BitSumProductsFactory>},
    {"Comparator", factory<ComparatorFactory>},
    {"Counter", factory<CounterFactory>},
    {"Differentiator", factory<DifferentiatorFactory>},
    {"Divider", factory<DividerFactory>},
    {"Gain", factory<GainFactory>},
    {"IncrementDecrement", factory<IncrementDecrementFactory>},
    {"Integrator", factory<IntegratorFactory>},
    {"Magnitude", factory<MagnitudeFactory>},
    {"Multiplier", factory<MultiplierFactory>},
    {"MultiplyAccumulate", factory<MultiplyAccumulateFactory>},
    {"MultiplyAdd", factory<MultiplyAddFactory>},
    {"MultiplyAddOpalonIII", factory<MultiplyAddOpalonIIIFactory>},
    {"VariablePrecisionFENBlock", factory<VariablePrecisionFENBlockFactory>},
    {"ParallelAdder", factory<ParallelAdderFactory>},
    {"PipelinedAdder", factory<PipelinedAdderFactory>},
    {"Product", factory<ProductFactory>},
    {"SOPTAP", factory<SOPTAPFactory>},
    {"SquareRoot", factory<SquareRootFactory>},
    {"SumOfProducts", factory<SumOfProductsFactory>},
};

} // namespace

// The registry reports refused registrations itself; the library carries on.
void initialise_library()
{
    register_library(library_name);
    for (Registration const& r : registrations)
        register_model_factory(library_name, r.model, r.factory());
}
