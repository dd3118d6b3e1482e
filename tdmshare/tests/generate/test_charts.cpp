// The data-path graph and the schedule chart of small hand-built machines:
// their texts written out by hand, every file read back by graphviz or
// xmllint, names with quotes and markup characters included, and files that
// cannot be written reported.
#include <tdmshare/generate/dot_serialiser.h>
#include <tdmshare/generate/schedule_chart_generator.h>

#include <fsdk/corevalues.h>
#include <testsupport/process.h>

#include "../machine/hand_fold.h"

namespace folder {
namespace test {
namespace {

// Builds small machines and schedules by hand, has the serialiser and the chart generator write
// them into the test's directory, and compares the files with expected text. Commands run in that
// same directory, so graphviz and xmllint can read the files by their bare names. The graph tests
// use this fixture's own factory and database, while tests that need operations, storage and a
// schedule take a HandFold, which must be allocated before a machine is inferred or a chart drawn.
class ChartTest : public FolderTest {
protected:
    // The unit's name tuple as the kit prints it, and its number.
    std::string unitName(const std::string& block, int identifier) const {
        // The tuple is printed by the kit itself, so the expected names follow its quoting;
        // identifier 0 then adds "_0".
        const fsdk::PureValueRef name =
            fsdk::PureTupleValue::get(str("fu"), fsdk::PureTupleValue::get(str("opType"), str(block), ctx), ctx);
        return name->toString() + "_" + std::to_string(identifier);
    }
    testsupport::CommandResult run(const std::string& command) const { return testsupport::runIn(dir.path(), command); }

    boost::shared_ptr<MachineComponentFactory> factory = MachineComponentFactory::createFactory();
    boost::shared_ptr<MachineComponentDatabase> database = MachineComponentDatabase::createDatabase();
};

TEST_F(ChartTest, DataPathGraphOfUnitsAndStorages) {
    MachineDescription md(database);
    const DotSerialiser dot;
    ASSERT_TRUE(dot.serialiseToDotFile(dir.file("empty.dot"), md));
    // A machine without units or storages still gives a complete graph, so graphviz never meets an
    // empty file.
    EXPECT_EQ(testsupport::readFile(dir.file("empty.dot")), "digraph data_path_graph {\n}\n\n");

    // Unit 0 (two outputs) writes storages 0 and 1, storage 1 feeds it; unit
    // 1 is connected to nothing.
    const FuDescription* u0 = factory->createFuDescription(opType("addBlock", 1, 1, 2, ufix(8)));
    const FuDescription* u1 = factory->createFuDescription(opType("negBlock", 1, 1, 1, ufix(8)));
    const SiDescription* s0 = factory->createFeedthroughDescription(8);
    const SiDescription* s1 = factory->createDualMemDescription(8, 4);
    // Both lists are added in reverse, yet the expected text names number 0 first, so the node
    // order can't come from the order of insertion. Units and storages are numbered separately,
    // each from 0.
    for (const FuDescription* u : {u1, u0}) database->addFunctionalUnit(u);
    for (const SiDescription* s : {s1, s0}) database->addStorageImplementation(s);
    md.interconnect.addInterconnectConnection(u0, 0, s1, 0);
    md.interconnect.addInterconnectConnection(u0, 1, s1, 0);  // the same storage again: one edge
    md.interconnect.addInterconnectConnection(u0, 1, s0, 0);
    // This is the only connection from a storage to a unit, and it gives the edge that points the
    // other way.
    md.interconnect.addInterconnectConnection(s1, 1, u0, 0);
    ASSERT_TRUE(dot.serialiseToDotFile(dir.file("data_path.dot"), md));
    const std::string a = "\"" + unitName("addBlock", 0) + "\"";
    const std::string n = "\"" + unitName("negBlock", 1) + "\"";
    // Edges sort by source name, then target name, byte by byte: "(" of the
    // unit's tuple before "D".
    EXPECT_EQ(testsupport::readFile(dir.file("data_path.dot")),
              "digraph data_path_graph {\n"
              "    " +
                  a +
                  " [color=\"red\"];\n"
                  "    " +
                  n +
                  " [color=\"red\"];\n"
                  "    \"Feedthrough_0\" [color=\"blue\"];\n"
                  "    \"DualMem_1\" [color=\"blue\"];\n"
                  "    " +
                  a +
                  " -> \"DualMem_1\";\n"
                  "    " +
                  a +
                  " -> \"Feedthrough_0\";\n"
                  "    \"DualMem_1\" -> " +
                  a +
                  ";\n"
                  "}\n\n");
    EXPECT_EQ(run("dot -Tsvg data_path.dot > /dev/null").status, 0);

    // Rewriting replaces the file; a unit the interconnect still names but
    // the machine no longer lists is an empty name.
    database->removeFunctionalUnit(u1);
    database->removeFunctionalUnit(u0);
    ASSERT_TRUE(dot.serialiseToDotFile(dir.file("data_path.dot"), md));
    // Both unit nodes and the two edges leaving unit 0 are gone, while the edge from storage 1
    // into unit 0 stays with an empty target.
    EXPECT_EQ(testsupport::readFile(dir.file("data_path.dot")),
              "digraph data_path_graph {\n"
              "    \"Feedthrough_0\" [color=\"blue\"];\n"
              "    \"DualMem_1\" [color=\"blue\"];\n"
              "    \"DualMem_1\" -> \"\";\n"
              "}\n\n");
}

TEST_F(ChartTest, EdgeTextsAndAttributes) {
    DotDigraph graph;
    // "A" is a prefix of "AB", which checks that the shorter source name sorts first. The
    // attributes of "B" are given as shape, then colour, the reverse of how they must print.
    const DotNode a{"A", {}}, ab{"AB", {}}, b{"B", {{{"shape", "box"}, {"color", "red"}}}};
    graph.addEdge(b, a);
    graph.addEdge(ab, b);
    graph.addEdge(a, b);
    graph.addEdge(a, b);
    std::vector<std::string> edges;
    for (const DotEdge& edge : graph.edges) edges.push_back(edge.toString());
    // Four calls leave three edges, in sorted order and not in the order added, because the
    // repeated edge from "A" to "B" is kept once.
    EXPECT_EQ(edges, (std::vector<std::string>{"\"A\" -> \"B\";", "\"AB\" -> \"B\";", "\"B\" -> \"A\";"}));
    EXPECT_EQ(b.toString(), "\"B\" [color=\"red\",shape=\"box\"];") << "attributes by name";
    EXPECT_EQ(a.toString(), "\"A\";");
    DotEdge styled{{{{"style", "dashed"}}}, a, b};
    // An edge prints its own attributes only; the shape and colour of node "B" stay out of its
    // text.
    EXPECT_EQ(styled.toString(), "\"A\" -> \"B\" [style=\"dashed\"];");
}

// Quotes, backslashes (a name ending in one as well) and markup characters
// in block types reach the unit names; graphviz reads every name back (it
// keeps an escaped backslash as two) and xmllint accepts the chart.
TEST_F(ChartTest, AwkwardNamesStayNames) {
    HandFold fold(*this);
    const std::vector<std::string> blocks = {"say \"hi\"", "back\\slash\\", "<b>&amp;</b>"};
    std::vector<const Operation*> writers;
    for (const std::string& block : blocks) writers.push_back(fold.writer(block, 0, 1));
    fold.reader("r", writers[0], 2);
    fold.reader("r", writers[1], 3);
    fold.reader("r", writers[2], 4);
    std::vector<std::pair<const Operation*, const SiDescription*>> stored;
    for (const Operation* w : writers) stored.emplace_back(w, fold.factory->createFeedthroughDescription(8));
    fold.allocate(stored);
    const std::unique_ptr<MachineDescription> md = fold.infer();
    ASSERT_TRUE(DotSerialiser().serialiseToDotFile(dir.file("data_path.dot"), *md));
    // The drawing goes to /dev/null, so the captured output holds just the node names, one to a
    // line. The two commands are joined so that a failure of either one gives a nonzero status.
    const testsupport::CommandResult parsed =
        run("dot -Tsvg data_path.dot > /dev/null && "
            "gvpr 'N{print($.name)}' data_path.dot");
    ASSERT_EQ(parsed.status, 0) << parsed.output;
    std::string expected;
    for (const FuDescription* fud : md->getAllFuDescriptions()) {
        std::string name = fud->getDebugName();
        // Doubles every backslash to match what graphviz prints. The search resumes two places on,
        // past the pair just made, or it would find the same backslash again without end. In
        // "back\slash" the one at index 4 becomes a pair at 4 and 5, and the search goes on from
        // 6.
        for (std::size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 2))
            name.insert(at, "\\");
        expected += name + "\n";
    }
    // Storages follow the units because the graph file declares its nodes in that order.
    for (const SiDescription* sid : md->getAllSiDescriptions()) expected += sid->getDebugName() + "\n";
    EXPECT_EQ(parsed.output, expected);

    ASSERT_TRUE(ScheduleChartGenerator::createHTMLChart(dir.file("fu_schedule_chart.html"), fold.database, fold.graph,
                                                        *fold.units, *fold.storage, fold.schedule));
    // The chart must escape the ampersand as well as the angle brackets: a name that already holds
    // "&amp;" has to appear as "&amp;amp;", or a browser would show a different name.
    const std::string html = testsupport::readFile(dir.file("fu_schedule_chart.html"));
    // The kit prints these block types quoted.
    EXPECT_NE(html.find("<td>\"&lt;b&gt;&amp;amp;&lt;/b&gt;\"</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>\"say \\\"hi\\\"\"</td>"), std::string::npos) << html;
    const testsupport::CommandResult checked = run("xmllint --html --noout fu_schedule_chart.html");
    EXPECT_EQ(checked.status, 0) << checked.output;
    // Empty output also rules out warnings that leave the exit status at 0.
    EXPECT_EQ(checked.output, "");
}

// Unit 0 (latency 2) starts at 0 and 1, unit 1 (latency 0) at 3; a
// register holds a value from 2 to 4, a feed-through one produced and
// written at 4; a memory holds one from 3 to 5. Program length 6.
TEST_F(ChartTest, ScheduleChartCells) {
    HandFold fold(*this);
    const Operation* x1 = fold.graph.addNewOperation(opType("xBlock", 2, 0, 1, ufix(8)), 1, "x1");
    const Operation* x2 = fold.graph.addNewOperation(opType("xBlock", 2, 0, 1, ufix(8)), 1, "x2");
    const Operation* y = fold.graph.addNewOperation(opType("yBlock", 0, 0, 1, ufix(8)), 1, "y");
    fold.schedule.setScheduleTime(*x1, 0);
    fold.schedule.setScheduleTime(*x2, 1);
    fold.schedule.setScheduleTime(*y, 3);
    // Each value is held from its production, which is start plus latency, to its write time. For
    // x1 that is 0 + 2 = 2 up to 4, for x2 it is 1 + 2 = 3 up to 5, and y is both produced and
    // written at 3.
    fold.schedule.setVariableWriteTime(x1->getPortVariable(0, 0), 4);
    fold.schedule.setVariableWriteTime(x2->getPortVariable(0, 0), 5);
    fold.schedule.setVariableWriteTime(y->getPortVariable(0, 0), 3);
    const SiDescription* feed = fold.factory->createFeedthroughDescription(8);
    const SiDescription* reg = fold.factory->createRegisterDescription(8, 1);
    const SiDescription* mem = fold.factory->createDualMemDescription(8, 2);
    fold.allocate({{y, feed}, {x1, reg}, {x2, mem}});
    ASSERT_TRUE(ScheduleChartGenerator::createHTMLChart(dir.file("fu_schedule_chart.html"), fold.database, fold.graph,
                                                        *fold.units, *fold.storage, fold.schedule));

    // In a unit's row K marks a start and G the cycles of latency after it. In a storage's row P
    // marks the cycle a value is produced and L the cycles it is held until its write time. W is
    // an idle cell.
    const std::string W = "white", K = "rgb(0,0,0)", G = "rgb(127,127,127)", P = "rgb(155,0,155)",
                      L = "rgb(205,127,205)";
    // Builds one row of the table with a cell for each cycle, so the colour lists below must all
    // have six entries.
    const auto row = [](const std::string& label, const std::vector<std::string>& colours) {
        std::string text = "<tr style=\"border: 1px solid grey;\">\n<td>" + label + "</td>\n";
        for (const std::string& colour : colours)
            text += "<td style=\"background-color:" + colour + ";\"><div style=\"width:25px;\"></div></td>\n";
        return text + "</tr>\n";
    };
    std::string header = "<tr style=\"border-bottom: 2px solid black;\">\n<th></th>\n";
    // The last column is 5, the write time of x2, which is the latest time in this schedule.
    for (int t = 0; t <= 5; ++t)
        header += "<th style=\"text-align: center; border-bottom: 2px solid black;\">" + std::to_string(t) + "</th>\n";
    header += "</tr>\n";
    // The second start at 1 is black inside the first one's latency.
    EXPECT_EQ(testsupport::readFile(dir.file("fu_schedule_chart.html")),
              "<html>\n<head><title>Machine Schedule Chart</title></head>\n<body>\n"
              "<table style=\"border-collapse: collapse; border: 1px solid black;\">\n" +
                  header + row("xBlock", {K, K, G, G, W, W}) + row("yBlock", {W, W, W, K, W, W}) +
                  row("DualMem_2", {W, W, W, P, L, L}) + row("Register_1", {W, W, P, L, L, W}) +
                  row("Feedthrough_0", {W, W, W, P, W, W}) + "</table>\n</body>\n</html>\n");
    EXPECT_EQ(run("xmllint --html --noout fu_schedule_chart.html").status, 0);
}

TEST_F(ChartTest, UnwritableFilesAreReported) {
    HandFold fold(*this);
    const Operation* w = fold.writer("wBlock", 0, 1);
    fold.reader("rBlock", w, 2);
    fold.allocate({{w, fold.factory->createFeedthroughDescription(8)}});
    const std::unique_ptr<MachineDescription> md = fold.infer();
    const std::string missing = dir.file("no/such/dir");
    // Has to exist before the first failing call, since the comparison below expects both warnings
    // in order.
    ShownMessages messages;
    EXPECT_FALSE(DotSerialiser().serialiseToDotFile(missing + "/data_path.dot", *md));
    EXPECT_FALSE(ScheduleChartGenerator::createHTMLChart(missing + "/fu_schedule_chart.html", fold.database, fold.graph,
                                                         *fold.units, *fold.storage, fold.schedule));
    EXPECT_EQ(
        messages.shown,
        (std::vector<std::string>{
            "Warning: Cannot open the file '" + missing + "/data_path.dot': No such file or directory.",
            "Warning: Cannot open the file '" + missing + "/fu_schedule_chart.html': No such file or directory."}));
    {
        // A log that can't be opened shows a message of its own, which brings the total from two
        // to three.
        FolderLog unopened(missing + "/tdmshare.log", FolderLog::LOG_FULL_DETAIL);
        EXPECT_FALSE(unopened.isOpen());
    }
    EXPECT_EQ(messages.shown.size(), 3u);
}

TEST_F(ChartTest, ValueWrittenBeforeItIsProducedIsAFailedCheck) {
    HandFold fold(*this);
    const Operation* w = fold.writer("wBlock", 4, 3);  // latency 1: produced at 5
    fold.reader("rBlock", w, 6);
    fold.allocate({{w, fold.factory->createFeedthroughDescription(8)}});
    // The times can't be drawn as a span: production is at 4 + 1 = 5 but the write is at 3, so 3
    // >= 5 fails and the generator stops with a check and not with a warning.
    const Check check = failedCheck([&] {
        ScheduleChartGenerator::createHTMLChart(dir.file("chart.html"), fold.database, fold.graph, *fold.units,
                                                *fold.storage, fold.schedule);
    });
    EXPECT_EQ(check.condition, "writeTime >= outputTime");
    EXPECT_EQ(check.source, "tdmshare/schedule_chart_generator");
}

}  // namespace
}  // namespace test
}  // namespace folder
