// The design-file S-function: a block that simulates a design read from a
// design XML file. Its ports are shaped from the file, the top model's
// input wires and output ports with their inferred types; during the
// simulation it drives the unit model that the control block built for it,
// through the port maps of ipfilesim/portmaps.h.
//
// Dialog: the path of the design file ("/" and "\" both separate path
// elements). The top model is the last model of the design, in the
// design's order, whose output mode is the HDL root; without one the block
// has no ports. A file that cannot be read leaves the design empty, with a
// warning naming it (a dialog value that is no text names none: it is
// refused); what the file says is not checked against the unit
// model until the first step, which refuses a model whose ports differ.
#define S_FUNCTION_NAME ipfilesim
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "fixedpoint.h"

#include "ipfilesim/portmaps.h"

#include <sim_util/callback_guard.h>
#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>
#include <sim_util/unit_model.h>

#include <fsdk/context.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/types.h>
#include <fsdk/wire.h>
#include <fsdk/xmlservices.h>

#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>

#include <simulation/execution_model.h>

#include <unitcore/helpers.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The block's work: the model it drives and the port maps, from the first
// step that finds the model until terminate.
struct FromFileWork {
    // Declared first: the maps die before the model's reference goes.
    std::unique_ptr<BoundUnitModel> bound;
    std::unique_ptr<KintarFromFileContainer> container;
};

void readDesign(SimStruct* S, fsdk::Design& design) {
    const mxArray* name = ssGetSFcnParam(S, 0);
    if (!name || !mxIsChar(name))
        refuseParameter(ssGetPath(S), "design file", givenText(name), "the path of a design XML file as text");
    const std::string path = Unixify(textOf(name));
    std::ifstream file(path);
    bool read = file.is_open();
    if (read) {
        fsdk::XMLServices().fromXML(file, design, fsdk::XMLServices::silentErrorFunc);
        read = !file.bad();
    }
    if (!read) mexWarnMsgTxt(("The design file '" + path + "' of '" + ssGetPath(S) + "' cannot be read.").c_str());
}

// The last model of the HDL-root output mode.
const fsdk::Model* topModel(const fsdk::Design& design) {
    const fsdk::Model* top = nullptr;
    fsdk::Context* ctx = design.getContext();
    for (const fsdk::Model& model : design)
        if (model.getParam(fsdk::A_SYNTH_OUTPUT_MODE.get(ctx)) == fsdk::A_SYNTH_OUTPUT_HDL_ROOT.get(ctx)) top = &model;
    return top;
}

// A port's Simulink shape from its inferred type.
struct PortShape {
    DTypeId dataType;
    CSignal_T complexity;
    int width;
    int elementBits;
    bool isVector;
};

PortShape shapeOf(SimStruct* S, const fsdk::PureValueRef& type) {
    const fsdk::NumTypeSpec spec(type, fsdk::ContextMgr::get());
    const int bits = spec.isFloat() ? spec.floatBits() : spec.fixedBits();
    return {dataTypeIdFor(S, false, spec.isFloat(), spec.isSigned(), bits, spec.fracBits()),
            spec.isComplex() ? COMPLEX_YES : COMPLEX_NO, spec.isVector() ? spec.vectorLength(0) : 1, bits,
            spec.isVector()};
}

bool shapeInputs(SimStruct* S, const fsdk::Block& in, fsdk::GlobalTypePass& types) {
    if (!ssSetNumInputPorts(S, static_cast<int>(in.size()))) return false;
    int k = 0;
    for (const fsdk::Wire& wire : in) {
        ssSetInputPortDirectFeedThrough(S, k, 1);
        ssSetInputPortRequiredContiguous(S, k, 1);
        const fsdk::PureValueRef type = types.getType(wire, {});
        if (type.valid()) {
            const PortShape shape = shapeOf(S, type);
            ssSetInputPortDataType(S, k, shape.dataType);
            ssSetInputPortComplexSignal(S, k, shape.complexity);
            ssSetInputPortVectorDimension(S, k, shape.width);
            if (shape.isVector) umbrel_log_printf("Set port %d to width %d\n", k, shape.elementBits);
        }
        ++k;
    }
    return true;
}

bool shapeOutputs(SimStruct* S, const fsdk::Block& out, fsdk::GlobalTypePass& types) {
    if (!ssSetNumOutputPorts(S, static_cast<int>(out.port_size()))) return false;
    int k = 0;
    for (const fsdk::Port& port : out.ports()) {
        const fsdk::PureValueRef type = types.getType(port, {});
        if (type.valid()) {
            const PortShape shape = shapeOf(S, type);
            ssSetOutputPortDataType(S, k, shape.dataType);
            ssSetOutputPortComplexSignal(S, k, shape.complexity);
            ssSetOutputPortVectorDimension(S, k, shape.width);
        }
        ++k;
    }
    return true;
}

void initializeSizes(SimStruct* S) {
    // A context of this call's own: the design read here dies with it.
    fsdk::ContextMgr scope;
    ssFxpSetU32BitRegionCompliant(S, 1);
    initFloatPrecisions(S);
    invalidateDataConversionCache();
    ssSetNumSFcnParams(S, 1);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;

    fsdk::Design design(scope.context());
    readDesign(S, design);
    const fsdk::Model* top = topModel(design);
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(fsdk::GlobalTypePass::sName);
    fsdk::PassResults results = scheduler.apply(design);
    auto& types = static_cast<fsdk::GlobalTypePass&>(results.getPass(fsdk::GlobalTypePass::sName));
    if (top && top->getInputBlock() && !shapeInputs(S, *top->getInputBlock(), types)) return;
    if (top && top->getOutputBlock() && !shapeOutputs(S, *top->getOutputBlock(), types)) return;
    ssSetNumSampleTimes(S, 1);
    ssSetNumPWork(S, 1);
}

// The block's ports as the design file shaped them must be the model's.
void checkInterface(SimStruct* S, const KintarFromFileContainer& maps) {
    const auto refuse = [&](const std::string& what) {
        FENBA_showErrorMessageNoLookup("The design file of '" + std::string(ssGetPath(S)) +
                                       "' does not describe the interface of its model '" + maps.model().get_name() +
                                       "': " + what + ".");
    };
    const auto values = [](int width, CSignal_T complexity) { return complexity == COMPLEX_YES ? 2 * width : width; };
    if (ssGetNumInputPorts(S) != maps.inputPortCount() || ssGetNumOutputPorts(S) != maps.outputPortCount())
        refuse("the block has " + std::to_string(ssGetNumInputPorts(S)) + " inputs and " +
               std::to_string(ssGetNumOutputPorts(S)) + " outputs, the model " + std::to_string(maps.inputPortCount()) +
               " and " + std::to_string(maps.outputPortCount()));
    for (int p = 0; p < maps.inputPortCount(); ++p)
        if (values(ssGetInputPortWidth(S, p), ssGetInputPortComplexSignal(S, p)) != maps.inputCount(p))
            refuse("input " + std::to_string(p + 1) + " has " +
                   std::to_string(values(ssGetInputPortWidth(S, p), ssGetInputPortComplexSignal(S, p))) +
                   " values, the model's " + std::to_string(maps.inputCount(p)));
    for (int p = 0; p < maps.outputPortCount(); ++p)
        if (values(ssGetOutputPortWidth(S, p), ssGetOutputPortComplexSignal(S, p)) != maps.outputCount(p))
            refuse("output " + std::to_string(p + 1) + " has " +
                   std::to_string(values(ssGetOutputPortWidth(S, p), ssGetOutputPortComplexSignal(S, p))) +
                   " values, the model's " + std::to_string(maps.outputCount(p)));
}

// The work of the first step that finds the model; null while it is absent.
FromFileWork* bind(SimStruct* S, CModelCache& cache) {
    auto work = std::make_unique<FromFileWork>();
    work->bound = BoundUnitModel::find(S, cache);
    if (!work->bound) return nullptr;
    CModel& model = work->bound->model();
    work->container = std::make_unique<KintarFromFileContainer>(model);
    checkInterface(S, *work->container);
    if (model.getOptions()->automaticTestbenches) model.WriteAutomaticKintarTestBench();
    if (simulation::ExecutionModel* engine = work->container->engine())
        engine->initStorage(ssGetPath(S), storageIndexFor(S));
    else
        model.Reset();
    ssGetPWork(S)[0] = work.get();
    return work.release();
}

void outputs(SimStruct* S, int_T tid) {
    const CacheScope scope(S);
    auto* work = static_cast<FromFileWork*>(ssGetPWork(S)[0]);
    if (!work && !(work = bind(S, scope.cache()))) return;
    KintarFromFileContainer& maps = *work->container;
    CModel& model = maps.model();
    if (isFirstSampleHit(S, tid)) setLatencyParameter(S, model);

    for (int p = 0; p < maps.inputPortCount(); ++p)
        setInputWide(S, p, maps.inputFormat(p).bitWidth, maps.inputFormat(p).isSigned,
                     maps.inputValues() + maps.inputOffset(p));
    if (ssGetErrorStatus(S)) return;
    maps.UpdateInputData();
    if (!maps.engine()) {
        model.Execute();
        model.StepTestbench();
    }
    maps.UpdateOutputData();
    for (int p = 0; p < maps.outputPortCount(); ++p)
        setOutputWide(S, p, maps.outputFormat(p).bitWidth, maps.outputFormat(p).isSigned,
                      maps.outputValues() + maps.outputOffset(p));
}

void terminate(SimStruct* S) { takeWorkObject<FromFileWork>(S); }

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    guardedCallback(S, [&] { initializeSizes(S); });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    guardedCallback(S, [&] {
        ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
        ssSetOffsetTime(S, 0, 0.0);
    });
}

static void mdlOutputs(SimStruct* S, int_T tid) {
    guardedCallback(S, [&] { outputs(S, tid); });
}

static void mdlTerminate(SimStruct* S) {
    guardedCallback(S, [&] { terminate(S); });
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
