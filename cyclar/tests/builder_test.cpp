// The builder and port linker: hand-built databases of a counter and an adder
// tree built into a manager (also through the file) and run cycle by cycle,
// and the class choice, adapters, downshifters and failures of the build.
#include "cyclar/nodes_logic.h"
#include "cyclar/nodes_mux.h"
#include "cyclar/nodes_register.h"
#include "cyclar/nodes_shift.h"
#include "cyclar/sim_builder.h"
#include "cyclar/sim_type_codes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

#include <testsupport/tempdir.h>

namespace {

using namespace cyclartest;
using QZC::Input;
using QZC::Node;
using QZC::ParamValue;
using QZC::Port;
using QZC::SimDB;

Port* output(Node* n, const std::string& name, int width)
{
    Port* p = n->NewPort(name, Node::kOutput);
    p->width = width;
    return p;
}

Input* input(Node* n, const std::string& name, int width)
{
    // The cast relies on NewPort making an Input whenever the direction is kInput.
    auto* p = static_cast<Input*>(n->NewPort(name, Node::kInput));
    p->width = width;
    return p;
}

// Adds a cell with integer parameters only; a test that needs a text parameter sets it on the
// returned node. Ports are added separately, and a cell may have none.
Node* cell(SimDB& db, const std::string& name, int code, std::map<std::string, int> params)
{
    Node* n = db.NewNode(name);
    n->origin = 1;
    n->type_code = code;
    for (const auto& p : params)
        n->SetParam(p.first, ParamValue(p.second));
    return n;
}

// count := count + step each cycle (4 bits); half shows count bits 1..3
// through a downshifter; mix gathers count and the inverted step through an
// adapter.
void fillCounter(SimDB& db)
{
    Port* step = db.NewDesignInput("step");
    step->width = 4;
    Input* count = db.NewDesignOutput("count");
    count->width = 4;
    Input* half = db.NewDesignOutput("half");
    half->width = 3;
    Input* mix = db.NewDesignOutput("mix");
    mix->width = 8;
    Node* reg = cell(db, "reg", Sim::kCodeDFFE, {{"array_width", 4}});
    Node* add = cell(db, "add", Sim::kCodeAdd, {{"width", 4}, {"width_o", 4}});
    Input* regIn = input(reg, "datain", 4);
    Port* q = output(reg, "dataout", 4);
    Input* a = input(add, "dataa", 4);
    Input* b = input(add, "datab", 4);
    Input* cin = input(add, "cin", 1);
    Port* sum = output(add, "dataout", 4);
    // The arguments of NewSlice are the lowest bit in the receiving port, the number of bits, the
    // source port and the lowest bit in the source. These slices close the loop from register to
    // adder and back.
    a->NewSlice(0, 4, q, 0);
    b->NewSlice(0, 4, step, 0);
    // The carry input is tied to zero, since an input without a slice is reported as floating and
    // the counter test expects no warnings.
    cin->NewSlice(0, 1, db.ZeroPort(), 0);
    regIn->NewSlice(0, 4, sum, 0);
    count->NewSlice(0, 4, q, 0);
    // Starting at source bit 1 is what calls for the downshifter: a count of 6 (0110) shows as 3
    // (011).
    half->NewSlice(0, 3, q, 1);
    mix->NewSlice(0, 4, q, 0);
    // Bits 4 to 7 hold the inverted step. Two slices into one port call for the adapter.
    mix->NewSlice(4, 4, step, 0)->inverted = 1;
}

class Built : public ::testing::Test {
protected:
    // The message queue is shared by all tests in the process, so each one starts by emptying it.
    void SetUp() override { messageQueue().clear(); }
    Sim::Node_Perimeter_In* In(Sim::Manager& m, const std::string& name)
    {
        // Gives null when the name is missing or belongs to another class, so tests call this
        // after they have asserted that the build succeeded.
        return dynamic_cast<Sim::Node_Perimeter_In*>(m.FindNode(name));
    }
    Sim::Node_Perimeter_Out* Out(Sim::Manager& m, const std::string& name)
    {
        return dynamic_cast<Sim::Node_Perimeter_Out*>(m.FindNode(name));
    }
};

TEST_F(Built, CounterRunsCycleByCycle)
{
    testsupport::TempDir tmp;
    const std::string path = tmp.file("counter.simdb");
    {
        // The scope ends this database before the next one is loaded, so what is built below comes
        // from the file alone.
        SimDB db;
        fillCounter(db);
        db.Save(path);
    }
    // As the gateway does: a fresh database from the file, its top
    // parameters set, built into a new manager.
    SimDB db;
    db.Load(path, true, false);
    db.SetTopParam("dll_path", "/models");
    Sim::Manager m("counter");
    // Build returns true on failure, hence the ASSERT_FALSE on a good build.
    ASSERT_FALSE(Sim::Builder().Build(db, m));
    // The top parameter has to reach this global during the build.
    EXPECT_EQ(Sim::ModelDllPath, "/models");
    EXPECT_EQ(TakeMessages(MessageSeverity::Trace),
              (std::vector<std::string>{"(counter build begins)", "(counter build ends)"}));
    EXPECT_NE(dynamic_cast<Sim::Node_DFFE*>(m.FindNode("reg")), nullptr);
    EXPECT_NE(dynamic_cast<Sim::Node_UnsnAdd_Sm*>(m.FindNode("add")), nullptr);
    // The name gives the node, the port and the shift. In the next one "(top)" stands for the
    // design itself.
    EXPECT_NE(m.FindNode("Downshift(reg:dataout:1)"), nullptr);
    EXPECT_NE(m.FindNode("Adapter((top):mix)"), nullptr);

    In(m, "step")->SetIntValue(3);
    for (int cycle = 1; cycle <= 12; ++cycle) {
        m.Run(1);
        // The visible count is one step behind the cycle number: 0 after cycle 1, 3 after cycle 2.
        // At cycle 7 it has wrapped, as 18 & 0xF is 2, so half is 1 and mix is 0xC2.
        int count = ((cycle - 1) * 3) & 0xF;
        EXPECT_EQ(Out(m, "count")->GetIntValue(), count) << cycle;
        EXPECT_EQ(Out(m, "half")->GetIntValue(), count >> 1) << cycle;
        EXPECT_EQ(Out(m, "mix")->GetIntValue(), count | (0xC << 4)) << cycle;  // ~3 in 4 bits
    }
    // A floating input would have queued a warning, so this also shows that the inputs were
    // linked.
    EXPECT_TRUE(TakeMessages(MessageSeverity::Warning).empty());
}

// Two 9-bit adders feed a wide one, whose sum is then multiplied by a as a signed value. The class
// checks make sure that the wide adder and the signed multiplier are really the ones being run.
TEST_F(Built, AdderTreeMatchesDirectArithmetic)
{
    SimDB db;
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* n : names)
        db.NewDesignInput(n)->width = 8;
    Input* sum = db.NewDesignOutput("sum");
    sum->width = 10;
    Input* prod = db.NewDesignOutput("prod");
    prod->width = 20;
    Node* ab = cell(db, "ab", Sim::kCodeAdd, {{"width_a", 8}, {"width_b", 8}, {"width_o", 9}});
    Node* cd = cell(db, "cd", Sim::kCodeAdd, {{"width_a", 8}, {"width_b", 8}, {"width_o", 9}});
    // The output is declared 40 bits wide, far more than the sum needs, so that the wide adder
    // class is chosen instead of the small one.
    Node* all = cell(db, "all", Sim::kCodeAdd, {{"width_a", 9}, {"width_b", 9}, {"width_o", 40}});
    Node* mul = cell(db, "mul", Sim::kCodeMul, {{"signed", 1}, {"width_a", 10}, {"width_b", 10}, {"width_o", 20}});
    input(ab, "dataa", 8)->NewSlice(0, 8, db.FindTopPort("a"), 0);
    input(ab, "datab", 8)->NewSlice(0, 8, db.FindTopPort("b"), 0);
    input(cd, "dataa", 8)->NewSlice(0, 8, db.FindTopPort("c"), 0);
    input(cd, "datab", 8)->NewSlice(0, 8, db.FindTopPort("d"), 0);
    input(all, "dataa", 9)->NewSlice(0, 9, output(ab, "dataout", 9), 0);
    input(all, "datab", 9)->NewSlice(0, 9, output(cd, "dataout", 9), 0);
    Port* total = output(all, "dataout", 40);
    // Ten bits are enough for the largest sum, 4 * 255 = 1020.
    sum->NewSlice(0, 10, total, 0);
    input(mul, "dataa", 10)->NewSlice(0, 10, total, 0);
    input(mul, "datab", 10)->NewSlice(0, 8, db.FindTopPort("a"), 0);  // the input's top bits float
    prod->NewSlice(0, 20, output(mul, "dataout", 20), 0);

    Sim::Manager m("tree");
    ASSERT_FALSE(Sim::Builder().Build(db, m));
    EXPECT_NE(dynamic_cast<Sim::Node_UnsnAdd*>(m.FindNode("all")), nullptr);
    EXPECT_NE(dynamic_cast<Sim::Node_SignMul*>(m.FindNode("mul")), nullptr);
    // A fixed seed gives the same operands on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    for (int step = 0; step < 50; ++step) {
        int v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = gen() & 0xFF;
            In(m, names[i])->SetIntValue(v[i]);
        }
        // Runs 0, 1 or 2 cycles. Nothing in this design holds state, so the results must not
        // depend on which.
        m.Run(step % 3);  // settles with and without clock edges
        int added = v[0] + v[1] + v[2] + v[3];
        EXPECT_EQ(Out(m, "sum")->GetIntValue(), added);
        // datab reads a through its 10-bit port: the narrow port reads the
        // source's bits, so it sees a zero-extended, as a 10-bit signed value.
        int64_t expected = int64_t(added >= 512 ? added - 1024 : added) * v[0];
        EXPECT_EQ(Out(m, "prod")->GetIntValue(), expected & 0xFFFFF) << added << " * " << v[0];
    }
}

TEST_F(Built, ClassChoiceByTypeCodeAndParameters)
{
    // One row of the table: a type code, its parameters, and a test for the class that must come
    // out.
    struct Case {
        int code;
        std::map<std::string, int> params;
        std::function<bool(Sim::Node_Base*)> is;
    };
    // The null pointer passed in only carries the type and is never dereferenced.
    auto isA = [](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // dynamic_cast alone would accept a derived class, so typeid demands the exact one. The
        // null test stands first because typeid on a dereferenced null pointer throws.
        return [](Sim::Node_Base* n) { return dynamic_cast<T*>(n) != nullptr && typeid(*n) == typeid(T); };
    };
    // Rows come in pairs on either side of a limit, and the limits differ: code 3 is still small
    // at 32, while code 4 is already wide there. Empty parameter lists pin the defaults, which
    // also differ: code 9 without a width gives the wide class, code 12 the small one.
    std::vector<Case> cases = {
        {3, {{"width_datain", 32}}, isA((Sim::Node_CombOr_Sm*)nullptr)},
        {3, {{"width_datain", 33}}, isA((Sim::Node_CombOr*)nullptr)},
        {3, {}, isA((Sim::Node_CombOr_Sm*)nullptr)},
        {4, {{"width_o", 31}}, isA((Sim::Node_UnsnAdd_Sm*)nullptr)},
        {4, {{"width_o", 32}}, isA((Sim::Node_UnsnAdd*)nullptr)},
        {4, {{"signed", 1}, {"width_o", 8}}, isA((Sim::Node_SignAdd*)nullptr)},
        {1, {{"array_width", 0}}, isA((Sim::Node_DFFE*)nullptr)},
        {1, {{"array_width", 1}}, isA((Sim::Node_DFFE_Bit*)nullptr)},
        {1, {}, isA((Sim::Node_DFFE_Bit*)nullptr)},
        {2, {{"array_width", 32}}, isA((Sim::Node_MuxSmall*)nullptr)},
        {2, {{"array_width", 33}}, isA((Sim::Node_Mux2to1*)nullptr)},
        {9, {}, isA((Sim::Node_Selector*)nullptr)},
        {9, {{"width_data", 32}}, isA((Sim::Node_Selector_Sm*)nullptr)},
        {12, {}, isA((Sim::Node_Mux_Sm*)nullptr)},
        {12, {{"width_data", 33}}, isA((Sim::Node_Mux*)nullptr)},
        {112, {{"lpm_pipeline", -1}}, isA((Sim::Node_MuxPiped*)nullptr)},
        {112, {{"lpm_pipeline", 0}}, isA((Sim::Node_MuxConc*)nullptr)},
        {103, {{"lpm_pipeline", 2}}, isA((Sim::Node_LpmComparePiped*)nullptr)},
        {103, {}, isA((Sim::Node_LpmCompare*)nullptr)},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh database and manager for each row, so the name "n" can be used again.
        SimDB db;
        cell(db, "n", cases[i].code, cases[i].params);
        Sim::Manager m("choice");
        EXPECT_FALSE(Sim::Builder().Build(db, m));
        EXPECT_TRUE(cases[i].is(m.FindNode("n"))) << "case " << i << " code " << cases[i].code;
    }
    // A text parameter counts as the integer 0.
    SimDB db;
    // The text is "1" on purpose. Read as a number it would choose Node_DFFE_Bit, as the table
    // shows for 1; counted as 0 it chooses Node_DFFE.
    cell(db, "n", 1, {})->SetParam("array_width", ParamValue(0, "1"));
    Sim::Manager m("text");
    Sim::Builder().Build(db, m);
    EXPECT_NE(dynamic_cast<Sim::Node_DFFE*>(m.FindNode("n")), nullptr);
}

TEST_F(Built, UnbuildableCodesFailTheBuild)
{
    for (int code : {0, 20, 200}) {
        SimDB db;
        cell(db, "bad", code, {});
        // Added after the bad cell, to show that the node pass goes on past a failure.
        cell(db, "good", Sim::kCodeLatch, {});
        db.NewDesignInput("x")->width = 1;
        Sim::Manager m("fail");
        // SetUp runs once per test, not per code, so the messages of the previous round are
        // cleared here.
        messageQueue().clear();
        EXPECT_TRUE(Sim::Builder().Build(db, m)) << code;
        auto fatal = TakeMessages(MessageSeverity::FatalError);
        // An assertion rather than an expectation, because the next line reads fatal[0].
        ASSERT_EQ(fatal.size(), 1u);
        EXPECT_EQ(fatal[0], "Unrecognized operator code (" + std::to_string(code) + ") for DB node bad");
        EXPECT_NE(m.FindNode("good"), nullptr);
        EXPECT_EQ(m.FindNode("x"), nullptr);  // later passes do not run
    }
}

TEST_F(Built, LinkerCornerCases)
{
    SimDB db;
    Port* x = db.NewDesignInput("x");
    x->width = 16;
    Input* direct = db.NewDesignOutput("direct");
    direct->width = 16;
    // Full width from bit 0, so the output must show x unchanged.
    direct->NewSlice(0, 16, x, 0);
    Node* u = cell(db, "u", Sim::kCodeBufDrn, {{"width", 8}});
    input(u, "datain", 8);  // no slice: floats
    Node* v = cell(db, "v", Sim::kCodeBufDrn, {{"width", 8}});
    input(v, "datain", 8)->NewSlice(3, 5, x, 0);  // nothing at bit 0: floats
    Node* w1 = cell(db, "w1", Sim::kCodeBufDrn, {{"width", 8}});
    Node* w2 = cell(db, "w2", Sim::kCodeBufDrn, {{"width", 8}});
    // Both cells take bits 4 to 11 of x, so one shifted copy of x serves the two of them.
    input(w1, "datain", 8)->NewSlice(0, 8, x, 4);
    input(w2, "datain", 8)->NewSlice(0, 8, x, 4);  // shares w1's downshifter
    Node* z = cell(db, "z", Sim::kCodeBufTri, {{"width", 8}});
    // Three slices from two sources fill this input, with the constant zero in the middle, so it
    // needs an adapter.
    Input* zin = input(z, "datain", 8);
    zin->NewSlice(0, 2, x, 0);
    zin->NewSlice(2, 2, db.ZeroPort(), 0);
    zin->NewSlice(4, 4, x, 8);
    // A port name that the built node does not have. The linker must report it as an internal
    // error, yet the build as a whole still succeeds.
    Input* bogus = input(z, "nosuchpin", 1);
    bogus->NewSlice(0, 1, x, 0)->inverted = 1;

    Sim::Manager m("link");
    EXPECT_FALSE(Sim::Builder().Build(db, m));
    // The queue is copied and put back so that the second TakeMessages sees all messages, whatever
    // the first one removed.
    auto queued = messageQueue();
    auto warnings = TakeMessages(MessageSeverity::Warning);
    EXPECT_TRUE(Contains(warnings, "Found a floating input port    (unconnected: u.datain)"));
    EXPECT_TRUE(Contains(warnings, "Found a floating input port    (unconnected: v.datain)"));
    messageQueue() = queued;
    EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::InternalError),
                         "Linker attempting to route data into a NON-INPUT port"));

    auto* ds = dynamic_cast<Sim::Node_Downshifter*>(m.FindNode("Downshift((top):x:4)"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetShift(), 4u);
    EXPECT_EQ(ds->FindPort("from")->GetWidth(), 16);
    auto* adapter = m.FindNode("Adapter(z:datain)");
    ASSERT_NE(adapter, nullptr);
    // The input list may hold null entries, so the real ports are counted instead of taking the
    // size of the list.
    int adapterInputs = 0;
    for (Sim::Port_Base* p : adapter->GetInputs())
        adapterInputs += p != nullptr;
    EXPECT_EQ(adapterInputs, 2);  // the "(zero)" slice adds nothing

    dynamic_cast<Sim::Node_Perimeter_In*>(m.FindNode("x"))->SetIntValue(0xA5C3);
    // Zero cycles are enough, as the values checked here pass through combinational logic only.
    m.Run(0);
    EXPECT_EQ(dynamic_cast<Sim::Node_Perimeter_Out*>(m.FindNode("direct"))->GetIntValue(), 0xA5C3);
    // The input is 0x5C, bits 4 to 11 of 0xA5C3, so it is non-zero as this case needs.
    EXPECT_EQ(m.FindNode("w2")->FindPort("dataout")->GetIntValue(), 0u);  // open drain of non-zero: Z reads 0
    // The downshifter passes on all the bits above the shift: 0xA5C3 >> 4 is 0x0A5C. Each reader
    // then takes its own width from that.
    EXPECT_EQ(ds->FindPort("to")->GetIntValue(), 0x0A5Cu);
    // The adapter: bits 0-1 from x, 2-3 zero, 4-7 from x bits 8-11.
    EXPECT_EQ(adapter->FindPort("out")->GetIntValue(), 0x53u);
}

// An input fed by one slice reads the slice's bits and zeros above them,
// from a design input and from the one constant at any bit, above bit 31
// included; a register's data input the same.
TEST_F(Built, OneSliceReadsItsBitsOnly)
{
    struct Row {
        int outWidth, sliceWidth, sourceLow;
        bool ones;  // from "(one)", else from x
    };
    // The rows cover slices that start above bit 31, one that crosses it (4 bits from 30), one
    // wider than 32 bits, and outputs wider than their slice, whose upper bits must read zero.
    const Row rows[] = {
        {4, 4, 33, true}, {28, 28, 9, true}, {4, 4, 0, true},    {40, 40, 0, true}, {8, 4, 30, true},
        {8, 4, 0, false}, {8, 4, 4, false},  {16, 16, 0, false}, {12, 8, 4, false}, {3, 3, 1, false},
    };
    const uint64_t xValue = 0xA5C3;
    SimDB db;
    Port* x = db.NewDesignInput("x");
    x->width = 16;
    for (size_t i = 0; i < std::size(rows); ++i) {
        Input* out = db.NewDesignOutput("o" + std::to_string(i));
        out->width = rows[i].outWidth;
        out->NewSlice(0, rows[i].sliceWidth, rows[i].ones ? db.OnePort() : x, rows[i].sourceLow);
    }
    Node* reg = cell(db, "reg", Sim::kCodeDFFE, {{"array_width", 8}});
    // The slice fills 4 bits of a register declared 8 wide, so q must show zeros in its upper
    // half.
    input(reg, "datain", 4)->NewSlice(0, 4, x, 0);
    output(reg, "dataout", 8);
    db.NewDesignOutput("q")->width = 8;
    // A design output is an Input, because it receives data from inside the design. FindTopPort
    // returns the base type, hence the cast.
    static_cast<Input*>(db.FindTopPort("q"))->NewSlice(0, 8, reg->FindPort("dataout"), 0);

    Sim::Manager m("slices");
    ASSERT_FALSE(Sim::Builder().Build(db, m));
    In(m, "x")->SetIntValue(static_cast<int64_t>(xValue));
    // Two cycles, because a register's new value becomes visible after the second one, as the
    // counter test shows.
    m.Run(2);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // The widest slice is 40 bits, so the mask must be built in 64 bits; a row of 64 would
        // overflow the shift.
        const uint64_t bits = (uint64_t(1) << r.sliceWidth) - 1;
        // For the row {12, 8, 4, false} this is (0xA5C3 >> 4) & 0xFF = 0x5C, and the four output
        // bits above it must be zero.
        const uint64_t expected = r.ones ? bits : (xValue >> r.sourceLow) & bits;
        EXPECT_EQ(static_cast<uint64_t>(Out(m, "o" + std::to_string(i))->GetIntValue()), expected) << "row " << i;
    }
    // The low four bits of x, here 3.
    EXPECT_EQ(Out(m, "q")->GetIntValue(), int64_t(xValue & 0xF));
}

TEST_F(Built, DesignInputNamedLikeANodeIsRefused)
{
    SimDB db;
    cell(db, "clash", Sim::kCodeLatch, {});
    db.NewDesignInput("clash")->width = 1;
    Sim::Manager m("clash");
    // This violation shows up in the message queue and not in the result, so the build returns
    // false even though a fatal error is queued.
    EXPECT_FALSE(Sim::Builder().Build(db, m));
    EXPECT_EQ(TakeMessages(MessageSeverity::FatalError),
              std::vector<std::string>{"Node name 'clash' was not unique. This is an unrecoverable design violation."});
    // The cell built first keeps the name, and the design input is the one left out.
    EXPECT_NE(dynamic_cast<Sim::Node_Latch*>(m.FindNode("clash")), nullptr);
    // The manager must still be able to run after the refusal.
    EXPECT_NO_THROW(m.Run(2));
}

}  // namespace
