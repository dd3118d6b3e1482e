// The model: the container of a netlist and its bit-accurate execution.
//
// A model owns every net, unit and signal made in it (unitcore/netlist.h).
// Generators' units (CMathFunc) are decomposed into primitive cells
// (unitcore/cells.h) by the decomposition driver; the cells are then
// executed cycle by cycle:
//
//   - Make runs the decomposition driver and pipelines the netlist
//     (unitcore/schedule.h), then elaborates it.
//   - Elaborate runs the decomposition driver and orders the cells for
//     evaluation. A combinational loop is an error (FENBAException with the
//     key "COMBINATIONAL_LOOP") naming a net of the loop; a unit that
//     remains connected and is no cell is a failed check.
//   - Reset elaborates again when the netlist changed, and puts every
//     register to its reset value.
//   - Execute is one clock cycle: the combinational cells are evaluated in
//     order from the current inputs and register states, then every enabled
//     register takes its input. After a call, a net shows the value of that
//     cycle, a register's output the state after the clock edge.
//
// Nets that no port drives, and those of input boundary units
// (unitcore/boundary.h), are the model's inputs. Their values are set
// between cycles (by a bound input unit at the start of each cycle) and
// stay until set again; they start at 0.
#pragma once

#include <gmp.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "unitcore/netlist.h"
#include "unitcore/schedule.h"

class CModelOptions;
class Signal;

namespace unitcore {
class Evaluator;
class Scheduler;
}

class CModel {
public:
    // `options` is not owned and must outlive the model.
    CModel(CModelOptions* options, const std::string& name);
    virtual ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    const std::string& get_name() const { return mName; }
    CModelOptions* getOptions() const { return mOptions; }

    // The number of units made in the model so far. Builders name a new
    // unit with this number plus one and never change it.
    int getUnitCounter() const { return mUnitCounter; }

    // One-bit nets driven by the constants 1 and 0, made on first request.
    CNet* GetVCC();
    CNet* GetGND();

    // "base/text" ("text" when base is empty), made unique among the names
    // this function returned with a suffix "_1", "_2", ... The text stays
    // valid as long as the model.
    const std::string& CreateLocalName(const std::string& text, const std::string& base);

    // Every unit and every net in the order of making.
    const std::vector<std::unique_ptr<CFuncUnit>>& getUnits() const { return mUnits; }
    const std::vector<std::unique_ptr<CNet>>& getNets() const { return mNets; }

    // Decomposes every generator unit not yet decomposed, including units
    // that decompositions add, until none is left.
    void runDecomposition();

    void Elaborate();
    void Reset();
    void Execute();

    // Decomposes, schedules and elaborates the model; `args` must be empty.
    // A model is made once: Make again does nothing while the netlist is
    // unchanged, and is a failed check after it changed.
    void Make(const std::string& args = "");
    bool isMade() const { return mMade; }
    ModelSchedulerConstraints& getSchedulerConstraints() { return mConstraints; }
    const ModelSchedulerConstraints& getSchedulerConstraints() const { return mConstraints; }

    // After Make. The model's latency in cycles; with `port` the unique
    // path (else the name) of a boundary unit, that output's latency, 0 for
    // an input unit. -1 when no input reaches the output, or there is no
    // such unit. `includeIO` has no effect: no registers are placed on the
    // boundary units themselves.
    int inputToOutputLatency(bool includeIO, const char* port = nullptr) const;
    // After Make. The cycles by which the boundary unit at `path` lags the
    // model's inputs: 0 for an input unit, the latency of an output unit, 0
    // for any other path.
    int bufferIOCorrection(const std::string& path) const;
    // The estimate of the netlist's resources (unitcore/schedule.h); after
    // Make it counts the whole netlist.
    ResourceUsage GetResourceUsage() const;

    // The bit pattern of an input net; a value outside [0, 2^w) is taken
    // modulo 2^w. A driven net is a failed check.
    void setNetValue(CNet* net, mpz_srcptr value);
    // The current pattern of a net of known width.
    void getNetValue(const CNet* net, mpz_ptr value) const;

private:
    friend class CNet;
    friend class CFuncUnit;
    friend class CFuncUnitPort;
    friend class Signal;
    friend class unitcore::Scheduler;

    void adopt(CNet* net);
    void adopt(CFuncUnit* unit);
    void adopt(Signal* signal);
    void release(CNet* net);
    void release(CFuncUnit* unit);
    void release(Signal* signal);
    int nextNetId() { return mNetIds++; }
    // Something in the netlist changed since the last elaboration.
    void touch() { ++mRevision; }
    unitcore::Evaluator& evaluator() const;
    // The boundary unit of a unique path or name, or null.
    const CFuncUnit* boundaryUnit(const std::string& path) const;
    void checkMade(const char* what) const;

    std::string mName;
    CModelOptions* mOptions;
    int mUnitCounter = 0;
    int mNetIds = 0;
    unsigned long mRevision = 0;
    bool mTearingDown = false;
    CNet* mVCC = nullptr;
    CNet* mGND = nullptr;
    std::set<std::string> mLocalNames;
    std::vector<std::unique_ptr<CFuncUnit>> mUnits;
    std::vector<std::unique_ptr<Signal>> mSignals;
    std::vector<std::unique_ptr<CNet>> mNets;
    std::unique_ptr<unitcore::Evaluator> mEvaluator;

    ModelSchedulerConstraints mConstraints;
    bool mMade = false;
    unsigned long mMadeRevision = 0;
    int mLatency = -1;
    std::map<const CFuncUnit*, int> mOutputLatencies;  // -1 when no input reaches the output
};
