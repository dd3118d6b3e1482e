// The generation driver: what the control block calls to turn a design into
// its generated models. fsdkGenerationSetSimulinkSynth marks the models that
// are synthesised as internal roots; runFsdkGeneration checks the use of
// ready blocks, folds every subsystem marked for folding, runs the
// generation pass pipeline over the design and returns the generated models.
//
// Both run on the caller's thread with the design's context current and
// change the design in place. Errors are raised as FENBAExceptions through
// FENBA_showErrorMessage; exceptions of the passes pass through unchanged.
#pragma once

#include <unitcore/modelgenpass.h>

#include <string>
#include <vector>

namespace fsdk {
class Design;
}

// Every model with "simulinkHasDeviceBlock" "true" gets "synthOutputMode"
// "synthOutputInternalRoot"; every other model loses "synthOutputMode".
void fsdkGenerationSetSimulinkSynth(fsdk::Design& design);

fsdk::CModelDatabaseHandle runFsdkGeneration(fsdk::Design& design);

namespace genrunner {

// The passes of the pipeline in their order, from "DeadModelPass" to the
// component descriptions; the model generation is required after
// "StandaloneModelPass".
std::vector<std::string> generationPipeline(bool decodeMagic, bool useHardFloatingPoint);

// A wrongly used ready block stops the generation with
// "READYBLOCK_INCORRECT_USE".
void checkReadySignalsUse(fsdk::Design& design);

// Prepares the design and folds every model marked for folding, each with
// the folding factor of its clock and sample rates; a model without a
// unique chain of model blocks is skipped. Bad folding attributes and
// folding failures are errors ("ALUFOLDING_..."); the attributes of every
// model to fold are checked before the preparation, and the rate errors
// name the subsystem (its "simulinkPath", else its name), the clock and the
// sample rate. With the feature "FolderTesting" the clock rate goes into
// "target_fmax".
void DoFolding(fsdk::Design& design);

// The clock cycles per sample; false when the clock rate is not a whole
// multiple of the sample rate within 1e-8, or the multiple lies beyond the
// int range.
bool foldingFactorOf(double clockRate, double sampleRate, int& foldingFactor);

}  // namespace genrunner
