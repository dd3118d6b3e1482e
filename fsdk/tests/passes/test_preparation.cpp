// Precision adjustment and tier preparation: requested precisions reduced
// to their fraction widths, and the signal blocks put at the boundary of
// schedule tiers.
#include "fsdk/globals.h"
#include "fsdk/precisionadjustmentpass.h"
#include "fsdk/preparetierpass.h"
#include "fsdk/primblocks_names.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;
using test::connect;

class Preparation : public test::PassTest {};

TEST_F(Preparation, RequestedPrecisionsKeepOnlyTheirFractionWidth) {
    const std::pair<const char*, const char*> rows[] = {
        {"(typeSpecified (typeSFixed 8 4))", "(fractionSpecified (typeSFixed 8 4))"},
        {"(fractionSpecified (typeSFixed 8 4) 7)", "(fractionSpecified (typeSFixed 8 4))"},
        {"(anything 3)", "(fractionSpecified 3)"},
        {"(typeSpecified)", "(typeSpecified)"},
        {"typeSpecified", "typeSpecified"},
    };
    Model* shared = Model::create(*design, "shared");
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    int i = 0;
    for (const auto& row : rows) {
        const std::string name = "b" + std::to_string(i++);
        (*make(name, "mortal"))[A_OUTPUT_PRECISION] = type(row.first);
        (*make(*shared, name, "mortal"))[A_OUTPUT_PRECISION] = type(row.first);
    }
    make("none", "mortal");
    run({PrecisionAdjustmentPass::sName});
    i = 0;
    for (const auto& row : rows) {
        const std::string name = "b" + std::to_string(i++);
        EXPECT_EQ(type(row.second), block(name)->getParam(A_OUTPUT_PRECISION.get(ctx))) << row.first;
        // A model instantiated twice keeps its settings.
        EXPECT_EQ(type(row.first), block(*shared, name)->getParam(A_OUTPUT_PRECISION.get(ctx))) << row.first;
    }
    EXPECT_FALSE(block("none")->getParam(A_OUTPUT_PRECISION.get(ctx)).valid());
}

class Tier : public test::PassTest {
protected:
    // A tier model with inputs a, b, c and the output block "out".
    Tier() {
        (*top)[A_SYNTH_SCHEDULE_TIER] = A_TRUE.get(ctx);
        make("in", A_INPUT_BLOCK.getString(), {}, {"a", "b", "c"});
        make("out", A_OUTPUT_BLOCK.getString(), {}, {});
    }
};

TEST_F(Tier, BoundarySignalsPassThroughSignalBlocks) {
    // a feeds a signal-in block first; b an adder; c nothing. The outputs
    // come from a signal-out block, the adder and straight from b.
    make("si", A_SIGNAL_IN_BLOCK.getString(), {{"0", "in.a"}}, {"0"});
    make("add", "addBlock", {{"0", "in.a"}, {"1", "in.b"}});
    make("so", A_SIGNAL_OUT_BLOCK.getString(), {{"0", "si.0"}}, {"0"});
    block("out")->setParam(str("x"), *block("so")->getWire(num(0)));
    connect(*block("add"), "primWireOut", *block("out"), str("y"));
    block("out")->setParam(str("z"), *block("in")->getWire(str("b")));
    run({PrepareTierPass::sName});
    EXPECT_EQ((std::vector<std::string>{
                  "add addBlock 0<-in.a 1<-tierIn.0",
                  "in inputBlock",
                  "out outputBlock x<-so.0 y<-tierOut.0 z<-tierOut.1",
                  "si signalInBlock 0<-in.a",
                  "so signalOutBlock 0<-si.0",
                  "tierIn signalInBlock 0<-in.b",
                  "tierOut signalOutBlock 0<-add.primWireOut 1<-tierIn.0",
              }),
              listing(*top));
}

TEST_F(Tier, BoundariesThroughChannelBlocksStayAsTheyAre) {
    make("ci", A_CHANNEL_IN_BLOCK.getString(), {{"0", "in.a"}, {"1", "in.b"}, {"2", "in.c"}}, {"0"});
    make("co", A_CHANNEL_OUT_BLOCK.getString(), {{"0", "ci.0"}}, {"0"});
    block("out")->setParam(str("x"), *block("co")->getWire(num(0)));
    Block* tierIn = make("tierIn", "mortal", {}, {});  // a name already taken
    run({PrepareTierPass::sName});
    EXPECT_EQ(5u, top->size());
    EXPECT_EQ(tierIn, block("tierIn"));
    // Without the mark nothing is looked at.
    (*top)[A_SYNTH_SCHEDULE_TIER] = A_FALSE.get(ctx);
    block("out")->setParam(str("y"), *block("in")->getWire(str("a")));
    run({PrepareTierPass::sName});
    EXPECT_EQ(5u, top->size());
}

TEST_F(Tier, ATakenNameGetsTheDuplicateForm) {
    make("tierIn", "mortal", {}, {});
    make("k", "mortal", {{"0", "in.c"}});
    run({PrepareTierPass::sName});
    EXPECT_EQ("k mortal 0<-(dupName 0 tierIn).0", line(*block("k")));
}

}  // namespace
}  // namespace fsdk
