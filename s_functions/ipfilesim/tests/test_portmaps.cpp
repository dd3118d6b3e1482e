// The port maps of the design-file block on models built in the test from
// boundary units alone: each output unit port reads the net of an input unit
// port, so a step shows the inputs at the outputs. Both ways of running a
// model are checked: through its execution model's groups, and through its
// own Execute on the bound buffers.
#include "ipfilesim/portmaps.h"

#include <simulation/execution_model.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>
#include <unitcore/types.h>

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A model of boundary units; `connect` joins an input unit port to an
// output unit port through a new net of the type.
struct BoundaryModel {
    explicit BoundaryModel(bool bitAccurate = true) { model.setBitAccurate(bitAccurate); }

    void connect(CFuncUnit& from, int out, CFuncUnit& to, int in, const Type* type) {
        auto* net = new CNet(&model);  // the model owns its nets
        net->claimWidth(type->width());
        from.getOutPort(out).connect(net);
        from.getOutPort(out).setType(type);
        to.getInPort(in).connect(net);
        to.getInPort(in).setType(type);
    }
    // Elaborated, not pipelined (a step shows its own inputs); with an
    // execution model, on a page of the test's own.
    void make() {
        model.Reset();
        if (simulation::ExecutionModel* engine = model.getExecutionModel())
            engine->initStorage("test", simulation::ExecutionModel::getUniqueSimLabel());
    }

    CModelOptions options{false};
    CModel model{&options, "boundary"};
};

void setInput(KintarFromFileContainer& maps, int element, long value) {
    mpz_set_si(maps.inputValues()[element].value, value);
}

long outputOf(const KintarFromFileContainer& maps, int element) {
    return mpz_get_si(maps.outputValues()[element].value);
}

// One step as the block runs it.
void step(KintarFromFileContainer& maps) {
    maps.UpdateInputData();
    if (!maps.engine()) maps.model().Execute();
    maps.UpdateOutputData();
}

long engineValue(simulation::ExecutionModel& engine, const std::string& group, int location) {
    mpz_class v;
    engine.read(engine.getInOut(group), static_cast<std::uint32_t>(location), v.get_mpz_t());
    return v.get_si();
}

// A port input unit of valid, channel and four data ports on one component,
// read by a port output unit alike.
struct PortUnits : BoundaryModel {
    explicit PortUnits(bool bitAccurate) : BoundaryModel(bitAccurate) {
        const std::vector<BoundaryPort> data = {{"d0", 2}, {"d1", 2}, {"d2", 2}, {"d3", 2}};
        in = new CPortIn(&model, "in", {"valid", 0}, {"channel", 1}, data, "top/in");
        out = new CPortOut(&model, "out", {"valid", 0}, {"channel", 1}, {{"q0", 2}, {"q1", 2}, {"q2", 2}, {"q3", 2}},
                           "top/out");
        connect(*in, 0, *out, 0, Boolean());
        connect(*in, 1, *out, 1, Unsigned(8));
        for (int k = 2; k < 6; ++k) connect(*in, k, *out, k, Unsigned(12));
        make();
    }
    CPortIn* in;
    CPortOut* out;
};

TEST(PortMaps, PortUnitComponentsNumberTheBlockPorts) {
    for (const bool bitAccurate : {true, false}) {
        SCOPED_TRACE(bitAccurate ? "execution model" : "Execute");
        PortUnits units(bitAccurate);
        KintarFromFileContainer maps(units.model);
        EXPECT_EQ(bitAccurate, maps.engine() != nullptr);
        ASSERT_EQ(3, maps.inputPortCount());
        EXPECT_EQ(6, maps.inputElementTotal());
        const int counts[] = {1, 1, 4}, offsets[] = {0, 1, 2}, widths[] = {1, 8, 12};
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(counts[p], maps.inputCount(p)) << "port " << p;
            EXPECT_EQ(offsets[p], maps.inputOffset(p)) << "port " << p;
            EXPECT_EQ(widths[p], maps.inputFormat(p).bitWidth) << "port " << p;
            EXPECT_EQ(counts[p], maps.outputCount(p)) << "port " << p;
        }
        ASSERT_EQ(1u, maps.inputMaps().size());
        const FuMap& map = maps.inputMaps()[0];
        EXPECT_TRUE(map.isPortKind);
        EXPECT_EQ(0, map.validElement);
        EXPECT_EQ(1, map.channelElement);
        EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), map.dataElements);
        EXPECT_EQ(4, map.values.size());

        const long values[] = {2, 300, 7, 4095, 0, 1234};
        for (int e = 0; e < 6; ++e) setInput(maps, e, values[e]);
        step(maps);
        if (bitAccurate) {
            // The data go to the group's locations from 2 on, in element order.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(values[2 + k], engineValue(*maps.engine(), "top/in", 2 + k));
        } else {
            EXPECT_TRUE(map.valid);  // a valid input of 2
            EXPECT_EQ(300, map.channel);
        }
        EXPECT_EQ(1, outputOf(maps, 0));
        EXPECT_EQ(300 % 256, outputOf(maps, 1));  // an 8-bit channel
        for (int e = 2; e < 6; ++e) EXPECT_EQ(values[e], outputOf(maps, e)) << "element " << e;
    }
}

TEST(PortMaps, BlockPortsFollowAscendingComponentsNotUnitOrder) {
    for (const bool bitAccurate : {true, false}) {
        SCOPED_TRACE(bitAccurate ? "execution model" : "Execute");
        BoundaryModel m(bitAccurate);
        const int components[] = {5, 9, 7};
        std::vector<CGPIn*> ins;
        for (int u = 0; u < 3; ++u)
            ins.push_back(
                new CGPIn(&m.model, "in" + std::to_string(u), {{"x", components[u]}}, "top/in" + std::to_string(u)));
        auto* out = new CGPOut(&m.model, "out", {{"a", 5}, {"b", 9}, {"c", 7}}, "top/out");
        for (int u = 0; u < 3; ++u) m.connect(*ins[static_cast<size_t>(u)], 0, *out, u, Signed(10));
        m.make();
        KintarFromFileContainer maps(m.model);
        ASSERT_EQ(3, maps.inputPortCount());
        // Unit u's component is port 0, 2, 1.
        const int portOfUnit[] = {0, 2, 1};
        for (int u = 0; u < 3; ++u)
            EXPECT_EQ(std::vector<int>{portOfUnit[u]}, maps.inputMaps()[static_cast<size_t>(u)].dataElements);
        const long values[] = {-3, 17, -512};  // by port
        for (int p = 0; p < 3; ++p) setInput(maps, maps.inputOffset(p), values[p]);
        step(maps);
        for (int u = 0; u < 3; ++u) {
            const long expected = values[portOfUnit[u]];
            if (bitAccurate) {  // each unit's data at location 0 of its group
                EXPECT_EQ(expected, engineValue(*maps.engine(), "top/in" + std::to_string(u), 0));
            }
            const long shown = outputOf(maps, maps.outputOffset(portOfUnit[u]));
            EXPECT_EQ(expected, shown >= 512 ? shown - 1024 : shown) << "unit " << u;
        }
    }
}

// Two input units share a component: the port has the elements of both, in
// unit order, and each unit's buffer holds its own.
TEST(PortMaps, AComponentSpanningUnitsKeepsEachUnitsElements) {
    for (const bool bitAccurate : {true, false}) {
        SCOPED_TRACE(bitAccurate ? "execution model" : "Execute");
        BoundaryModel m(bitAccurate);
        auto* a = new CGPIn(&m.model, "a", {{"a0", 3}, {"a1", 3}});
        auto* b = new CGPIn(&m.model, "b", {{"b0", 3}, {"b1", 3}});
        auto* out = new CGPOut(&m.model, "out", {{"q0", 3}, {"q1", 3}, {"q2", 3}, {"q3", 3}});
        m.connect(*a, 0, *out, 0, Signed(8));
        m.connect(*a, 1, *out, 1, Signed(8));
        m.connect(*b, 0, *out, 2, Unsigned(12));
        m.connect(*b, 1, *out, 3, Unsigned(12));
        m.make();
        KintarFromFileContainer maps(m.model);
        ASSERT_EQ(1, maps.inputPortCount());
        EXPECT_EQ(4, maps.inputCount(0));
        EXPECT_EQ((std::vector<int>{0, 1}), maps.inputMaps()[0].dataElements);
        EXPECT_EQ((std::vector<int>{2, 3}), maps.inputMaps()[1].dataElements);
        EXPECT_EQ(2, maps.inputMaps()[1].values.size());
        // The last unit port of the port gives its format.
        EXPECT_EQ(12, maps.inputFormat(0).bitWidth);
        EXPECT_FALSE(maps.inputFormat(0).isSigned);
        const long values[] = {11, -22, 3333, 4000};
        for (int e = 0; e < 4; ++e) setInput(maps, e, values[e]);
        step(maps);
        for (int e = 0; e < 4; ++e) {
            const long shown = outputOf(maps, e);
            EXPECT_EQ(values[e], e < 2 && shown >= 128 ? shown - 256 : shown) << "element " << e;
        }
    }
}

// Unit ports whose names have no component belong to no block port.
TEST(PortMaps, UnitPortsWithoutAComponentHaveNoBlockPort) {
    for (const bool bitAccurate : {true, false}) {
        SCOPED_TRACE(bitAccurate ? "execution model" : "Execute");
        BoundaryModel m(bitAccurate);
        auto* in = new CGPIn(&m.model, "in", {{"a", 0}, {"b", -1}}, "top/in");
        auto* out = new CGPOut(&m.model, "out", {{"qb", -1}, {"qa", 0}}, "top/out");
        m.connect(*in, 0, *out, 1, Unsigned(6));
        m.connect(*in, 1, *out, 0, Unsigned(6));
        m.make();
        KintarFromFileContainer maps(m.model);
        ASSERT_EQ(1, maps.inputPortCount());
        ASSERT_EQ(1, maps.outputPortCount());
        EXPECT_EQ(1, maps.inputElementTotal());
        EXPECT_EQ((std::vector<int>{0, -1}), maps.inputMaps()[0].dataElements);
        EXPECT_EQ((std::vector<int>{-1, 0}), maps.outputMaps()[0].dataElements);
        setInput(maps, 0, 45);
        step(maps);
        EXPECT_EQ(45, outputOf(maps, 0));
        if (bitAccurate) {
            EXPECT_EQ(0, engineValue(*maps.engine(), "top/in", 1));  // the port without one reads 0
        }
    }
}

// A port output unit of valid and channel alone has an empty buffer, and
// its valid and channel still come out; the container's buffers leave the
// units with it.
TEST(PortMaps, AnOutputUnitWithoutDataAndTheUnbindingAtTheEnd) {
    BoundaryModel m(false);
    auto* in = new CPortIn(&m.model, "in", {"valid", 0}, {"channel", 1}, {});
    auto* out = new CPortOut(&m.model, "out", {"valid", 0}, {"channel", 1}, {});
    m.connect(*in, 0, *out, 0, Boolean());
    m.connect(*in, 1, *out, 1, Unsigned(8));
    m.make();
    {
        KintarFromFileContainer maps(m.model);
        EXPECT_EQ(0, maps.outputMaps()[0].values.size());
        EXPECT_TRUE(out->isBound());
        setInput(maps, 0, 1);
        setInput(maps, 1, 7);
        step(maps);
        EXPECT_EQ(1, outputOf(maps, 0));
        EXPECT_EQ(7, outputOf(maps, 1));
        EXPECT_TRUE(in->isBound());
    }
    EXPECT_FALSE(in->isBound());
    EXPECT_FALSE(out->isBound());
}

}  // namespace
