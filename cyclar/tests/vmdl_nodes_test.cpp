// The vastfunction nodes against a model library that records every call:
// how libraries are found and bound with the exact failure messages, what
// each cell tells its model (parameters, clocks, ports, widths, unconnected
// values), and the calls of linking, evaluation, clock edges, initialisation
// and the end of a simulation.
#include "cyclar/node_tags.h"
#include "cyclar/nodes_vmdl.h"
#include "cyclar/sim_builder.h"
#include "cyclar/sim_structural.h"
#include "cyclar/sim_type_codes.h"
#include "test_support.h"

#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

namespace {

using namespace cyclartest;
using namespace Sim;
using QZC::ParamValue;
using ParamTable = std::map<std::string, ParamValue>;

// The libraries a model depends on. The loading test removes some of them one by one: four are
// checked by the node and named in its fatal message, while gbx_util and vlib_int may be absent
// without one.
const char* const kRuntime[] = {"vast_stl", "gbx_util", "vast_xml_parser", "vast_info", "vlib_int", "vmdl_base"};
// One library for each of the twelve vastfunction cells. A name must match the one its node asks
// for, since ModelDir makes its links from this list.
const char* const kCells[] = {"vmdl_nrvsyncram",    "vmdl_lpm_mult",    "vmdl_nrvaccumulate", "vmdl_lpm_add_sub",
                              "vmdl_parallel_add",  "vmdl_lpm_counter", "vmdl_lpm_ram_dp",    "vmdl_nrvmult_add",
                              "vmdl_n_graycounter", "vmdl_monofifo",    "vmdl_twinfifo",      "vmdl_norvane_syncram"};

// The recorder's log: the node loads the recorder through links, which the
// loader maps to the one module.
std::vector<std::string>& recorderLog()
{
    // Opened on first use and never closed, so the reference stays valid for the rest of the
    // process. It is one log for all tests and models, which is why ModelDir empties it and why
    // callsOf filters by model number.
    static std::vector<std::string>* log = [] {
        void* module = dlopen(RECORDER_MODULE, RTLD_NOW);
        EXPECT_NE(module, nullptr) << dlerror();
        // dlsym knows nothing of types, so the cast must agree with the function in the recorder
        // module.
        auto get = reinterpret_cast<std::vector<std::string>* (*)()>(dlsym(module, "recorder_log"));
        return get();
    }();
    return *log;
}

// A model directory of links: the run time to a plain module, every cell
// to one model library. It is the model directory while it lives.
class ModelDir {
public:
    // The links must exist before a node is made, since the node loads its libraries while it is
    // constructed. Emptying the queue and the log at the end lets a test assert on exact contents
    // without seeing what an earlier test left.
    explicit ModelDir(const char* model = RECORDER_MODULE)
    {
        for (const char* name : kRuntime)
            std::filesystem::create_symlink(RUNTIME_MODULE, path(name));
        for (const char* name : kCells)
            std::filesystem::create_symlink(model, path(name));
        // A process-wide setting that the nodes read. Two ModelDir objects alive at once would
        // overwrite each other's path, and the first to go would clear it for both.
        ModelDllPath = dir.path();
        messageQueue().clear();
        recorderLog().clear();
    }
    // Tests declare the ModelDir before their Harness, so the nodes are destroyed first and hand
    // back their models while the directory is still in place.
    ~ModelDir() { ModelDllPath.clear(); }

    std::string path(const std::string& module) const { return dir.path() + "/" + module + ".so"; }
    // Takes away the link and leaves the module it points to. It has an effect only on nodes made
    // afterwards.
    void remove(const std::string& module) const { std::filesystem::remove(path(module)); }
    const std::string& root() const { return dir.path(); }

    testsupport::TempDir dir;
};

// The log lines of one model (the one made last unless told), without their
// call's model number: "text name=value", "int name=7", "port name used 8",
// "set name=hex", "evaluate", "init", "delete".
std::vector<std::string> callsOf(int model = 0)
{
    // With model 0 the last "create" line decides. Once a test has cleared the log that line is
    // gone, so such a test has to pass the number it noted earlier; otherwise the result is empty.
    std::vector<std::string> calls;
    if (model == 0)
        for (const std::string& line : recorderLog())
            if (line.rfind("create ", 0) == 0)
                model = std::stoi(line.substr(7));
    // The number is matched with its leading space and must be followed by a space or the end of
    // the line, so model 3 does not collect the calls of model 31. "port 3 dataa used 8" becomes
    // "port dataa used 8", and "evaluate 3" becomes "evaluate".
    const std::string id = " " + std::to_string(model);
    for (const std::string& line : recorderLog()) {
        const size_t space = line.find(' ');
        // A log line needs at least one space; without one substr would throw std::out_of_range.
        const std::string rest = line.substr(space);
        if (rest.rfind(id, 0) == 0 && (rest.size() == id.size() || rest[id.size()] == ' '))
            calls.push_back(line.substr(0, space) + rest.substr(id.size()));
    }
    return calls;
}

int modelNumber()
{
    // The last "create" line wins, and 0 means that no model was created since the log was
    // cleared. Call it right after making the node.
    int model = 0;
    for (const std::string& line : recorderLog())
        if (line.rfind("create ", 0) == 0)
            model = std::stoi(line.substr(7));
    return model;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    // Keeps the order of the log, so the result can be compared with an expected sequence.
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    // Compares whole lines: "int size=2" does not match "int size=20".
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Where an input reads while nothing drives it: "(zero)", "(one)" or
// "(unused)".
std::string unconnectedSource(Node_Base* node, const std::string& port)
{
    // The cast gives null for an output, so a wrong kind of port shows up in the failure text and
    // does not crash the test.
    auto* in = dynamic_cast<Port_In*>(node->FindPort(port));
    return in && in->GetSource() ? in->GetSource()->GetName() : "not an input";
}

// ---------------------------------------------------------------------------
// Loading

TEST(VastfunctionLoading, FailuresGiveTheirExactFatalMessagesAndNoPorts)
{
    // One way in which loading can go wrong. The expected messages are functions of the directory,
    // because each row gets a fresh temporary one and the messages quote its path.
    struct Row {
        const char* what;
        const char* model;
        std::vector<std::string> missing;
        std::function<std::vector<std::string>(const ModelDir&)> fatal;
    };
    // These two messages follow one another: a library that cannot be linked cannot create a model
    // either, so a failure at an early stage also reports the later ones.
    auto link = [](const ModelDir& d) { return "Unable to link to DLL model: " + d.path("vmdl_lpm_mult"); };
    auto create = [](const ModelDir& d) { return "DLL failed to create a model: " + d.path("vmdl_lpm_mult"); };
    // The rows go through the stages in turn. A missing library gives the load, link and create
    // messages, a missing entry point only link and create, and a model that is refused only
    // create. Several missing libraries share one load message that lists them in a fixed order,
    // with vmdl_base before the cell's own library and the path at the end.
    const std::vector<Row> rows = {
        {"model library missing",
         RECORDER_MODULE,
         {"vmdl_lpm_mult"},
         [&](const ModelDir& d) {
             return std::vector<std::string>{"Unable to load DLL: " + d.path("vmdl_lpm_mult") +
                                                 " (Function Model)dll_path: " + d.root(),
                                             link(d), create(d)};
         }},
        {"only vast_stl missing",
         RECORDER_MODULE,
         {"vast_stl"},
         [&](const ModelDir& d) {
             return std::vector<std::string>{"Unable to load DLL: " + d.path("vast_stl") +
                                                 "(VMDL req STL)dll_path: " + d.root(),
                                             link(d), create(d)};
         }},
        {"every tested library missing",
         RECORDER_MODULE,
         {"vast_info", "vast_xml_parser", "vast_stl", "vmdl_lpm_mult", "vmdl_base"},
         [&](const ModelDir& d) {
             return std::vector<std::string>{"Unable to load DLL: " + d.path("vmdl_base") + "(VMDL req BASE)" +
                                                 d.path("vmdl_lpm_mult") + " (Function Model)" + d.path("vast_stl") +
                                                 "(VMDL req STL)" + d.path("vast_xml_parser") + "(VMDL req XML)" +
                                                 d.path("vast_info") + "(VMDL req VAST)dll_path: " + d.root(),
                                             link(d), create(d)};
         }},
        {"gbx_util and vlib_int missing",
         RECORDER_MODULE,
         {"gbx_util", "vlib_int"},
         [](const ModelDir&) { return std::vector<std::string>{}; }},
        {"an entry point missing",
         NO_ENTRY_MODULE,
         {},
         [&](const ModelDir& d) {
             return std::vector<std::string>{link(d), create(d)};
         }},
        {"the model not created",
         NO_CREATE_MODULE,
         {},
         [&](const ModelDir& d) { return std::vector<std::string>{create(d)}; }},
    };
    for (const Row& row : rows) {
        // The links are removed before the Harness exists, because a node tries its libraries as
        // soon as it is made.
        ModelDir d(row.model);
        for (const std::string& m : row.missing)
            d.remove(m);
        {
            // The Harness gets a block of its own so that its destruction, and with it the release
            // of the model, has happened when the log is examined below.
            Harness h;
            auto* node = h.Make<Node_LpmMult>({{"lpm_widtha", ParamValue(8)}});
            // Both trace lines are expected in every row: the path and the name are posted before
            // the outcome is known, and so also when loading fails.
            std::vector<std::string> trace;
            for (const QueuedMessage& m : messageQueue())
                if (m.severity == int32_t(MessageSeverity::Trace) && m.text.find("DLL") != std::string::npos)
                    trace.push_back(m.text);
            EXPECT_EQ(trace,
                      (std::vector<std::string>{"DLL PATH = " + d.root(), "LOADING DLL: " + d.path("vmdl_lpm_mult")}))
                << row.what;
            const std::vector<std::string> expected = row.fatal(d);
            // Comparing the full list checks the order and also that no further fatal message was
            // posted.
            EXPECT_EQ(TakeMessages(MessageSeverity::FatalError), expected) << row.what;
            EXPECT_EQ(node->HasModel(), expected.empty()) << row.what;
            if (!expected.empty()) {
                // No ports: a connection to one reads X after an error that
                // names the node's kind.
                EXPECT_TRUE(node->GetInputs().empty()) << row.what;
                // The lookup is made for its side effect, the error message. The type tag runs
                // straight into the word node in that text, and the test expects it so.
                node->FindPort("dataa");
                EXPECT_EQ(TakeMessages(MessageSeverity::Error),
                          std::vector<std::string>{"Referenced non-existent port name 'dataa' on 'LPM MULT'node 'dut'. "
                                                   "Unable to connect models (using X instead)."})
                    << row.what;
                // ... and never calls a library again.
                const size_t calls = recorderLog().size();
                h.Cycle(2);
                EXPECT_EQ(recorderLog().size(), calls) << row.what;
                // With no ports the trace text keeps its two headings and lists nothing under
                // them.
                EXPECT_EQ(*node->TraceText(), "VMDL |In  |Out ") << row.what;
            }
        }
        // A model is handed back when its simulation ends; a failed node
        // called nothing.
        if (std::string(row.model) == RECORDER_MODULE) {
            // Only the rows that use the recorder are examined here. Where no failure was expected
            // the last call must be the release of the model; where one was, not even a "create"
            // line may have been logged.
            if (row.fatal(d).empty())
                EXPECT_TRUE(has(callsOf(), "delete")) << row.what;
            else
                EXPECT_TRUE(recorderLog().empty()) << row.what;
        }
    }
}

// ---------------------------------------------------------------------------
// The calls of a simulation

TEST(VastfunctionCalls, RegistrationEvaluationClockEdgesAndTheEnd)
{
    ModelDir d;
    // Declared outside the block so that the number outlives the Harness and the final "delete"
    // can be looked up.
    int model = 0;
    {
        Harness h;
        // The values are picked to be told apart in the log: a 40-bit datab spans more than one
        // word, lpm_widths sets the width of sum, and lpm_hint is a text parameter that is given a
        // number.
        auto* node = h.Make<Node_LpmMult>({{"lpm_widtha", ParamValue(8)},
                                           {"lpm_widthb", ParamValue(40)},
                                           {"lpm_widthp", ParamValue(8)},
                                           {"lpm_widths", ParamValue(4)},
                                           {"lpm_hint", ParamValue(3)}});
        // Noted now because the log is cleared several times below, and callsOf without a number
        // would then find no "create" line.
        model = modelNumber();
        // Parameters in the cell's order (a text given as a number in
        // decimal), then the clock, the inputs unused and the output used.
        EXPECT_EQ(callsOf(model),
                  (std::vector<std::string>{"create", "text lpm_representation=UNSIGNED", "text lpm_type=lpm_mult",
                                            "text lpm_hint=3", "text use_zhdl_implementation=OFF", "int lpm_widtha=8",
                                            "int lpm_widthb=40", "int lpm_widthp=8", "int lpm_widths=4",
                                            "int lpm_pipeline=0", "port clock used 1", "port dataa unused 8",
                                            "port datab unused 40", "port sum unused 4", "port aclr unused 1",
                                            "port clken unused 1", "port result used 8"}));
        // Clearing after each stage lets the next comparison demand exactly the calls of its own
        // step.
        recorderLog().clear();
        // A linked input is made known again, as used, with its width.
        h.Drive("dataa", 8);
        // Watching the output adds no call: result was already announced as used, so the expected
        // list holds only dataa.
        h.Watch("result");
        EXPECT_EQ(callsOf(model), std::vector<std::string>{"port dataa used 8"});
        recorderLog().clear();

        // The first settle: init, then every input that differs from 0 (the
        // undriven 40-bit datab reads the 32 unknown bits of "(unused)",
        // clken reads 1), one evaluation, and the outputs read.
        h.Set("dataa", 5);
        h.Settle();
        // The unconnected inputs that read 0, sum and aclr, are left out, as the model is taken to
        // start from 0. datab is sent as 40 bits, a zero byte above eight unknown digits, because
        // its source supplies only 32 bits.
        EXPECT_EQ(callsOf(model), (std::vector<std::string>{"init", "set dataa=05", "set datab=00XXXXXXXX",
                                                            "set clken=1", "evaluate"}));
        EXPECT_EQ(h.Get("result"), 1u);  // the recorder answers its evaluation count
        recorderLog().clear();
        // Nothing changed: nothing is sent, the model is not evaluated.
        h.Set("dataa", 5);
        h.Settle();
        EXPECT_TRUE(callsOf(model).empty());
        h.Set("dataa", 6);
        h.Settle();
        // Only the input that changed is sent again; init is not repeated and datab and clken keep
        // what the model already has. This is the second evaluation.
        EXPECT_EQ(callsOf(model), (std::vector<std::string>{"set dataa=06", "evaluate"}));
        recorderLog().clear();
        // A clock edge pulses the clock around two evaluations and sends no
        // input.
        h.Cycle(1);
        EXPECT_EQ(callsOf(model), (std::vector<std::string>{"set clock=1", "evaluate", "set clock=0", "evaluate"}));
        // One evaluation from the first settle, one from the change to 6 and two from the clock
        // edge make 4. An extra evaluation anywhere would show up in this number.
        EXPECT_EQ(h.Get("result"), 4u);
        // Each value is written in hex digits to the width of its port: two for dataa, ten for
        // datab, one for sum. The clock is not listed among the inputs.
        EXPECT_EQ(*node->TraceText(),
                  "VMDL |In  dataa = 06 datab = 00XXXXXXXX sum = 0 aclr = 0 clken = 1 |Out  result = 04");
        recorderLog().clear();
    }
    // The end of the simulation hands the model back.
    EXPECT_EQ(callsOf(model), std::vector<std::string>{"delete"});
}

TEST(VastfunctionCalls, EveryNewSchedulerInitialisesTheModel)
{
    ModelDir d;
    Harness h;
    h.Make<Node_Counter>();
    // Taken before anything else is added, and passed on below so that the calls counted are those
    // of the counter's model.
    const int model = modelNumber();
    // The two settles share one scheduler and so give one init; the node added after them accounts
    // for the second. Were init tied to each settle, the count would be 3.
    h.Settle();
    h.Settle();
    h.mgr.NewNode<Node_Perimeter_In>("late", Width(1));  // a new node: a new scheduler
    h.Settle();
    EXPECT_EQ(withPrefix(callsOf(model), "init").size(), 2u);
}

// ---------------------------------------------------------------------------
// What each cell tells its model

using Maker = std::function<Node_VMDL*(Harness&, const ParamTable&)>;
template <class T>
Maker make()
{
    // Wraps the node class in a plain function, so that a table can hold cells of different
    // classes and checkCells can treat them through their common base.
    return [](Harness& h, const ParamTable& p) { return h.Make<T>(p); };
}

// One expected port. The third field decides which checks apply: with a source name the port must
// be an unconnected input, with null it must be an output.
struct Port {
    const char* name;
    int width;
    const char* unconnected;  // the constant an input reads; null for an output
};

// One cell with its parameters and what its model should hear. Both lists are samples: a parameter
// or port left out of them is not checked, while one listed must match in full.
struct CellCase {
    const char* what;
    Maker maker;
    ParamTable params;
    std::vector<std::string> forwarded;  // among the parameter calls
    std::vector<Port> ports;
};

void checkCells(const std::vector<CellCase>& cases)
{
    for (const CellCase& c : cases) {
        // Each case gets its own directory and simulation, so the last model in the log is the one
        // just made.
        ModelDir d;
        Harness h;
        Node_VMDL* node = c.maker(h, c.params);
        // A failed assertion returns from checkCells at once and skips the remaining cases, since
        // every check below needs the model and its ports.
        ASSERT_TRUE(node->HasModel()) << c.what;
        const std::vector<std::string> calls = callsOf();
        for (const std::string& f : c.forwarded)
            EXPECT_TRUE(has(calls, f)) << c.what << ": " << f;
        // Each port is checked from both sides: its width and source in the node, and the line by
        // which the model was told of it. Inputs are announced as unused while nothing is linked
        // to them, outputs as used from the start.
        for (const Port& p : c.ports) {
            Port_Base* port = node->FindPort(p.name);
            EXPECT_EQ(port->GetWidth(), p.width) << c.what << ": " << p.name;
            if (p.unconnected) {
                EXPECT_EQ(unconnectedSource(node, p.name), p.unconnected) << c.what << ": " << p.name;
                EXPECT_TRUE(has(calls, "port " + std::string(p.name) + " unused " + std::to_string(p.width)))
                    << c.what << ": " << p.name;
            } else {
                EXPECT_TRUE(port->IsOutput()) << c.what << ": " << p.name;
                EXPECT_TRUE(has(calls, "port " + std::string(p.name) + " used " + std::to_string(p.width)))
                    << c.what << ": " << p.name;
            }
        }
        // Looking up a port that does not exist posts an error, so this also catches a mistyped
        // name in the table.
        EXPECT_TRUE(TakeMessages(MessageSeverity::Error).empty()) << c.what;
    }
}

// Short names for the three constants an unconnected input can read, so that the port tables stay
// legible. The first supplies unknown bits, the others 0 and 1.
const char* const X = "(unused)";
const char* const Z = "(zero)";
const char* const O = "(one)";

TEST(VastfunctionCells, ParametersAndPortsOfThePlainCells)
{
    // Some widths are products: the parallel adder's data is 4 * 2 = 8 bits by default and 5 * 3 =
    // 15 in the second case. The cases also show how a value is read: the counter's width of 7
    // with the text "seven" is sent as the integer 7, while a text parameter given only a number,
    // such as the alignment of 7, arrives as "7". Where the netlist key differs from the model's
    // name, as with width_in, the model is told its own name.
    checkCells({
        {"multiplier without parameters",
         make<Node_LpmMult>(),
         {},
         {"int lpm_widtha=1", "text lpm_type=lpm_mult"},
         {{"dataa", 1, X}, {"datab", 1, X}, {"sum", 1, Z}, {"aclr", 1, Z}, {"clken", 1, O}, {"result", 1, nullptr}}},
        {"accumulator without parameters",
         make<Node_NrvAccumulate>(),
         {},
         {"text lpm_type=nrvaccumulate"},
         {{"cin", 1, Z},
          {"data", 4, X},
          {"add_sub", 1, O},
          {"sload", 1, Z},
          {"clken", 1, O},
          {"sign_data", 1, Z},
          {"aclr", 1, Z},
          {"result", 8, nullptr},
          {"cout", 1, nullptr},
          {"overflow", 1, nullptr}}},
        {"adder/subtractor",
         make<Node_LpmAddSub>(),
         {{"lpm_width", ParamValue(12)}},
         {"text lpm_direction=UNUSED", "int lpm_width=12"},
         {{"dataa", 12, X}, {"datab", 12, X}, {"add_sub", 1, O}, {"cin", 1, Z}, {"result", 12, nullptr}}},
        {"parallel adder without parameters",
         make<Node_ParallelAdd>(),
         {},
         {"int width=4", "int size=2", "int widthr=4", "text msw_subtract=NO", "text result_alignment=LSB"},
         {{"data", 8, X}, {"aclr", 1, Z}, {"clken", 1, O}, {"result", 4, nullptr}}},
        {"parallel adder under its netlist keys",
         make<Node_ParallelAdd>(),
         {{"width_in", ParamValue(5)},
          {"size", ParamValue(3)},
          {"width_out", ParamValue(9)},
          {"msw", ParamValue(0, "YES")},
          {"alignment", ParamValue(7)}},
         {"int width=5", "int widthr=9", "text msw_subtract=YES", "text result_alignment=7"},
         {{"data", 15, X}, {"result", 9, nullptr}}},
        {"counter",
         make<Node_Counter>(),
         {{"width", ParamValue(7, "seven")}, {"direction", ParamValue(0, "UP")}},
         {"int lpm_width=7", "int lpm_modulus=0", "text lpm_direction=UP", "text lpm_port_updown=PORT_CONNECTIVITY"},
         {{"data", 7, X},
          {"clk_en", 1, O},
          {"cnt_en", 1, O},
          {"updown", 1, O},
          {"aclr", 1, Z},
          {"aset", 1, Z},
          {"aload", 1, Z},
          {"sclr", 1, Z},
          {"sset", 1, Z},
          {"sload", 1, Z},
          {"cin", 1, Z},
          {"q", 7, nullptr},
          {"cout", 1, nullptr},
          {"eq", 16, nullptr}}},
        {"dual-port RAM",
         make<Node_RamDP>(),
         {{"width", ParamValue(12)}, {"addr_wid", ParamValue(6)}},
         {"int lpm_width=12", "int lpm_widthad=6", "int lpm_numwords=1", "text intended_device_family=Crestal",
          "text lpm_type=lpm_ram_dp"},
         {{"data", 12, X},
          {"rdaddress", 6, X},
          {"wraddress", 6, X},
          {"rdclken", 1, O},
          {"wrclken", 1, O},
          {"rden", 1, O},
          {"wren", 1, O},
          {"q", 12, nullptr}}},
        {"single-clock FIFO without parameters",
         make<Node_SnglFifo>(),
         {{"lpm_showahead", ParamValue(1)}},
         {"text lpm_type=monofifo", "text intended_device_family=Crestal", "text lpm_showahead=1",
          "int lpm_numwords=2"},
         {{"data", 1, Z},
          {"wrreq", 1, Z},
          {"rdreq", 1, O},
          {"aclr", 1, Z},
          {"sclr", 1, Z},
          {"q", 1, nullptr},
          {"usedw", 1, nullptr},
          {"full", 1, nullptr},
          {"almost_empty", 1, nullptr}}},
        {"dual-clock FIFO",
         make<Node_DualFifo>(),
         {{"lpm_widthu", ParamValue(5)}, {"add_width", ParamValue(3)}},
         {"int add_width=3", "text lpm_type=twinfifo"},
         {{"rdreq", 1, O}, {"wrreq", 1, Z}, {"rdusedw", 5, nullptr}, {"wrusedw", 5, nullptr}, {"q", 1, nullptr}}},
        {"gray counter",
         make<Node_GrayCounter>(),
         {{"width", ParamValue(6)}},
         {"int width=6", "int pvalue=0", "text lpm_type=n_graycounter"},
         {{"cnt_en", 1, O},
          {"clk_en", 1, O},
          {"updown", 1, Z},
          {"aclr", 1, Z},
          {"q", 6, nullptr},
          {"qbin", 6, nullptr}}},
    });
}

TEST(VastfunctionCells, TypeTags)
{
    ModelDir d;
    Harness h;
    // All nodes share one simulation, so each gets a name of its own. The tags are eight
    // characters long, with trailing blanks where needed, and the two synchronous RAM classes
    // share one.
    const std::vector<std::pair<Node_Base*, const char*>> rows = {
        {h.Make<Node_NrvSyncRam>({}, "a"), "SYNC RAM"}, {h.Make<Node_NorvaneSyncRam>({}, "b"), "SYNC RAM"},
        {h.Make<Node_LpmMult>({}, "c"), "LPM MULT"},    {h.Make<Node_NrvAccumulate>({}, "d"), "NRVACCUM"},
        {h.Make<Node_LpmAddSub>({}, "e"), "LPM +/- "},  {h.Make<Node_ParallelAdd>({}, "f"), "PARALADD"},
        {h.Make<Node_Counter>({}, "g"), "COUNTER "},    {h.Make<Node_RamDP>({}, "i"), "DUAL RAM"},
        {h.Make<Node_NrvMultAdd>({}, "j"), "MULT ADD"}, {h.Make<Node_GrayCounter>({}, "k"), "GRAY CNT"},
        {h.Make<Node_SnglFifo>({}, "l"), "SC FIFO "},   {h.Make<Node_DualFifo>({}, "m"), "DC FIFO "},
    };
    // Without a pipeline parameter the arithmetic cells are not registered.
    const std::set<std::string> unregistered = {"LPM MULT", "LPM +/- ", "PARALADD"};
    for (const auto& row : rows) {
        EXPECT_EQ(row.first->TypeTag(), row.second);
        // The set lists the exceptions; any cell whose tag is not in it must be sequential.
        EXPECT_EQ(row.first->IsSequential(), !unregistered.count(row.second)) << row.second;
        EXPECT_FALSE(row.first->IsSettled()) << row.second;
    }
}

// The arithmetic cells pass a design input straight through to a design
// output unless their pipeline parameter makes them registered.
TEST(VastfunctionCells, FeedthroughFollowsThePipelineParameter)
{
    // The parallel adder names its parameter and its input differently from the other two, so both
    // are part of the row.
    struct Row {
        const char* what;
        const char* pipeline;  // the parameter
        const char* in;
        std::function<Node_Base*(Harness&, ParamTable)> make;
    };
    const std::vector<Row> rows = {
        {"multiplier", "lpm_pipeline", "dataa", [](Harness& h, ParamTable p) { return h.Make<Node_LpmMult>(p); }},
        {"adder", "lpm_pipeline", "dataa", [](Harness& h, ParamTable p) { return h.Make<Node_LpmAddSub>(p); }},
        {"parallel adder", "pipeline", "data", [](Harness& h, ParamTable p) { return h.Make<Node_ParallelAdd>(p); }},
    };
    for (const Row& row : rows) {
        // 0 is the unregistered case. 1 and 3 show that any of these depths makes the cell
        // registered and not just the value 1.
        for (int pipeline : {0, 1, 3}) {
            ModelDir d;
            Harness h;
            Node_Base* node = row.make(h, {{row.pipeline, ParamValue(pipeline)}});
            // The width is taken from the node itself, so the driver fits the port without the row
            // having to know the default.
            h.Drive(row.in, node->FindPort(row.in)->GetWidth());
            h.Watch("result");
            FeedthroughResult result;
            h.mgr.ComputeFeedthrough(result);
            // One driven input and one watched output give one pair. Its flag says whether a
            // change can pass through without a clock, which must agree with IsSequential being
            // false.
            ASSERT_EQ(result.size(), 1u) << row.what;
            EXPECT_EQ(result.begin()->second, pipeline == 0) << row.what << " pipeline " << pipeline;
            EXPECT_EQ(node->IsSequential(), pipeline != 0) << row.what << " pipeline " << pipeline;
        }
    }
}

// The parameter names in the order the model was told them.
std::vector<std::string> forwardedNames(const std::vector<std::string>& calls)
{
    // Picks the text between the first space and the first equals sign: "int lpm_widtha=8" gives
    // lpm_widtha. Port and set lines are skipped, and the order of the calls is kept.
    std::vector<std::string> names;
    for (const std::string& c : calls)
        if (c.rfind("text ", 0) == 0 || c.rfind("int ", 0) == 0)
            names.push_back(c.substr(c.find(' ') + 1, c.find('=') - c.find(' ') - 1));
    return names;
}

size_t positionOf(const std::vector<std::string>& names, const std::string& name)
{
    // Returns names.size() for a name that is not there, which is no valid index. Check for it
    // before using the result to reach into the list.
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

TEST(VastfunctionCells, MultiplyAddFamiliesChangeDefaultsParametersAndPorts)
{
    // What a device family switches. The two flags are independent, as the table has rows with
    // either one alone.
    struct Row {
        const char* family;  // null: not given
        size_t forwarded;
        bool extended;  // the extended port set, add/subtract and sources reading 0
        bool banks;  // coefficient selects and datac
    };
    // Case does not matter, but spelling and blanks do: "opalon v" counts as extended and "Opalon
    // V GX" does not, and "Quorin 10" has the coefficient banks where "Quorin10" has not. An
    // extended family is told four parameters fewer, 216 instead of 220. The first and last rows
    // agree because Opalon is the default.
    const std::vector<Row> rows = {
        {nullptr, 220, false, false},    {"opalon v", 216, true, true},   {"Opalon V GX", 220, false, false},
        {"Quorin10", 220, false, false}, {"Quorin 10", 220, false, true}, {"Valkon", 216, true, false},
        {"QUORINVGZ", 216, true, true},  {"Opalon", 220, false, false},
    };
    for (const Row& row : rows) {
        ModelDir d;
        Harness h;
        ParamTable params;
        // The key is left out altogether when no family is given, so that the node's own default
        // applies.
        if (row.family)
            params["intended_device_family"] = ParamValue(0, row.family);
        Node_VMDL* node = h.Make<Node_NrvMultAdd>(params);
        const std::string what = row.family ? row.family : "no family";
        const std::vector<std::string> calls = callsOf();
        const std::vector<std::string> names = forwardedNames(calls);
        EXPECT_EQ(names.size(), row.forwarded) << what;
        // One of the parameters that an extended family drops, which explains part of the smaller
        // count.
        EXPECT_EQ(has(names, "port_mult0_is_saturated"), !row.extended) << what;
        // The family reaches the model as the netlist wrote it; the matching that ignores case
        // does not alter the text.
        EXPECT_TRUE(has(calls, "text intended_device_family=" + std::string(row.family ? row.family : "Opalon")))
            << what;
        // The extended families tie these inputs to 0 when unconnected, while the others leave
        // them unknown.
        EXPECT_EQ(unconnectedSource(node, "addnsub1"), row.extended ? Z : X) << what;
        EXPECT_EQ(unconnectedSource(node, "sourceb"), row.extended ? Z : X) << what;
        // A lookup of a port that is not there answers with the top level's unused constant, so
        // comparing with that constant tells whether the family has the port.
        EXPECT_EQ(node->FindPort("chainin") != h.mgr.Top().Unused(), row.extended) << what;
        EXPECT_EQ(node->FindPort("overflow") != h.mgr.Top().Unused(), row.extended) << what;
        EXPECT_EQ(node->FindPort("coefsel3") != h.mgr.Top().Unused(), row.banks) << what;
        EXPECT_EQ(node->FindPort("datac") != h.mgr.Top().Unused(), row.banks) << what;
        // The lookups above post an error for every port the family lacks. They are expected, and
        // are dropped here.
        messageQueue().clear();
        // An extended family starts the multiplier add/subtract controls
        // unregistered and unused.
        EXPECT_TRUE(has(calls, std::string("text port_addnsub1=") + (row.extended ? "UNUSED" : "PORT_CONNECTIVITY")))
            << what;
        EXPECT_TRUE(
            has(calls, std::string("text addnsub_multiplier_register1=") + (row.extended ? "UNREGISTERED" : "CLOCK0")))
            << what;
        EXPECT_TRUE(has(calls, std::string("text addnsub_multiplier_aclr1=") + (row.extended ? "NONE" : "ACLR3")))
            << what;
    }
}

TEST(VastfunctionCells, MultiplyAddForwardingOrderAndWidths)
{
    ModelDir d;
    Harness h;
    // Valkon is an extended family, so its defaults can be set against a value given in the
    // netlist. The select clear is supplied under both spellings to show which one is read.
    Node_VMDL* node = h.Make<Node_NrvMultAdd>({{"intended_device_family", ParamValue(0, "Valkon")},
                                               {"port_addnsub3", ParamValue(0, "PORT_USED")},
                                               {"number_of_multipliers", ParamValue(4)},
                                               {"width_a", ParamValue(18)},
                                               {"width_b", ParamValue(18)},
                                               {"coefsel2_alcr", ParamValue(0, "ACLR1")},
                                               {"coefsel2_aclr", ParamValue(0, "ignored")}});
    const std::vector<std::string> calls = callsOf();
    const std::vector<std::string> names = forwardedNames(calls);
    // Guards the iterator arithmetic below, which takes three names from the front and two from
    // the back.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"accum_direction", "accum_sload_aclr", "accum_sload_pipeline_aclr"}));
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
              (std::vector<std::string>{"zero_loopback_pipeline_register", "zero_loopback_register"}));
    // The coefficients are integers between the chain-out saturation and
    // the first coefficient-select clear; the family sits before lpm_type.
    const size_t first = positionOf(names, "coef0_0");
    EXPECT_EQ(names[first - 1], "chainout_saturation");
    EXPECT_EQ(names[first + 32], "coefsel0_aclr");
    EXPECT_TRUE(has(calls, "int coef3_7=0"));
    EXPECT_EQ(positionOf(names, "intended_device_family") + 1, positionOf(names, "lpm_type"));
    EXPECT_EQ(positionOf(names, "loadconst_value") + 1, positionOf(names, "intended_device_family"));
    // The names run in alphabetical order up to loadconst_value. The family and lpm_type come
    // after it and are outside that order, so a new parameter in the first part has to go in its
    // sorted place.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.begin() + static_cast<long>(positionOf(names, "loadconst_value"))));
    EXPECT_TRUE(has(calls, "text loadconst_value=64"));
    // A netlist value wins over a family's default; the select clears are
    // read under the netlist's spelling.
    EXPECT_TRUE(has(calls, "text port_addnsub3=PORT_USED"));
    // port_addnsub1 was not given and so shows the family's default, next to port_addnsub3 where
    // the netlist replaced it.
    EXPECT_TRUE(has(calls, "text port_addnsub1=UNUSED"));
    EXPECT_TRUE(has(calls, "text coefsel2_aclr=ACLR1"));
    // Not given above, so this is the default width of a coefficient.
    EXPECT_TRUE(has(calls, "int width_coef=18"));
    // The operands of all multipliers share one port, 4 * 18 = 72 bits, and sourcea and sourceb
    // have one bit for each multiplier. The scan ports carry a single operand and stay at 18.
    for (const auto& p : std::vector<std::pair<const char*, int>>{{"dataa", 72},
                                                                  {"datab", 72},
                                                                  {"sourcea", 4},
                                                                  {"sourceb", 4},
                                                                  {"scanina", 18},
                                                                  {"scanouta", 18},
                                                                  {"result", 1},
                                                                  {"chainin", 1}})
        EXPECT_EQ(node->FindPort(p.first)->GetWidth(), p.second) << p.first;
}

TEST(VastfunctionCells, WidthsBeyondThePortLimitAreRefused)
{
    ModelDir d;
    Harness h;
    // 2^30 bits times 4 multipliers does not fit 32 bits; the port (and
    // what the model is told) becomes one bit.
    Node_VMDL* node = h.Make<Node_NrvMultAdd>(
        {{"number_of_multipliers", ParamValue(4)}, {"width_a", ParamValue(1 << 30)}, {"width_b", ParamValue(-3)}});
    // 4 * 2^30 is 4294967296, or 2^32, which would wrap to 0 in 32 bits. The message must show the
    // full number, so the product has to be formed in a wider type before it is checked.
    const std::vector<std::string> errors = TakeMessages(MessageSeverity::Error);
    EXPECT_TRUE(Contains(errors, "Port width 4294967296 on node 'dut' exceeds the supported")) << errors.size();
    EXPECT_EQ(node->FindPort("dataa")->GetWidth(), 1);
    // 4 * -3 is -12, which is taken as 0 without the treatment of an oversized port: the width is
    // 0 here, where dataa falls back to 1.
    EXPECT_EQ(node->FindPort("datab")->GetWidth(), 0);  // a negative product counts as 0
    EXPECT_TRUE(has(callsOf(), "port dataa unused 1"));
}

// ---------------------------------------------------------------------------
// Synchronous RAMs

TEST(VastfunctionSyncRam, ParametersWordCountsAndPorts)
{
    struct Row {
        const char* what;
        bool norvane;
        ParamTable params;
        std::vector<std::string> forwarded;
        std::vector<std::string> absent;  // parameter names never forwarded
    };
    // A word count of 0 is derived as a power of two: an address width of 10 gives 1024. An
    // address width of 33 gives 2, because the shift count is taken modulo 32, so 33 acts as 1. A
    // 0 that comes with a text is left as it is, and the default of 4 is not replaced although its
    // address width is 4 as well.
    const std::vector<Row> rows = {
        {"defaults of both word counts stay",
         false,
         {},
         {"int numwords_a=4", "int numwords_b=4", "int widthad_b=4"},
         {"lpm_type", "implement_in_les"}},
        {"a zero word count follows its address width",
         false,
         {{"numwords_a", ParamValue(0)},
          {"widthad_a", ParamValue(10)},
          {"numwords_b", ParamValue(0)},
          {"widthad_b", ParamValue(33)}},
         {"int numwords_a=1024", "int numwords_b=2"},
         {}},
        {"a word count with a text is never derived",
         false,
         {{"numwords_a", ParamValue(0, "x")}, {"widthad_a", ParamValue(10)}},
         {"int numwords_a=0"},
         {}},
        {"the other cell's vocabulary",
         true,
         {},
         {"text lpm_type=nrvsyncram", "text implement_in_les=OFF"},
         {"indata_aclr_a", "eccstatus_reg", "width_byteena"}},
        {"the hint under its netlist key", true, {{"hint", ParamValue(0, "MAXIMUM")}}, {"text lpm_hint=MAXIMUM"}, {}},
    };
    for (const Row& row : rows) {
        ModelDir d;
        Harness h;
        // The two classes differ, so one branch is cast to the common base to give the conditional
        // expression a single type.
        Node_VMDL* node = row.norvane ? static_cast<Node_VMDL*>(h.Make<Node_NorvaneSyncRam>(row.params))
                                      : h.Make<Node_NrvSyncRam>(row.params);
        const std::vector<std::string> calls = callsOf();
        for (const std::string& f : row.forwarded)
            EXPECT_TRUE(has(calls, f)) << row.what << ": " << f;
        const std::vector<std::string> names = forwardedNames(calls);
        for (const std::string& a : row.absent)
            EXPECT_FALSE(has(names, a)) << row.what << ": " << a;
        // The exact counts catch a parameter that is added or lost without being named in a row:
        // 36 texts and 12 integers for one cell, 29 and 11 for the other.
        EXPECT_EQ(withPrefix(calls, "text ").size(), row.norvane ? 29u : 36u) << row.what;
        EXPECT_EQ(withPrefix(calls, "int ").size(), row.norvane ? 11u : 12u) << row.what;
        EXPECT_EQ(node->FindPort("eccstatus")->GetWidth(), 2) << row.what;
        // Both clocks are announced as used although nothing is linked to them, unlike the
        // ordinary inputs.
        EXPECT_TRUE(has(calls, "port clock0 used 1") && has(calls, "port clock1 used 1")) << row.what;
        // The two read enables differ when unconnected: port b reads all the time, while port a is
        // off.
        EXPECT_EQ(unconnectedSource(node, "rden_b"), O) << row.what;
        EXPECT_EQ(unconnectedSource(node, "rden_a"), Z) << row.what;
        EXPECT_EQ(unconnectedSource(node, "byteena_a"), O) << row.what;
        // None of these rows names a file or sets the operation mode, and that must not give a
        // warning.
        EXPECT_TRUE(TakeMessages(MessageSeverity::Warning).empty()) << row.what;
    }
}

TEST(VastfunctionSyncRam, InitialisationFilesAreLookedForInTheImportDirectory)
{
    testsupport::TempDir work(true);  // the working directory
    // The paths are relative to the new working directory. mem.mif exists only in the import
    // directory, rel.mif only below it, and both.mif in the import and the working directory,
    // which sets up the duplicate.
    std::filesystem::create_directories("import/sub");
    testsupport::writeFile("import/mem.mif", "");
    testsupport::writeFile("import/sub/rel.mif", "");
    testsupport::writeFile("both.mif", "");
    testsupport::writeFile("import/both.mif", "");
    // Must outlive the rows, which keep pointers into this string.
    const std::string importDir = work.path() + "/import";
    struct Row {
        const char* what;
        ParamTable params;
        const char* hexDir;  // null: none set
        const char* designDir;
        std::string forwarded;  // init_file as the model is told it
        std::vector<std::pair<MessageSeverity, std::string>> messages;
    };
    // The mode is written in lower case here and in capitals in the next test; both have to be
    // recognised as a ROM. A null file leaves init_file out.
    const auto rom = [](const char* file) {
        ParamTable p{{"operation_mode", ParamValue(0, "rom")}};
        if (file)
            p["init_file"] = ParamValue(0, file);
        return p;
    };
    // Sets no operation mode, so the file belongs to a RAM and a missing one is only a warning.
    const auto ram = [](const char* file) { return ParamTable{{"init_file", ParamValue(0, file)}}; };
    const std::string uninitialised = "Design contains an uninitialized ROM. Initialization files must be provided "
                                      "for all ROMs for the design to simulate correctly";
    // The hex-file directory is used when it is set and not empty, and otherwise the design
    // directory. A file found there is passed on with that directory in front, and "./" before a
    // relative one. A file that exists only in the working directory keeps its bare name and
    // causes no message. One found nowhere is still passed on by name, with a fatal error for a
    // ROM and a warning for a RAM. The word "unused" means no file in any case.
    const std::vector<Row> rows = {
        {"a ROM without a file", rom(nullptr), nullptr, "", "", {{MessageSeverity::FatalError, uninitialised}}},
        {"a RAM without a file, named in lower case", ram("unused"), nullptr, "", "", {}},
        {"found in the hex-file directory",
         rom("mem.mif"),
         importDir.c_str(),
         "/elsewhere",
         importDir + "/mem.mif",
         {}},
        {"found in the design directory", ram("mem.mif"), "", importDir.c_str(), importDir + "/mem.mif", {}},
        {"a relative import directory below the working one",
         ram("rel.mif"),
         "import/sub",
         "",
         "./import/sub/rel.mif",
         {}},
        {"also beside the process",
         ram("both.mif"),
         importDir.c_str(),
         "",
         importDir + "/both.mif",
         {{MessageSeverity::Warning,
           "Using ROM initialization file 'both.mif', located in the import directory - but detected a duplicate in "
           "the model (base) directory, which will be ignored. "}}},
        {"only beside the process", ram("both.mif"), "/nowhere", "", "both.mif", {}},
        {"a ROM file nowhere",
         rom("gone.mif"),
         importDir.c_str(),
         "",
         "gone.mif",
         {{MessageSeverity::FatalError, "Could not find ROM initialization file 'gone.mif'. Initialization files "
                                        "should be in the design import directory for the design to simulate "
                                        "correctly."}}},
        {"a RAM file nowhere",
         ram("gone.mif"),
         importDir.c_str(),
         "",
         "gone.mif",
         {{MessageSeverity::Warning, "Could not find RAM initialization file 'gone.mif'."}}},
    };
    for (const Row& row : rows) {
        ModelDir d;
        Harness h;
        // Both directories have to be set before the node is made, because its constructor looks
        // for the file and tells the model the result.
        if (row.hexDir)
            h.mgr.SetHexFileDirectory(row.hexDir);
        h.mgr.SetDesignDirectory(row.designDir);
        messageQueue().clear();
        h.Make<Node_NrvSyncRam>(row.params);
        std::vector<std::pair<MessageSeverity, std::string>> messages;
        // Trace messages about loading fall below Warning and are left out. What remains is
        // compared in full, so an unexpected warning fails the row as well.
        for (const QueuedMessage& m : messageQueue())
            if (m.severity >= int32_t(MessageSeverity::Warning))
                messages.emplace_back(MessageSeverity(m.severity), m.text);
        EXPECT_EQ(messages, row.messages) << row.what;
        EXPECT_TRUE(has(callsOf(), "text init_file=" + row.forwarded)) << row.what;
    }
}

TEST(VastfunctionSyncRam, FileMessagesComeBeforeThoseOfTheModelLibrary)
{
    ModelDir d;
    // Without its library the node posts three fatal messages, for loading, linking and creating.
    // Together with the one about the missing ROM file that makes the four expected below.
    d.remove("vmdl_norvane_syncram");
    Harness h;
    h.Make<Node_NorvaneSyncRam>({{"operation_mode", ParamValue(0, "ROM")}});
    const std::vector<std::string> fatal = TakeMessages(MessageSeverity::FatalError);
    ASSERT_EQ(fatal.size(), 4u);
    // The file is dealt with first, so its message is there even when no model can be loaded
    // afterwards.
    EXPECT_EQ(fatal[0].rfind("Design contains an uninitialized ROM.", 0), 0u);
    EXPECT_EQ(fatal[1].rfind("Unable to load DLL: " + d.path("vmdl_norvane_syncram"), 0), 0u);
}

// ---------------------------------------------------------------------------
// The builder

TEST(VastfunctionBuilder, EveryVastfunctionCodeBuildsItsNode)
{
    ModelDir d;
    // Each code is paired with a test for its class. The class cannot be stored in the table, so a
    // small function does the cast.
    const std::vector<std::pair<int, std::function<bool(Node_Base*)>>> rows = {
        {kCodeNrvSyncRam, [](Node_Base* n) { return dynamic_cast<Node_NrvSyncRam*>(n) != nullptr; }},
        {kCodeLpmMult, [](Node_Base* n) { return dynamic_cast<Node_LpmMult*>(n) != nullptr; }},
        {kCodeNrvAccumulate, [](Node_Base* n) { return dynamic_cast<Node_NrvAccumulate*>(n) != nullptr; }},
        {kCodeLpmAddSub, [](Node_Base* n) { return dynamic_cast<Node_LpmAddSub*>(n) != nullptr; }},
        {kCodeParallelAdd, [](Node_Base* n) { return dynamic_cast<Node_ParallelAdd*>(n) != nullptr; }},
        {kCodeCounter, [](Node_Base* n) { return dynamic_cast<Node_Counter*>(n) != nullptr; }},
        {kCodeRamDP, [](Node_Base* n) { return dynamic_cast<Node_RamDP*>(n) != nullptr; }},
        {kCodeNrvMultAdd, [](Node_Base* n) { return dynamic_cast<Node_NrvMultAdd*>(n) != nullptr; }},
        {kCodeGrayCounter, [](Node_Base* n) { return dynamic_cast<Node_GrayCounter*>(n) != nullptr; }},
        {kCodeSnglFifo, [](Node_Base* n) { return dynamic_cast<Node_SnglFifo*>(n) != nullptr; }},
        {kCodeDualFifo, [](Node_Base* n) { return dynamic_cast<Node_DualFifo*>(n) != nullptr; }},
        {kCodeNorvaneSyncRam, [](Node_Base* n) { return dynamic_cast<Node_NorvaneSyncRam*>(n) != nullptr; }},
    };
    for (const auto& row : rows) {
        // A new database and manager for each row, so the name "cell" stands for one node only and
        // no type is left from the row before.
        QZC::SimDB db;
        QZC::Node* cell = db.NewNode("cell");
        cell->origin = 1;
        cell->type_code = row.first;
        // The directory also goes into the design's top-level parameters, where the builder takes
        // it from; after the build the global path must equal it.
        db.SetTopParam("dll_path", d.root());
        Manager m("codes");
        // False is the result of a build that went well, as the node found next and the absence of
        // fatal messages confirm.
        EXPECT_FALSE(Builder().Build(db, m)) << row.first;
        // A null from FindNode would make the cast null too, so a node that was not built fails
        // the row in the same way as one of the wrong class.
        EXPECT_TRUE(row.second(m.FindNode("cell"))) << row.first;
        EXPECT_EQ(ModelDllPath, d.root());
        EXPECT_TRUE(TakeMessages(MessageSeverity::FatalError).empty()) << row.first;
    }
}

}  // namespace
