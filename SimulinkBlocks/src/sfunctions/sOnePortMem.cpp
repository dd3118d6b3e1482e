// The single-port RAM block: dialog parameters and their checks, ports and
// data types, and the conversion of values between the signals and the
// memory object (OnePortMem.h), which does each step's work.
#define S_FUNCTION_NAME sOnePortMem
// Wraps a single memory object, held in pointer work slot 0, as a block with five inputs and four
// outputs. Sizes picks the type of the data ports from the data width, and start confirms that
// type before it builds the object. In a step, mdlOutputs publishes the object's data and flags,
// and mdlUpdate then passes the inputs to its step method. Errors the object records are passed on
// to Simulink after construction and after both step calls.
#define S_FUNCTION_LEVEL 2

#include "MemoryBlock.h"
#include "OnePortMem.h"

#include "fixedpoint.h"
#include "simstruc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Values index the dialog parameters and kParamNames alike, so both lists and the dialog must keep
// one order; PARAM_COUNT has to stay last.
enum Param { DATA_WIDTH, ADDRESS_WIDTH, WAIT_STATES, LATENCY, SIZE, OFFSET, PARAM_COUNT };

const char* const kParamNames[PARAM_COUNT] = {"Data Width",      "Address Width", "Wait States Per Write",
                                              "Maximum Latency", "Size",          "Offset"};

const char* const kUnsupportedType = "This block only supports data types double and fixed-point ";

std::uint32_t param(SimStruct* S, Param p) { return memblock::param(S, p); }

// Decides the data port type in sizes and the storage expected in start, so the two agree: 32
// still means double, 64 means multiword.
bool wide(SimStruct* S) { return param(S, DATA_WIDTH) > 32; }

using memblock::Form;
using memblock::formOf;

sOnePortMem* memory(SimStruct* S) { return static_cast<sOnePortMem*>(ssGetPWork(S)[0]); }

void reportError(SimStruct* S, const sOnePortMem& m)
{
    if (m.errorFlag())
        ssSetErrorStatus(S, m.message().c_str());
}

// Goes through the signal pointer array, which is meant for ports not declared contiguous. Ports 1
// to 4 never are; port 0 is read this way just in the double form.
double input(SimStruct* S, int_T port) { return *ssGetInputPortRealSignalPtrs(S, port)[0]; }

} // namespace

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S)
{
    if (memblock::parametersDefined(S, kParamNames, PARAM_COUNT))
        memblock::checkGeometry(S, DATA_WIDTH, "Data width parameter must be 8, 16, 32, 64 or 128 ");
}

static void mdlInitializeSizes(SimStruct* S)
{
    ssSetNumSFcnParams(S, PARAM_COUNT);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) {
        ssSetErrorStatus(S, "Error - incorrect number of parameters");
        return;
    }
    mdlCheckParameters(S);
    if (ssGetErrorStatus(S))
        return;
    ssSetNumContStates(S, 0);
    ssSetNumDiscStates(S, 0);

    if (!ssSetNumInputPorts(S, 5))
        return;
    for (int_T k = 0; k < 5; ++k) {
        ssSetInputPortWidth(S, k, 1);
        // Inputs are consumed in mdlUpdate, not in mdlOutputs, so no output depends on an input of
        // the same step.
        ssSetInputPortDirectFeedThrough(S, k, 0);
    }
    if (!ssSetNumOutputPorts(S, 4)) {
        ssSetErrorStatus(S, "Error - incorrect number of output ports");
        return;
    }
    for (int_T k = 0; k < 4; ++k)
        ssSetOutputPortWidth(S, k, 1);

    ssSetNumSampleTimes(S, 1);
    ssSetNumRWork(S, 0);
    ssSetNumIWork(S, 0);
    ssSetNumPWork(S, 1);
    ssSetNumModes(S, 0);
    ssSetNumNonsampledZCs(S, 0);

    if (!wide(S)) {
        ssSetInputPortRequiredContiguous(S, 0, 0);
        ssSetInputPortDataType(S, 0, SS_DOUBLE);
        ssSetOutputPortDataType(S, 0, SS_DOUBLE);
        return;
    }
    ssFxpSetU32BitRegionCompliant(S, 1);
    // A sizes-only call from the command line keeps double data ports.
    if (ssGetSimMode(S) != SS_SIMMODE_SIZES_CALL_ONLY) {
        // Unsigned, without fraction bits: a data width of 64 gives a 64-bit unsigned integer.
        // Input and output share the one id.
        const DTypeId id = ssRegisterDataTypeFxpBinaryPoint(S, 0, static_cast<int_T>(param(S, DATA_WIDTH)), 0, 0);
        ssSetInputPortDataType(S, 0, id);
        ssSetOutputPortDataType(S, 0, id);
    }
    // readWord takes the wide word from the port as a block of bytes, so its parts must lie
    // together in memory.
    ssSetInputPortRequiredContiguous(S, 0, 1);
}

static void mdlInitializeSampleTimes(SimStruct* S)
{
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S)
{
    const fxpStorageContainerCategory expected = wide(S) ? FXP_STORAGE_MULTIWORD : FXP_STORAGE_DOUBLE;
    // Types can still differ from what sizes asked for, so both data ports are compared before a
    // memory exists; a mismatch leaves slot 0 unset.
    if (ssGetDataTypeStorageContainCat(S, ssGetInputPortDataType(S, 0)) != expected ||
        ssGetDataTypeStorageContainCat(S, ssGetOutputPortDataType(S, 0)) != expected) {
        ssSetErrorStatus(S, "Data width parameter did not match either input or output data type ");
        return;
    }
    auto m = std::make_unique<sOnePortMem>(param(S, DATA_WIDTH), param(S, WAIT_STATES), param(S, LATENCY),
                                           param(S, SIZE), param(S, OFFSET));
    ssGetPWork(S)[0] = m.release(); // the work slot owns the memory until mdlTerminate
    // Lets an error recorded while the object was being built stop the simulation before the first
    // step.
    reportError(S, *memory(S));
}

static void mdlOutputs(SimStruct* S, int_T)
{
    sOnePortMem& m = *memory(S);
    const DTypeId id = ssGetOutputPortDataType(S, 0);
    switch (formOf(S, id)) {
    case Form::Doubles: *ssGetOutputPortRealSignal(S, 0) = m.readData(); break;
    case Form::Bytes: {
        unsigned char buffer[16] = {0};
        // A named vector supplies both ends of the copy, so the iterators belong to the same
        // object; it may hold at most the buffer's 16 bytes.
        const std::vector<unsigned char> bytes = m.readBytes();
        std::copy(bytes.begin(), bytes.end(), buffer);
        memblock::writeWord(S, 0, buffer, m.bytesPerWord());
        break;
    }
    // Returns before the flags are written, as a step with an unusable data type has no result to
    // show.
    case Form::Unsupported: ssSetErrorStatus(S, kUnsupportedType); return;
    }
    *ssGetOutputPortRealSignal(S, 1) = m.busy() ? 1.0 : 0.0;
    *ssGetOutputPortRealSignal(S, 2) = m.thirdFlag() ? 1.0 : 0.0;
    *ssGetOutputPortRealSignal(S, 3) = m.readValid() ? 1.0 : 0.0;
    reportError(S, m);
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    sOnePortMem& m = *memory(S);
    const DTypeId id = ssGetInputPortDataType(S, 0);
    // step takes both representations, and the one not filled by the switch stays zero.
    double data = 0.0;
    unsigned char buffer[16] = {0};
    switch (formOf(S, id)) {
    case Form::Doubles: data = input(S, 0); break;
    case Form::Bytes: memblock::readWord(S, 0, buffer, m.bytesPerWord()); break;
    case Form::Unsupported: ssSetErrorStatus(S, kUnsupportedType); return;
    }
    // Inputs 1 and 2 become unsigned integers, while 3 and 4 are flags for which any value but 0
    // counts as set, such as 0.5.
    m.step(data, buffer, memblock::asUnsigned(input(S, 1)), memblock::asUnsigned(input(S, 2)), input(S, 3) != 0.0,
           input(S, 4) != 0.0);
    reportError(S, m);
}

static void mdlTerminate(SimStruct* S)
{
    // Sizes that stopped early declared no work; the engine terminates the
    // block all the same.
    if (!ssGetPWork(S))
        return;
    // The object is deleted when the function returns. If start failed before storing one, the
    // pointer is null and nothing is deleted.
    const std::unique_ptr<sOnePortMem> owned(memory(S));
    ssGetPWork(S)[0] = nullptr;
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
