// The block tree as a design: its models and their settings, blocks and
// wires, read back from the design XML and typed by the design kit's type
// inference.
#include "treefixture.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/params.h>

#include <fsdk/design.h>
#include <fsdk/elidefromgotopass.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/xmlservices.h>

#include <testsupport/kitlog.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fsdk;

class Hierarchy : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        mDesign = std::make_unique<Design>(mContext.context());
        mTopModel = top().AddModelToHierarchy(mDesign.get());
    }
    void TearDown() override {
        mDesign.reset();
        TreeTest::TearDown();
    }

    Context* ctx() const { return mContext.context(); }
    PureValueRef str(const std::string& s) const { return StringValue::get(s, ctx()); }
    PureValueRef key(const StaticString& s) const { return s.get(ctx()); }
    PureValueRef num(int n) const { return NumberValue::get(n, ctx()); }
    std::string textOf(const ValueRefBase<const Value>& v) const { return v.valid() ? v->toString() : "-"; }
    // The printed form of a string value.
    std::string s(const std::string& text) const { return textOf(str(text)); }

    Model& modelOf(const std::string& path) const {
        Model* m = mDesign->getModel(str(path));
        if (!m) throw std::runtime_error("no model " + path);
        return *m;
    }
    Block& blockOf(const std::string& model, const std::string& name) const {
        Block* b = modelOf(model).getBlock(str(name));
        if (!b) throw std::runtime_error("no block " + name + " in " + model);
        return *b;
    }
    std::string param(const Node& node, const StaticString& name) const { return textOf(node.getParam(key(name))); }
    // The type text a compiled type name stands for.
    std::string typeText(const std::string& name) const { return textOf(parseTypeName(name).toValue(ctx())); }

    // "model block.wire" of every wire of every model instance that type
    // inference leaves untyped, sorted.
    std::vector<std::string> untypedWires(GlobalTypePass& types) const {
        std::vector<std::string> untyped;
        std::function<void(const Model&, RefChain)> visit = [&](const Model& model, RefChain chain) {
            for (const Block& block : model) {
                for (const Wire& wire : block)
                    if (!types.getType(wire, chain).valid())
                        untyped.push_back(textOf(model.getName()) + " " + textOf(block.getName()) + "." +
                                          textOf(wire.getName()));
                if (const Model* inner = nodeValueToNode<const Model>(block.getParam(key(A_MODEL_NODE)))) {
                    RefChain deeper = chain;
                    deeper.push_back(&block);
                    visit(*inner, deeper);
                }
            }
        };
        visit(*mTopModel, {});
        std::sort(untyped.begin(), untyped.end());
        return untyped;
    }

    // The design, written as XML and read into `copy`, writes the same XML.
    void expectRoundTrip(Design& copy) const {
        XMLServices xml;
        std::ostringstream written;
        ASSERT_TRUE(xml.toXML(written, *mDesign));
        std::istringstream in(written.str());
        ASSERT_TRUE(xml.fromXML(in, copy, XMLServices::silentErrorFunc));
        std::ostringstream again;
        ASSERT_TRUE(xml.toXML(again, copy));
        EXPECT_EQ(again.str(), written.str());
    }

    ContextMgr mContext;
    std::unique_ptr<Design> mDesign;
    Model* mTopModel = nullptr;
};

TEST_F(Hierarchy, AModelPerSubsystem) {
    std::vector<std::string> models;
    for (const Model& m : *mDesign) models.push_back(textOf(m.getName()));
    std::sort(models.begin(), models.end());
    std::vector<std::string> expected{s("top"), s("top/DUT"), s("top/DUT/Fold"), s("top/DUT/Reader"),
                                      s("top/DUT/my//sub")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(models, expected);
    EXPECT_EQ(mTopModel, &modelOf("top"));
    for (const Model& m : *mDesign) EXPECT_EQ(param(m, A_SIMULINK_PATH), textOf(m.getName()));
    EXPECT_EQ(top().getDesignModel(), mTopModel);
    EXPECT_EQ(top().getSubSystemFromPath("top/DUT/Reader")->getDesignModel(), &modelOf("top/DUT/Reader"));

    // Each is placed in its parent by a model block that names it.
    const std::pair<const char*, const char*> refs[] = {
        {"top", "DUT"}, {"top/DUT", "my//sub"}, {"top/DUT", "Reader"}, {"top/DUT", "Fold"}};
    for (const auto& [parent, name] : refs) {
        const Block& ref = blockOf(parent, name);
        EXPECT_EQ(param(ref, A_BLOCK_TYPE), s("modelBlock"));
        const Model* referenced = nodeValueToNode<const Model>(ref.getParam(key(A_MODEL_NODE)));
        ASSERT_TRUE(referenced) << name;
        EXPECT_EQ(param(ref, A_SIMULINK_PATH), param(*referenced, A_SIMULINK_PATH));
    }
    // The subsystem's ports are its model's boundary, in port order.
    const Block& dut = blockOf("top", "DUT");
    EXPECT_EQ(dut.port_size(), 2u);
    EXPECT_EQ(dut.size(), 3u);
    const Block* input = modelOf("top/DUT").getInputBlock();
    const Block* output = modelOf("top/DUT").getOutputBlock();
    ASSERT_TRUE(input && output);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(input->getWire(num(k))) << k;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(output->getPort(num(k))) << k;
    EXPECT_EQ(modelOf("top").getInputBlock(), nullptr);
    // Each model's ports read wires of that model only, its own boundary
    // blocks' included.
    for (const Model& m : *mDesign)
        for (const Block& b : m)
            for (const Port& p : b.ports())
                EXPECT_EQ(&p.getWire().getBlock().getModel(), &m)
                    << textOf(m.getName()) << " " << textOf(b.getName()) << "." << textOf(p.getName());
}

TEST_F(Hierarchy, BlocksAndTheirWiring) {
    const Block& add = blockOf("top/DUT", "Add");
    EXPECT_EQ(param(add, A_BLOCK_TYPE), s("addBlock"));
    EXPECT_EQ(param(add, A_SIMULINK_PATH), s("top/DUT/Add"));
    EXPECT_EQ(param(add, A_ADD_TYPE), typeText("sfix25_En15"));
    const Block* input = modelOf("top/DUT").getInputBlock();
    ASSERT_TRUE(add.getPort(num(0)) && add.getPort(num(1)));
    EXPECT_EQ(&add.getPort(num(0))->getWire(), input->getWire(num(0)));
    EXPECT_EQ(&add.getPort(num(1))->getWire(), input->getWire(num(1)));
    const Wire* sum = add.getWire(key(A_PRIM_WIRE_OUT));
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->port_size(), 2u) << "the goto and the subsystem";

    const Block& delay = blockOf("top/DUT/my//sub", "D");
    EXPECT_EQ(param(delay, A_BLOCK_TYPE), s("delayBlock"));
    EXPECT_EQ(param(delay, A_DELAY_LENGTH), textOf(num(3)));
    const Block* subOut = modelOf("top/DUT/my//sub").getOutputBlock();
    ASSERT_TRUE(subOut && subOut->getPort(num(0)));
    EXPECT_EQ(&subOut->getPort(num(0))->getWire(), delay.getWire(key(A_PRIM_WIRE_OUT)));
    EXPECT_EQ(subOut->port_size(), 1u);
    const Block& constant = blockOf("top/DUT/Fold", "K");
    EXPECT_EQ(param(constant, A_CONST_VALUE), textOf(NumberValue::get(0.5, ctx())));
    EXPECT_EQ(param(constant, A_CONST_TYPE), typeText("sfix8_En4"));
    EXPECT_EQ(param(blockOf("top/DUT/Fold", "T"), A_BLOCK_TYPE), s("terminalBlock"));

    // Gotos and froms keep their tags and scopes.
    const Block& g = blockOf("top/DUT", "G");
    EXPECT_EQ(param(g, A_BLOCK_TYPE), s("gotoBlock"));
    EXPECT_EQ(param(g, A_GOTO_TAG), s("x"));
    EXPECT_EQ(param(g, A_GOTO_TAG_TYPE), s("gotoTagTypeGlobal"));
    EXPECT_EQ(&g.getPort(key(A_GOTO_PORT_IN))->getWire(), sum);
    EXPECT_EQ(g.size(), 0u);
    EXPECT_EQ(param(blockOf("top/DUT", "H"), A_GOTO_TAG_TYPE), s("gotoTagTypeScoped"));
    const Block& f = blockOf("top/DUT/Reader", "F");
    EXPECT_EQ(param(f, A_BLOCK_TYPE), s("fromBlock"));
    EXPECT_EQ(param(f, A_GOTO_TAG), s("x"));
    EXPECT_TRUE(f.getWire(key(A_FROM_WIRE_OUT)));
    const Block* readerOut = modelOf("top/DUT/Reader").getOutputBlock();
    ASSERT_TRUE(readerOut && readerOut->getPort(num(0)) && readerOut->getPort(num(1)));
    EXPECT_EQ(&readerOut->getPort(num(0))->getWire(), f.getWire(key(A_FROM_WIRE_OUT)));
    EXPECT_EQ(&readerOut->getPort(num(1))->getWire(), blockOf("top/DUT/Reader", "E").getWire(key(A_FROM_WIRE_OUT)));
    EXPECT_EQ(modelOf("top/DUT").getBlock(str("V")), nullptr) << "a visibility block is no block of the design";
    // The scoped tag is visible from the model that declares it.
    EXPECT_EQ(textOf(modelOf("top/DUT").getParam(PureTupleValue::get(key(A_GOTO_TAG_TYPE_SCOPED), str("y"), ctx()))),
              s("true"));
    EXPECT_FALSE(
        modelOf("top/DUT/Reader").getParam(PureTupleValue::get(key(A_GOTO_TAG_TYPE_SCOPED), str("y"), ctx())).valid());

    // Blocks the kit does not model keep their compiled types.
    const Block& a = blockOf("top", "A");
    EXPECT_EQ(param(a, A_BLOCK_TYPE), s("unsupportedBlock"));
    EXPECT_EQ(textOf(a.getParam(PureTupleValue::get(key(A_UNSUPPORTED_WIREKEY), str("o0"), ctx()))),
              typeText("sfix16_En15"));
    EXPECT_TRUE(a.getWire(str("o0")));
    // Settings blocks become model settings, not blocks.
    for (const char* name : {"Signals", "Control"}) EXPECT_EQ(modelOf("top").getBlock(str(name)), nullptr) << name;
    EXPECT_EQ(modelOf("top/DUT").getBlock(str("Device")), nullptr);
    EXPECT_EQ(modelOf("top/DUT/Fold").getBlock(str("Folding")), nullptr);
}

TEST_F(Hierarchy, ModelSettings) {
    const Model& dut = modelOf("top/DUT");
    EXPECT_EQ(param(dut, A_SYNTH_OUTPUT_MODE), s("synthOutputHDLRoot"));
    EXPECT_EQ(param(dut, A_SIMULINK_HAS_DEVICE_BLOCK), s("true"));
    EXPECT_EQ(param(modelOf("top"), A_SYNTH_OUTPUT_MODE), "-");
    for (const Model& m : *mDesign)
        EXPECT_EQ(param(m, A_SYNTH_CLOCK_FREQ), textOf(NumberValue::get(200.0, ctx()))) << textOf(m.getName());
}

// Everything the folding driver reads of a model marked for folding, in
// the forms it reads.
TEST_F(Hierarchy, AFoldingSubsystemCarriesTheFoldingSettings) {
    const Model& fold = modelOf("top/DUT/Fold");
    EXPECT_EQ(fold.getParam(key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)), key(A_TRUE));
    const std::pair<const StaticString*, double> numbers[] = {{&A_FOLDING_SAMPLE_RATE, 50},
                                                              {&A_FOLDING_NUM_CHANNELS, 4},
                                                              {&A_FOLDING_MAX_LATENCY, 20},
                                                              {&A_SYNTH_CLOCK_FREQ, 200}};
    for (const auto& [name, value] : numbers) {
        const NumberValue* n = dynamic_cast<const NumberValue*>(fold.getParam(key(*name)).get_ptr());
        ASSERT_TRUE(n) << name->getString();
        EXPECT_EQ(n->toString(), NumberValue::get(value, ctx())->toString()) << name->getString();
    }
    EXPECT_EQ(fold.getParam(key(A_FOLDING_HAS_IDLE_STATE)), key(A_TRUE));
    EXPECT_EQ(fold.getParam(key(A_FOLDING_LATCH_OUTPUTS)), key(A_FALSE));
    EXPECT_EQ(param(fold, A_FOLDING_INPUT_FORMAT), s("Scalar"));
    EXPECT_EQ(param(fold, A_FOLDING_OUTPUT_FORMAT), s("Vector"));
    EXPECT_EQ(param(fold, A_FOLDING_GEN_SYS_FILENAME), s("fold.m"));
    for (const Model& m : *mDesign) {
        if (&m != &fold) {
            EXPECT_FALSE(m.getParam(key(A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD)).valid());
        }
    }
}

TEST_F(Hierarchy, DesignXMLRoundTrip) {
    Design copy(ctx());
    expectRoundTrip(copy);
    // References still lead to the models they named.
    const Model* dut = copy.getModel(str("top/DUT"));
    ASSERT_TRUE(dut);
    const Block* ref = copy.getModel(str("top"))->getBlock(str("DUT"));
    EXPECT_EQ(nodeValueToNode<const Model>(ref->getParam(key(A_MODEL_NODE))), dut);
}

// Every wire of every model instance is typed, and as Simulink compiled it;
// the outputs of from blocks too, from the compiled types of the blocks
// that read them beyond the subsystems' boundaries.
TEST_F(Hierarchy, TypesUnderGlobalTypeInference) {
    GlobalTypePass types;
    EXPECT_EQ(untypedWires(types), std::vector<std::string>{});

    const Block& dutRef = blockOf("top", "DUT");
    const RefChain inDut = {&dutRef};
    const Block& add = blockOf("top/DUT", "Add");
    EXPECT_EQ(textOf(types.getType(add.getWire(key(A_PRIM_WIRE_OUT)), inDut)), typeText("sfix25_En15"));
    EXPECT_EQ(textOf(types.getType(add.getPort(num(1)), inDut)), typeText("ufix8"));
    const RefChain inSub = {&dutRef, &blockOf("top/DUT", "my//sub")};
    EXPECT_EQ(textOf(types.getType(blockOf("top/DUT/my//sub", "D").getWire(key(A_PRIM_WIRE_OUT)), inSub)),
              typeText("sfix25_En15"));
    EXPECT_EQ(textOf(types.getType(blockOf("top", "B").getWire(str("o0")), {})), typeText("ufix8"));
    const RefChain inReader = {&dutRef, &blockOf("top/DUT", "Reader")};
    EXPECT_EQ(textOf(types.getType(blockOf("top/DUT/Reader", "F").getWire(key(A_FROM_WIRE_OUT)), inReader)),
              typeText("sfix25_En15"));
    EXPECT_EQ(textOf(types.getType(blockOf("top/DUT/Reader", "E").getWire(key(A_FROM_WIRE_OUT)), inReader)),
              typeText("ufix8"));
}

// Elision replaces the tags by wiring: the from blocks' signals come into
// their model through its boundary from the signals their gotos send, and
// then type inference types every wire, the froms' readers included.
TEST_F(Hierarchy, GotosAndFromsElideIntoTypedWiring) {
    testsupport::KitLog log;
    ctx()->setListener(&log);
    PassScheduler elision;
    elision.addPass(ElideFromGotoPass::sName);
    elision.apply(*mDesign);
    ctx()->setListener(nullptr);
    EXPECT_EQ(log.messages(2), std::vector<std::string>{});

    for (const Model& m : *mDesign)
        for (const Block& b : m)
            EXPECT_TRUE(param(b, A_BLOCK_TYPE) != s("gotoBlock") && param(b, A_BLOCK_TYPE) != s("fromBlock"))
                << textOf(m.getName()) << " " << textOf(b.getName());
    for (const char* name : {"F", "E"}) EXPECT_EQ(modelOf("top/DUT/Reader").getBlock(str(name)), nullptr) << name;

    // Each of the reader's outputs is fed through its input block by the
    // signal of the goto of its tag: x from the adder, y from input 2.
    const Block& readerRef = blockOf("top/DUT", "Reader");
    const Block* readerIn = modelOf("top/DUT/Reader").getInputBlock();
    const Block* readerOut = modelOf("top/DUT/Reader").getOutputBlock();
    ASSERT_TRUE(readerIn && readerOut);
    const Wire* sources[] = {blockOf("top/DUT", "Add").getWire(key(A_PRIM_WIRE_OUT)),
                             modelOf("top/DUT").getInputBlock()->getWire(num(1))};
    for (int k = 0; k < 2; ++k) {
        const Port* out = readerOut->getPort(num(k));
        ASSERT_TRUE(out) << k;
        EXPECT_EQ(&out->getWire().getBlock(), readerIn) << k;
        const Port* into = readerRef.getPort(out->getWire().getName());
        ASSERT_TRUE(into) << k;
        EXPECT_EQ(&into->getWire(), sources[k]) << k;
    }

    GlobalTypePass types;
    EXPECT_EQ(untypedWires(types), std::vector<std::string>{});
    const Block& dutRef = blockOf("top", "DUT");
    const RefChain inReader = {&dutRef, &readerRef};
    EXPECT_EQ(textOf(types.getType(readerOut->getPort(num(0)), inReader)), typeText("sfix25_En15"));
    EXPECT_EQ(textOf(types.getType(readerOut->getPort(num(1)), inReader)), typeText("ufix8"));
    EXPECT_EQ(textOf(types.getType(dutRef.getWire(num(1)), {})), typeText("sfix25_En15"));
    EXPECT_EQ(textOf(types.getType(dutRef.getWire(num(2)), {})), typeText("ufix8"));

    // The routes' keys survive the design XML.
    Design copy(ctx());
    expectRoundTrip(copy);
}

// Feedback loops in a device subsystem: one through a goto and a from,
// one through a subsystem, each read by a sum (which types nothing before
// it: the recorders' compiled types do not reach the loops), and a sum
// outside any loop.
const char* const kLoopModel = TREE_MODEL_START
    "block top/DUT SubSystem\n"
    "block top/DUT/Device SubSystem MaskType='Fennick Advanced Blockset Device Block' family='Opalon V' "
    "deviceMember='Opalon V GX' device='Auto' speed='fast'\n"
    "block top/DUT/In1 Inport Port='1'\n"
    "block top/DUT/Tagged S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix20_En15'}}\n"
    "block top/DUT/G Goto GotoTag='l' TagVisibility='local'\n"
    "block top/DUT/F From GotoTag='l'\n"
    "block top/DUT/D S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='SampleDelay' value='1' flexible='off' Parameters={'SampleDelay',1,1,{'sfix20_En15'}}\n"
    "block top/DUT/Around S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix20_En15'}}\n"
    "block top/DUT/Sub SubSystem\n"
    "block top/DUT/Sub/In1 Inport Port='1'\n"
    "block top/DUT/Sub/D S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='SampleDelay' value='2' flexible='off' Parameters={'SampleDelay',1,1,{'sfix20_En15'}}\n"
    "block top/DUT/Sub/Out1 Outport Port='1'\n"
    "block top/DUT/Open S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix17_En15'}}\n"
    "block top/DUT/Tap1 S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix21_En15'}}\n"
    "block top/DUT/Tap2 S-Function FunctionName='sfbprim' MaskType='Fennick Advanced Blockset primitive' "
    "Primitive='Add' nInputs='2' value='[2 1]' Parameters={'Add',2,1,{'sfix21_En15'}}\n"
    "block top/DUT/Out1 Outport Port='1'\n"
    "block top/DUT/Out2 Outport Port='2'\n"
    "block top/DUT/Out3 Outport Port='3'\n"
    "block top/R1 Recorder\nblock top/R2 Recorder\nblock top/R3 Recorder\n"
    "line top/A:1 -> top/DUT:1\n"
    "line top/DUT/In1:1 -> top/DUT/Tagged:1\n"
    "line top/DUT/Tagged:1 -> top/DUT/G:1\n"
    "line top/DUT/F:1 -> top/DUT/D:1\n"
    "line top/DUT/D:1 -> top/DUT/Tagged:2\n"
    "line top/DUT/Tagged:1 -> top/DUT/Tap1:1\n"
    "line top/DUT/In1:1 -> top/DUT/Tap1:2\n"
    "line top/DUT/Tap1:1 -> top/DUT/Out1:1\n"
    "line top/DUT/In1:1 -> top/DUT/Around:1\n"
    "line top/DUT/Sub:1 -> top/DUT/Around:2\n"
    "line top/DUT/Around:1 -> top/DUT/Sub:1\n"
    "line top/DUT/Sub/In1:1 -> top/DUT/Sub/D:1\n"
    "line top/DUT/Sub/D:1 -> top/DUT/Sub/Out1:1\n"
    "line top/DUT/Around:1 -> top/DUT/Tap2:1\n"
    "line top/DUT/In1:1 -> top/DUT/Tap2:2\n"
    "line top/DUT/Tap2:1 -> top/DUT/Out2:1\n"
    "line top/DUT/In1:1 -> top/DUT/Open:1\n"
    "line top/DUT/In1:1 -> top/DUT/Open:2\n"
    "line top/DUT/Open:1 -> top/DUT/Out3:1\n"
    "line top/DUT:1 -> top/R1:1\nline top/DUT:2 -> top/R2:1\nline top/DUT:3 -> top/R3:1\n";

class LoopHierarchy : public Hierarchy {
protected:
    const char* modelText() const override { return kLoopModel; }

    // The wires type pins hold, as "block.wire" in the model, sorted.
    std::vector<std::string> pinnedWires(const std::string& model) const {
        std::vector<std::string> pinned;
        for (const Block& b : modelOf(model))
            if (param(b, A_BLOCK_TYPE) == s("typePinBlock"))
                for (const Port& p : b.ports())
                    pinned.push_back(textOf(p.getWire().getBlock().getName()) + "." + textOf(p.getWire().getName()));
        std::sort(pinned.begin(), pinned.end());
        return pinned;
    }
};

// Each block types its outputs from its inputs, so no block of a loop can
// start: the wires of every loop keep the types Simulink compiled for
// them, and type inference types the whole design; the subsystem's input
// and the open sum keep what inference gives them.
TEST_F(LoopHierarchy, TheWiresOfEveryLoopKeepTheirCompiledTypes) {
    EXPECT_EQ(pinnedWires("top/DUT"), (std::vector<std::string>{"Around.primWireOut", "D.primWireOut", "F.fromWireOut",
                                                                "Sub.0", "Tagged.primWireOut", "input.0"}));
    EXPECT_EQ(pinnedWires("top/DUT/Sub"), std::vector<std::string>{});

    PassScheduler elision;
    elision.addPass(ElideFromGotoPass::sName);
    elision.apply(*mDesign);
    GlobalTypePass types;
    EXPECT_EQ(untypedWires(types), std::vector<std::string>{});
    const RefChain inDut = {&blockOf("top", "DUT")};
    EXPECT_EQ(textOf(types.getType(blockOf("top/DUT", "Open").getWire(key(A_PRIM_WIRE_OUT)), inDut)),
              typeText("sfix17_En15"));
}

}  // namespace
