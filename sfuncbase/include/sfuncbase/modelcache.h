// The models of one Simulink model: the control object and the unit models
// built for its blocks, by name (a block path or an internal name), with the
// design-kit context they were built in. Each model root has at most one
// cache, kept with the root SimStruct.
//
// The cache is shared by reference: the control block holds a reference
// from its sizes callback to its terminate callback, and each other block
// that uses a model of the cache holds one while it does. The last release
// deletes the cache, its models and its context, so the blocks may end in
// any order: a block that ends after the control block still finds its
// model.
#pragma once

#include <fsdk/context.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CControl;
class CModel;
class CModelOptions;
struct SimStruct_tag;
typedef struct SimStruct_tag SimStruct;

class CModelCache {
public:
    explicit CModelCache(std::unique_ptr<fsdk::Context> context);
    ~CModelCache();
    CModelCache(const CModelCache&) = delete;
    CModelCache& operator=(const CModelCache&) = delete;

    // The cache of S's model root; null when it has none.
    static CModelCache* find(SimStruct* S);
    // Takes a reference on the cache of S's model root, making the cache
    // with `context` when the root has none (`context` is dropped when it
    // has one). Without a context, only an existing cache is taken; null
    // when there is none.
    static CModelCache* acquire(SimStruct* S, std::unique_ptr<fsdk::Context> context = {});
    // Gives a reference back; the last one deletes the cache and clears the
    // root's. Releasing more often than acquiring is a failed check.
    static void release(SimStruct* S);

    // Owns the model; a model held under the name before is deleted. Adding
    // the control object makes its name the control path.
    void add(const std::string& name, std::unique_ptr<CModel> model);
    // The model under the name, or null.
    CModel* lookup(const std::string& name) const;
    // Keeps model options that models of the cache refer to, until the
    // cache and all its models are gone.
    void keepOptions(std::unique_ptr<CModelOptions> options);
    const std::string& controlPath() const { return mControlPath; }
    fsdk::Context* context() const { return mContext.get(); }
    int references() const { return mReferences; }

private:
    // Declared first, so it outlives the models built in it.
    std::unique_ptr<fsdk::Context> mContext;
    std::vector<std::unique_ptr<CModelOptions>> mOptions;
    std::map<std::string, std::unique_ptr<CModel>> mModels;
    std::string mControlPath;
    int mReferences = 0;
};

// The control object of S's model: the model registered under the control
// path of the root's cache; null without a cache, without a control path or
// without a control object there.
CControl* findControlForBlock(SimStruct* S);
