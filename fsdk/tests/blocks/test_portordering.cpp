// Positional numbering of ports and wires: each registered block type
// against its operand convention, the positional default, and the checks on
// numbers outside a handler's range and on missing ports and wires.
#include <gtest/gtest.h>

#include <testsupport/kitchecks.h>

#include "fsdk/globals.h"
#include "fsdk/portorderinghandlers.h"
#include "fsdk/primblocks_names.h"
#include "graphsupport.h"
#include "typinghandlers.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;

class PortOrdering : public test::GraphTest {
protected:
    PortOrdering() : top(Model::create(*design, "top")), driver(test::addBlock(*top, "driver", "source")) {
        registerPortOrderingHandlers(*ctx);
    }

    PureValueRef key(const std::string& text) const { return PureValueRef(Value::parse(text, ctx)); }

    // A block of the type with inputs under the keys (each fed by a wire of
    // its own) and output wires of the names, all in value text form.
    Block& block(const std::string& type, const std::vector<std::string>& ports,
                 const std::vector<std::string>& wires) {
        Block* b = test::addBlock(*top, "b" + std::to_string(count++), type);
        for (const std::string& port : ports) {
            Wire* feed = Wire::create(*driver, "w" + std::to_string(count++));
            b->setParam(key(port), *feed);
        }
        for (const std::string& wire : wires) Wire::create(*b, key(wire));
        return *b;
    }

    const PortOrderingHandler& handlerOf(const StaticString& type) const {
        const PortOrderingHandler* handler = ctx->getBlockClass(type.get(ctx))->lookupHandler<PortOrderingHandler>();
        EXPECT_NE(handler, nullptr) << type.getString();
        return handler ? *handler : fallback;
    }

    // The key texts of inputs 0 .. n-1 and outputs 0 .. m-1, through the
    // const lookups.
    static std::vector<std::string> inputs(const PortOrderingHandler& h, const Block& b, int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) keys.push_back(h.getInputPortByNumber(b, i).getName()->toString());
        return keys;
    }
    static std::vector<std::string> outputs(const PortOrderingHandler& h, const Block& b, int n) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back(h.getOutputWireByNumber(b, i).getName()->toString());
        return names;
    }

    Model* top;
    Block* driver;
    int count = 0;
    const DefaultPortOrderingHandler fallback;
};

using Keys = std::vector<std::string>;

TEST_F(PortOrdering, EachRegisteredTypeFollowsItsConvention) {
    struct Case {
        const StaticString* type;
        Keys ports;  // as the block has them
        Keys wires;
        Keys inputOrder;  // as the handler numbers them
        Keys outputOrder;
    };
    const std::vector<Case> cases = {
        {&A_CHANNEL_IN_BLOCK,
         {"1", "0", "portChannel", "portValid"},
         {"0", "wireChannel", "wireValid"},
         {"portValid", "portChannel", "0", "1"},
         {"wireValid", "wireChannel", "0"}},
        {&A_CHANNEL_OUT_BLOCK,
         {"0", "portChannel", "portValid", "portPacketBegin"},
         {"0", "1", "wireChannel", "wireValid", "wirePacketBegin"},
         {"portPacketBegin", "portValid", "portChannel", "0"},
         {"wirePacketBegin", "wireValid", "wireChannel", "0", "1"}},
        {&A_MUX_BLOCK,
         {"2", "1", "0", "muxPortSelect"},
         {"primWireOut"},
         {"muxPortSelect", "0", "1", "2"},
         {"primWireOut"}},
        {&A_SELECT_BLOCK,
         {"(selectPortkeyData 1)", "(selectPortkeyCtrl 1)", "(selectPortkeyData 0)", "(selectPortkeyCtrl 0)",
          "selectPortDefaultData"},
         {"primWireOut"},
         {"selectPortDefaultData", "(selectPortkeyCtrl 0)", "(selectPortkeyData 0)", "(selectPortkeyCtrl 1)",
          "(selectPortkeyData 1)"},
         {"primWireOut"}},
        {&A_DUAL_MEM_BLOCK,
         {"dualMemPortData2", "dualMemPortAddr2", "dualMemPortWrite2En", "dualMemPortData1", "dualMemPortAddr1",
          "dualMemPortWrite1En"},
         {"dualMemWireData2", "dualMemWireData1"},
         {"dualMemPortData1", "dualMemPortAddr1", "dualMemPortWrite1En", "dualMemPortAddr2", "dualMemPortWrite2En",
          "dualMemPortData2"},
         {"dualMemWireData1", "dualMemWireData2"}},
        {&A_CPACK_BLOCK,
         {"complexPackPortImag", "complexPackPortReal"},
         {"complexPackWireOut"},
         {"complexPackPortReal", "complexPackPortImag"},
         {"complexPackWireOut", "complexPackWireOut"}},
        {&A_CUNPACK_BLOCK,
         {"complexUnpackPortIn"},
         {"complexUnpackWireImag", "complexUnpackWireReal"},
         {"complexUnpackPortIn", "complexUnpackPortIn"},
         {"complexUnpackWireReal", "complexUnpackWireImag"}},
        {&A_MINMAX_BLOCK,
         {"1", "0", "minMaxPortSelect"},
         {"primWireOut"},
         {"minMaxPortSelect", "0", "1"},
         {"primWireOut"}},
        {&A_ADD_SLOAD_BLOCK,
         {"addSLoadPortLoadValue", "addSLoadPortLoadCtrl", "1", "0"},
         {"primWireOut"},
         {"0", "1", "addSLoadPortLoadCtrl", "addSLoadPortLoadValue"},
         {"primWireOut"}},
        {&A_ADDSUB_BLOCK,
         {"1", "0", "addSubPortSelect"},
         {"primWireOut"},
         {"addSubPortSelect", "0", "1"},
         {"primWireOut"}},
        {&A_COMPARECTRL_BLOCK,
         {"1", "0", "comparePortSelect"},
         {"primWireOut"},
         {"comparePortSelect", "0", "1"},
         {"primWireOut"}},
        {&A_CORDIC_BLOCK,
         {"cordicPortMode", "cordicPortAngle", "cordicPortY", "cordicPortX"},
         {"cordicWireAngle", "cordicWireY", "cordicWireX"},
         {"cordicPortX", "cordicPortY", "cordicPortAngle", "cordicPortMode"},
         {"cordicWireX", "cordicWireY", "cordicWireAngle"}},
        {&A_ADDSUBFUSED_BLOCK, {"1", "0"}, {"primWireAux", "primWireOut"}, {"0", "1"}, {"primWireOut", "primWireAux"}},
        {&A_SINCOSFUSED_BLOCK, {"0"}, {"primWireAux", "primWireOut"}, {"0"}, {"primWireOut", "primWireAux"}},
    };
    for (const Case& c : cases) {
        const Block& b = block(c.type->getString(), c.ports, c.wires);
        const PortOrderingHandler& h = handlerOf(*c.type);
        EXPECT_EQ(inputs(h, b, static_cast<int>(c.inputOrder.size())), c.inputOrder) << c.type->getString();
        EXPECT_EQ(outputs(h, b, static_cast<int>(c.outputOrder.size())), c.outputOrder) << c.type->getString();
    }
}

TEST_F(PortOrdering, NumbersOutsideTheRangeFailTheirChecks) {
    struct Case {
        const StaticString* type;
        Keys ports, wires;
        bool input;
        int n;
        std::string check;
    };
    const Keys two = {"0", "1"};
    const std::vector<Case> cases = {
        {&A_MUX_BLOCK, {"muxPortSelect", "0"}, {"primWireOut"}, false, 1, "n == 0"},
        {&A_MUX_BLOCK, {"0"}, {"primWireOut"}, true, 0, "port"},
        {&A_MUX_BLOCK, {"muxPortSelect"}, {}, false, 0, "&outputWire"},
        {&A_SELECT_BLOCK, {"selectPortDefaultData"}, {"primWireOut"}, true, 1, "port"},
        {&A_SELECT_BLOCK, {"selectPortDefaultData"}, {"primWireOut"}, false, 2, "n == 0"},
        {&A_DUAL_MEM_BLOCK, {}, {}, true, 6, "n >= 0 && n < 6"},
        {&A_DUAL_MEM_BLOCK, {}, {}, true, -1, "n >= 0 && n < 6"},
        {&A_DUAL_MEM_BLOCK, {}, {}, true, 0, "port"},
        {&A_DUAL_MEM_BLOCK, {}, {"dualMemWireData1"}, false, 2, "n == 0 || n == 1"},
        {&A_DUAL_MEM_BLOCK, {}, {"dualMemWireData1"}, false, 1, "outputWire"},
        {&A_MINMAX_BLOCK, two, {"primWireOut"}, true, 3, "n >= 0 && n < 3"},
        {&A_ADDSUB_BLOCK, two, {"primWireOut"}, false, 1, "n == 0"},
        {&A_COMPARECTRL_BLOCK, two, {}, false, 0, "outputWire"},
        {&A_ADD_SLOAD_BLOCK, two, {"primWireOut"}, true, 4, "n >= 0 && n < 4"},
        {&A_ADD_SLOAD_BLOCK, two, {"primWireOut"}, true, 2, "port"},
        {&A_CORDIC_BLOCK, {}, {}, true, 4, "n >= 0 && n < 4"},
        {&A_CORDIC_BLOCK, {}, {"cordicWireX"}, false, 3, "n >= 0 && n < 3"},
        {&A_CORDIC_BLOCK, {}, {"cordicWireX"}, false, 1, "outputWire"},
        {&A_SINCOSFUSED_BLOCK, two, {"primWireOut"}, false, 2, "n < 2"},
        {&A_SINCOSFUSED_BLOCK, two, {"primWireOut"}, false, -1, "n < 2"},
        {&A_SINCOSFUSED_BLOCK, two, {"primWireOut"}, false, 1, "requestedWire"},
        {&A_SINCOSFUSED_BLOCK, two, {"primWireOut"}, true, 2, "port"},
        {&A_CPACK_BLOCK, {"complexPackPortReal"}, {}, true, 2, "n < 2"},
        {&A_CPACK_BLOCK, {"complexPackPortReal"}, {}, true, 1, "port"},
        {&A_CPACK_BLOCK, {"complexPackPortReal"}, {}, false, 0, "&outputWire"},
        {&A_CUNPACK_BLOCK, {"complexUnpackPortIn"}, {"complexUnpackWireReal"}, false, 2, "n < 2"},
        {&A_CUNPACK_BLOCK, {"complexUnpackPortIn"}, {"complexUnpackWireReal"}, false, 1, "wire"},
        {&A_CHANNEL_IN_BLOCK, {"portValid", "portChannel", "0"}, {"wireValid"}, true, 3, "port"},
        {&A_CHANNEL_IN_BLOCK, {"portValid", "portChannel", "0"}, {"wireValid"}, false, 1, "wire"},
    };
    for (const Case& c : cases) {
        Block& b = block(c.type->getString(), c.ports, c.wires);
        const PortOrderingHandler& h = handlerOf(*c.type);
        const std::string failed = failedCheck([&] {
            if (c.input)
                h.getInputPortByNumber(b, c.n);
            else
                h.getOutputWireByNumber(b, c.n);
        });
        EXPECT_EQ(failed, c.check) << c.type->getString() << " " << c.input << " " << c.n;
    }
}

TEST_F(PortOrdering, DefaultIsPositional) {
    // Numbers sort before strings.
    Block& b = block("anything", {"a", "1", "0"}, {"z", "0"});
    const DefaultPortOrderingHandler h;
    EXPECT_EQ(inputs(h, b, 3), (Keys{"0", "1", "a"}));
    EXPECT_EQ(outputs(h, b, 2), (Keys{"0", "z"}));
    EXPECT_EQ(&h.getInputPortByNumber(b, 2), b.getPort(str("a")));
    for (int n : {3, -1}) EXPECT_EQ(failedCheck([&] { h.getInputPortByNumber(b, n); }), "it != block.port_end()") << n;
    for (int n : {2, -1}) EXPECT_EQ(failedCheck([&] { h.getOutputWireByNumber(b, n); }), "it != block.end()") << n;
}

// A check handler that returns must not lead to a reference to nothing.
TEST_F(PortOrdering, ReturningCheckHandlerGetsAnException) {
    Block& b = block(A_MUX_BLOCK.getString(), {"0"}, {});
    const PortOrderingHandler& h = handlerOf(A_MUX_BLOCK);
    std::vector<std::string> checks = testsupport::checksRecordedDuring([&] {
        EXPECT_THROW(h.getInputPortByNumber(b, 0), std::out_of_range);
        EXPECT_THROW(h.getOutputWireByNumber(b, 4), std::out_of_range);
    });
    EXPECT_EQ(checks, (std::vector<std::string>{"port", "n == 0", "&outputWire"}));
}

TEST_F(PortOrdering, RegisteredPerContextAndNotForOtherTypes) {
    EXPECT_EQ(ctx->getBlockClass(A_ADD_BLOCK.get(ctx))->lookupHandler<PortOrderingHandler>(), nullptr);
    const PortOrderingHandler* here = &handlerOf(A_MUX_BLOCK);
    EXPECT_NE(here, &handlerOf(A_SELECT_BLOCK));
    EXPECT_NE(&handlerOf(A_CHANNEL_IN_BLOCK), &handlerOf(A_CHANNEL_OUT_BLOCK));
    ContextMgr other;
    registerPortOrderingHandlers(*other.context());
    const PortOrderingHandler* there =
        other.context()->getBlockClass(A_MUX_BLOCK.get(other.context()))->lookupHandler<PortOrderingHandler>();
    ASSERT_NE(there, nullptr);
    EXPECT_NE(there, here);
    EXPECT_NE(dynamic_cast<const MuxHandler*>(there), nullptr);
}

}  // namespace
}  // namespace fsdk
