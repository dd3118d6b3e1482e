// The manager's scheduler: run counts, priority-ordered settles, unstable
// loops and the feedthrough analysis.
#include "cyclar/nodes_register.h"
#include "cyclar/sim_manager.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace cyclartest;
using Sim::Manager;
using Sim::Node_Adapter;
using Sim::Node_Downshifter;
using Sim::Node_Perimeter_In;
using Sim::Node_Perimeter_Out;

// Passes its 8-bit input through, plus the optional input "add", and counts
// its evaluations.
class Counting : public Sim::Node_Concurrent {
public:
    void CreatePorts(const Sim::ParamSource&) override
    {
        in_ = AddPort(NewInputPort("in", 8, Sim::kUnconnectedZero));
        add_ = AddPort(NewInputPort("add", 8, Sim::kUnconnectedZero));
        out_ = AddPort(NewOutputPort("out", 8));
    }
    bool Evaluate() override
    {
        ++evaluations;
        return out_->SetIntValue(in_->GetIntValue() + add_->GetIntValue());
    }
    int evaluations = 0;
    Sim::Port_Base* in_ = nullptr;
    Sim::Port_Base* add_ = nullptr;
    Sim::Port_Base* out_ = nullptr;
};

void link(Sim::Node_Base* from, const char* out, Sim::Node_Base* to, const char* in)
{
    to->FindPort(in)->SetSource(from->FindPort(out));
}

TEST(Scheduler, RunCountsAndFirstSettle)
{
    Manager m("t");
    auto* a = m.NewNode<Counting>("a");
    auto* b = m.NewNode<Counting>("b");
    link(a, "out", b, "in");
    m.Run(0);
    EXPECT_EQ(a->evaluations, 1);
    EXPECT_EQ(b->evaluations, 1);
    EXPECT_EQ(m.CompletedCycles(), 0);
    m.Run(3);
    EXPECT_EQ(m.CompletedCycles(), 3);
    EXPECT_EQ(a->evaluations, 1);  // nothing changed: nothing evaluated
    m.Run(-1);
    EXPECT_EQ(m.CompletedCycles(), 3);

    // A new node discards the scheduler: counting restarts and every node is
    // evaluated again.
    m.NewNode<Counting>("c");
    EXPECT_FALSE(m.HasScheduler());
    m.Run(1);
    EXPECT_EQ(m.CompletedCycles(), 1);
    EXPECT_EQ(a->evaluations, 2);
}

TEST(Scheduler, SourcesSettleBeforeTheirReaders)
{
    // Registered readers first: priority ordering must still evaluate each
    // node once per change, in dependency order.
    Manager m("t");
    std::vector<Counting*> chain;
    for (int i = 0; i < 6; ++i)
        chain.push_back(m.NewNode<Counting>("n" + std::to_string(i)));
    auto* in = m.NewNode<Node_Perimeter_In>("in", Width(8));
    for (int i = 5; i > 0; --i)
        link(chain[i], "out", chain[i - 1], "in");
    link(in, "(perimeter io)", chain[5], "in");
    m.Run(0);
    for (Counting* n : chain)
        n->evaluations = 0;
    in->SetIntValue(7);
    m.Run(1);
    for (Counting* n : chain)
        EXPECT_EQ(n->evaluations, 1) << n->GetName();
    EXPECT_EQ(chain[0]->out_->GetIntValue(), 7u);
}

TEST(Scheduler, RegisteredRingEvaluatesEachNodeOncePerCycle)
{
    // r[i] <= r[i-1] + x around a ring: every register changes at every edge
    // and every adder is queued by both its register and x, yet a cycle's
    // work is one evaluation per adder, whatever the registration order
    // (adders last-first, then the registers, then x).
    constexpr int kStages = 300;
    Manager m("t");
    std::vector<Counting*> add(kStages);
    std::vector<Sim::Node_DFFE*> reg(kStages);
    for (int i = kStages - 1; i >= 0; --i)
        add[i] = m.NewNode<Counting>("add" + std::to_string(i));
    for (int i = 0; i < kStages; ++i)
        reg[i] = m.NewNode<Sim::Node_DFFE>("r" + std::to_string(i), Params({{"array_width", QZC::ParamValue(8)}}));
    auto* x = m.NewNode<Node_Perimeter_In>("x", Width(8));
    for (int i = 0; i < kStages; ++i) {
        link(reg[(i + kStages - 1) % kStages], "dataout", add[i], "in");
        link(x, "(perimeter io)", add[i], "add");
        link(add[i], "out", reg[i], "datain");
    }
    // All registers start at 0 and the first edge loads nothing, so after
    // cycle t each holds the sum of x over cycles 1 to t - 1.
    unsigned sum = 0;
    for (int t = 1; t <= 600; ++t) {
        unsigned xt = (t * 37 + 11) & 0xFFu;
        x->SetIntValue(xt);
        for (Counting* n : add)
            n->evaluations = 0;
        m.Run(1);
        for (int i = 0; i < kStages; ++i) {
            ASSERT_EQ(add[i]->evaluations, 1) << "cycle " << t << " add" << i;
            ASSERT_EQ(reg[i]->FindPort("dataout")->GetIntValue(), sum) << "cycle " << t << " r" << i;
        }
        sum = (sum + xt) & 0xFFu;
    }
}

TEST(Scheduler, UnstableLoopIsReportedOnceAndDropsNothingForGood)
{
    Manager m("t");
    // An inverter feeding itself never settles.
    auto* osc = m.NewNode<Node_Adapter>("osc");
    osc->SetSize(1, 1);
    osc->AddSlice(0, 0, 1, osc->FindPort("out"), true);
    // A chain registered after it, so it waits in the queue behind the loop.
    auto* in = m.NewNode<Node_Perimeter_In>("in", Width(8));
    auto* ds = m.NewNode<Node_Downshifter>("ds", Width(8));
    auto* out = m.NewNode<Node_Perimeter_Out>("out", Width(8));
    link(in, "(perimeter io)", ds, "from");
    link(ds, "to", out, "(perimeter io)");
    for (int i = 0; i < 5; ++i)
        m.NewNode<Counting>("pad" + std::to_string(i));
    ASSERT_EQ(m.Nodes().size(), 10u);  // settle limit 10 * 10 + 100

    messageQueue().clear();
    in->SetIntValue(5);
    m.Run(0);
    EXPECT_EQ(TakeMessages(MessageSeverity::Warning),
              std::vector<std::string>{"Design may contain an unstable concurrent logic loop; nodes did not converge "
                                       "to stable values within reasonable time."});
    m.Run(0);
    EXPECT_TRUE(messageQueue().empty());

    // The chain's nodes were dropped from that settle only.
    in->SetIntValue(9);
    m.Run(1);
    EXPECT_EQ(out->GetIntValue(), 9);
    in->SetIntValue(11);
    m.Run(1);
    EXPECT_EQ(out->GetIntValue(), 11);
}

TEST(Scheduler, UnstableLoopMessagesNameTheDroppedNodes)
{
    Manager m("t");
    auto* osc = m.NewNode<Node_Adapter>("osc");
    osc->SetSize(1, 1);
    osc->AddSlice(0, 0, 1, osc->FindPort("out"), true);
    auto* late = m.NewNode<Counting>("late");
    messageQueue().clear();
    m.Run(0);
    std::vector<std::string> info = TakeMessages(MessageSeverity::Info);
    EXPECT_EQ(info, (std::vector<std::string>{
                        "Simulation speed and results may be affected. This warning will only be displayed once.",
                        "The following nodes may be unstable:  osc late"}));
    EXPECT_EQ(late->evaluations, 0);
    m.NewNode<Counting>("another");  // a new scheduler warns again, and evaluates the dropped node
    m.Run(0);
    EXPECT_EQ(TakeMessages(MessageSeverity::Warning).size(), 1u);
}

TEST(Feedthrough, CombinationalPathsAndAsynchronousInputs)
{
    Manager m("t");
    auto* comb = m.NewNode<Node_Perimeter_In>("comb", Width(1));
    auto* data = m.NewNode<Node_Perimeter_In>("data", Width(1));
    auto* clr = m.NewNode<Node_Perimeter_In>("clr", Width(1));
    auto* regData = m.NewNode<Sim::Node_DFFE_Bit>("regData");
    auto* regClr = m.NewNode<Sim::Node_DFFE_Bit>("regClr");
    auto* ds = m.NewNode<Node_Downshifter>("ds", Width(1));
    auto* o1 = m.NewNode<Node_Perimeter_Out>("o1", Width(1));
    auto* o2 = m.NewNode<Node_Perimeter_Out>("o2", Width(1));
    auto* o3 = m.NewNode<Node_Perimeter_Out>("o3", Width(1));
    link(comb, "(perimeter io)", ds, "from");
    link(ds, "to", o1, "(perimeter io)");
    link(data, "(perimeter io)", regData, "datain");
    link(regData, "dataout", o2, "(perimeter io)");
    link(clr, "(perimeter io)", regClr, "clear");
    link(regClr, "dataout", o3, "(perimeter io)");
    EXPECT_TRUE(regClr->IsAsyncInput(clr));
    EXPECT_FALSE(regData->IsAsyncInput(data));

    m.AddInputNames({"data", "comb", "clr"});
    Sim::FeedthroughResult result;
    result[{"stale", 7}] = true;
    m.ComputeFeedthrough(result);
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& entry : result)
        got.emplace_back(entry.first.first, entry.second);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"data", false}, {"comb", true}, {"clr", true}}));
    EXPECT_EQ(result.begin()->first.second, 0);
    EXPECT_FALSE(m.HasScheduler());
}

TEST(Feedthrough, LongChainsNeedNoDeepRecursion)
{
    Manager m("t");
    constexpr int kLength = 200000;
    Sim::Node_Base* prev = m.NewNode<Node_Perimeter_In>("in", Width(4));
    const char* prevPort = "(perimeter io)";
    for (int i = 0; i < kLength; ++i) {
        auto* d = m.NewNode<Node_Downshifter>("d" + std::to_string(i), Width(4));
        link(prev, prevPort, d, "from");
        prev = d;
        prevPort = "to";
    }
    auto* out = m.NewNode<Node_Perimeter_Out>("out", Width(4));
    link(prev, prevPort, out, "(perimeter io)");
    Sim::FeedthroughResult result;
    m.ComputeFeedthrough(result);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(result.begin()->second);
}

TEST(Scheduler, FaultsInsideNodesDoNotEscapeRun)
{
    class Throwing : public Sim::Node_Concurrent {
    public:
        void CreatePorts(const Sim::ParamSource&) override {}
        bool Evaluate() override { return VLIB_UINTEGER(0u, 4).bit(9) != 0; }
    };
    Manager m("t");
    m.NewNode<Throwing>("bad");
    messageQueue().clear();
    EXPECT_NO_THROW(m.Run(2));
    EXPECT_EQ(TakeMessages(MessageSeverity::Error),
              std::vector<std::string>{"Simulation stopped: VLIB_UINTEGER::bit() called with illegal bit_position"});
}

}  // namespace
