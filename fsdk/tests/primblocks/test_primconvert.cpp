// Typing of the kinds whose output type is chosen rather than grown (the
// constant, the cast, the roundings) and of the elementary-function kinds.
#include <random>

#include "primtesting.h"

namespace fsdk {
namespace {

using test::T;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class PrimConvert : public test::PrimTest {};

TEST_F(PrimConvert, Constants) {
    // Without constType the value picks the smallest type: -5 needs s(4,0), 0x28p-4 is 2.5 and
    // takes u(2,1), 0.25 needs no integer bits at all. Vector elements and complex parts share one
    // type, so (1, -3) becomes c s(3,0). A given constType wins; a scalar one spreads over the
    // lanes of the value, one with a different lane count leaves no type, and it suffices alone
    // when there is no value.
    expectRows({
        {"constBlock", {}, {{"constValue", "5"}}, {{"primWireOut", "u(3,0)"}}},
        {"constBlock", {}, {{"constValue", "-5"}}, {{"primWireOut", "s(4,0)"}}},
        {"constBlock", {}, {{"constValue", "0"}}, {{"primWireOut", "u(1,0)"}}},
        {"constBlock", {}, {{"constValue", "0x28p-4"}}, {{"primWireOut", "u(2,1)"}}},
        {"constBlock", {}, {{"constValue", "0x4p-4"}}, {{"primWireOut", "u(0,2)"}}},
        {"constBlock", {}, {{"constValue", "1024"}}, {{"primWireOut", "u(11,0)"}}},
        {"constBlock", {}, {{"constValue", "(vectorRollTag 1 2 3)"}}, {{"primWireOut", "v3 u(2,0)"}}},
        {"constBlock",
         {},
         {{"constValue", "(vectorRollTag 1 2 3)"}, {"constType", T("s(16,8)")}},
         {{"primWireOut", "v3 s(16,8)"}}},
        {"constBlock", {}, {{"constValue", "(complexRollTag 1 -3)"}}, {{"primWireOut", "c s(3,0)"}}},
        {"constBlock",
         {},
         {{"constValue", "(vectorRollTag 1 2 3)"}, {"constType", T("v2 s(8,0)")}},
         {{"primWireOut", "-"}}},
        {"constBlock", {}, {{"constValue", "0x18p-4"}, {"constType", T("ieee")}}, {{"primWireOut", "ieee"}}},
        {"constBlock", {}, {{"constType", T("s(8,0)")}}, {{"primWireOut", "s(8,0)"}}},
    });
}

// Whatever the value, the constant's own type holds it exactly.
TEST_F(PrimConvert, AConstantsTypeHoldsItsValueAgainstGMP) {
    std::mt19937 random(11);
    // The range includes zero, which has no set bit and so needs the guard further down. Exponents
    // of both signs give fractions as well as whole numbers with trailing zeros.
    std::uniform_int_distribution<long> mantissa(-100000, 100000);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int trial = 0; trial < 200; ++trial) {
        const mpz_class m = mantissa(random);
        const int e = exponent(random);
        // The value m * 2^e, as a number of the kit.
        const PureValueRef value = NumberValue::fromMPZ(m.get_mpz_t(), -e, ctx);
        // The design is cleared on each trial before the next constant is built, so two hundred of
        // them do not pile up.
        clearDesign();
        Block* block = prim("constBlock", {});
        block->setParam(A_CONST_VALUE.get(ctx), value);
        const NumTypeSpec type(Value::parse(wireType(*block, "primWireOut"), ctx), ctx);
        // The comparison is made in units of 2^-scale, fine enough for both the type and the
        // value. Taking at least -e also keeps e + scale from going negative, which the unsigned
        // shift count below could not express. For m = 3 and e = -2, with two fraction bits, scale
        // is 2 and units is 3; for e = 3 and no fraction bits, scale is 0 and units is 24.
        const int scale = std::max(type.fracBits(), -e);
        const mpz_class units = m << static_cast<mp_bitcnt_t>(e + scale);
        // Both ends of the range are the same number, so this asks whether that one value fits.
        EXPECT_TRUE(test::holds(type, {units, units}, scale)) << m << " * 2^" << e;
        // No bit of the value falls below the type's fraction.
        if (m != 0) {
            // mpz_scan1 gives the position of the lowest set bit, that is, the number of trailing
            // zeros. For m = 12 and e = -4 the value is 0.75: two of the four fraction places are
            // zeros, so the type needs at least 4 - 2 = 2 fraction bits.
            EXPECT_GE(type.fracBits(), -e - static_cast<int>(mpz_scan1(m.get_mpz_t(), 0))) << m << " * 2^" << e;
        }
    }
}

TEST_F(PrimConvert, Casts) {
    // The requested type decides the output even when the input has none, and the input keeps its
    // own type. The clip flag is a boolean in the shape of the output, vector and complex
    // included. With no requested type the input's passes through; a text that names no type
    // leaves the output untyped.
    expectRows({
        {"castBlock",
         {{"0", "-"}},
         {{"castOutputType", T("s(12,4)")}},
         {{"primWireOut", "s(12,4)"}, {"castWireClip", "u(1,0)"}}},
        {"castBlock",
         {{"0", "u(8,0)"}},
         {{"castOutputType", T("v4 s(12,4)")}},
         {{"primWireOut", "v4 s(12,4)"}, {"castWireClip", "v4 u(1,0)"}, {"in:0", "u(8,0)"}}},
        {"castBlock", {{"0", "v2 c s(8,0)"}}, {}, {{"primWireOut", "v2 c s(8,0)"}, {"castWireClip", "v2 c u(1,0)"}}},
        {"castBlock", {{"0", "s(8,0)"}}, {{"castOutputType", "notAType"}}, {{"primWireOut", "-"}}},
    });
}

TEST_F(PrimConvert, Roundings) {
    // Truncation only drops fraction bits, whereas rounding may carry into a new integer bit: the
    // top of s(8,8) lies just below 128 and rounds to 128, which s(8,4) cannot hold. With nothing
    // to remove there is no carry and the width stays. Removing more bits than the fraction has
    // makes it negative: u(4,2) less three bits counts in steps of 2, and 15.75 rounds to 16,
    // hence u(5,-1).
    expectRows({
        {"truncateBlock", {{"0", "s(8,8)"}}, {{"roundBits", "4"}}, {{"primWireOut", "s(8,4)"}}},
        {"biasedRoundBlock", {{"0", "s(8,8)"}}, {{"roundBits", "4"}}, {{"primWireOut", "s(9,4)"}}},
        {"unbiasedRoundBlock", {{"0", "s(8,8)"}}, {{"roundBits", "4"}}, {{"primWireOut", "s(9,4)"}}},
        {"biasedRoundBlock", {{"0", "s(8,8)"}}, {{"roundBits", "0"}}, {{"primWireOut", "s(8,8)"}}},
        {"truncateBlock", {{"0", "s(8,8)"}}, {{"roundBits", "0"}}, {{"primWireOut", "s(8,8)"}}},
        {"unbiasedRoundBlock", {{"0", "u(4,2)"}}, {{"roundBits", "3"}}, {{"primWireOut", "u(5,-1)"}}},
        {"truncateBlock", {{"0", "v2 c u(4,4)"}}, {{"roundBits", "2"}}, {{"primWireOut", "v2 c u(4,2)"}}},
        {"biasedRoundBlock", {{"0", "ieee"}}, {{"roundBits", "4"}}, {{"primWireOut", "-"}}},
        // Removing more bits than the int range holds leaves no type rather
        // than a wrapped width.
        {"truncateBlock", {{"0", "s(8,-2147483600)"}}, {{"roundBits", "1000"}}, {{"primWireOut", "-"}}},
    });
}

// ----------------------------------------------------- elementary functions

TEST_F(PrimConvert, FloatingPointFunctions) {
    // Lanes may come from either operand, as when a v4 second input makes a scalar polynomial v4.
    // A second port that is absent does no harm there, but one present without a type blocks the
    // result. iLogBBlock returns a signed integer as wide as the exponent field: 8 bits for ieee,
    // 11 for f(52,11). The fixed-point sine and cosine kinds keep the fraction and use two integer
    // bits, since s(1,n) stops short of 1.
    expectRows({
        {"logBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}, {"in:0", "ieee"}}},
        {"logBlock", {{"0", "u(8,0)"}}, {}, {{"primWireOut", "-"}}},
        {"sinCosFusedBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}, {"primWireAux", "ieee"}}},
        {"arcTanBlock", {{"0", "v3 f(52,11)"}}, {}, {{"primWireOut", "v3 f(52,11)"}}},
        {"polynomialBlock", {{"0", "v4 ieee"}, {"1", "u(2,0)"}}, {}, {{"primWireOut", "v4 ieee"}}},
        {"polynomialBlock", {{"0", "ieee"}, {"1", "v4 u(2,0)"}}, {}, {{"primWireOut", "v4 ieee"}}},
        {"polynomialBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}}},
        {"polynomialBlock", {{"0", "ieee"}, {"1", "-"}}, {}, {{"primWireOut", "-"}}},
        {"multPow2Block", {{"0", "ieee"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "ieee"}}},
        {"multPow2Block", {{"0", "s(16,8)"}, {"1", "s(8,0)"}}, {}, {{"primWireOut", "s(16,8)"}}},
        {"multPow2Block", {{"0", "ieee"}, {"1", "v2 s(8,0)"}}, {}, {{"primWireOut", "v2 ieee"}}},
        {"multPow2Block", {{"0", "ieee"}, {"1", "-"}}, {}, {{"primWireOut", "-"}, {"in:0", "ieee"}}},
        {"iLogBBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "s(8,0)"}}},
        {"iLogBBlock", {{"0", "f(52,11)"}}, {}, {{"primWireOut", "s(11,0)"}}},
        {"iLogBBlock", {{"0", "v3 ieee"}}, {}, {{"primWireOut", "v3 s(8,0)"}}},
        {"floatClassifierBlock",
         {{"0", "v2 ieee"}},
         {},
         {{"fpClassWireZero", "v2 u(1,0)"},
          {"fpClassWireSign", "v2 u(1,0)"},
          {"fpClassWireInf", "v2 u(1,0)"},
          {"fpClassWireNaN", "v2 u(1,0)"}}},
        {"floatClassifierBlock", {{"0", "u(8,0)"}}, {}, {{"fpClassWireZero", "u(1,0)"}, {"fpClassWireNaN", "u(1,0)"}}},
        {"sinPiXBlock", {{"0", "u(0,16)"}}, {}, {{"primWireOut", "s(2,16)"}}},
        {"cosPiXBlock", {{"0", "v4 c s(1,15)"}}, {}, {{"primWireOut", "v4 s(2,15)"}}},
        {"sinCosPiXFusedBlock", {{"0", "ieee"}}, {}, {{"primWireOut", "ieee"}, {"primWireAux", "ieee"}}},
        {"sinCosPiXFusedBlock", {{"0", "u(1,7)"}}, {}, {{"primWireOut", "s(2,7)"}, {"primWireAux", "s(2,7)"}}},
    });
}

TEST_F(PrimConvert, OneOperandFunctionsTypeTheirInputFromTheirOutput) {
    Block* logOp = prim("logBlock", {{"0", "-"}});
    // The driver has no type, so the input can get one only from this consumer, which must be
    // attached before the port is read.
    consume(*logOp, A_PRIM_WIRE_OUT, T("ieee"));
    EXPECT_EQ(T("ieee"), portType(*logOp, "0"));
}

TEST_F(PrimConvert, MultifunctionUnitsAndTheCordic) {
    const test::Pairs fixedUnit = {{"fixedMFuncPortOpcode", "u(3,0)"}, {"fixedMFuncPortS", "u(1,0)"}};
    // Both lists start as copies of the opcode and flag inputs and then differ only in operand 0,
    // plain or complex, so the lost output type in the second row is due to that operand alone.
    test::Pairs fixedData = fixedUnit, complexData = fixedUnit;
    for (const auto& operand : test::Pairs{{"0", "u(8,0)"}, {"1", "s(8,0)"}, {"2", "s(4,4)"}})
        fixedData.push_back(operand);
    for (const auto& operand : test::Pairs{{"0", "c u(8,0)"}, {"1", "s(8,0)"}, {"2", "s(4,4)"}})
        complexData.push_back(operand);
    // The fixed unit's output covers all three operands: u(8,0) needs s(9,0) once signed, and
    // s(4,4) brings four fraction bits. A complex operand removes the output's type but not the
    // flag's. The cordic first brings X and Y to a common signed type and then adds two integer
    // bits, so u(8,0) with s(8,0) goes through s(9,0) to s(11,0). The angle keeps its own format
    // and takes the lanes of X, and without an angle type none of the three outputs has one.
    expectRows({
        {"fixedMFuncBlock", fixedData, {}, {{"fixedMFuncWireOut", "s(9,4)"}, {"fixedMFuncWireFlag", "u(1,0)"}}},
        {"fixedMFuncBlock", complexData, {}, {{"fixedMFuncWireOut", "-"}, {"fixedMFuncWireFlag", "u(1,0)"}}},
        {"floatMFuncBlock",
         {{"floatMFuncPortOpcode", "v2 u(3,0)"},
          {"floatMFuncPortS", "u(1,0)"},
          {"0", "ieee"},
          {"1", "ieee"},
          {"2", "ieee"}},
         {},
         {{"floatMFuncWireOut", "v2 f(23,8)"}, {"floatMFuncWireFlag", "v2 u(1,0)"}}},
        {"cordicBlock",
         {{"cordicPortX", "s(2,14)"},
          {"cordicPortY", "s(2,14)"},
          {"cordicPortAngle", "s(3,13)"},
          {"cordicPortMode", "u(1,0)"}},
         {},
         {{"cordicWireX", "s(4,14)"}, {"cordicWireY", "s(4,14)"}, {"cordicWireAngle", "s(3,13)"}}},
        {"cordicBlock",
         {{"cordicPortX", "u(8,0)"}, {"cordicPortY", "s(8,0)"}, {"cordicPortAngle", "s(3,13)"}},
         {},
         {{"cordicWireX", "s(11,0)"}}},
        {"cordicBlock",
         {{"cordicPortX", "v4 s(2,14)"}, {"cordicPortY", "s(2,14)"}, {"cordicPortAngle", "s(3,13)"}},
         {},
         {{"cordicWireX", "v4 s(4,14)"}, {"cordicWireAngle", "v4 s(3,13)"}}},
        {"cordicBlock",
         {{"cordicPortX", "s(2,14)"}, {"cordicPortY", "s(2,14)"}, {"cordicPortAngle", "-"}},
         {},
         {{"cordicWireX", "-"}, {"cordicWireY", "-"}, {"cordicWireAngle", "-"}}},
    });
}

}  // namespace
}  // namespace fsdk
