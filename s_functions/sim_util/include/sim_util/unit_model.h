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

#include <memory>

class CModel;
class CModelCache;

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

// Whether this call of mdlOutputs is a real sample hit at time 0: not the
// constant task, the block's sample time hits in a major time step, and
// the task time is 0.
bool isFirstSampleHit(SimStruct* S, int_T tid);
// Sets the block's "latency" parameter (set_param) to the model's input to
// output latency, in decimal.
void setLatencyParameter(SimStruct* S, const CModel& model);
