/*
 * Translates types between tuple values such as ("typeVector", length, inner) and small specs that
 * can be changed, merged and tested. Reading peels the vector wrappers, then a complex wrapper,
 * then takes the class name and two widths; writing rebuilds that nesting from the inside out. The
 * specs keep vector lengths innermost first, the reverse of the order in which the wrappers are
 * met. A mismatch turns a spec invalid and merging leaves it so, which lets a caller chain steps
 * and test once at the end. Names are matched by address, so the code depends on a Context holding
 * one object per distinct value.
 */
#include "fsdk/types.h"

#include <algorithm>
#include <climits>

#include "fsdk/globals.h"

namespace fsdk {

namespace {

// Takes 64 bits so that a sum of two int widths arrives here exact.
bool fitsInt(std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// Clamps where fitsInt rejects: a bit count beyond INT_MAX reads as INT_MAX instead of wrapping to
// a negative number.
int saturateToInt(std::int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Null for a null pointer as well as for a value of another kind, because dynamic_cast passes null
// through; callers use this instead of testing first.
const TupleValue* asTuple(const Value* value) { return dynamic_cast<const TupleValue*>(value); }

// There is no bounds check, so the size has to be tested before. The pointer is borrowed from the
// tuple and takes no ownership.
const Value* elementOf(const TupleValue& tuple, std::size_t i) { return tuple.begin()[i].get_ptr(); }

// The head of a tuple of exactly `size` elements, else null.
const Value* headOf(const Value* value, std::size_t size) {
    // Comparing the result with the pointer of a name tests kind, size and head in one step.
    const TupleValue* tuple = asTuple(value);
    return tuple && tuple->size() == size ? elementOf(*tuple, 0) : nullptr;
}

// Peels ("typeVector", length, inner) wrappers while their length is a
// number; appends the lengths outermost first and returns what is inside.
const Value* peelVectors(const Value* value, const Value* vectorName, TypeDimensions& outerFirst) {
    while (value && headOf(value, 3) == vectorName) {
        const TupleValue& tuple = *asTuple(value);
        const NumberValue* length = dynamic_cast<const NumberValue*>(elementOf(tuple, 1));
        // A length that is no number ends the peeling with its wrapper still in place. NumTypeSpec
        // then finds no class name it knows and stays invalid, while VectorDecorSpec hands the
        // wrapper on as the inner type.
        if (!length) break;
        outerFirst.push_back(length->toInt());
        value = elementOf(tuple, 2);
    }
    return value;
}

// inner wrapped in one vector wrapper per dimension, innermost first.
PureValueRef wrapVectors(PureValueRef inner, const TypeDimensions& dimensions, Context* ctx) {
    if (dimensions.empty()) return inner;
    const PureValueRef vectorName = A_TYPE_VECTOR.get(ctx);
    // Each pass wraps the result of the one before: {4, 3} gives ("typeVector", 3, ("typeVector",
    // 4, inner)).
    for (int length : dimensions) inner = PureTupleValue::get(vectorName, NumberValue::get(length, ctx), inner, ctx);
    return inner;
}

// The shape rule shared by specs and vector decorations: false when the
// shapes differ within the shorter one; else the longer one is kept.
bool mergeShapes(TypeDimensions& mine, const TypeDimensions& other) {
    // Comparison starts at the innermost length: {4} with {4, 3} becomes {4, 3}, but {4} with {3,
    // 4} fails. An empty shape, a scalar, agrees with any other. On failure mine is left
    // unchanged.
    const std::size_t common = std::min(mine.size(), other.size());
    if (!std::equal(mine.begin(), mine.begin() + common, other.begin())) return false;
    if (other.size() > mine.size()) mine = other;
    return true;
}

// The outermost length, removed; false on a scalar.
bool popOutermost(TypeDimensions& dimensions, int& length) {
    // A scalar leaves length untouched, which is why the callers preset it to 0.
    if (dimensions.empty()) return false;
    length = dimensions.back();
    dimensions.pop_back();
    return true;
}

// Past the outermost length the answer is 1, so a scalar reads as a vector of one element at any
// depth.
int lengthAt(const TypeDimensions& dimensions, std::size_t i) { return i < dimensions.size() ? dimensions[i] : 1; }

// Counts from the outermost length: for {4, 3}, index 0 gives 3, 1 gives 4 and 2 gives 1. The
// bound is tested first because the unsigned subtraction would wrap.
int lengthAtRev(const TypeDimensions& dimensions, std::size_t i) {
    return i < dimensions.size() ? dimensions[dimensions.size() - 1 - i] : 1;
}

// The default case answers for SFloatFPLib but would also answer for Invalid, so toValue checks
// the class before asking.
const StaticString& classNameOf(NumTypeSpec::TypeClass typeClass) {
    switch (typeClass) {
        case NumTypeSpec::UFixed:
            return A_TYPE_UFIXED;
        case NumTypeSpec::SFixed:
            return A_TYPE_SFIXED;
        case NumTypeSpec::SFloatAny:
            return A_TYPE_SFLOAT;
        case NumTypeSpec::SFloatIEEE:
            return A_TYPE_SFLOAT_IEEE;
        default:
            return A_TYPE_SFLOAT_FPLIB;
    }
}

// The inverse of classNameOf, found by trying it on each listed class. A new class needs an entry
// in both places, or it can be written but not read back.
NumTypeSpec::TypeClass classNamed(const Value* name, Context* ctx) {
    static const NumTypeSpec::TypeClass kClasses[] = {NumTypeSpec::UFixed, NumTypeSpec::SFixed, NumTypeSpec::SFloatAny,
                                                      NumTypeSpec::SFloatIEEE, NumTypeSpec::SFloatFPLib};
    for (NumTypeSpec::TypeClass typeClass : kClasses)
        if (name == classNameOf(typeClass).get(ctx).get_ptr()) return typeClass;
    return NumTypeSpec::Invalid;
}

// The significant bits of x, 0 for 0: the highest bit smeared down, counted.
std::uint32_t significantBits(std::uint32_t x) {
    // For example 0x44 is smeared to 0x7F, which has 7 bits set. The doubling shifts carry the top
    // bit through all 32 positions.
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return static_cast<std::uint32_t>(__builtin_popcount(x));
}

}  // namespace

// ------------------------------------------------------------ NumTypeSpec

NumTypeSpec::NumTypeSpec() : mClass(Invalid), mWidth1(0), mWidth2(0), mComplex(false) {}

// The two widths are integer and fraction bits for a fixed-point class, but significand and
// exponent bits for a float.
NumTypeSpec::NumTypeSpec(TypeClass typeClass, int width1, int width2)
    : mClass(typeClass), mWidth1(width1), mWidth2(width2), mComplex(false) {}

NumTypeSpec::NumTypeSpec(const ValueRefBase<const Value>& typeValue, Context* ctx) : NumTypeSpec() {
    setToValue(typeValue, ctx);
}

NumTypeSpec NumTypeSpec::fixed(bool isSigned, int intBits, int fracBits) {
    return NumTypeSpec(isSigned ? SFixed : UFixed, intBits, fracBits);
}
NumTypeSpec NumTypeSpec::ufixed(int intBits, int fracBits) { return NumTypeSpec(UFixed, intBits, fracBits); }
NumTypeSpec NumTypeSpec::sfixed(int intBits, int fracBits) { return NumTypeSpec(SFixed, intBits, fracBits); }
NumTypeSpec NumTypeSpec::sfloatAny(int significand, int exponent) {
    return NumTypeSpec(SFloatAny, significand, exponent);
}
NumTypeSpec NumTypeSpec::sfloatIEEE(int significand, int exponent) {
    return NumTypeSpec(SFloatIEEE, significand, exponent);
}
NumTypeSpec NumTypeSpec::sfloatFPLib(int significand, int exponent) {
    return NumTypeSpec(SFloatFPLib, significand, exponent);
}

// The result starts invalid and stays so when one operand is fixed and the other a float, or when
// either is invalid; the merges at the end then have no effect.
NumTypeSpec NumTypeSpec::typeOp(const NumTypeSpec& a, const NumTypeSpec& b, TypeOp op) {
    NumTypeSpec result;
    if (a.isFixed() && b.isFixed()) {
        // In 64 bits: widths near the int range must not overflow.
        const std::int64_t ia = a.mWidth1, ib = b.mWidth1;
        const std::int64_t fraction = std::max(a.mWidth2, b.mWidth2);
        const bool sa = a.mClass == SFixed, sb = b.mClass == SFixed;
        switch (op) {
            case Widest:
            case WidestCarry: {
                // sfixed(4, 0) with ufixed(4, 0) gives 5 integer bits, since 15 takes 4 bits
                // besides the sign. With sfixed(6, 0) instead, the 6 bits already suffice.
                std::int64_t integer = std::max(ia, ib);
                // The unsigned operand needs room for a sign bit it lacks.
                if (sa != sb && (sa ? ib >= ia : ia >= ib)) ++integer;
                // Room for the carry of a sum: two ufixed(4, 0) values can reach 30, which needs 5
                // bits.
                if (op == WidestCarry) ++integer;
                result.setFixedChecked(sa || sb, integer, fraction);
                break;
            }
            case FieldMax:
                // Takes the larger of each width and adds no sign bit: sfixed(4, 0) with ufixed(4,
                // 0) gives ufixed(4, 0).
                result.setFixedChecked(sa && sb, std::max(ia, ib), fraction);
                break;
            case Product:
                // Both widths add up: ufixed(2, 3) times ufixed(4, 1) is ufixed(6, 4).
                result.setFixedChecked(sa || sb, ia + ib, std::int64_t(a.mWidth2) + b.mWidth2);
                break;
            default:
                FSDK_ASSERT(0 && "Unsupported op in NumTypeSpec::typeOp()");
                break;
        }
    } else if (a.isFloat() && b.isFloat()) {
        // Floats ignore op, and the result is SFloatAny even when both operands share another
        // float class.
        result = sfloatAny(std::max(a.mWidth1, b.mWidth1), std::max(a.mWidth2, b.mWidth2));
    }
    // The result has no decoration yet, so the first merge takes over the shape of a; the second
    // checks b against it and may invalidate the result.
    result.mergeDecors(a);
    result.mergeDecors(b);
    return result;
}

// One width may be negative: -2 integer and 10 fraction bits make 8 bits.
int NumTypeSpec::fixedBits() const { return isFixed() ? saturateToInt(std::int64_t(mWidth1) + mWidth2) : 0; }

int NumTypeSpec::floatBits() const {
    if (!isFloat()) return 0;
    // 23 significand and 8 exponent bits make 32 with the sign; the same widths in SFloatFPLib
    // take 34.
    return saturateToInt(std::int64_t(mWidth1) + mWidth2 + (mClass == SFloatFPLib ? 3 : 1));
}

bool NumTypeSpec::canbeHardFloatSingle() const {
    // SFloatFPLib is refused even at these widths. The 23 leaves out the hidden leading bit of an
    // IEEE single.
    return (mClass == SFloatAny || mClass == SFloatIEEE) && mWidth2 == 8 && mWidth1 == 23;
}

bool NumTypeSpec::scalarEquals(const NumTypeSpec& other) const {
    // Shape and complexity are ignored, and two invalid specs do not count as equal.
    return valid() && mClass == other.mClass && mWidth1 == other.mWidth1 && mWidth2 == other.mWidth2;
}

// An invalid spec answers 0, which tells it apart from the 1 of a scalar.
int NumTypeSpec::vectorLength(std::size_t i) const { return valid() ? lengthAt(mDimensions, i) : 0; }

int NumTypeSpec::vectorLengthRev(std::size_t i) const { return valid() ? lengthAtRev(mDimensions, i) : 0; }

PureValueRef NumTypeSpec::toValue(Context* ctx) const {
    // Relies on the enumeration order: the five writable classes must lie between UFixed and
    // SFloatFPLib.
    if (mClass < UFixed || mClass > SFloatFPLib) return {};
    PureValueRef value = PureTupleValue::get(classNameOf(mClass).get(ctx), NumberValue::get(mWidth1, ctx),
                                             NumberValue::get(mWidth2, ctx), ctx);
    // The complex wrapper goes inside the vector wrappers, because setToValue looks for it only
    // after peeling them.
    if (mComplex) value = PureTupleValue::get(A_TYPE_COMPLEX.get(ctx), value, ctx);
    return wrapVectors(value, mDimensions, ctx);
}

NumTypeSpec NumTypeSpec::multiplyByConstant(mpfr_srcptr c, int bits, int bitsAreFraction) const {
    NumTypeSpec result;
    // Handled apart because zero has no exponent to read; one integer bit holds the product.
    if (mpfr_zero_p(c)) {
        result = ufixed(1, 0);
    } else if (mpfr_number_p(c)) {
        // c = m * 2^e with 0.5 <= |m| < 1. MPFR exponents stay far inside
        // 64 bits, so the sums below cannot overflow; the widths are checked.
        const std::int64_t e = mpfr_get_exp(c);
        const bool negative = mpfr_sgn(c) < 0;
        // The constant is below 2^e in size, so it widens the integer part by e: 3 is 0.75 * 2^2
        // and turns 4 integer bits into 6. A negative constant adds one more for the sign.
        const std::int64_t integer = std::int64_t(intBits()) + e + (negative ? 1 : 0);
        // With 6 integer bits and bits = 8, a fraction count gives 14 bits in total, 8 of them
        // fraction; a total count gives 8, with 2 of fraction.
        std::int64_t total = bitsAreFraction ? bits + integer : bits;
        // At least one bit must remain: integer -5 with 3 fraction bits totals -2, is raised to 1
        // and ends as widths -5 and 6.
        if (total < 1) total = 1;
        result.setFixedChecked(isSigned() || negative, integer, total - integer);
    }
    // Infinities and not-a-number have no fixed-point type: left invalid.
    if (result.valid()) {
        result.mComplex = mComplex;
        result.mDimensions = mDimensions;
    }
    return result;
}

// Clears the decorations as well, since setToFixed and setToFloat would otherwise carry old ones
// into the next type.
void NumTypeSpec::invalidate() {
    mClass = Invalid;
    mWidth1 = 0;
    mWidth2 = 0;
    mComplex = false;
    mDimensions.clear();
}

// Does not clamp as fixedBits does: a clamped width would describe a different type, so a width
// outside int invalidates the spec.
void NumTypeSpec::setFixedChecked(bool isSigned, std::int64_t intBits, std::int64_t fracBits) {
    if (fitsInt(intBits) && fitsInt(fracBits))
        setToFixed(isSigned, static_cast<int>(intBits), static_cast<int>(fracBits));
    else
        invalidate();
}

// Keeps complexity and dimensions. It also makes an invalid spec valid again, whereas setFixedBits
// accepts only a spec that is already fixed.
void NumTypeSpec::setToFixed(bool isSigned, int intBits, int fracBits) {
    mClass = isSigned ? SFixed : UFixed;
    mWidth1 = intBits;
    mWidth2 = fracBits;
}

void NumTypeSpec::setToFloat(TypeClass typeClass, int significand, int exponent) {
    // Any class but these two, fixed and Invalid included, falls back to SFloatAny.
    mClass = typeClass == SFloatIEEE || typeClass == SFloatFPLib ? typeClass : SFloatAny;
    mWidth1 = significand;
    mWidth2 = exponent;
}

void NumTypeSpec::setToFloat(int significand, int exponent) { setToFloat(SFloatAny, significand, exponent); }

void NumTypeSpec::setIntBits(int intBits) {
    if (isFixed())
        mWidth1 = intBits;
    else
        invalidate();
}

void NumTypeSpec::setFracBits(int fracBits) {
    if (isFixed())
        mWidth2 = fracBits;
    else
        invalidate();
}

void NumTypeSpec::setFixedBits(int intBits, int fracBits) {
    if (isFixed()) {
        mWidth1 = intBits;
        mWidth2 = fracBits;
    } else {
        invalidate();
    }
}

// A float counts as signed, so asking for signed leaves it alone and asking for unsigned
// invalidates it.
void NumTypeSpec::setSigned(bool isSigned) {
    if (isFixed())
        mClass = isSigned ? SFixed : UFixed;
    else if (isFloat() && !isSigned)
        invalidate();
}

void NumTypeSpec::setComplex(bool isComplex) {
    if (valid()) mComplex = isComplex;
}

// The require methods act as filters: a spec that meets the condition passes unchanged and another
// turns invalid, so several can run in a row before one test of valid().
void NumTypeSpec::requireFixed() {
    if (!isFixed()) invalidate();
}

void NumTypeSpec::requireFloat() {
    if (!isFloat()) invalidate();
}

void NumTypeSpec::requireReal() {
    if (mComplex) invalidate();
}

void NumTypeSpec::requireComplex() {
    if (!mComplex) invalidate();
}

void NumTypeSpec::requireScalar() {
    if (!mDimensions.empty()) invalidate();
}

void NumTypeSpec::requireBool(bool relaxed) {
    // The strict form wants exactly one integer bit and no fraction, of either signedness; the
    // relaxed form takes any real fixed type. Dimensions are not looked at, so a vector of
    // booleans passes.
    if (!isFixed() || mComplex || (!relaxed && !(mWidth1 == 1 && mWidth2 == 0))) invalidate();
}

void NumTypeSpec::addVector(int len) {
    if (!FSDK_ASSERT(len > 0)) {
        invalidate();
        return;
    }
    // The end of the list is the outermost position, so the new length encloses the existing ones.
    mDimensions.push_back(len);
}

int NumTypeSpec::removeVector() {
    int length = 0;
    // Removing from a scalar invalidates the spec and returns 0.
    if (!popOutermost(mDimensions, length)) invalidate();
    return length;
}

void NumTypeSpec::stripVectors() { mDimensions.clear(); }

// Replaces the shape where mergeVectors reconciles two: a valid scalar here removes the
// dimensions.
void NumTypeSpec::setVectors(const NumTypeSpec& other) {
    if (!valid()) return;
    if (other.valid())
        mDimensions = other.mDimensions;
    else
        invalidate();
}

void NumTypeSpec::mergeVectors(const NumTypeSpec& other) {
    if (!valid()) return;
    if (!other.valid() || !mergeShapes(mDimensions, other.mDimensions)) invalidate();
}

void NumTypeSpec::mergeDecors(const NumTypeSpec& other) {
    mergeVectors(other);
    // Tested again because mergeVectors may just have invalidated the spec. One complex operand
    // makes the result complex.
    if (valid()) mComplex = mComplex || other.mComplex;
}

// typeOp builds a separate result, so other may be this very spec.
void NumTypeSpec::applyOp(const NumTypeSpec& other, TypeOp op) { *this = typeOp(*this, other, op); }

void NumTypeSpec::setToValue(const ValueRefBase<const Value>& typeValue, Context* ctx) {
    // Each early return below leaves the spec invalid, because the fields are set only after the
    // last check.
    invalidate();
    TypeDimensions outerFirst;
    const Value* value = peelVectors(typeValue.get_ptr(), A_TYPE_VECTOR.get(ctx).get_ptr(), outerFirst);

    bool isComplex = false;
    if (value && headOf(value, 2) == A_TYPE_COMPLEX.get(ctx).get_ptr()) {
        isComplex = true;
        value = elementOf(*asTuple(value), 1);
    }

    const TupleValue* base = asTuple(value);
    if (!base || base->size() == 0) return;
    const TypeClass typeClass = classNamed(elementOf(*base, 0), ctx);
    // Elements after the third are accepted and ignored.
    if (typeClass == Invalid || base->size() < 3) return;
    const NumberValue* width1 = dynamic_cast<const NumberValue*>(elementOf(*base, 1));
    const NumberValue* width2 = dynamic_cast<const NumberValue*>(elementOf(*base, 2));
    if (!width1 || !width2) return;

    mClass = typeClass;
    mWidth1 = width1->toInt();
    mWidth2 = width2->toInt();
    mComplex = isComplex;
    // ("typeVector", 3, ("typeVector", 4, base)) peels to {3, 4} and is stored as {4, 3}.
    mDimensions.assign(outerFirst.rbegin(), outerFirst.rend());
}

// Finds a type wide enough for a constant: a number by its own bit widths, a tuple by merging its
// elements. With firstOnly the first element stands for the rest, which saves walking a long
// constant.
void NumTypeSpec::fromFixedValue(const ValueRefBase<const Value>& constant, bool firstOnly) {
    invalidate();
    if (const NumberValue* number = dynamic_cast<const NumberValue*>(constant.get_ptr())) {
        // No fixed-point type holds an infinity or not-a-number.
        if (number->isSpecial()) return;
        const std::pair<int, int> widths = number->getBitWidths();
        setToFixed(number->isNegative(), widths.first, widths.second);
        return;
    }
    const TupleValue* tuple = asTuple(constant.get_ptr());
    if (!tuple) return;

    const Value* head = tuple->size() ? elementOf(*tuple, 0) : nullptr;
    const bool rolledVector = head && head == A_VECTOR_ROLL_TAG.get_ptr();
    const bool rolledComplex = head && head == A_COMPLEX_ROLL_TAG.get_ptr();
    // A roll tag is no element and is skipped. A tuple without one starts at 0; its elements are
    // merged but add no vector length.
    const std::size_t first = rolledVector || rolledComplex ? 1 : 0;
    for (std::size_t i = first; i < tuple->size(); ++i) {
        const ValueRefBase<const Value> element(tuple->begin()[i]);
        if (i == first) {
            // The first element fills this spec directly, since merging it into the still invalid
            // spec would give an invalid result.
            fromFixedValue(element, firstOnly);
            if (firstOnly) break;
        } else {
            NumTypeSpec elementSpec;
            elementSpec.fromFixedValue(element, false);
            // ufixed(2, 0) followed by sfixed(2, 0) gives sfixed(3, 0). An element without a type
            // makes the whole result invalid.
            applyOp(elementSpec, Widest);
        }
    }
    // Comes after the elements, whose own lengths are then already stored, so this one becomes the
    // outermost. The tag is not counted.
    if (rolledVector) addVector(saturateToInt(static_cast<std::int64_t>(tuple->size()) - 1));
    if (rolledComplex && valid()) mComplex = true;
}

// -------------------------------------------------------------- util

namespace util {

std::uint32_t bitWidth(std::int32_t v) {
    // Zero still takes one bit. 5 gives 3 and -5 gives 4, the bits of its magnitude plus a sign.
    if (v >= 0) return std::max<std::uint32_t>(1, significantBits(static_cast<std::uint32_t>(v)));
    // -v taken as unsigned: defined for the most negative value as well.
    return significantBits(0u - static_cast<std::uint32_t>(v)) + 1;
}

std::uint32_t bitWidthU(std::uint32_t v) { return std::max<std::uint32_t>(1, significantBits(v)); }

// The highest address is n - 1: 5 or 8 entries need 3 bits, and a single entry still gets 1.
std::uint32_t addrWidth(std::uint32_t n) { return std::max<std::uint32_t>(1, significantBits(n - 1)); }

}  // namespace util

// -------------------------------------------------------- VectorDecorSpec

VectorDecorSpec::VectorDecorSpec(int n) : mValid(true) {
    // Zero or less means a valid scalar, not an invalid spec.
    if (n > 0) mDimensions.push_back(n);
}

VectorDecorSpec::VectorDecorSpec(const PureValueRef& typeValue, Context* ctx) : mValid(true) {
    setToValue(typeValue, ctx);
}

VectorDecorSpec::VectorDecorSpec(const PureValueRef& typeValue, PureValueRef& inner, Context* ctx) : mValid(true) {
    setToValue(typeValue, inner, ctx);
}

int VectorDecorSpec::vectorLength(std::size_t i) const { return mValid ? lengthAt(mDimensions, i) : 0; }

int VectorDecorSpec::vectorLengthRev(std::size_t i) const { return mValid ? lengthAtRev(mDimensions, i) : 0; }

std::int64_t VectorDecorSpec::elementCount() const {
    if (!mValid) return 0;
    // The empty product: a valid scalar has one element.
    std::int64_t count = 1;
    for (int length : mDimensions) {
        if (__builtin_mul_overflow(count, std::int64_t(length), &count))
            return (count < 0) == (length < 0) ? INT64_MAX : INT64_MIN;
    }
    return count;
}

std::int64_t VectorDecorSpec::elementIndex(const std::vector<int>& index) const {
    if (!isVector()) return 0;
    if (!FSDK_ASSERT(index.size() >= mDimensions.size())) return 0;
    // From the outermost index inwards: i0 + l0 * (i1 + l1 * (i2 + ...)).
    std::int64_t flat = index[mDimensions.size() - 1];
    // With lengths {4, 3} and index {1, 2}, flat starts at 2 and becomes 2 * 4 + 1 = 9. The
    // outermost length is not needed. Testing k before the decrement ends the loop at 0 without
    // unsigned wrap.
    for (std::size_t k = mDimensions.size() - 1; k-- > 0;) {
        std::int64_t scaled;
        if (__builtin_mul_overflow(flat, std::int64_t(mDimensions[k]), &scaled) ||
            __builtin_add_overflow(scaled, std::int64_t(index[k]), &flat))
            return INT64_MAX;
    }
    return flat;
}

void VectorDecorSpec::invalidate() {
    mValid = false;
    mDimensions.clear();
}

// Replaces the shape and makes an invalid spec valid again, whereas addVector extends a shape and
// ignores an invalid spec.
void VectorDecorSpec::setVector(int n) {
    mValid = true;
    mDimensions.clear();
    if (n > 0) mDimensions.push_back(n);
}

void VectorDecorSpec::addVector(int len) {
    if (!mValid) return;
    if (!FSDK_ASSERT(len > 0)) {
        invalidate();
        return;
    }
    mDimensions.push_back(len);
}

int VectorDecorSpec::removeVector() {
    int length = 0;
    if (!popOutermost(mDimensions, length)) invalidate();
    return length;
}

void VectorDecorSpec::mergeVectors(const VectorDecorSpec& other) {
    if (!mValid) return;
    if (!other.mValid || !mergeShapes(mDimensions, other.mDimensions)) invalidate();
}

PureValueRef VectorDecorSpec::toValue(PureValueRef inner, Context* ctx) const {
    // An invalid spec returns inner unwrapped, while ComplexDecorSpec::toValue returns an empty
    // reference.
    return mValid ? wrapVectors(inner, mDimensions, ctx) : inner;
}

void VectorDecorSpec::setToValue(const PureValueRef& typeValue, Context* ctx) {
    PureValueRef inner;
    setToValue(typeValue, inner, ctx);
}

void VectorDecorSpec::setToValue(const PureValueRef& typeValue, PureValueRef& inner, Context* ctx) {
    TypeDimensions outerFirst;
    const Value* rest = peelVectors(typeValue.get_ptr(), A_TYPE_VECTOR.get(ctx).get_ptr(), outerFirst);
    // A type without wrappers is a valid scalar; only a null type, or a null inside the wrappers,
    // fails.
    mValid = rest != nullptr;
    mDimensions.clear();
    if (mValid) mDimensions.assign(outerFirst.rbegin(), outerFirst.rend());
    // Inside a pure value, so pure itself.
    inner = PureValueRef(FromPtr<Value>(const_cast<Value*>(rest)));
}

void VectorDecorSpec::fromRolledValue(const ValueRefBase<const Value>& constant) {
    const Value* rolledTag = A_VECTOR_ROLL_TAG.get_ptr();
    TypeDimensions outerFirst;
    const Value* value = constant.get_ptr();
    // Follows the first element at each level and takes its siblings to have the same shape. (tag,
    // (tag, a, b, c), (tag, d, e, f)) yields 2, then 3, stored as {3, 2}. A tag without elements
    // leaves null and so an invalid spec.
    for (const TupleValue* tuple; (tuple = asTuple(value)) && tuple->size() && elementOf(*tuple, 0) == rolledTag;) {
        outerFirst.push_back(saturateToInt(static_cast<std::int64_t>(tuple->size()) - 1));
        value = tuple->size() > 1 ? elementOf(*tuple, 1) : nullptr;
    }
    mValid = value != nullptr;
    mDimensions.clear();
    if (mValid) mDimensions.assign(outerFirst.rbegin(), outerFirst.rend());
}

// ------------------------------------------------------- ComplexDecorSpec

ComplexDecorSpec::ComplexDecorSpec(const PureValueRef& typeValue, Context* ctx) : mState(Invalid) {
    decode(typeValue, nullptr, ctx);
}

ComplexDecorSpec::ComplexDecorSpec(const PureValueRef& typeValue, PureValueRef& rest, Context* ctx) : mState(Invalid) {
    decode(typeValue, &rest, ctx);
}

void ComplexDecorSpec::setComplex(bool isComplex) {
    if (mState != Invalid) setToComplex(isComplex);
}

void ComplexDecorSpec::setToValue(const PureValueRef& typeValue, Context* ctx) { decode(typeValue, nullptr, ctx); }

void ComplexDecorSpec::setToValue(const PureValueRef& typeValue, PureValueRef& rest, Context* ctx) {
    decode(typeValue, &rest, ctx);
}

void ComplexDecorSpec::decode(const PureValueRef& typeValue, PureValueRef* rest, Context* ctx) {
    mState = Invalid;
    PureValueRef inner;
    const VectorDecorSpec vectors(typeValue, inner, ctx);
    // A null type ends here, with the caller's rest left as it was.
    if (!vectors.valid()) return;
    mState = Real;
    if (headOf(inner.get_ptr(), 2) == A_TYPE_COMPLEX.get(ctx).get_ptr()) {
        mState = Complex;
        // headOf has just shown this to be a tuple of two, which the unchecked cast relies on.
        inner = static_ref_cast<ValueRefBase<PureTupleValue>>(inner)->at(1);
    }
    // The vectors go back around what was inside the complex wrapper: a vector of 4 complex x
    // becomes a vector of 4 x.
    if (rest) *rest = vectors.toValue(inner, ctx);
}

PureValueRef ComplexDecorSpec::toValue(PureValueRef inner, Context* ctx) const {
    if (mState == Invalid) return {};
    if (mState == Real) return inner;
    PureValueRef scalar;
    // Peels inner so that the complex wrapper lands on the scalar and not around the vectors,
    // where decode would not find it.
    const VectorDecorSpec vectors(inner, scalar, ctx);
    if (!vectors.valid()) return {};
    return vectors.toValue(PureTupleValue::get(A_TYPE_COMPLEX.get(ctx), scalar, ctx), ctx);
}

// ------------------------------------------------------ AggregateTypeSpec

AggregateTypeSpec::AggregateTypeSpec(const PureValueRef& typeValue, Context* ctx) : mState(Invalid) {
    const PureTupleValue* tuple = dynamic_cast<const PureTupleValue*>(typeValue.get_ptr());
    if (tuple && tuple->size() && tuple->at(0) == A_TYPE_AGGREGATE.get(ctx)) {
        mState = Aggregate;
        // Drops the leading tag, so at(0) is the first member; toValue puts the tag back.
        mMembers.assign(tuple->begin() + 1, tuple->end());
    } else if (typeValue.valid()) {
        mState = Single;
        mMembers.push_back(typeValue);
    }
}

PureValueRef AggregateTypeSpec::at(std::size_t i) const {
    return FSDK_ASSERT(i < mMembers.size()) ? mMembers[i] : PureValueRef();
}

void AggregateTypeSpec::invalidate() {
    mState = Invalid;
    mMembers.clear();
}

// Building runs beginAggregate, addType for each member, then endAggregate. An empty type or a
// call out of turn invalidates the spec, and endAggregate refuses an aggregate without members.
void AggregateTypeSpec::beginAggregate() {
    mState = Aggregate;
    mMembers.clear();
}

void AggregateTypeSpec::addType(PureValueRef type) {
    if (mState == Aggregate && type.valid())
        mMembers.push_back(type);
    else
        invalidate();
}

void AggregateTypeSpec::endAggregate() {
    if (mState != Aggregate || mMembers.empty()) invalidate();
}

PureValueRef AggregateTypeSpec::toValue(Context* ctx) const {
    switch (mState) {
        case Aggregate: {
            std::vector<PureValueRef> elements;
            elements.reserve(mMembers.size() + 1);
            elements.push_back(A_TYPE_AGGREGATE.get(ctx));
            elements.insert(elements.end(), mMembers.begin(), mMembers.end());
            return PureTupleValue::get(elements, ctx);
        }
        case Single:
            // front() needs a member to be present, which the constructor ensures when it sets
            // Single.
            return mMembers.front();
        default:
            return {};
    }
}

}  // namespace fsdk
