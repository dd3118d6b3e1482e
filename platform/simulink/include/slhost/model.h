// A model harness that compiles and runs small models the way the engine
// does, so S-functions are tested as they are used.
//
// A model is a tree of blocks (subsystems hold blocks; paths escape "/" in
// a name as "//") joined by lines between numbered ports, with parameters
// and the dialog parameters of S-function blocks. S-function blocks name
// their module (FunctionName), loaded once per process from the search
// path through the MEX host; harness blocks give and take signals:
//   Stimulus   OutType (default 'double'), Dims ([1]), Complex (false),
//              SampleTime (inherited), Offset (0), and either Stored (the
//              stored integers, numbers or a cell of decimal texts) or
//              Values (numbers the type must hold exactly): a steps-by-width
//              matrix or, for width 1, a vector; the last sample repeats;
//              with TypeBytes (1 to 260), an OutType that is no built-in or
//              fixed-point name is registered as a custom type of that many
//              bytes (zero all clear, as an S-function registers one), and
//              each Stored integer fills an element in two's complement,
//              least significant byte first;
//   Constant   Value (numbers, its width), OutType; constant sample time;
//   Recorder   records every hit of its input (RecordedSample);
//   Ground, Terminator;
//   Mux (Inputs, default 2) and Demux (Outputs: a count or the widths)
//              copy their inputs;
// (a harness block's signal holds at most 2^20 elements, a Mux or Demux
// at most 1024 ports);
// and structure: SubSystem with Inport and Outport (Port = '1', ...),
// Goto (GotoTag, TagVisibility 'local', 'scoped' or 'global'), From
// (GotoTag), GotoTagVisibility (GotoTag), EnablePort and TriggerPort
// (the ports "enable" and "trigger" of their subsystem), BusCreator and
// BusSelector. Enable, trigger and bus blocks compile and start but are
// not simulated: taking a step with them is an error.
//
// Compiling follows the engine's order: mdlInitializeSizes of every block,
// flattening of the virtual blocks, propagation of dimensions, sample
// times, data types and complexity, mdlSetWorkWidths, sorting by direct
// feedthrough, signal buffers; then mdlStart (sorted, the control block
// last), one constant-task mdlOutputs, fixed steps (single- or
// multi-tasking, optional minor steps) of mdlOutputs and mdlUpdate, and
// mdlTerminate of every block whose mdlInitializeSizes ran and was accepted,
// started or not: at the end of the run, when the compile or the run
// fails, before the model compiles again and when it is destroyed. Each
// callback runs in a MEX call scope and an exception net with the model
// current for the model functions (get_param and the like); anything that
// escapes it, and any error status of any block, stops the compile or the
// run with a ModelError naming the block, after those blocks were
// terminated. A block whose sizes failed (an error, or a count of dialog
// parameters it does not expect) is not terminated: its sizes undo their
// own work.
//
// A Model must be destroyed before the MEX host: the host unloads the
// modules whose code the model's blocks run.
#pragma once

#include "simstruc.h"

#include <mexhost/model.hpp>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace slhost {

// A model that cannot be built, compiled or run; the block is the one at
// fault ("" for the model as a whole).
class SL_API ModelError : public std::runtime_error {
public:
    ModelError(const std::string& block, const std::string& message);
    const std::string& block() const { return mBlock; }
    const std::string& message() const { return mMessage; }

private:
    std::string mBlock;
    std::string mMessage;
};

enum class RunMode { Compile, Start, Full };
enum class TerminateOrder { Sorted, ReverseSorted, Model };
// Storage of fixed-point types of 33 to 128 bits: multiword (category 12,
// the default), a chunk array (9), or one 64-bit word up to 64 bits (11).
enum class WideStorage { Multiword, ChunkArray, SingleWord };

struct Options {
    std::vector<std::string> sfunctionPath;  // directories holding <FunctionName>.mexa64
    RunMode runMode = RunMode::Full;
    bool minorSteps = false;  // an mdlOutputs without hits after every major step
    WideStorage wideStorage = WideStorage::Multiword;
    DTypeId firstCustomTypeId = 9;
    std::set<int> refusedInputPortCounts;  // ssSetNumInputPorts refuses these
    std::set<int> refusedOutputPortCounts;
    SS_SimMode simMode = SS_SIMMODE_NORMAL;
    TerminateOrder terminateOrder = TerminateOrder::Sorted;
};

// One hit of a Recorder's input.
struct RecordedSample {
    double time = 0.0;
    std::vector<unsigned char> raw;  // the signal's bytes
    // Each element as a number (re, im interleaved when complex): floats,
    // integers and fixed-point values by their scaling (a stored integer of
    // more than 53 bits cut toward zero), custom types through their
    // conversion (empty when the type has none).
    std::vector<double> values;
    // Each stored integer in decimal, for integer and fixed-point types, read
    // as the model's own blocks read it: the whole container, so a value not
    // sign- or zero-extended to its container reads as another number (a
    // chunk array by the word's bits only).
    std::vector<std::string> stored;
};

struct ParamChange {
    std::string object;
    std::string parameter;
    std::string value;
};

class SL_API Model : public mexhost::ModelFunctions {
public:
    using Params = std::vector<std::pair<std::string, mexhost::ArrayPtr>>;

    Model(mexhost::Host& host, const std::string& name, Options options = {});
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // ---- building (throws ModelError)
    // Model parameters: StartTime (0), StopTime (10), FixedStep ('auto' or a
    // step; auto is the greatest common divisor of the discrete times),
    // SolverMode ('SingleTasking', 'MultiTasking' or 'Auto'), as numbers or
    // texts; get_param answers them.
    void setModelParam(const std::string& name, mexhost::ArrayPtr value);
    // The parent must exist and be a subsystem (or the model).
    void addBlock(const std::string& path, const std::string& blockType, Params params = {});
    // An S-function's evaluated dialog parameters, in order.
    void setDialogParameters(const std::string& path, std::vector<mexhost::ArrayPtr> values);
    // A line from an output port ("1", "2", ...) to an input port ("1", ...,
    // "enable", "trigger"); an input takes one line.
    void connect(const std::string& source, const std::string& sourcePort, const std::string& destination,
                 const std::string& destinationPort);
    // A parameter set_param may create on the block.
    void allowSetting(const std::string& path, const std::string& parameter);
    Options& options();

    // ---- running (throws ModelError)
    // The run mode's phases: compile (the blocks terminate when the model
    // compiles again or goes); compile and start, then terminate; or the
    // whole run to StopTime.
    void run();
    void compile();
    void start();
    // One fixed step; false once the stop time is passed (nothing is run).
    bool step();
    void terminate();
    // Between steps: a new value of a tunable dialog parameter, then the
    // block's mdlCheckParameters. Parameters are tunable unless the block
    // declares them not tunable; changing one of those is refused and the
    // run goes on.
    void tuneParameter(const std::string& path, int index, mexhost::ArrayPtr value);

    // ---- observing
    double time() const;
    const std::vector<RecordedSample>& recorded(const std::string& recorder) const;
    // The SimStruct of an S-function or harness block once compiled.
    SimStruct* simStruct(const std::string& path) const;
    const std::vector<ParamChange>& setParamHistory() const;

    // ---- the model functions, answered for this model
    std::string root() override;
    std::string currentSystem() override;
    mexhost::ArrayPtr getParam(const std::string& object, const std::string& parameter) override;
    void setParam(const std::string& object, const std::string& parameter, const std::string& value) override;
    std::vector<std::string> findSystem(const std::string& system,
                                        const std::vector<std::pair<std::string, std::string>>& conditions) override;
    std::vector<mexhost::BlockRow> blocksAndParameters(const std::string& root) override;

    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

// A model from its description, one statement per line ("\" at the end of
// a line continues it; lines starting with "#" or "%" are comments):
//   model <name> Key=value ...           first; model parameters
//   option Key=value ...                 RunMode ('compile', 'start', 'run'),
//                                        MinorSteps, WideStorage ('multiword',
//                                        'chunk', 'single'), FirstCustomTypeId,
//                                        RefuseInputPorts, RefuseOutputPorts,
//                                        SimMode ('normal', 'sizes'),
//                                        TerminateOrder ('sorted', 'reverse', 'model')
//   base <name> = <expression>           a base-workspace variable
//   block <path> <BlockType> Key=value ...   Parameters={...} are the dialog parameters
//   line <path>:<port> -> <path>:<port>
//   settable <path> <parameter> ...
// Values are expressions of the MEX host's evaluator without blanks outside
// brackets and quotes; a path with blanks is written as a quoted text.
// Throws ModelError naming the line or the block.
SL_API std::unique_ptr<Model> parseModel(mexhost::Host& host, const std::string& text, Options options = {});

}  // namespace slhost
