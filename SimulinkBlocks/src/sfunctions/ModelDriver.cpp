/*
 * Carries a model block from its record through declaration, start and release. declareModelBlock
 * sizes the block, startModel fills the work entries and starts the model, and releaseModel
 * empties them again, both at the end and when a start throws. The pointer work entries are the
 * only state the steps share, so the order in which they are filled and emptied matters.
 */
#include "ModelDriver.h"

#include "FennickTypes.h"

#include <parammap/SimulinkParamMap.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace blockset {

// An early null return leaves the remaining sizes undeclared, so a caller must stop there too.
// workEntries must be at least MODEL_ENTRY_COUNT, because startModel fills entries 0 to 4.
BlockDossier* declareModelBlock(SimStruct* S, int workEntries, SampleTimes times)
{
    fennick::registerBaseTypes(S);
    BlockDossier* record = findRecord(S);
    if (!record || reportRecordError(S, *record))
        return nullptr;
    ssSetNumSFcnParams(S, static_cast<int_T>(record->param_names.size()));
    // Returning on a mismatch without an error of its own is the usual S-function pattern:
    // Simulink itself reports the wrong parameter count.
    if (ssGetNumSFcnParams(S) != ssGetSFcnParamsCount(S))
        return nullptr;
    ssSetNumContStates(S, 0);
    // The port counts and lists used below are read only after this call.
    record->load_static_port_information();

    auto const& inputs = record->portsForDirection(INPORT);
    if (!ssSetNumInputPorts(S, record->num_inputs))
        return nullptr;
    for (int_T i = 0; i < record->num_inputs; ++i) {
        ssSetInputPortWidth(S, i, 1);
        // Contiguous inputs are what allow a signal to be read through the single pointer of
        // ssGetInputPortSignal.
        ssSetInputPortRequiredContiguous(S, i, 1);
        ssSetInputPortDataType(S, i, DYNAMICALLY_TYPED);
        // An input has feedthrough only if the record as a whole has it and the port does not opt
        // out.
        ssSetInputPortDirectFeedThrough(S, i, record->direct_feedthrough && !inputs[i].no_feedthrough);
        if (times == SampleTimes::PerPort) {
            ssSetInputPortSampleTime(S, i, inputs[i].sample_time);
            ssSetInputPortOffsetTime(S, i, 0.0);
        }
    }
    auto const& outputs = record->portsForDirection(OUTPORT);
    if (!ssSetNumOutputPorts(S, record->num_outputs))
        return nullptr;
    for (int_T i = 0; i < record->num_outputs; ++i) {
        ssSetOutputPortWidth(S, i, 1);
        // An output without a type name stays dynamically typed here; a named one is fixed at
        // once.
        ssSetOutputPortDataType(S, i,
                                outputs[i].name.empty()
                                    ? DYNAMICALLY_TYPED
                                    : fennick::registerNamedType(S, outputs[i].name, outputs[i].is_complex));
        if (times == SampleTimes::PerPort) {
            ssSetOutputPortSampleTime(S, i, outputs[i].sample_time);
            ssSetOutputPortOffsetTime(S, i, 0.0);
        }
    }
    // Port-based timing relies on the sample and offset times set on each port above. With one
    // time per block, only the count is declared here.
    ssSetNumSampleTimes(S, times == SampleTimes::PerPort ? PORT_BASED_SAMPLE_TIMES : 1);
    ssSetNumIWork(S, 0);
    ssSetNumRWork(S, 0);
    ssSetNumPWork(S, workEntries);
    return record;
}

void typePortsByName(SimStruct* S)
{
    if (BlockDossier const* record = requireRecord(S))
        fennick::typePortsByName(S, *record);
}

namespace {

// The framework makes no value for a Simulink-typed port, and these blocks
// read, write and log every input and output through its value; such a
// record is refused before anything is made. Extra ports are the model's own.
bool refuseSimulinkTypedPorts(SimStruct* S, BlockDossier const& record)
{
    for (InOut list : {INPORT, OUTPORT}) {
        auto const& ports = record.portsForDirection(list);
        for (std::size_t i = 0; i < ports.size(); ++i)
            if (ports[i].simulink_typed) {
                // Ports are numbered from 1 in the message, so index 0 of the inputs reads "Input
                // 1". Inputs are searched first and the first match ends the search.
                fail(S, std::string(list == INPORT ? "Input " : "Output ") + std::to_string(i + 1) +
                            " is Simulink-typed; a model block's ports carry block values");
                return true;
            }
    }
    return false;
}

} // namespace

bool startModel(SimStruct* S)
{
    BlockDossier* record = requireRecord(S);
    if (!record || reportRecordError(S, *record) || refuseSimulinkTypedPorts(S, *record))
        return false;
    // The record is stored before anything else because releaseModel needs it to give the values
    // back.
    ssGetPWork(S)[RECORD] = record;
    // All three vectors exist before any is filled, so a throw while filling one still leaves
    // releaseModel a vector in every entry.
    for (ModelEntry e : {INPUT_VALUES, OUTPUT_VALUES, EXTRA_VALUES})
        storeEntry(S, e, std::make_unique<PortValues>());
    try {
        record->add_input_port_types(entry<PortValues>(S, INPUT_VALUES));
        record->add_output_port_types(entry<PortValues>(S, OUTPUT_VALUES));
        record->add_extra_port_types(entry<PortValues>(S, EXTRA_VALUES));
        // This map is destroyed at the end of the try block, so the model must not keep a
        // reference to it after start.
        SimulinkParamMap parameters(*record, S);
        // The model is owned by its work entry before start is called; if start throws,
        // releaseModel finds it there.
        storeEntry(S, MODEL, std::unique_ptr<Model>(record->create_model(parameters)));
        entry<Model>(S, MODEL).start(parameters, entry<PortValues>(S, OUTPUT_VALUES), *record,
                                     entry<PortValues>(S, EXTRA_VALUES));
    } catch (std::exception const& e) {
        releaseModel(S);
        fail(S, e.what());
        return false;
    } catch (...) {
        releaseModel(S);
        throw;
    }
    return true;
}

void releaseModel(SimStruct* S)
{
    // The model goes first, since start handed it the output and extra values and it may still
    // refer to them.
    takeEntry<Model>(S, MODEL);
    if (BlockDossier const* record = workEntry<BlockDossier>(S, RECORD)) {
        releaseValues(S, OUTPUT_VALUES, *record, &BlockDossier::delete_output_port_types);
        releaseValues(S, INPUT_VALUES, *record, &BlockDossier::delete_input_port_types);
        releaseValues(S, EXTRA_VALUES, *record, &BlockDossier::delete_extra_port_types);
    }
    // Cleared last, because the three releases above need the record; a second call then finds no
    // record and skips them.
    clearEntry(S, RECORD);
}

// Surplus values are accepted: for 2 outputs, 3 values pass and 1 throws. The exception is a
// standard one, so inside guarded it becomes the block's error status.
void checkReturnedValues(PortValues const& returned, int outputs)
{
    if (static_cast<int>(returned.size()) < outputs)
        throw std::logic_error("Internal error: failed check (int) new_outs.size() >= no_outputs");
}

} // namespace blockset
