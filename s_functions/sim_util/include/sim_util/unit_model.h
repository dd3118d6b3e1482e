// The unit model that an auxiliary block drives, and what such a block
// needs of its model's control block.
//
// The control block keeps one CModelCache per model root
// (sfuncbase/modelcache.h) with the design-kit context of the model and the
// unit models it built, each under the path of the block that drives it. A
// block reaches the cache through a CacheScope, which also makes the
// cache's context current for the callback; a model without a cache (or a
// cache without a context) has no control block, which is the user's error.
//
// A block that found its model holds it through a BoundUnitModel: a
// reference on the cache, so that the model lives until this block
// terminates, whichever of the blocks of the model terminates first.
#pragma once

#include "simstruc.h"

#include <fsdk/context.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CModel;
class CModelCache;
class CPortBase;

class CacheScope {
public:
    // A FENBAException naming the block when the model has no control block.
    explicit CacheScope(SimStruct* S);
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;

    CModelCache& cache() const { return *mCache; }

private:
    CModelCache* mCache;
    fsdk::ContextMgr mCurrent;
};

class BoundUnitModel {
public:
    // The model registered under the block's path, with a reference on the
    // cache; null (and no reference) when there is none yet.
    static std::unique_ptr<BoundUnitModel> find(SimStruct* S, CModelCache& cache);
    // Gives the reference back.
    ~BoundUnitModel();
    BoundUnitModel(const BoundUnitModel&) = delete;
    BoundUnitModel& operator=(const BoundUnitModel&) = delete;

    CModel& model() const { return *mModel; }

private:
    BoundUnitModel(SimStruct* S, CModel* model);

    SimStruct* mBlock;
    CModel* mModel;
};

// The model's port unit (CPortIn, CPortOut) of the group; a FENBAException
// when it has none.
CPortBase& findPortUnit(CModel& model, const std::string& group);

// A port unit of the model (CPortIn, CPortOut) bound to buffers of the
// block's own, its valid, channel and data values, and unbound again when
// they go.
class BoundPortUnit {
public:
    BoundPortUnit(CModel& model, const std::string& group);
    ~BoundPortUnit();
    BoundPortUnit(const BoundPortUnit&) = delete;
    BoundPortUnit& operator=(const BoundPortUnit&) = delete;

    // The unit's data ports.
    int dataCount() const { return static_cast<int>(values.size()); }

    bool valid = false;
    int channel = 0;
    std::vector<std::int64_t> values;

private:
    CPortBase* mUnit;
};

// The execution-model storage label of the block's run: the control
// object's; without one a label of its own, so the block's page starts
// afresh all the same.
int storageIndexFor(SimStruct* S);
// Starts the model's test-bench records for the run: with automatic test
// benches in its options the test bench and its record files, else, when
// the options ask for recorded stimuli, the record files alone.
void startTestbenchRecords(CModel& model);

// Whether this call of mdlOutputs is a real sample hit at time 0: not the
// constant task, the block's sample time hits in a major time step, and
// the task time is 0.
bool isFirstSampleHit(SimStruct* S, int_T tid);
// Sets the block's "latency" parameter (set_param) to the model's input to
// output latency, in decimal.
void setLatencyParameter(SimStruct* S, const CModel& model);
