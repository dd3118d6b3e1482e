// The multi-rate model block: as sAnyModel, but every port has its own
// sample time, and each output and update call hands the model only the
// ports with a hit in that call (null entries for the others).
#define S_FUNCTION_NAME sRateMix
#define S_FUNCTION_LEVEL 2

#include "FennickTypes.h"
#include "ModelDriver.h"
#include "TypeByName.h"

#include "simstruc.h"

namespace {

using namespace blockset;

// A port serves a call when its sample time has a hit for the call's task;
// the constant task serves none. ssIsSampleHit answers in both tasking
// modes (in multi-tasking, each task's call serves that task's ports).
bool isHit(SimStruct* S, int_T sampleTimeIndex, int_T tid)
{
    return tid != CONSTANT_TID && (sampleTimeIndex < 0 || ssIsSampleHit(S, sampleTimeIndex, tid));
}

// Input i's value (read from its signal first) when it is hit, connected
// and, for the outputs, needed by them; else null.
PortValues hitInputs(SimStruct* S, BlockDossier const& record, int_T tid, bool forOutputs)
{
    PortValues& inputs = entry<PortValues>(S, INPUT_VALUES);
    auto const& ports = record.portsForDirection(INPORT);
    PortValues given(static_cast<std::size_t>(record.num_inputs), nullptr);
    for (int_T i = 0; i < record.num_inputs; ++i) {
        if (!isHit(S, ssGetInputPortSampleTimeIndex(S, i), tid) || (forOutputs && ports[i].no_feedthrough) ||
            !ssGetInputPortConnected(S, i))
            continue;
        *inputs.at(i) = fennick::signalValue(S, i);
        given[i] = inputs[i];
    }
    return given;
}

} // namespace

static void mdlInitializeSizes(SimStruct* S) { declareModelBlock(S, MODEL_ENTRY_COUNT, SampleTimes::PerPort); }

// The port times were set with the sizes; here the record is only prepared.
static void mdlInitializeSampleTimes(SimStruct* S)
{
    if (BlockDossier* record = requireRecord(S))
        prepareRecord(S, *record);
}

#define MDL_START
static void mdlStart(SimStruct* S) { startModel(S); }

static void mdlOutputs(SimStruct* S, int_T tid)
{
    guarded(S, [S, tid] {
        BlockDossier const& record = entry<BlockDossier>(S, RECORD);
        PortValues const inputs = record.direct_feedthrough ? hitInputs(S, record, tid, true) : PortValues();
        PortValues const& values = entry<PortValues>(S, OUTPUT_VALUES);
        PortValues outputs(static_cast<std::size_t>(record.num_outputs), nullptr);
        for (int_T j = 0; j < record.num_outputs; ++j)
            if (isHit(S, ssGetOutputPortSampleTimeIndex(S, j), tid))
                outputs[j] = values.at(j);
        PortValues const& returned = entry<Model>(S, MODEL).outputs(inputs, outputs);
        checkReturnedValues(returned, record.num_outputs);
        // An output without a hit keeps the value it published last.
        for (int_T j = 0; j < record.num_outputs; ++j)
            if (outputs[j])
                fennick::publish(S, j, returned[j]);
    });
}

#define MDL_UPDATE
static void mdlUpdate(SimStruct* S, int_T tid)
{
    guarded(S, [S, tid] {
        PortValues const inputs = hitInputs(S, entry<BlockDossier>(S, RECORD), tid, false);
        entry<Model>(S, MODEL).update(inputs);
    });
}

static void mdlTerminate(SimStruct* S) { releaseModel(S); }

#ifdef MATLAB_MEX_FILE
#include "simulink.c"
#else
#include "cg_sfun.h"
#endif
