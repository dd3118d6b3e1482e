// Boundary units as a host uses them: components looked up by port name,
// buffers bound with SetValuePtr (a Vector or raw words, valid and channel
// for port units), values taken modulo the port width on the way in and
// sign-extended on the way out, and the nets of unbound input units set
// like undriven nets.
#include <gtest/gtest.h>

#include "netlist_support.h"
#include "unitcore/boundary.h"
#include "unitcore/messages.h"
#include "unitcore/signalops.h"

namespace {

// An input port unit feeding an output port unit through q = d + 1, the
// valid and channel passed straight on; and a general-purpose pair.
struct PortPair {
    CModelOptions options{true};
    CModel model{&options, "ports"};
    CPortIn* in;
    CPortOut* out;
    CGPIn* gpIn;
    CGPOut* gpOut;

    PortPair() {
        in = new CPortIn(&model, "in", {"v", 3}, {"c", 4}, {{"d", 5}, {"e", 5}}, "top/in");
        out = new CPortOut(&model, "out", {"ov", 0}, {"oc", 1}, {{"q", 2}, {"r", 2}}, "top/out");
        gpIn = new CGPIn(&model, "gpIn", {{"w", 6}});
        gpOut = new CGPOut(&model, "gpOut", {{"z", 7}});
        const Type* types[] = {Boolean(), Unsigned(8), Signed(6), Signed(6)};
        std::vector<Signal*> s;
        for (int k = 0; k < 4; ++k) {
            auto* net = new CNet(&model);
            in->getOutPort(k).connect(net);
            s.push_back(new Signal(types[k], net, "s" + std::to_string(k), "t"));
        }
        Signal* plusOne = add(s[2], one(&model, "t"));
        const Signal* outputs[] = {s[0], s[1], plusOne, s[3]};
        for (int k = 0; k < 4; ++k) {
            out->getInPort(k).connect(outputs[k]->net());
            out->getInPort(k).setType(outputs[k]->type());
        }
        auto* wide = new CNet(&model);
        gpIn->getOutPort(0).connect(wide);
        Signal* w = new Signal(Unsigned(40), wide, "w", "t");
        gpOut->getInPort(0).connect(inv(w)->net());
        gpOut->getInPort(0).setType(Unsigned(40));
        model.Reset();
    }
};

}  // namespace

TEST(Boundary, PortNamesNameTheirComponentsAndUnitsTheirKind) {
    PortPair p;
    const struct {
        const CInOutBase* unit;
        const char* port;
        int component;
    } rows[] = {{p.in, "v", 3},   {p.in, "c", 4},    {p.in, "e", 5},  {p.out, "ov", 0}, {p.out, "r", 2},
                {p.gpIn, "w", 6}, {p.gpOut, "z", 7}, {p.in, "q", -1}, {p.gpOut, "", -1}};
    for (const auto& r : rows)
        EXPECT_EQ(r.component, r.unit->lookupComponent(r.port)) << r.unit->GetName() << " " << r.port;
    EXPECT_EQ("d", p.in->getOutPort(CPortIn::O_DATA0).getName());
    EXPECT_EQ("oc", p.out->getInPort(CPortOut::I_CHAN).getName());
    EXPECT_EQ(FU_PORTIN, p.in->m_fuType);
    EXPECT_EQ(FU_PORTOUT, p.out->m_fuType);
    EXPECT_EQ(FU_GPIN, p.gpIn->m_fuType);
    EXPECT_EQ(FU_GPOUT, p.gpOut->m_fuType);
    EXPECT_TRUE(p.in->isInput());
    EXPECT_FALSE(p.gpOut->isInput());
    EXPECT_EQ("top/in", p.in->getUniquePath());
    EXPECT_EQ("", p.gpIn->getUniquePath());
}

TEST(Boundary, BoundBuffersCarryValuesThroughEachCycle) {
    PortPair p;
    Vector<std::int64_t, int> data;
    data.resize(2);
    bool valid = false, validOut = false;
    int channel = 0, channelOut = -1;
    std::int64_t results[2] = {0, 0};
    p.in->SetValuePtr(data, &valid, &channel);
    p.out->SetValuePtr(results, &validOut, &channelOut);
    std::int64_t gpValue = 0, gpResult = 0;
    p.gpIn->SetValuePtr(&gpValue);
    p.gpOut->SetValuePtr(&gpResult);
    const struct {
        bool valid;
        int channel;
        std::int64_t d, e, g;
        std::int64_t q, r, z;  // d + 1 in 7 signed bits, e in 6, ~g in 40
    } rows[] = {
        {true, 3, 5, -2, 0, 6, -2, (1LL << 40) - 1},
        {false, 255, -32, 31, 1, -31, 31, (1LL << 40) - 2},
        {true, 300, 31, 64 + 5, -1, 32, 5, 0},  // channel 300 in 8 bits; e taken modulo 2^6
        {true, 1, 100, -100, 1LL << 41, 100 % 64 - 64 + 1, -100 + 128, (1LL << 40) - 1},
    };
    for (const auto& r : rows) {
        valid = r.valid;
        channel = r.channel;
        data[0] = r.d;
        data[1] = r.e;
        gpValue = r.g;
        p.model.Execute();
        EXPECT_EQ(r.valid, validOut);
        EXPECT_EQ(r.channel % 256, channelOut);
        EXPECT_EQ(r.q, results[0]) << r.d;
        EXPECT_EQ(r.r, results[1]) << r.e;
        EXPECT_EQ(r.z, gpResult) << r.g;
    }
    // A resized Vector is read where it lies now.
    data.resize(100);
    data[0] = 9;
    p.model.Execute();
    EXPECT_EQ(10, results[0]);
}

TEST(Boundary, UnboundInputsAreSetLikeUndrivenNetsAndWideBuffersAreRefused) {
    PortPair p;
    uctest::Mpz v;
    mpz_set_ui(v.value, 20);
    p.model.setNetValue(p.in->getOutPort(CPortIn::O_DATA0).getNet(), v.value);
    p.model.Execute();
    p.model.getNetValue(p.out->getInPort(CPortOut::I_DATA0).getNet(), v.value);
    EXPECT_EQ(21u, mpz_get_ui(v.value));

    CModelOptions options(true);
    CModel model(&options, "wide");
    auto* in = new CGPIn(&model, "in", {{"x", 0}});
    auto* net = new CNet(&model);
    in->getOutPort(0).connect(net);
    new Signal(Unsigned(65), net, "x", "t");
    std::int64_t buffer = 0;
    EXPECT_THROW(in->SetValuePtr(&buffer), unitcore::AssertionFailure);
    bool valid = false;
    auto* port = new CPortIn(&model, "port", {"v", 0}, {"c", 1}, {});
    EXPECT_THROW(port->SetValuePtr(&buffer, &valid, nullptr), unitcore::AssertionFailure);
}
