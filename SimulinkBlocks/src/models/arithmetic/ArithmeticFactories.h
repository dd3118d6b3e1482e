// The factories of the arithmetic model library, one per model family. A
// factory reads no parameter: it asks the block's dossier for the kinds of
// the ports its family is typed by and creates the matching instantiation,
// or throws (TypeDispatch.h). Each is defined beside its family.
#pragma once

#include <blockdossier/Model.h>

namespace arithmetic {

#define ARITHMETIC_FACTORY(Family)                                                                                     \
    class Family##Factory : public ModelFactory {                                                                      \
    public:                                                                                                            \
        Model* create(ParamMap& parameters, BlockDossier* dossier) override;                                           \
    };

ARITHMETIC_FACTORY(BarrelShifter)
ARITHMETIC_FACTORY(BitSumProducts)
ARITHMETIC_FACTORY(Comparator)
ARITHMETIC_FACTORY(Counter)
ARITHMETIC_FACTORY(Differentiator)
ARITHMETIC_FACTORY(Divider)
ARITHMETIC_FACTORY(Gain)
ARITHMETIC_FACTORY(IncrementDecrement)
ARITHMETIC_FACTORY(Integrator)
ARITHMETIC_FACTORY(Magnitude)
ARITHMETIC_FACTORY(Multiplier)
ARITHMETIC_FACTORY(MultiplyAccumulate)
ARITHMETIC_FACTORY(MultiplyAdd)
ARITHMETIC_FACTORY(MultiplyAddOpalonIII)
ARITHMETIC_FACTORY(VariablePrecisionFENBlock)
ARITHMETIC_FACTORY(ParallelAdder)
ARITHMETIC_FACTORY(PipelinedAdder)
ARITHMETIC_FACTORY(Product)
ARITHMETIC_FACTORY(SOPTAP)
ARITHMETIC_FACTORY(SquareRoot)
ARITHMETIC_FACTORY(SumOfProducts)

#undef ARITHMETIC_FACTORY

} // namespace arithmetic
