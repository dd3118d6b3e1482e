// One block outside any model: a SimStruct with a path, dialog parameters
// and a data-type registry of its own, without the model's data-type
// access. An S-function called as a MATLAB function runs its sizes on one;
// tests reach the SimStruct services through one.
#pragma once

#include "simstruc.h"
#include "slhost/callbacks.h"

#include <mexhost/scope.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace slhost {

namespace detail {
class Engine;
}

class SL_API SingleBlock {
public:
    // The parameters are not owned; they must outlive the block.
    SingleBlock(std::string path, std::vector<const mxArray*> params, SS_SimMode mode = SS_SIMMODE_NORMAL);
    ~SingleBlock();
    SingleBlock(const SingleBlock&) = delete;
    SingleBlock& operator=(const SingleBlock&) = delete;

    SimStruct* simStruct() { return mBlock.get(); }

    // mdlInitializeSizes of the table inside a MEX call scope and the
    // exception net: the text of what escaped or of the error status it
    // set, or nothing.
    std::optional<std::string> initializeSizes(const slhostCallbacks& callbacks);

private:
    std::unique_ptr<detail::Engine> mEngine;
    std::unique_ptr<SimStruct> mBlock;
    mexhost::CallbackScope mScope;
};

}  // namespace slhost
