// The model: the container of a netlist and its bit-accurate execution.
//
// A model owns every net, unit and signal made in it (unitcore/netlist.h).
// Generators' units (CMathFunc) are decomposed into primitive cells
// (unitcore/cells.h) by the decomposition driver; the cells are then
// executed cycle by cycle:
//
//   - Make runs the decomposition driver and pipelines the netlist
//     (unitcore/schedule.h), then elaborates it.
//   - Elaborate runs the decomposition driver and compiles the cells into
//     the model's execution model. A combinational loop is an error
//     (FENBAException with the key "COMBINATIONAL_LOOP") naming a net of the
//     loop; a unit that remains connected and is no cell is a failed check.
//   - Reset elaborates again when the netlist changed, and puts every
//     register to its reset value.
//   - Execute is one clock cycle: the combinational cells are evaluated in
//     order from the current inputs and register states, then every enabled
//     register takes its input. After a call, a net shows the value of that
//     cycle, a register's output the state after the clock edge.
//
// Elaboration compiles the netlist into a simulation::ExecutionModel, and
// Reset and Execute run that execution model on a page of its own (the
// instance "<model>#cmodel"): the engine's hosts, driving the same
// execution model through its groups, and Execute compute alike.
//
// Generation writes VHDL-2008 (numeric_std) into the model's directory. The
// entity "<model>" (architecture "rtl") has the ports "clock" and "areset"
// (asynchronous, active high: every register takes its reset value), then
// one std_logic_vector port per boundary unit port, in unit and port order.
// An output shows the value of the cycle between two rising clock edges, as
// Execute computes it. Registers of a model with don't-care-on-reset take
// no reset. Names are basic VHDL identifiers, mended once per model and
// used by the entity, the test benches and the report alike: characters
// outside [A-Za-z0-9_] become '_', runs of '_' one, leading and trailing '_'
// go, a leading digit or an empty name takes an 'x' in front, a reserved
// word (or a name the generated code uses) takes "x_" in front, and a name
// equal to one taken before, in any letter case, gets "_2", "_3", ...
//
// Nets that no port drives, and those of input boundary units
// (unitcore/boundary.h), are the model's inputs. Their values are set
// between cycles (by a bound input unit at the start of each cycle) and
// stay until set again; they start at 0.
#pragma once

#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "unitcore/netlist.h"
#include "unitcore/schedule.h"

class CCell;
class CInOutBase;
class CModelOptions;
class Signal;

namespace simulation {
class ExecutionModel;
}

namespace unitcore {
class Executable;
class Scheduler;
}  // namespace unitcore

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
    // The boundary units (unitcore/boundary.h), in the order of making.
    std::vector<CInOutBase*> getBoundaryUnits() const;
    // The boundary unit of a unique path or name, or whose test-bench values
    // the block at `path` records (CInOutBase::recordsFor); null when none.
    const CInOutBase* boundaryUnit(const std::string& path) const;
    CInOutBase* boundaryUnit(const std::string& path);
    const std::vector<std::unique_ptr<CNet>>& getNets() const { return mNets; }

    // Decomposes every generator unit not yet decomposed, including units
    // that decompositions add, until none is left.
    void runDecomposition();

    void Elaborate();
    void Reset();
    void Execute();

    // The bus corridor of a model that has one (its host drives the bus
    // ports through these): the write data, address and write flag taken by
    // the next Execute, and the read valid and read data of the last one. On
    // a model without a corridor either call is a failed check.
    virtual void setCorridorInputValues(std::int64_t writeData, std::int64_t address, bool write);
    virtual void readCorridorValues(bool& readValid, std::int64_t& readData);

    // Decomposes, schedules and elaborates the model; `args` must be empty.
    // A model is made once: Make again does nothing while the netlist is
    // unchanged, and is a failed check after it changed.
    void Make(const std::string& args = "");
    bool isMade() const { return mMade; }
    ModelSchedulerConstraints& getSchedulerConstraints() { return mConstraints; }
    const ModelSchedulerConstraints& getSchedulerConstraints() const { return mConstraints; }

    // After Make. The model's latency in cycles, after which its outputs
    // are the simulation's: its pipeline's, and the schedule latency of the
    // folded machine it holds (noteFoldedLatency), -1 for a model without
    // outputs; with `port` the unique path (else the name) of a boundary
    // unit, that output's pipeline latency (an output no input reaches
    // included), 0 for an input unit, -1 when there is no such unit.
    // `includeIO` has no effect: no registers are placed on the boundary
    // units themselves.
    int inputToOutputLatency(bool includeIO, const char* port = nullptr) const;
    // A folded machine in the model: its results come this many cycles of
    // its program after its samples, before its pipeline's own latency.
    // The largest noted counts.
    void noteFoldedLatency(int cycles) { mFoldedLatency = std::max(mFoldedLatency, cycles); }
    int getFoldedLatency() const { return mFoldedLatency; }
    // After Make. The levels of 4-input functions that the schedule's delay
    // estimate expects on the deepest path within one stage.
    int getStageLevels() const { return mStageLevels; }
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

    // The execution model that Execute runs: null before the model is
    // elaborated (Make, Reset) and while it is not bit accurate. It is
    // cycle accurate; it is replaced when the netlist changed and the model
    // is elaborated again. Its groups are named by the boundary units'
    // unique paths, else their names (CInOutBase::getGroupName).
    simulation::ExecutionModel* getExecutionModel() const;
    void setBitAccurate(bool on) { mBitAccurate = on; }
    bool isBitAccurate() const { return mBitAccurate; }
    // Front ends mark a core that computes in floating point; the
    // generation report names the arithmetic.
    void setIsFloatingPoint(bool on) { mFloatingPoint = on; }
    bool isFloatingPoint() const { return mFloatingPoint; }

    // The model's kind as front ends set it: 2 marks a scheduled model.
    int m_modelKind = 0;
    // Set by Make on a scheduled model none of whose flexible delays lies in
    // a loop: every slack group then takes 0.
    bool m_zeroSlack = false;

    // A flexible sample delay: the registers `first` to `last` of its chain
    // (length > 0) in its slack group. Make on a scheduled model gives the
    // group the cycles that pipelining needs around the delay's loop beyond
    // its length, the largest over the group's delays, 0 outside a loop;
    // the execution model then lengthens each delay of the group by them.
    struct FlexibleDelay {
        std::string group;
        const CCell* first;
        const CCell* last;
        int length;
    };
    void addFlexibleDelay(const FlexibleDelay& delay) { mFlexibleDelays.push_back(delay); }
    const std::vector<FlexibleDelay>& getFlexibleDelays() const { return mFlexibleDelays; }

    // --- Files
    // Generated files go under the root directory ("." unless set), in the
    // model's directory: the root itself with a flat file structure
    // (CModelOptions::setCreateFlatFileStructure), else the subdirectory
    // named after the model.
    void setDestRootDirectory(const std::string& path) { mRootDirectory = path; }
    const std::string& getDestRootDirectory() const { return mRootDirectory; }
    std::string getModelDirectory() const;
    // Creates the root and the model's directory; false when one cannot be
    // made.
    bool CreateDestRootDirectory();
    // The same, telling which folder could not be made and why.
    struct DirectoryFailure {
        std::string directory;
        std::string reason;
    };
    std::optional<DirectoryFailure> MakeDestRootDirectory();
    // The path of the file `name` + `ext` in the model's directory (in the
    // root with `inRoot`); `sanitise` makes the name a file name first,
    // `create` makes the directory, and `list` enters the file in the
    // model's list of generated files as a file of kind `type`.
    std::string GetFileInModelDir(const std::string& name, const std::string& ext, int type = kFileHDL,
                                  bool inRoot = false, bool sanitise = true, bool create = true, bool list = true);
    // Opens `path`, making its directory; null, with the warning
    // FILE_NOT_OPENED, when it cannot be opened (a file to write is noted
    // in the current FileWriteCheck, unitcore/filewrites.h). The caller
    // closes it with FileWriteCheck::close, which checks what was written.
    std::FILE* OpenFileDesc(const std::string& path, const char* mode);
    // Opens the file `name` + `ext` of the model's directory (the name made
    // a file name); the path and the directory it lies in are given back
    // where asked.
    std::FILE* OpenFile(const std::string& name, const std::string& ext, const char* mode, std::string* path = nullptr,
                        std::string* directory = nullptr, bool list = false);
    // The generated files listed so far, with their kinds, in order.
    const std::vector<std::pair<std::string, int>>& getGeneratedFiles() const { return mGeneratedFiles; }
    // Lists `path` as a generated file of kind `type`, unless it is listed
    // already. A model that keeps the files of an earlier generation (level
    // 0) writes none of them but the test bench of records the run writes
    // again (CloseTestbenchHandles): the front end that knows them lists
    // them so, as that generation did.
    void listGeneratedFile(const std::string& path, int type);
    enum FileKind {
        kFileHDL = 0,
        kFileTestbench = 1,
        kFileStimulus = 2,
        kFileReport = 3,
        kFileOther = 4,
        kFileHeader = 5
    };

    // The design path, library and help page the model was generated for;
    // the generation report names them.
    void SetSimulinkPath(const std::string& path) { mSimulinkPath = path; }
    const std::string& getSimulinkPath() const { return mSimulinkPath; }
    void SetLibrary(const std::string& library) { mLibrary = library; }
    const std::string& getLibrary() const { return mLibrary; }
    void SetHelpPath(const std::string& path) { mHelpPath = path; }
    const std::string& getHelpPath() const { return mHelpPath; }

    // --- Generation (after Make)
    // 0 leaves the model's generated files as they are; any other level
    // (the front ends pass 3 and 4) writes them.
    void EnableGeneration(int level) { mGenerationLevel = level; }
    int getGenerationLevel() const { return mGenerationLevel; }
    // Writes the model's entity into "<entity>.vhd", and the package of the
    // floating-point cells when it has some. A Verilog language in the
    // options gives the warning HDL_LANGUAGE_NOT_SUPPORTED and VHDL.
    void Generate();
    // Writes the test bench "<entity>_tb.vhd", to be run in the model's
    // directory. It reads one record file per boundary unit
    // (CFuncUnit::getSTMFileDesc), which this opens for writing: every
    // StepTestbench then appends the cycle's records, and whoever else
    // records a unit's values writes through the unit (CInOutBase::
    // recordCycle, writeRecord), until CloseTestbenchHandles. A record is a
    // line of the group's values, each as ceil(w/32) 32-bit words, least
    // significant first, written "%d ", as the engine's stimulus records
    // are. The test bench drives the inputs of each cycle 1 ns after a
    // rising edge and compares the outputs 2 ns later; a NaN of an IEEE
    // output matches any NaN, and with don't-care-on-reset the first latency
    // cycles are not compared. It reports every mismatch and fails when
    // there was one. It knows the cycles the model recorded once the records
    // are closed (CloseTestbenchHandles writes it again with them) and fails
    // unless it reads exactly that many lines from every record, at least
    // one: a bench whose records were never closed fails.
    virtual void WriteAutomaticKintarTestBench();
    // Opens the record files of the test bench, one per boundary unit, for
    // writing (WriteAutomaticKintarTestBench does so too): a host that
    // records its stimuli without a new test bench starts them here.
    void openRecordFiles();
    // Opens the record file of one boundary unit of the model for writing,
    // unless it is open already.
    void openRecordFile(CInOutBase& unit);
    // One record per boundary unit whose record file is open: the values of
    // its group in the cycle Execute just ran.
    void StepTestbench();
    // Flushes and closes the boundary units' record files; one not written
    // whole is noted in the current FileWriteCheck (unitcore/filewrites.h).
    // When files were open and the model wrote its records' test bench, the
    // bench is written again knowing the cycles recorded: the most any unit
    // recorded. So is the bench of a model that keeps an earlier
    // generation's files (level 0) and lists a test bench among them
    // (listGeneratedFile): the records it reads are this run's.
    void CloseTestbenchHandles();
    // Writes "<entity>_report.txt": arithmetic, latency, resources, ports and
    // files; the top model of a system also lists the models of
    // hardwareSystemModels and its external memories, and the report of
    // each model of generatedSystemModels is written too.
    void WriteGenerationReport();
    // Writes "<entity>_virtual_pins.txt": the entity's ports but the clock
    // and the reset, one a line, which a compilation of the core on its own
    // keeps off the device's pins.
    void GenerateVirtualPinAssignments();
    // Writes "<entity>_project.txt", the project of the core for the device
    // tools: "top", "family", "member", "speed" and "clock_mhz" lines, then a
    // "file" line per generated HDL file (after Generate).
    void GenerateBrisalProject();

    // --- The system (the top model of a design)
    // The models generated together with this one: the models of the
    // design's subsystems and IP blocks, handed over by the front end. Not
    // owned; each is kept once, in the order first handed over, and the
    // model itself is never one of them.
    void AddSystemModel(CModel* model);
    const std::vector<CModel*>& getSystemModels() const { return mSystemModels; }
    // The models of the system that hold units, this one first (a model
    // without a netlist, such as a periphery core's, has no hardware of its
    // own): those generation writes and those that keep the files of an
    // earlier generation (level 0). The system's test benches, simulator
    // file list and report name them all.
    std::vector<CModel*> hardwareSystemModels();
    // Those of them that generation writes: whose generation is enabled.
    std::vector<CModel*> generatedSystemModels();
    // Makes (when not made yet) and generates each model of
    // generatedSystemModels.
    void GenerateWholeSystem();
    // The test bench of each model of generatedSystemModels that has
    // boundary units (WriteAutomaticKintarTestBench).
    virtual void WriteAutomaticTestBenches();

    // External memories of the system: the memory's name, its size in
    // bytes and its word in bytes. BuildExternalMemoryInterface lays them
    // out on the external memory's byte addresses, in the order handed over,
    // each at a multiple of its size rounded up to a power of two; the
    // report lists the layout.
    void AddExternalMemory(const std::string& name, std::uint64_t bytes, int wordBytes);
    void BuildExternalMemoryInterface();
    struct ExternalMemory {
        std::string name;
        std::uint64_t bytes;
        int wordBytes;
        std::uint64_t base;  // after BuildExternalMemoryInterface
    };
    const std::vector<ExternalMemory>& getExternalMemories() const { return mExternalMemories; }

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
    unitcore::Executable& executable() const;
    void checkMade(const char* what) const;
    // The boundary units, found again only after the netlist changed: every
    // block of a simulation asks for its unit, and finding them means
    // looking at every unit.
    const std::vector<CInOutBase*>& boundaryUnitList() const;

    std::string mName;
    CModelOptions* mOptions;
    int mUnitCounter = 0;
    int mNetIds = 0;
    unsigned long mRevision = 0;
    bool mTearingDown = false;
    CNet* mVCC = nullptr;
    CNet* mGND = nullptr;
    std::unordered_set<std::string> mLocalNames;
    // Per name asked for, the next suffix to try.
    std::unordered_map<std::string, int> mNextSuffix;
    std::vector<std::unique_ptr<CFuncUnit>> mUnits;
    std::vector<std::unique_ptr<Signal>> mSignals;
    std::vector<std::unique_ptr<CNet>> mNets;
    std::unique_ptr<unitcore::Executable> mExecutable;
    mutable std::vector<CInOutBase*> mBoundaryUnits;
    mutable bool mBoundaryUnitsKnown = false;
    mutable unsigned long mBoundaryRevision = 0;

    bool mBitAccurate = true;
    bool mFloatingPoint = false;
    std::string mRootDirectory = ".";
    std::vector<std::pair<std::string, int>> mGeneratedFiles;
    std::string mSimulinkPath;
    std::string mLibrary;
    std::string mHelpPath;
    int mGenerationLevel = 4;

    ModelSchedulerConstraints mConstraints;
    bool mMade = false;
    unsigned long mMadeRevision = 0;
    int mLatency = -1;
    int mStageLevels = 0;
    int mFoldedLatency = 0;
    std::map<const CFuncUnit*, int> mOutputLatencies;
    std::vector<FlexibleDelay> mFlexibleDelays;
    std::vector<CModel*> mSystemModels;
    std::vector<ExternalMemory> mExternalMemories;
    // WriteAutomaticKintarTestBench wrote the bench of the boundary units'
    // records, which learns their cycles when they close.
    bool mRecordsTestbench = false;
};
