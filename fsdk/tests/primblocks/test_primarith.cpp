// Typing of the accumulating, adding, negating, multiplying, dividing and
// accumulator kinds of the primitive library: the rules case by case, and
// the widths they promise checked against exact GMP arithmetic over random
// operand types.
#include <random>

#include "primtesting.h"

namespace fsdk {
namespace {

using test::PrimCase;
using test::T;

// Adds the way from short forms to NumTypeSpec and back, so that the random tests can read widths
// off an inferred type and compare them with exact integer ranges.
class PrimArith : public test::PrimTest {
protected:
    NumTypeSpec spec(const std::string& shortForm) const { return test::specOf(shortForm, ctx); }
    std::string text(const NumTypeSpec& spec) const { return spec.valid() ? spec.toValue(ctx)->toString() : "-"; }
    // The inferred result of a kind over operands 0, 1, ... of the types and
    // further named inputs.
    NumTypeSpec result(const std::string& kind, const std::vector<std::string>& operands, test::Pairs inputs = {},
                       const test::Pairs& params = {}) {
        // Each call starts from an empty design, so a loop can call this many times without
        // earlier blocks or types getting in the way. Block pointers from before the call are dead
        // afterwards.
        clearDesign();
        // The operands are appended to the by-value copy of the named inputs, so the named inputs
        // are fed first. The key text of an operand is its index.
        for (std::size_t k = 0; k < operands.size(); ++k) inputs.emplace_back(std::to_string(k), operands[k]);
        Block* block = prim(kind, inputs, params);
        return NumTypeSpec(Value::parse(wireType(*block, "primWireOut"), ctx), ctx);
    }
};

// A random fixed-point type of modest width, as a short form.
std::string randomFixed(std::mt19937& random) {
    // Both bit counts may be negative, which puts the point outside the stored bits: (-2,6) has 4
    // bits, all below the first two fraction places. The widest type has 24 bits.
    std::uniform_int_distribution<int> bits(-4, 12), sign(0, 1);
    int intBits = bits(random), fracBits = bits(random);
    // A type needs at least one bit. Drawing -4 and 2 would leave a width of -2, so the integer
    // bits are raised to -1 and the width becomes 1.
    if (intBits + fracBits < 1) intBits = 1 - fracBits;
    return std::string(sign(random) ? "s" : "u") + "(" + std::to_string(intBits) + "," + std::to_string(fracBits) + ")";
}

// The minimum, maximum and saturate rows need a type that holds every operand: 255 of u(8,0) takes
// nine bits once the other operand is signed, hence s(9,0). A scalar spreads over a vector, while
// vectors of lengths 4 and 3 do not combine. The bitwise rows add no sign bit, and u(4,0) with
// s(8,2) comes out unsigned as u(8,2).
TEST_F(PrimArith, AccumulatingKinds) {
    // Joined bits add up: u(2,3) and u(4,0) make 5 + 4 = 9 bits, typed u(6,3), and u(4,0) with
    // u(1,2) makes 4 + 3 = 7 bits, typed u(1,6). In the mixed row the sign comes from the last
    // operand. A multiplexer merges its data operands like the minimum does and also takes the
    // vector shape of its select input; a float or complex select leaves the result untyped.
    expectRows({
        {"minBlock", {{"0", "u(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(9,0)"}}},
        {"maxBlock", {{"0", "u(4,2)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(8,2)"}}},
        {"saturateBlock", {{"0", "s(4,0)"}, {"1", "u(3,5)"}}, {}, {{"primWireOut", "s(4,5)"}}},
        {"minBlock", {{"0", "v4 u(8,0)"}, {"1", "u(6,2)"}}, {}, {{"primWireOut", "v4 u(8,2)"}}},
        {"minBlock", {{"0", "v4 u(8,0)"}, {"1", "v3 u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"magMaxBlock", {{"0", "c s(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "c s(8,0)"}}},
        {"andBlock", {{"0", "u(4,0)"}, {"1", "s(8,2)"}}, {}, {{"primWireOut", "u(8,2)"}}},
        {"xnorBlock", {{"0", "s(4,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(8,0)"}}},
        {"hypotBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
        {"hypotBlock", {{"0", "ieee"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "-"}, {"in:0", "ieee"}}},
        {"modBlock",
         {{"0", "f(52,11)"}, {"1", "ieee"}},
         {},
         {{"primWireOut", "f(52,11)"}, {"primWireAux", "f(52,11)"}}},
        {"bitJoinBlock", {{"0", "u(4,0)"}, {"1", "s(3,0)"}}, {}, {{"primWireOut", "s(7,0)"}}},
        {"bitJoinBlock", {{"0", "u(2,3)"}, {"1", "u(4,0)"}}, {}, {{"primWireOut", "u(6,3)"}}},
        {"bitJoinBlock", {{"0", "u(4,0)"}, {"1", "u(1,2)"}}, {}, {{"primWireOut", "u(1,6)"}}},
        {"bitJoinBlock", {{"0", "s(5,1)"}}, {}, {{"primWireOut", "s(5,1)"}}},
        {"bitJoinBlock", {{"0", "u(4,0)"}, {"1", "ieee"}}, {}, {{"primWireOut", "-"}}},
        {"muxBlock", {{"0", "u(8,0)"}, {"1", "s(6,2)"}, {"muxPortSelect", "u(1,0)"}}, {}, {{"primWireOut", "s(9,2)"}}},
        {"muxBlock",
         {{"0", "u(8,0)"}, {"1", "s(6,2)"}, {"muxPortSelect", "v4 u(1,0)"}},
         {},
         {{"primWireOut", "v4 s(9,2)"}}},
        {"muxBlock", {{"0", "u(8,0)"}, {"muxPortSelect", "ieee"}}, {}, {{"primWireOut", "-"}}},
        {"muxBlock", {{"0", "u(8,0)"}, {"muxPortSelect", "c u(1,0)"}}, {}, {{"primWireOut", "-"}}},
        // A failed combination ends the accumulation: a later operand does
        // not start it afresh.
        {"minBlock", {{"0", "u(8,0)"}, {"1", "ieee"}, {"2", "u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"maxBlock", {{"0", "v4 u(8,0)"}, {"1", "v3 u(8,0)"}, {"2", "u(8,0)"}}, {}, {{"primWireOut", "-"}}},
    });
}

// The minimum has to wait for its third operand, since that type could still widen the result. The
// ports that are already fed must show their types in the meantime.
TEST_F(PrimArith, AnUntypedOperandHoldsTheResultBackButNotTheOthersPorts) {
    Block* min = prim("minBlock", {{"0", "u(8,0)"}, {"1", "s(4,0)"}, {"2", "-"}});
    EXPECT_EQ("-", wireType(*min, "primWireOut"));
    EXPECT_EQ(T("u(8,0)"), portType(*min, "0"));
    EXPECT_EQ(T("s(4,0)"), portType(*min, "1"));
    // Once the third is typed, all three count.
    Block* source = &min->getPort(key("2"))->getWire().getBlock();
    // The third operand is typed at its source block, through the parameter that gives the type of
    // output "o". The queries above have already built a store for the design without that type,
    // so it must be dropped before asking again. u(9,0) next to a signed operand needs s(10,0).
    source->setParam(PureTupleValue::get(str("out"), str("o"), ctx), type(T("u(9,0)")));
    retype();
    EXPECT_EQ(T("s(10,0)"), wireType(*min, "primWireOut"));
}

TEST_F(PrimArith, WidestAndProductRulesHoldEveryOperandValue) {
    std::mt19937 random(14);
    // The seed is fixed, so a failing pair of types comes back on the next run with the same
    // standard library.
    for (int trial = 0; trial < 200; ++trial) {
        const std::string a = randomFixed(random), b = randomFixed(random);
        const NumTypeSpec sa = spec(a), sb = spec(b);
        // Both operand ranges have to be in one unit to be compared with the result, and the finer
        // of the two steps is the coarsest unit that expresses both exactly.
        const int scale = std::max(sa.fracBits(), sb.fracBits());
        const NumTypeSpec widest = result("minBlock", {a, b});
        EXPECT_TRUE(test::holds(widest, test::rangeOf(sa, scale), scale) &&
                    test::holds(widest, test::rangeOf(sb, scale), scale))
            << a << " " << b;

        // The four corner products bound every product.
        const NumTypeSpec product = result("multBlock", {a, b});
        // Each operand is taken in units of its own step, so a product of the two integers is in
        // units of 2^-(fa + fb), fa and fb being the fraction bits. The check below passes that
        // sum as the scale.
        const test::Range pa = test::rangeOf(sa, sa.fracBits()), pb = test::rangeOf(sb, sb.fracBits());
        // Starts from one real corner and widens over all four. With signed operands the largest
        // product can come from the two lowest values: for s(4,0) twice, -8 * -8 = 64 beats 7 * 7
        // = 49.
        test::Range corners{pa.lo * pb.lo, pa.lo * pb.lo};
        for (const mpz_class& x : {pa.lo, pa.hi})
            for (const mpz_class& y : {pb.lo, pb.hi}) {
                // The template argument is spelled out because x * y is a GMP expression object
                // and not an mpz_class, so std::min could not deduce one common type.
                corners.lo = std::min<mpz_class>(corners.lo, x * y);
                corners.hi = std::max<mpz_class>(corners.hi, x * y);
            }
        EXPECT_TRUE(test::holds(product, corners, sa.fracBits() + sb.fracBits())) << a << " * " << b;
    }
}

// ----------------------------------------------------------------- adders

TEST_F(PrimArith, AddersAndSubtractors) {
    // Operands are added in pairs: u(4,0) + u(8,0) gives u(9,0), and another u(8,0) gives u(10,0).
    // A given addType supplies the bits but not the shape, and one that is no type is passed over.
    // In the u(12,0) subtraction the lowest value is 0 - 255 - 4095 = -4350, under the -4096 of
    // s(13,0). addReduceBlock folds the outermost vector and grows by the bits needed to write its
    // length: 2 for 3 elements, 3 for 4 and 4 for 8, so at powers of two it is one bit wider than
    // addBlock.
    expectRows({
        {"addBlock", {{"0", "u(4,0)"}, {"1", "u(8,0)"}, {"2", "u(8,0)"}}, {}, {{"primWireOut", "u(10,0)"}}},
        {"addBlock", {{"0", "u(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(10,0)"}}},
        {"addBlock", {{"0", "s(8,2)"}, {"1", "s(6,4)"}}, {}, {{"primWireOut", "s(9,4)"}}},
        {"addBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {{"addNoGrowth", "true"}}, {{"primWireOut", "s(8,0)"}}},
        {"addBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {{"addNoGrowth", "false"}}, {{"primWireOut", "s(9,0)"}}},
        {"addBlock",
         {{"0", "v4 s(8,0)"}, {"1", "s(8,0)"}},
         {{"addType", T("s(16,4)")}},
         {{"primWireOut", "v4 s(16,4)"}}},
        {"addBlock",
         {{"0", "v4 s(8,0)"}, {"1", "s(8,0)"}},
         {{"addType", T("v2 c s(16,4)")}},
         {{"primWireOut", "v4 s(16,4)"}}},
        {"addBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {{"addType", "notAType"}}, {{"primWireOut", "s(9,0)"}}},
        {"addBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
        {"addBlock", {{"0", "ieee"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"addBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "u(8,0)"}}},
        {"addBlock", {{"0", "u(8,0)"}, {"1", "-"}, {"2", "u(4,0)"}}, {}, {{"primWireOut", "-"}, {"in:0", "u(8,0)"}}},
        // Only the operands count: an untyped input of another key is not
        // waited for.
        {"addBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"zEnable", "-"}}, {}, {{"primWireOut", "u(9,0)"}}},
        {"addBlock", {{"0", "u(8,0)"}, {"aEnable", "-"}, {"1", "u(4,0)"}}, {}, {{"primWireOut", "u(9,0)"}}},
        {"addBlock", {{"aEnable", "-"}, {"0", "u(8,0)"}, {"1", "-"}}, {}, {{"primWireOut", "-"}}},
        {"subBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "s(9,0)"}}},
        {"subBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "s(8,0)"}}, {}, {{"primWireOut", "s(10,0)"}}},
        {"subBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"2", "u(8,0)"}}, {}, {{"primWireOut", "s(10,0)"}}},
        // A later operand at least as wide as the partial difference still
        // grows it: 255 - 255 - 4095 needs s(14,0).
        {"subBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"2", "u(12,0)"}}, {}, {{"primWireOut", "s(14,0)"}}},
        {"subBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}}, {{"addNoGrowth", "true"}}, {{"primWireOut", "u(8,0)"}}},
        {"subBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}}, {{"addType", T("s(12,0)")}}, {{"primWireOut", "s(12,0)"}}},
        {"subBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
        {"addSubFusedBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}},
         {},
         {{"primWireOut", "s(9,0)"}, {"primWireAux", "s(9,0)"}}},
        {"addSubFusedBlock",
         {{"0", "u(8,0)"}, {"1", "u(8,0)"}},
         {},
         {{"primWireOut", "s(10,0)"}, {"primWireAux", "s(10,0)"}}},
        {"addSubFusedBlock", {{"0", "u(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(10,0)"}}},
        {"addSubFusedBlock",
         {{"0", "ieee"}, {"1", "ieee"}},
         {},
         {{"primWireOut", "f(23,8)"}, {"primWireAux", "f(23,8)"}}},
        // The selectable kinds: the carry rule, shaped by the select input.
        {"addSubBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"addSubPortSelect", "u(1,0)"}},
         {},
         {{"primWireOut", "s(9,0)"}}},
        {"addSubBlock",
         {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"addSubPortSelect", "u(1,0)"}},
         {},
         {{"primWireOut", "s(10,0)"}}},
        {"addSubBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"addSubPortSelect", "v2 u(1,0)"}},
         {},
         {{"primWireOut", "v2 s(9,0)"}}},
        {"addSubBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"addSubPortSelect", "c u(1,0)"}},
         {},
         {{"primWireOut", "s(9,0)"}, {"in:addSubPortSelect", "c u(1,0)"}}},
        {"minMaxBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"minMaxPortSelect", "u(1,0)"}},
         {},
         {{"primWireOut", "s(9,0)"}}},
        {"minMaxBlock",
         {{"0", "u(8,0)"}, {"1", "u(8,0)"}, {"minMaxPortSelect", "u(1,0)"}},
         {},
         {{"primWireOut", "u(9,0)"}}},
        {"addSLoadBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"addSLoadPortLoadCtrl", "u(1,0)"}, {"addSLoadPortLoadValue", "s(12,0)"}},
         {},
         {{"primWireOut", "s(12,0)"}}},
        {"addSLoadBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"addSLoadPortLoadCtrl", "u(1,0)"}, {"addSLoadPortLoadValue", "u(10,3)"}},
         {},
         {{"primWireOut", "s(11,3)"}}},
        {"addReduceBlock", {{"0", "v8 s(8,0)"}}, {}, {{"primWireOut", "s(12,0)"}}},
        {"addReduceBlock", {{"0", "v4 u(8,2)"}}, {}, {{"primWireOut", "u(11,2)"}}},
        {"addReduceBlock", {{"0", "v3 s(8,0)"}}, {}, {{"primWireOut", "s(10,0)"}}},
        {"addReduceBlock", {{"0", "s(8,0)"}}, {}, {{"primWireOut", "s(8,0)"}}},
        {"addReduceBlock", {{"0", "v3 v2 s(8,0)"}}, {}, {{"primWireOut", "v2 s(10,0)"}}},
        {"addReduceBlock", {{"0", "v4 ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
    });
}

// Operands of equal type gain ceil(log2 n) integer bits through the tree.
TEST_F(PrimArith, AdderTreeGrowthOfEqualOperands) {
    // One to nine operands cross the powers of two, where the growth steps up: 4 operands give
    // s(10,0), 5 give s(11,0) and 9 give s(12,0). A single operand must not grow at all.
    for (int n = 1; n <= 9; ++n) {
        int growth = 0;
        while ((1 << growth) < n) ++growth;
        const NumTypeSpec sum = result("addBlock", std::vector<std::string>(n, "s(8,0)"));
        EXPECT_EQ(T("s(" + std::to_string(8 + growth) + ",0)"), text(sum)) << n;
    }
}

// Every sum of one value of each operand fits the adder's result; the
// subtractor's result holds the difference of the first and the rest; the
// selectable and the fused add/subtract hold both the sum and the
// difference.
TEST_F(PrimArith, SumsAndDifferencesFitAgainstGMP) {
    std::mt19937 random(41);
    for (int trial = 0; trial < 150; ++trial) {
        // Cycles through 2, 3, 4 and 5 operands, so both even and odd counts go through the
        // pairing.
        std::vector<std::string> operands(2 + trial % 4);
        // Starting at 0 keeps the scale from going negative when all operands have negative
        // fraction bits. A scale finer than needed changes only the unit, not the outcome.
        int scale = 0;
        for (std::string& operand : operands) {
            operand = randomFixed(random);
            scale = std::max(scale, spec(operand).fracBits());
        }
        // The difference starts as the range of operand 0, which is why the loop below subtracts
        // only from index 1 on, while the sum starts empty and takes in every operand.
        test::Range sum{0, 0}, difference = test::rangeOf(spec(operands[0]), scale);
        for (std::size_t k = 0; k < operands.size(); ++k) {
            const test::Range r = test::rangeOf(spec(operands[k]), scale);
            sum.lo += r.lo;
            sum.hi += r.hi;
            // Subtracting a range swaps its ends, since the lowest difference takes the highest
            // subtrahend: 0 to 255 minus 0 to 15 spans -15 to 255.
            if (k > 0) {
                difference.lo -= r.hi;
                difference.hi -= r.lo;
            }
        }
        std::string where;
        for (const std::string& operand : operands) where += operand + " ";
        EXPECT_TRUE(test::holds(result("addBlock", operands), sum, scale)) << where;
        EXPECT_TRUE(test::holds(result("subBlock", operands), difference, scale)) << where;
        // The selectable and the fused kinds are checked with two operands only, which is one
        // trial in four. One result type has to hold both ranges there, because either operation
        // may be the one delivered.
        if (operands.size() != 2) continue;
        for (const NumTypeSpec& both :
             {result("addSubBlock", operands, {{"addSubPortSelect", "u(1,0)"}}), result("addSubFusedBlock", operands)})
            EXPECT_TRUE(test::holds(both, sum, scale) && test::holds(both, difference, scale)) << where;
    }
}

// ------------------------------------------------------------- one operand

TEST_F(PrimArith, OneOperandKinds) {
    // Negating s(8,0) turns -128 into 128, and negating u(8,0) reaches -255, so both need s(9,0).
    // The conjugate follows the same rule because it negates the imaginary part, and the one type
    // serves both parts: u(6,2) becomes s(7,2). The absolute value also gains a bit but keeps the
    // signedness of its operand. The ieee rows pass the type through unchanged.
    expectRows({
        {"delayBlock", {{"0", "v2 c s(8,3)"}}, {}, {{"primWireOut", "v2 c s(8,3)"}}},
        {"sqrtBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}}},
        {"negateBlock", {{"0", "s(8,0)"}}, {}, {{"primWireOut", "s(9,0)"}}},
        {"negateBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "s(9,0)"}}},
        {"negateBlock", {{"0", "c s(8,0)"}}, {}, {{"primWireOut", "c s(9,0)"}}},
        {"negateBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}}},
        {"complexConjugateBlock", {{"0", "v2 c u(6,2)"}}, {}, {{"primWireOut", "v2 c s(7,2)"}}},
        {"absBlock", {{"0", "s(8,0)"}}, {}, {{"primWireOut", "s(9,0)"}}},
        {"absBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "u(9,0)"}}},
        {"absBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}}},
    });
}

// Identity-typed kinds infer backwards: a consumer's type reaches the
// input, and through it the driving wire.
TEST_F(PrimArith, IdentityKindsTypeTheirInputFromTheirOutput) {
    // The source is untyped, so the type asked for by the consumer is the only one in the design
    // and must travel from the output through the block to the port and its driving wire. The
    // consumer has to be there before the first query, which builds the store.
    Block* delay = prim("delayBlock", {{"0", "-"}});
    consume(*delay, A_PRIM_WIRE_OUT, T("s(12,0)"));
    EXPECT_EQ(T("s(12,0)"), portType(*delay, "0"));
    const Wire& driving = delay->getPort(key("0"))->getWire();
    EXPECT_EQ(T("s(12,0)"), wireType(driving.getBlock(), driving.getName()->toString()));
    // Negation does not.
    Block* negate = prim("negateBlock", {{"0", "-"}}, {}, {"primWireOut"}, "n");
    // The delay block is still in the design, hence the separate name "n". An output type does not
    // settle the operand here: by the rows above, s(11,0) and u(11,0) would both negate into
    // s(12,0).
    consume(*negate, A_PRIM_WIRE_OUT, T("s(12,0)"));
    EXPECT_EQ("-", portType(*negate, "0"));
}

// -x of every x fits the negation's result, which is no wider than -x
// needs once x has two bits.
TEST_F(PrimArith, NegationHoldsTheNegatedRangeAgainstGMP) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 100; ++trial) {
        const std::string operand = randomFixed(random);
        const NumTypeSpec x = spec(operand), negated = result("negateBlock", {operand});
        const test::Range r = test::rangeOf(x, x.fracBits());
        // Negation swaps the ends: s(3,0) runs from -4 to 3, its negation from -3 to 4.
        const test::Range minus{-r.hi, -r.lo};
        EXPECT_TRUE(negated.isSigned() && test::holds(negated, minus, x.fracBits())) << operand;
        // A one-bit unsigned x negates into one signed bit; wider ones need
        // the extra bit.
        if (x.fixedBits() < 2) continue;
        // Shows that the extra bit is needed and not merely enough. For s(3,0) the result s(4,0)
        // cut to three bits ends at 3 and misses 4; for u(3,0) it starts at -4 and misses -7.
        NumTypeSpec narrower = negated;
        narrower.setIntBits(negated.intBits() - 1);
        EXPECT_FALSE(test::holds(narrower, minus, x.fracBits())) << operand;
    }
}

// --------------------------------------------------------------- products

TEST_F(PrimArith, ProductsAndQuotients) {
    // Product widths add up: s(8,0) times u(8,4) gives s(16,4). A quotient takes the integer bits
    // of a plus the fraction bits of b, and one more if either is signed: s(4,4) / u(2,6) has 4 +
    // 6 + 1 = 11. scalarProductBlock multiplies operands 0 and 1, 2 and 3 and so on, then sums, so
    // an odd count or pairs of different types leave it untyped. Its multType also sets the shape,
    // v2 in the last row, whereas multBlock keeps the shape of its operands.
    expectRows({
        {"multBlock", {{"0", "s(8,0)"}, {"1", "u(8,4)"}}, {}, {{"primWireOut", "s(16,4)"}}},
        {"multBlock", {{"0", "u(4,0)"}, {"1", "u(4,0)"}, {"2", "u(4,0)"}}, {}, {{"primWireOut", "u(12,0)"}}},
        {"multBlock",
         {{"0", "s(8,0)"}, {"1", "v2 s(8,0)"}},
         {{"multType", T("s(12,0)")}},
         {{"primWireOut", "v2 s(12,0)"}}},
        {"multBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
        {"multBlock", {{"0", "ieee"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"divideBlock", {{"0", "u(8,0)"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "u(8,8)"}}},
        {"divideBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(9,8)"}}},
        {"divideBlock", {{"0", "s(4,4)"}, {"1", "u(2,6)"}}, {}, {{"primWireOut", "s(11,6)"}}},
        {"divideBlock", {{"0", "v4 u(8,0)"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "v4 u(8,8)"}}},
        {"divideBlock", {{"0", "c s(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(9,8)"}}},
        {"divideBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}},
         {{"divideType", T("s(16,8)")}},
         {{"primWireOut", "s(16,8)"}}},
        {"divideBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {{"divideType", T("ieee")}}, {{"primWireOut", "s(9,8)"}}},
        {"divideBlock", {{"0", "ieee"}, {"1", "ieee"}}, {}, {{"primWireOut", "f(23,8)"}}},
        {"divideBlock", {{"0", "ieee"}, {"1", "u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"scalarProductBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "s(8,0)"}, {"3", "s(8,0)"}},
         {},
         {{"primWireOut", "s(17,0)"}}},
        {"scalarProductBlock", {{"0", "v4 s(8,0)"}, {"1", "v4 s(8,0)"}}, {}, {{"primWireOut", "s(18,0)"}}},
        {"scalarProductBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(16,0)"}}},
        {"scalarProductBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "s(8,0)"}, {"3", "s(8,0)"}, {"4", "s(8,0)"}, {"5", "s(8,0)"}},
         {},
         {{"primWireOut", "s(18,0)"}}},
        {"scalarProductBlock",
         {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "u(8,0)"}, {"3", "u(8,0)"}},
         {},
         {{"primWireOut", "-"}}},
        {"scalarProductBlock", {{"0", "s(8,0)"}, {"1", "s(8,0)"}, {"2", "s(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"scalarProductBlock",
         {{"0", "v4 s(8,0)"}, {"1", "v4 s(8,0)"}},
         {{"multType", T("v2 s(20,0)")}},
         {{"primWireOut", "v2 s(20,0)"}}},
    });
}

// The quotient's integer bits hold the largest |a| over b's smallest step,
// its fraction bits are those of a's smallest step over the largest |b|.
TEST_F(PrimArith, QuotientWidthsAgainstGMP) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 100; ++trial) {
        const std::string a = randomFixed(random), b = randomFixed(random);
        const NumTypeSpec sa = spec(a), sb = spec(b), q = result("divideBlock", {a, b});
        const std::string where = a + " / " + b;
        // Stops the test at an untyped or float quotient, since the scale below is computed from
        // the fraction bits of a fixed-point one.
        ASSERT_TRUE(q.isFixed()) << where;
        // The scale must reach the fraction bits of the quotient for holds to accept it, and must
        // be at least fa - fb so that the shift below does not go negative.
        const int scale = std::max({q.fracBits(), sa.fracBits() - sb.fracBits(), 0});
        const test::Range ra = test::rangeOf(sa, sa.fracBits());
        // Dividing by the smallest step of b multiplies by 2^fb. For s(4,4) / u(2,6) the largest
        // |a| is 128 sixteenths, or 8, and 8 / 2^-6 = 512. At scale 6 that is 128 << 8 = 32768,
        // one more than s(10,6) can hold, hence the eleventh integer bit.
        const mpz_class largest = std::max<mpz_class>(abs(ra.lo), abs(ra.hi))
                                  << static_cast<mp_bitcnt_t>(sb.fracBits() - sa.fracBits() + scale);
        const bool anySigned = sa.isSigned() || sb.isSigned();
        EXPECT_EQ(anySigned, q.isSigned()) << where;
        // With any signed operand the quotient may have either sign, so the range is made
        // symmetric around zero. The conversion to mpz_class gives both branches of the
        // conditional the same type.
        EXPECT_TRUE(test::holds(q, {anySigned ? mpz_class(-largest) : mpz_class(0), largest}, scale)) << where;
        // The range check says nothing about how fine the steps are, so the fraction bits are
        // compared on their own. For s(4,4) / u(2,6) they are 4 + 2 = 6.
        EXPECT_EQ(sa.fracBits() + sb.intBits(), q.fracBits()) << where;
    }
}

// n products of one type summed: every sum fits.
TEST_F(PrimArith, ScalarProductGrowthAgainstGMP) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 60; ++trial) {
        const std::string a = randomFixed(random), b = randomFixed(random);
        // Covers vector lengths 1 to 9, so that the growth is tried on both sides of 2, 4 and 8.
        const int n = 1 + trial % 9;
        const NumTypeSpec sa = spec(a), sb = spec(b);
        const NumTypeSpec sum =
            result("scalarProductBlock", {"v" + std::to_string(n) + " " + a, "v" + std::to_string(n) + " " + b});
        const test::Range pa = test::rangeOf(sa, sa.fracBits()), pb = test::rangeOf(sb, sb.fracBits());
        // Starting from zero does not widen the range, because every fixed-point type contains
        // zero and so zero is itself a product.
        mpz_class lo = 0, hi = 0;
        for (const mpz_class& x : {pa.lo, pa.hi})
            for (const mpz_class& y : {pb.lo, pb.hi}) {
                lo = std::min<mpz_class>(lo, x * y);
                hi = std::max<mpz_class>(hi, x * y);
            }
        // The extreme sums have all n terms at the same extreme product. For four products of
        // s(8,0) operands that is 4 * 16384 = 65536, one above the top of s(17,0), so the sum
        // needs s(18,0).
        const test::Range terms{lo * n, hi * n};
        EXPECT_TRUE(test::holds(sum, terms, sa.fracBits() + sb.fracBits())) << n << " x " << a << " * " << b;
    }
}

TEST_F(PrimArith, MultiplicationByAConstant) {
    const std::string fraction4 = "(fractionSpecified " + T("s(0,4)") + ")";
    const std::string fraction2 = "(fractionSpecified " + T("u(0,2)") + ")";
    expectRows({
        {"constMultBlock",
         {{"0", "s(8,0)"}},
         {{"constValue", "3"}, {"outputPrecision", fraction4}},
         {{"primWireOut", "s(10,4)"}}},
        {"constMultBlock",
         {{"0", "s(8,0)"}},
         {{"constValue", "-0x8p-4"}, {"outputPrecision", fraction4}},
         {{"primWireOut", "s(9,4)"}}},
        {"constMultBlock",
         {{"0", "s(8,0)"}},
         {{"constValue", "0"}, {"outputPrecision", fraction4}},
         {{"primWireOut", "u(1,0)"}}},
        {"constMultBlock",
         {{"0", "u(8,0)"}},
         {{"constValue", "0xCp-4"}, {"outputPrecision", fraction2}},
         {{"primWireOut", "u(8,2)"}}},
        {"constMultBlock",
         {{"0", "v4 s(8,0)"}},
         {{"constValue", "3"}, {"outputPrecision", "(typeSpecified " + T("s(12,6)") + ")"}},
         {{"primWireOut", "v4 s(12,6)"}}},
        {"constMultBlock", {{"0", "s(8,2)"}}, {{"constValue", "3"}}, {{"primWireOut", "s(8,2)"}}},
        {"constMultBlock",
         {{"0", "s(8,2)"}},
         {{"constValue", "(vectorRollTag 1 2 3 4)"}, {"outputPrecision", fraction4}},
         {{"primWireOut", "v4 s(8,2)"}}},
        {"constMultBlock", {{"0", "ieee"}}, {{"constValue", "3"}}, {{"primWireOut", "ieee"}}},
    });
}

// The factor is taken as the nearest double: a constant just below 1 that
// rounds to 1 gets the integer bit of 1.
TEST_F(PrimArith, ConstantFactorsRoundToTheNearestDouble) {
    // The factor is 1 - 2^-80. A double carries 53 significant bits, so the nearest one is 1, and
    // u(8,0) grows to u(9,0) where the factor 0.75 above adds no integer bit.
    mpz_class justBelow = (mpz_class(1) << 80) - 1;
    const PureValueRef factor = NumberValue::fromMPZ(justBelow.get_mpz_t(), 80, ctx);
    Block* block =
        prim("constMultBlock", {{"0", "u(8,0)"}}, {{"outputPrecision", "(fractionSpecified " + T("u(0,0)") + ")"}});
    // Set as a value and not through the parameter table, which takes text. No type has been
    // queried since prim dropped the store, so retype is not needed.
    block->setParam(A_CONST_VALUE.get(ctx), factor);
    EXPECT_EQ(T("u(9,0)"), wireType(*block, "primWireOut"));
}

// --------------------------------------------------------- accumulators

TEST_F(PrimArith, FloatingPointAccumulators) {
    // The fused kinds type their ports as ieee themselves, even one fed by u(8,0). In the
    // accumulating kinds one operand is a control input that must be a single unsigned bit:
    // operand 0 of floatMultAccBlock and floatAccBlock, operand 1 of accBlock. With u(2,0) there
    // the result stays untyped. The flags of accBlock are still typed in that case, but as a
    // scalar u(1,0) and no longer in the v4 shape of the data.
    expectRows({
        {"floatMultAddBlock",
         {{"0", "-"}, {"1", "-"}, {"2", "-"}},
         {},
         {{"primWireOut", "ieee"}, {"in:0", "ieee"}, {"in:1", "ieee"}, {"in:2", "ieee"}}},
        {"floatMultSubBlock",
         {{"0", "u(8,0)"}, {"1", "-"}, {"2", "-"}},
         {},
         {{"primWireOut", "ieee"}, {"in:0", "ieee"}}},
        {"floatMultAccBlock", {{"0", "u(1,0)"}, {"1", "ieee"}, {"2", "ieee"}}, {}, {{"primWireOut", "ieee"}}},
        {"floatMultAccBlock", {{"0", "u(2,0)"}, {"1", "ieee"}, {"2", "ieee"}}, {}, {{"primWireOut", "-"}}},
        {"floatAccBlock", {{"0", "v2 u(1,0)"}, {"1", "ieee"}}, {}, {{"primWireOut", "v2 ieee"}}},
        {"accBlock",
         {{"0", "v4 ieee"}, {"1", "u(1,0)"}},
         {},
         {{"primWireOut", "v4 ieee"},
          {"accWireXOverflow", "v4 u(1,0)"},
          {"accWireXUnderflow", "v4 u(1,0)"},
          {"accWireOverflow", "v4 u(1,0)"}}},
        {"accBlock",
         {{"0", "v4 ieee"}, {"1", "u(2,0)"}},
         {},
         {{"primWireOut", "-"},
          {"accWireXOverflow", "u(1,0)"},
          {"accWireXUnderflow", "u(1,0)"},
          {"accWireOverflow", "u(1,0)"}}},
    });
}

}  // namespace
}  // namespace fsdk
