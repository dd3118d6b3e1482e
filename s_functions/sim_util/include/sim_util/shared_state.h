// State the blocks of the S-functions share, and small helpers of their
// callbacks.
//
// GlobalTempVars is the process-wide pool of wide values: the flattened
// input and output wires of one block step (at least MAX_PORT_WIRES each,
// shared by every block, so a step allocates nothing), ten scratch values
// and the tables 2^i, 2^i - 1 and -(2^i) for i up to 2080 bits. Every block
// requests its capacity in its size initialisation, takes a reference in
// its start and gives it back in its termination; the last one frees the
// pool, and the next start builds it again.
//
// All of it is unguarded: Simulink calls on one thread.
#pragma once

#include "simstruc.h"

#include <mexhost/host.hpp>

#include <simulation/amath_types.h>

#include <memory>
#include <utility>

class FENBAException;

// The wires of one block step, per direction.
constexpr int MAX_PORT_WIRES = 8192;

// Wide values, each with its big integer initialised (fixed point, 0);
// cleared with the array.
class WideValueArray {
public:
    WideValueArray() = default;
    explicit WideValueArray(int count) { reset(count); }
    ~WideValueArray() { reset(0); }
    WideValueArray(const WideValueArray&) = delete;
    WideValueArray& operator=(const WideValueArray&) = delete;
    WideValueArray(WideValueArray&& other) noexcept
        : mValues(std::move(other.mValues)), mCount(std::exchange(other.mCount, 0)) {}
    WideValueArray& operator=(WideValueArray&& other) noexcept {
        reset(0);
        mValues = std::move(other.mValues);
        mCount = std::exchange(other.mCount, 0);
        return *this;
    }

    // `count` fresh values in place of the old ones.
    void reset(int count);
    int size() const { return mCount; }
    simulation::WideTypedFormat* data() { return mValues.get(); }
    const simulation::WideTypedFormat* data() const { return mValues.get(); }
    // Checked.
    simulation::WideTypedFormat& at(int i) const;

private:
    std::unique_ptr<simulation::WideTypedFormat[]> mValues;
    int mCount = 0;
};

class GlobalTempVars {
public:
    static constexpr int kScratchCount = 10;
    static constexpr int kTableBits = 2080;  // the widest wide type

    // The process-wide pool, empty until its first Alloc.
    static GlobalTempVars& instance();

    // Raises the requested counts to at least these.
    void Request(int inputs, int outputs);
    // One more reference; the first builds the arrays and tables, each
    // array at least MAX_PORT_WIRES long.
    void Alloc();
    // One reference less; the last frees everything and clears the
    // requested counts.
    void Release();

    int references() const { return mReferences; }
    bool allocated() const { return mAllocated; }
    int inputCount() const { return mInputs.size(); }
    int outputCount() const { return mOutputs.size(); }

    simulation::WideTypedFormat* inputs() { return mInputs.data(); }
    simulation::WideTypedFormat* outputs() { return mOutputs.data(); }
    simulation::WideTypedFormat& scratch(int i) { return mScratch.at(i); }
    // 2^i, 2^i - 1 and -(2^i), i from 0 to kTableBits.
    const simulation::WideTypedFormat& pow2(int i) const { return mPow2.at(i); }
    const simulation::WideTypedFormat& pow2mask(int i) const { return mMask.at(i); }
    const simulation::WideTypedFormat& negPow2(int i) const { return mNegPow2.at(i); }

private:
    using Values = WideValueArray;

    GlobalTempVars() = default;

    int mReferences = 0;
    bool mAllocated = false;
    int mRequestedInputs = 0;
    int mRequestedOutputs = 0;
    Values mInputs, mOutputs, mScratch, mPow2, mMask, mNegPow2;
};

// The paths of the root model's blocks whose mask type is
// "Fennick Advanced Blockset " + suffix (bdroot, then find_system).
mexhost::ArrayPtr findSignalsBlock(const char* suffix);
// The "freq" parameter of the model's Signals block, or -1.0 without one.
double getSignalsBlockFrequency(SimStruct* S);

// A number of ports of dialog parameter `count` that is no whole number up
// to `limit` (a text, a fraction, no number): the error naming the block,
// the count ("inputs", "outputs"), the value given and what it takes,
//   PORT_NUMBER_PARAM_NOT_WHOLE {block, ports, value, limit}.
[[noreturn]] void refusePortCount(SimStruct* S, const mxArray* count, const char* ports, int limit);

// False, with the error status "Unable to determine data types for some
// ports, cannot continue.", when a port has no data type yet.
bool checkPortDataTypesKnown(SimStruct* S);

// The exception's message (at most 1999 characters) as the error status; the
// text lives in one process-wide buffer that the next error overwrites.
void setErrorFromException(SimStruct* S, const FENBAException& e);
// The same for any other exception that reaches a callback.
void setErrorFromText(SimStruct* S, const char* text);

// The object a block keeps in its work entry `entry` (the first unless
// told), taken back with the entry cleared; null when there is none. The
// engine terminates every block whose sizes ran, started or not, and sizes
// that stopped early (a port count refused) declared no work entry.
template <class T>
std::unique_ptr<T> takeWorkObject(SimStruct* S, int entry = 0) {
    void** work = ssGetPWork(S);
    if (!work || entry >= ssGetNumPWork(S)) return nullptr;
    std::unique_ptr<T> object(static_cast<T*>(work[entry]));
    work[entry] = nullptr;
    return object;
}

// The output dimension callback: the output takes the proposed dimensions.
void mdlSetOutputPortDimensionInfo(SimStruct* S, int_T port, const DimsInfo_T* dimsInfo);
