// The primitive kinds in the floating-point decomposition: the parameters
// that tell their components apart, and the two kinds rebuilt inside their
// components.
#include "fsdk/decomposefloathandler.h"
#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

class PrimFloatDecompose : public test::PrimTest {
protected:
    const DecomposeFloatHandler* handlerOf(const Block& block) const {
        return block.getClass()->lookupHandler<DecomposeFloatHandler>();
    }
    // What the kind's handler appends to a component key, "-" for an empty
    // value.
    std::vector<std::string> appended(const Block& block) const {
        std::vector<PureValueRef> key = {str("already")};
        handlerOf(block)->appendBlockParameters(key, block);
        std::vector<std::string> texts;
        for (std::size_t i = 1; i < key.size(); ++i) texts.push_back(key[i].valid() ? key[i]->toString() : "-");
        return texts;
    }
    void decompose(Block& block) {
        GlobalTypePass types;
        handlerOf(block)->decompose(block, types);
        retype();
    }
};

struct KeyCase {
    std::string kind;
    test::Pairs params;
    std::vector<std::string> appended;
};

// Each kind adds its characteristic parameters in a fixed order, with its
// defaults for absent ones, so that equal blocks share a component.
TEST_F(PrimFloatDecompose, ComponentKeysTellComponentsApart) {
    const std::vector<KeyCase> cases = {
        {"multBlock", {}, {"correctRounding"}},
        {"multBlock", {{"floatRoundingMode", "correctRounding"}}, {"correctRounding"}},
        {"divideBlock", {{"floatRoundingMode", "faithfulRounding"}}, {"faithfulRounding"}},
        {"addSubFusedBlock", {}, {"correctRounding"}},
        {"subBlock", {}, {"addFpArchSoleDatapath", "correctRounding"}},
        {"addSubBlock", {{"addFpArch", "addFpArchDualDatapath"}}, {"addFpArchDualDatapath", "correctRounding"}},
        {"addBlock", {}, {"0", "0", "addFpArchSoleDatapath", "correctRounding"}},
        {"addBlock",
         {{"fusedDatapath", "1"}, {"fpcNormThreshold", "4"}, {"floatRoundingMode", "faithfulRounding"}},
         {"1", "4", "addFpArchSoleDatapath", "faithfulRounding"}},
        {"castBlock", {}, {"-"}},
        {"castBlock", {{"castMode", "castModeReinterp"}}, {"castModeReinterp"}},
        {"constMultBlock", {{"constValue", "3"}}, {"3"}},
        {"accBlock", {{"accLSB", "-10"}, {"accMaxMSB", "20"}}, {"-10", "-", "20"}},
        {"polynomialBlock", {{"polynomialBanks", "2"}, {"polynomialData", "(1 2 3)"}}, {"2", "(1 2 3)"}},
        {"scalarProductBlock", {}, {"0", "0", "correctRounding"}},
        {"scalarProductBlock", {{"fusedDatapath", "5"}}, {"5", "0", "correctRounding"}},
        {"negateBlock", {{"floatRoundingMode", "faithfulRounding"}}, {}},
        {"expBlock", {}, {}},
    };
    for (const KeyCase& c : cases) {
        clearDesign();
        const Block* b = prim(c.kind, {}, c.params);
        ASSERT_NE(nullptr, handlerOf(*b)) << c.kind;
        EXPECT_EQ(c.appended, appended(*b)) << c.kind;
    }
}

// Inside its component a scalar product becomes one float-library product
// per pair of inputs feeding one adder, unless the fused datapath is asked
// for with both vectors in one format; a fixed-point input keeps it whole.
TEST_F(PrimFloatDecompose, ScalarProductBecomesProductsAndOneAdder) {
    const struct {
        std::string label, even, odd, setting;
        bool rewritten;
    } cases[] = {
        {"single, fused", "ieee", "ieee", "5", false},    {"single, not fused", "ieee", "ieee", "1", true},
        {"single, no setting", "ieee", "ieee", "", true}, {"single by double, fused", "ieee", "f(52,11)", "5", true},
        {"fixed point", "s(8,0)", "s(8,0)", "1", false},
    };
    for (const auto& c : cases) {
        clearDesign();
        log.entries.clear();
        test::Pairs params = {{"floatRoundingMode", "faithfulRounding"}};
        if (!c.setting.empty()) params.push_back({"fusedDatapath", c.setting});
        Block* b = prim("scalarProductBlock", {{"0", c.even}, {"1", c.odd}, {"2", c.even}, {"3", c.odd}}, params);
        reader(*b, "primWireOut", "k");
        const std::string result = wireType(*b, "primWireOut");
        decompose(*b);
        EXPECT_TRUE(errors().empty()) << c.label;
        if (!c.rewritten) {
            EXPECT_EQ(b, block("b")) << c.label;
            continue;
        }
        EXPECT_EQ(nullptr, block("b")) << c.label;
        const Block* adder = block("(dupName 0 b)");
        ASSERT_NE(nullptr, adder) << c.label;
        EXPECT_EQ("addBlock", typeOf(*adder));
        EXPECT_EQ(num(1), adder->getParam(A_FUSED_DATAPATH.get(ctx)));
        EXPECT_EQ(type(result), adder->getParam(A_ADD_TYPE.get(ctx)));
        EXPECT_EQ(str("faithfulRounding"), adder->getParam(A_FLOAT_ROUNDING.get(ctx)));
        const NumTypeSpec output(type(result), ctx);
        const PureValueRef productType =
            NumTypeSpec::sfloatFPLib(output.significandWidth(), output.exponentWidth()).toValue(ctx);
        // Single-precision vectors give products of 23-bit significands and
        // 8-bit exponents.
        if (c.odd == "ieee") {
            EXPECT_EQ(NumTypeSpec::sfloatFPLib(23, 8).toValue(ctx), productType) << c.label;
        }
        for (int pair = 0; pair < 2; ++pair) {
            const Block* product = block("(dupName " + std::to_string(pair + 1) + " b)");
            ASSERT_NE(nullptr, product) << c.label << " " << pair;
            EXPECT_EQ("multBlock", typeOf(*product));
            EXPECT_EQ(productType, product->getParam(A_MULT_TYPE.get(ctx))) << c.label;
            EXPECT_EQ(str("faithfulRounding"), product->getParam(A_FLOAT_ROUNDING.get(ctx)));
            EXPECT_EQ("s" + std::to_string(2 * pair) + ".o", feed(*product, num(0)));
            EXPECT_EQ("s" + std::to_string(2 * pair + 1) + ".o", feed(*product, num(1)));
            EXPECT_EQ("(dupName " + std::to_string(pair + 1) + " b).primWireOut", feed(*adder, num(pair)));
        }
        EXPECT_EQ("(dupName 0 b).primWireOut", feed(*block("k"), "i"));
        EXPECT_EQ(std::vector<std::string>{}, untypedSignals()) << c.label;
    }
}

// Inputs are paired 2k with 2k + 1; a product without its partner is
// reported and the block stays whole.
TEST_F(PrimFloatDecompose, ScalarProductWithoutPairsIsReported) {
    const struct {
        std::vector<std::string> inputs;
        std::string missing;
    } cases[] = {{{"0", "1", "2"}, "3"}, {{"0", "2", "3"}, "1"}, {{"1"}, "0"}};
    for (const auto& c : cases) {
        clearDesign();
        log.entries.clear();
        test::Pairs inputs;
        for (const std::string& input : c.inputs) inputs.push_back({input, "ieee"});
        Block* b = prim("scalarProductBlock", inputs);
        decompose(*b);
        EXPECT_EQ(b, block("b")) << c.missing;
        EXPECT_EQ(c.inputs.size() + 1, top->size()) << c.missing;
        // Typing the block reports the gap too; the rewrite names the block.
        ASSERT_FALSE(log.entries.empty()) << c.missing;
        const testsupport::KitLog::Entry& entry = log.entries.back();
        EXPECT_EQ("PRIM_BLOCK_UNCONNECTED_INPUT", entry.message);
        EXPECT_EQ("[/top/b]", entry.params.at("block")) << c.missing;
        EXPECT_EQ(c.missing, entry.params.at("port"));
    }
}

// An adder with synchronous load becomes an adder and a multiplexer that
// passes the load value under the load control; the block stays behind.
TEST_F(PrimFloatDecompose, AdderWithSynchronousLoad) {
    Block* b =
        prim("addSLoadBlock",
             {{"0", "ieee"}, {"1", "ieee"}, {"addSLoadPortLoadCtrl", "u(1,0)"}, {"addSLoadPortLoadValue", "ieee"}});
    reader(*b, "primWireOut", "k");
    decompose(*b);
    EXPECT_EQ(b, block("b"));
    EXPECT_EQ(0u, b->getWire(A_PRIM_WIRE_OUT.get(ctx))->port_size());
    const Block* adder = block("(dupName 0 b)");
    const Block* mux = block("(dupName 1 b)");
    ASSERT_TRUE(adder && mux);
    EXPECT_EQ("addBlock", typeOf(*adder));
    EXPECT_EQ(num(0), adder->getParam(A_FUSED_DATAPATH.get(ctx)));
    EXPECT_EQ("s0.o", feed(*adder, num(0)));
    EXPECT_EQ("s1.o", feed(*adder, num(1)));
    EXPECT_EQ("muxBlock", typeOf(*mux));
    EXPECT_EQ("(dupName 0 b).primWireOut", feed(*mux, num(0)));
    EXPECT_EQ("s3.o", feed(*mux, num(1)));
    EXPECT_EQ("s2.o", feed(*mux, "muxPortSelect"));
    EXPECT_EQ("(dupName 1 b).primWireOut", feed(*block("k"), "i"));
    EXPECT_EQ(std::vector<std::string>{}, untypedSignals());

    clearDesign();
    log.entries.clear();
    b = prim("addSLoadBlock", {{"0", "ieee"}, {"1", "ieee"}, {"addSLoadPortLoadCtrl", "u(1,0)"}});
    decompose(*b);
    EXPECT_EQ(std::vector<std::string>{"PRIM_BLOCK_UNCONNECTED_INPUT"}, errors());
    EXPECT_EQ(nullptr, block("(dupName 0 b)"));
}

}  // namespace
}  // namespace fsdk
