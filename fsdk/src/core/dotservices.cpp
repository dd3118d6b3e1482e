/*
 * Draws a model as a Graphviz dot file. numberModels() must run first, because writeModel() takes
 * the graph and file name from the table it fills. writeModel() then turns blocks into record
 * nodes, with ports and wires as fields, and connections into edges between those fields, and
 * writeDotGraph() prints the collected graph through the elements' getDotDeclaration(). A label is
 * escaped in two layers, first for the record syntax and later for the quoted string around it.
 */
#include "fsdk/dotservices.h"

#include <algorithm>
#include <boost/format.hpp>
#include <deque>
#include <fstream>

#include "dotservicesimpl.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {

using Tree = DotServices::RecordGraphNode::FieldTreeNode;
using Leaf = DotServices::RecordGraphNode::FieldTreeLeaf;
using NonLeaf = DotServices::RecordGraphNode::FieldTreeNonLeaf;

namespace {

// A field's text in a record label: the label's own syntax characters and
// the backslash stand for themselves.
std::string escapeRecordText(const std::string& text) {
    // The text a|b becomes a\|b. When the attribute is written, escapeQuotes() passes that
    // backslash through unchanged, as no quote follows it.
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}' || c == '|' || c == '<' || c == '>') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Joins the fields with bars and puts nested groups in braces, which turn the layout direction in
// dot. With port names left out, a block add with ports p and q and wire y reads {{p|q}|add|{y}}.
// The braces come from the parent, so the root itself gets none.
std::string recordLabel(const Tree& tree) {
    if (tree.getKind() == Tree::LEAF) {
        const Leaf& leaf = static_cast<const Leaf&>(tree);
        // Only the text is escaped. The port name goes in as it is and must be free of record
        // syntax, as port0 and wire0 are.
        return "<" + leaf.getPortName() + "> " + escapeRecordText(leaf.getText());
    }
    std::string label;
    const char* separator = "";
    for (const auto& child : static_cast<const NonLeaf&>(tree).getChildren()) {
        label += separator;
        separator = "|";
        if (child->getKind() == Tree::NON_LEAF)
            label += "{" + recordLabel(*child) + "}";
        else
            label += recordLabel(*child);
    }
    return label;
}

// Breadth first: every node present, non-leaves with children.
bool checkFieldTree(const std::shared_ptr<const Tree>& root) {
    // recordLabel() follows the tree without checks of its own, so this has to pass first. The
    // first bad node ends the search.
    std::deque<std::shared_ptr<const Tree>> pending{root};
    while (!pending.empty()) {
        const std::shared_ptr<const Tree> treeNode = pending.front();
        pending.pop_front();
        if (!FSDK_ASSERT(treeNode != NULL)) return false;
        if (treeNode->getKind() == Tree::NON_LEAF) {
            // Proves that the dynamic type agrees with getKind(), on which alone recordLabel()
            // bases its static_cast.
            const NonLeaf* nonLeafNode = dynamic_cast<const NonLeaf*>(treeNode.get());
            if (!FSDK_ASSERT(nonLeafNode != NULL)) return false;
            if (!FSDK_ASSERT(nonLeafNode->getChildren().size() != 0)) return false;
            for (const auto& child : nonLeafNode->getChildren()) pending.push_back(child);
        } else {
            const Leaf* leafNode = dynamic_cast<const Leaf*>(treeNode.get());
            if (!FSDK_ASSERT(leafNode != NULL)) return false;
        }
    }
    return true;
}

}  // namespace

// ------------------------------------------------------------ attributes

void DotServices::GraphElementAttributeCollection::setAttribute(const std::string& name, const std::string& value) {
    // A second value for the same name replaces the first, so a declaration never lists an
    // attribute twice.
    m_attributeNameToValueMap[name] = value;
}

const std::string& DotServices::GraphElementAttributeCollection::getAttributeValue(const std::string& name) const {
    auto it = m_attributeNameToValueMap.find(name);
    FSDK_ASSERT(it != m_attributeNameToValueMap.end());
    // Static, so that the reference returned for an unknown name stays valid after the call.
    static const std::string none;
    return it == m_attributeNameToValueMap.end() ? none : it->second;
}

std::vector<std::string> DotServices::GraphElementAttributeCollection::getAllAttributesVector() const {
    std::vector<std::string> names;
    for (const auto& attribute : m_attributeNameToValueMap) names.push_back(attribute.first);
    return names;
}

std::string DotServices::GraphElementAttributeCollection::getDotDeclaration() const {
    // No attributes means no brackets at all. With dir set to back, the result is [dir="back"].
    if (m_attributeNameToValueMap.empty()) return std::string();
    std::string declaration = "[";
    const char* separator = "";
    for (const auto& attribute : m_attributeNameToValueMap) {
        declaration += separator;
        separator = ",";
        declaration += attribute.first + "=\"" + escapeQuotes(attribute.second) + "\"";
    }
    return declaration + "]";
}

// ----------------------------------------------------------------- nodes

std::shared_ptr<DotServices::GraphNode> DotServices::GraphNode::create(const std::string& name) {
    return std::make_shared<GraphNode>(name);
}

DotServices::GraphNode::~GraphNode() = default;

// Quoting lets a block name contain characters that a bare dot identifier could not. Edges build
// on the same form, so they refer to the node as declared.
std::string DotServices::GraphNode::getDotName() const { return "\"" + escapeQuotes(m_name) + "\""; }

std::string DotServices::GraphNode::getDotDeclaration() const {
    if (m_attributes.isEmpty()) return (boost::format("%s;") % getDotName()).str();
    return (boost::format("%s %s;") % getDotName() % m_attributes.getDotDeclaration()).str();
}

void DotServices::GraphNode::setFillColour(const std::string& colour) {
    setAttribute("fillcolor", colour);
    // Graphviz uses the fill colour only for nodes whose style is filled.
    setAttribute("style", "filled");
}

DotServices::RecordGraphNode::FieldTreeNode::~FieldTreeNode() = default;

std::shared_ptr<Leaf> Leaf::create(const std::string& portName, const std::string& text) {
    return std::make_shared<Leaf>(portName, text);
}

std::shared_ptr<NonLeaf> NonLeaf::create() { return std::make_shared<NonLeaf>(); }

DotServices::RecordGraphNode::RecordGraphNode(const std::string& name, const std::shared_ptr<const Tree>& fieldTree)
    : GraphNode(name), m_fieldTree(fieldTree) {
    // A tree that fails the check leaves an ordinary node without shape or label, which can still
    // be declared.
    if (!checkFieldTree(m_fieldTree)) return;
    setShape("record");
    // The label is made once, here. Children added to the tree later would not show, so it must be
    // complete before the node is created.
    setAttribute("label", recordLabel(*m_fieldTree));
}

std::shared_ptr<DotServices::RecordGraphNode> DotServices::RecordGraphNode::create(
    const std::string& name, const std::shared_ptr<const Tree>& fieldTree) {
    return std::make_shared<RecordGraphNode>(name, fieldTree);
}

// ----------------------------------------------------------------- edges

DotServices::EdgeEnd::~EdgeEnd() = default;

// Compares names, not addresses: ends made separately for the same field are equal, which
// addEdge() needs to spot duplicates.
bool DotServices::EdgeEnd::operator==(const EdgeEnd& other) const {
    return m_type == other.m_type && nodeName() == other.nodeName() && portName() == other.portName();
}

bool DotServices::EdgeEnd::operator<(const EdgeEnd& other) const {
    if (m_type != other.m_type) return m_type < other.m_type;
    if (nodeName() != other.nodeName()) return nodeName() < other.nodeName();
    return portName() < other.portName();
}

// An end on a whole node has no port, and the empty name lets both comparisons above treat the two
// kinds of end alike.
const std::string& DotServices::NodeEdgeEnd::portName() const {
    static const std::string none;
    return none;
}

std::shared_ptr<const DotServices::EdgeEnd> DotServices::NodeEdgeEnd::create(const GraphNode* node) {
    return std::make_shared<NodeEdgeEnd>(node);
}

// Takes plain pointers and no ownership, so the caller has to keep the node and its leaf alive for
// as long as the edge is in use.
std::shared_ptr<const DotServices::EdgeEnd> DotServices::LeafEdgeEnd::create(const RecordGraphNode* node,
                                                                             const Leaf* leaf) {
    return std::make_shared<LeafEdgeEnd>(node, leaf);
}

std::string DotServices::LeafEdgeEnd::getDotDeclaration() const {
    return (boost::format("%s:%s") % m_node->getDotName() % m_leaf->getPortName()).str();
}

void DotServices::GraphEdge::setAsBackEdge() {
    m_backEdge = true;
    m_attributes.setAttribute("dir", "back");
}

void DotServices::GraphEdge::unsetAsBackEdge() {
    // Sets the attribute instead of removing it, so the declaration keeps a bracket part. Forward
    // is what dot assumes for a directed graph anyway.
    m_backEdge = false;
    m_attributes.setAttribute("dir", "forward");
}

std::string DotServices::GraphEdge::getDotDeclaration() const {
    const std::string attributes = m_attributes.isEmpty() ? std::string() : " " + m_attributes.getDotDeclaration();
    return (boost::format("%s -> %s%s;") % m_from->getDotDeclaration() % m_to->getDotDeclaration() % attributes).str();
}

// Attributes and the back-edge flag take no part, so two edges with the same ends in the same
// direction count as one.
bool DotServices::GraphEdge::operator<(const GraphEdge& other) const {
    if (*m_from != *other.m_from) return *m_from < *other.m_from;
    return *m_to < *other.m_to;
}

// ----------------------------------------------------------------- graph

void DotServices::DotGraph::addNode(const std::shared_ptr<const GraphNode>& graphNode) {
    // The set finds duplicates, while the vector keeps the order of adding, in which the nodes are
    // later printed. Edges are kept the same way.
    if (!FSDK_ASSERT(m_nodesSet.find(graphNode) == m_nodesSet.end())) return;
    m_nodesSet.insert(graphNode);
    m_nodes.push_back(graphNode);
}

void DotServices::DotGraph::addEdge(const GraphEdge& edge) {
    // Unlike a repeated node, a repeated edge is dropped without an assertion, and the first one
    // stays.
    if (m_edgesSet.insert(edge).second) m_edges.push_back(edge);
}

std::vector<const DotServices::GraphNode*> DotServices::DotGraph::getNodes() const {
    std::vector<const GraphNode*> nodes;
    for (const auto& node : m_nodes) nodes.push_back(node.get());
    return nodes;
}

std::string DotServices::escapeQuotes(const std::string& text) {
    std::string escaped;
    // Backslashes are counted and held back until the next character shows whether they stand
    // before a quote. Before other characters they are written unchanged, so escapes in a record
    // label survive.
    std::size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The dot reader pairs backslashes: a run before a quote must be
        // even for the escaping backslash to reach the quote.
        if (c == '"' && backslashes % 2) ++backslashes;
        escaped.append(backslashes, '\\');
        backslashes = 0;
        if (c == '"') escaped += '\\';
        escaped += c;
    }
    // ...and before the closing quote, so that it closes.
    escaped.append(backslashes + backslashes % 2, '\\');
    return escaped;
}

bool DotServices::writeDotGraph(const DotGraph& graph, const std::string& fileName) {
    std::ofstream out(fileName.c_str(), std::ios::out | std::ios::trunc);
    // The name is written without escaping, so it must contain no quote. Names made by
    // numberModels() hold only letters, digits and underscores.
    out << "digraph \"" << graph.getName() << "\" {" << std::endl;
    out << "    ";
    if (graph.getLayoutDirection() == DotGraph::TOP_TO_BOTTOM)
        out << "rankdir=TB;";
    else if (graph.getLayoutDirection() == DotGraph::LEFT_TO_RIGHT)
        out << "rankdir=LR;";
    out << std::endl;
    for (const GraphNode* node : graph.getNodes()) out << "    " << node->getDotDeclaration() << std::endl;
    for (const GraphEdge& edge : graph.getEdges()) out << "    " << edge.getDotDeclaration() << std::endl;
    out << "}" << std::endl << std::endl;
    // Closing flushes what is still buffered, so an error at that point counts as well. A file
    // that could not be opened also ends up here: the writes do nothing and fail() is still set.
    out.close();
    return !out.fail();
}

// -------------------------------------------------------------- renderer

namespace {

bool isOfType(const Block& block, const StaticString& type) {
    Context* ctx = block.getContext();
    return block.getParam(A_BLOCK_TYPE.get(ctx)) == type.get(ctx);
}

// A delay, or a block without outputs all of whose inputs come from delays
// (a block with neither inputs nor outputs included): edges into it run back.
bool isDelayLike(const Block& block) {
    if (isOfType(block, A_DELAY_BLOCK)) return true;
    // size() counts the output wires, the ports are the inputs. Without outputs, two inputs from
    // delays make a block delay-like; one from a delay and one from an adder do not.
    if (block.size() != 0) return false;
    for (const Port& port : block.ports())
        if (!isOfType(port.getWire().getBlock(), A_DELAY_BLOCK)) return false;
    return true;
}

}  // namespace

DesignDotRenderer::DesignDotRenderer() {
    struct Entry {
        const StaticString& type;
        const char* colour;
    };
    const Entry table[] = {
        {A_INPUT_BLOCK, "blue"},       {A_OUTPUT_BLOCK, "blue"}, {A_CHANNEL_IN_BLOCK, "blue"},
        {A_CHANNEL_OUT_BLOCK, "blue"}, {A_CONST_BLOCK, "green"}, {A_MUX_BLOCK, "cyan"},
        {A_SELECT_BLOCK, "cyan"},      {A_DELAY_BLOCK, "red"},   {A_AND_BLOCK, "yellow"},
        {A_NAND_BLOCK, "yellow"},      {A_OR_BLOCK, "yellow"},   {A_NOR_BLOCK, "yellow"},
        {A_XOR_BLOCK, "yellow"},       {A_XNOR_BLOCK, "yellow"}, {A_NOT_BLOCK, "yellow"},
        {A_CMP_EQ_BLOCK, "pink"},      {A_CMP_NE_BLOCK, "pink"}, {A_CMP_GE_BLOCK, "pink"},
        {A_CMP_LT_BLOCK, "pink"},      {A_ADD_BLOCK, "purple"},  {A_MULT_BLOCK, "purple"},
        {A_DUAL_MEM_BLOCK, "grey"},    {A_CAST_BLOCK, "orange"}, {A_TYPE_PIN_BLOCK, "orange"},
        {A_MODEL_BLOCK, "magenta"},
    };
    // Types are matched by address below, so a block gets its colour only if its type was interned
    // in this same context.
    Context* ctx = ContextMgr::get();
    for (const Entry& entry : table) {
        const ValueRefBase<Value> key = entry.type.get(ctx);
        // Holding a reference keeps the value alive, and with it the address used as key in
        // m_colours.
        m_colourKeys.push_back(key);
        m_colours[key.get_ptr()] = entry.colour;
    }
}

void DesignDotRenderer::numberModels(const Design& design) {
    // The names belong to the last design numbered; those of an earlier one are gone.
    m_baseNames.clear();
    std::vector<std::pair<std::string, const Model*>> models;
    for (const Model& model : design) models.emplace_back(model.getName()->toString(), &model);
    // Shorter names get the lower numbers, and the stable sort keeps models with names of equal
    // length in the design's order.
    std::stable_sort(models.begin(), models.end(),
                     [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
    int number = 0;
    for (const auto& model : models) {
        std::string legal = model.first;
        for (char& c : legal) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) c = '_';
        }
        // mux and adder become 1_mux and 2_adder. The number keeps file names distinct even where
        // replacing characters has made two model names the same.
        m_baseNames[model.second] = (boost::format("%d_%s") % ++number % legal).str();
    }
}

bool DesignDotRenderer::writeModel(const Model& model, const std::string& directory) const {
    using DS = DotServices;
    // The table is keyed by address, so the models must stay in place between numberModels() and
    // this call.
    auto named = m_baseNames.find(&model);
    const std::string baseName = named == m_baseNames.end() ? std::string() : named->second;
    DS::DotGraph graph(baseName);
    graph.setLayoutDirection(DS::DotGraph::LEFT_TO_RIGHT);

    Context* ctx = model.getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    // These maps let the second pass find the record and field for an edge. They also hold the
    // owning pointers behind the plain ones given to the edge ends, so they must last until the
    // file is written.
    std::map<const Block*, std::shared_ptr<const DS::RecordGraphNode>> records;
    std::map<const Port*, std::shared_ptr<const Leaf>> portLeaves;
    std::map<const Wire*, std::shared_ptr<const Leaf>> wireLeaves;

    for (const Block& block : model) {
        std::shared_ptr<NonLeaf> portGroup;
        // A group is made only when it will have a field, because checkFieldTree() refuses a
        // non-leaf without children.
        if (block.port_size()) {
            portGroup = NonLeaf::create();
            // Fields are identified by position, which is unique within the record and free of
            // special characters. The real name is just the text shown.
            int counter = 0;
            for (const Port& port : block.ports()) {
                auto leaf = Leaf::create((boost::format("port%d") % counter++).str(), port.getName()->toString());
                portGroup->addChild(leaf);
                portLeaves[&port] = leaf;
            }
        }
        std::shared_ptr<NonLeaf> wireGroup;
        if (block.size()) {
            wireGroup = NonLeaf::create();
            int counter = 0;
            for (const Wire& wire : block) {
                auto leaf = Leaf::create((boost::format("wire%d") % counter++).str(), wire.getName()->toString());
                wireGroup->addChild(leaf);
                wireLeaves[&wire] = leaf;
            }
        }
        // A delay-like block is drawn mirrored, wires on the left and ports on the right, to suit
        // the turned edges made further down.
        const bool reversed = isDelayLike(block);
        std::shared_ptr<NonLeaf> inner = NonLeaf::create();
        // An empty group is a null pointer here and is skipped. The block name is added
        // regardless, so the inner group always has a child.
        if (std::shared_ptr<NonLeaf> first = reversed ? wireGroup : portGroup) inner->addChild(first);
        inner->addChild(Leaf::create("blockNameField", block.getName()->toString()));
        if (std::shared_ptr<NonLeaf> last = reversed ? portGroup : wireGroup) inner->addChild(last);
        // The extra level puts one pair of braces around the whole label. With the layout running
        // left to right, dot would stack the top fields; the braces set ports, name and wires side
        // by side.
        std::shared_ptr<NonLeaf> root = NonLeaf::create();
        root->addChild(inner);

        auto record = DS::RecordGraphNode::create(block.getName()->toString(), root);
        // A type without an entry in the table leaves the record unfilled.
        auto colour = m_colours.find(block.getParam(typeKey).get_ptr());
        if (colour != m_colours.end()) record->setFillColour(colour->second);
        graph.addNode(record);
        records[&block] = record;
    }

    // A separate pass, because a wire may lead to a block that comes later in the model and had no
    // record yet.
    for (const Block& block : model) {
        for (const Wire& wire : block) {
            const auto from = DS::LeafEdgeEnd::create(records[&block].get(), wireLeaves[&wire].get());
            for (const Port& port : wire.ports()) {
                const Block& destination = port.getBlock();
                const auto to = DS::LeafEdgeEnd::create(records[&destination].get(), portLeaves[&port].get());
                // For an edge into a delay the ends are swapped and the arrow is drawn backwards.
                // If add drives the delay d, the file says "d":port0 -> "add":wire0 with
                // dir="back": the arrow still points at d, but dot places d ahead of add, so a
                // feedback loop does not upset the left-to-right order.
                if (isDelayLike(destination)) {
                    DS::GraphEdge edge(to, from);
                    edge.setAsBackEdge();
                    graph.addEdge(edge);
                } else {
                    graph.addEdge(DS::GraphEdge(from, to));
                }
            }
        }
    }
    // The directory must already exist, since opening a file does not create it; if it is missing,
    // the result is false.
    return DS::writeDotGraph(graph, (boost::format("%s/%s.dot") % directory % baseName).str());
}

}  // namespace fsdk
