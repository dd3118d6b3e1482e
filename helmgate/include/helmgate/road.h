// The generation road of the control block: everything its start callback
// does, from reading the model to writing the generated system, and the
// work after a run (augmented delays at time zero, the test-bench output
// list and the teardown at the end).
#pragma once

#include "simstruc.h"

#include <unitcore/modelgenpass.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CControl;
class CModel;
class CModelCache;
class TBlock;
class TSubSystemBlock;

namespace fsdk {
class Node;
}

// The start callback's body. `progressBars` counts the progress bars it
// opened. Returns normally (the S-function's error status may be set) or
// raises FENBAException.
void runMdlStart(SimStruct* S, int& progressBars);

// The models generation made, until a block or the model cache takes each.
using GeneratedModels = std::map<CModel*, std::unique_ptr<CModel>>;

// The model generation made for a design model or block, looked up in the
// driver's handle before it hands its models over.
CModel* generatedModelOf(fsdk::Node& node, const fsdk::CModelDatabaseHandle& handle);
// Attaches that model to the block the node's Simulink path names, or
// registers it in the cache under "_fsdk_internal_/<model name>" (taking
// it from `generated`).
void PatchTBlock(fsdk::Node& node, CModel* model, TSubSystemBlock& top, CModelCache& cache, GeneratedModels& generated);

// With hardware generation off, a folding block that simulates at clock
// rate cannot work: ALUFOLDING_HWGENOFF_WITH_CLOCKRATE_ERROR.
void CheckForNonWorkingTdmshareMode(CControl& control);

// The record of the files the design cache vouches for, as the end of a
// generation run writes it (helmgate/cacherecord.h): for each subsystem the
// cache judged, the files its model lists by then, generated or (for one
// the cache kept) listed from the record before; each as it stands at the
// end. The start callback leaves it in the block's pointer work 1.
struct PendingCacheRecord {
    struct Subsystem {
        std::string path;
        const CModel* model;  // null for a subsystem without a generated model
    };
    std::string file;
    std::vector<Subsystem> subsystems;
};

// At time zero, after a generation run: every lengthened sample delay goes
// back to its block ("augmented") and into augmentedSampleDelays.
void reportAugmentedDelays(SimStruct* S);
// At the end: the generated models' records close (their test benches
// learn the cycles the models ran), the ".atbout" list of the test benches'
// record files and the design cache's record of its files are written, then
// the control block's objects are released.
void writeAtbOutputList(SimStruct* S);

// The per-block builder of the unit models after generation (the
// callback of TSubSystemBlock::ApplyToAllBlocks; `data` is a BuildContext).
struct BuildContext {
    SimStruct* S;
    GeneratedModels* generated;
};
void buildModelForBlock(TBlock* block, void* data);
// The library file and help page of a built model from the block's
// "FunctionName".
void setLibraryAndHelpPath(CModel& model, const std::string& path);
