// The block factories of the tree construction: one TBlockFactory per row
// of the model's block table, handed to the creator of the registry entry
// that the row matches.
#pragma once

#include <sfuncbase/tblock.h>

#include "simstruc.h"

#include <mexhost/host.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CControl;
class Device;
class TLinkBlock;

// What the factories of one CreateBlocks run share.
struct CreationContext {
    SimStruct* S = nullptr;
    struct ScopedGoto {
        TSubSystemBlock* parent;
        std::string tag;
        TLinkBlock* block;
    };
    std::vector<ScopedGoto> scopedGotos;
    // Where each control block of the model sits: its path and parent.
    std::vector<std::pair<std::string, const TSubSystemBlock*>> controlBlocks;
    int signalsBlocks = 0;
    int busStimulusBlocks = 0;
    std::vector<Device*> devices;
    std::vector<std::string> deviceSubsystems;
    // Commands run once the tree exists, by (identifier, block type).
    std::map<std::pair<std::string, int>, std::unique_ptr<TBlockCommand>> commands;
    std::vector<TBlock*> memoryPorts;
};

struct TBlockFactory {
    std::string baseName;
    CControl* control = nullptr;
    std::string libraryReference;
    std::string path;
    TSubSystemBlock* parent = nullptr;
    // The block path as a MATLAB string: the parameter source of the getters.
    mexhost::ArrayPtr params;
    bool hasEnable = false;
    bool ignored = false;
    bool skipPorts = false;
    // The block goes to the front of its parent (enable and trigger ports).
    bool toFront = false;
    std::string typeName;
    CreationContext* context = nullptr;
};

using BlockCreator = std::function<std::unique_ptr<TBlock>(TBlockFactory&)>;

// The factories of the built-in, bus and memory, and design-setting blocks,
// by the registry key that selects them.
std::map<std::string, BlockCreator> builtinFactories();
std::map<std::string, BlockCreator> busFactories();
std::map<std::string, BlockCreator> designFactories();

// The commands of the context, each told how its blocks met.
void runBlockCommands(CreationContext& context);
