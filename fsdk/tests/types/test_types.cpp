// Numeric types (NumTypeSpec) and their decorations: the type operations
// (checked against exact GMP and MPFR arithmetic where they promise that a
// type holds a value), the type-value encoding in both directions, and the
// integer width helpers.
#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>

#include <climits>
#include <functional>
#include <random>
#include <sstream>

#include <testsupport/gmp.h>
#include <testsupport/ieee.h>
#include <testsupport/kitchecks.h>
#include <testsupport/mpfr.h>

#include "fsdk/context.h"
#include "fsdk/types.h"

namespace fsdk {
namespace {

using testsupport::failedCheck;
using TS = NumTypeSpec;

using testsupport::Mpfr;
using testsupport::Mpz;

// Precision of the exact products: wide enough for every type's extremes.
constexpr mpfr_prec_t kProductPrecision = 256;

// A spec as text: "sfixed(9,0)", "complex ufixed(1,0)[4]", "invalid".
std::string describe(const NumTypeSpec& spec) {
    // Validity is tested first, so an invalid spec always prints as one word and the tables below
    // can expect plain "invalid" whatever its fields hold.
    if (!spec.valid()) return "invalid";
    static const char* const kNames[] = {"", "ufixed", "sfixed", "sfloat", "sfloatIEEE", "sfloatFPLib"};
    std::ostringstream os;
    if (spec.isComplex()) os << "complex ";
    // The class number doubles as the index into kNames. The range test keeps an odd class, such
    // as the 9 used further down, from reading past the array; it prints as "class9" instead.
    const int typeClass = spec.typeClass();
    if (typeClass >= 1 && typeClass <= 5)
        os << kNames[typeClass];
    else
        os << "class" << typeClass;
    // The width queries answer 0 for a spec of another class, so the pair must be chosen by
    // isFixed(): integer and fraction bits for fixed point, significand and exponent widths for
    // the rest.
    os << "(" << (spec.isFixed() ? spec.intBits() : spec.significandWidth()) << ","
       << (spec.isFixed() ? spec.fracBits() : spec.exponentWidth()) << ")";
    if (spec.isVector()) {
        // Lengths are printed from index 0, the innermost dimension, outwards. "[8,4]" therefore
        // stands for (typeVector 4 (typeVector 8 ...)), the reverse of the order in the encoded
        // value.
        os << "[";
        for (std::size_t i = 0; i < spec.vectorDepth(); ++i) os << (i ? "," : "") << spec.vectorLength(i);
        os << "]";
    }
    return os.str();
}

// A valid decoration without dimensions prints "[]", which keeps a scalar shape apart from an
// invalid one. The NumTypeSpec overload prints no brackets at all for a scalar.
std::string describe(const VectorDecorSpec& spec) {
    if (!spec.valid()) return "invalid";
    std::ostringstream os;
    os << "[";
    for (std::size_t i = 0; i < spec.vectorDepth(); ++i) os << (i ? "," : "") << spec.vectorLength(i);
    os << "]";
    return os.str();
}

// Each length is added outside the ones before it, so {8, 4} makes 8 the innermost dimension and 4
// the outermost. The spec is taken by value, which leaves the caller's copy undecorated.
NumTypeSpec decorated(NumTypeSpec spec, bool isComplex, std::initializer_list<int> dimensions) {
    spec.setComplex(isComplex);
    for (int length : dimensions) spec.addVector(length);
    return spec;
}

class Types : public testing::Test {
protected:
    ContextMgr scope;
    // Members are initialised in declaration order, so scope has to stay above ctx; swapping them
    // would call context() on a manager not yet constructed.
    Context* ctx = scope.context();

    // A parse failure is reported with its text but does not stop the test, because EXPECT_TRUE is
    // not fatal; the caller then goes on with an empty reference.
    PureValueRef v(const std::string& text) {
        PureValueRef value(Value::parse(text, ctx));
        EXPECT_TRUE(value.valid()) << text;
        return value;
    }
    std::string decoded(const std::string& text) { return describe(NumTypeSpec(v(text), ctx)); }
    // Empty references are handled here because toString() is reached by dereferencing the value,
    // and this text is built for failure messages.
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "<empty>"; }
};

// ----------------------------------------------------------- type ops

TEST_F(Types, TypeOpTable) {
    struct Case {
        NumTypeSpec a, b;
        TS::TypeOp op;
        const char* result;
    };
    const NumTypeSpec complexVector = decorated(TS::ufixed(4, 0), true, {4});
    // Widest gives an unsigned operand a sign bit when the other is signed: ufixed(4,2) with
    // sfixed(8,0) has max(4 + 1, 8) = 8 integer and max(2, 0) = 2 fraction bits. WidestCarry adds
    // one more integer bit, so ufixed(8,0) with sfixed(8,0) goes from 9 to 10. Product adds both
    // fields, as in 8 + 4 and 0 + 3 for sfixed(12,3). FieldMax takes the larger fields without a
    // sign bit. Two floats come out as the general sfloat, even when both are sfloatIEEE.
    const Case cases[] = {
        {TS::ufixed(8, 0), TS::sfixed(8, 0), TS::Widest, "sfixed(9,0)"},
        {TS::ufixed(4, 2), TS::sfixed(8, 0), TS::Widest, "sfixed(8,2)"},
        {TS::ufixed(8, 0), TS::sfixed(9, 0), TS::Widest, "sfixed(9,0)"},
        {TS::ufixed(9, 0), TS::sfixed(9, 0), TS::Widest, "sfixed(10,0)"},
        {TS::sfixed(8, 0), TS::ufixed(9, 0), TS::Widest, "sfixed(10,0)"},
        {TS::ufixed(3, 5), TS::ufixed(7, -2), TS::Widest, "ufixed(7,5)"},
        {TS::ufixed(9, 0), TS::sfixed(9, 0), TS::FieldMax, "ufixed(9,0)"},
        {TS::sfixed(4, 2), TS::sfixed(6, 1), TS::FieldMax, "sfixed(6,2)"},
        {TS::sfixed(8, 4), TS::sfixed(8, 4), TS::WidestCarry, "sfixed(9,4)"},
        {TS::ufixed(8, 0), TS::sfixed(8, 0), TS::WidestCarry, "sfixed(10,0)"},
        {TS::ufixed(8, 0), TS::sfixed(4, 3), TS::Product, "sfixed(12,3)"},
        {TS::ufixed(2, -1), TS::ufixed(3, 2), TS::Product, "ufixed(5,1)"},
        {TS::sfloatIEEE(23, 8), TS::sfloatFPLib(52, 11), TS::Widest, "sfloat(52,11)"},
        {TS::sfloatIEEE(23, 8), TS::sfloatFPLib(52, 11), TS::FieldMax, "sfloat(52,11)"},
        {TS::sfloatIEEE(23, 8), TS::sfloatFPLib(52, 11), TS::WidestCarry, "sfloat(52,11)"},
        {TS::sfloatIEEE(23, 8), TS::sfloatFPLib(52, 11), TS::Product, "sfloat(52,11)"},
        {TS::sfloatIEEE(23, 8), TS::sfloatIEEE(10, 5), TS::Widest, "sfloat(23,8)"},
        {TS::sfixed(8, 0), TS::sfloatIEEE(23, 8), TS::Widest, "invalid"},
        {TS(), TS::ufixed(1, 0), TS::Widest, "invalid"},
        // Decorations merge: a scalar takes the other's shape and complexity.
        {TS::ufixed(4, 0), complexVector, TS::Widest, "complex ufixed(4,0)[4]"},
        {complexVector, TS::ufixed(4, 0), TS::Product, "complex ufixed(8,0)[4]"},
        {decorated(TS::ufixed(4, 0), false, {4}), decorated(TS::ufixed(4, 0), false, {5}), TS::Widest, "invalid"},
        {decorated(TS::ufixed(4, 0), false, {8}), decorated(TS::sfixed(2, 0), false, {8, 4}), TS::Widest,
         "sfixed(5,0)[8,4]"},
        {decorated(TS::ufixed(4, 0), false, {4}), decorated(TS::sfixed(2, 0), false, {8, 4}), TS::Widest, "invalid"},
        // Widths beyond the int range give no type rather than wrap.
        {TS::sfixed(INT_MAX, 0), TS::sfixed(2, 0), TS::Product, "invalid"},
        {TS::ufixed(INT_MAX, 0), TS::sfixed(INT_MAX, 0), TS::Widest, "invalid"},
        {TS::sfixed(INT_MAX, 0), TS::sfixed(INT_MAX, 0), TS::WidestCarry, "invalid"},
        {TS::sfixed(INT_MIN, 0), TS::sfixed(-1, 0), TS::Product, "invalid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, describe(TS::typeOp(c.a, c.b, c.op)))
            << describe(c.a) << " op " << c.op << " " << describe(c.b);
        // The member form has to agree with the static one. It changes its object in place, hence
        // the copy of the const operand.
        NumTypeSpec applied = c.a;
        applied.applyOp(c.b, c.op);
        EXPECT_EQ(c.result, describe(applied));
    }
}

TEST_F(Types, UnknownOpOnFixedPointFailsItsCheck) {
    const auto unknown = static_cast<TS::TypeOp>(7);
    // Starting from a valid type means that the "invalid" expected below can only have come from
    // the value typeOp() returned.
    NumTypeSpec result = TS::ufixed(1, 0);
    EXPECT_EQ("0 && \"Unsupported op in NumTypeSpec::typeOp()\"",
              failedCheck([&] { result = TS::typeOp(TS::ufixed(4, 0), TS::ufixed(4, 0), unknown); }));
    // The call is repeated under a recorder that collects the checks, which shows that the unknown
    // op trips one check, not several, and that the call still returns a result.
    const std::vector<std::string> checks =
        testsupport::checksRecordedDuring([&] { result = TS::typeOp(TS::ufixed(4, 0), TS::ufixed(4, 0), unknown); });
    EXPECT_EQ(1u, checks.size());
    EXPECT_EQ("invalid", describe(result));
    // Floats combine whatever the op.
    EXPECT_EQ("sfloat(23,8)", describe(TS::typeOp(TS::sfloatIEEE(23, 8), TS::sfloatAny(10, 5), unknown)));
}

// The range of a fixed-point type as integers scaled by 2^scale.
struct Range {
    Mpz low, high;  // inclusive
};
// The type needs at least one bit and scale must not be below its fraction bits, since GMP takes
// shift counts as unsigned numbers. For sfixed(4,2) the width is 6, so the range is -32 to 31 in
// quarters; at scale 24 both ends are then shifted left by 22.
void rangeOf(const NumTypeSpec& t, int scale, Range& r) {
    const int width = t.fixedBits();
    if (t.isSigned()) {
        mpz_set_si(r.low.value, -1);
        mpz_mul_2exp(r.low.value, r.low.value, width - 1);
        mpz_set_ui(r.high.value, 1);
        mpz_mul_2exp(r.high.value, r.high.value, width - 1);
    } else {
        mpz_set_ui(r.low.value, 0);
        mpz_set_ui(r.high.value, 1);
        mpz_mul_2exp(r.high.value, r.high.value, width);
    }
    // The 1 must come off before rescaling, while one step of the type is one unit. For
    // ufixed(2,-1) the width is 1 and the top is 1 step of 2, that is 2 at scale 0; subtracting
    // afterwards would give 3, which the type cannot hold.
    mpz_sub_ui(r.high.value, r.high.value, 1);
    // Now in units of 2^-fracBits; rescale to 2^-scale.
    mpz_mul_2exp(r.low.value, r.low.value, scale - t.fracBits());
    mpz_mul_2exp(r.high.value, r.high.value, scale - t.fracBits());
}

// Whether the type holds the value x * 2^-scale exactly.
bool holds(const NumTypeSpec& t, mpz_srcptr x, int scale) {
    // Rejecting larger fractions here also keeps the shift counts below from going negative.
    if (!t.isFixed() || t.fracBits() > scale) return false;  // scale covers the fraction of every case below
    Mpz units;
    // Dropping the low bits and shifting back exposes any that were set. With x = 5 at scale 1,
    // meaning 2.5, and a type without fraction bits, 5 becomes 2 and then 4, which differs from 5.
    mpz_tdiv_q_2exp(units.value, x, scale - t.fracBits());
    Mpz back;
    mpz_mul_2exp(back.value, units.value, scale - t.fracBits());
    if (mpz_cmp(back.value, x) != 0) return false;  // needs more fraction bits
    Range r;
    // Asking for the range at the type's own fraction makes the rescaling shift zero, so the
    // limits are in the same units as the truncated value.
    rangeOf(t, t.fracBits(), r);
    return mpz_cmp(units.value, r.low.value) >= 0 && mpz_cmp(units.value, r.high.value) <= 0;
}

TEST_F(Types, CombinedTypesHoldTheSumsAndProductsOfTheirOperands) {
    // Exact integer arithmetic on the extreme values of random operand types.
    std::mt19937 random(4711);
    // Negative fraction bits are drawn on purpose, to cover types whose step is larger than 1. The
    // seed is fixed, so a failing trial comes up again on the next run with the same library.
    std::uniform_int_distribution<int> intBits(1, 12), fracBits(-3, 6), sign(0, 1);
    // No fraction exceeds the scale: operands have at most 6 fraction bits, and products at most
    // 12 against a doubled scale of 48.
    const int scale = 24;
    for (int trial = 0; trial < 2000; ++trial) {
        const NumTypeSpec a = TS::fixed(sign(random), intBits(random), fracBits(random));
        const NumTypeSpec b = TS::fixed(sign(random), intBits(random), fracBits(random));
        // One integer bit with -3 fraction bits gives a width of -2. Such a type has no range, and
        // rangeOf() would be handed a negative shift.
        if (a.fixedBits() < 1 || b.fixedBits() < 1) continue;
        Range ra, rb;
        rangeOf(a, scale, ra);
        rangeOf(b, scale, rb);
        // The results are computed once from the types alone; the loops below then try them
        // against the operands' extremes. Ends of the ranges are enough for the limits, because
        // sums and products of two intervals reach their smallest and largest values at end
        // points.
        const NumTypeSpec widest = TS::typeOp(a, b, TS::Widest);
        const NumTypeSpec carry = TS::typeOp(a, b, TS::WidestCarry);
        const NumTypeSpec product = TS::typeOp(a, b, TS::Product);
        const std::string what = describe(a) + " " + describe(b);
        for (mpz_srcptr x : {ra.low.value, ra.high.value, rb.low.value, rb.high.value})
            EXPECT_TRUE(holds(widest, x, scale)) << what;
        // Low plus low and high plus high are the outermost sums, so any sum in between lies in
        // range too.
        Mpz sum;
        mpz_add(sum.value, ra.low.value, rb.low.value);
        EXPECT_TRUE(holds(carry, sum.value, scale)) << what;
        mpz_add(sum.value, ra.high.value, rb.high.value);
        EXPECT_TRUE(holds(carry, sum.value, scale)) << what;
        for (mpz_srcptr x : {ra.low.value, ra.high.value})
            for (mpz_srcptr y : {rb.low.value, rb.high.value}) {
                // All four corners are needed because two negative lows can give the largest
                // product: for two sfixed(4,0) operands, -8 * -8 = 64, which needs the 8 bits of
                // sfixed(8,0). Both factors carry 2^scale, so the product carries 2^(2 * scale).
                Mpz p;
                mpz_mul(p.value, x, y);
                EXPECT_TRUE(holds(product, p.value, 2 * scale)) << what;
            }
    }
}

// ------------------------------------------------------- type values

TEST_F(Types, EncodingIsInnermostDimensionFirstAndRoundTrips) {
    // Length 8 is added first and ends up next to the element type, with the 4 wrapped around it.
    // The complex wrapper goes below both vector wrappers.
    const NumTypeSpec spec = decorated(TS::sfixed(16, 15), true, {8, 4});
    EXPECT_EQ(v("(typeVector 4 (typeVector 8 (typeComplex (typeSFixed 16 15))))"), spec.toValue(ctx));
    EXPECT_EQ(v("(typeSFloatIEEE 23 8)"), TS::sfloatIEEE(23, 8).toValue(ctx));

    const NumTypeSpec specs[] = {
        TS::ufixed(1, 0),
        TS::sfixed(4, -3),
        TS::ufixed(-2, 7),
        TS::sfloatAny(52, 11),
        TS::sfloatIEEE(23, 8),
        TS::sfloatFPLib(36, 9),
        decorated(TS::ufixed(3, 1), true, {}),
        decorated(TS::sfloatIEEE(23, 8), false, {2, 3, 5}),
        decorated(TS::sfixed(16, 15), true, {8, 4}),
    };
    // Both ways of decoding are tried, the constructor and setToValue() on a fresh spec, and
    // encoding the second result must reproduce the value it came from.
    for (const NumTypeSpec& s : specs) {
        const PureValueRef value = s.toValue(ctx);
        EXPECT_EQ(describe(s), describe(NumTypeSpec(value, ctx))) << text(value);
        NumTypeSpec again;
        again.setToValue(value, ctx);
        EXPECT_EQ(describe(s), describe(again));
        EXPECT_EQ(value, again.toValue(ctx));
    }

    // Adding a dimension or setting complexity does not make a default spec valid, so there is
    // nothing to encode and toValue() returns an empty reference. The same goes for a class number
    // that has no type name.
    NumTypeSpec invalid;
    invalid.addVector(3);
    invalid.setComplex(true);
    EXPECT_FALSE(invalid.toValue(ctx).valid());
    EXPECT_FALSE(NumTypeSpec(static_cast<TS::TypeClass>(9), 1, 0).toValue(ctx).valid());
}

TEST_F(Types, DecodingTable) {
    struct Case {
        const char* value;
        const char* spec;
    };
    // A numeric type accepts a surplus operand and ignores it, as the 99 shows, whereas a
    // typeVector with a third operand is refused. Nested vectors are written outermost first but
    // described innermost first, so lengths 2 around 3 read "[3,2]".
    const Case cases[] = {
        {"(typeSFixed 16 15)", "sfixed(16,15)"},
        {"(typeSFixed 16 15 99)", "sfixed(16,15)"},
        {"(typeSFixed 16)", "invalid"},
        {"(typeSFixed 16 x)", "invalid"},
        {"(typeFoo 16 15)", "invalid"},
        {"(typeSFixed)", "invalid"},
        {"()", "invalid"},
        {"typeSFixed", "invalid"},
        {"7", "invalid"},
        {"(typeVector 4 (typeComplex (typeUFixed 1 0)))", "complex ufixed(1,0)[4]"},
        {"(typeComplex (typeSFloat 10 5))", "complex sfloat(10,5)"},
        {"(typeVector 2 (typeVector 3 (typeSFloatFPLib 23 8)))", "sfloatFPLib(23,8)[3,2]"},
        // The complex wrapper is only looked for under the vector wrappers.
        {"(typeComplex (typeVector 4 (typeUFixed 1 0)))", "invalid"},
        {"(typeComplex (typeComplex (typeUFixed 1 0)))", "invalid"},
        {"(typeVector x (typeUFixed 1 0))", "invalid"},
        {"(typeVector 4 (typeUFixed 1 0) 5)", "invalid"},
        {"(typeVector 4)", "invalid"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.spec, decoded(c.value)) << c.value;

    // Widths and lengths are truncated to integers.
    EXPECT_EQ("sfixed(16,-2)[3]",
              describe(NumTypeSpec(PureTupleValue::get(v("typeVector"), NumberValue::get(3.7, ctx),
                                                       PureTupleValue::get(v("typeSFixed"), NumberValue::get(16.9, ctx),
                                                                           NumberValue::get(-2.5, ctx), ctx),
                                                       ctx),
                                   ctx)));
    // Names are this Context's interned strings.
    ContextMgr other;
    // The value has the right shape in both cases below; it decodes in the Context that made it
    // and fails in the other, so the names alone decide.
    const PureValueRef foreign = TS::ufixed(1, 0).toValue(other.context());
    EXPECT_EQ("invalid", describe(NumTypeSpec(foreign, ctx)));
    EXPECT_EQ("ufixed(1,0)", describe(NumTypeSpec(foreign, other.context())));
}

// -------------------------------------------------------- queries

TEST_F(Types, WidthQueriesAnswerOnlyForTheirClass) {
    const NumTypeSpec fix = TS::sfixed(12, 4), ieee = TS::sfloatIEEE(23, 8), fplib = TS::sfloatFPLib(23, 8);
    EXPECT_EQ(12, fix.intBits());
    EXPECT_EQ(4, fix.fracBits());
    // Fixed width is the plain sum of the two fields, 12 + 4 = 16, with the sign bit already
    // counted among the integer bits.
    EXPECT_EQ(16, fix.fixedBits());
    EXPECT_EQ(0, fix.significandWidth());
    EXPECT_EQ(0, fix.floatBits());
    EXPECT_EQ(0, ieee.intBits());
    EXPECT_EQ(0, ieee.fixedBits());
    // A float adds a sign bit to its two fields: 23 + 8 + 1 = 32. The sfloatFPLib layout below
    // needs two bits more for the same fields, hence 34.
    EXPECT_EQ(32, ieee.floatBits());
    EXPECT_EQ(34, fplib.floatBits());
    EXPECT_EQ(23, fplib.significandWidth());
    EXPECT_EQ(8, fplib.exponentWidth());
    // Sums past either end of the int range stop at the limit. INT_MIN with -5 would otherwise
    // wrap round to a large positive width.
    EXPECT_EQ(INT_MAX, TS::ufixed(INT_MAX, INT_MAX).fixedBits());
    EXPECT_EQ(INT_MIN, TS::ufixed(INT_MIN, -5).fixedBits());
    EXPECT_EQ(INT_MAX, TS::sfloatFPLib(INT_MAX, 1).floatBits());

    EXPECT_TRUE(ieee.canbeHardFloatSingle());
    // The general sfloat qualifies as well as sfloatIEEE when the widths are 23 and 8; sfloatFPLib
    // with the same widths does not.
    EXPECT_TRUE(TS::sfloatAny(23, 8).canbeHardFloatSingle());
    EXPECT_FALSE(fplib.canbeHardFloatSingle());
    EXPECT_FALSE(TS::sfloatIEEE(52, 11).canbeHardFloatSingle());

    // Complexity and dimensions are left out of this comparison, while signedness counts. Two
    // invalid specs do not compare equal, so the call cannot be used to test for sameness of empty
    // specs.
    EXPECT_TRUE(TS::sfixed(4, 2).scalarEquals(decorated(TS::sfixed(4, 2), true, {3})));
    EXPECT_FALSE(TS::sfixed(4, 2).scalarEquals(TS::ufixed(4, 2)));
    EXPECT_FALSE(TS().scalarEquals(TS()));

    const NumTypeSpec vec = decorated(TS::ufixed(1, 0), false, {8, 4});
    EXPECT_EQ(2u, vec.vectorDepth());
    EXPECT_EQ(8, vec.vectorLength(0));
    EXPECT_EQ(4, vec.vectorLength(1));
    // An index past the last dimension of a valid spec answers 1, as if the missing dimension had
    // a single element. An invalid spec answers 0, as checked further down.
    EXPECT_EQ(1, vec.vectorLength(2));
    // The Rev form counts from the outermost dimension, so index 0 gives the 4 that was added
    // last.
    EXPECT_EQ(4, vec.vectorLengthRev(0));
    EXPECT_EQ(8, vec.vectorLengthRev(1));
    EXPECT_EQ(1, vec.vectorLengthRev(5));
    NumTypeSpec gone = vec;
    // Requiring a float from a fixed-point type invalidates it, and that takes its dimensions away
    // too.
    gone.requireFloat();
    EXPECT_EQ(0u, gone.vectorDepth());
    EXPECT_EQ(0, gone.vectorLength(0));
    EXPECT_EQ(0, gone.vectorLengthRev(0));
    EXPECT_FALSE(gone.isVector());
}

TEST_F(Types, ChangesTable) {
    struct Case {
        NumTypeSpec start;
        // std::function lets lambdas that capture vec84 sit in the same table as those that
        // capture nothing.
        std::function<void(NumTypeSpec&)> change;
        const char* result;
    };
    const NumTypeSpec complexFix = decorated(TS::ufixed(1, 0), true, {});
    const NumTypeSpec vec84 = decorated(TS::sfixed(3, 1), false, {8, 4});
    // The require calls keep a spec that qualifies and invalidate one that does not.
    // requireBool(false) wants a real fixed-point type of (1,0), signed or not; with true, wider
    // fixed-point types pass, but complex ones and floats still fail. Setting a new numeric type
    // keeps the decorations, and setToFloat() turns a class that is no float into the general
    // sfloat. Merging shapes compares from the innermost dimension: [8] grows to [8,4], while [4]
    // conflicts with the 8.
    const Case cases[] = {
        {TS::sfloatIEEE(23, 8), [](TS& s) { s.setSigned(false); }, "invalid"},
        {TS::sfloatIEEE(23, 8), [](TS& s) { s.setSigned(true); }, "sfloatIEEE(23,8)"},
        {TS::ufixed(4, 1), [](TS& s) { s.setSigned(true); }, "sfixed(4,1)"},
        {TS::sfixed(4, 1), [](TS& s) { s.setSigned(false); }, "ufixed(4,1)"},
        {TS(), [](TS& s) { s.setSigned(true); }, "invalid"},
        {TS::ufixed(1, 0), [](TS& s) { s.requireBool(false); }, "ufixed(1,0)"},
        {TS::sfixed(1, 0), [](TS& s) { s.requireBool(false); }, "sfixed(1,0)"},
        {TS::ufixed(2, 0), [](TS& s) { s.requireBool(false); }, "invalid"},
        {TS::ufixed(1, 1), [](TS& s) { s.requireBool(false); }, "invalid"},
        {complexFix, [](TS& s) { s.requireBool(false); }, "invalid"},
        {complexFix, [](TS& s) { s.requireBool(true); }, "invalid"},
        {TS::ufixed(12, 3), [](TS& s) { s.requireBool(true); }, "ufixed(12,3)"},
        {TS::sfloatAny(1, 0), [](TS& s) { s.requireBool(true); }, "invalid"},
        {decorated(TS::ufixed(1, 0), false, {3}), [](TS& s) { s.requireBool(false); }, "ufixed(1,0)[3]"},
        {TS::ufixed(2, 0), [](TS& s) { s.requireFixed(); }, "ufixed(2,0)"},
        {TS::sfloatAny(2, 3), [](TS& s) { s.requireFixed(); }, "invalid"},
        {TS::sfloatAny(2, 3), [](TS& s) { s.requireFloat(); }, "sfloat(2,3)"},
        {complexFix, [](TS& s) { s.requireReal(); }, "invalid"},
        {complexFix, [](TS& s) { s.requireComplex(); }, "complex ufixed(1,0)"},
        {TS::ufixed(1, 0), [](TS& s) { s.requireComplex(); }, "invalid"},
        {vec84, [](TS& s) { s.requireScalar(); }, "invalid"},
        {vec84, [](TS& s) { s.stripVectors(); }, "sfixed(3,1)"},
        {vec84, [](TS& s) { EXPECT_EQ(4, s.removeVector()); }, "sfixed(3,1)[8]"},
        {TS::ufixed(1, 0), [](TS& s) { EXPECT_EQ(0, s.removeVector()); }, "invalid"},
        {TS::ufixed(1, 0), [&](TS& s) { s.setVectors(vec84); }, "ufixed(1,0)[8,4]"},
        {TS::ufixed(1, 0), [](TS& s) { s.setVectors(TS()); }, "invalid"},
        {TS(), [&](TS& s) { s.setVectors(vec84); }, "invalid"},
        {vec84, [](TS& s) { s.mergeVectors(decorated(TS::ufixed(1, 0), false, {8})); }, "sfixed(3,1)[8,4]"},
        {decorated(TS::ufixed(1, 0), false, {8}), [&](TS& s) { s.mergeVectors(vec84); }, "ufixed(1,0)[8,4]"},
        {decorated(TS::ufixed(1, 0), false, {4}), [&](TS& s) { s.mergeVectors(vec84); }, "invalid"},
        {TS::ufixed(1, 0), [](TS& s) { s.mergeVectors(TS()); }, "invalid"},
        {TS::ufixed(1, 0), [&](TS& s) { s.mergeDecors(decorated(TS::sfixed(9, 9), true, {2})); },
         "complex ufixed(1,0)[2]"},
        {complexFix, [](TS& s) { s.mergeDecors(TS::ufixed(5, 5)); }, "complex ufixed(1,0)"},
        {complexFix, [](TS& s) { s.setToFixed(true, 7, -1); }, "complex sfixed(7,-1)"},
        {vec84, [](TS& s) { s.setToFloat(TS::SFloatIEEE, 23, 8); }, "sfloatIEEE(23,8)[8,4]"},
        {vec84, [](TS& s) { s.setToFloat(TS::SFixed, 23, 8); }, "sfloat(23,8)[8,4]"},
        {TS(), [](TS& s) { s.setToFloat(10, 5); }, "sfloat(10,5)"},
        {TS::ufixed(1, 0), [](TS& s) { s.setIntBits(5); }, "ufixed(5,0)"},
        {TS::ufixed(1, 0), [](TS& s) { s.setFracBits(5); }, "ufixed(1,5)"},
        {TS::ufixed(1, 0), [](TS& s) { s.setFixedBits(3, 4); }, "ufixed(3,4)"},
        {TS::sfloatAny(1, 0), [](TS& s) { s.setIntBits(5); }, "invalid"},
        {TS::sfloatAny(1, 0), [](TS& s) { s.setFixedBits(3, 4); }, "invalid"},
        {TS(), [](TS& s) { s.setComplex(true); }, "invalid"},
        {vec84, [](TS& s) { s.invalidate(); }, "invalid"},
    };
    for (const Case& c : cases) {
        // The change is made on a copy, which keeps the start available for the failure message.
        NumTypeSpec spec = c.start;
        c.change(spec);
        EXPECT_EQ(c.result, describe(spec)) << "from " << describe(c.start);
        // An invalidated spec keeps nothing.
        if (!spec.valid()) {
            EXPECT_FALSE(spec.isComplex());
            EXPECT_EQ(0, spec.intBits());
            // Making the spec valid again shows whether old decorations were really dropped: a
            // leftover flag or dimension would turn the text into "complex ufixed(1,0)" or
            // "ufixed(1,0)[8,4]".
            spec.setToFixed(false, 1, 0);
            EXPECT_EQ("ufixed(1,0)", describe(spec));
        }
    }
}

TEST_F(Types, VectorLengthsMustBePositive) {
    NumTypeSpec spec = TS::ufixed(1, 0);
    // failedCheck() is compared with the text of the condition that failed, so rewording a
    // condition in the type code means changing the string here.
    EXPECT_EQ("len > 0", failedCheck([&] { spec.addVector(0); }));
    EXPECT_EQ("len > 0", failedCheck([&] { spec.addVector(-3); }));
    // Built from a positive number, the shape starts with one dimension of that length and is
    // therefore valid when the zero is added.
    VectorDecorSpec shape(2);
    EXPECT_EQ("len > 0", failedCheck([&] { shape.addVector(0); }));
    // An invalid decoration takes no dimension and reports nothing.
    VectorDecorSpec none;
    none.addVector(0);
    EXPECT_FALSE(none.valid());
}

// ------------------------------------------------------- constants

TEST_F(Types, FromFixedValueTable) {
    struct Case {
        const char* constant;
        bool firstOnly;
        const char* spec;
    };
    // Trailing zero bits become negative fraction bits: 8 is binary 1000, so it needs 4 integer
    // bits and -3 fraction bits. A negative number takes the bits of its magnitude plus a sign,
    // hence sfixed(4,-2) for -4. Elements combine as in Widest: 3, 5 and 2.5 need (2,0), (3,0) and
    // (2,1), together (3,1). With firstOnly the widths come from the first element alone, but the
    // shape still comes from the whole constant.
    const Case cases[] = {
        {"0", false, "ufixed(1,0)"},
        {"8", false, "ufixed(4,-3)"},
        {"-4", false, "sfixed(4,-2)"},
        {"(vectorRollTag 3 5 0x1.4p+1)", false, "ufixed(3,1)[3]"},  // 3, 5 and 2.5
        {"(vectorRollTag 3 5 0x1.4p+1)", true, "ufixed(2,0)[3]"},
        {"(vectorRollTag (vectorRollTag 1 3 5) (vectorRollTag 7 1 3))", false, "ufixed(3,0)[3,2]"},
        {"(vectorRollTag (vectorRollTag 1 3 5) (vectorRollTag 7 1 3))", true, "ufixed(1,0)[3,2]"},
        {"(complexRollTag 1 2)", false, "complex ufixed(2,0)"},
        {"(complexRollTag 1 -2)", false, "complex sfixed(3,0)"},  // -2 is sfixed(3,-1)
        {"(vectorRollTag (complexRollTag 1 2) (complexRollTag 3 0))", false, "complex ufixed(2,0)[2]"},
        {"(1 6)", false, "ufixed(3,0)"},
        {"(vectorRollTag (vectorRollTag 1 2) (vectorRollTag 1 2 3))", false, "invalid"},
        // A scalar element takes the shape of a vector element.
        {"(vectorRollTag 1 (vectorRollTag 2))", false, "ufixed(2,0)[1,2]"},
        {"(vectorRollTag 1 x)", false, "invalid"},
        {"(complexRollTag x 1)", false, "invalid"},
        {"()", false, "invalid"},
        {"abc", false, "invalid"},
    };
    for (const Case& c : cases) {
        // Starting from a valid float shows that the old type is replaced, and that a constant
        // without a fixed-point type leaves the spec invalid and not unchanged.
        NumTypeSpec spec = TS::sfloatIEEE(23, 8);
        spec.fromFixedValue(v(c.constant), c.firstOnly);
        EXPECT_EQ(c.spec, describe(spec)) << c.constant << (c.firstOnly ? " first only" : "");
    }

    // No fixed-point type holds an infinity or not-a-number.
    for (double special : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        NumTypeSpec spec;
        spec.fromFixedValue(NumberValue::get(special, ctx), false);
        EXPECT_EQ("invalid", describe(spec)) << special;
    }

    NumTypeSpec empty;
    // An empty roll has no elements, so its length of 0 runs into the same positive-length check
    // that guards addVector().
    EXPECT_EQ("len > 0", failedCheck([&] { empty.fromFixedValue(v("(vectorRollTag)"), false); }));
}

TEST_F(Types, MultiplyByConstantTable) {
    struct Case {
        NumTypeSpec spec;
        double constant;
        int bits;
        int bitsAreFraction;
        const char* result;
    };
    // Writing the constant as m * 2^e with m in [0.5, 1), the integer bits grow by e. For
    // ufixed(8,0) times -1, e is 1, which gives 8 + 1 plus a sign bit = 10 and leaves 16 - 10 = 6
    // fraction bits. With bitsAreFraction set, the bits are the fraction width itself, as for
    // 0.75. A zero constant needs just ufixed(1,0), even from an invalid spec. In the last row a
    // request for 0 bits still yields one: -1 + 2 = 1.
    const Case cases[] = {
        {decorated(TS::sfixed(8, 4), true, {3}), 0, 16, 0, "complex ufixed(1,0)[3]"},
        {TS(), 0, 16, 0, "ufixed(1,0)"},
        {TS::ufixed(8, 0), -1, 16, 0, "sfixed(10,6)"},
        {TS::ufixed(8, 0), 1, 16, 0, "ufixed(9,7)"},
        {TS::ufixed(8, 0), 0.75, 4, 1, "ufixed(8,4)"},
        {TS::ufixed(8, 0), 0.25, 4, 1, "ufixed(7,4)"},
        {TS::sfixed(8, 0), 3, 12, 0, "sfixed(10,2)"},
        {TS::sfloatIEEE(23, 8), 2, 10, 0, "sfixed(2,8)"},
        {TS::ufixed(8, 0), 1024, 4, 0, "ufixed(19,-15)"},
        {TS::ufixed(8, 0), 0.001, 0, 0, "ufixed(-1,2)"},
    };
    Mpfr c(kProductPrecision);
    for (const Case& k : cases) {
        // A double has 53 significant bits, so the 256-bit variable takes the constant unrounded
        // and the rounding mode does not matter.
        mpfr_set_d(c.value, k.constant, MPFR_RNDN);
        EXPECT_EQ(k.result, describe(k.spec.multiplyByConstant(c.value, k.bits, k.bitsAreFraction)))
            << describe(k.spec) << " * " << k.constant;
    }

    mpfr_set_nan(c.value);
    EXPECT_EQ("invalid", describe(TS::ufixed(8, 0).multiplyByConstant(c.value, 16, 0)));
    mpfr_set_inf(c.value, -1);
    EXPECT_EQ("invalid", describe(TS::ufixed(8, 0).multiplyByConstant(c.value, 16, 0)));

    // An exponent beyond the int range gives no type.
    const testsupport::MpfrExponentRange range(mpfr_get_emin(), mpfr_get_emax_max());
    // 2^(2^40) lies beyond MPFR's default exponent range. Without the widened range above it would
    // overflow to infinity and merely repeat the previous case.
    mpfr_set_ui_2exp(c.value, 1, 1L << 40, MPFR_RNDN);
    EXPECT_EQ("invalid", describe(TS::ufixed(8, 0).multiplyByConstant(c.value, 16, 1)));
}

TEST_F(Types, ProductWithAConstantFitsItsIntegerBits) {
    // Every value of the type times the constant lies inside the result's
    // integer range: checked at the type's extremes with exact MPFR products.
    std::mt19937 random(99);
    // Fraction bits start at 0 here, so the width is at least 1 and no drawn type has to be
    // skipped.
    std::uniform_int_distribution<int> intBits(1, 20), fracBits(0, 8), sign(0, 1), exponent(-30, 30);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    Mpfr c(kProductPrecision), x(kProductPrecision), product(kProductPrecision), bound(kProductPrecision);
    for (int trial = 0; trial < 2000; ++trial) {
        const NumTypeSpec t = TS::fixed(sign(random), intBits(random), fracBits(random));
        const double m = mantissa(random);
        // Zero has a result of its own, ufixed(1,0), which would fail the 24-bit check below.
        if (m == 0) continue;
        mpfr_set_d(c.value, std::ldexp(m, exponent(random)), MPFR_RNDN);
        const NumTypeSpec r = t.multiplyByConstant(c.value, 24, 0);
        // A fatal assertion is used because the widths read below mean nothing if the result is
        // not a fixed-point type.
        ASSERT_TRUE(r.isFixed());
        EXPECT_EQ(24, r.fixedBits());
        // The result is signed as soon as either side can be negative. Zero was skipped above, so
        // the sign of m is the sign of the constant.
        EXPECT_EQ(t.isSigned() || m < 0, r.isSigned());
        Range range;
        rangeOf(t, t.fracBits(), range);
        for (mpz_srcptr end : {range.low.value, range.high.value}) {
            // The end of the range is turned back into its real value. It has at most 28 bits and
            // the constant 53, so their product fits easily into 256 bits and the comparison below
            // is exact.
            mpfr_set_z_2exp(x.value, end, -t.fracBits(), MPFR_RNDN);
            mpfr_mul(product.value, x.value, c.value, MPFR_RNDN);
            // |x * c| < 2^(intBits - sign bit)
            mpfr_set_ui_2exp(bound.value, 1, r.intBits() - (r.isSigned() ? 1 : 0), MPFR_RNDN);
            // For sfixed(8,0) times 3 the result has 10 integer bits, one of them the sign; the
            // low end gives 128 * 3 = 384, below the bound of 2^9 = 512. The comparison uses
            // magnitudes, so one bound serves both ends.
            EXPECT_LT(mpfr_cmpabs(product.value, bound.value), 0) << describe(t) << " " << describe(r);
            if (!r.isSigned()) {
                // The magnitude test cannot see a sign, so an unsigned result needs this separate
                // check that no product is negative.
                EXPECT_GE(mpfr_sgn(product.value), 0);
            }
        }
    }
}

// ----------------------------------------------------- width helpers

TEST_F(Types, WidthHelpersMatchGmpBitLengths) {
    // Zero counts as one bit. A negative number takes the bits of its magnitude plus one for the
    // sign: -4 is 100 in binary, so 3 + 1 = 4. INT_MIN has a magnitude of 2^31, which takes 32
    // bits and so makes 33.
    EXPECT_EQ(1u, util::bitWidth(0));
    EXPECT_EQ(3u, util::bitWidth(5));
    EXPECT_EQ(2u, util::bitWidth(-1));
    EXPECT_EQ(4u, util::bitWidth(-4));
    EXPECT_EQ(33u, util::bitWidth(INT_MIN));
    EXPECT_EQ(31u, util::bitWidth(INT_MAX));
    EXPECT_EQ(1u, util::bitWidthU(0));
    EXPECT_EQ(8u, util::bitWidthU(255));
    EXPECT_EQ(9u, util::bitWidthU(256));
    EXPECT_EQ(32u, util::bitWidthU(UINT_MAX));
    // The pairs are a count and the bits needed for its highest index: 1024 entries end at 1023,
    // which fits in 10 bits, while 1025 entries end at 1024 and need 11. A count of 1 still gets
    // one bit, and 0 gives the full 32.
    const std::uint32_t addr[][2] = {{0, 32}, {1, 1}, {2, 1}, {3, 2}, {1024, 10}, {1025, 11}, {UINT_MAX, 32}};
    for (const auto& a : addr) EXPECT_EQ(a[1], util::addrWidth(a[0])) << a[0];

    std::mt19937 random(1234);
    Mpz z;
    for (int trial = 0; trial < 20000; ++trial) {
        // Shifting by a random 0 to 31 spreads the values over short and long bit lengths;
        // unshifted draws would nearly all be close to 32 bits. Negative values of s arise just
        // from a shift of 0, when the top bit survives.
        const std::uint32_t u = static_cast<std::uint32_t>(random() >> (random() % 32));
        const std::int32_t s = static_cast<std::int32_t>(u);
        mpz_set_ui(z.value, u);
        EXPECT_EQ(std::max<std::size_t>(1, mpz_sizeinbase(z.value, 2)), util::bitWidthU(u));
        mpz_set_si(z.value, s);
        mpz_abs(z.value, z.value);
        // GMP measures the magnitude, so the sign bit that bitWidth() includes has to be added by
        // hand.
        EXPECT_EQ(mpz_sizeinbase(z.value, 2) + (s < 0 ? 1 : 0), util::bitWidth(s)) << s;
        // Zero has no highest index u - 1 to measure, so it is left to the table above.
        if (u > 0) {
            mpz_set_ui(z.value, u - 1);
            EXPECT_EQ(std::max<std::size_t>(1, mpz_sizeinbase(z.value, 2)), util::addrWidth(u)) << u;
        }
    }
}

// ------------------------------------------------------- decorations

TEST_F(Types, VectorDecorations) {
    const PureValueRef t = v("(typeSFixed 8 0)");
    PureValueRef inner;
    const PureValueRef value = v("(typeVector 4 (typeVector 8 (typeSFixed 8 0)))");
    // The constructor peels off the vector wrappers and leaves what was inside them in its second
    // argument.
    VectorDecorSpec shape(value, inner, ctx);
    EXPECT_EQ("[8,4]", describe(shape));
    EXPECT_EQ(t, inner);
    EXPECT_EQ(4, shape.vectorLengthRev(0));
    EXPECT_EQ(8, shape.vectorLength(0));
    EXPECT_EQ(1, shape.vectorLength(2));
    EXPECT_EQ(32, shape.elementCount());
    // The first index belongs to the innermost dimension and moves fastest: 1 + 2 * 8 = 17.
    // Indices beyond the shape's depth are ignored, so {7, 3, 9} gives 7 + 3 * 8 = 31, but too few
    // of them fail the check below.
    EXPECT_EQ(17, shape.elementIndex({1, 2}));
    EXPECT_EQ(31, shape.elementIndex({7, 3, 9}));
    EXPECT_EQ(value, shape.toValue(t, ctx));
    EXPECT_EQ("index.size() >= mDimensions.size()", failedCheck([&] { shape.elementIndex({1}); }));

    // Removal takes the outermost dimension, the same end at which addVector() works, so the 2
    // added next wraps around the remaining 8.
    EXPECT_EQ(4, shape.removeVector());
    EXPECT_EQ("[8]", describe(shape));
    shape.addVector(2);
    EXPECT_EQ(v("(typeVector 2 (typeVector 8 (typeSFixed 8 0)))"), shape.toValue(t, ctx));

    struct Case {
        const char* value;
        const char* shape;
        const char* inner;
    };
    // Peeling stops at the first thing that is not a vector wrapper with a numeric length, and
    // whatever is left comes back as it stood. A vector whose length is a name is not peeled, and
    // the innermost value need not be a type at all, as "anything" shows.
    const Case cases[] = {
        {"(typeSFixed 8 0)", "[]", "(typeSFixed 8 0)"},
        {"(typeVector x (typeSFixed 8 0))", "[]", "(typeVector x (typeSFixed 8 0))"},
        {"(typeVector 3 (typeComplex (typeUFixed 1 0)))", "[3]", "(typeComplex (typeUFixed 1 0))"},
        {"(typeVector 3 (typeVector 0x1.8p+1 anything))", "[3,3]", "anything"},
        {"(typeAggregate (typeUFixed 1 0))", "[]", "(typeAggregate (typeUFixed 1 0))"},
    };
    for (const Case& c : cases) {
        PureValueRef rest;
        VectorDecorSpec decor(v(c.value), rest, ctx);
        EXPECT_EQ(c.shape, describe(decor)) << c.value;
        EXPECT_EQ(v(c.inner), rest) << c.value;
        // Wrapping the remainder again must give back the value, including when nothing was
        // peeled.
        EXPECT_EQ(v(c.value), decor.toValue(rest, ctx)) << c.value;
    }

    // No value at all gives an invalid shape with no elements, but a value without vector
    // wrappers, such as 7, gives a valid scalar shape with one element at index 0. An invalid
    // shape still passes the inner type through toValue() unchanged.
    VectorDecorSpec empty(PureValueRef(), ctx);
    EXPECT_EQ("invalid", describe(empty));
    EXPECT_EQ(0, empty.elementCount());
    EXPECT_EQ(t, empty.toValue(t, ctx));
    EXPECT_EQ("[]", describe(VectorDecorSpec(v("7"), ctx)));
    EXPECT_EQ(1, VectorDecorSpec(v("7"), ctx).elementCount());
    EXPECT_EQ(0, VectorDecorSpec(v("7"), ctx).elementIndex({}));
    EXPECT_EQ("[5]", describe(VectorDecorSpec(5)));
    EXPECT_EQ("[]", describe(VectorDecorSpec(0)));

    VectorDecorSpec set;
    // A length that is not positive means "no dimension" to setVector(): the shape becomes a valid
    // scalar and no check fails, unlike with addVector().
    set.setVector(-1);
    EXPECT_EQ("[]", describe(set));
    set.setVector(6);
    EXPECT_EQ("[6]", describe(set));
    EXPECT_EQ(6, set.removeVector());
    // The first removal leaves a valid scalar shape; removing from that returns 0 and makes the
    // shape invalid.
    EXPECT_EQ(0, set.removeVector());
    EXPECT_EQ("invalid", describe(set));
}

TEST_F(Types, VectorShapesMergeAndCountWithoutOverflow) {
    struct Case {
        VectorDecorSpec a, b;
        const char* merged;
    };
    VectorDecorSpec v84(8);
    v84.addVector(4);
    // Two shapes merge when the shorter matches the innermost lengths of the longer, in either
    // order. [8] fits [8,4], [4] does not, a scalar fits anything valid, and an invalid side makes
    // the result invalid.
    const Case cases[] = {
        {VectorDecorSpec(0), v84, "[8,4]"},   {VectorDecorSpec(8), v84, "[8,4]"},  {v84, VectorDecorSpec(8), "[8,4]"},
        {VectorDecorSpec(4), v84, "invalid"}, {v84, VectorDecorSpec(), "invalid"}, {VectorDecorSpec(), v84, "invalid"},
    };
    for (const Case& c : cases) {
        VectorDecorSpec merged = c.a;
        merged.mergeVectors(c.b);
        EXPECT_EQ(c.merged, describe(merged)) << describe(c.a) << " with " << describe(c.b);
    }

    VectorDecorSpec huge(INT_MAX);
    huge.addVector(INT_MAX);
    huge.addVector(INT_MAX);
    // Three lengths of nearly 2^31 multiply to about 2^93, so the count stops at the largest
    // 64-bit value. The index below is scaled by the same lengths and is held at that limit as
    // well.
    EXPECT_EQ(INT64_MAX, huge.elementCount());
    EXPECT_EQ(INT64_MAX, huge.elementIndex({1, 1, INT_MAX}));
}

TEST_F(Types, RolledValueShapes) {
    struct Case {
        const char* constant;
        const char* shape;
    };
    // The shape comes from the tags and the number of elements, so the elements may be plain
    // names. An empty roll at either level makes the shape invalid, while a complex pair counts as
    // a scalar.
    const Case cases[] = {
        {"(vectorRollTag (vectorRollTag a b c) (vectorRollTag d e f))", "[3,2]"},
        {"(vectorRollTag 1 2 3 4)", "[4]"},
        {"(vectorRollTag)", "invalid"},
        {"(vectorRollTag (vectorRollTag))", "invalid"},
        {"5", "[]"},
        {"(complexRollTag 1 2)", "[]"},
    };
    for (const Case& c : cases) {
        // The shape starts with a length of 3, so the expected texts also show that the old
        // dimension is replaced and not extended.
        VectorDecorSpec shape(3);
        shape.fromRolledValue(v(c.constant));
        EXPECT_EQ(c.shape, describe(shape)) << c.constant;
    }
}

TEST_F(Types, ComplexDecorations) {
    const PureValueRef t = v("(typeSFixed 8 0)");
    PureValueRef rest;
    // The complex wrapper is found beneath the vector wrapper and taken out from there; rest keeps
    // the vector around the bare element. toValue() puts the wrapper back in the same place, below
    // the vector.
    ComplexDecorSpec decor(v("(typeVector 4 (typeComplex (typeSFixed 8 0)))"), rest, ctx);
    EXPECT_TRUE(decor.valid());
    EXPECT_TRUE(decor.isComplex());
    EXPECT_EQ(v("(typeVector 4 (typeSFixed 8 0))"), rest);
    EXPECT_EQ(v("(typeVector 4 (typeComplex (typeSFixed 8 0)))"), decor.toValue(rest, ctx));

    ComplexDecorSpec real(t, rest, ctx);
    EXPECT_TRUE(real.valid());
    EXPECT_FALSE(real.isComplex());
    EXPECT_EQ(t, rest);
    EXPECT_EQ(t, real.toValue(t, ctx));

    // This reference is filled beforehand to show that an empty input leaves the output argument
    // alone, whereas a real type is handed back through it.
    PureValueRef untouched = t;
    ComplexDecorSpec none(PureValueRef(), untouched, ctx);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(t, untouched);
    // An invalid complex decoration encodes to an empty reference, in contrast to an invalid
    // vector decoration, which passes the type through.
    EXPECT_FALSE(none.toValue(t, ctx).valid());
    // setComplex() changes just a decoration that is already valid; setToComplex() also makes an
    // invalid one valid.
    none.setComplex(true);
    EXPECT_FALSE(none.valid());
    none.setToComplex(true);
    EXPECT_TRUE(none.isComplex());
    EXPECT_EQ(v("(typeComplex (typeSFixed 8 0))"), none.toValue(t, ctx));
    none.setComplex(false);
    EXPECT_FALSE(none.isComplex());
    EXPECT_TRUE(ComplexDecorSpec(true).isComplex());
    EXPECT_FALSE(ComplexDecorSpec(false).isComplex());

    ComplexDecorSpec decoded;
    decoded.setToValue(v("(typeComplex (typeUFixed 1 0))"), ctx);
    EXPECT_TRUE(decoded.isComplex());
    decoded.invalidate();
    EXPECT_FALSE(decoded.valid());
}

TEST_F(Types, AggregateTypes) {
    const PureValueRef a = v("(typeSFixed 8 0)"), b = v("(typeVector 2 (typeUFixed 1 0))");
    AggregateTypeSpec empty(v("(typeAggregate)"), ctx);
    EXPECT_TRUE(empty.isAggregate());
    EXPECT_EQ(0u, empty.size());
    // Decoding accepts an aggregate without members, but closing one with endAggregate() makes it
    // invalid.
    empty.endAggregate();
    EXPECT_FALSE(empty.valid());

    // A plain type is valid without being an aggregate: its size is 0, yet at(0) returns the type
    // itself and toValue() gives it back unwrapped. Code that loops up to size() would therefore
    // miss it.
    AggregateTypeSpec single(a, ctx);
    EXPECT_TRUE(single.valid());
    EXPECT_FALSE(single.isAggregate());
    EXPECT_EQ(0u, single.size());
    EXPECT_EQ(a, single.at(0));
    EXPECT_EQ(a, single.toValue(ctx));
    EXPECT_FALSE(AggregateTypeSpec(PureValueRef(), ctx).valid());

    AggregateTypeSpec decoded(v("(typeAggregate (typeSFixed 8 0) (typeVector 2 (typeUFixed 1 0)))"), ctx);
    EXPECT_EQ(2u, decoded.size());
    EXPECT_EQ(b, decoded.at(1));
    EXPECT_EQ("i < mMembers.size()", failedCheck([&] { decoded.at(2); }));

    // Members are collected between beginAggregate() and endAggregate(), and their order of adding
    // becomes their order in the encoded value.
    AggregateTypeSpec built;
    built.beginAggregate();
    built.addType(a);
    built.addType(b);
    built.endAggregate();
    EXPECT_EQ(v("(typeAggregate (typeSFixed 8 0) (typeVector 2 (typeUFixed 1 0)))"), built.toValue(ctx));

    // Starting again on a finished aggregate is allowed. An empty member spoils the whole
    // aggregate, and neither the valid type added after it nor endAggregate() restores it.
    built.beginAggregate();
    built.addType(a);
    built.addType(PureValueRef());
    built.addType(b);
    built.endAggregate();
    EXPECT_FALSE(built.valid());
    EXPECT_FALSE(built.toValue(ctx).valid());

    AggregateTypeSpec outside;
    // Without beginAggregate() there is nothing to add to, so the spec stays invalid.
    outside.addType(a);
    EXPECT_FALSE(outside.valid());
}

}  // namespace
}  // namespace fsdk
