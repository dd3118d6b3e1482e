// Primitive blocks made from their names and parameters: the ports each
// kind is given, what it keeps, and the errors of parameters that break a
// kind's rules.
#include "compiled_fixture.h"

#include <sfuncbase/control.h>
#include <sfuncbase/primblock.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>

#include <unitcore/messages.h>

namespace {

// Makes primitive blocks through TPrimCreator from a path and a primitive's name, then checks
// their ports, their kept values or the error raised. The name decides the kind, and the path says
// which block's parameters are read, so one path such as top/Mux serves several kinds. Blocks are
// made under a shared parent subsystem with one of two controls, which differ in their hardware
// flag. The last test follows a settings primitive, whose work is to write into its parent, as far
// as the parameters of the design's model.
const char* const kModel =
    "model top FixedStep=1\n"
    "option RunMode='compile'\n"
    "block top/Mux SubSystem value='[3]'\n"
    "block top/AddBad SubSystem nInputs='3' value='[2 1 1]'\n"
    "block top/Sel SubSystem value='2'\n"
    "block top/SelBad SubSystem value='27'\n"
    "block top/Count SubSystem value='count leading ones'\n"
    "block top/CountBad SubSystem value='Count Trailing Zeroes'\n"
    "block top/Demux SubSystem value='4' shift_vec='[0 1 2 3]'\n"
    "block top/Fifo SubSystem value='[4 1 3]'\n"
    "block top/FifoBad SubSystem value='[4 1]'\n"
    "block top/Chan SubSystem foldingEnabled='off' packetBeginPresent='on' packetBeginEnabled='on' Value='[1 2 3]'\n"
    "block top/ChanFold SubSystem foldingEnabled='on' packetBeginPresent='off' packetBeginEnabled='off' "
    "Value='[1 2 3]'\n"
    "block top/ChanSop SubSystem foldingEnabled='off' packetBeginPresent='on' packetBeginEnabled='off' "
    "Value='[1 2 3]'\n"
    "block top/Lut SubSystem Value='{1}'\n"
    "block top/Synth SubSystem style='2' constraintInUse='on' constraintLimit='10' constraintRelation='<=' "
    "bitAccurate='on'\n"
    "block top/Styled SubSystem style='1' constraintInUse='on' constraintLimit='10' constraintRelation='<=' "
    "bitAccurate='off'\n";

class PrimBlocks : public CompiledModelTest {
protected:
    void SetUp() override {
        open(kModel);
        // The order matters because make() indexes this list by its hardware flag: 0 is the
        // control without hardware, 1 the one with it.
        for (bool hardware : {false, true})
            mControls.push_back(std::make_unique<CControl>(std::make_unique<CModelOptions>(false), "top/Control",
                                                           hardware, false, false, 0, 0, 32, 32, "", false, 0, 0, 0, 0,
                                                           false, false, false, -1.0, -1.0));
        // The parent keeps company with the first control even when a test makes a block with the
        // hardware one.
        mParent = std::make_unique<TSubSystemBlock>("top", mControls[0].get(), "top", nullptr);
    }
    void TearDown() override {
        // The parent was built on a raw pointer to a control, so it goes first, then the controls,
        // then the base fixture.
        mParent.reset();
        mControls.clear();
        CompiledModelTest::TearDown();
    }

    // The caller owns the block, but the parent is only lent to it, so a block must not outlive
    // the fixture's mParent.
    std::unique_ptr<TPrimBlock> make(const std::string& path, const std::string& primitive, bool hardware = false) {
        return TPrimCreator::CreateTPrimBlock(TBlock::getBaseName(path), mControls[hardware].get(), path, primitive,
                                              mParent.get());
    }
    // The key of the error making the block raises, "" when it makes one.
    std::string errorKey(const std::string& path, const std::string& primitive, bool hardware = false) {
        // The base class's function is named in full because this overload hides it; a plain
        // errorKey would not find the one taking a callable. The block made on success is dropped
        // at once.
        return CompiledModelTest::errorKey([&] { make(path, primitive, hardware); });
    }
    static std::string names(const std::vector<std::unique_ptr<TPort>>& ports) {
        std::string out;
        // Joins the names in port order, so a test compares order as well as names. An empty list
        // gives an empty string.
        for (const auto& p : ports) out += (out.empty() ? "" : ",") + p->getName();
        return out;
    }

    std::vector<std::unique_ptr<CControl>> mControls;
    // Declared after the controls so that it is also destroyed before them when members go in
    // reverse order.
    std::unique_ptr<TSubSystemBlock> mParent;
};

TEST_F(PrimBlocks, PortsByKind) {
    // Ports are written as comma-separated names in order; an empty string expects no ports at
    // all.
    struct Case {
        const char* path;
        const char* primitive;
        const char* inputs;
        const char* outputs;
    };
    // Some ports follow from the parameters: a Mux value of [3] gives d0 to d2, a Selector value
    // of 2 gives two pairs after d, and packet begin adds dsop or qsop to a channel. Others are
    // fixed by kind, so Sub has a,b even at top/Mux. CmpNE and Hypot are accepted kinds that get
    // no ports and raise no error.
    const Case cases[] = {
        {"top/Mux", "Mux", "s,d0,d1,d2", "q"},
        {"top/Sel", "Selector", "d,0,a,1,b", "q,v"},
        {"top/Demux", "Demux", "q,v,c", ""},
        {"top/Chan", "ChannelIn", "dsop,dv,dc", "qv,qc"},
        {"top/Chan", "ChannelOut", "dv,dc", "qsop,qv,qc"},
        {"top/ChanFold", "ChannelIn", "dv,dc", "qv,qc"},
        {"top/Mux", "Sub", "a,b", "q"},
        {"top/Mux", "Not", "a", "q"},
        {"top/Mux", "AddSLoad", "a,b,s,v", "q"},
        {"top/Mux", "AddSLoadValid", "a,b,l,v,i,o", "q,c"},
        {"top/Mux", "CmpNE", "", ""},
        {"top/Mux", "Hypot", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primitive) + " at " + c.path);
        auto block = make(c.path, c.primitive);
        // The type code must be the one the name looks up to, and the block must give the same
        // name back.
        EXPECT_EQ(block->getPrimType(), LookupBlockType(c.primitive));
        EXPECT_EQ(block->getTypeName(), c.primitive);
        EXPECT_EQ(block->getBlockType(), TBlock::PRIMITIVE);
        EXPECT_EQ(names(block->inputs()), c.inputs);
        EXPECT_EQ(names(block->outputs()), c.outputs);
    }
}

TEST_F(PrimBlocks, WhatKindsKeep) {
    EXPECT_EQ(make("top/Mux", "Mux")->getValue().realData(), (std::vector<double>{3}));
    // The same 2 that gave the ports 0,a and 1,b above.
    EXPECT_EQ(make("top/Sel", "Selector")->getPairCount(), 2);
    // The text names the second of the three choices listed in the error message further down,
    // which is 1 when counted from 0.
    EXPECT_EQ(make("top/Count", "CountLeading")->getCountingMode(), 1) << "the mode text ignores case";
    auto demux = make("top/Demux", "Demux");
    EXPECT_EQ(demux->getChannelCount(), 4);
    EXPECT_EQ(demux->getShifts(), (std::vector<double>{0, 1, 2, 3}));
    auto fifo = make("top/Fifo", "FIFO");
    // [4 1 3] is a row, so its three settings show as three columns; top/FifoBad has two and is
    // refused.
    EXPECT_EQ(fifo->getValue().cols(), 3u);
    auto chan = make("top/Chan", "ChannelIn");
    EXPECT_TRUE(chan->hasPacketBegin());
    EXPECT_EQ(chan->getValue().count(), 3u);
    // Made from a block with both packet begin settings off, in contrast to top/Chan, which has
    // both on.
    EXPECT_FALSE(make("top/ChanFold", "ChannelOut")->hasPacketBegin());
}

TEST_F(PrimBlocks, ParametersThatBreakAKindsRules) {
    // The key is the error expected; an empty key means the block must be made.
    struct Case {
        const char* path;
        const char* primitive;
        bool hardware;
        const char* key;
    };
    // The two ChannelIn rows at top/ChanFold differ just in the control: folding is refused with
    // hardware and accepted without. top/AddBad fails because nInputs is 3 while its value starts
    // with 2. top/ChanSop has packet begin present but not enabled, with folding off. LUT at
    // top/Synth fails because that block has no Value parameter.
    const Case cases[] = {
        {"top/Mux", "Nope", false, "UNKNOWN_PRIMITIVE_TYPE"},
        {"top/Mux", "Trig", false, "UNKNOWN_PRIMITIVE_TYPE"},
        {"top/AddBad", "Add", false, "ADDER_INPUTS_MISMATCH"},
        {"top/SelBad", "Selector", false, "INTERNAL_ASSERTION"},
        {"top/CountBad", "CountLeading", false, "PARAMETER_NOT_A_CHOICE"},
        {"top/FifoBad", "FIFO", false, "INVALID_NUMBER_OF_FIFO_PARAMETERS"},
        {"top/ChanFold", "ChannelIn", true, "RESSHARE_FOLDER_USED"},
        {"top/ChanFold", "ChannelIn", false, ""},
        {"top/ChanSop", "ChannelOut", false, "PACKETBEGIN_IN_NONFOLDING_CONTEXT"},
        {"top/Lut", "LUT", false, "TYPE_UNSUPPORTED_ARRAY_INITIALIZE"},
        {"top/Synth", "LUT", false, "BLOCK_PARAMETER_NOT_FOUND"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorKey(c.path, c.primitive, c.hardware), c.key) << c.primitive << " at " << c.path;
    // An input count that its value does not start with, and a mode outside
    // the counter's choices, are the user's: the block, the settings, their
    // values and what is allowed.
    try {
        make("top/AddBad", "Add");
        // Reached when nothing was thrown; without it the test would pass although the check of
        // the message never ran.
        ADD_FAILURE() << "an adder of disagreeing inputs was made";
    } catch (const FENBAException& e) {
        // The whole text is compared, so a change of wording has to be made here too. The value is
        // quoted as the user wrote it, not as evaluated.
        EXPECT_EQ(e.getMessage(),
                  "Block 'top/AddBad': its nInputs is 3 and its value is '[2 1 1]'; the first element of value must "
                  "be the number of inputs.");
    }
    try {
        make("top/CountBad", "CountLeading");
        ADD_FAILURE() << "a counter of no mode was made";
    } catch (const FENBAException& e) {
        // The rejected mode is quoted with the user's own capitals, though matching ignores case,
        // and the choices are spelled out.
        EXPECT_EQ(e.getMessage(),
                  "Block 'top/CountBad': its mode is 'Count Trailing Zeroes'; it takes Count Leading Zeroes, Count "
                  "Leading Ones or Count Leading Digits.");
    }
}

TEST_F(PrimBlocks, SettingsPrimitiveSetsItsSubsystem) {
    // Making the block is enough to set the parent: the checks below read mParent before the
    // primitive is added to it.
    auto synth = make("top/Synth", "SynthInfo");
    EXPECT_TRUE(synth->inputs().empty() && synth->outputs().empty());
    EXPECT_EQ(mParent->getSynthesisStyle(), 2);
    // Follows from style 2 together with constraintInUse being on; the limit and relation come
    // from the same block.
    EXPECT_TRUE(mParent->isLatencyUserConstrained());
    EXPECT_EQ(mParent->getConstraintLimit(), 10);
    EXPECT_EQ(mParent->getConstraintRelation(), "<=");
    EXPECT_TRUE(mParent->isBitAccurate());

    // The subsystem's model carries the settings.
    mParent->AddBlock(std::move(synth));
    // The design is built on this context, so the context is declared first and destroyed last.
    fsdk::ContextMgr context;
    fsdk::Design design(context.context());
    // Builds the subsystem's model in the design, turning the settings stored in the parent into
    // model parameters.
    fsdk::Model* model = mParent->AddModelToHierarchy(&design);
    fsdk::Context* ctx = context.context();
    // Names and values are fetched through the context the design was built on.
    EXPECT_EQ(model->getParam(fsdk::A_SYNTH_BIT_ACCURATE.get(ctx)), fsdk::A_TRUE.get(ctx));
    EXPECT_EQ(model->getParam(fsdk::A_SYNTH_LATENCY_CONSTRAINT_MODE.get(ctx)),
              fsdk::A_SYNTH_LATENCY_CONSTRAINT_LE.get(ctx));
    // With the mode above, the relation '<=' and limit 10 are carried as two separate parameters.
    EXPECT_EQ(model->getParam(fsdk::A_SYNTH_LATENCY_CONSTRAINT_VALUE.get(ctx)), fsdk::NumberValue::get(10, ctx));
    // The primitive was added to the subsystem, yet it leaves nothing in the model beyond the
    // parameters.
    EXPECT_EQ(model->size(), 0u) << "the settings primitive is no block of the design";

    // Only style 2 constrains the latency.
    auto other = std::make_unique<TSubSystemBlock>("top", mControls[0].get(), "top", nullptr);
    // The returned block is dropped at once, and the parent keeps what was written to it. A fresh
    // parent is used because mParent already holds the settings of top/Synth.
    TPrimCreator::CreateTPrimBlock("Styled", mControls[0].get(), "top/Styled", "SynthInfo", other.get());
    EXPECT_EQ(other->getSynthesisStyle(), 1);
    // top/Styled also has constraintInUse on with limit 10 and '<=', so it is style 1 that leaves
    // the latency unconstrained.
    EXPECT_FALSE(other->isLatencyUserConstrained());
    EXPECT_FALSE(other->isBitAccurate());
}

}  // namespace
