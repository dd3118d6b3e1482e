// The MATLAB functions that ask about the model, answered by the harness:
// get_param, set_param, find_system, bdroot, gcs and the block table.
#include "harness_fixture.h"

#include <mexhost/model.hpp>

#include <sstream>

namespace {

using mexhost::CallResult;

// A nested model: a Goto/From pair in an enabled subsystem and a masked
// S-function, with the handles 1 (the model) to 11 in model order.
const char* const kNested =
    "model top FixedStep=1 StopTime='5'\n"
    "option RunMode='start'\n"
    "block top/A Stimulus OutType='sfix16_En15' Dims=[2] Values=[0.5 0.25]\n"
    "block top/DUT SubSystem\n"
    "block top/DUT/E EnablePort\n"
    "block top/DUT/In1 Inport Port='1'\n"
    "block top/DUT/G Goto GotoTag='x'\n"
    "block top/DUT/F From GotoTag='x'\n"
    "block top/DUT/P S-Function FunctionName='slpass' "
    "MaskType='Fennick Advanced Blockset primitive' ReferenceBlock='lib/Add' "
    "AncestorBlock='lib2/Add' Primitive='Add'\n"
    "block top/DUT/Out1 Outport Port='1'\n"
    "block top/C Constant Value=1 OutType='boolean'\n"
    "block top/R Recorder\n"
    "line top/A:1 -> top/DUT:1\n"
    "line top/C:1 -> top/DUT:enable\n"
    "line top/DUT/In1:1 -> top/DUT/G:1\n"
    "line top/DUT/F:1 -> top/DUT/P:1\n"
    "line top/DUT/P:1 -> top/DUT/Out1:1\n"
    "line top/DUT:1 -> top/R:1\n"
    "settable top/DUT/P latency\n";

// Each argument is given as an expression in text form, evaluated by the host, and the function is
// then called by name, as a MATLAB caller would. The helpers use the fixture's host, so the
// functions answer for whichever model the test has made current there.
class ModelFunctions : public Harness {
protected:
    // A text argument carries its own quotes inside the C++ string: "'top'" evaluates to the text
    // top. Pass nargout 0 for calls made as statements, as the set_param tests do.
    CallResult call(const std::string& function, const std::vector<std::string>& expressions, int nargout = 1) {
        // args owns the arrays and raw only borrows them, so args has to live until host.call
        // returns. Growing args moves the owners but not the arrays, so the pointers already put
        // in raw stay valid.
        std::vector<mexhost::ArrayPtr> args;
        mexhost::Args raw;
        for (const std::string& e : expressions) {
            args.push_back(host.value(e));
            raw.push_back(args.back().get());
        }
        return host.call(function, nargout, raw);
    }

    // Folds success and failure into one string, so that a single comparison covers both outcomes.
    // A failed call has no output to look at, hence the check before outputs is read.
    std::string text(const CallResult& r) {
        if (!r.ok()) return "error: " + *r.error;
        // mxArrayToString allocates its result, which the caller must release with mxFree. It
        // returns null for an array that is not text, and unique_ptr then skips the deleter.
        std::unique_ptr<char, decltype(&mxFree)> t(mxArrayToString(r.outputs.at(0).get()), &mxFree);
        return t ? t.get() : "(not text)";
    }

    // Only for calls known to succeed with a real double array: nothing here looks at the error.
    // The elements come out in column-major order, which for a row vector is simply left to right.
    std::vector<double> numbers(const CallResult& r) {
        const mxArray* a = r.outputs.at(0).get();
        return std::vector<double>(mxGetPr(a), mxGetPr(a) + mxGetNumberOfElements(a));
    }
};

// Writes a row as one line, so that the whole table compares as text and a difference shows in
// place. In a connection, "<" leads to the source and ">" to a destination, each as handle/port.
// For top/DUT/P, "1<7/0 1>9/0" means that input 1 is fed by port 0 of block 7 and output 1 feeds
// port 0 of block 9.
std::string rowText(const mexhost::BlockRow& r) {
    std::ostringstream os;
    os << r.path << " | " << (r.root ? "block_diagram" : "block") << " | " << r.blockType << " | " << r.ancestorBlock
       << " | " << r.maskType << " | " << r.referenceBlock << " | " << r.primitive << " | " << r.handle << " |";
    for (const mexhost::PortConnection& p : r.ports) {
        os << " " << p.type;
        // srcPort is read under the check of srcBlock, so the two must be set together.
        if (p.srcBlock) os << "<" << *p.srcBlock << "/" << *p.srcPort;
        // dstBlocks and dstPorts run in parallel: entry k of both describes one destination, and
        // an output with several readers prints several ">" parts.
        for (size_t k = 0; k < p.dstBlocks.size(); ++k) os << ">" << p.dstBlocks[k] << "/" << p.dstPorts[k];
    }
    os << " | in";
    for (const mexhost::CompiledPort& c : r.inports)
        os << " " << c.width << " " << c.dataType << (c.complex ? " complex" : "");
    os << " | out";
    for (const mexhost::CompiledPort& c : r.outports)
        os << " " << c.width << " " << c.dataType << (c.complex ? " complex" : "");
    return os.str();
}

// The Goto and From have no line between them, yet the From's output carries the Stimulus' width
// and type through the shared tag. The enable port is numbered after the data inputs: top/C feeds
// handle 3 at port 1, because port 0 is the one data input of top/DUT.
TEST_F(ModelFunctions, TheBlockTableOfACompiledModel) {
    auto m = model(kNested);
    m->run();
    std::string table;
    // Rows come in handle order, with the model itself first, so the row at index k has handle k +
    // 1.
    for (const mexhost::BlockRow& r : m->blocksAndParameters("top")) table += rowText(r) + "\n";
    EXPECT_EQ(table,
              "top | block_diagram |  |  |  |  |  | 1 | | in | out\n"
              "top/A | block | Stimulus |  |  |  |  | 2 | 1>3/0 | in | out 2 sfix16_En15\n"
              "top/DUT | block | SubSystem |  |  |  |  | 3 | 1<2/0 enable<10/0 1>11/0 | in 2 sfix16_En15 | out 2 "
              "sfix16_En15\n"
              "top/DUT/E | block | EnablePort |  |  |  |  | 4 | | in | out\n"
              "top/DUT/In1 | block | Inport |  |  |  |  | 5 | 1>6/0 | in | out 2 sfix16_En15\n"
              "top/DUT/G | block | Goto |  |  |  |  | 6 | 1<5/0 | in 2 sfix16_En15 | out\n"
              "top/DUT/F | block | From |  |  |  |  | 7 | 1>8/0 | in | out 2 sfix16_En15\n"
              "top/DUT/P | block | S-Function | lib2/Add | Fennick Advanced Blockset primitive | lib/Add | Add | 8 | "
              "1<7/0 1>9/0 | in 2 sfix16_En15 | out 2 sfix16_En15\n"
              "top/DUT/Out1 | block | Outport |  |  |  |  | 9 | 1<8/0 | in 2 sfix16_En15 | out\n"
              "top/C | block | Constant |  |  |  |  | 10 | 1>3/1 | in | out 1 boolean\n"
              "top/R | block | Recorder |  |  |  |  | 11 | 1<3/0 | in 2 sfix16_En15 | out\n");

    // The host makes the cell array of them, column-major.
    mexhost::Host::CurrentModel current(host, *m);
    // The call goes through the host, which has to know the current model; the direct call above
    // asked the model itself.
    CallResult r = call("getBlocksAndParametersForKintar", {"'top'"});
    ASSERT_TRUE(r.ok()) << *r.error;
    const mxArray* cells = r.outputs[0].get();
    ASSERT_EQ(mxGetM(cells), 11u);
    ASSERT_EQ(mxGetN(cells), 12u);
    // The linear index is row + column * 11, so 0 + 8 * 11 = 88 is the first row of the ninth
    // column.
    EXPECT_EQ(mxGetScalar(mxGetCell(cells, 0 + 8 * 11)), 1.0);
    // Row 7 of column 0 is the eighth block, top/DUT/P, whose handle is 8.
    std::unique_ptr<char, decltype(&mxFree)> path(mxArrayToString(mxGetCell(cells, 7 + 0 * 11)), &mxFree);
    EXPECT_STREQ(path.get(), "top/DUT/P");
    // A name that is not the current model is refused through the result's error, not by an
    // exception.
    EXPECT_FALSE(call("getBlocksAndParametersForKintar", {"'other'"}).ok());
}

// Compiling is enough for these queries; no step is run. Unknown blocks and unknown parameters sit
// in the same table as the good cases, because text() turns their errors into strings.
TEST_F(ModelFunctions, GetParam) {
    auto m = model(kNested);
    m->compile();
    mexhost::Host::CurrentModel current(host, *m);
    struct Case {
        const char* object;
        const char* parameter;
        std::string text;
    };
    const Case texts[] = {
        {"top", "StopTime", "5"},
        {"top", "Name", "top"},
        {"top", "Type", "block_diagram"},
        {"top/DUT", "BlockType", "SubSystem"},
        {"top/DUT/P", "MaskType", "Fennick Advanced Blockset primitive"},
        {"top/DUT/P", "Parent", "top/DUT"},
        {"top/DUT/P", "Name", "P"},
        {"top/DUT/In1", "Port", "1"},
        {"top/DUT/P", "Nope", "error: get_param: 'top/DUT/P' has no parameter named 'Nope'."},
        {"top/Nope", "Name", "error: get_param: there is no block named 'top/Nope'."},
    };
    // The names are wrapped in quotes to make them text expressions. This holds as long as no name
    // in the table contains an apostrophe, which would have to be doubled.
    for (const Case& c : texts)
        EXPECT_EQ(text(call("get_param", {std::string("'") + c.object + "'", std::string("'") + c.parameter + "'"})),
                  c.text)
            << c.object << " " << c.parameter;
    // The vector counts ports by kind: inputs, outputs, then enable ports. top/DUT has one of
    // each, while the S-function below has no enable port and so a 0 in third place.
    EXPECT_EQ(numbers(call("get_param", {"'top/DUT'", "'Ports'"})), (std::vector<double>{1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(numbers(call("get_param", {"'top/DUT/P'", "'Ports'"})), (std::vector<double>{1, 1, 0, 0, 0, 0, 0, 0}));
    // These are the same handles as in the block table: model order, counted from 1 at the model.
    EXPECT_EQ(numbers(call("get_param", {"'top/DUT/P'", "'Handle'"})), (std::vector<double>{8}));
    EXPECT_EQ(numbers(call("get_param", {"'top'", "'Handle'"})), (std::vector<double>{1}));
}

TEST_F(ModelFunctions, SetParamStoresTextsItMayCreate) {
    auto m = model(kNested);
    mexhost::Host::CurrentModel current(host, *m);
    // The model text gives latency no value but lists it as settable on this block, so the first
    // set_param creates it. The doubled apostrophe is the quoting of a single one, as the text
    // read back shows.
    EXPECT_TRUE(call("set_param", {"'top/DUT/P'", "'latency'", "'it''s 3'"}, 0).ok());
    EXPECT_EQ(text(call("get_param", {"'top/DUT/P'", "'latency'"})), "it's 3");
    // Parameter names match without regard to case: this changes the existing MaskType and does
    // not create a second parameter.
    EXPECT_TRUE(call("set_param", {"'top/DUT/P'", "'masktype'", "'other'"}, 0).ok());
    EXPECT_EQ(text(call("get_param", {"'top/DUT/P'", "'MaskType'"})), "other");
    // Permission to create a parameter belongs to one block. latency was declared for top/DUT/P,
    // so top/DUT/G refuses it.
    EXPECT_EQ(text(call("set_param", {"'top/DUT/G'", "'latency'", "'1'"}, 0)),
              "error: set_param: 'top/DUT/G' has no parameter named 'latency'.");
    EXPECT_TRUE(call("set_param", {"'top'", "'StopTime'", "'9'"}, 0).ok());
    // Four calls were made and three are recorded: the refused one leaves no entry, so the
    // StopTime change has index 2. The size is asserted first because the next lines index into
    // the history.
    ASSERT_EQ(m->setParamHistory().size(), 3u);
    EXPECT_EQ(m->setParamHistory()[0].value, "it's 3");
    EXPECT_EQ(m->setParamHistory()[2].object, "top");
}

TEST_F(ModelFunctions, FindSystemBdrootAndGcs) {
    auto m = model(kNested);
    // Returns the paths found, or one "error: ..." entry, so that failures compare the same way as
    // results.
    auto found = [this](const std::vector<std::string>& args) {
        CallResult r = call("find_system", args);
        std::vector<std::string> paths;
        if (!r.ok()) return std::vector<std::string>{"error: " + *r.error};
        for (size_t k = 0; k < mxGetNumberOfElements(r.outputs[0].get()); ++k) {
            std::unique_ptr<char, decltype(&mxFree)> t(mxArrayToString(mxGetCell(r.outputs[0].get(), k)), &mxFree);
            paths.push_back(t.get());
        }
        return paths;
    };
    EXPECT_EQ(text(call("bdroot", {})), "");  // no model is current
    // From here on the model is current. The bdroot check above has to stay before this line,
    // since it tests the state without one.
    mexhost::Host::CurrentModel current(host, *m);
    // Name and value arguments come in pairs, and a block must satisfy all of them.
    EXPECT_EQ(found({"'top'", "'type'", "'block'", "'MaskType'", "'Fennick Advanced Blockset primitive'"}),
              (std::vector<std::string>{"top/DUT/P"}));
    EXPECT_EQ(found({"'top'", "'BlockType'", "'Inport'"}), (std::vector<std::string>{"top/DUT/In1"}));
    // The system searched from is itself a candidate, so top/DUT finds itself.
    EXPECT_EQ(found({"'top/DUT'", "'type'", "'block'", "'BlockType'", "'SubSystem'"}),
              (std::vector<std::string>{"top/DUT"}));
    EXPECT_EQ(found({"'top'", "'type'", "'block_diagram'"}), (std::vector<std::string>{"top"}));
    // No match gives an empty cell array, whereas a start system that does not exist is an error.
    EXPECT_TRUE(found({"'top'", "'MaskType'", "'none'"}).empty());
    EXPECT_EQ(found({"'nowhere'"}),
              (std::vector<std::string>{"error: find_system: there is no system named 'nowhere'."}));
    EXPECT_EQ(text(call("bdroot", {})), "top");
    EXPECT_EQ(text(call("gcs", {})), "top");
}

// Outside any callback gcs gives the model, as the test above shows; during a block's callback it
// must give the subsystem that holds the block.
TEST_F(ModelFunctions, GcsIsTheSystemOfTheRunningBlock) {
    auto m = model(
        "model top FixedStep=1 StopTime=0\n"
        "block top/S SubSystem\n"
        "block top/S/A S-Function FunctionName='slapi' Parameters={1}\n");
    m->run();
    // Asserted, because the next line indexes the first entry.
    ASSERT_EQ(lines("top/S/A start").size(), 1u);
    EXPECT_NE(lines("top/S/A start")[0].find("gcs top/S"), std::string::npos);
}

}  // namespace
