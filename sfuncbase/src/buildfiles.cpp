// Files of the generated system written from the block tree: the tree as a
// graph, the simulator's file list and the system's metadata.
#include "sfuncbase/blocks.h"
#include "sfuncbase/control.h"
#include "sfuncbase/tblock.h"

#include <unitcore/filewrites.h>
#include <unitcore/helpers.h>
#include <unitcore/memorymap.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <cinttypes>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// "<RTL directory>/<sanitised block path><suffix>".
std::string systemFile(const TBlock& block, const std::string& blockPath, const std::string& suffix) {
    const CControl* control = block.getControl();
    // Without a control, or with an empty RTL directory, the file goes to the current directory: a
    // path that sanitises to "top" gives "./top.dot".
    const std::string directory = control && !control->getRTLDirectory().empty() ? control->getRTLDirectory() : ".";
    return directory + "/" + SanitiseName(blockPath) + suffix;
}

void writeWhole(const std::string& path, const std::string& text) {
    // A null handle from open means nothing is written; the function returns no status, so callers
    // cannot tell.
    if (std::FILE* file = FileWriteCheck::open(path, "w")) FileWriteCheck::writeAndClose(file, path, text);
}

// A double-quoted DOT string.
std::string dotQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // DOT needs the quote and the backslash escaped: the text a"b becomes "a\"b", quotes
        // included. A line break is written as the two characters \n, which DOT shows as a new
        // line in a label.
        if (c == '"' || c == '\\')
            quoted += '\\', quoted += c;
        else if (c == '\n')
            quoted += "\\n";
        else
            quoted += c;
    }
    return quoted + "\"";
}

// A double-quoted Tcl word: nothing in it is substituted.
std::string tclQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Tcl substitutes variables, bracketed commands and backslashes even inside double quotes,
        // so a[1] has to be written as "a\[1\]" to reach the command unchanged. A line break
        // becomes a space, which keeps each command on one line.
        if (c == '"' || c == '\\' || c == '$' || c == '[' || c == ']') quoted += '\\';
        quoted += c == '\n' ? ' ' : c;
    }
    return quoted + "\"";
}

// The result is meant for attribute values in double quotes, which is why an apostrophe can stay
// as it is. The text a<"b" becomes a&lt;&quot;b&quot;.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\n':
                // A literal line break in an attribute would be normalised to a space by an XML
                // parser; the character reference survives parsing.
                escaped += "&#10;";
                break;
            default:
                // Control characters have no place in XML 1.0.
                escaped += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    return escaped;
}

// Draws a block tree as nested DOT clusters. Text, ids and edges build up in the members during
// one walk, so each graph needs a fresh writer.
class DotWriter {
public:
    std::string write(const TSubSystemBlock& top) {
        mText << "digraph " << dotQuoted(top.get_name()) << " {\n  node [shape=box];\n";
        cluster(top, 1);
        // Edges come after all the clusters are closed. Graphviz puts a node into the subgraph
        // that mentions it, so an edge written inside a cluster could pull a block of another
        // subsystem into it.
        for (const auto& [from, to] : mEdges) mText << "  " << from << " -> " << to << ";\n";
        mText << "}\n";
        return mText.str();
    }

private:
    std::string node(const TBlock& block) {
        auto it = mIds.find(&block);
        // Ids are keyed by the block's address, because blocks in different subsystems may share a
        // name. The number is the map's size before insertion: the top subsystem gets b0, the next
        // block asked for b1.
        if (it == mIds.end()) it = mIds.emplace(&block, "b" + std::to_string(mIds.size())).first;
        return it->second;
    }

    void cluster(const TSubSystemBlock& subsystem, int depth) {
        const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
        // Graphviz frames a subgraph only when its name starts with "cluster", so the prefix must
        // stay.
        mText << indent << "subgraph " << dotQuoted("cluster_" + node(subsystem)) << " {\n"
              << indent << "  label=" << dotQuoted(subsystem.getPath()) << ";\n";
        for (const auto& held : subsystem.blocks()) {
            const TBlock& block = *held;
            // An ignored subsystem is still entered and drawn in full; the dashed style marks only
            // ignored blocks that are not subsystems.
            if (const auto* sub = dynamic_cast<const TSubSystemBlock*>(&block)) {
                cluster(*sub, depth + 1);
            } else {
                mText << indent << "  " << node(block) << " [label=" << dotQuoted(block.get_name())
                      << (block.isIgnored() ? ", style=dashed" : "") << "];\n";
            }
            edgesOf(block);
        }
        mText << indent << "}\n";
    }

    // A subsystem's own ports are drawn from its cluster's port blocks; a
    // connection joins the blocks whose ports it joins.
    void edgesOf(const TBlock& block) {
        if (dynamic_cast<const TSubSystemBlock*>(&block)) return;
        for (const auto& output : block.outputs())
            if (const TConnection* net = output->getConnection())
                for (const TPort* input : net->getDestinations())
                    if (!dynamic_cast<const TSubSystemBlock*>(input->getBlock()))
                        mEdges.emplace(node(block), node(*input->getBlock()));
    }

    std::ostringstream mText;
    std::map<const TBlock*, std::string> mIds;
    // A set, so two nets between the same pair of blocks give one arrow. It sorts by id text,
    // which places b10 before b2.
    std::set<std::pair<std::string, std::string>> mEdges;
};

void metadataOf(const TSubSystemBlock& subsystem, std::ostringstream& out) {
    // Ignoring a subsystem drops everything below it too. One that merely has no model gets no
    // element of its own, but its children are still visited, and all elements are written side by
    // side rather than nested.
    if (subsystem.isIgnored()) return;
    if (const CModel* model = subsystem.getModel())
        out << "  <subsystem path=\"" << xmlEscaped(subsystem.getPath()) << "\" model=\""
            << xmlEscaped(model->get_name()) << "\" style=\"" << subsystem.getSynthesisStyle() << "\" generated=\""
            << (subsystem.isModelGenerated() ? "true" : "false") << "\" generation=\"" << model->getGenerationLevel()
            << "\"/>\n";
    for (const auto& held : subsystem.blocks())
        if (const auto* sub = dynamic_cast<const TSubSystemBlock*>(held.get())) metadataOf(*sub, out);
}

}  // namespace

// The path only names the file; the graph itself starts at this subsystem.
void TSubSystemBlock::DumpBlockDot(const std::string& blockPath) {
    writeWhole(systemFile(*this, blockPath, ".dot"), DotWriter().write(*this));
}

// With a file given, the list is appended to the caller's stream, which stays open, and the path
// is not used. Otherwise it goes to a file of its own, which is written even when there is no
// model and the list is empty.
void TSubSystemBlock::WriteModelSimFileList(const std::string& blockPath, std::FILE* file) {
    std::ostringstream out;
    if (mModel) {
        std::set<std::string> listed;
        // All HDL files are listed before the first testbench file, since VHDL units must be
        // compiled before the units that use them. A path several models report is kept at its
        // first place only.
        for (int kind : {CModel::kFileHDL, CModel::kFileTestbench})
            for (CModel* model : mModel->hardwareSystemModels())
                for (const auto& [path, fileKind] : model->getGeneratedFiles())
                    if (fileKind == kind && listed.insert(path).second) out << "vcom -2008 " << tclQuoted(path) << "\n";
    }
    if (file) {
        std::fputs(out.str().c_str(), file);
        return;
    }
    writeWhole(systemFile(*this, blockPath, "_msim.tcl"), out.str());
}

void TSubSystemBlock::WriteMetaData(const std::string& blockPath) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<system name=\"" << xmlEscaped(get_name()) << "\" control=\""
        << xmlEscaped(blockPath) << "\">\n";
    metadataOf(*this, out);
    // Without a memory map the document simply has no window elements and is still closed
    // properly.
    if (const MemoryMap* map = GetMemMapCollections(""))
        for (const MemoryMap::Entry& e : map->GetEntries()) {
            // Sixteen hex digits, the prefix and the terminator take 19 characters, so a 64-bit
            // base always fits; 4096 is written as 0x1000.
            char base[32];
            std::snprintf(base, sizeof base, "0x%" PRIX64, e.base);
            out << "  <window name=\"" << xmlEscaped(e.name) << "\" base=\"" << base << "\" words=\"" << e.words
                << "\" width=\"" << e.width << "\" access=\"" << e.access << "\"/>\n";
        }
    out << "</system>\n";
    writeWhole(systemFile(*this, blockPath, "_metadata.xml"), out.str());
}
