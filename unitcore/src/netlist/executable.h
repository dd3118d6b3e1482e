// The execution model of an elaborated netlist (simulation::ExecutionModel)
// and how the model itself drives it: the one evaluator of a model, which
// CModel::Execute and the engine's hosts run alike.
//
// Layout, all in paged locations, so every instance has its own page:
//   - one location per net of known width, holding the net's bit pattern;
//   - one group per boundary unit, named by its unique path (else its
//     name), one location per port: valid at 0, channel at 1 and data from
//     2 for port units, data from 0 for general-purpose units. Input groups
//     are triggers; their values are masked into the nets on entry, so a
//     host may write sign-extended values. Output groups hold copies of
//     their nets made before the clock edge;
//   - the group "#clock", one location that no step reads: the model
//     accesses it first in every cycle, so that a netlist without boundary
//     units runs as well;
//   - working locations of the cells that take several steps, and the
//     cycle count of every watch.
//
// Segments: a combinational cell runs in the segment of the input groups
// its value depends on (the first segment when it depends on none: on
// registers, constants and undriven nets only); segments of fewer groups
// come first, so every cell finds its operands computed. Registers take
// their next state in the final segment, downstream registers first. The
// model's own page is the instance "<model>#cmodel".
#pragma once

#include <gmp.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <simulation/execution_model.h>

class CBlackBoxUnit;
class CCell;
class CFuncUnitPort;
class CInOutBase;
class CModel;
class CNet;

namespace unitcore {

// The width of a boundary unit's port: its net's, else its format's, else
// one bit. Its group location and its HDL port have this width.
int boundaryPortWidth(const CFuncUnitPort& port);

class Executable {
public:
    // Compiles the model's cells and boundary units; a combinational loop is
    // an error naming one of its nets.
    explicit Executable(const CModel& model);
    ~Executable();
    Executable(const Executable&) = delete;
    Executable& operator=(const Executable&) = delete;

    unsigned long getRevision() const { return mRevision; }
    void setRevision(unsigned long revision) { mRevision = revision; }

    simulation::ExecutionModel& engine() { return *mEngine; }
    // The group of a boundary unit of the model.
    simulation::InOutLocations* groupOf(const CInOutBase& unit) const;

    // A fresh run on the model's own page: registers to their reset values,
    // the inputs set with setInput kept.
    void reset();
    // One clock cycle on the model's own page, bound boundary units
    // exchanging their buffers.
    void step();
    // The pattern of an input net (undriven, or driven by an input unit),
    // kept until set again.
    void setInput(const CNet* net, mpz_srcptr value);
    void get(const CNet* net, mpz_ptr value);
    // One record per boundary unit that has a test-bench file: the values of
    // its group in the cycle just run.
    void writeRecords();

    struct Boundary {
        CInOutBase* unit;
        simulation::InOutLocations* group;
        std::vector<int> widths;  // per port
    };

private:
    friend class Lowering;

    void selectOwnPage();
    int locationOf(const CNet* net) const;
    // Grows the values of the model's own page to what the cells need.
    void reserveStorage();

    const CModel& mModel;
    unsigned long mRevision = 0;
    std::unique_ptr<simulation::ExecutionModel> mEngine;
    std::unordered_map<const CNet*, int> mLocations;
    std::vector<int> mReserve;  // bits per location
    int mScratchBits = 0;       // of the engine's scratch value (two's complement readings)
    // Nets driven by an input unit: the group location that feeds them.
    std::unordered_map<const CNet*, int> mEntries;
    std::vector<Boundary> mInputs;
    std::vector<Boundary> mOutputs;
    simulation::InOutLocations* mClock = nullptr;
    // The model's first black box: reset and step are refused while it has one.
    const CBlackBoxUnit* mBlackBox = nullptr;
    std::string mInstance;
    int mLabel = -1;                                     // of the last reset; -1 before
    std::vector<std::pair<int, simulation::MPZ>> mHeld;  // values set with setInput
    simulation::MPZ mValue;
};

}  // namespace unitcore
