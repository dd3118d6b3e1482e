// Netlists with vastfunction cells, parsed and simulated through the
// exported gateway on the project's model libraries, against plain
// cycle-by-cycle references; the fatal messages of a suite root that lacks
// a model library; and what the RAM model makes of an initialisation file.
#include "cyclar/export_gateway.h"
#include "cyclar/gateway.h"
#include "cyclar/vmdl_contract.h"
#include "cyclar/vo_parser.h"
#include "mexhost/host.hpp"

#include <testsupport/tempdir.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

namespace {

using Values = std::vector<uint64_t>;

struct Signal {
    std::string name;
    int width;
};

// A design of one or more cells: its ports, and its body of instances and
// parameters, where every cell output drives the wire "w_" + output name.
struct Design {
    std::vector<Signal> inputs;
    std::vector<Signal> outputs;
    std::string body;
};

std::string declaration(const char* kind, const Signal& s) {
    return std::string(kind) + (s.width > 1 ? " [" + std::to_string(s.width - 1) + ":0]" : "") + " " + s.name + ";\n";
}

std::string netlistOf(const Design& d) {
    std::ostringstream v;
    v << "module top (clk";
    for (const Signal& s : d.inputs) v << ", " << s.name;
    for (const Signal& s : d.outputs) v << ", " << s.name;
    v << ");\ninput clk;\n";
    for (const Signal& s : d.inputs) v << declaration("input", s);
    for (const Signal& s : d.outputs) v << declaration("output", s);
    for (const Signal& s : d.outputs) v << declaration("wire", {"w_" + s.name, s.width});
    v << d.body;
    for (const Signal& s : d.outputs) v << "assign " << s.name << " = w_" << s.name << ";\n";
    v << "endmodule\n";
    return v.str();
}

std::list<std::string> namesOf(const std::vector<Signal>& signals) {
    std::list<std::string> names;
    for (const Signal& s : signals) names.push_back(s.name);
    return names;
}

// Points the gateway at a suite root for the life of the object.
class SuiteRoot {
public:
    explicit SuiteRoot(const std::string& root) { setenv("BRISAL_ROOTDIR_OVERRIDE", root.c_str(), 1); }
    ~SuiteRoot() { unsetenv("BRISAL_ROOTDIR_OVERRIDE"); }
};

// Parses the design's netlist into its database beside it, as the netlist
// command does; answers the netlist path.
std::string saveDesign(const testsupport::TempDir& dir, const Design& d) {
    const std::string netlist = dir.file("top.vo");
    testsupport::writeFile(netlist, netlistOf(d));
    CyclarC_Gateway parse;
    bool ok = false;
    std::unique_ptr<VoParser> parser = parse.ParseNetlist(netlist, VAST_CELL_MAP, ok);
    EXPECT_TRUE(ok) << netlistOf(d);
    return netlist;
}

// The exported gateway on a saved design, set up as the IP-core model sets
// it up, with the host that catches what it prints.
struct Simulation {
    Simulation(const std::string& netlist, const Design& d) {
        g.ExportAddInputNames(namesOf(d.inputs));
        g.ExportAddOutputNames(namesOf(d.outputs));
        std::vector<bool> feedthrough;
        const int inputCount = static_cast<int>(d.inputs.size());
        failed = g.ExportSetupModels(netlist, true, inputCount, namesOf(d.inputs), feedthrough, false);
    }

    mexhost::Host host;
    ExportCyclarC_Gateway g;
    bool failed = true;
};

// The reference of one design: the outputs after one clock edge taken
// with the given inputs.
using Reference = std::function<Values(const Values&)>;

struct CellCase {
    const char* what;
    Design design;
    Reference reference;
};

uint64_t mask(int width) { return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1; }

int64_t asSigned(uint64_t v, int width) {
    return (v & (uint64_t(1) << (width - 1))) ? int64_t(v) - int64_t(uint64_t(1) << width) : int64_t(v);
}

std::vector<CellCase> cellCases() {
    std::vector<CellCase> cases;
    {
        // An unsigned product at once and a signed one two edges later.
        Design d{{{"a", 8}, {"b", 8}}, {{"p0", 16}, {"p2", 16}}, R"(
lpm_mult m0 (.clock(clk), .dataa(a), .datab(b), .result(w_p0));
defparam m0.lpm_widtha = 8,
    m0.lpm_widthb = 8,
    m0.lpm_widthp = 16;
lpm_mult m2 (.clock(clk), .dataa(a), .datab(b), .result(w_p2));
defparam m2.lpm_representation = "SIGNED",
    m2.lpm_widtha = 8,
    m2.lpm_widthb = 8,
    m2.lpm_widthp = 16,
    m2.lpm_pipeline = 2;
)"};
        auto stages = std::make_shared<uint64_t>(0);
        cases.push_back({"multipliers", d, [stages](const Values& in) {
                             const uint64_t signedProduct =
                                 uint64_t(asSigned(in[0], 8) * asSigned(in[1], 8)) & mask(16);
                             const uint64_t shown = *stages;
                             *stages = signedProduct;
                             return Values{in[0] * in[1], shown};
                         }});
    }
    {
        Design d{{{"data", 8}, {"sload", 1}}, {{"sum", 10}, {"carry", 1}}, R"(
nrvaccumulate acc (.clock(clk), .data(data), .sload(sload), .result(w_sum), .cout(w_carry));
defparam acc.width_in = 8,
    acc.width_out = 10;
)"};
        auto sum = std::make_shared<uint64_t>(0);
        cases.push_back({"accumulator", d, [sum](const Values& in) {
                             uint64_t carry = 0;
                             if (in[1]) {
                                 *sum = in[0];
                             } else {
                                 *sum += in[0];
                                 carry = *sum >> 10;
                                 *sum &= mask(10);
                             }
                             return Values{*sum, carry};
                         }});
    }
    {
        Design d{{{"load", 4}, {"count", 1}, {"sload", 1}}, {{"q", 4}, {"last", 1}}, R"(
lpm_counter c (.clock(clk), .data(load), .cnt_en(count), .sload(sload), .q(w_q), .cout(w_last));
defparam c.lpm_width = 4,
    c.lpm_modulus = 10,
    c.lpm_direction = "UP";
)"};
        auto q = std::make_shared<uint64_t>(0);
        cases.push_back({"counter modulo 10", d, [q](const Values& in) {
                             if (in[2])
                                 *q = in[0];
                             else if (in[1])
                                 *q = *q == 9 ? 0 : (*q + 1) & mask(4);
                             return Values{*q, uint64_t(*q == 9)};
                         }});
    }
    {
        Design d{{{"address", 4}, {"data", 8}, {"we", 1}}, {{"q", 8}}, R"(
nrvsyncram ram (.clock0(clk), .address_a(address), .data_a(data), .wren_a(we), .q_a(w_q));
defparam ram.operation_mode = "SINGLE_PORT",
    ram.width_a = 8,
    ram.widthad_a = 4,
    ram.numwords_a = 16;
)"};
        auto memory = std::make_shared<std::vector<uint64_t>>(16, 0);
        cases.push_back({"synchronous RAM", d, [memory](const Values& in) {
                             if (in[2]) (*memory)[in[0]] = in[1];
                             return Values{(*memory)[in[0]]};
                         }});
    }
    {
        Design d{{{"data", 8}, {"wr", 1}, {"rd", 1}}, {{"q", 8}, {"used", 3}, {"full", 1}, {"empty", 1}}, R"(
monofifo f (.clock(clk), .data(data), .wrreq(wr), .rdreq(rd), .q(w_q), .usedw(w_used), .full(w_full), .empty(w_empty));
defparam f.lpm_width = 8,
    f.lpm_widthu = 3,
    f.lpm_numwords = 8,
    f.lpm_showahead = "OFF";
)"};
        struct State {
            std::deque<uint64_t> words;
            uint64_t q = 0;
        };
        auto s = std::make_shared<State>();
        cases.push_back({"FIFO", d, [s](const Values& in) {
                             const bool full = s->words.size() == 8;
                             if (in[2] && !s->words.empty()) {
                                 s->q = s->words.front();
                                 s->words.pop_front();
                             }
                             if (in[1] && !full) s->words.push_back(in[0]);
                             const uint64_t n = s->words.size();
                             return Values{s->q, n & mask(3), uint64_t(n == 8), uint64_t(n == 0)};
                         }});
    }
    return cases;
}

// Each design through the exported gateway the way the IP-core model drives
// it: inputs written and settled, one clock edge, outputs read, for 300
// edges of random inputs (one-bit controls set one time in three or two).
TEST(VastfunctionNetlists, EachCellKindFollowsItsReferenceCycleByCycle) {
    SuiteRoot root(VAST_SUITE_ROOT);
    std::mt19937_64 random(20261219);
    for (CellCase& c : cellCases()) {
        testsupport::TempDir dir;
        const std::string netlist = saveDesign(dir, c.design);
        Simulation sim(netlist, c.design);
        ExportCyclarC_Gateway& g = sim.g;
        ASSERT_FALSE(sim.failed) << c.what << "\n" << sim.host.transcript();
        for (int edge = 0; edge < 300; ++edge) {
            Values in;
            for (size_t i = 0; i < c.design.inputs.size(); ++i) {
                const int w = c.design.inputs[i].width;
                in.push_back(w == 1 ? uint64_t(random() % 3 == (i % 2)) : random() & mask(w));
                g.ExportWriteInput(static_cast<int>(i), double(in.back()));
            }
            ASSERT_FALSE(g.ExportRun(0)) << c.what;
            ASSERT_FALSE(g.ExportRun(1)) << c.what;
            const Values expected = c.reference(in);
            for (size_t o = 0; o < expected.size(); ++o)
                ASSERT_EQ(uint64_t(g.ExportReadOutput(static_cast<int>(o))), expected[o])
                    << c.what << ", output " << c.design.outputs[o].name << ", edge " << edge;
        }
        EXPECT_EQ(sim.host.transcript(), "") << c.what;
    }
}

// A multiplier asking for more pipeline stages than the model takes does
// not start: it answers no values, which the simulator reports once, and
// the output keeps its value.
TEST(VastfunctionNetlists, AModelThatCannotStartIsReported) {
    SuiteRoot root(VAST_SUITE_ROOT);
    testsupport::TempDir dir;
    const Design d{{{"a", 8}, {"b", 8}}, {{"p", 16}}, R"(
lpm_mult m (.clock(clk), .dataa(a), .datab(b), .result(w_p));
defparam m.lpm_widtha = 8, m.lpm_widthb = 8, m.lpm_widthp = 16, m.lpm_pipeline = 100000;
)"};
    const std::string netlist = saveDesign(dir, d);
    Simulation sim(netlist, d);
    ExportCyclarC_Gateway& g = sim.g;
    ASSERT_FALSE(sim.failed) << sim.host.transcript();
    g.ExportWriteInput(0, 3);
    g.ExportWriteInput(1, 5);
    g.ExportRun(0);
    g.ExportRun(1);
    g.ExportRun(1);
    EXPECT_EQ(g.ExportReadOutput(0), 0);
    EXPECT_EQ(sim.host.transcript(), "Fennick Error: top: Model library " + std::string(VAST_SUITE_ROOT) +
                                         "/bin64/vmdl_lpm_mult.so gave no value for output 'result' of node 'm'.\n");
}

// The RAM model does not read initialisation files: a RAM given one reads
// unknown words rather than zeros. Driven through its entry points.
TEST(VastfunctionModels, ARamWithAnInitialisationFileReadsUnknownWords) {
    void* library = dlopen((std::string(VAST_SUITE_ROOT) + "/bin64/vmdl_nrvsyncram.so").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = [library](const char* name) { return dlsym(library, name); };
    auto create = reinterpret_cast<decltype(&vmdl_create_model)>(entry("vmdl_create_model"));
    auto text = reinterpret_cast<decltype(&vmdl_add_string_parameter_information)>(
        entry("vmdl_add_string_parameter_information"));
    auto port = reinterpret_cast<decltype(&vmdl_add_port_information)>(entry("vmdl_add_port_information"));
    auto evaluate = reinterpret_cast<decltype(&vmdl_evaluate_model)>(entry("vmdl_evaluate_model"));
    auto get = reinterpret_cast<decltype(&vmdl_get_port_value_as_vlib_int)>(entry("vmdl_get_port_value_as_vlib_int"));
    auto set = reinterpret_cast<decltype(&vmdl_set_port_value_by_vlib_int)>(entry("vmdl_set_port_value_by_vlib_int"));
    auto destroy = reinterpret_cast<decltype(&vmdl_delete_model)>(entry("vmdl_delete_model"));
    for (const char* file : {"", "contents.mif"}) {
        void* model = create();
        text(model, "init_file", file);
        port(model, "clock0", true, 1);
        port(model, "address_a", true, 2);
        port(model, "clocken0", true, 1);
        port(model, "q_a", true, 8);
        const VLIB_UINTEGER one(1u, 1), zero(0u, 1);
        set(model, "clocken0", &one);
        set(model, "clock0", &one);
        evaluate(model);
        set(model, "clock0", &zero);
        evaluate(model);
        const VLIB_UINTEGER* q = get(model, "q_a");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(std::string(q->to_hex_string()), *file ? "XX" : "00") << file;
        destroy(model);
    }
}

// A suite root whose model directory holds the run time but not the
// multiplier's library: the set-up fails with the three fatal messages.
TEST(VastfunctionNetlists, AMissingModelLibraryIsFatal) {
    testsupport::TempDir dir;
    const std::string bin = dir.file("bin64");
    std::filesystem::create_directory(bin);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VAST_SUITE_ROOT) + "/bin64"))
        if (entry.path().filename() != "vmdl_lpm_mult.so")
            std::filesystem::copy_file(entry.path(), bin + "/" + entry.path().filename().string());
    SuiteRoot root(dir.path());
    const Design d{{{"a", 8}, {"b", 8}}, {{"p", 16}}, R"(
lpm_mult m (.clock(clk), .dataa(a), .datab(b), .result(w_p));
defparam m.lpm_widtha = 8,
    m.lpm_widthb = 8,
    m.lpm_widthp = 16;
)"};
    const std::string netlist = saveDesign(dir, d);
    Simulation sim(netlist, d);
    EXPECT_TRUE(sim.failed);
    // The node without its model has no ports, so the links to it are
    // reported after the fatal messages.
    const std::string library = bin + "/vmdl_lpm_mult.so";
    const std::string fatal = "Fennick Fatal Error: top: ";
    const std::string expected =
        fatal + "Unable to load DLL: " + library + " (Function Model)dll_path: " + bin + "\n" + fatal +
        "Unable to link to DLL model: " + library + "\n" + fatal + "DLL failed to create a model: " + library + "\n" +
        "Fennick Error: top: Referenced non-existent port name 'result' on 'LPM MULT'node 'm'.";
    EXPECT_EQ(sim.host.transcript().substr(0, expected.size()), expected);
}

}  // namespace
