// How a netlist becomes an execution model (unitcore/executable.h gives the
// layout): locations, groups, segments, and for every cell the steps that
// compute its pattern.
//
// Locations hold patterns, while the engine's arithmetic works on plain
// integers and never wraps: every result is masked to its width, a signed
// operand is first read in two's complement (Reduce), and a slice is a shift
// and a mask. Equality, the single-precision float steps (subnormals
// flushed, as the engine's flag says) and the bitwise steps need no mask.
// Cells without an exact engine operator (ordered comparisons, leading
// zeros, the other floating-point cells, selects and shift amounts too wide
// for the engine's 32-bit control values) take the cell step, and so do
// watches and concatenations: the engine's bit combination grows a working
// value of its own on first use.
#pragma once

#include <map>
#include <vector>

#include "netlist/executable.h"

class CFuncUnit;
class CModel;

namespace simulation {
class ExecStepNode;
}

namespace unitcore {

class Lowering {
public:
    Lowering(Executable& target, const CModel& model);
    void run();

private:
    using GroupSet = std::vector<int>;  // input group numbers, ascending

    void collect();
    void allocate();
    std::vector<const CCell*> order() const;
    void planSegments(const std::vector<const CCell*>& cells);
    void selectSegment(int set);
    void emitEntries(int group);
    void emitCell(const CCell& cell);
    // The cell as one pattern step, where the engine has one for its kind
    // and widths; false (nothing emitted) otherwise.
    bool emitPattern(const CCell& cell);
    void emitCopies(const Executable::Boundary& output);
    void emitRegisters();
    void layOut();

    int intern(const GroupSet& set);
    int setOf(const CNet* net) const;
    int in(const CCell& cell, int port) const;
    int out(const CCell& cell) const;
    // A working location; `k` tells apart the ones one cell uses at a time.
    int temp(int k);
    int newLocation(int width);
    // Room for `bits` in the location's value, so that no cycle allocates.
    void reserve(int location, int bits);
    void append(simulation::ExecStepNode* step);
    // `location`, or the location of its two's complement reading.
    int signedOperand(int location, int width, int k);

    Executable& mTarget;
    const CModel& mModel;
    simulation::ExecutionModel& mEngine;
    std::vector<const CCell*> mCells;
    std::vector<const CCell*> mRegisters;
    std::vector<const CCell*> mConstants;
    int mNextLocation = 0;
    std::vector<int> mWidths;  // of every location; -1 for working ones
    std::vector<int> mTemps;
    std::map<int, simulation::MPZ> mResetValues;
    std::map<const CCell*, simulation::ExecStepNode*> mUpdates;  // of every register

    std::map<GroupSet, int> mSetIds;
    std::vector<GroupSet> mSets;
    std::map<const CNet*, int> mNetSets;
    std::vector<int> mOutputSets;                                     // per output unit
    std::vector<simulation::ExecutionModel::ExecSegment*> mSegments;  // by set
    std::map<int, std::vector<const CCell*>> mSegmentCells;           // by set
};

}  // namespace unitcore
