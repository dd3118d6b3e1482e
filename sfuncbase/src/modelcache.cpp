// The model cache on the model root.
#include "sfuncbase/modelcache.h"

#include "check.h"
#include "sfuncbase/control.h"

#include <unitcore/modeloptions.h>

#include "simstruc.h"

CModelCache::CModelCache(std::unique_ptr<fsdk::Context> context) : mContext(std::move(context)) {}

CModelCache::~CModelCache() = default;

CModelCache* CModelCache::find(SimStruct* S) { return static_cast<CModelCache*>(ssGetUserData(ssGetRootSS(S))); }

CModelCache* CModelCache::acquire(SimStruct* S, std::unique_ptr<fsdk::Context> context) {
    CModelCache* cache = find(S);
    if (!cache && !context) return nullptr;
    if (!cache) {
        // The root's user data holds the cache until the last release.
        cache = std::make_unique<CModelCache>(std::move(context)).release();
        ssSetUserData(ssGetRootSS(S), cache);
    }
    ++cache->mReferences;
    return cache;
}

void CModelCache::release(SimStruct* S) {
    CModelCache* cache = find(S);
    SFB_CHECK(cache && cache->mReferences > 0);
    if (--cache->mReferences > 0) return;
    ssSetUserData(ssGetRootSS(S), nullptr);
    std::unique_ptr<CModelCache> last(cache);
}

void CModelCache::add(const std::string& name, std::unique_ptr<CModel> model) {
    const bool isControl = dynamic_cast<CControl*>(model.get()) != nullptr;
    // The earlier model goes only after the new one is in its place, so that
    // its destructor never finds the cache half changed.
    std::unique_ptr<CModel> earlier = std::move(mModels[name]);
    mModels[name] = std::move(model);
    if (isControl) mControlPath = name;
    earlier.reset();
}

CModel* CModelCache::lookup(const std::string& name) const {
    auto it = mModels.find(name);
    return it == mModels.end() ? nullptr : it->second.get();
}

void CModelCache::keepOptions(std::unique_ptr<CModelOptions> options) { mOptions.push_back(std::move(options)); }

CControl* findControlForBlock(SimStruct* S) {
    CModelCache* cache = CModelCache::find(S);
    if (!cache || cache->controlPath().empty()) return nullptr;
    return dynamic_cast<CControl*>(cache->lookup(cache->controlPath()));
}
