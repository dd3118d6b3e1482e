// The shared pool of wide values and the small helpers of the callbacks.
#include "sim_util/shared_state.h"

#include "check.h"

#include <sfuncbase/params.h>
#include <unitcore/messages.h>

#include <algorithm>
#include <cstring>
#include <string>

using simulation::WideTypedFormat;

// ---------------------------------------------------------------- the pool

void WideValueArray::reset(int count) {
    // mCount is the number of initialised values, so each one is cleared exactly once before the
    // array that holds it goes away.
    for (int i = 0; i < mCount; ++i) mpz_clear(mValues[i].value);
    mValues.reset();
    mCount = 0;
    if (count == 0) return;
    mValues = std::make_unique<WideTypedFormat[]>(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) mpz_init(mValues[i].value);
    // Set last, so mCount never counts a value that mpz_init has not reached.
    mCount = count;
}

WideTypedFormat& WideValueArray::at(int i) const {
    SIM_UTIL_CHECK(i >= 0 && i < mCount);
    return mValues[i];
}

GlobalTempVars& GlobalTempVars::instance() {
    // Built at the first call; the blocks share this one pool, so values in it do not belong to a
    // single block.
    static GlobalTempVars pool;
    return pool;
}

void GlobalTempVars::Request(int inputs, int outputs) {
    // Requests do not add up, the largest wins: 10 and then 4 leave 10.
    mRequestedInputs = std::max(mRequestedInputs, inputs);
    mRequestedOutputs = std::max(mRequestedOutputs, outputs);
}

void GlobalTempVars::Alloc() {
    // Counted before the early return, so each Alloc needs its own Release even when the pool
    // already exists.
    ++mReferences;
    if (mAllocated) return;
    // Every block addresses MAX_PORT_WIRES wires, whatever was requested
    // since the pool was last freed.
    mInputs.reset(std::max(mRequestedInputs, MAX_PORT_WIRES));
    mOutputs.reset(std::max(mRequestedOutputs, MAX_PORT_WIRES));
    SIM_UTIL_CHECK(mInputs.data() != NULL && mOutputs.data() != NULL);
    mScratch.reset(kScratchCount);
    // One more than kTableBits, because the tables are indexed by exponent from 0 up to and
    // including kTableBits.
    mPow2.reset(kTableBits + 1);
    mMask.reset(kTableBits + 1);
    mNegPow2.reset(kTableBits + 1);
    for (int i = 0; i <= kTableBits; ++i) {
        // mpz_init left the value at zero, so setting bit i gives exactly 2^i. For i = 3 the three
        // tables hold 8, 7 and -8.
        mpz_setbit(mPow2.at(i).value, static_cast<mp_bitcnt_t>(i));
        mpz_sub_ui(mMask.at(i).value, mPow2.at(i).value, 1);
        mpz_neg(mNegPow2.at(i).value, mPow2.at(i).value);
    }
    mAllocated = true;
}

void GlobalTempVars::Release() {
    // A Release without a matching Alloc does nothing, which keeps the count from going below
    // zero.
    if (mReferences == 0) return;
    if (--mReferences > 0) return;
    // The last user frees the values and forgets the requests, so the next Alloc builds the pool
    // and its tables again.
    for (Values* v : {&mInputs, &mOutputs, &mScratch, &mPow2, &mMask, &mNegPow2}) v->reset(0);
    mAllocated = false;
    mRequestedInputs = 0;
    mRequestedOutputs = 0;
}

// ---------------------------------------------------------------- the Signals block

mexhost::ArrayPtr findSignalsBlock(const char* suffix) {
    mxArray* root = nullptr;
    if (mexCallMATLAB(1, &root, 0, nullptr, "bdroot") != 0 || !root) return {};
    mexhost::ArrayPtr rootName(root);
    // These handles keep the arguments alive during the call below, since `in` holds bare pointers
    // only.
    mexhost::ArrayPtr args[4] = {
        mexhost::ArrayPtr(mxCreateString("type")), mexhost::ArrayPtr(mxCreateString("block")),
        mexhost::ArrayPtr(mxCreateString("MaskType")),
        mexhost::ArrayPtr(mxCreateString((std::string("Fennick Advanced Blockset ") + suffix).c_str()))};
    mxArray* in[5] = {rootName.get(), args[0].get(), args[1].get(), args[2].get(), args[3].get()};
    mxArray* found = nullptr;
    if (mexCallMATLAB(1, &found, 5, in, "find_system") != 0) return {};
    return mexhost::ArrayPtr(found);
}

double getSignalsBlockFrequency(SimStruct*) {
    const mexhost::ArrayPtr blocks = findSignalsBlock("Signals Block");
    // -1.0 stands for "no block found". With several matches the first one is used.
    if (!blocks || mxGetNumberOfElements(blocks.get()) < 1) return -1.0;
    // The path is borrowed from the cell array, so `blocks` has to outlive its use below.
    const mxArray* path = mxIsCell(blocks.get()) ? mxGetCell(blocks.get(), 0) : nullptr;
    if (!path) return -1.0;
    return getDoubleParamFromBase(path, "freq");
}

// ---------------------------------------------------------------- callbacks

void refusePortCount(SimStruct* S, const mxArray* count, const char* ports, int limit) {
    FENBA_showErrorMessage(
        "PORT_NUMBER_PARAM_NOT_WHOLE",
        {{"block", ssGetPath(S)}, {"ports", ports}, {"value", givenText(count)}, {"limit", std::to_string(limit)}});
}

bool checkPortDataTypesKnown(SimStruct* S) {
    bool known = true;
    // Simulink marks a type that is still unresolved with a negative id.
    for (int k = 0; k < ssGetNumInputPorts(S); ++k) known = known && ssGetInputPortDataType(S, k) >= 0;
    for (int k = 0; k < ssGetNumOutputPorts(S); ++k) known = known && ssGetOutputPortDataType(S, k) >= 0;
    if (!known) ssSetErrorStatus(S, "Unable to determine data types for some ports, cannot continue.");
    return known;
}

namespace {

// ssSetErrorStatus keeps the pointer and does not copy the text, so the buffer must outlive the
// callback. A later error overwrites an earlier one.
char gErrorText[2000];

}  // namespace

void setErrorFromText(SimStruct* S, const char* text) {
    // strncpy writes no terminator when the text fills the space, hence the explicit one below.
    // Texts are cut at 1999 characters.
    std::strncpy(gErrorText, text, sizeof gErrorText - 1);
    gErrorText[sizeof gErrorText - 1] = '\0';
    ssSetErrorStatus(S, gErrorText);
}

void setErrorFromException(SimStruct* S, const FENBAException& e) { setErrorFromText(S, e.getMessage().c_str()); }

void mdlSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo) {
    ssSetOutputPortDimensionInfo(S, port, dimsInfo);
}
