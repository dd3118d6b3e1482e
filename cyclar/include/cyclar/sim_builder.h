// Turns a loaded netlist database into a linked node graph in a manager:
// one node per database node (chosen by type code), one perimeter node per
// design port, and every input linked to its driver, through adapters and
// downshifters where bits are gathered or shifted.
#pragma once

#include "cyclar/sim_manager.h"
#include "cyclar/simdb.h"

#include <string>

namespace Sim {

// The directory from which the vastfunction nodes load their model
// libraries; every build sets it from the "(top)" parameter "dll_path".
extern std::string ModelDllPath;

struct BuildContext {
    Manager* manager;
    int32_t width;  // what the width source answers
    bool failed;
};

class Builder {
public:
    // True when the build failed (a node type that cannot be built).
    bool Build(const QZC::SimDB& database, Manager& manager);

    // The passes, once per database node or "(top)" port.
    static bool CreateNode(BuildContext& ctx, const QZC::Node& node);
    static bool CreateDesignInput(BuildContext& ctx, const QZC::Port& port);
    static bool CreateDesignOutput(BuildContext& ctx, const QZC::Port& port);
    static bool LinkNode(BuildContext& ctx, const QZC::Node& node);

    // The port linker. LinkInput is false only when a downshifter could not be
    // placed; Connect is true when it linked.
    static bool LinkInput(BuildContext& ctx, const QZC::Port* port);
    static bool Connect(BuildContext& ctx, const std::string& sourceNode, const std::string& sourcePort,
                        const std::string& targetNode, const std::string& targetPort, bool inverted);
    static void AddAdapterSlice(Manager& manager, Node_Adapter& adapter, const QZC::Slice& slice);

    // A parameter source that answers every question with the context's width.
    static ParamSource WidthSource(const BuildContext& ctx);
    // A parameter source bound to a database node's parameters.
    static ParamSource NodeSource(const QZC::Node& node);

private:
    static bool PlaceDownshifter(BuildContext& ctx, const QZC::Input& input, const QZC::Slice& slice);
    static void PlaceAdapter(BuildContext& ctx, const QZC::Input& input);
};

}  // namespace Sim
