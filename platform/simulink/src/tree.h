// The blocks of a model as drawn: the subsystem tree, parameters and lines.
#pragma once

#include "simstruct.h"

#include <mexhost/host.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace slhost::detail {

enum class Kind {
    SFunction,
    SubSystem,
    Inport,
    Outport,
    Goto,
    From,
    GotoTagVisibility,
    EnablePort,
    TriggerPort,
    Stimulus,
    Constant,
    Recorder,
    Ground,
    Terminator,
    Mux,
    Demux,
    BusCreator,
    BusSelector,
};

// The kind of a BlockType text; false for a type the harness does not know.
bool kindOf(const std::string& blockType, Kind& kind);

// Blocks that are signals of their own (S-functions and harness blocks), as
// opposed to the structure that flattening removes.
bool isNode(Kind kind);

// Input ports past the data inputs, in the order the engine lists them.
enum SpecialPort { kEnablePort = -1, kTriggerPort = -2 };

struct Block;

struct Line {
    Block* source;
    int sourcePort;  // 0-based output
    Block* destination;
    int destinationPort;  // 0-based input, or a SpecialPort
};

class HarnessBlock;

struct Block {
    std::string path;
    std::string name;
    std::string blockType;
    Kind kind;
    Block* parent = nullptr;  // null for blocks of the model itself
    std::vector<Block*> children;
    std::vector<std::pair<std::string, mexhost::ArrayPtr>> params;
    std::vector<mexhost::ArrayPtr> dialog;
    std::set<std::string> settable;
    double handle = 0;

    std::map<int, const Line*> lineIn;                 // by input (SpecialPort too)
    std::map<int, std::vector<const Line*>> linesOut;  // by output

    // Compiled: the SimStruct of a node, the object of a harness block.
    std::unique_ptr<SimStruct> simStruct;
    std::unique_ptr<HarnessBlock> harness;
    std::vector<mexhost::ArrayPtr> retiredDialog;  // replaced by tuning; live for the run
    std::string error;                             // the copied error status
    // Its mdlInitializeSizes ran and was accepted: it is terminated once,
    // however the compile or the run ends.
    bool initialized = false;

    // A parameter's array, or nullptr.
    const mxArray* param(const std::string& name) const;
    // A parameter's text ('' when absent or not text).
    std::string text(const std::string& name) const;
    bool hasEnable() const;
    bool hasTrigger() const;
};

// The names along a path: "/" separates, "//" is a "/" in a name. Empty
// names are refused (std::invalid_argument).
std::vector<std::string> splitPath(const std::string& path);
std::string escapeName(const std::string& name);

// The text of a character array ('' for any other array).
std::string textOf(const mxArray* array);

}  // namespace slhost::detail
