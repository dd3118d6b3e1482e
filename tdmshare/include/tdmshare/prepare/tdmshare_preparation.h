// The preparation of a design for folding: four schedules of passes, run
// one after the other on the caller's thread and context, that flag the
// folded top level, check the marked subsystem, propagate its options, and
// then extract, flatten, unroll, simplify, widen, lift, map and measure its
// core and hand over its ready signal. A TdmshareException of a pass leaves
// the schedule at once, the design as the passes before it left it.
#pragma once

#include <string>
#include <vector>

namespace fsdk {
class Design;
}

namespace folder {

class TdmsharePreparation {
public:
    // Some model of the design is marked for folding.
    static bool determineIfFoldingRequired(fsdk::Design& design);
    // Registers the folder's passes and runs the schedules; nothing when no
    // model is marked.
    static void doPreProcessing(fsdk::Design& design);
    // The passes of the main schedule in their order, with the block
    // analysis when `withBlockAnalysis`.
    static std::vector<std::string> mainSchedule(bool withBlockAnalysis);
};

}  // namespace folder
