// Flexible sample delays in scheduled models: the slack that scheduling
// gives their groups, and the generated model's loop running as the
// lengthened delay.
#include <deque>
#include <memory>

#include "modelgen_support.h"
#include "unitcore/model.h"

namespace {

using namespace mgtest;

const NumTypeSpec s8 = NumTypeSpec::sfixed(8, 0);

struct DelayDesign {
    int length;
    bool loop;       // y = delay(x + y·y), else y = delay(x)
    bool scheduled;  // the model's synthesis style is "scheduled"
    bool flexible;
};

// The design of `c` in model "top", every value an 8-bit integer; the
// delay in slack group "g".
void build(DesignBuilder& d, const DelayDesign& c) {
    Model& top = *Model::create(d.design, "top");
    top.setParam(A_SYNTH_CLOCK_FREQ.get(d.ctx), d.num(900));
    if (c.scheduled) top.setParam(d.str("synthStyle"), d.str("scheduled"));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Wire& x = d.typedInput(top, *in, 0, s8);
    Block* delay = d.block(top, "z", A_DELAY_BLOCK);
    delay->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(c.length));
    if (c.flexible) delay->setParam(d.str("flexible"), A_TRUE.get(d.ctx));
    delay->setParam(d.str("slackgroup"), d.str("g"));
    Wire& y = d.wire(*delay, A_PRIM_WIRE_OUT.get(d.ctx));
    d.pin(top, y, s8);
    if (c.loop) {
        Block* square = d.block(top, "sq", A_MULT_BLOCK);
        d.connect(y, *square, d.num(0));
        d.connect(y, *square, d.num(1));
        d.pin(top, d.wire(*square, A_PRIM_WIRE_OUT.get(d.ctx)), s8);
        Block* sum = d.block(top, "sum", A_ADD_BLOCK);
        d.connect(x, *sum, d.num(0));
        d.connect(d.wire(*square, A_PRIM_WIRE_OUT.get(d.ctx)), *sum, d.num(1));
        Wire& s = d.wire(*sum, A_PRIM_WIRE_OUT.get(d.ctx));
        d.pin(top, s, s8);
        d.connect(s, *delay, d.num(0));
    } else {
        d.connect(x, *delay, d.num(0));
    }
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    d.connect(y, *out, d.num(0));
}

// The design's function with the delay `cycles` long.
Reference simulation(bool loop, int cycles) {
    auto line = std::make_shared<std::deque<std::int64_t>>(static_cast<size_t>(cycles), 0);
    return [line, loop](const std::vector<std::int64_t>& v) {
        const std::int64_t y = line->front();
        line->pop_front();
        line->push_back(loop ? wrapSigned(v[0] + y * y, 8) : v[0]);
        return std::vector<std::int64_t>{y};
    };
}

TEST(ModelGenSlack, FlexibleDelaysTakeThePipeliningTheirLoopNeeds) {
    // Around the loop the 8 x 8 multiplier takes 3 cycles and the adder
    // after it one more register: 4 cycles of pipelining.
    struct Case {
        const char* label;
        DelayDesign design;
        int slack;  // of group "g"; -1 for none
        bool zeroSlack;
    };
    const std::vector<Case> cases = {
        {"loop, one cycle", {1, true, true, true}, 3, false},
        {"loop, two cycles", {2, true, true, true}, 2, false},
        {"loop, as long as its pipelining", {4, true, true, true}, 0, false},
        {"loop, longer than its pipelining", {6, true, true, true}, 0, false},
        {"no loop", {2, false, true, true}, 0, true},
        {"fixed delay in a scheduled model", {1, true, true, false}, -1, true},
        {"flexible delay in a model not scheduled", {1, true, false, true}, -1, false},
    };
    const Stimulus stimulus = [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
        v[0] = wrapSigned(static_cast<std::int64_t>(r()), 8);
    };
    for (const Case& c : cases) {
        DesignBuilder d;
        build(d, c.design);
        Generated generated(d.design);
        Runner runner(generated.model("top"));
        CModel& model = runner.model;
        EXPECT_EQ(c.design.scheduled ? 2 : 0, model.m_modelKind) << c.label;
        EXPECT_EQ(c.slack, model.getSchedulerConstraints().getSlackLatencyVariable("g")) << c.label;
        EXPECT_EQ(-1, model.getSchedulerConstraints().getSlackLatencyVariable("other")) << c.label;
        EXPECT_EQ(c.zeroSlack, model.m_zeroSlack) << c.label;
        const int latency = model.inputToOutputLatency(false);
        std::mt19937_64 random(11);
        expectStream(runner, latency, 200, random, stimulus,
                     simulation(c.design.loop, c.design.length + std::max(c.slack, 0)), c.label);
    }
}

// One group takes the largest slack its delays need, and every delay of it
// grows by that.
TEST(ModelGenSlack, AGroupGrowsByTheLargestSlackOfItsDelays) {
    DesignBuilder d;
    Model& top = *Model::create(d.design, "top");
    top.setParam(d.str("synthStyle"), d.str("scheduled"));
    Block* in = d.block(top, "in", A_INPUT_BLOCK);
    Wire& x = d.typedInput(top, *in, 0, s8);
    Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
    // y = delay(y·x + x), 4 cycles of pipelining around a delay of 1, and a
    // delay of x outside any loop, both flexible in one group.
    Block* loopDelay = d.block(top, "zl", A_DELAY_BLOCK);
    Block* plainDelay = d.block(top, "zp", A_DELAY_BLOCK);
    for (Block* b : {loopDelay, plainDelay}) {
        b->setParam(A_DELAY_LENGTH.get(d.ctx), d.num(1));
        b->setParam(d.str("flexible"), A_TRUE.get(d.ctx));
        b->setParam(d.str("slackgroup"), d.str("g"));
    }
    Wire& y = d.wire(*loopDelay, A_PRIM_WIRE_OUT.get(d.ctx));
    d.pin(top, y, s8);
    Block* product = d.block(top, "mul", A_MULT_BLOCK);
    d.connect(y, *product, d.num(0));
    d.connect(x, *product, d.num(1));
    Wire& p = d.wire(*product, A_PRIM_WIRE_OUT.get(d.ctx));
    d.pin(top, p, s8);
    Block* sum = d.block(top, "sum", A_ADD_BLOCK);
    d.connect(p, *sum, d.num(0));
    d.connect(x, *sum, d.num(1));
    Wire& s = d.wire(*sum, A_PRIM_WIRE_OUT.get(d.ctx));
    d.pin(top, s, s8);
    d.connect(s, *loopDelay, d.num(0));
    d.connect(x, *plainDelay, d.num(0));
    d.connect(y, *out, d.num(0));
    d.connect(d.wire(*plainDelay, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(1));

    Generated generated(d.design);
    Runner runner(generated.model("top"));
    EXPECT_EQ(3, runner.model.getSchedulerConstraints().getSlackLatencyVariable("g"));
    EXPECT_FALSE(runner.model.m_zeroSlack);
    // Both delays four cycles long.
    auto products = std::make_shared<std::deque<std::int64_t>>(4, 0);
    auto inputs = std::make_shared<std::deque<std::int64_t>>(4, 0);
    const Reference reference = [products, inputs](const std::vector<std::int64_t>& v) {
        const std::int64_t older = products->front(), held = inputs->front();
        products->pop_front();
        inputs->pop_front();
        products->push_back(wrapSigned(older * v[0] + v[0], 8));
        inputs->push_back(v[0]);
        return std::vector<std::int64_t>{older, held};
    };
    const Stimulus stimulus = [](std::vector<std::int64_t>& v, std::mt19937_64& r) {
        v[0] = wrapSigned(static_cast<std::int64_t>(r()), 8);
    };
    std::mt19937_64 random(5);
    expectStream(runner, runner.model.inputToOutputLatency(false), 200, random, stimulus, reference, "group");
}

}  // namespace
