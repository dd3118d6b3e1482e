// The execution model a netlist compiles to, driven as the engine's hosts
// drive it (write an input group, run its steps, run an output group, read
// it) on pages of their own, against Execute on the same model: the same
// outputs on the same vectors, for several instances at once, with state
// kept apart per page and reset by a new run; the groups the hosts look up;
// the test-bench records; and when the model offers its execution model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <simulation/execution_model.h>

#include "netlist_support.h"
#include "unitcore/boundary.h"
#include "unitcore/cells.h"
#include "unitcore/entity.h"
#include "unitcore/messages.h"
#include "unitcore/signalops.h"

namespace {

using uctest::Mpz;
using uctest::TempDir;

// A port unit with valid, channel and a signed 12-bit d, and a 70-bit g on
// a general-purpose unit (which only the execution model's groups carry);
// an accumulator of d while valid, and g twice delayed, xor-ed with a
// constant, shown by its low 64 bits and its leading zeros. Pipelined at
// 500 MHz.
struct Accumulator {
    CModelOptions options{true};
    CModel model{&options, "acc"};
    CPortIn* in;
    CGPIn* wide;
    CPortOut* out;
    CGPOut* wideOut;
    Signal* sum;
    Signal* zeros;

    Accumulator() {
        options.clockMHz = 500;
        in = new CPortIn(&model, "in", {"v", 0}, {"c", 1}, {{"d", 2}}, "top/in");
        wide = new CGPIn(&model, "g", {{"g", 3}});
        const Type* types[] = {Boolean(), Unsigned(8), Signed(12)};
        std::vector<Signal*> s;
        for (int k = 0; k < 3; ++k) {
            auto* net = new CNet(&model);
            in->getOutPort(k).connect(net);
            s.push_back(new Signal(types[k], net, "s" + std::to_string(k), "t"));
        }
        auto* gNet = new CNet(&model);
        wide->getOutPort(0).connect(gNet);
        Signal* g = new Signal(Unsigned(70), gNet, "g", "t");

        // acc' = valid ? acc + d : acc, in 20 signed bits.
        const FixedPoint* accFormat = FixedPoint::get(20, 0, true);
        auto* accNet = new CNet(&model);
        Signal* acc = new Signal(accFormat, accNet, "acc", "t");
        sum = rangeS(add(acc, s[2]), accFormat);
        Signal* next = mux(s[0], acc, sum);
        unitcore::CellParams reset;
        mpz_set_ui(reset.entries.emplace_back(), 0);
        auto* reg = new CCell(&model, "accReg", unitcore::CellKind::Register, std::move(reset), {next->net()},
                              accFormat, nullptr);
        (new CBitSelect(&model, "close", 19, 0))->Connect(accNet, reg->getOutput());

        Signal* delayed = g;
        for (int k = 0; k < 2; ++k) {
            unitcore::CellParams zero;
            mpz_set_ui(zero.entries.emplace_back(), 0);
            delayed = new Signal(Unsigned(70),
                                 (new CCell(&model, "gReg" + std::to_string(k), unitcore::CellKind::Register,
                                            std::move(zero), {delayed->net()}, Unsigned(70), nullptr))
                                     ->getOutput(),
                                 "gd", "t");
        }
        Mpz pattern;
        mpz_set_str(pattern.value, "f0f0f0f0f0f0f0f0f", 16);
        simulation::MPZ raw;
        mpz_set(raw.value, pattern.value);
        Signal* mixed = Xor(delayed, constant(&model, Unsigned(70), raw));
        zeros = lzc(mixed);

        out = new CPortOut(&model, "out", {"ov", 0}, {"oc", 1}, {{"q", 2}}, "top/out");
        const Signal* outputs[] = {s[0], s[1], sum};
        for (int k = 0; k < 3; ++k) {
            out->getInPort(k).connect(outputs[k]->net());
            out->getInPort(k).setType(outputs[k]->type());
        }
        wideOut = new CGPOut(&model, "z", {{"z", 4}, {"n", 5}});
        Signal* low = range(mixed, 63, 0);
        wideOut->getInPort(0).connect(low->net());
        wideOut->getInPort(0).setType(low->type());
        wideOut->getInPort(1).connect(zeros->net());
        wideOut->getInPort(1).setType(zeros->type());
        model.Make();
    }
};

// One cycle's inputs and what the outputs show.
struct Vector {
    int valid, channel;
    long d;
    Mpz g;
};
struct Shown {
    long valid, channel, q;
    std::uint64_t z;
    long n;
    bool operator==(const Shown& o) const {
        return valid == o.valid && channel == o.channel && q == o.q && z == o.z && n == o.n;
    }
};

std::vector<Vector> stream(unsigned seed, int cycles) {
    std::mt19937_64 random(seed);
    std::vector<Vector> v(static_cast<size_t>(cycles));
    for (Vector& x : v) {
        x.valid = static_cast<int>(random() % 2);
        x.channel = static_cast<int>(random() % 300);
        x.d = static_cast<long>(random() % 4096) - 2048;
        mpz_set_ui(x.g.value, random());
        mpz_mul_2exp(x.g.value, x.g.value, random() % 7);
    }
    return v;
}

// Execute through bound buffers; the 70-bit input set on its net.
struct Buffers {
    std::int64_t data = 0, q = 0, zn[2] = {0, 0};
    bool valid = false, validOut = false;
    int channel = 0, channelOut = 0;

    explicit Buffers(Accumulator& a) {
        a.in->SetValuePtr(&data, &valid, &channel);
        a.out->SetValuePtr(&q, &validOut, &channelOut);
        a.wideOut->SetValuePtr(zn);
    }
    Shown cycle(Accumulator& a, const Vector& x) {
        valid = x.valid != 0;
        channel = x.channel;
        data = x.d;
        a.model.setNetValue(a.wide->getOutPort(0).getNet(), x.g.value);
        a.model.Execute();
        return {validOut, channelOut, q, static_cast<std::uint64_t>(zn[0]), zn[1]};
    }
};

std::vector<Shown> executeRun(Accumulator& a, const std::vector<Vector>& vectors) {
    Buffers b(a);
    a.model.Reset();
    std::vector<Shown> shown;
    for (const Vector& x : vectors) shown.push_back(b.cycle(a, x));
    return shown;
}

// One cycle of an instance, as a host runs it: inputs written and run,
// then the outputs run and read.
Shown hostCycle(simulation::ExecutionModel& e, const std::string& instance, int label, const Vector& x) {
    e.initStorage(instance, label);
    simulation::InOutLocations* in = e.getInOut("top/in");
    simulation::InOutLocations* g = e.getInOut("g");
    Mpz v;
    mpz_set_si(v.value, x.valid);
    e.write(in, 0, v.value);
    mpz_set_si(v.value, x.channel);
    e.write(in, 1, v.value);
    mpz_set_si(v.value, x.d);  // sign-extended, as buffers hold it
    e.write(in, 2, v.value);
    e.executeSteps(in);
    e.write(g, 0, x.g.value);
    e.executeSteps(g);
    simulation::InOutLocations* out = e.getInOut("top/out");
    simulation::InOutLocations* z = e.getInOut("z");
    e.executeSteps(out);
    e.executeSteps(z);
    Shown s;
    Mpz w;
    e.read(out, 0, w.value);
    s.valid = mpz_get_si(w.value);
    e.read(out, 1, w.value);
    s.channel = mpz_get_si(w.value);
    e.read(out, 2, w.value);
    // The pattern of a signed port, read as the buffer shows it.
    if (mpz_tstbit(w.value, 19)) {
        Mpz span;
        mpz_setbit(span.value, 20);
        mpz_sub(w.value, w.value, span.value);
    }
    s.q = mpz_get_si(w.value);
    e.read(z, 0, w.value);
    s.z = mpz_get_ui(w.value);
    e.read(z, 1, w.value);
    s.n = mpz_get_si(w.value);
    return s;
}

TEST(Execution, HostsOnPagesOfTheirOwnAndExecuteAgree) {
    Accumulator a;
    ASSERT_GT(a.model.inputToOutputLatency(true), 0);
    const int cycles = 60;
    const std::vector<Vector> first = stream(1, cycles), second = stream(2, cycles);
    const std::vector<Shown> expectedSecond = executeRun(a, second);

    simulation::ExecutionModel* e = a.model.getExecutionModel();
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(e->isCycleAccurate());
    const int label = simulation::ExecutionModel::getUniqueSimLabel();
    // Execute runs the first stream while two instances of the host run the
    // first and the second, cycle by cycle in turn.
    Buffers b(a);
    a.model.Reset();
    for (int k = 0; k < cycles; ++k) {
        const Vector& x = first[static_cast<size_t>(k)];
        const Shown one = hostCycle(*e, "one", label, x);
        const Shown two = hostCycle(*e, "two", label, second[static_cast<size_t>(k)]);
        const Shown own = b.cycle(a, x);
        ASSERT_TRUE(one == own) << "cycle " << k << ": " << one.q << " " << one.z << " / " << own.q << " " << own.z;
        ASSERT_TRUE(two == expectedSecond[static_cast<size_t>(k)]) << "cycle " << k;
    }
    // A new run resets an instance's page: the first stream again gives
    // the same outputs.
    const int again = simulation::ExecutionModel::getUniqueSimLabel();
    const std::vector<Shown> expectedFirst = executeRun(a, first);
    for (int k = 0; k < cycles; ++k)
        ASSERT_TRUE(hostCycle(*e, "two", again, first[static_cast<size_t>(k)]) == expectedFirst[static_cast<size_t>(k)])
            << "cycle " << k;
}

TEST(Execution, GroupsAreNamedByTheBoundaryUnitsAndRecordedPerCycle) {
    TempDir dir;
    Accumulator a;
    simulation::ExecutionModel* e = a.model.getExecutionModel();
    ASSERT_NE(nullptr, e);
    const struct {
        const char* name;
        size_t locations;
        bool trigger;
    } rows[] = {{"top/in", 3, true}, {"g", 1, true}, {"top/out", 3, false}, {"z", 2, false}};
    for (const auto& r : rows) {
        simulation::InOutLocations* group = e->getInOut(r.name);
        ASSERT_NE(nullptr, group) << r.name;
        EXPECT_EQ(r.locations, group->locations.size()) << r.name;
        EXPECT_EQ(r.trigger, group->isTrigger) << r.name;
    }
    EXPECT_EQ(nullptr, e->getInOut("in"));  // a unit with a unique path is named by it

    // Records: words of 32 bits, least significant first, as written.
    a.model.setDestRootDirectory(dir.path());
    a.model.WriteAutomaticKintarTestBench();
    std::int64_t data = 0, q = 0;
    bool valid = true, validOut = false;
    int channel = 7, channelOut = 0;
    a.in->SetValuePtr(&data, &valid, &channel);
    a.out->SetValuePtr(&q, &validOut, &channelOut);
    a.model.Reset();
    data = -3;
    Mpz g;
    mpz_set_str(g.value, "300000000000000005", 16);  // bits 0, 2 and 69, 68
    a.model.setNetValue(a.wide->getOutPort(0).getNet(), g.value);
    a.model.Execute();
    a.model.StepTestbench();
    a.model.CloseTestbenchHandles();
    EXPECT_EQ("1 7 -3 \n", testsupport::readFile(a.model.getModelDirectory() + "/top_in.stm"));
    EXPECT_EQ("5 0 48 \n", testsupport::readFile(a.model.getModelDirectory() + "/g.stm"));
    const std::string z = testsupport::readFile(a.model.getModelDirectory() + "/z.stm");
    EXPECT_EQ(1, std::count(z.begin(), z.end(), '\n'));
    EXPECT_NE(std::string::npos,
              testsupport::readFile(a.model.getModelDirectory() + "/acc_tb.vhd").find("top_out.stm"));
}

TEST(Execution, OnlyBitAccurateModelsOfferTheirCurrentExecutionModel) {
    Accumulator a;
    EXPECT_NE(nullptr, a.model.getExecutionModel());
    a.model.setBitAccurate(false);
    EXPECT_EQ(nullptr, a.model.getExecutionModel());
    a.model.setBitAccurate(true);
    new Signal(Unsigned(3), new CNet(&a.model), "more", "t");
    EXPECT_EQ(nullptr, a.model.getExecutionModel());  // the netlist changed
    a.model.Reset();
    EXPECT_NE(nullptr, a.model.getExecutionModel());

    CModelOptions options(true);
    CSynth subsystem(&options, "subsystem");
    subsystem.Reset();
    EXPECT_FALSE(subsystem.isBitAccurate());
    EXPECT_EQ(nullptr, subsystem.getExecutionModel());
}

TEST(Execution, TranscriptionNamesTheLayersCellSteps) {
    uctest::NetlistFixture fx;
    Signal* x = fx.input(Unsigned(9), "x");
    Signal* y = fx.input(Unsigned(9), "y");
    lzc(x);
    compareLT(x, y);
    add(x, y);
    table(range(x, 1, 0), std::vector<SINT>{3, 1, 2}, Unsigned(2));  // an engine step
    warnOnce(compareEQ(x, y), "SAME", "top");                        // read by nothing, and kept
    fx.model.Reset();
    TempDir dir;
    const std::string path = dir.file("model.txt");
    std::FILE* file = std::fopen(path.c_str(), "w");
    ExecModelFileWriter writer(file);
    fx.model.getExecutionModel()->transcribe(writer);
    std::fclose(file);
    const std::string text = testsupport::readFile(path);
    for (const char* step : {"[Cell:Lzc]", "[Cell:Compare]", "[Cell:Add]", "[LookUpTable]", "[Cell:Watch]"})
        EXPECT_NE(std::string::npos, text.find(step)) << step << "\n" << text;
}

}  // namespace
