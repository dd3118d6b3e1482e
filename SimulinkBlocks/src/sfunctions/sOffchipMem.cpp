// The external RAM block: dialog parameters and their checks, the ports of
// up to five write and five read interfaces, and the conversion of values
// between the signals and the memory (OffchipMem.h), which does each
// step's work.
#define S_FUNCTION_NAME sOffchipMem
// Keeps one memory object and two lists of burst queues in the block's pointer work slots, and
// derives the port layout from the write and read counts. Sizes checks the dialog before it
// declares ports; start builds the objects from the same parameters. In a step, mdlOutputs copies
// the memory's present state to the signals, then mdlUpdate gathers the inputs and passes them
// with the queues to latchAndAdvance. Inputs therefore show at the outputs in a later step at the
// earliest. Terminate takes the objects back from the slots and deletes them.
#define S_FUNCTION_LEVEL 2

#include "MemoryBlock.h"
#include "OffchipMem.h"

#include "fixedpoint.h"
#include "simstruc.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using memblock::Form;

// Values index the dialog parameters and kParamNames alike, so an entry moved here has to move
// there and in the dialog too. PARAM_COUNT stays last because it serves as the count.
enum Param { WRITES, READS, DATA_WIDTH, ADDRESS_WIDTH, WAIT_STATES, LATENCY, SIZE, OFFSET, PARAM_COUNT };

char const* const kParamNames[PARAM_COUNT] = {
    "Number Of Write Interfaces", "Number Of Read Interfaces", "Data Width", "Address Width",
    "Wait States Per Write",      "Maximum Latency",           "Size",       "Offset"};

char const* const kUnsupportedType = "This block only supports data types double and fixed-point ";

// Indices into the pointer work vector; mdlInitializeSizes reserves three slots, which has to grow
// with this list.
enum Slot { MEMORY, READ_BURSTS, WRITE_BURSTS };

std::uint32_t param(SimStruct* S, Param p) { return memblock::param(S, p); }

// Widths of 8, 16 and 32 travel as doubles, which hold such integers exactly; 64 and 128 need a
// multiword fixed-point type.
bool wide(SimStruct* S) { return param(S, DATA_WIDTH) > 32; }

// Write interface w: data 4w, address 4w + 1, enable 4w + 2, burst 4w + 3;
// read interface r after them: address, enable, burst.
int_T readPort(std::uint32_t writes, std::uint32_t r) { return static_cast<int_T>(4 * writes + 3 * r); }

// The word form comes from input port 0's type; a block without ports has
// nothing to convert and keeps the double form.
Form form(SimStruct* S)
{
    return ssGetNumInputPorts(S) == 0 ? Form::Doubles : memblock::formOf(S, ssGetInputPortDataType(S, 0));
}

sOffchipMem* memory(SimStruct* S) { return static_cast<sOffchipMem*>(ssGetPWork(S)[MEMORY]); }

// The slot holds a bare void pointer, so nothing checks T: READ_BURSTS and WRITE_BURSTS both need
// T = BurstQueue, and MEMORY must be read through memory() instead.
template <class T>
std::vector<T>& slot(SimStruct* S, Slot s)
{
    return *static_cast<std::vector<T>*>(ssGetPWork(S)[s]);
}

// Reads the signal as one contiguous double, which relies on the contiguous flag set in
// mdlInitializeSizes and on the port not carrying a fixed-point word.
double input(SimStruct* S, int_T port) { return *static_cast<double const*>(ssGetInputPortSignal(S, port)); }

void output(SimStruct* S, int_T port, bool flag) { *ssGetOutputPortRealSignal(S, port) = flag ? 1.0 : 0.0; }

void reportError(SimStruct* S, sOffchipMem const& m)
{
    if (m.errorFlag())
        ssSetErrorStatus(S, m.message().c_str());
}

} // namespace

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S)
{
    // Stops before any value is read when a parameter is not defined yet. After that the first
    // failing check sets the message: a count of 5 passes, 6 is refused.
    if (!memblock::parametersDefined(S, kParamNames, PARAM_COUNT))
        return;
    if (param(S, WRITES) > 5)
        ssSetErrorStatus(S, "Number of write interfaces must be less than or equal to 5.");
    else if (param(S, READS) > 5)
        ssSetErrorStatus(S, "Number of read interfaces must be less than or equal to 5.");
    else
        memblock::checkGeometry(S, DATA_WIDTH, "Data width parameter must be 8, 16, 32, 64 or 128.");
}

static void mdlInitializeSizes(SimStruct* S)
{
    ssSetNumSFcnParams(S, PARAM_COUNT);
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S)) {
        ssSetErrorStatus(S, "Error - incorrect number of parameters");
        return;
    }
    ssFxpSetU32BitRegionCompliant(S, 1);
    mdlCheckParameters(S);
    if (ssGetErrorStatus(S))
        return;
    ssSetNumContStates(S, 0);
    ssSetNumDiscStates(S, 0);

    std::uint32_t const writes = param(S, WRITES), reads = param(S, READS);
    // With 2 writes and 1 read this gives 4 * 2 + 3 * 1 = 11 inputs and 2 + 3 * 1 = 5 outputs: one
    // busy flag per write interface, then data and two flags per read interface.
    int_T const inputs = readPort(writes, reads), outputs = static_cast<int_T>(writes + 3 * reads);
    if (!ssSetNumInputPorts(S, inputs)) {
        ssSetErrorStatus(S, "Error - incorrect number of input ports");
        return;
    }
    if (!ssSetNumOutputPorts(S, outputs)) {
        ssSetErrorStatus(S, "Error - incorrect number of output ports");
        return;
    }
    // A sizes-only call from the command line keeps double data ports.
    DTypeId data = SS_DOUBLE;
    // The type is an unsigned integer of the full data width with no fraction bits; the last
    // argument keeps a data type override from changing it.
    if (wide(S) && ssGetSimMode(S) != SS_SIMMODE_SIZES_CALL_ONLY)
        data = ssRegisterDataTypeFxpBinaryPoint(S, 0, static_cast<int_T>(param(S, DATA_WIDTH)), 0, 0);
    for (int_T k = 0; k < inputs; ++k) {
        ssSetInputPortWidth(S, k, 1);
        // mdlOutputs reads no input signal, so the block can stand in a feedback loop without
        // making it algebraic. Using an input there would require this flag to change.
        ssSetInputPortDirectFeedThrough(S, k, 0);
        ssSetInputPortRequiredContiguous(S, k, 1);
        // The bound matters as much as the remainder: with 2 writes, ports 0 and 4 carry data,
        // while port 8 also divides by 4 but is the first read address.
        bool const isData = k < static_cast<int_T>(4 * writes) && k % 4 == 0;
        ssSetInputPortDataType(S, k, isData ? data : SS_DOUBLE);
    }
    for (int_T k = 0; k < outputs; ++k) {
        ssSetOutputPortWidth(S, k, 1);
        // Skips the busy flags first: with 2 writes and 2 reads, the data outputs are ports 2 and
        // 5.
        bool const isData = k >= static_cast<int_T>(writes) && (k - static_cast<int_T>(writes)) % 3 == 0;
        ssSetOutputPortDataType(S, k, isData ? data : SS_DOUBLE);
    }

    ssSetNumSampleTimes(S, 1);
    ssSetNumRWork(S, 0);
    ssSetNumIWork(S, 0);
    ssSetNumPWork(S, 3);
    ssSetNumModes(S, 0);
    ssSetNumNonsampledZCs(S, 0);
}

static void mdlInitializeSampleTimes(SimStruct* S)
{
    ssSetSampleTime(S, 0, INHERITED_SAMPLE_TIME);
    ssSetOffsetTime(S, 0, 0.0);
}

#define MDL_START
static void mdlStart(SimStruct* S)
{
    std::uint32_t const writes = param(S, WRITES), reads = param(S, READS);
    fxpStorageContainerCategory const expected = wide(S) ? FXP_STORAGE_MULTIWORD : FXP_STORAGE_DOUBLE;
    bool const inputMatches =
        ssGetNumInputPorts(S) == 0 || ssGetDataTypeStorageContainCat(S, ssGetInputPortDataType(S, 0)) == expected;
    // The first read data output comes right after the busy flags, at index writes; without read
    // interfaces there is no such port to ask about.
    bool const outputMatches = reads == 0 || ssGetDataTypeStorageContainCat(
                                                 S, ssGetOutputPortDataType(S, static_cast<int_T>(writes))) == expected;
    if (!inputMatches || !outputMatches) {
        ssSetErrorStatus(S, "Data width parameter did not match either input or output data type ");
        return;
    }
    // The work slots own the memory and the burst queues until mdlTerminate.
    ssGetPWork(S)[MEMORY] = std::make_unique<sOffchipMem>(writes, reads, param(S, DATA_WIDTH), param(S, WAIT_STATES),
                                                          param(S, LATENCY), param(S, SIZE), param(S, OFFSET))
                                .release();
    // One queue per interface, kept between steps, since a burst can outlast the step that
    // requested it.
    ssGetPWork(S)[READ_BURSTS] = std::make_unique<std::vector<BurstQueue>>(reads).release();
    ssGetPWork(S)[WRITE_BURSTS] = std::make_unique<std::vector<BurstQueue>>(writes).release();
}

static void mdlOutputs(SimStruct* S, int_T)
{
    Form const f = form(S);
    if (f == Form::Unsupported) {
        ssSetErrorStatus(S, kUnsupportedType);
        return;
    }
    sOffchipMem const& m = *memory(S);
    std::uint32_t const writes = m.numWrite();
    for (std::uint32_t w = 0; w < writes; ++w)
        output(S, static_cast<int_T>(w), m.busy(w));
    for (std::uint32_t r = 0; r < m.numRead(); ++r) {
        int_T const port = static_cast<int_T>(writes + 3 * r);
        sOffchipMem::DataWord const& result = m.readResult(r);
        if (f == Form::Doubles) {
            *ssGetOutputPortRealSignal(S, port) = result.data;
        } else {
            // Sixteen bytes hold the widest word, 128 bits; a shorter word leaves the rest zero,
            // and bytesPerWord tells writeWord how much counts.
            unsigned char word[16] = {0};
            std::copy(result.bytes.begin(), result.bytes.end(), word);
            memblock::writeWord(S, port, word, m.bytesPerWord());
        }
        output(S, port + 1, result.valid);
        output(S, port + 2, result.thirdFlag);
    }
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    Form const f = form(S);
    if (f == Form::Unsupported) {
        ssSetErrorStatus(S, kUnsupportedType);
        return;
    }
    sOffchipMem& m = *memory(S);
    std::uint32_t const writes = m.numWrite();
    // Sized once before the loop, because writeInputs receives pointers into these arrays; growing
    // the vector later would move them and leave the pointers dangling. It also has to outlive the
    // latchAndAdvance call.
    std::vector<std::array<unsigned char, 16>> words(writes);
    std::vector<WriteInputs> writeInputs;
    for (std::uint32_t w = 0; w < writes; ++w) {
        int_T const port = static_cast<int_T>(4 * w);
        words[w].fill(0);
        // Both representations are always handed over; the one that the word form does not use
        // stays zero.
        double data = 0.0;
        if (f == Form::Doubles)
            data = input(S, port);
        else
            memblock::readWord(S, port, words[w].data(), m.bytesPerWord());
        writeInputs.push_back({data, words[w].data(), input(S, port + 1), input(S, port + 2), input(S, port + 3)});
    }
    std::vector<ReadInputs> readInputs;
    for (std::uint32_t r = 0; r < m.numRead(); ++r) {
        int_T const port = readPort(writes, r);
        readInputs.push_back({input(S, port), input(S, port + 1), input(S, port + 2)});
    }
    latchAndAdvance(m, slot<BurstQueue>(S, READ_BURSTS), slot<BurstQueue>(S, WRITE_BURSTS), writeInputs, readInputs);
    reportError(S, m);
}

static void mdlTerminate(SimStruct* S)
{
    // The engine terminates blocks that never started too: nothing was made
    // (sizes that stopped early declared no work at all).
    void** work = ssGetPWork(S);
    // A null MEMORY slot means that mdlStart returned before it built anything, for example on a
    // data type mismatch.
    if (!work || !work[MEMORY])
        return;
    if (form(S) == Form::Unsupported) {
        ssSetErrorStatus(S, "Unknown data type found in mdlTerminate ");
        return;
    }
    // The three owners delete their objects when the function returns, after the slots below are
    // cleared. A second call then finds MEMORY null and does nothing.
    const std::unique_ptr<sOffchipMem> m(memory(S));
    const std::unique_ptr<std::vector<BurstQueue>> readBursts(static_cast<std::vector<BurstQueue>*>(work[READ_BURSTS]));
    const std::unique_ptr<std::vector<BurstQueue>> writeBursts(
        static_cast<std::vector<BurstQueue>*>(work[WRITE_BURSTS]));
    work[MEMORY] = work[READ_BURSTS] = work[WRITE_BURSTS] = nullptr;
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
