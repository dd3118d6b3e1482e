// The data-path graph in the DOT language.
#include <tdmshare/generate/dot_serialiser.h>

#include <tdmshare/machine/machine_description.h>

#include <boost/format.hpp>

#include <sstream>

#include "../common/output_file.h"

namespace folder {

// Written without quotes in the graph's header line, so it must stay a plain DOT identifier of
// letters, digits and underscores.
const std::string DOT_GRAPH_NAME = "data_path_graph";
const std::string DOT_FU_COLOUR = "red";
const std::string DOT_SI_COLOUR = "blue";

namespace {

// A DOT quoted string: only '"' is special there, and '\' before it; a
// name ending in '\' would otherwise swallow its closing quote.
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        // The escape goes in front of the character, so a name of a, quote, b comes out as "a\"b".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

DotNode makeFuNode(const FuDescription* fud) { return DotNode{fud->getDebugName(), {{{"color", DOT_FU_COLOUR}}}}; }
DotNode makeSiNode(const SiDescription* sid) { return DotNode{sid->getDebugName(), {{{"color", DOT_SI_COLOUR}}}}; }

// A part the interconnect names but the machine does not list gets an
// empty node.
template <class Map, class Part>
DotNode nodeOf(const Map& nodes, const Part* part) {
    // find leaves the map unchanged, where operator[] would add an entry. An unlisted part yields
    // a node without a name, so its edge ends at "" in the output.
    const auto it = nodes.find(part);
    return it == nodes.end() ? DotNode() : it->second;
}

// Pointers serve only to look nodes up while building; in the written graph a node is known by its
// debug name alone, and edges refer to it by that name.
DotDigraph buildDataPathGraph(const boost::filesystem::path& file, const MachineDescription& md) {
    DotDigraph graph;
    graph.path = file.string();
    std::map<const FuDescription*, DotNode> unitNodes;
    std::map<const SiDescription*, DotNode> storageNodes;
    for (const FuDescription* fud : md.getAllFuDescriptions()) {
        unitNodes[fud] = makeFuNode(fud);
        graph.nodes.push_back(unitNodes[fud]);
    }
    for (const SiDescription* sid : md.getAllSiDescriptions()) {
        storageNodes[sid] = makeSiNode(sid);
        graph.nodes.push_back(storageNodes[sid]);
    }
    // Both node maps must be complete before the edge loops run, because a storage or unit not yet
    // entered would be drawn as an unnamed node.
    for (const FuDescription* fud : md.getAllFuDescriptions())
        for (const SiDescription* sid : md.interconnect.getDrivenStorageImplementations(fud))
            graph.addEdge(unitNodes[fud], nodeOf(storageNodes, sid));
    for (const SiDescription* sid : md.getAllSiDescriptions())
        for (const FuDescription* fud : md.interconnect.getDrivenFunctionalUnits(sid))
            graph.addEdge(storageNodes[sid], nodeOf(unitNodes, fud));
    return graph;
}

}  // namespace

std::string DotAttributes::toString() const {
    if (values.empty()) return "";
    std::string text = "[";
    for (const auto& attribute : values) {
        // The text already holds the opening bracket, so a size above 1 means that an attribute
        // precedes this one. A single colour gives [color="red"], without a comma.
        if (text.size() > 1) text += ",";
        text += attribute.first + "=" + quotedName(attribute.second);
    }
    return text + "]";
}

// A unit named alu0 gives "alu0" [color="red"]; while a node without attributes is just its quoted
// name and a semicolon.
std::string DotNode::toString() const {
    if (attributes.values.empty()) return (boost::format("%s;") % quotedName(name)).str();
    return (boost::format("%s %s;") % quotedName(name) % attributes.toString()).str();
}

std::string DotEdge::toString() const {
    // The leading space belongs to the attribute text, so an edge without attributes ends directly
    // in its semicolon, as in "a" -> "b";
    const std::string attributeText =
        attributes.values.empty() ? "" : (boost::format(" %s") % attributes.toString()).str();
    return (boost::format("%s -> %s%s;") % quotedName(from.name) % quotedName(to.name) % attributeText).str();
}

// Orders by source name, then by target name. Attributes take no part, so an ordered container
// sees two edges between the same names as equivalent even if their attributes differ.
bool DotEdge::operator<(const DotEdge& other) const {
    if (from.name != other.from.name) return from.name < other.from.name;
    return to.name < other.to.name;
}

void DotDigraph::addEdge(const DotNode& from, const DotNode& to) { edges.insert(DotEdge{{}, from, to}); }

// The whole graph is built in memory first, so that writeOutputFile gets it in one piece and can
// keep an earlier file if writing fails. Its false result passes unchanged through
// serialiseToDotFile.
bool DotDigraph::write() const {
    std::ostringstream out;
    out << boost::format("digraph %s {") % DOT_GRAPH_NAME << "\n";
    for (const DotNode& node : nodes) out << "    " << node.toString() << "\n";
    for (const DotEdge& edge : edges) out << "    " << edge.toString() << "\n";
    out << "}\n\n";
    return writeOutputFile(path, out.str());
}

bool DotSerialiser::serialiseToDotFile(const boost::filesystem::path& file, const MachineDescription& md) const {
    return buildDataPathGraph(file, md).write();
}

}  // namespace folder
