// Dot graphs: the graph model's text, the design renderer, and files that
// graphviz accepts whatever the names.
#include <boost/filesystem.hpp>
#include <cctype>

#include <testsupport/kitchecks.h>
#include <testsupport/tempdir.h>

#include "dotservicesimpl.h"
#include "fsdk/dotservices.h"
#include "fsdk/primblocks_names.h"
#include "graphsupport.h"
#include "referencetool.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::failedCheck;
using testsupport::TempDir;
using DS = DotServices;

TEST(DotText, QuoteEscaping) {
    // A run of backslashes right before a quote, or at the end of the text, is made even, and the
    // quote then gets a backslash of its own. So one backslash and a quote become three and a
    // quote, two and a quote also become three and a quote, and a single one at the end becomes
    // two. Backslashes elsewhere stay as they are, and so do braces and bars, which are escaped
    // only in record fields.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},   {"a\"b", "a\\\"b"},           {"a\\\"b", "a\\\\\\\"b"}, {"a\\b", "a\\b"},
        {"end\\", "end\\\\"}, {"two\\\\\"", "two\\\\\\\""}, {"{|<>}", "{|<>}"},       {"\\\\", "\\\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, DS::escapeQuotes(c.first)) << c.first;
}

TEST(DotText, NodesAndAttributes) {
    auto node = DS::GraphNode::create("n\"1");
    // A node without attributes is printed without brackets.
    EXPECT_EQ("\"n\\\"1\";", node->getDotDeclaration());
    node->setShape("box");
    // Setting the fill colour also sets style to filled, which is where the fourth attribute below
    // comes from.
    node->setFillColour("red");
    node->setColour("say \"hi\"");
    // Attributes come out sorted by name, whatever the order of the setters, which keeps the text
    // stable for exact comparison.
    EXPECT_EQ("\"n\\\"1\" [color=\"say \\\"hi\\\"\",fillcolor=\"red\",shape=\"box\",style=\"filled\"];",
              node->getDotDeclaration());
    DS::GraphElementAttributeCollection attributes;
    EXPECT_TRUE(attributes.isEmpty());
    EXPECT_EQ("", attributes.getDotDeclaration());
    attributes.setAttribute("b", "1");
    attributes.setAttribute("a", "2");
    // Setting a name again replaces its value and adds no second entry.
    attributes.setAttribute("b", "3");
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), attributes.getAllAttributesVector());
    EXPECT_EQ("3", attributes.getAttributeValue("b"));
    // Asking for an attribute that was never set fails a check and does not give an empty string,
    // so callers must know it is there.
    EXPECT_EQ("it != m_attributeNameToValueMap.end()", failedCheck([&] { attributes.getAttributeValue("c"); }));
}

TEST(DotText, RecordLabelsAndEdges) {
    auto inner = DS::RecordGraphNode::FieldTreeNonLeaf::create();
    auto group = DS::RecordGraphNode::FieldTreeNonLeaf::create();
    auto in0 = DS::RecordGraphNode::FieldTreeLeaf::create("port0", "a|b");
    group->addChild(in0);
    inner->addChild(group);
    inner->addChild(DS::RecordGraphNode::FieldTreeLeaf::create("name", "{x}"));
    auto root = DS::RecordGraphNode::FieldTreeNonLeaf::create();
    root->addChild(inner);
    auto record = DS::RecordGraphNode::create("r", root);
    // Each non-leaf field below the root gives one pair of braces: inner the outer pair, group the
    // one around port0. The root adds none. Bars and braces in a field's text get a backslash,
    // since graphviz would otherwise read them as structure.
    EXPECT_EQ("\"r\" [label=\"{{<port0> a\\|b}|<name> \\{x\\}}\",shape=\"record\"];", record->getDotDeclaration());

    auto plain = DS::GraphNode::create("p");
    DS::DotGraph graph("g");
    EXPECT_EQ(DS::DotGraph::TOP_TO_BOTTOM, graph.getLayoutDirection());
    graph.addNode(record);
    graph.addNode(plain);
    // Nodes count as the same by name: this is a new object, but "p" is already taken.
    EXPECT_EQ("m_nodesSet.find(graphNode) == m_nodesSet.end()",
              failedCheck([&] { graph.addNode(DS::GraphNode::create("p")); }));
    const auto toLeaf = DS::LeafEdgeEnd::create(record.get(), in0.get());
    const auto toNode = DS::NodeEdgeEnd::create(plain.get());
    DS::GraphEdge forward(toNode, toLeaf);
    DS::GraphEdge back(toLeaf, toNode);
    back.setAsBackEdge();
    EXPECT_TRUE(back.isBackEdge());
    graph.addEdge(forward);
    graph.addEdge(back);
    // The leaf end is a fresh object and the edge is marked as a back edge, yet it equals forward.
    // Edges are compared by what their ends refer to, not by end object or direction mark.
    DS::GraphEdge again(toNode, DS::LeafEdgeEnd::create(record.get(), in0.get()));
    again.setAsBackEdge();
    graph.addEdge(again);  // same ends as `forward`: dropped
    ASSERT_EQ(2u, graph.getEdges().size());
    EXPECT_EQ("\"p\" -> \"r\":port0;", graph.getEdges()[0].getDotDeclaration());
    EXPECT_EQ("\"r\":port0 -> \"p\" [dir=\"back\"];", graph.getEdges()[1].getDotDeclaration());
    // Unsetting writes an explicit forward direction and does not remove the attribute. The graph
    // holds its own copy of the edge, so the file written below still says back.
    back.unsetAsBackEdge();
    EXPECT_EQ("\"r\":port0 -> \"p\" [dir=\"forward\"];", back.getDotDeclaration());
    EXPECT_TRUE(*toNode < *toLeaf);
    EXPECT_TRUE(forward == again);

    auto empty = DS::RecordGraphNode::FieldTreeNonLeaf::create();
    // An empty non-leaf may be created; it is refused when a record is built from it.
    EXPECT_EQ("nonLeafNode->getChildren().size() != 0", failedCheck([&] { DS::RecordGraphNode::create("e", empty); }));

    TempDir dir;
    ASSERT_TRUE(DS::writeDotGraph(graph, dir.file("g.dot")));
    // Nodes come first, then edges, both in the order they were added, and the dropped edge leaves
    // no trace.
    EXPECT_EQ("digraph \"g\" {\n    rankdir=TB;\n    " + record->getDotDeclaration() + "\n    \"p\";\n" +
                  "    \"p\" -> \"r\":port0;\n    \"r\":port0 -> \"p\" [dir=\"back\"];\n}\n\n",
              testsupport::readFile(dir.file("g.dot")));
    EXPECT_TRUE(test::toolAccepts("dot -Tsvg -o /dev/null", dir.file("g.dot")));
    // A missing directory is not created; the failure comes back as false.
    EXPECT_FALSE(DS::writeDotGraph(graph, dir.file("missing/g.dot")));
}

using Renderer = GraphTest;

TEST_F(Renderer, DrawsAModelWithColoursAndBackEdges) {
    Model* m = Model::create(*design, "m");
    Block* add = Block::create(*m, "add");
    Block* dly = Block::create(*m, "dly");
    Block* in = Block::create(*m, "in");
    Block* out = Block::create(*m, "out");
    (*add)[A_BLOCK_TYPE] = A_ADD_BLOCK;
    (*dly)[A_BLOCK_TYPE] = A_DELAY_BLOCK;
    (*in)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
    (*out)[A_BLOCK_TYPE] = A_OUTPUT_BLOCK;
    // The wires form a loop: y goes from add to dly, and q goes from dly back to add. The delay's
    // input edge has to be drawn reversed for the layout to have a clear left and right.
    Wire* y = Wire::create(*add, "y");
    Wire* q = Wire::create(*dly, "q");
    Wire* x = Wire::create(*in, "x");
    (*dly)[str("d")] = *y;
    (*out)[num(0)] = *y;
    (*add)[num(1)] = *q;
    (*add)[num(0)] = *x;

    TempDir dir;
    DesignDotRenderer renderer;
    // Numbering comes before writing, because the number is the first part of the file name and of
    // the graph's name, here 1_m.
    renderer.numberModels(*design);
    ASSERT_TRUE(renderer.writeModel(*m, dir.path()));
    // Ports are sorted by name, so add shows 0 before 1 although 1 was connected first. The delay
    // is mirrored, with wires in front of its name and ports behind it. Its input from add is
    // therefore written as dly:port0 to add:wire0 with dir=back: the arrow still points into the
    // delay, but graphviz ranks dly before add.
    EXPECT_EQ(
        "digraph \"1_m\" {\n"
        "    rankdir=LR;\n"
        "    \"add\" [fillcolor=\"purple\",label=\"{{<port0> 0|<port1> 1}|<blockNameField> add|{<wire0> y}}\","
        "shape=\"record\",style=\"filled\"];\n"
        "    \"dly\" [fillcolor=\"red\",label=\"{{<wire0> q}|<blockNameField> dly|{<port0> d}}\",shape=\"record\","
        "style=\"filled\"];\n"
        "    \"in\" [fillcolor=\"blue\",label=\"{<blockNameField> in|{<wire0> "
        "x}}\",shape=\"record\",style=\"filled\"];\n"
        "    \"out\" [fillcolor=\"blue\",label=\"{{<port0> 0}|<blockNameField> out}\",shape=\"record\","
        "style=\"filled\"];\n"
        "    \"dly\":port0 -> \"add\":wire0 [dir=\"back\"];\n"
        "    \"add\":wire0 -> \"out\":port0;\n"
        "    \"dly\":wire0 -> \"add\":port1;\n"
        "    \"in\":wire0 -> \"add\":port0;\n"
        "}\n\n",
        testsupport::readFile(dir.file("1_m.dot")));
    EXPECT_TRUE(test::toolAccepts("dot -Tsvg -o /dev/null", dir.file("1_m.dot")));
    EXPECT_FALSE(renderer.writeModel(*m, dir.file("missing")));
}

TEST_F(Renderer, DelayLikeBlocksAndLoneBlocks) {
    Model* m = Model::create(*design, "m");
    Block* d1 = Block::create(*m, "d1");
    Block* d2 = Block::create(*m, "d2");
    Block* sink = Block::create(*m, "sink");
    // No type, no wires and no parameters: the label must then hold the name alone, with no empty
    // braces around missing ports or wires.
    Block::create(*m, "lone");
    (*d1)[A_BLOCK_TYPE] = A_DELAY_BLOCK;
    (*d2)[A_BLOCK_TYPE] = A_DELAY_BLOCK;
    (*sink)[str("a")] = *Wire::create(*d1, "q");
    (*sink)[str("b")] = *Wire::create(*d2, "q");
    (*sink)[A_BLOCK_TYPE] = A_SIGNAL_OUT_BLOCK;

    TempDir dir;
    DesignDotRenderer renderer;
    renderer.numberModels(*design);
    ASSERT_TRUE(renderer.writeModel(*m, dir.path()));
    const std::string text = testsupport::readFile(dir.file("1_m.dot"));
    EXPECT_NE(std::string::npos, text.find("\"lone\" [label=\"{<blockNameField> lone}\",shape=\"record\"];"));
    // The sink is mirrored like a delay, with its ports behind the name, but has no fill colour.
    // Its input edges therefore start at the sink and are marked as back edges.
    EXPECT_NE(std::string::npos,
              text.find("\"sink\" [label=\"{<blockNameField> sink|{<port0> a|<port1> b}}\",shape=\"record\"];"));
    EXPECT_NE(std::string::npos, text.find("\"sink\":port0 -> \"d1\":wire0 [dir=\"back\"];"));
    EXPECT_NE(std::string::npos, text.find("\"sink\":port1 -> \"d2\":wire0 [dir=\"back\"];"));
    EXPECT_TRUE(test::toolAccepts("dot -Tsvg -o /dev/null", dir.file("1_m.dot")));
}

TEST_F(Renderer, ModelsAreNumberedByTheLengthOfTheirNames) {
    Model::create(*design, "long_name");
    Model::create(*design, "ab");
    Model::create(*design, "c d");
    // What counts is the length of the name's text form. ab has 2 characters, "c d" has 5 with its
    // quotes, (t 1) also has 5, and long_name has 9. So ab gets 1, the two of length 5 share 2 and
    // 3, and long_name gets 4 although it was created first.
    Model::create(*design, PureTupleValue::get(str("t"), num(1), ctx));
    TempDir dir;
    DesignDotRenderer renderer;
    renderer.numberModels(*design);
    for (const Model& model : *design) ASSERT_TRUE(renderer.writeModel(model, dir.path()));
    // Equal lengths may come in any order.
    const auto has = [&](const char* file) { return boost::filesystem::exists(dir.file(file)); };
    EXPECT_TRUE(has("1_ab.dot"));
    // Quotes, parentheses and spaces each turn into an underscore, so "c d" becomes _c_d_ after
    // the number and its own underscore.
    EXPECT_TRUE((has("2__c_d_.dot") && has("3__t_1_.dot")) || (has("3__c_d_.dot") && has("2__t_1_.dot")));
    EXPECT_TRUE(has("4_long_name.dot"));
}

// The SVG form of a label text.
std::string svgText(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Each character is translated once, straight from the input, so the ampersand of an
        // entity just added is not escaped again.
        if (c == '"')
            escaped += "&quot;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return escaped;
}

TEST_F(Renderer, GraphvizReadsEveryName) {
    // The names cover what is special in record labels, in quoted dot strings and in SVG,
    // including a backslash at the very end and one right before a quote.
    const char* names[] = {"a{b}", "c|d", "<e>", "f\"g", "h\\", "i\\\"j", "{|}<>\"\\", "k l", "m&n"};
    Model* m = Model::create(*design, "model {|}<>\"\\");
    Block* previous = nullptr;
    for (const char* name : names) {
        Block* b = Block::create(*m, name);
        // Every name serves as block and wire name, and from the second on also as the name of the
        // port fed by the block before. The last block becomes a delay, so the mirrored layout is
        // covered too.
        Wire* w = Wire::create(*b, name);
        if (previous) (*previous)[str(name)] = *w;
        previous = b;
    }
    (*previous)[A_BLOCK_TYPE] = A_DELAY_BLOCK;
    TempDir dir;
    DesignDotRenderer renderer;
    renderer.numberModels(*design);
    ASSERT_TRUE(renderer.writeModel(*m, dir.path()));
    // The file's name keeps letters and digits only.
    std::string legal = m->getName()->toString();
    // The underscores replace characters of the text form, including any quotes around it. The
    // cast is needed because isalnum is undefined for negative char values.
    for (char& c : legal)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string file = dir.file("1_" + legal + ".dot");
    ASSERT_TRUE(boost::filesystem::exists(file));
    ASSERT_TRUE(test::toolAccepts("dot -Tsvg -o " + dir.file("out.svg"), file));
    // Every field shows the name's text form as it is.
    const std::string svg = testsupport::readFile(dir.file("out.svg"));
    // The search includes the closing > and opening < of the neighbouring tags, so the whole text
    // of a field must match; a stray backslash or a cut name would not be found.
    for (const char* name : names)
        EXPECT_NE(std::string::npos, svg.find(">" + svgText(str(name)->toString()) + "<")) << name;
}

}  // namespace
}  // namespace fsdk
