// A stand-in for the control block in the auxiliary S-functions' tests.
// Sizes takes a reference on the model root's cache (made with a fresh
// design-kit context) and registers the control object; start builds the
// unit models its dialog lists, made and registered under the paths of the
// blocks that drive them, in the cache's context; terminate gives the
// reference back.
//
// Dialog: one cell of rows, each a cell:
//   {'options', clock MHz, directory, automatic test benches, record stimuli}
//                          the control's model options; every model writes
//                          its files straight into the directory
//   {'nocontrol'}          the cache without a control object
//   {'design', block, file, model}
//                          model generation's model of the design model
//                          named, from the design file
//   {'scale', block, width, in bits, out bits, in fraction, out fraction,
//    rounding, saturation, shifts, bit accurate}
//                          a scale block model; one that is not bit
//                          accurate has no execution model
//   {'nco', block, channels, banks, lanes, accumulator bits, table size,
//    out bits, readable, words, exposed, base address}
//                          an NCO model (bus "bus")
#define S_FUNCTION_NAME auxctl
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <unitcore/ipmodels.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include <fsdk/context.h>

#include "generated_model.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::string textOf(const mxArray* a) {
    char* t = mxArrayToString(a);
    const std::string s = t ? t : "";
    mxFree(t);
    return s;
}

int intOf(const mxArray* row, int k) { return static_cast<int>(mxGetScalar(mxGetCell(row, k))); }

// The options of generated models outlive every model: the module keeps
// them until it is unloaded, after the host deleted the caches.
std::vector<std::unique_ptr<CModelOptions>>& keptOptions() {
    static std::vector<std::unique_ptr<CModelOptions>> options;
    return options;
}

struct Settings {
    double clockMHz = 100.0;
    std::string directory = ".";
    bool automaticTestbenches = false;
    bool recordStimuli = false;

    void apply(CModelOptions& options) const {
        options.clockMHz = clockMHz;
        options.automaticTestbenches = automaticTestbenches;
        options.recordTestbenchStimuli = recordStimuli;
        options.setCreateFlatFileStructure(true);
    }
};

Settings settingsOf(const mxArray* rows) {
    Settings settings;
    for (size_t r = 0; r < mxGetNumberOfElements(rows); ++r) {
        const mxArray* row = mxGetCell(rows, r);
        if (textOf(mxGetCell(row, 0)) != "options") continue;
        settings.clockMHz = mxGetScalar(mxGetCell(row, 1));
        settings.directory = textOf(mxGetCell(row, 2));
        settings.automaticTestbenches = mxGetScalar(mxGetCell(row, 3)) != 0;
        settings.recordStimuli = mxGetScalar(mxGetCell(row, 4)) != 0;
    }
    return settings;
}

std::unique_ptr<CModel> generated(const std::string& file, const std::string& name, const Settings& settings) {
    GeneratedModel made = generateModel(file, name);
    for (std::unique_ptr<CModelOptions>& options : made.options) {
        settings.apply(*options);
        keptOptions().push_back(std::move(options));
    }
    return std::move(made.model);
}

std::unique_ptr<CModel> scaleModel(const mxArray* row, CModelOptions* options) {
    const mxArray* shifts = mxGetCell(row, 9);
    std::vector<int> list;
    for (size_t k = 0; k < mxGetNumberOfElements(shifts); ++k) list.push_back(static_cast<int>(mxGetPr(shifts)[k]));
    auto model = std::make_unique<CScaleBlock>(
        options, textOf(mxGetCell(row, 1)), intOf(row, 2), 2, intOf(row, 3), intOf(row, 4), intOf(row, 5),
        intOf(row, 6), static_cast<CScaleBlock::RNDMODE>(intOf(row, 7)),
        static_cast<CScaleBlock::SATMODE>(intOf(row, 8)), static_cast<int>(list.size()), list.data());
    model->setBitAccurate(intOf(row, 10) != 0);
    return model;
}

std::unique_ptr<CModel> ncoModel(const mxArray* row, CModelOptions* options) {
    return std::make_unique<CNCO>(options, textOf(mxGetCell(row, 1)), intOf(row, 2), intOf(row, 3), intOf(row, 4),
                                  intOf(row, 5), intOf(row, 6), intOf(row, 7), intOf(row, 8) != 0,
                                  mxGetPr(mxGetCell(row, 9)), intOf(row, 10) != 0, false,
                                  static_cast<std::int64_t>(mxGetScalar(mxGetCell(row, 11))), "bus");
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 1);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0)) return;
    ssSetNumSampleTimes(S, 1);
    CModelCache* cache = CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create()));
    const mxArray* rows = ssGetSFcnParam(S, 0);
    for (size_t r = 0; r < mxGetNumberOfElements(rows); ++r)
        if (textOf(mxGetCell(mxGetCell(rows, r), 0)) == "nocontrol") return;
    auto control = std::make_unique<CControl>(std::make_unique<CModelOptions>(false), ssGetPath(S), true, false, false,
                                              0, 0, 32, 32, "", false, 0, 0, 0, 0, false, false, false, -1.0, -1.0);
    const Settings settings = settingsOf(rows);
    settings.apply(*control->getModelOptions());
    control->setDestRootDirectory(settings.directory);
    cache->add(ssGetPath(S), std::move(control));
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    CModelCache* cache = CModelCache::find(S);
    const fsdk::ContextMgr current(cache->context());
    const mxArray* rows = ssGetSFcnParam(S, 0);
    const Settings settings = settingsOf(rows);
    CControl* control = findControlForBlock(S);
    auto options = std::make_unique<CModelOptions>(false);
    settings.apply(*options);
    CModelOptions* blockOptions = control ? control->getModelOptions() : options.get();
    if (!control) keptOptions().push_back(std::move(options));
    for (size_t r = 0; r < mxGetNumberOfElements(rows); ++r) {
        const mxArray* row = mxGetCell(rows, r);
        const std::string kind = textOf(mxGetCell(row, 0));
        std::unique_ptr<CModel> model;
        if (kind == "design")
            model = generated(textOf(mxGetCell(row, 2)), textOf(mxGetCell(row, 3)), settings);
        else if (kind == "scale")
            model = scaleModel(row, blockOptions);
        else if (kind == "nco")
            model = ncoModel(row, blockOptions);
        else
            continue;
        model->setDestRootDirectory(settings.directory);
        model->Make("");
        cache->add(textOf(mxGetCell(row, 1)), std::move(model));
    }
}

static void mdlOutputs(SimStruct*, int_T) {}

static void mdlTerminate(SimStruct* S) { CModelCache::release(S); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
