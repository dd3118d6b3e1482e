// The data path of a machine description as a directed graph in the DOT
// language: a red node per functional unit and a blue node per storage,
// named by their debug names, and an edge per unit that drives a storage
// and per storage that drives a unit. Structure only: no schedule, ROM or
// timing. Node lines come first (units, then storages); edges follow,
// sorted by source name and then target name, each pair once.
#pragma once

#include <boost/filesystem/path.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace folder {

struct MachineDescription;

extern const std::string DOT_GRAPH_NAME;  // "data_path_graph"
extern const std::string DOT_FU_COLOUR;   // "red"
extern const std::string DOT_SI_COLOUR;   // "blue"

// Names and values are quoted with '"' and '\' escaped, so any debug name
// stays one identifier.
struct DotAttributes {
    // By name, byte-wise.
    std::map<std::string, std::string> values;
    // "" without attributes, else [name="value",...].
    std::string toString() const;
};

struct DotNode {
    std::string name;
    DotAttributes attributes;
    std::string toString() const;
};

struct DotEdge {
    DotAttributes attributes;
    DotNode from;
    DotNode to;
    std::string toString() const;
    // One edge per pair of names.
    bool operator<(const DotEdge& other) const;
};

struct DotDigraph {
    std::string path;
    std::vector<DotNode> nodes;
    std::set<DotEdge> edges;

    void addEdge(const DotNode& from, const DotNode& to);
    // Replaces the file, only when it is written whole; false, with a
    // warning, when it cannot be.
    bool write() const;
};

class DotSerialiser {
public:
    // False, with a warning, when the file cannot be written.
    bool serialiseToDotFile(const boost::filesystem::path& file, const MachineDescription& md) const;
};

}  // namespace folder
