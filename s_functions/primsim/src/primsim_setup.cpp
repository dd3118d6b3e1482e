// Set-up before the simulation: the dialog checks, the ports and their
// per-type defaults, the work vectors and the sample times.
#include "block_info.h"
#include "input_validation.h"
#include "primsim_callbacks.h"
#include "work/dialog_types.h"
#include "work/work_factory.h"

#include <sim_util/float_precisions.h>
#include <sim_util/port_data.h>
#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>

#include "fixedpoint.h"

#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>
#include <unitcore/messages.h>
#include <unitcore/numeric.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace primsim {
namespace {

// Validates the block's work before the control block compiles the model.
class PWorkValidate : public PreCompileCommand {
public:
    explicit PWorkValidate(SimStruct* S) : mS(S) {}
    // Needs nothing from the control block: the block alone is validated. The path without a
    // control block makes the same validate call in start.
    void execute(CControl&) override { PWorkFactory::instance().validate(mS); }

private:
    // Borrowed, not owned. The command runs later than the call that queues it, so the SimStruct
    // must still exist at that point.
    SimStruct* mS;
};

bool isDelay(PRIM_TYPE t) { return t == P_DELAY || t == P_SAMPLEDELAY; }

// Feedthrough of a delay: some element of length 0.
bool delayFeedsThrough(SimStruct* S) {
    // Feedthrough is a flag of the whole port, so one zero among the lengths is enough. Lengths
    // are cut towards zero first: {3, 0.6, 5} gives true because 0.6 becomes 0, while {3, 1.9}
    // gives false. An empty parameter gives false.
    const DialogDoubles lengths(S, kValueParam);
    for (std::size_t k = 0; k < lengths.count(); ++k)
        if (std::trunc(lengths.real()[k]) == 0) return true;
    return false;
}

// The numbers of ports that the kind fixes whatever the dialog says.
void fixedPortCounts(SimStruct* S, PRIM_TYPE type, int& inputs, int& outputs) {
    // Both counts arrive holding the dialog's numbers and are overwritten by reference. A kind
    // that falls to the default keeps what the dialog gave.
    switch (type) {
        case P_MINIMUM:
        case P_MAXIMUM:
        case P_DIV:
        case P_HYPOT:
        case P_ATAN2:
        case P_DIM:
        case P_MOD:
        case P_MAGMIN:
        case P_MAGMAX:
        case P_POW:
        case P_POWR:
        case P_FLOATACC:
        case P_LDEXP:
            inputs = 2, outputs = 1;
            break;
        case P_SATURATE:
        case P_HYPOT3D:
        case P_FLOATMULTACC:
            inputs = 3, outputs = 1;
            break;
        case P_COT:
        case P_SINPI:
        case P_COSPI:
        case P_TANPI:
        case P_COTPI:
        case P_ACOSPI:
        case P_ASINPI:
        case P_ATANPI:
        case P_CBRT:
        case P_RINT:
        case P_ROUND:
        case P_FLOOR:
        case P_CEIL:
        case P_SQRT:
        case P_EXP2:
        case P_EXP10:
        case P_LOG2:
        case P_LOG10:
        case P_EXPM1:
        case P_LOG1P:
        case P_FRAC:
        case P_ILOGB:
            inputs = 1, outputs = 1;
            break;
        case P_SINCOS:
        case P_SINCOSPI:
            inputs = 1, outputs = 2;
            break;
        case P_ADDSUBFUSED:
            inputs = 2, outputs = 2;
            break;
        case P_POLYNOMIAL:
            // Just the input count is replaced here; the output count stays the dialog's. A
            // "banks" value of 4 gives two inputs, 1 or less gives one.
            inputs = getIntParamFromPath(ssGetPath(S), "banks") > 1 ? 2 : 1;
            break;
        default:
            break;
    }
}

void setOutputType(SimStruct* S, int j, DTypeId id) {
    // The bound lets callers name ports that this block may not have: the list {0, 2, 3} on a
    // block with two outputs sets port 0 and skips the rest.
    if (j < ssGetNumOutputPorts(S)) ssSetOutputPortDataType(S, j, id);
}

void setBooleanOutputs(SimStruct* S, std::initializer_list<int> ports) {
    for (int j : ports) setOutputType(S, j, SS_BOOLEAN);
}

// The outputs' types where the dialog or the kind decides them already.
void outputTypes(SimStruct* S, PRIM_TYPE type) {
    const PDialogDataTypeInfo dialog(S);
    // Leaving here keeps the dynamic type that sizes gave each output, also for the kinds whose
    // types the switch below would set.
    if (!dialog.isValid()) return;
    const DTypeId id = dialog.GetDataTypeId(S);
    // Each output first takes the dialog's type and the switch then overwrites single ports, so
    // this loop has to stay ahead of it.
    for (int j = 0; j < ssGetNumOutputPorts(S); ++j) ssSetOutputPortDataType(S, j, id);
    switch (type) {
        case P_CONVERT:
            // The second output becomes an unsigned fixed-point type of word length 1 and fraction
            // length 0, which holds just 0 or 1. The last argument keeps it out of data type
            // override.
            if (ssGetNumOutputPorts(S) == 2) setOutputType(S, 1, ssRegisterDataTypeFxpBinaryPoint(S, 0, 1, 0, 0));
            break;
        case P_CHANNELIN:
        case P_CHANNELOUT: {
            // The dossier supplies the port positions, since the packet-begin and channel outputs
            // are optional. The valid output is typed in either case.
            const ChannelBlockDossier dossier(S);
            if (dossier.hasPacketBegin()) setOutputType(S, dossier.getPacketBeginIndex(), SS_BOOLEAN);
            setOutputType(S, dossier.getValidIndex(), SS_BOOLEAN);
            if (dossier.hasChannelOutput()) setOutputType(S, dossier.getChannelIndex(), SS_UINT8);
            break;
        }
        case P_CONST:
            // With the internal rule the type is derived from the constant's own values, real and
            // imaginary parts together, and replaces the dialog's type. With the propagated type
            // kept, port 0 goes back to dynamic, undoing the loop above. Other modes keep the
            // dialog's type.
            if (dialog.mode() == PDialogDataTypeInfo::kInternalRule) {
                const DialogDoubles values(S, kValueParam);
                const BestDataType best =
                    determineBestDataTypeForVectorComplex(values.real(), values.imag(), values.count());
                setOutputType(
                    S, 0, ssRegisterDataTypeFxpBinaryPoint(S, best.isSigned, best.wordLength, best.fractionLength, 0));
            } else if (dialog.mode() == PDialogDataTypeInfo::kKeepPropagated) {
                setOutputType(S, 0, DYNAMICALLY_TYPED);
            }
            break;
        case P_SELECTOR:
            if (ssGetNumOutputPorts(S) == 2) setOutputType(S, 1, SS_BOOLEAN);
            break;
        case P_SEQUENCER:
        case P_CONST_ALT:
        case P_STALLBOUNDARY0:
        case P_STALLBOUNDARY1:
            setBooleanOutputs(S, {0});
            break;
        case P_FIFO:
        case P_NESTEDLOOPS:
            // Port 1 is left out on purpose of the list: it keeps the dialog's type.
            setBooleanOutputs(S, {0, 2, 3});
            break;
        case P_FORLOOPA:
            setBooleanOutputs(S, {0, 1});
            break;
        case P_FORLOOPB:
            setBooleanOutputs(S, {0, 1, 2, 3, 4});
            break;
        case P_FLOATCLASSIFIER:
            setBooleanOutputs(S, {0, 1, 2, 3});
            break;
        case P_ACCUMULATOR:
            // Port 0 keeps the dialog's type; the three after it are flags.
            setBooleanOutputs(S, {1, 2, 3});
            break;
        default:
            break;
    }
}

// The value parameter must hold what the kind shapes its ports by.
void requireValues(SimStruct* S, std::size_t count) {
    if (count == 0) FENBA_showErrorMessage("EMPTY_VALUE_PARAMETER", {{"block", ssGetPath(S)}});
}

void setOutputVector(SimStruct* S, int j, int n) {
    if (j < ssGetNumOutputPorts(S)) ssSetOutputPortVectorDimension(S, j, n);
}

void setInputReal(SimStruct* S, int k) {
    if (k < ssGetNumInputPorts(S)) ssSetInputPortComplexSignal(S, k, COMPLEX_NO);
}

void setOutputReal(SimStruct* S, int j) {
    if (j < ssGetNumOutputPorts(S)) ssSetOutputPortComplexSignal(S, j, COMPLEX_NO);
}

// Output complexity, then the shapes and sample times that the kind fixes.
void portShapes(SimStruct* S, PRIM_TYPE type) {
    const int nOut = ssGetNumOutputPorts(S);
    // Defaults for each output: complexity and width are left to propagation. The two switches
    // below narrow them, so they must come later.
    for (int j = 0; j < nOut; ++j) {
        ssSetOutputPortComplexSignal(S, j, COMPLEX_INHERITED);
        ssSetOutputPortWidth(S, j, DYNAMICALLY_SIZED);
    }
    switch (type) {
        case P_CONSTMULT:
        case P_DUALMEM:
        case P_LUT:
        case P_CONST: {
            // Complex values make each output complex. Real values settle it just for P_LUT and
            // P_CONST; the other two kinds keep the inherited complexity, so a complex input
            // signal can still decide it.
            const bool complex = DialogDoubles(S, kValueParam).isComplex();
            for (int j = 0; j < nOut; ++j)
                if (complex)
                    ssSetOutputPortComplexSignal(S, j, COMPLEX_YES);
                else if (type == P_LUT || type == P_CONST)
                    ssSetOutputPortComplexSignal(S, j, COMPLEX_NO);
            break;
        }
        case P_CONST_ALT:
            for (int j = 0; j < nOut; ++j) ssSetOutputPortComplexSignal(S, j, COMPLEX_NO);
            break;
        default:
            break;
    }
    // One sample time for the whole block is the default. It must be set before the switch,
    // because the channel kinds may replace it there with port-based times.
    ssSetNumSampleTimes(S, 1);
    switch (type) {
        case P_CONSTMULT: {
            const std::size_t n = mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam));
            // Several constants fix the output width to their number. A single one leaves the
            // width dynamic, to be settled by propagation.
            if (n > 1) setOutputVector(S, 0, static_cast<int>(n));
            break;
        }
        case P_MUX:
        case P_LUT:
            setInputReal(S, 0);
            break;
        case P_DUALMEM:
            for (int k : {1, 2}) setInputReal(S, k);
            // The second write port moves the remaining real-valued inputs from position 3 to
            // positions 4 and 5. Input 3 then keeps its inherited complexity, as input 0 does in
            // both layouts.
            if (DualMemPortInfo(S).hasSecondWritePort()) {
                setInputReal(S, 4);
                setInputReal(S, 5);
            } else {
                setInputReal(S, 3);
            }
            break;
        case P_CHANNELIN:
        case P_CHANNELOUT: {
            const ChannelBlockDossier dossier(S);
            // Ports ahead of the first data port are scalar and real on both sides: with a first
            // data index of 2, these are ports 0 and 1. Data ports keep the inherited shape.
            for (int k = 0; k < dossier.getFirstDataIndex(); ++k) {
                setOutputVector(S, k, 1);
                setOutputReal(S, k);
                setInputReal(S, k);
            }
            // Three elements in the value parameter select port-based sample times.
            // initializeSampleTimes tests the same count, and the two must agree, or the block
            // would set a block time while its ports carry their own.
            if (mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)) == 3) {
                ssSetNumSampleTimes(S, PORT_BASED_SAMPLE_TIMES);
                for (int k = 0; k < ssGetNumInputPorts(S); ++k) {
                    ssSetInputPortSampleTime(S, k, INHERITED_SAMPLE_TIME);
                    ssSetInputPortOffsetTime(S, k, 0.0);
                }
                for (int j = 0; j < nOut; ++j) {
                    ssSetOutputPortSampleTime(S, j, INHERITED_SAMPLE_TIME);
                    ssSetOutputPortOffsetTime(S, j, 0.0);
                }
            }
            break;
        }
        case P_FIFO: {
            // Rows count here, not elements: a 4x2 parameter gives width 4 to all four outputs,
            // while a 1x4 one counts as one row and leaves output 1 dynamic.
            const int rows = static_cast<int>(mxGetM(ssGetSFcnParam(S, kValueParam)));
            requireValues(S, static_cast<std::size_t>(rows));
            for (int j : {0, 2, 3}) setOutputVector(S, j, rows);
            setOutputReal(S, 0);
            if (rows > 1) setOutputVector(S, 1, rows);
            setInputReal(S, 0);
            setInputReal(S, 2);
            if (ssGetNumInputPorts(S) == 4) setInputReal(S, 3);
            break;
        }
        case P_NESTEDLOOPS:
            setOutputVector(S, 0, 1);
            break;
        case P_CONST:
        case P_CONST_ALT: {
            const std::size_t n = mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam));
            // Checked before the element count becomes the output width, since an empty constant
            // has no width to give.
            requireValues(S, n);
            setOutputVector(S, 0, static_cast<int>(n));
            break;
        }
        default:
            break;
    }
}

void sizes(SimStruct* S) {
    invalidateDataConversionCache();
    ssFxpSetU32BitRegionCompliant(S, 1);
    initFloatPrecisions(S);
    InputTypeValidation::instance().initRules();

    ssSetNumSFcnParams(S, kNumDialogParams);
    // On a wrong parameter count Simulink reports the mismatch itself once this returns. Going on
    // would read parameters that may not exist.
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) return;
    const PRIM_TYPE type = getPrimBlockType(S);
    if (type == P_INVALID) {
        // mxArrayToString gives NULL for a parameter that is not text, hence the fallback to an
        // empty name. The text is copied before mxFree releases the buffer.
        char* name = mxArrayToString(ssGetSFcnParam(S, 0));
        const std::string primitive = name ? name : "";
        mxFree(name);
        FENBA_showErrorMessage("UNKNOWN_PRIMITIVE_TYPE", {{"block", ssGetPath(S)}, {"primitive", primitive}});
    }

    int inputs = readInputCount(S);
    int outputs = readOutputCount(S);
    requireTypeMode(ssGetPath(S), ssGetSFcnParam(S, 3));
    // The lengths are read for delays alone; other kinds short-circuit to true. The two kinds in
    // noFeedthrough below override this result.
    const bool feedthrough = !isDelay(type) || delayFeedsThrough(S);
    fixedPortCounts(S, type, inputs, outputs);
    const bool noFeedthrough = type == P_FIFO || type == P_FORLOOPB;

    if (!ssSetNumInputPorts(S, inputs)) return;
    for (int k = 0; k < inputs; ++k) {
        // Contiguous signals let the step read a port through one plain pointer instead of a
        // pointer for each element.
        ssSetInputPortRequiredContiguous(S, k, 1);
        ssSetInputPortWidth(S, k, DYNAMICALLY_SIZED);
        ssSetInputPortDataType(S, k, DYNAMICALLY_TYPED);
        ssSetInputPortDirectFeedThrough(S, k, feedthrough && !noFeedthrough);
        ssSetInputPortComplexSignal(S, k, COMPLEX_INHERITED);
    }
    if (!ssSetNumOutputPorts(S, outputs)) return;
    // The dynamic type goes in first because outputTypes may leave ports untouched. Both calls
    // after it check the port count, so they must follow ssSetNumOutputPorts.
    for (int j = 0; j < outputs; ++j) ssSetOutputPortDataType(S, j, DYNAMICALLY_TYPED);
    outputTypes(S, type);
    portShapes(S, type);

    ssSetNumIWork(S, 0);
    // The single slot holds the PWork object: start or the control block's command fills it, and
    // terminate takes it out.
    ssSetNumPWork(S, 1);
    // A kind with state (the sequencer's is one for all channels) steps at
    // the model's rate even after a constant, and the blocks at a generated
    // subsystem's boundary run, and record, at every step of the model, even
    // when what they pass is constant: each step is a cycle of the hardware.
    const bool everyStep = hasPerChannelState(type) || type == P_SEQUENCER || type == P_GPIN || type == P_GPOUT;
    ssSetOptions(S, everyStep ? SS_OPTION_DISALLOW_CONSTANT_SAMPLE_TIME : 0);
    // States the size of the shared wires that start then allocates. The step checks its ports
    // against the same limit, MAX_PORT_WIRES.
    GlobalTempVars::instance().Request(MAX_PORT_WIRES, MAX_PORT_WIRES);
}

}  // namespace

void initializeSizes(SimStruct* S) {
    FENBAExceptionErrorHandler handler;
    // The registered handler is a local object, so the previous one must be back in place on each
    // way out; otherwise the registration would point to a dead stack object.
    FENBAExceptionErrorHandler* previous = registerExceptionHandler(&handler);
    FENBA_loadMessageHandler();
    try {
        sizes(S);
    } catch (...) {
        // Restored before the rethrow, so the caller handles the exception under its own handler.
        restoreExceptionHandler(previous);
        throw;
    }
    restoreExceptionHandler(previous);
}

void initializeSampleTimes(SimStruct* S) {
    // With a control block, validation is queued to run before the model compiles. Without one
    // nothing is queued here and start validates directly.
    if (CControl* control = findControlForBlock(S))
        control->ExecuteCommandBeforeCompile(std::make_unique<PWorkValidate>(S));
    const PRIM_TYPE type = getPrimBlockType(S);
    switch (type) {
        case P_CHANNELIN:
        case P_CHANNELOUT:
            // With three elements the ports already carry their sample times from the sizes stage,
            // so no block time is set and the debug switch merely prints them.
            if (mxGetNumberOfElements(ssGetSFcnParam(S, kValueParam)) != 3) {
                ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
                ssSetOffsetTime(S, 0, 0.0);
            } else if (g_debug) {
                for (int k = 0; k < ssGetNumInputPorts(S); ++k)
                    mexPrintf("%s input port %d sample time = [%g, %g]\n", ssGetPath(S), k,
                              ssGetInputPortSampleTime(S, k), ssGetInputPortOffsetTime(S, k));
                for (int j = 0; j < ssGetNumOutputPorts(S); ++j)
                    mexPrintf("%s output port %d sample time = [%g, %g]\n", ssGetPath(S), j,
                              ssGetOutputPortSampleTime(S, j), ssGetOutputPortOffsetTime(S, j));
            }
            break;
        case P_CONST:
        case P_CONST_ALT:
            // An infinite period is Simulink's constant sample time: the output is not computed
            // again at later steps.
            ssSetSampleTime(S, 0, mxGetInf());
            ssSetOffsetTime(S, 0, 0.0);
            break;
        default:
            ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
            ssSetOffsetTime(S, 0, 0.0);
            break;
    }
}

}  // namespace primsim
