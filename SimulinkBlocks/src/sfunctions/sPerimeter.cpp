// The boundary block of the block set: its ports pair up by index, one side
// of each pair a plain Simulink signal (double or fixed point), the other a
// block value. Each step converts every value across and, when asked,
// records the values it passes as binary digits, one file per pair.
#define S_FUNCTION_NAME sPerimeter
// Carries values across the border between Simulink types and block values, with the port index
// alone tying an input to its output. Sizes reads the port lists from the block's record, refuses
// pairs that do not join the two kinds, and sets the types known so far; the type callbacks settle
// the rest as Simulink propagates types. Start stores the record, the value objects, the
// conversion records and any open files in work slots, where mdlOutputs finds them. Terminate
// releases them in an order that keeps the record available until the values are gone.
#define S_FUNCTION_LEVEL 2

#include "BlockSetSupport.h"
#include "FennickTypes.h"

#include <blockdossier/MatlabHelpers.h>

#include "fixedpoint.h"
#include "simstruc.h"

#include <exception>
#include <memory>
#include <string>

namespace {

using fennick::ConversionRecords;
using PortInfo = BlockDossier::PortInfo;

// Slots of the pointer work vector. ENTRY_COUNT sizes that vector, so new slots go before it.
enum Entry { RECORD, FILES, INPUT_VALUES, OUTPUT_VALUES, INPUT_RECORDS, OUTPUT_RECORDS, ENTRY_COUNT };

std::string blockParam(SimStruct* S, char const* name)
{
    // The text comes from MATLAB's allocator and has to go back through mxFree; the returned
    // string is a copy made before that happens.
    std::unique_ptr<char, decltype(&mxFree)> text(get_param_string(ssGetPath(S), name), &mxFree);
    return text.get();
}

// How the block's "externalType" types its Simulink side.
enum class External { FixedPoint, Double, Inherited };

External externalType(SimStruct* S)
{
    std::string const type = blockParam(S, "externalType");
    if (type == "Simulink Fixed Point Type")
        return External::FixedPoint;
    // Any text other than the two known choices counts as inherited.
    return type == "Double" ? External::Double : External::Inherited;
}

// The port at `index` of a list, or null past its end.
PortInfo const* at(std::vector<PortInfo> const& ports, int index)
{
    // The pointer refers into the list itself and holds while that list is unchanged. Just the
    // upper end is tested, so callers must pass an index of 0 or more.
    return index < static_cast<int>(ports.size()) ? &ports[index] : nullptr;
}

// The Simulink type of a Simulink-typed port, from the format of the other
// side of its pair; inherited while that format is not known.
DTypeId simulinkType(SimStruct* S, External external, PortInfo const* other)
{
    if (external == External::Double)
        return SS_DOUBLE;
    // A negative bwl marks a format that is not known yet.
    if (external == External::Inherited || !other || other->bwl < 0)
        return DYNAMICALLY_TYPED;
    // The word length is the sum of both parts and bwr is the fraction length: bwl = 8 and bwr = 4
    // give a 12-bit type with 4 fraction bits.
    return ssRegisterDataTypeFxpBinaryPoint(S, other->is_signed, other->bwl + other->bwr, other->bwr, 0);
}

DTypeId namedTypeOrInherited(SimStruct* S, PortInfo const& port)
{
    return port.name.empty() ? DYNAMICALLY_TYPED : fennick::registerNamedType(S, port.name, port.is_complex);
}

// Every pair joins a Simulink type and a block value; other pairs are
// beyond what the block converts.
bool checkPairs(SimStruct* S, BlockDossier const& record)
{
    auto const& inputs = record.portsForDirection(INPORT);
    auto const& outputs = record.portsForDirection(OUTPORT);
    for (int i = 0; i < static_cast<int>(inputs.size()); ++i) {
        PortInfo const* output = at(outputs, i);
        // Equal flags mean two Simulink types or two block values. The message counts from 1, so
        // index 0 is reported as pair 1.
        if (!output || output->simulink_typed == inputs[i].simulink_typed) {
            blockset::fail(S, "Internal error: port pair " + std::to_string(i + 1) +
                                  " of the boundary block must join a Simulink type and a block value");
            return false;
        }
    }
    return true;
}

// Block-value ports get their named types; a Simulink-typed output of a
// fixed-point boundary follows the format of its input.
void retype(SimStruct* S, BlockDossier const& record)
{
    External const external = externalType(S);
    auto const& inputs = record.portsForDirection(INPORT);
    auto const& outputs = record.portsForDirection(OUTPORT);
    // Called again after each accepted proposal and after the defaults, so it must be repeatable:
    // it derives types from the record alone. at() throws if the block has more ports than the
    // record lists.
    for (int i = 0; i < ssGetNumInputPorts(S); ++i)
        if (!inputs.at(i).simulink_typed)
            ssSetInputPortDataType(S, i, fennick::registerNamedType(S, inputs[i].name, inputs[i].is_complex));
    for (int i = 0; i < ssGetNumOutputPorts(S); ++i) {
        PortInfo const& output = outputs.at(i);
        if (!output.simulink_typed) {
            ssSetOutputPortDataType(S, i, fennick::registerNamedType(S, output.name, output.is_complex));
        } else if (external == External::FixedPoint) {
            // The paired input is the block value here, since checkPairs refused equal kinds.
            // While its format is unknown the output keeps the type it has.
            PortInfo const* input = at(inputs, i);
            if (input && input->bwl >= 0)
                ssSetOutputPortDataType(S, i, simulinkType(S, external, input));
        }
    }
}

// Serves both type callbacks. A Simulink-typed port takes the proposed type if it can be
// converted; for a block-value port the proposal itself is not used, and retype sets the type
// named in the record.
void proposeType(SimStruct* S, bool input, int_T port, DTypeId type)
{
    BlockDossier* record = blockset::requireRecord(S);
    if (!record)
        return;
    PortInfo& info = record->portsForDirection(input ? INPORT : OUTPORT).at(port);
    if (info.simulink_typed) {
        if (!fennick::isConvertible(ssGetDataTypeStorageContainCat(S, type))) {
            ssSetErrorStatus(S, "This data type is not currently supported.");
            return;
        }
        if (input)
            ssSetInputPortDataType(S, port, type);
        else
            ssSetOutputPortDataType(S, port, type);
        // Marks the port as settled, so that mdlSetDefaultPortDataTypes does not replace its type
        // with double.
        info.type_set = true;
    }
    retype(S, *record);
}

} // namespace

static void mdlInitializeSizes(SimStruct* S)
{
    fennick::registerBaseTypes(S);
    BlockDossier* record = blockset::findRecord(S);
    if (!record || blockset::reportRecordError(S, *record))
        return;
    ssSetNumSFcnParams(S, static_cast<int_T>(record->param_names.size()));
    // Simulink reports a wrong parameter count itself once sizes returns, so no message is set
    // here.
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S))
        return;
    ssSetNumContStates(S, 0);
    // The steps below, from the pair check to the port counts, work on the port information after
    // this load.
    record->load_static_port_information();
    External const external = externalType(S);
    if (!checkPairs(S, *record))
        return;

    auto const& inputs = record->portsForDirection(INPORT);
    auto const& outputs = record->portsForDirection(OUTPORT);
    if (!ssSetNumInputPorts(S, record->num_inputs))
        return;
    for (int_T i = 0; i < record->num_inputs; ++i) {
        ssSetInputPortWidth(S, i, 1);
        ssSetInputPortRequiredContiguous(S, i, 1);
        // mdlOutputs converts the inputs in the same step, so they must be computed before this
        // block runs.
        ssSetInputPortDirectFeedThrough(S, i, 1);
        // A block-value input stays dynamically typed, which makes Simulink call
        // mdlSetInputPortDataType, where it gets its named type. A Simulink-typed input looks to
        // the output of its pair for the format.
        ssSetInputPortDataType(
            S, i, inputs[i].simulink_typed ? simulinkType(S, external, at(outputs, i)) : DYNAMICALLY_TYPED);
    }
    if (!ssSetNumOutputPorts(S, record->num_outputs))
        return;
    for (int_T i = 0; i < record->num_outputs; ++i) {
        ssSetOutputPortWidth(S, i, 1);
        // Unlike the inputs, a block-value output gets its named type at once if the record
        // already has a name for it.
        ssSetOutputPortDataType(S, i,
                                outputs[i].simulink_typed ? simulinkType(S, external, at(inputs, i))
                                                          : namedTypeOrInherited(S, outputs[i]));
    }

    ssSetNumSampleTimes(S, 1);
    ssSetNumIWork(S, 0);
    ssSetNumRWork(S, 0);
    ssSetNumPWork(S, ENTRY_COUNT);
    ssFxpSetU32BitRegionCompliant(S, 1);
}

#define MDL_SET_INPUT_PORT_DATA_TYPE
static void mdlSetInputPortDataType(SimStruct* S, int_T port, DTypeId type) { proposeType(S, true, port, type); }

#define MDL_SET_OUTPUT_PORT_DATA_TYPE
static void mdlSetOutputPortDataType(SimStruct* S, int_T port, DTypeId type) { proposeType(S, false, port, type); }

#define MDL_SET_DEFAULT_PORT_DATA_TYPES
// Simulink calls this when propagation leaves ports without a type. Doubles go in first and retype
// runs last, so a fixed-point boundary can still give an output its input's format instead of
// double.
static void mdlSetDefaultPortDataTypes(SimStruct* S)
{
    BlockDossier* record = blockset::requireRecord(S);
    if (!record)
        return;
    auto const& inputs = record->portsForDirection(INPORT);
    auto const& outputs = record->portsForDirection(OUTPORT);
    for (int_T i = 0; i < ssGetNumInputPorts(S); ++i)
        if (inputs.at(i).simulink_typed && !inputs[i].type_set)
            ssSetInputPortDataType(S, i, SS_DOUBLE);
    for (int_T i = 0; i < ssGetNumOutputPorts(S); ++i)
        if (outputs.at(i).simulink_typed && !outputs[i].type_set)
            ssSetOutputPortDataType(S, i, SS_DOUBLE);
    retype(S, *record);
}

static void mdlInitializeSampleTimes(SimStruct* S) { blockset::recordSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S)
{
    BlockDossier* record = blockset::requireRecord(S);
    if (!record || blockset::reportRecordError(S, *record))
        return;
    if (!record->register_sample_time(ssGetSampleTime(S, 0)))
        ssSetErrorStatus(S, "This design has no clocks and yet has inputs that are being fed different sample "
                            "times.\nTo fix this, either make your sample times match or add multiple clocks to "
                            "your system.");
    // The record comes first, so that terminate can give back whatever a
    // failing start leaves behind.
    ssGetPWork(S)[RECORD] = record;
    // The empty lists go into their slots before they are filled, so a throw halfway leaves the
    // entries where the handler can reach them.
    blockset::storeEntry(S, INPUT_VALUES, std::make_unique<PortValues>());
    blockset::storeEntry(S, OUTPUT_VALUES, std::make_unique<PortValues>());
    try {
        record->add_input_port_types(*blockset::workEntry<PortValues>(S, INPUT_VALUES));
        record->add_output_port_types(*blockset::workEntry<PortValues>(S, OUTPUT_VALUES));
    } catch (std::exception const& e) {
        // Both lists are released whichever call threw, through the record's own delete methods,
        // which match the add methods that made the values.
        blockset::releaseValues(S, INPUT_VALUES, *record, &BlockDossier::delete_input_port_types);
        blockset::releaseValues(S, OUTPUT_VALUES, *record, &BlockDossier::delete_output_port_types);
        blockset::fail(S, std::string("Error when adding input/output ports : ") + e.what());
        return;
    }
    blockset::storeEntry(S, INPUT_RECORDS, std::make_unique<ConversionRecords>(record->num_inputs));
    blockset::storeEntry(S, OUTPUT_RECORDS, std::make_unique<ConversionRecords>(record->num_outputs));
    // Files are opened just when the record asks for them and "iofile" is not empty; otherwise
    // slot FILES stays unset and mdlOutputs records nothing. The count is that of the inputs
    // because each input stands for one pair.
    if (record->prepare_io_for_simulation()) {
        std::string const names = blockParam(S, "iofile");
        try {
            if (!names.empty())
                blockset::storeEntry(S, FILES, blockset::openFilesByIndex(names, record->num_inputs, "iofile"));
        } catch (std::exception const& e) {
            blockset::fail(S, e.what());
        }
    }
}

static void mdlOutputs(SimStruct* S, int_T)
{
    auto const* record = blockset::workEntry<BlockDossier>(S, RECORD);
    PortValues& inputs = *blockset::workEntry<PortValues>(S, INPUT_VALUES);
    PortValues& outputs = *blockset::workEntry<PortValues>(S, OUTPUT_VALUES);
    auto* files = blockset::workEntry<blockset::Files>(S, FILES);
    auto const& ports = record->portsForDirection(INPORT);
    for (int_T i = 0; i < record->num_inputs; ++i) {
        // Points to the block-value side of the pair in both directions, so the recording below
        // needs no second case.
        FENB_Type* passed = nullptr;
        if (ports[i].simulink_typed) {
            // The value object belongs to the output list, because the block value leaves through
            // output i; it is converted in place and then published.
            passed = outputs.at(i);
            fennick::convertSimulinkToFennick(S, i, *passed, *blockset::workEntry<ConversionRecords>(S, INPUT_RECORDS));
            fennick::publish(S, i, passed);
        } else {
            passed = inputs.at(i);
            // An unconnected input has no signal to read, so the value object keeps what it held
            // and that is converted.
            if (ssGetInputPortConnected(S, i))
                *passed = fennick::signalValue(S, i);
            fennick::convertFennickToSimulink(S, i, *passed,
                                              *blockset::workEntry<ConversionRecords>(S, OUTPUT_RECORDS));
        }
        // Either no files were opened or this pair has none. The digits are those of the block
        // value: after conversion for a Simulink input, before it for a block-value input.
        if (files && (*files)[i]) {
            try {
                (*files)[i]->writeLine(passed->toBinaryString());
            } catch (std::exception const& e) {
                // Ends the step at the first failed write, so later pairs are not converted in it.
                blockset::fail(S, e.what());
                return;
            }
        }
    }
}

static void mdlTerminate(SimStruct* S)
{
    // Files and conversion records do not need the block's record, so they are released even if
    // start ended before it was stored.
    blockset::closeFiles(S, FILES);
    blockset::takeEntry<ConversionRecords>(S, INPUT_RECORDS);
    blockset::takeEntry<ConversionRecords>(S, OUTPUT_RECORDS);
    // The delete methods belong to the record; without one, start never reached the point where
    // value lists are made.
    if (auto const* record = blockset::workEntry<BlockDossier>(S, RECORD)) {
        blockset::releaseValues(S, INPUT_VALUES, *record, &BlockDossier::delete_input_port_types);
        blockset::releaseValues(S, OUTPUT_VALUES, *record, &BlockDossier::delete_output_port_types);
    }
    // Comes last because the releases above look the record up. Start stored it as a plain pointer
    // from requireRecord, not as an object made for this slot.
    blockset::clearEntry(S, RECORD);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
