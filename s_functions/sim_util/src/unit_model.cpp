// The cache scope of an auxiliary block, its bound unit model and port units.
#include "sim_util/unit_model.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <simulation/execution_model.h>
#include <unitcore/boundary.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <mexhost/host.hpp>

#include <memory>
#include <string>

namespace {

CModelCache& requireCache(SimStruct* S) {
    CModelCache* cache = CModelCache::find(S);
    // Both the cache and its context are needed, because CacheScope reads the context straight
    // after this check.
    if (!cache || !cache->context())
        FENBA_showErrorMessageNoLookup("The block '" + std::string(ssGetPath(S)) +
                                       "' needs a control block in its model.");
    return *cache;
}

}  // namespace

// mCurrent is read through mCache, so mCache has to be initialised first.
CacheScope::CacheScope(SimStruct* S) : mCache(&requireCache(S)), mCurrent(mCache->context()) {}

BoundUnitModel::BoundUnitModel(SimStruct* S, CModel* model) : mBlock(S), mModel(model) {}

// Returns null when the cache has no model under the block's path. The cache is acquired only once
// a model is found, so each object made here owes exactly one release, which its destructor pays.
std::unique_ptr<BoundUnitModel> BoundUnitModel::find(SimStruct* S, CModelCache& cache) {
    CModel* model = cache.lookup(ssGetPath(S));
    if (!model) return nullptr;
    CModelCache::acquire(S);
    return std::unique_ptr<BoundUnitModel>(new BoundUnitModel(S, model));
}

BoundUnitModel::~BoundUnitModel() { CModelCache::release(mBlock); }

CPortBase& findPortUnit(CModel& model, const std::string& group) {
    // The first port unit with the group name wins. The kind is tested before the cast to
    // CPortBase, because other boundary units may be in the list.
    for (CInOutBase* unit : model.getBoundaryUnits())
        if ((unit->m_fuType == FU_PORTIN || unit->m_fuType == FU_PORTOUT) && unit->getGroupName() == group)
            return static_cast<CPortBase&>(*unit);
    FENBA_showErrorMessageNoLookup("The model '" + model.get_name() + "' has no port unit '" + group + "'.");
}

BoundPortUnit::BoundPortUnit(CModel& model, const std::string& group) : mUnit(&findPortUnit(model, group)) {
    // Two of the boundary ports get no element in `values`: a unit with 6 ports gets 4 values, all
    // starting at zero.
    values.assign(static_cast<size_t>(mUnit->countBoundaryPorts() - 2), 0);
    // The unit is handed addresses inside this object, so `values` must not be resized while the
    // binding lasts.
    mUnit->SetValuePtr(values.empty() ? nullptr : values.data(), &valid, &channel);
}

// Takes the addresses back before the members they point to are destroyed.
BoundPortUnit::~BoundPortUnit() { mUnit->SetValuePtr(static_cast<std::int64_t*>(nullptr), nullptr, nullptr); }

int storageIndexFor(SimStruct* S) {
    // A block without a control gets a fresh label instead of a control's storage index.
    const CControl* control = findControlForBlock(S);
    return control ? static_cast<int>(control->getStorageIndex()) : simulation::ExecutionModel::getUniqueSimLabel();
}

void startTestbenchRecords(CModel& model) {
    // Automatic testbenches take precedence: with both options set, no record files are opened
    // here.
    if (model.getOptions()->automaticTestbenches)
        model.WriteAutomaticKintarTestBench();
    else if (model.getOptions()->recordTestbenchStimuli)
        model.openRecordFiles();
}

bool isFirstSampleHit(SimStruct* S, int_T tid) {
    // The constant task is ruled out before its id reaches ssIsSampleHit. Minor time steps do not
    // count, and the task time must be exactly zero.
    return tid != CONSTANT_TID && ssIsSampleHit(S, 0, tid) && ssIsMajorTimeStep(S) && ssGetTaskTime(S, 0) == 0.0;
}

void setLatencyParameter(SimStruct* S, const CModel& model) {
    // The latency is passed to set_param as text, as a mask parameter's value is.
    const std::string latency = std::to_string(model.inputToOutputLatency(true, nullptr));
    mexhost::ArrayPtr args[3] = {mexhost::ArrayPtr(mxCreateString(ssGetPath(S))),
                                 mexhost::ArrayPtr(mxCreateString("latency")),
                                 mexhost::ArrayPtr(mxCreateString(latency.c_str()))};
    mxArray* in[3] = {args[0].get(), args[1].get(), args[2].get()};
    mexCallMATLAB(0, nullptr, 3, in, "set_param");
}
