// Floating-point fusion: the split, negation and join rewrites, each
// pattern checked for the network it leaves and, where the kinds have an
// exact meaning, for the value it computes on random operands; the device
// families and models that take part; blocks the rewrites leave alone.
#include <gmpxx.h>
#include <testsupport/kitchecks.h>

#include <functional>
#include <random>
#include <typeinfo>

#include "fsdk/fusefloatpass.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"
#include "networkvalues.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;
using testsupport::checksRecordedDuring;

const std::string kSingle = "(typeSFloatIEEE 23 8)";
const std::string kDouble = "(typeSFloatIEEE 52 11)";

// A fusion pass, as the generation driver schedules them.
const std::vector<std::string> kSplit = {FuseFloatSplitPass::sName};
const std::vector<std::string> kNeg = {FuseFloatNegPass::sName};
const std::vector<std::string> kJoin = {FuseFloatJoinPass::sName};

class Fusion : public test::PassTest {
protected:
    Fusion() { (*top)[A_SYNTH_DEVICE_FAMILY] = A_DEVICE_FAMILY_OPALON_10.get(ctx); }

    // Sources "a" to "d" of the type, and a reader "k" of the wire.
    void sources(Model& model, const std::string& sourceType = kSingle) {
        for (const char* name : {"a", "b", "c", "d"}) typed(model, name, {}, {{"o", sourceType}});
    }
    void read(Model& model, const std::string& wire) { make(model, "k", "mortal", {{"0", wire}}); }
    Block* scale(Model& model, const std::string& name, const std::string& input, const ValueRefBase<Value>& k) {
        Block* b = make(model, name, A_CONSTMULT_BLOCK.getString(), {{"0", input}});
        if (k.valid()) (*b)[A_CONST_VALUE] = k;
        return b;
    }
    ValueRefBase<Value> number(double value) const { return NumberValue::get(value, ctx); }

    // What the wire computes: a source by name, a constant by value, any
    // other block as kind(inputs in key order, named ones as key=...).
    static std::string expr(const Wire& wire) {
        const Block& block = wire.getBlock();
        const std::string kind = typeOf(block);
        if (kind == "typed") return block.getName()->toString();
        std::string text = kind.substr(0, kind.size() - 5) + "(";
        if (kind == "constBlock" || kind == "constMultBlock") {
            const ValueRefBase<const Value> k = block.getParam(A_CONST_VALUE.get(block.getContext()));
            text += k.valid() ? k->toString() : "?";
            if (kind == "constBlock") text += ":" + block.getParam(A_CONST_TYPE.get(block.getContext()))->toString();
            if (block.port_size()) text += ", ";
        }
        const char* separator = "";
        for (const Port& port : block.ports()) {
            text += separator;
            separator = ", ";
            if (!dynamic_cast<const NumberValue*>(port.getName().get_ptr())) text += port.getName()->toString() + "=";
            text += expr(port.getWire());
        }
        return text + ")";
    }
    std::string readExpr(const Model& model) const {
        return expr(block(const_cast<Model&>(model), "k")->getPort(num(0))->getWire());
    }
    std::string readExpr() const { return readExpr(*top); }

    // The value "k" reads on random operands, each run the same draws.
    std::vector<mpq_class> readValues() {
        GlobalTypePass types;
        test::NetworkValues values(types);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> draw(-1000, 1000);
        std::vector<mpq_class> read;
        for (int round = 0; round < 8; ++round) {
            for (const char* name : {"a", "b", "c", "d"}) values.setSource(*block(name), mpq_class(draw(random), 64));
            read.push_back(values.valueOf(block("k")->getPort(num(0))->getWire()));
        }
        return read;
    }

    void fresh() {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        (*top)[A_SYNTH_DEVICE_FAMILY] = A_DEVICE_FAMILY_OPALON_10.get(ctx);
    }
};

// ------------------------------------------------------------------ join

struct JoinCase {
    const char* label;
    const char* kind;    // the adder or subtractor
    const char* in0;     // "a" a source, "ab" a product, "3a" a scaling,
    const char* in1;     // "?a" a scaling without a constant
    std::string joined;  // what k reads afterwards
};

TEST_F(Fusion, ProductsJoinTheAdditionAfterThemToTheSameValue) {
    const std::string s = kSingle;
    const JoinCase rows[] = {
        {"A add", "addBlock", "ab", "c", "floatMultAdd(a, b, c)"},
        {"A sub", "subBlock", "ab", "c", "floatMultSub(a, b, c)"},
        {"A before B", "addBlock", "ab", "cd", "floatMultAdd(a, b, mult(c, d))"},
        {"B add", "addBlock", "c", "ab", "floatMultAdd(a, b, c)"},
        {"B sub", "subBlock", "c", "ab", "negate(floatMultSub(a, b, c))"},
        {"C add", "addBlock", "3a", "c", "floatMultAdd(a, const(3:" + s + "), c)"},
        {"C sub", "subBlock", "3a", "c", "floatMultSub(a, const(3:" + s + "), c)"},
        {"D add", "addBlock", "c", "3a", "floatMultAdd(a, const(3:" + s + "), c)"},
        {"D sub", "subBlock", "c", "3a", "floatMultAdd(a, const(-3:" + s + "), c)"},
        {"no product", "addBlock", "a", "c", "add(a, c)"},
        {"no constant", "subBlock", "?a", "c", "sub(constMult(?, a), c)"},
    };
    for (const JoinCase& row : rows) {
        fresh();
        sources(*top);
        const auto operand = [&](const std::string& text, const std::string& name) -> std::string {
            if (text.size() == 1) return text + ".o";
            if (text[0] == '3' || text[0] == '?')
                scale(*top, name, text.substr(1) + ".o", text[0] == '3' ? number(3) : ValueRefBase<Value>());
            else
                make(name, A_MULT_BLOCK.getString(), {{"0", text.substr(0, 1) + ".o"}, {"1", text.substr(1) + ".o"}});
            return name + ".primWireOut";
        };
        make("sum", row.kind, {{"0", operand(row.in0, "p0")}, {"1", operand(row.in1, "p1")}});
        read(*top, "sum.primWireOut");
        const bool exact = std::string(row.label) != "no constant";
        const std::vector<mpq_class> before = exact ? readValues() : std::vector<mpq_class>();
        run(kJoin);
        EXPECT_EQ(row.joined, readExpr()) << row.label;
        if (exact) {
            EXPECT_EQ(before, readValues()) << row.label;
        }
    }
}

TEST_F(Fusion, AProductThatFeedsOthersStaysAndIsRepeated) {
    sources(*top);
    make("m", A_MULT_BLOCK.getString(), {{"0", "a.o"}, {"1", "b.o"}});
    make("sum", "addBlock", {{"0", "m.primWireOut"}, {"1", "c.o"}});
    make("other", "mortal", {{"0", "m.primWireOut"}});
    read(*top, "sum.primWireOut");
    run(kJoin);
    EXPECT_EQ("floatMultAdd(a, b, c)", readExpr());
    EXPECT_EQ("other mortal 0<-m.primWireOut", line(*block("other")));
}

// ----------------------------------------------------------------- split

TEST_F(Fusion, AddSubtractSplitsIntoAnAdderOfAChoice) {
    sources(*top);
    make("as", A_ADDSUB_BLOCK.getString(), {{"0", "a.o"}, {"1", "b.o"}, {A_ADDSUB_PORT_SELECT.getString(), "c.o"}});
    read(*top, "as.primWireOut");
    run(kSplit);
    EXPECT_EQ("add(a, mux(negate(b), b, muxPortSelect=c))", readExpr());
}

TEST_F(Fusion, SumAndDifferenceSplitAndTheirNegationsFoldAfterwards) {
    sources(*top);
    make("n", A_NEG_BLOCK.getString(), {{"0", "b.o"}});
    make("sd", A_ADDSUBFUSED_BLOCK.getString(), {{"0", "a.o"}, {"1", "n.primWireOut"}},
         {A_PRIM_WIRE_OUT.getString(), A_PRIM_WIRE_AUX.getString()});
    read(*top, "sd.primWireOut");
    make("k2", "mortal", {{"0", "sd.primWireAux"}});
    run(kSplit);
    EXPECT_EQ("add(a, negate(b))", readExpr());
    EXPECT_EQ("sub(a, negate(b))", expr(block("k2")->getPort(num(0))->getWire()));
    run(kNeg);
    EXPECT_EQ("sub(a, b)", readExpr());
    EXPECT_EQ("add(a, b)", expr(block("k2")->getPort(num(0))->getWire()));
}

TEST_F(Fusion, OnlySinglePrecisionIsRewritten) {
    const std::pair<std::string, bool> rows[] = {{kSingle, true},
                                                 {"(typeSFloat 23 8)", true},
                                                 {kDouble, false},
                                                 {"(typeSFloatIEEE 24 8)", false},
                                                 {"(typeSFloatIEEE 23 9)", false},
                                                 {"(typeSFixed 23 8)", false}};
    for (const auto& row : rows) {
        fresh();
        sources(*top, row.first);
        make("as", A_ADDSUB_BLOCK.getString(), {{"0", "a.o"}, {"1", "b.o"}, {A_ADDSUB_PORT_SELECT.getString(), "c.o"}});
        read(*top, "as.primWireOut");
        run(kSplit);
        EXPECT_EQ(row.second ? "add(a, mux(negate(b), b, muxPortSelect=c))" : "addSub(a, b, addSubPortSelect=c)",
                  readExpr())
            << row.first;
    }
}

// -------------------------------------------------------------- negation

TEST_F(Fusion, NegationsFoldIntoTheirNeighboursToTheSameValue) {
    const std::pair<const char*, const char*> rows[] = {
        {"add(negate(a), b)", "sub(b, a)"},
        {"add(a, negate(b))", "sub(a, b)"},
        {"sub(a, negate(b))", "add(a, b)"},
        {"sub(negate(a), b)", "sub(negate(a), b)"},
        {"negate(negate(a))", "a"},
        {"negate(sub(a, b))", "sub(b, a)"},
        {"negate(constMult(2.5, a))", "constMult(-0x2.8p+0, a)"},
        // A negation on input 1 folded into a new adder, whose own input 1
        // is folded in the same run.
        {"sub(a, negate(negate(b)))", "sub(a, b)"},
    };
    for (const auto& row : rows) {
        fresh();
        sources(*top);
        // Builds the expression text: kind(operand, operand).
        int made = 0;
        std::function<std::string(const std::string&)> build = [&](const std::string& text) -> std::string {
            if (text.size() == 1) return text + ".o";
            const std::size_t open = text.find('(');
            const std::string kind = text.substr(0, open);
            std::string inner = text.substr(open + 1, text.size() - open - 2);
            const std::string name = "n" + std::to_string(made++);
            if (kind == "constMult") {
                const std::size_t comma = inner.find(", ");
                scale(*top, name, build(inner.substr(comma + 2)), number(std::stod(inner.substr(0, comma))));
                return name + ".primWireOut";
            }
            // Split at the top-level comma.
            int depth = 0;
            std::size_t comma = std::string::npos;
            for (std::size_t i = 0; i < inner.size(); ++i) {
                if (inner[i] == '(') ++depth;
                if (inner[i] == ')') --depth;
                if (inner[i] == ',' && depth == 0) comma = i;
            }
            test::PassTest::Inputs inputs;
            if (comma == std::string::npos) {
                inputs.push_back({"0", build(inner)});
            } else {
                inputs.push_back({"0", build(inner.substr(0, comma))});
                inputs.push_back({"1", build(inner.substr(comma + 2))});
            }
            make(name, kind + "Block", inputs);
            return name + ".primWireOut";
        };
        read(*top, build(row.first));
        const std::vector<mpq_class> before = readValues();
        run(kNeg);
        EXPECT_EQ(row.second, readExpr()) << row.first;
        EXPECT_EQ(before, readValues()) << row.first;
    }
}

TEST_F(Fusion, NegatedConstantsBecomeSingleConstants) {
    (*make("k0", A_CONST_BLOCK.getString()))[A_CONST_VALUE] = number(2.5);
    (*block("k0"))[A_CONST_TYPE] = type(kSingle);
    make("n", A_NEG_BLOCK.getString(), {{"0", "k0.primWireOut"}});
    read(*top, "n.primWireOut");
    make("other", "mortal", {{"0", "k0.primWireOut"}});
    run(kNeg);
    EXPECT_EQ("const(-0x2.8p+0:" + kSingle + ")", readExpr());
    EXPECT_EQ("other mortal 0<-k0.primWireOut", line(*block("other")));
}

TEST_F(Fusion, ADifferenceOrScalingThatFeedsOthersIsNotNegatedInPlace) {
    sources(*top);
    make("diff", A_SUB_BLOCK.getString(), {{"0", "a.o"}, {"1", "b.o"}});
    scale(*top, "s", "c.o", number(3));
    make("n1", A_NEG_BLOCK.getString(), {{"0", "diff.primWireOut"}});
    make("n2", A_NEG_BLOCK.getString(), {{"0", "s.primWireOut"}});
    make("other", "mortal", {{"0", "diff.primWireOut"}, {"1", "s.primWireOut"}});
    make("k", "mortal", {{"0", "n1.primWireOut"}, {"1", "n2.primWireOut"}});
    run(kNeg);
    EXPECT_EQ("k mortal 0<-n1.primWireOut 1<-n2.primWireOut", line(*block("k")));
}

TEST_F(Fusion, OperandsUnderOtherKeysLeaveTheBlocksAlone) {
    sources(*top);
    make("m", A_MULT_BLOCK.getString(), {{"0", "a.o"}, {"5", "b.o"}});
    make("sum", "addBlock", {{"0", "m.primWireOut"}, {"1", "c.o"}});
    make("odd", "addBlock", {{"0", "a.o"}, {"2", "b.o"}});
    make("n", A_NEG_BLOCK.getString(), {{"x", "a.o"}});
    make("nn", A_NEG_BLOCK.getString(), {{"0", "n.primWireOut"}});
    // An add/subtract without its choice, a sum and difference without its
    // second operand.
    make("as", A_ADDSUB_BLOCK.getString(), {{"0", "a.o"}, {"1", "b.o"}});
    make("sd", A_ADDSUBFUSED_BLOCK.getString(), {{"0", "a.o"}},
         {A_PRIM_WIRE_OUT.getString(), A_PRIM_WIRE_AUX.getString()});
    make("k", "mortal",
         {{"0", "sum.primWireOut"},
          {"1", "odd.primWireOut"},
          {"2", "nn.primWireOut"},
          {"3", "as.primWireOut"},
          {"4", "sd.primWireOut"},
          {"5", "sd.primWireAux"}});
    const std::string before = line(*block("k"));
    run({FuseFloatSplitPass::sName, FuseFloatNegPass::sName, FuseFloatJoinPass::sName, FuseFloatNegPass::sName});
    EXPECT_EQ(before, line(*block("k")));
}

// ------------------------------------------------------- who takes part

TEST_F(Fusion, OnlyTheHardFloatFamiliesOfTheModelItselfTakePart) {
    const std::pair<const char*, bool> rows[] = {
        {"Quorin 10", true},  {"Opalon 10", true},   {"Opalon 10 Early Access", true},
        {"opalon 10", false}, {"Opalon 10 ", false}, {"Opalon 100", false},
        {"Quorin 1", false},  {"", false},
    };
    for (const auto& row : rows) {
        fresh();
        if (*row.first)
            (*top)[A_SYNTH_DEVICE_FAMILY] = str(row.first);
        else
            (*top)[A_SYNTH_DEVICE_FAMILY] = ValueRefBase<Value>();
        // A subsystem without the setting never takes part.
        Model* sub = Model::create(*design, "sub");
        addModelRef(*top, "rs", *sub);
        for (Model* model : {top, sub}) {
            sources(*model);
            make(*model, "n", A_NEG_BLOCK.getString(), {{"0", "a.o"}});
            make(*model, "sum", "addBlock", {{"0", "b.o"}, {"1", "n.primWireOut"}});
            read(*model, "sum.primWireOut");
        }
        run(kNeg);
        EXPECT_EQ(row.second ? "sub(b, a)" : "add(b, negate(a))", readExpr(*top)) << row.first;
        EXPECT_EQ("add(b, negate(a))", readExpr(*sub)) << row.first;
    }
    // A model instantiated twice does not take part.
    fresh();
    Model* shared = Model::create(*design, "shared");
    (*shared)[A_SYNTH_DEVICE_FAMILY] = A_DEVICE_FAMILY_QUORIN_10.get(ctx);
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    sources(*shared);
    make(*shared, "n", A_NEG_BLOCK.getString(), {{"0", "a.o"}});
    make(*shared, "sum", "addBlock", {{"0", "b.o"}, {"1", "n.primWireOut"}});
    read(*shared, "sum.primWireOut");
    run(kNeg);
    EXPECT_EQ("add(b, negate(a))", readExpr(*shared));
}

// A handler that throws std::bad_typeid.
class ThrowingNeg : public FuseFloatNegHandler {
public:
    void fusefloatneg(Block&, GlobalTypePass&, const RefChain&) const override { throw std::bad_typeid(); }
};

TEST_F(Fusion, AHandlerThatThrowsBadTypeidIsReportedAndPassedOver) {
    ctx->getBlockClass(str("throwing"))->registerHandler<FuseFloatNegHandler>(new ThrowingNeg);
    sources(*top);
    make("a0", "throwing");
    make("n", A_NEG_BLOCK.getString(), {{"0", "a.o"}});
    make("nn", A_NEG_BLOCK.getString(), {{"0", "n.primWireOut"}});
    read(*top, "nn.primWireOut");
    const std::vector<std::string> checks = checksRecordedDuring([&] { run(kNeg); });
    EXPECT_EQ((std::vector<std::string>{"false && \"bad_typeid fusefloatneg()\""}), checks);
    ASSERT_EQ(1u, logged(2).size());
    EXPECT_EQ(0u, logged(2)[0].find("BAD_TYPEID_WITH_BLOCK_INFO blockName=a0 blockType=throwing exception="));
    EXPECT_NE(std::string::npos, logged(2)[0].find("relatingTo=fusefloatneg handler"));
    EXPECT_EQ("a", readExpr());
}

}  // namespace
}  // namespace fsdk
