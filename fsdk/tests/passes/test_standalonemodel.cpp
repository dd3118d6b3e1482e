// Standalone top levels: which subsystems get one, the settings it takes
// from the internal root, how bus requests, read data and the subsystem's
// own signals are wired around the subsystem and the fabric, and the
// subsystem that has read data but no read-data-valid output.
#include <functional>

#include "fsdk/busblocks_names.h"
#include "fsdk/corridorblocks.h"
#include "fsdk/standalonemodelpass.h"
#include "unrolldesigns.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::addModelRef;
using test::link;

const std::string kU32 = "(typeUFixed 32 0)";
const std::string kU1 = "(typeUFixed 1 0)";
const std::string kU3 = "(typeUFixed 3 0)";
const std::string kU8 = "(typeUFixed 8 0)";

// A design as the bus passes leave it: the fabric model "fabric" on the
// interface "ctrl", the internal root "root" holding the fabric block "fab"
// and an instance "subInst" of the subsystem "sub". The fabric block drives
// the subsystem's bus requests and reads back its read data; its input "q"
// is left open.
class StandaloneModels : public test::UnrollTest {
protected:
    StandaloneModels()
        : fabric(Model::create(*design, "fabric")),
          root(Model::create(*design, "root")),
          sub(Model::create(*design, "sub")),
          address(k(A_CORRIDOR_MM_ADDRESS)),
          write(k(A_CORRIDOR_MM_WRITE)),
          writeData(k(A_CORRIDOR_MM_WRITEDATA)),
          readData(k(A_CORRIDOR_MM_READDATA)),
          readValid(k(A_CORRIDOR_MM_READDATAVALID)) {
        set(*fabric, A_IS_DECODE_MAGIC_BLOCK, A_TRUE.get(ctx));
        set(*fabric, A_CORRIDOR_MM_SLAVE_INTERFACE_NAME, str("ctrl"));
        set(*fabric, A_BUS_ACCESS_MODE, A_BUS_ACCESS_READ_WRITE.get(ctx));
        set(*fabric, A_BUS_ATBS_ENABLED, A_TRUE.get(ctx));
        set(*root, A_SYNTH_OUTPUT_MODE, A_SYNTH_OUTPUT_INTERNAL_ROOT.get(ctx));
        set(*root, A_SYNTH_CLOCK_FREQ, num(100));
        set(*sub, A_SIMULINK_PATH, str("top/sub"));
        set(*sub, A_BUS_DISABLE_INDIVIDUAL_ATB, A_TRUE.get(ctx));
        set(*sub, A_BUS_ACCESS_MODE, A_BUS_ACCESS_READ.get(ctx));

        // The fabric: requests out, read data and "q" in.
        Block* fabricIn = addBlock(*fabric, "in", A_INPUT_BLOCK.getString());
        Block* fabricOut = addBlock(*fabric, "out", A_OUTPUT_BLOCK.getString());
        Block* requests = typed(*fabric, "req", {}, {{"a", kU32}, {"w", kU1}, {"d", kU32}});
        link(*requests, str("a"), *fabricOut, address);
        link(*requests, str("w"), *fabricOut, write);
        link(*requests, str("d"), *fabricOut, writeData);
        Block* sink = typed(*fabric, "sink", {{"x", kU32}, {"y", kU1}, {"z", kU3}}, {});
        link(*fabricIn, readData, *sink, str("x"));
        link(*fabricIn, readValid, *sink, str("y"));
        link(*fabricIn, str("q"), *sink, str("z"));

        // The subsystem: requests and "din" in, read data and "dout" out.
        subIn = addBlock(*sub, "in", A_INPUT_BLOCK.getString());
        subOut = addBlock(*sub, "out", A_OUTPUT_BLOCK.getString());
        Block* inner = typed(*sub, "core", {{"a", kU32}, {"w", kU1}, {"d", kU32}, {"i", kU8}},
                             {{"r", kU32}, {"v", kU1}, {"o", kU8}});
        link(*subIn, address, *inner, str("a"));
        link(*subIn, write, *inner, str("w"));
        link(*subIn, writeData, *inner, str("d"));
        link(*subIn, str("din"), *inner, str("i"));
        link(*inner, str("r"), *subOut, readData);
        link(*inner, str("v"), *subOut, readValid);
        link(*inner, str("o"), *subOut, str("dout"));

        // The internal root.
        fab = addModelRef(*root, "fab", *fabric);
        set(*fab, A_IS_DECODE_MAGIC_BLOCK, A_TRUE.get(ctx));
        subInst = addModelRef(*root, "subInst", *sub);
        Block* data = typed(*root, "data", {}, {{"o", kU8}, {"q", kU3}});
        for (const PureValueRef& request : {address, write, writeData}) link(*fab, request, *subInst, request);
        link(*data, str("o"), *subInst, str("din"));
        link(*subInst, readData, *fab, readData);
        link(*subInst, readValid, *fab, readValid);
        link(*data, str("q"), *fab, str("q"));
        Block* user = typed(*root, "user", {{"i", kU8}}, {});
        link(*subInst, str("dout"), *user, str("i"));
    }

    PureValueRef k(const StaticString& signal) const {
        return getCorridorMMPortName(signal.get(ctx), StringValue::get("ctrl", ctx));
    }
    void set(Node& node, const StaticString& key, const PureValueRef& value) { node.setParam(key.get(ctx), value); }

    Model* topLevel() const {
        return design->getModel(PureTupleValue::get(str("standaloneTopLevel"), str("sub"), ctx));
    }
    // "block.wire" feeding the input of the block named by its text form.
    std::string feeds(const Model& model, const std::string& blockName, const PureValueRef& key) const {
        const Block* b = model.getBlock(type(blockName));
        return b ? feed(*b, key) : "no block " + blockName;
    }
    std::string param(const Node& node, const StaticString& key) const {
        const ValueRefBase<const Value> value = node.getParam(key.get(ctx));
        return value.valid() ? value->toString() : "-";
    }

    Model* fabric;
    Model* root;
    Model* sub;
    Block* subIn;
    Block* subOut;
    Block* fab;
    Block* subInst;
    const PureValueRef address, write, writeData, readData, readValid;
    // The design's models before the pass (the fixture's "top" among them).
    const std::size_t models = design->size();
};

TEST_F(StandaloneModels, ATopLevelTakesTheRootsSettingsAsAStandaloneRoot) {
    run({StandaloneModelPass::sName});
    EXPECT_TRUE(log.entries.empty());
    const Model* t = topLevel();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(models + 1, design->size());
    EXPECT_EQ("100", param(*t, A_SYNTH_CLOCK_FREQ));
    EXPECT_EQ("synthOutputStandaloneRoot", param(*t, A_SYNTH_OUTPUT_MODE));
    EXPECT_EQ("true", param(*t, A_SYNTH_CIRCUIT_TIMED));
    EXPECT_EQ("standaloneTopLevel_sub", param(*t, A_SIMULINK_PATH));
    EXPECT_EQ("sub", param(*t, A_OVERRIDE_FILENAME));
    EXPECT_EQ("root", param(*t, A_OVERRIDE_ENTITYNAME));
    EXPECT_EQ("false", param(*t, A_GENERATE_HWTCL));

    const Block* mb = t->getBlock(str("sub"));
    const Block* db = t->getBlock(str("fabric"));
    ASSERT_TRUE(mb && db);
    EXPECT_EQ(sub->value(), mb->getParam(A_MODEL_NODE.get(ctx)));
    EXPECT_EQ(fabric->value(), db->getParam(A_MODEL_NODE.get(ctx)));
    EXPECT_EQ("busAccessRead", param(*mb, A_BUS_ACCESS_MODE));
    EXPECT_EQ("busAccessReadWrite", param(*db, A_BUS_ACCESS_MODE));
    const Block* busIn = t->getBlock(str("busIn"));
    ASSERT_NE(nullptr, busIn);
    EXPECT_EQ("ctrl", param(*busIn, A_CORRIDOR_MM_SLAVE_INTERFACE_NAME));
    EXPECT_EQ("true", param(*busIn, A_BUS_ATBS_ENABLED));
    EXPECT_EQ("-", param(*busIn, A_OVERRIDE_FILENAME));

    // The new model is a standalone root, never handled as a subsystem.
    run({StandaloneModelPass::sName});
    EXPECT_EQ(nullptr, design->getModel(type("(standaloneTopLevel (standaloneTopLevel sub))")));
}

// A read-write fabric and a subsystem that answers reads: every request
// reaches both through unscheduled blocks of their own, no read strobe is
// routed, and a selector chooses the read data.
TEST_F(StandaloneModels, BothSidesAnswerReadsThroughTheSelector) {
    run({StandaloneModelPass::sName});
    const Model& t = *topLevel();
    for (const std::string& target : {std::string("fabric"), std::string("sub")}) {
        for (const PureValueRef& request : {address, write, writeData}) {
            const std::string unsched = "(" + target + " " + request->toString() + " unsched)";
            EXPECT_EQ(unsched + "." + request->toString(), feeds(t, target, request));
            EXPECT_EQ("busIn." + request->toString(), feeds(t, unsched, request));
        }
    }
    EXPECT_EQ(nullptr, t.getBlock(type("(fabric " + k(A_CORRIDOR_MM_READ)->toString() + " unsched)")));
    for (const PureValueRef& request : {address, write, writeData})
        EXPECT_EQ("input." + request->toString(), feeds(t, "busIn", request));

    const PureValueRef dataKey = PureTupleValue::get(A_SELECT_PORTKEY_DATA.get(ctx), num(0), ctx);
    const PureValueRef ctrlKey = PureTupleValue::get(A_SELECT_PORTKEY_CTRL.get(ctx), num(0), ctx);
    const PureValueRef dataKey1 = PureTupleValue::get(A_SELECT_PORTKEY_DATA.get(ctx), num(1), ctx);
    const PureValueRef ctrlKey1 = PureTupleValue::get(A_SELECT_PORTKEY_CTRL.get(ctx), num(1), ctx);
    EXPECT_EQ("fabric." + readData->toString(), feeds(t, "bus_selector", dataKey));
    EXPECT_EQ("fabric." + readValid->toString(), feeds(t, "bus_selector", ctrlKey));
    EXPECT_EQ("sub." + readData->toString(), feeds(t, "bus_selector", dataKey1));
    EXPECT_EQ("sub." + readValid->toString(), feeds(t, "bus_selector", ctrlKey1));
    EXPECT_EQ("bus_zero.primWireOut", feeds(t, "bus_selector", A_SELECT_PORT_DEFAULT_DATA.get(ctx)));
    EXPECT_EQ("bus_selector.primWireOut", feeds(t, "busOut", readData));
    EXPECT_EQ("bus_selector.selectWireValid", feeds(t, "busOut", readValid));
    EXPECT_EQ("busOut." + readData->toString(), feeds(t, "output", readData));
    EXPECT_EQ("busOut." + readValid->toString(), feeds(t, "output", readValid));
    // The subsystem's read data also reach the fabric, as in the root, and
    // their type pin.
    EXPECT_EQ(3u, t.getBlock(str("sub"))->getWire(readData)->port_size());
    EXPECT_EQ("sub." + readData->toString(), feeds(t, "fabric", readData));
    EXPECT_EQ(nullptr, t.getBlock(type("(fabric unsched)")));
}

// The subsystem's own signals: from the top-level input or to the output,
// each pinned to the type it has in the root; the fabric's open input gets
// a zero of its type, and pipelined reads a wait request that never waits.
TEST_F(StandaloneModels, SignalsArePinnedAndOpenFabricInputsGrounded) {
    set(*root, A_BUS_USE_PIPELINED_READS, A_TRUE.get(ctx));
    addBlock(*root, "rootBus", A_BUS_IN_BLOCK.getString());
    run({StandaloneModelPass::sName});
    const Model& t = *topLevel();
    // The bus input is generated under the name of the root's.
    EXPECT_EQ("root_rootBus", param(*t.getBlock(str("busIn")), A_OVERRIDE_FILENAME));
    EXPECT_EQ("input.din", feeds(t, "sub", str("din")));
    const Block* dout = t.getBlock(str("type_dout"));
    const Block* din = t.getBlock(str("type_din"));
    const Block* data = t.getBlock(str("type_" + readData->toString()));
    ASSERT_TRUE(dout && din && data);
    EXPECT_EQ(kU8, param(*din, A_TYPE_PIN_TYPE));
    EXPECT_EQ(kU8, param(*dout, A_TYPE_PIN_TYPE));
    EXPECT_EQ(kU32, param(*data, A_TYPE_PIN_TYPE));
    EXPECT_EQ("input.din", feed(*din, num(0)));
    EXPECT_EQ("sub.dout", feed(*dout, num(0)));
    EXPECT_EQ("sub.dout", feeds(t, "output", str("dout")));

    EXPECT_EQ("(q gnd).primWireOut", feeds(t, "fabric", str("q")));
    const Block* ground = t.getBlock(type("(q gnd)"));
    ASSERT_NE(nullptr, ground);
    EXPECT_EQ("0", param(*ground, A_CONST_VALUE));
    EXPECT_EQ(kU3, param(*ground, A_CONST_TYPE));

    const std::string waitRequest = k(A_CORRIDOR_MM_WAITREQUEST)->toString();
    const std::string zero = "((standaloneTopLevel sub) waitreq)";
    EXPECT_EQ(zero + ".primWireOut", feeds(t, "busOut", k(A_CORRIDOR_MM_WAITREQUEST)));
    EXPECT_EQ("busOut." + waitRequest, feeds(t, "output", k(A_CORRIDOR_MM_WAITREQUEST)));
    EXPECT_EQ("-", param(*t.getBlock(type(zero)), A_CONST_TYPE));
}

// A read-only fabric and a subsystem without read data: the read strobe
// reaches the fabric, and the fabric's read data pass through one
// unscheduled block.
TEST_F(StandaloneModels, OneSideAnsweringReadsPassesThroughAnUnscheduledBlock) {
    set(*fabric, A_BUS_ACCESS_MODE, A_BUS_ACCESS_READ.get(ctx));
    subOut->setParam(readData, ValueRefBase<Value>());
    subOut->setParam(readValid, ValueRefBase<Value>());
    delete subInst->getWire(readData);
    delete subInst->getWire(readValid);
    run({StandaloneModelPass::sName});
    EXPECT_TRUE(log.entries.empty());
    const Model& t = *topLevel();
    const PureValueRef read = k(A_CORRIDOR_MM_READ);
    for (const PureValueRef& request : {address, read}) {
        const std::string unsched = "(fabric " + request->toString() + " unsched)";
        EXPECT_EQ(unsched + "." + request->toString(), feeds(t, "fabric", request));
        EXPECT_EQ("busIn." + request->toString(), feeds(t, unsched, request));
    }
    // Neither writes nor requests to the subsystem.
    EXPECT_EQ(nullptr, t.getBlock(type("(fabric " + write->toString() + " unsched)")));
    EXPECT_EQ(nullptr, t.getBlock(type("(sub " + address->toString() + " unsched)")));
    EXPECT_EQ(nullptr, t.getBlock(str("bus_selector")));
    for (const PureValueRef& signal : {readData, readValid}) {
        EXPECT_EQ("fabric." + signal->toString(), feeds(t, "(fabric unsched)", signal));
        EXPECT_EQ("(fabric unsched)." + signal->toString(), feeds(t, "busOut", signal));
        EXPECT_EQ("busOut." + signal->toString(), feeds(t, "output", signal));
    }
}

// Read data come from the subsystem alone when the fabric is not readable.
TEST_F(StandaloneModels, AWriteOnlyFabricPassesTheSubsystemsReadData) {
    set(*fabric, A_BUS_ACCESS_MODE, A_BUS_ACCESS_WRITE.get(ctx));
    run({StandaloneModelPass::sName});
    const Model& t = *topLevel();
    EXPECT_EQ(nullptr, t.getBlock(str("bus_selector")));
    for (const PureValueRef& signal : {readData, readValid})
        EXPECT_EQ("sub." + signal->toString(), feeds(t, "(fabric unsched)", signal));
}

// Read data without read-data-valid cannot be read back: the subsystem is
// reported and gets no top level.
TEST_F(StandaloneModels, ReadDataWithoutValidIsRefused) {
    subOut->setParam(readValid, ValueRefBase<Value>());
    delete subInst->getWire(readValid);
    run({StandaloneModelPass::sName});
    EXPECT_EQ(nullptr, topLevel());
    EXPECT_EQ(models, design->size());
    ASSERT_EQ(std::vector<std::string>{"STANDALONE_READ_DATA_WITHOUT_VALID"}, messages());
    EXPECT_EQ(sub->value()->toString(), log.entries[0].params.at("model"));
    EXPECT_EQ(readValid->toString(), log.entries[0].params.at("wire"));
}

// Only subsystems with a Simulink path, no root mode and the setting on get
// a top level, and only in a design with a fabric, a root and a fabric
// block.
TEST_F(StandaloneModels, OnlyMarkedSubsystemsOfBusDesignsGetATopLevel) {
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"setting false", [&] { set(*sub, A_BUS_DISABLE_INDIVIDUAL_ATB, A_FALSE.get(ctx)); }},
        {"setting absent", [&] { set(*sub, A_BUS_DISABLE_INDIVIDUAL_ATB, PureValueRef()); }},
        {"no Simulink path", [&] { set(*sub, A_SIMULINK_PATH, PureValueRef()); }},
        {"a standalone root", [&] { set(*sub, A_SYNTH_OUTPUT_MODE, A_SYNTH_OUTPUT_STANDALONE_ROOT.get(ctx)); }},
        {"no fabric model", [&] { set(*fabric, A_IS_DECODE_MAGIC_BLOCK, PureValueRef()); }},
        {"no fabric block", [&] { set(*fab, A_IS_DECODE_MAGIC_BLOCK, A_FALSE.get(ctx)); }},
        {"no internal root", [&] { set(*root, A_SYNTH_OUTPUT_MODE, PureValueRef()); }},
    };
    for (const auto& c : cases) {
        c.second();
        run({StandaloneModelPass::sName});
        EXPECT_EQ(nullptr, topLevel()) << c.first;
        EXPECT_EQ(models, design->size()) << c.first;
        // Back to the marked design.
        set(*sub, A_BUS_DISABLE_INDIVIDUAL_ATB, A_TRUE.get(ctx));
        set(*sub, A_SIMULINK_PATH, str("top/sub"));
        set(*sub, A_SYNTH_OUTPUT_MODE, PureValueRef());
        set(*fabric, A_IS_DECODE_MAGIC_BLOCK, A_TRUE.get(ctx));
        set(*fab, A_IS_DECODE_MAGIC_BLOCK, A_TRUE.get(ctx));
        set(*root, A_SYNTH_OUTPUT_MODE, A_SYNTH_OUTPUT_INTERNAL_ROOT.get(ctx));
    }
    EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace fsdk
