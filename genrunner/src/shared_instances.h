// A subsystem to fold that several model blocks instantiate is folded once,
// and every instance takes the one folded machine, as every instance of an
// unfolded model takes the same model. The preparation reads the types of
// a subsystem through its one chain of references; so while the settings
// are checked and the design prepared, one instance stands for all (the
// first below a generation root): each other instance is cut off at the
// deepest reference block of its chain that the first one's does not pass,
// which then names a stand-in, a model with that block's boundary whose
// type pins hold the types the block's inputs and outputs have, so that
// the models around it keep theirs. The folder then works on the design
// with its instances again, on the chain of the first.
//
// One machine serves instances only if they type its signals alike, and a
// stand-in only if the block it replaces is typed alike wherever it is:
// otherwise the subsystem is refused, before anything changes, with
// "ALUFOLDING_SHARED_INSTANCES_DIFFER" ("model": the subsystem, "instances":
// the paths of its instances).
#pragma once

#include <fsdk/design.h>

#include <vector>

namespace genrunner {

class SharedInstances {
public:
    // Checks every subsystem marked for folding and stands in for all but
    // the first instance of each; refuses (throws) before any change.
    explicit SharedInstances(fsdk::Design& design);
    // Restores what the stand-ins replaced.
    ~SharedInstances();
    SharedInstances(const SharedInstances&) = delete;
    SharedInstances& operator=(const SharedInstances&) = delete;

    // Every cut-off reference block names its model again and the stand-ins
    // go, those that passes have deleted meanwhile aside. Once.
    void restore();

private:
    struct Cut {
        fsdk::ValueRefBase<fsdk::NodeValue> block;    // the reference block, while it exists
        fsdk::ValueRefBase<fsdk::Value> model;        // the model it named
        fsdk::ValueRefBase<fsdk::NodeValue> standIn;  // the stand-in, while it exists
    };
    std::vector<Cut> mCuts;
};

}  // namespace genrunner
