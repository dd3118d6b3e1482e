// The control block's S-function: it holds the model's control object,
// made from the 24 dialog parameters, and at simulation start runs the
// generation road.
#define S_FUNCTION_NAME helmgate
#define S_FUNCTION_LEVEL 2

#include "simstruc.h"

#include "fixedpoint.h"
#include "helmgate/road.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>
#include <sfuncbase/primblock.h>
#include <sim_util/callback_guard.h>
#include <sim_util/float_precisions.h>

#include <unitcore/features.h>
#include <unitcore/messages.h>
#include <unitcore/modeloptions.h>

#include <fsdk/context.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

bool isOn(SimStruct* S, int k) { return textOf(ssGetSFcnParam(S, k)) == "on"; }

int integerOf(SimStruct* S, int k) {
    const mxArray* a = ssGetSFcnParam(S, k);
    return a && mxIsNumeric(a) && !mxIsEmpty(a) ? static_cast<int>(mxGetScalar(a)) : 0;
}

// -1.0 when the text is no number.
double numberOf(SimStruct* S, int k) {
    const std::string text = textOf(ssGetSFcnParam(S, k));
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? -1.0 : value;
}

bool lookupFloatPrecision(const std::string& name, int& exponentWidth, int& fractionWidth) {
    const simulation::VarFloatType* type = PFloatPrecisionDict::lookupName(name.c_str());
    if (!type) return false;
    exponentWidth = type->getWE();
    fractionWidth = type->getWF();
    return true;
}

// The block tree's library keeps the lookup this module installs; a host
// that unloads the module (and loads it again later) must not leave it
// calling into the unloaded code.
const struct LookupTakenBackAtUnload {
    ~LookupTakenBackAtUnload() { TPrimBlock::setFloatPrecisionLookupFunction(nullptr); }
} kLookupTakenBack;

// Error texts of the callbacks outlive them.
void setErrorText(SimStruct* S, const std::string& message) {
    static std::string text;
    text = message;
    ssSetErrorStatus(S, text.c_str());
}

// A bus width of dialog parameter `k`: a text whose start "%d" reads (what
// follows the digits is ignored) within int. Else the error status names
// the width, the value given and what it takes; false then.
bool busWidth(SimStruct* S, int k, const char* name, int& width) {
    const mxArray* param = ssGetSFcnParam(S, k);
    const std::string text = textOf(param);
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    const bool isText = param && mxIsChar(param);
    const bool read = isText && end != start;
    const bool fits = errno != ERANGE && value >= INT_MIN && value <= INT_MAX;
    if (read && fits) {
        width = static_cast<int>(value);
        return true;
    }
    setErrorText(S, std::string("Illegal value for ") + name + " (" + (isText ? text : givenText(param)) +
                        "), expected an integer" +
                        (!isText ? " as text"
                         : read  ? " from -2147483648 to 2147483647"
                                 : ""));
    return false;
}

// Installs the unit library's exception handler around a callback's body
// and turns whatever escapes it into the error status.
template <class Work>
void guarded(SimStruct* S, Work&& work) {
    FENBAExceptionErrorHandler handler;
    FENBAExceptionErrorHandler* previous = registerExceptionHandler(&handler);
    FENBA_loadMessageHandler();
    guardedCallback(S, work);
    restoreExceptionHandler(previous);
}

}  // namespace

static void mdlInitializeSizes(SimStruct* S) {
    ssSetOptions(S, 0x200000);
    ssFxpSetU32BitRegionCompliant(S, 1);
    if (g_debug) mexPrintf("mdlInitializeSizes(%p)\n", static_cast<void*>(S));
    guarded(S, [&] {
        initFloatPrecisions(S);
        TPrimBlock::setFloatPrecisionLookupFunction(lookupFloatPrecision);
        ssSetNumSFcnParams(S, 24);
        if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
        if (!ssSetNumInputPorts(S, 0) || !ssSetNumOutputPorts(S, 0)) return;

        const bool generate = isOn(S, 0);
        const bool automatic = isOn(S, 3);
        const bool busTestbenches = isOn(S, 4);
        const bool latencyCorrectionOff = isOn(S, 5);
        const int integer6 = integerOf(S, 6);
        const int integer7 = integerOf(S, 7);
        int addressWidth = 0, dataWidth = 0;
        if (!busWidth(S, 8, "Address Width", addressWidth) || !busWidth(S, 9, "Data Width", dataWidth)) return;
        const bool bigEndian = textOf(ssGetSFcnParam(S, 10)) == "Big Endian";
        int integers[4];
        for (int k = 0; k < 4; ++k) integers[k] = integerOf(S, 13 + k);
        bool flags[3];
        for (int k = 0; k < 3; ++k) flags[k] = textOf(ssGetSFcnParam(S, 17 + k)) == "1";
        const double number20 = numberOf(S, 20);
        const double number21 = numberOf(S, 21);

        // The model root's cache (with the design-kit context), of which
        // this block holds one reference from here to its terminate. Sizes
        // that fail give it back: the engine terminates no block whose
        // sizes failed.
        const bool acquired = !ssGetUserData(S);
        CModelCache* cache = acquired ? CModelCache::acquire(S, std::unique_ptr<fsdk::Context>(fsdk::Context::create()))
                                      : CModelCache::find(S);
        ssSetUserData(S, cache);
        try {
            const fsdk::ContextMgr current(cache->context());
            auto control = std::make_unique<CControl>(std::make_unique<CModelOptions>(false), ssGetPath(S), generate,
                                                      automatic, busTestbenches, integer6, integer7, addressWidth,
                                                      dataWidth, "", bigEndian, integers[0], integers[1], integers[2],
                                                      integers[3], flags[0], flags[1], flags[2], number20, number21);
            control->setFoldingLatencyCorrectionOff(latencyCorrectionOff);
            control->setRecordsTestbenchStimuli(isOn(S, 22));
            control->setReinterpretCastMult(isOn(S, 23));
            setLibraryAndHelpPath(*control, ssGetPath(S));
            if (ssGetSimMode(S) == SS_SIMMODE_NORMAL) {
                // The model's StopTime: a number, or a text naming one.
                const std::string root = ssGetPath(ssGetRootSS(S));
                const mexhost::ArrayPtr name(mxCreateString(root.c_str()));
                mexhost::ArrayPtr stop = getParam(name.get(), "StopTime", false);
                if (stop && mxIsChar(stop.get())) stop = resolveBeyondChar(root, "StopTime");
                if (stop && mxIsNumeric(stop.get()) && !mxIsEmpty(stop.get()))
                    control->setStopTime(mxGetScalar(stop.get()));
            }
            cache->add(ssGetPath(S), std::move(control));
        } catch (...) {
            if (acquired) {
                ssSetUserData(S, nullptr);
                CModelCache::release(S);
            }
            throw;
        }
        ssSetNumSampleTimes(S, 1);
        // 0 the control object; 1 the design cache's record of its files
        // from the start to the end of the run.
        ssSetNumPWork(S, 2);
        ssSetOptions(S, 0);
    });
}

static void mdlInitializeSampleTimes(SimStruct* S) {
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
    ssSetOptions(S, (ssGetOptions(S) & ~0x1000u) | 0x800u);
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T, DTypeId) {
    if (g_debug) mexPrintf("mdlSetInputPortDataType(%p)\n", static_cast<void*>(S));
}

#define MDL_START
static void mdlStart(SimStruct* S) {
    int progressBars = 0;
    guarded(S, [&] {
        try {
            runMdlStart(S, progressBars);
        } catch (...) {
            if (progressBars-- == 1 && GetFeatureBooleanWithDefault("ShowProgressBar", true))
                mexEvalString("fenba.closeProgressBar(gcs);");
            throw;
        }
    });
    if (progressBars > 0 && GetFeatureBooleanWithDefault("ShowProgressBar", true))
        mexEvalString("fenba.closeProgressBar(gcs);");
}

static void mdlOutputs(SimStruct* S, int_T) {
    guarded(S, [&] { reportAugmentedDelays(S); });
}

static void mdlTerminate(SimStruct* S) {
    guarded(S, [&] { writeAtbOutputList(S); });
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
