// A stand-in for a block that uses a model of the cache: it hands its
// control a validation before compiling and a set-up after, which makes its
// model; it takes a reference on the cache from start to terminate, finds
// its model at its first step and uses it at terminate. Every model it made
// says when it goes.
#define S_FUNCTION_NAME sfbaux
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>

#include <memory>
#include <string>

namespace {

CModelOptions gOptions(false);

class TracedModel : public CModel {
public:
    explicit TracedModel(const std::string& name) : CModel(&gOptions, name) {}
    ~TracedModel() override { mexPrintf("deleted %s\n", get_name().c_str()); }
};

class Validate : public PreCompileCommand {
public:
    explicit Validate(SimStruct* S) : mS(S) {}
    void execute(CControl&) override { mexPrintf("validated %s\n", ssGetPath(mS)); }

private:
    SimStruct* mS;
};

class SetUp : public PostCompileCommand {
public:
    explicit SetUp(SimStruct* S) : mS(S) {}
    void execute(CControl&) override {
        CModelCache::find(mS)->add(ssGetPath(mS), std::make_unique<TracedModel>(std::string(ssGetPath(mS)) + "/model"));
        mexPrintf("set up %s\n", ssGetPath(mS));
    }

private:
    SimStruct* mS;
};

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 0);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0)) return;
    ssSetNumSampleTimes(S, 1);
    ssSetNumPWork(S, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, 1.0);
    ssSetOffsetTime(S, 0, 0.0);
    if (CControl* control = findControlForBlock(S)) control->ExecuteCommandBeforeCompile(std::make_unique<Validate>(S));
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    CModelCache::acquire(S);
    findControlForBlock(S)->ExecuteCommandAfterCompile(std::make_unique<SetUp>(S));
}

static void mdlOutputs(SimStruct* S, int_T) {
    if (!ssGetPWork(S)[0]) ssGetPWork(S)[0] = CModelCache::find(S)->lookup(ssGetPath(S));
}

static void mdlTerminate(SimStruct* S) {
    const CModel* model = static_cast<const CModel*>(ssGetPWork(S)[0]);
    mexPrintf("%s uses %s\n", ssGetPath(S), model ? model->get_name().c_str() : "nothing");
    CModelCache::release(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
