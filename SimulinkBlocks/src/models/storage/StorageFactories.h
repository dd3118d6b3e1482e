// The factories of the storage model library, one per registered model. Each
// picks the instantiation of its model from the block's port kinds and reads
// no parameter; the caller owns the new model.
#pragma once

#include <blockdossier/BlockDossier.h>
#include <blockdossier/Model.h>

namespace storage {

#define STORAGE_FACTORY(Name)                                                                                          \
    class Name : public ModelFactory {                                                                                 \
    public:                                                                                                            \
        Model* create(ParamMap& parameters, BlockDossier* dossier) override;                                           \
    };

STORAGE_FACTORY(DelayFactory)
STORAGE_FACTORY(DownSamplingFactory)
STORAGE_FACTORY(DualClockFIFOFactory)
STORAGE_FACTORY(FIFOFactory)
STORAGE_FACTORY(LUTFactory)
STORAGE_FACTORY(MemDelayFactory)
STORAGE_FACTORY(ParallelToSerialFactory)
STORAGE_FACTORY(RAMFactory)
STORAGE_FACTORY(SerialToParallelFactory)
STORAGE_FACTORY(ShiftTapsFactory)
STORAGE_FACTORY(UpSamplingFactory)

#undef STORAGE_FACTORY

} // namespace storage
