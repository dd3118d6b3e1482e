// A stand-in for the control block in the primitive S-function's tests.
// Sizes makes the control object, takes a reference on the model root's
// cache and builds the block tree its dialog describes; start runs the
// commands the blocks handed over and names the stimulus files of the
// boundary units; terminate lists the delays that grew ("delay <path>
// <cycles>") and gives the reference back.
//
// Dialog: {hardware generation, record stimuli, rows}; each row is a cell:
//   {'subsystem', path}                        a subsystem of the tree
//   {'scheduled', path, zero slack, group, slack}  its model is scheduled; a
//                                              negative slack: no variable
//   {'folding', path, channels, at data rate[, latch outputs]}
//                                              a folding block in it (sample
//                                              rate 100 MHz)
//   {'signals', path, clock MHz}               a Signals block in it
//   {'reinterpretcast', path}                  fixed-point multiplies keep
//                                              their raw product
//   {'ports', path, in block, out block}       its model, made, has a port
//                                              input unit for the in block
//                                              (valid, channel, an int8
//                                              datum) feeding the out
//                                              block's output unit with the
//                                              datum plus 1
//   {'boundary', path, block path, directory, widths}
//                                              its model, writing its files
//                                              under the directory, has a
//                                              boundary unit standing for the
//                                              block, a port of each width;
//                                              start names its record file
//                                              ("stimulus <block> <file>")
#define S_FUNCTION_NAME primctl
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/tblock.h>
#include <unitcore/boundary.h>
#include <unitcore/model.h>
#include <unitcore/signal.h>
#include <unitcore/signalops.h>
#include <unitcore/types.h>

#include <fsdk/context.h>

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

// The subsystem's model, made in the cache on first use.
CModel* modelOf(TSubSystemBlock* subsystem, CModelCache* cache, CControl* control) {
    if (!subsystem->getModel()) {
        auto model = std::make_unique<CModel>(control->getModelOptions(), subsystem->getPath());
        subsystem->setModel(model.get());
        cache->add(subsystem->getPath() + "#model", std::move(model));
    }
    return subsystem->getModel();
}

void buildTree(SimStruct* S, CModelCache* cache, CControl* control, const mxArray* rows) {
    auto top =
        std::make_unique<TSubSystemBlock>(ssGetPath(ssGetRootSS(S)), control, ssGetPath(ssGetRootSS(S)), nullptr);
    TSubSystemBlock* root = top.get();
    control->setTopBlock(std::move(top));
    for (size_t r = 0; r < mxGetNumberOfElements(rows); ++r) {
        const mxArray* row = mxGetCell(rows, r);
        const std::string kind = textOf(mxGetCell(row, 0));
        const std::string path = textOf(mxGetCell(row, 1));
        if (kind == "reinterpretcast") {  // the control's fixed-point multiply setting
            control->setReinterpretCastMult(true);
            continue;
        }
        if (kind == "subsystem") {
            TSubSystemBlock* parent = root->getSubSystemFromPath(TBlock::getParentPath(path));
            if (!parent) parent = root;
            parent->AddBlock(std::make_unique<TSubSystemBlock>(TBlock::getBaseName(path), control, path, parent));
            continue;
        }
        TSubSystemBlock* subsystem = root->getSubSystemFromPath(path);
        if (kind == "scheduled") {
            CModel* model = modelOf(subsystem, cache, control);
            model->m_modelKind = 2;
            model->m_zeroSlack = mxGetScalar(mxGetCell(row, 2)) != 0;
            const double slack = mxGetScalar(mxGetCell(row, 4));
            if (slack >= 0)
                model->getSchedulerConstraints().setSlackLatencyVariable(textOf(mxGetCell(row, 3)),
                                                                         static_cast<int>(slack));
        } else if (kind == "folding") {
            const bool latch = mxGetNumberOfElements(row) > 4 && mxGetScalar(mxGetCell(row, 4)) != 0;
            subsystem->AddBlock(std::make_unique<TFoldingBlock>("Folding", control, path + "/Folding", subsystem, 100.0,
                                                                mxGetScalar(mxGetCell(row, 2)), 0.0, "", "", latch,
                                                                false, "", false, mxGetScalar(mxGetCell(row, 3)) != 0));
        } else if (kind == "signals") {
            subsystem->AddBlock(std::make_unique<TSignalsBlock>("Signals", control, path + "/Signals", "clk",
                                                                mxGetScalar(mxGetCell(row, 2)), 0.0, "areset", 1, "bus",
                                                                false, 0.0, false, subsystem));
        } else if (kind == "ports") {
            CModel* model = modelOf(subsystem, cache, control);
            auto* in = new CPortIn(model, "in", {"v", 0}, {"c", 1}, {{"d", 2}}, textOf(mxGetCell(row, 2)));
            auto* out = new CPortOut(model, "out", {"ov", 0}, {"oc", 1}, {{"q", 2}}, textOf(mxGetCell(row, 3)));
            const Type* types[] = {Boolean(), Unsigned(8), Signed(8)};
            std::vector<Signal*> s;
            for (int k = 0; k < 3; ++k) {
                auto* net = new CNet(model);
                in->getOutPort(k).connect(net);
                s.push_back(new Signal(types[k], net, "s" + std::to_string(k), "t"));
            }
            const Signal* outputs[] = {s[0], s[1], add(s[2], one(model, "t"))};
            for (int k = 0; k < 3; ++k) {
                out->getInPort(k).connect(outputs[k]->net());
                out->getInPort(k).setType(outputs[k]->type());
            }
            model->Make("");
        } else if (kind == "boundary") {
            CModel* model = modelOf(subsystem, cache, control);
            model->setDestRootDirectory(textOf(mxGetCell(row, 3)));
            const mxArray* widths = mxGetCell(row, 4);
            std::vector<BoundaryPort> ports;
            for (size_t k = 0; k < mxGetNumberOfElements(widths); ++k)
                ports.push_back({"d" + std::to_string(k), static_cast<int>(k)});
            auto* unit = new CGPOut(model, "gp", ports, textOf(mxGetCell(row, 2)));
            for (size_t k = 0; k < ports.size(); ++k)
                unit->getInPort(static_cast<int>(k)).setType(Signed(static_cast<int>(mxGetPr(widths)[k])));
        }
    }
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetNumSFcnParams(S, 3);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0)) return;
    ssSetNumSampleTimes(S, 1);
    CModelCache* cache = CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create()));
    auto control = std::make_unique<CControl>(std::make_unique<CModelOptions>(false), ssGetPath(S),
                                              mxGetScalar(ssGetSFcnParam(S, 0)) != 0, false, false, 0, 0, 32, 32, "",
                                              false, 0, 0, 0, 0, false, false, false, -1.0, -1.0);
    control->setRecordsTestbenchStimuli(mxGetScalar(ssGetSFcnParam(S, 1)) != 0);
    CControl* c = control.get();
    cache->add(ssGetPath(S), std::move(control));
    buildTree(S, cache, c, ssGetSFcnParam(S, 2));
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    CControl* control = findControlForBlock(S);
    control->ExecutePreCommands();
    control->ExecutePostCommands();
    mexPrintf("%s started\n", ssGetPath(S));
    CModelCache* cache = CModelCache::find(S);
    const mxArray* rows = ssGetSFcnParam(S, 2);
    for (size_t r = 0; r < mxGetNumberOfElements(rows); ++r) {
        const mxArray* row = mxGetCell(rows, r);
        if (textOf(mxGetCell(row, 0)) != "boundary") continue;
        CModel* model = cache->lookup(textOf(mxGetCell(row, 1)) + "#model");
        for (const CInOutBase* unit : model->getBoundaryUnits())
            mexPrintf("stimulus %s %s\n", unit->getUniquePath().c_str(), unit->getSTMFileDesc().c_str());
    }
}

static void mdlOutputs(SimStruct*, int_T) {}

static void mdlTerminate(SimStruct* S) {
    CControl* control = findControlForBlock(S);
    std::string path;
    int delay = 0;
    for (int i = 0; control && control->GetDelayIncrement(i, path, delay); ++i)
        mexPrintf("delay %s %d\n", path.c_str(), delay);
    CModelCache::release(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
