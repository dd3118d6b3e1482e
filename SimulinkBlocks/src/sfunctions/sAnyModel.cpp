// The generic model block: the block's record names the model that
// simulates it; the block creates it at start, hands it the input values
// each step, publishes the values it returns and may log chosen outputs.
#define S_FUNCTION_NAME sAnyModel
#define S_FUNCTION_LEVEL 2

#include "FennickTypes.h"
#include "ModelDriver.h"
#include "TypeByName.h"

#include <parammap/SimulinkParamMap.h>

#include "simstruc.h"

#include <memory>
#include <string>

namespace {

using namespace blockset;

// The sixth work entry: one log stream per output index, or null.
constexpr int LOG_FILES = MODEL_ENTRY_COUNT;

// An option of the block's own; a block without the parameter leaves it unset.
bool optionFlag(BlockDossier& record, SimStruct* S, char const* name)
{
    try {
        return SimulinkParamMap(record, S).get_bool(name);
    } catch (undefined_param_exception const&) {
        return false;
    }
}

std::string optionText(BlockDossier& record, SimStruct* S, char const* name)
{
    try {
        return SimulinkParamMap(record, S).get_string(name);
    } catch (undefined_param_exception const&) {
        return std::string();
    }
}

void openLogs(SimStruct* S, BlockDossier& record)
{
    if (!optionFlag(record, S, "logOutputs") || !record.prepare_log_files())
        return;
    storeEntry(S, LOG_FILES, openFilesByIndex(optionText(record, S, "logFile"), record.num_outputs, "logFile"));
}

// Inputs that are connected (and, for the outputs, needed by them) take the
// value their signal points to.
void readInputs(SimStruct* S, BlockDossier const& record, bool forOutputs)
{
    PortValues& inputs = entry<PortValues>(S, INPUT_VALUES);
    auto const& ports = record.portsForDirection(INPORT);
    for (int_T i = 0; i < record.num_inputs; ++i)
        if (!(forOutputs && ports[i].no_feedthrough) && ssGetInputPortConnected(S, i))
            *inputs.at(i) = fennick::signalValue(S, i);
}

} // namespace

static void mdlInitializeSizes(SimStruct* S) { declareModelBlock(S, MODEL_ENTRY_COUNT + 1, SampleTimes::OnePerBlock); }

static void mdlInitializeSampleTimes(SimStruct* S) { recordSampleTime(S); }

#define MDL_START
static void mdlStart(SimStruct* S)
{
    if (startModel(S))
        guarded(S, [S] { openLogs(S, entry<BlockDossier>(S, RECORD)); });
}

static void mdlOutputs(SimStruct* S, int_T)
{
    guarded(S, [S] {
        BlockDossier const& record = entry<BlockDossier>(S, RECORD);
        PortValues const noInputs;
        if (record.direct_feedthrough)
            readInputs(S, record, true);
        PortValues const& returned =
            entry<Model>(S, MODEL).outputs(record.direct_feedthrough ? entry<PortValues>(S, INPUT_VALUES) : noInputs,
                                           entry<PortValues>(S, OUTPUT_VALUES));
        checkReturnedValues(returned, record.num_outputs);
        for (int_T j = 0; j < record.num_outputs; ++j)
            fennick::publish(S, j, returned[j]);
        if (Files* logs = workEntry<Files>(S, LOG_FILES)) {
            auto const& ports = record.portsForDirection(OUTPORT);
            for (int_T j = 0; j < record.num_outputs; ++j)
                if (ports[j].logged && (*logs)[j])
                    (*logs)[j]->writeLine(returned[j]->toString());
        }
    });
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T)
{
    guarded(S, [S] {
        readInputs(S, entry<BlockDossier>(S, RECORD), false);
        entry<Model>(S, MODEL).update(entry<PortValues>(S, INPUT_VALUES));
    });
}

static void mdlTerminate(SimStruct* S)
{
    closeFiles(S, LOG_FILES);
    releaseModel(S);
}

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
