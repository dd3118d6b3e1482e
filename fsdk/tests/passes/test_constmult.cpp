// Constant multipliers: which floating-point products by a constant become
// constant-multiplier blocks, the fixed-point multiplications by zero that
// become constants, and the blocks that stay.
#include <cmath>
#include <limits>

#include "fsdk/constmultpass.h"
#include "fsdk/primblocks_names.h"
#include "passtesting.h"

namespace fsdk {
namespace {

using test::addModelRef;

// Two widths follow the kind: 23 fraction and 8 exponent bits are IEEE single, 52 and 11 are IEEE
// double.
const std::string kSingle = "(typeSFloatIEEE 23 8)";
const std::string kDouble = "(typeSFloatIEEE 52 11)";
const std::string kFixed = "(typeSFixed 12 4)";

// Builds one small product per case; the tests then look at which block "r" reads to see whether
// the pass has rewired it.
class ConstMult : public test::PassTest {
protected:
    // x * k on the inputs given by `constantFirst`, read by "r".
    Block* product(Model& model, const ValueRefBase<Value>& k, bool constantFirst, const std::string& xType,
                   const std::string& kType) {
        typed(model, "x", {}, {{"o", xType}});
        Block* constant = make(model, "k", A_CONST_BLOCK.getString());
        (*constant)[A_CONST_VALUE] = k;
        (*constant)[A_CONST_TYPE] = type(kType);
        // The flag swaps the ports: with constantFirst, "k" feeds input 0 and "x" input 1,
        // otherwise the other way round.
        Block* mult = make(model, "mult", A_MULT_BLOCK.getString(),
                           {{constantFirst ? "1" : "0", "x.o"}, {constantFirst ? "0" : "1", "k.primWireOut"}});
        make(model, "r", "mortal", {{"0", "mult.primWireOut"}});
        return mult;
    }
    ValueRefBase<Value> number(double value) const { return NumberValue::get(value, ctx); }
};

TEST_F(ConstMult, FloatProductsByTrivialFactorsBecomeConstantMultipliers) {
    struct Row {
        double k;
        bool scales;
    };
    // The factors that scale are zero, infinity and powers of two of either sign, down to 2^-1074,
    // the smallest positive double. 3 and 0.75 (3 * 2^-2) have two significant bits, and -0.3 is
    // no power of two either.
    const Row rows[] = {
        {0.25, true},
        {-8, true},
        {1, true},
        {0, true},
        {std::numeric_limits<double>::infinity(), true},
        {std::ldexp(1.0, -1074), true},
        {3, false},
        {0.75, false},
        {-0.3, false},
    };
    for (const Row& row : rows) {
        for (bool constantFirst : {true, false}) {
            // Every case starts from an empty design. `top` points into the deleted one, so it has
            // to be created again before product() uses it.
            delete design;
            design = new Design(ctx);
            top = Model::create(*design, "top");
            product(*top, number(row.k), constantFirst, kSingle, kSingle);
            run({ConstMultPass::sName});
            const std::string label = std::to_string(row.k) + (constantFirst ? " on input 0" : " on input 1");
            if (row.scales) {
                // The same line is expected for both input orders: the signal ends up on input 0
                // and the factor in constValue.
                EXPECT_EQ("constMult constMultBlock 0<-x.o constValue=" + number(row.k)->toString(),
                          line(*block("constMult"), {"constValue"}))
                    << label;
                EXPECT_EQ("r mortal 0<-constMult.primWireOut", line(*block("r"))) << label;
                // The old product is still in the model, but nothing reads its output any more.
                EXPECT_EQ(0u, block("mult")->getWire(str("primWireOut"))->port_size()) << label;
            } else {
                EXPECT_EQ(nullptr, block("constMult")) << label;
                EXPECT_EQ("r mortal 0<-mult.primWireOut", line(*block("r"))) << label;
            }
        }
    }
}

TEST_F(ConstMult, TheFormatsMustMatchAndOnlyFloatsAreScaled) {
    struct Row {
        const char* label;
        std::string x, k, result;  // "" keeps the product's own type
        bool scales;
    };
    // In these rows the format of x has to equal that of the product. The constant's own format
    // matters only through the product type: single x with a double constant stays as it is, yet
    // scales once the result is set to single.
    const Row rows[] = {
        {"single result of double", kSingle, kSingle, kDouble, false},
        {"double constant", kSingle, kDouble, "", false},  // the product is double
        {"all double", kDouble, kDouble, "", true},
        {"double constant, single result", kSingle, kDouble, kSingle, true},
        {"fixed point", kFixed, kFixed, "", false},
    };
    for (const Row& row : rows) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        // The factor 2 is a power of two, so the formats alone decide each row.
        Block* mult = product(*top, number(2), false, row.x, row.k);
        if (!row.result.empty()) (*mult)[A_MULT_TYPE] = type(row.result);
        run({ConstMultPass::sName});
        EXPECT_EQ(row.scales, block("constMult") != nullptr) << row.label;
    }
}

TEST_F(ConstMult, TwoConstantsMakeInput0TheFactor) {
    Block* other = make("k2", A_CONST_BLOCK.getString());
    (*other)[A_CONST_VALUE] = number(4);
    (*other)[A_CONST_TYPE] = type(kSingle);
    // product() first wires "x" to input 1; this moves that input to "k2". Both inputs are then
    // constants, and 0.5 on input 0 becomes the factor while 4 stays a signal.
    product(*top, number(0.5), true, kSingle, kSingle)->setParam(num(1), *other->getWire(str("primWireOut")));
    run({ConstMultPass::sName});
    EXPECT_EQ("constMult constMultBlock 0<-k2.primWireOut constValue=" + number(0.5)->toString(),
              line(*block("constMult"), {"constValue"}));
}

// The value is judged as a double, whose 52 fraction bits cannot hold 2^-60, but the new block
// must carry the unrounded constant. Hence the last check compares with `close` and not with 0.25.
TEST_F(ConstMult, AConstantCloseToAPowerOfTwoIsThatPower) {
    // 0.25 (1 + 2^-60) is 0.25 in double precision.
    const ValueRefBase<Value> close = Value::parse("0x1.000000000000001p-2", ctx);
    ASSERT_TRUE(close.valid());
    product(*top, close, false, kSingle, kSingle);
    run({ConstMultPass::sName});
    ASSERT_NE(nullptr, block("constMult"));
    // The constant is taken as it is.
    EXPECT_EQ(close, block("constMult")->getParam(A_CONST_VALUE.get(ctx)));
}

TEST_F(ConstMult, FixedPointScalingByZeroBecomesAZeroOfItsType) {
    for (int k : {0, 3}) {
        delete design;
        design = new Design(ctx);
        top = Model::create(*design, "top");
        typed(*top, "x", {}, {{"o", kFixed}});
        (*make("scale", A_CONSTMULT_BLOCK.getString(), {{"0", "x.o"}}))[A_CONST_VALUE] = num(k);
        make("r", "mortal", {{"0", "scale.primWireOut"}});
        // The type is inferred before the run, while "scale" is still what "r" reads; the zero
        // that takes its place must have exactly this type.
        const PureValueRef resultType = GlobalTypePass().getType(block("scale")->getWire(str("primWireOut")), {});
        ASSERT_TRUE(resultType.valid());
        run({ConstMultPass::sName});
        if (k == 0) {
            EXPECT_EQ("const constBlock constValue=0 constType=" + resultType->toString(),
                      line(*block("const"), {"constValue", "constType"}));
            EXPECT_EQ("r mortal 0<-const.primWireOut", line(*block("r")));
        } else {
            // A factor of 3 is the counterpart: no constant block may appear.
            EXPECT_EQ(nullptr, block("const"));
        }
    }
}

TEST_F(ConstMult, ModelsWithoutASingleChainStay) {
    Model* shared = Model::create(*design, "shared");
    addModelRef(*top, "r1", *shared);
    addModelRef(*top, "r2", *shared);
    // This product would scale in a model with one chain of references; here "r1" and "r2" give
    // "shared" two.
    product(*shared, number(2), false, kSingle, kSingle);
    run({ConstMultPass::sName});
    EXPECT_EQ(nullptr, block(*shared, "constMult"));
}

TEST_F(ConstMult, ConstantsThatAreNoNumberAreReported) {
    // The formats match, so the text value is the only thing that keeps this product from scaling.
    product(*top, str("two"), false, kSingle, kSingle);
    typed(*top, "y", {}, {{"o", kFixed}});
    // No constValue is set here, which the report shows as *INVALID*.
    make("scale", A_CONSTMULT_BLOCK.getString(), {{"0", "y.o"}});
    run({ConstMultPass::sName});
    EXPECT_EQ(nullptr, block("constMult"));
    EXPECT_EQ(nullptr, block("const"));
    // After what the type inference says of the constant multiplier.
    const std::vector<std::string> errors = logged(2);
    // Taking the last two entries below needs at least two, or the iterator would run before the
    // beginning.
    ASSERT_LE(2u, errors.size());
    EXPECT_EQ((std::vector<std::string>{
                  "PRIM_BLOCK_INVALID_PARAMETER block=[/top/k] blockType=constBlock parameter=constValue value=two",
                  "PRIM_BLOCK_INVALID_PARAMETER block=[/top/scale] blockType=constMultBlock parameter=constValue "
                  "value=*INVALID*"}),
              std::vector<std::string>(errors.end() - 2, errors.end()));
}

}  // namespace
}  // namespace fsdk
