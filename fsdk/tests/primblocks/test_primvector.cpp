// Vector unrolling of the primitive kinds that are not copied per element,
// through the vector unroll pass: reductions, scalar products, loops,
// demultiplexer lanes and tables; the design types again afterwards.
#include "fsdk/unrollvectorpass.h"
#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

class PrimVector : public test::PrimTest {
protected:
    void unroll() {
        run({UnrollVectorPass::sName});
        retype();
    }

    // A wire as "source.wire", with "[k]" for each vector level split off
    // by unpack blocks on the way, outermost first.
    static std::string element(const Wire& wire) {
        const Block& driver = wire.getBlock();
        if (typeOf(driver) == "vectorUnpackBlock") {
            const Port* input = driver.getPort(A_VUNPACK_PORT_IN.get(driver.getContext()));
            return (input ? element(input->getWire()) : "-") + "[" + wire.getName()->toString() + "]";
        }
        return driver.getName()->toString() + "." + wire.getName()->toString();
    }
    std::string elementFeeding(const Block& block, const PureValueRef& input) const {
        const Port* port = block.getPort(input);
        return port ? element(port->getWire()) : "-";
    }
    std::string elementFeeding(const Block& block, const std::string& input) const {
        return elementFeeding(block, key(input));
    }
};

// A reduction becomes one many-input block, element k on input k (level 0
// varying fastest), with a single reader-facing output.
TEST_F(PrimVector, ReductionsBecomeOneBlockWithAnInputPerElement) {
    struct Case {
        std::string kind, input, becomes;
        std::vector<std::string> feeds;  // input k's element
    };
    const std::vector<Case> cases = {
        {"addReduceBlock", "v4 s(8,0)", "addBlock", {"s0.o[0]", "s0.o[1]", "s0.o[2]", "s0.o[3]"}},
        {"bitJoinReduceBlock",
         "v3 v2 u(4,0)",
         "bitJoinBlock",
         {"s0.o[0][0]", "s0.o[0][1]", "s0.o[1][0]", "s0.o[1][1]", "s0.o[2][0]", "s0.o[2][1]"}},
    };
    for (const Case& c : cases) {
        clearDesign();
        log.entries.clear();
        Block* b = prim(c.kind, {{"0", c.input}}, {{"lutType", T("u(1,0)")}});
        reader(*b, "primWireOut", "k1");
        reader(*b, "primWireOut", "k2");
        unroll();
        EXPECT_EQ(nullptr, block("b")) << c.kind;
        const Block* made = block("b_vunroll");
        ASSERT_NE(nullptr, made) << c.kind;
        EXPECT_EQ(c.becomes, typeOf(*made));
        // Settings come along; connections do not.
        EXPECT_EQ(type(T("u(1,0)")), made->getParam(A_LUT_TYPE.get(ctx))) << c.kind;
        ASSERT_EQ(c.feeds.size(), made->port_size()) << c.kind;
        for (std::size_t k = 0; k < c.feeds.size(); ++k)
            EXPECT_EQ(c.feeds[k], elementFeeding(*made, num(static_cast<int>(k)))) << c.kind << " input " << k;
        for (const char* k : {"k1", "k2"}) EXPECT_EQ("b_vunroll.primWireOut", feed(*block(k), "i")) << c.kind;
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << c.kind;
        EXPECT_TRUE(log.entries.empty()) << c.kind;
    }
}

// Inputs alternate a0, b0, a1, b1, ...; a scalar operand feeds every pair.
TEST_F(PrimVector, ScalarProductInterleavesItsOperands) {
    Block* b = prim("scalarProductBlock", {{"0", "v3 s(8,0)"}, {"1", "s(6,0)"}});
    reader(*b, "primWireOut", "k");
    unroll();
    const Block* made = block("b_vunroll");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("scalarProductBlock", typeOf(*made));
    const std::vector<std::string> feeds = {"s0.o[0]", "s1.o", "s0.o[1]", "s1.o", "s0.o[2]", "s1.o"};
    ASSERT_EQ(feeds.size(), made->port_size());
    for (std::size_t k = 0; k < feeds.size(); ++k)
        EXPECT_EQ(feeds[k], elementFeeding(*made, num(static_cast<int>(k)))) << "input " << k;
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// One loop counts against one limit per element; go, enable and valid stay
// single.
TEST_F(PrimVector, LoopCountsAgainstOneLimitPerElement) {
    Block* b =
        prim("loopBlock", {{"loopPortLimit", "v3 u(4,0)"}, {"loopPortGo", "u(1,0)"}, {"loopPortEnable", "u(1,0)"}}, {},
             {"loopWireValue", "loopWireFirstIter", "loopWireLastIter", "loopWireValid"});
    for (const char* wire : {"loopWireValue", "loopWireFirstIter", "loopWireLastIter", "loopWireValid"})
        reader(*b, wire, std::string("k_") + wire);
    unroll();
    const Block* made = block("(b vunroll)");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("loopBlock", typeOf(*made));
    for (int i = 0; i < 3; ++i) {
        const std::string index = std::to_string(i);
        EXPECT_EQ("s0.o[" + index + "]", elementFeeding(*made, "(loopPortLimit " + index + ")"));
        for (const char* wire : {"loopWireValue", "loopWireFirstIter", "loopWireLastIter"}) {
            // Each element of the wire is served by the matching output.
            const Block& pack = block(std::string("k_") + wire)->getPort(str("i"))->getWire().getBlock();
            EXPECT_EQ("vectorPackBlock", typeOf(pack));
            EXPECT_EQ("(b vunroll).(" + std::string(wire) + " " + index + ")", feed(pack, num(i))) << wire;
        }
    }
    EXPECT_EQ("s1.o", feed(*made, "loopPortGo"));
    EXPECT_EQ("s2.o", feed(*made, "loopPortEnable"));
    EXPECT_EQ("(b vunroll).loopWireValid", feed(*block("k_loopWireValid"), "i"));
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    // A limit of two levels gives no value type, so the loop is reported
    // and stays whole.
    clearDesign();
    log.entries.clear();
    Block* nested = prim("loopBlock", {{"loopPortLimit", "v2 v3 u(4,0)"}, {"loopPortGo", "u(1,0)"}}, {},
                         {"loopWireValue", "loopWireValid"});
    unroll();
    EXPECT_EQ(nested, block("b"));
    EXPECT_EQ(nullptr, block("(b vunroll)"));
    EXPECT_EQ(std::vector<std::string>{"UNVEC_INVALID_WIRE_TYPE"}, errors());
}

// Lane l of a demultiplexer serves the outputs l·c .. l·c + c − 1 as its
// outputs 0 .. c − 1, c the channels per lane rounded up.
TEST_F(PrimVector, DemultiplexerSharesItsChannelsOverLanes) {
    struct Case {
        int channels, lanes;
        std::vector<std::pair<int, int>> served;  // output o: (lane, lane output)
    };
    const std::vector<Case> cases = {
        {8, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
        {8, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        clearDesign();
        log.entries.clear();
        std::vector<std::string> outputs;
        for (int o = 0; o < c.channels; ++o) outputs.push_back(std::to_string(o));
        Block* b = prim("demuxBlock",
                        {{"demuxPortData", "v" + std::to_string(c.lanes) + " s(8,0)"},
                         {"portValid", "u(1,0)"},
                         {"portChannel", "u(3,0)"}},
                        {{"demuxChannelCount", std::to_string(c.channels)}}, outputs);
        for (int o = 0; o < c.channels; ++o) reader(*b, std::to_string(o), "k" + std::to_string(o));
        unroll();
        EXPECT_EQ(nullptr, block("b"));
        for (int lane = 0; lane < c.lanes; ++lane) {
            const Block* made = block("(b vunroll " + std::to_string(lane) + ")");
            ASSERT_NE(nullptr, made) << lane;
            EXPECT_EQ("demuxBlock", typeOf(*made));
            EXPECT_EQ("s0.o[" + std::to_string(lane) + "]", elementFeeding(*made, "demuxPortData"));
            EXPECT_EQ("s1.o", feed(*made, "portValid"));
            EXPECT_EQ("s2.o", feed(*made, "portChannel"));
        }
        for (int o = 0; o < c.channels; ++o) {
            const auto& served = c.served[static_cast<std::size_t>(o)];
            EXPECT_EQ("(b vunroll " + std::to_string(served.first) + ")." + std::to_string(served.second),
                      feed(*block("k" + std::to_string(o)), "i"))
                << c.channels << " on " << c.lanes << ": output " << o;
        }
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
        EXPECT_TRUE(log.entries.empty());
    }
}

// Without channels there is nothing to share out: the block is reported
// and stays, its data input and readers untouched.
TEST_F(PrimVector, DemultiplexerWithoutChannelsStays) {
    for (const char* count : {"", "0", "-2", "many"}) {
        clearDesign();
        log.entries.clear();
        test::Pairs params;
        if (*count) params.push_back({"demuxChannelCount", count});
        Block* b =
            prim("demuxBlock", {{"demuxPortData", "v4 s(8,0)"}, {"portValid", "u(1,0)"}, {"portChannel", "u(2,0)"}},
                 params, {"0"});
        reader(*b, "0", "k");
        const std::size_t blocks = top->size();
        unroll();
        ASSERT_EQ(b, block("b")) << count;
        EXPECT_EQ(blocks, top->size()) << count;
        EXPECT_EQ("s0.o", feed(*b, "demuxPortData")) << count;
        EXPECT_EQ("b.0", feed(*block("k"), "i")) << count;
        ASSERT_EQ(std::vector<std::string>{"UNVEC_DEMUX_WITHOUT_LANES"}, errors()) << count;
        EXPECT_EQ("4", log.entries.back().params.at("laneCount")) << count;
    }
}

// A table is copied per element, each copy typed by the scalar output type.
TEST_F(PrimVector, TableCopiesGetTheScalarType) {
    // Typed after its address, so that the result is a vector.
    Block* b = prim("lutBlock", {{"lutPortAddr", "v4 u(2,0)"}}, {{"lutData", "(1 2 3 -4)"}}, {"primWireOut"}, "z");
    reader(*b, "primWireOut", "k");
    const std::string element = T("s(4,0)");
    ASSERT_EQ(T("v4 s(4,0)"), wireType(*b, "primWireOut"));
    unroll();
    for (int i = 0; i < 4; ++i) {
        const Block* copy = block("(z " + std::to_string(i) + ")");
        ASSERT_NE(nullptr, copy) << i;
        EXPECT_EQ(type(element), copy->getParam(A_LUT_TYPE.get(ctx))) << i;
        EXPECT_EQ("s0.o[" + std::to_string(i) + "]", elementFeeding(*copy, "lutPortAddr"));
        EXPECT_EQ(element, wireType(*copy, "primWireOut"));
    }
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());
}

// A table whose entries are vectors gives each copy its element's column,
// a one-level and a two-level vector alike.
TEST_F(PrimVector, TableCopiesReadTheirOwnColumn) {
    struct Case {
        std::string address, data, output;
        std::vector<std::string> columns;  // copy k's table, flat order
        std::vector<std::string> copies;   // copy k's name
    };
    const std::vector<Case> cases = {
        {"v2 u(2,0)",
         "((vectorRollTag 1 -2) (vectorRollTag 3 4) (vectorRollTag -5 6))",
         "v2 s(4,0)",
         {"(1 3 -5)", "(-2 4 6)"},
         {"(z 0)", "(z 1)"}},
        {"v2 v2 u(1,0)",
         "((vectorRollTag (vectorRollTag 1 2) (vectorRollTag 3 4)) "
         "(vectorRollTag (vectorRollTag 5 6) (vectorRollTag 7 -1)))",
         "v2 v2 s(4,0)",
         {"(1 5)", "(2 6)", "(3 7)", "(4 -1)"},
         {"(z 0 0)", "(z 0 1)", "(z 1 0)", "(z 1 1)"}},
    };
    for (const Case& c : cases) {
        clearDesign();
        Block* b = prim("lutBlock", {{"lutPortAddr", c.address}}, {{"lutData", c.data}}, {"primWireOut"}, "z");
        reader(*b, "primWireOut", "k");
        ASSERT_EQ(T(c.output), wireType(*b, "primWireOut")) << c.address;
        unroll();
        for (std::size_t k = 0; k < c.copies.size(); ++k) {
            const Block* copy = block(c.copies[k]);
            ASSERT_NE(nullptr, copy) << c.address << " " << c.copies[k];
            EXPECT_EQ(type(c.columns[k]), copy->getParam(A_LUT_DATA.get(ctx))) << c.address << " " << k;
            EXPECT_EQ(T("s(4,0)"), wireType(*copy, "primWireOut")) << c.address << " " << k;
        }
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << c.address;
    }
}

}  // namespace
}  // namespace fsdk
