// A block outside any model, and the sizes-only call of an S-function
// made as a MATLAB function.
#include "slhost/singleblock.h"

#include "simstruct.h"

#include <algorithm>
#include <string>

namespace slhost {

// The parameter arrays are borrowed: only their pointers are stored, so the caller keeps them
// alive as long as the block uses them. The path is copied to the root before it is moved into the
// block.
SingleBlock::SingleBlock(std::string path, std::vector<const mxArray*> params, SS_SimMode mode)
    : mEngine(std::make_unique<detail::Engine>(mexhost::Host::current(), 9, WideStorage::Multiword, mode, false)),
      mBlock(std::make_unique<SimStruct>()) {
    mEngine->root.path = path;
    mBlock->engine = mEngine.get();
    mBlock->path = std::move(path);
    mBlock->params = std::move(params);
    mBlock->tunable.assign(mBlock->params.size(), true);  // until the block declares otherwise
}

SingleBlock::~SingleBlock() = default;

// Keeps the address of the callbacks, which must therefore outlive their use by the block. An
// error caught by the scope takes precedence; otherwise a status the callback set is copied into a
// string. An empty result means success.
std::optional<std::string> SingleBlock::initializeSizes(const slhostCallbacks& callbacks) {
    mBlock->callbacks = &callbacks;
    SimStruct* S = mBlock.get();
    std::optional<std::string> error = mScope.run(
        [](void* s) {
            auto* block = static_cast<SimStruct*>(s);
            block->callbacks->initializeSizes(block);
        },
        S);
    if (!error && S->errorStatus) error = std::string(S->errorStatus);
    return error;
}

}  // namespace slhost

namespace {

// The widths of the ports summed; -1 when one is dynamic.
template <class Ports>
double totalWidth(const Ports& ports) {
    // Widths 3 and 2 give 5, and no ports give 0. One dynamic port makes the result -1 whatever
    // the others are.
    double total = 0;
    for (const auto& p : ports) {
        if (!p.dimsKnown()) return -1;
        total += p.width;
    }
    return total;
}

}  // namespace

extern "C" void slhostMexFunction(const slhostCallbacks* callbacks, int nlhs, mxArray* plhs[], int nrhs,
                                  const mxArray* prhs[]) {
    (void)nlhs;
    const std::string name = callbacks->name;
    if (nrhs < 4) mexErrMsgTxt(("Usage: sizes = " + name + "(t, x, u, 0, parameters ...)").c_str());
    const mxArray* flag = prhs[3];
    if (!mxIsNumeric(flag) || mxGetNumberOfElements(flag) != 1 || mxGetScalar(flag) != 0.0)
        mexErrMsgTxt(("Only the sizes call (flag 0) of the S-function '" + name + "' can be made here.").c_str());
    // Parameters start after t, x, u and the flag; with exactly four arguments the list is empty.
    slhost::SingleBlock block(name, std::vector<const mxArray*>(prhs + 4, prhs + nrhs), SS_SIMMODE_SIZES_CALL_ONLY);
    if (const std::optional<std::string> error = block.initializeSizes(*callbacks)) mexErrMsgTxt(error->c_str());
    SimStruct* S = block.simStruct();
    // An expected count of -1 accepts any number of parameters.
    if (S->expectedParams != -1 && S->expectedParams != nrhs - 4)
        mexErrMsgTxt(("The S-function '" + name + "' expects " + std::to_string(S->expectedParams) +
                      " parameters, but " + std::to_string(nrhs - 4) + " were given.")
                         .c_str());
    // One input port with direct feedthrough is enough to set the flag for the whole block.
    bool feedthrough = false;
    for (const auto& p : S->inputs) feedthrough = feedthrough || p.directFeedthrough;
    // A stateless block with one scalar input that feeds through, one scalar output and one sample
    // time gives 0 0 1 1 0 1 1.
    const double sizes[] = {
        double(S->numContStates), double(S->numDiscStates),      totalWidth(S->outputs), totalWidth(S->inputs), 0.0,
        feedthrough ? 1.0 : 0.0,  double(ssGetNumSampleTimes(S))};
    plhs[0] = mxCreateDoubleMatrix(1, 7, mxREAL);
    std::copy(sizes, sizes + 7, mxGetPr(plhs[0]));
}
