// What the two S-functions that drive block models (sAnyModel, one sample
// time, and sRateMix, a sample time per port) share: the block's sizes from
// its record, the start that creates and starts the model, the release of
// everything it made, and the net that turns a model's exception into the
// block's error status.
//
// Work entries 0 to 4 are the same in both: the record (not owned), the
// input, output and extra value vectors (the record's values) and the model
// (owned).
#pragma once

#include "BlockSetSupport.h"

#include <blockdossier/Model.h>

#include "simstruc.h"

#include <exception>

namespace blockset {

enum ModelEntry { RECORD, INPUT_VALUES, OUTPUT_VALUES, EXTRA_VALUES, MODEL, MODEL_ENTRY_COUNT };

enum class SampleTimes { OnePerBlock, PerPort };

// mdlInitializeSizes from the record: the dialog parameters it names, one
// port per record port (width 1, contiguous inputs, feedthrough where the
// model needs the input for its outputs), the outputs typed by name, and
// `workEntries` pointer work entries. Null when the block declares nothing
// more (no record, its error, a parameter count Simulink will refuse).
BlockDossier* declareModelBlock(SimStruct* S, int workEntries, SampleTimes times);

// The handler of the three data-type callbacks: every port gets its named type.
void typePortsByName(SimStruct* S);

// mdlStart's model part: the value vectors, the model created through the
// record and started. A standard exception releases everything and becomes
// the error status (false); any other releases everything and passes on.
bool startModel(SimStruct* S);

// Releases the model and gives the value vectors back; what is already
// released is skipped, so a terminate after a failed start is harmless.
void releaseModel(SimStruct* S);

template <class T>
T& entry(SimStruct* S, ModelEntry e)
{
    return *workEntry<T>(S, e);
}

// Runs a model call; a standard exception becomes the block's error status.
template <class Call>
void guarded(SimStruct* S, Call&& call)
{
    try {
        call();
    } catch (std::exception const& e) {
        fail(S, e.what());
    }
}

// A model returns at least one value per output.
void checkReturnedValues(PortValues const& returned, int outputs);

} // namespace blockset
