// Numeric types of ports and wires. A type travels through the design as a
// type value (a pure tuple of interned names and numbers); NumTypeSpec is the
// working form that handlers and passes decode, reason about and encode back.
// An invalid spec is the failure channel of every operation: callers test
// `valid`.
//
// Type value encoding:
//   base     (class name, width1, width2), e.g. ("typeSFixed", 16, 15)
//   complex  ("typeComplex", base)
//   vector   ("typeVector", length, inner), once per dimension, innermost
//            first: dimensions [8, 4] are ("typeVector", 4, ("typeVector", 8, t))
//   aggregate ("typeAggregate", member, ...)
// Rolled constants: ("vectorRollTag", e1, ..., en), ("complexRollTag", re, im).
#pragma once

#include <mpfr.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fsdk/corevalues.h"

namespace fsdk {

class Context;

// Vector lengths, innermost first; a scalar allocates nothing.
using TypeDimensions = std::vector<int>;

class NumTypeSpec {
public:
    enum TypeClass : std::int32_t {
        Invalid = 0,
        UFixed = 1,
        SFixed = 2,
        SFloatAny = 3,  // a float whose layout is not decided yet
        SFloatIEEE = 4,
        SFloatFPLib = 5,  // the internal layout, two bits more than IEEE
    };
    enum TypeOp : std::int32_t { Widest = 0, FieldMax = 1, WidestCarry = 2, Product = 3 };

    NumTypeSpec();
    // The class is stored as given, even outside the enumeration.
    NumTypeSpec(TypeClass typeClass, int width1, int width2);
    NumTypeSpec(const ValueRefBase<const Value>& typeValue, Context* ctx);

    static NumTypeSpec fixed(bool isSigned, int intBits, int fracBits);
    static NumTypeSpec ufixed(int intBits, int fracBits);
    static NumTypeSpec sfixed(int intBits, int fracBits);
    static NumTypeSpec sfloatAny(int significand, int exponent);
    static NumTypeSpec sfloatIEEE(int significand, int exponent);
    static NumTypeSpec sfloatFPLib(int significand, int exponent);
    // The type of combining a and b; invalid when they do not combine.
    static NumTypeSpec typeOp(const NumTypeSpec& a, const NumTypeSpec& b, TypeOp op);

    TypeClass typeClass() const { return mClass; }
    bool valid() const { return mClass != Invalid; }
    bool isFixed() const { return mClass == UFixed || mClass == SFixed; }
    bool isFloat() const { return mClass == SFloatAny || mClass == SFloatIEEE || mClass == SFloatFPLib; }
    bool isFloatIEEE() const { return mClass == SFloatIEEE; }
    bool isFloatFPLib() const { return mClass == SFloatFPLib; }
    bool isSigned() const { return mClass == SFixed || isFloat(); }

    int intBits() const { return isFixed() ? mWidth1 : 0; }
    int fracBits() const { return isFixed() ? mWidth2 : 0; }
    // Sums saturate to the int range.
    int fixedBits() const;
    int significandWidth() const { return isFloat() ? mWidth1 : 0; }
    int exponentWidth() const { return isFloat() ? mWidth2 : 0; }
    int floatBits() const;
    bool canbeHardFloatSingle() const;
    // Class and widths only.
    bool scalarEquals(const NumTypeSpec& other) const;

    bool isComplex() const { return mComplex; }
    bool isVector() const { return valid() && !mDimensions.empty(); }
    std::size_t vectorDepth() const { return valid() ? mDimensions.size() : 0; }
    int vectorLength(std::size_t i) const;
    int vectorLengthRev(std::size_t i) const;

    // Empty for an invalid spec.
    PureValueRef toValue(Context* ctx) const;

    // The fixed-point type of this type times the constant c, `bits` wide
    // (or `bits` fraction bits when bitsAreFraction is non-zero).
    NumTypeSpec multiplyByConstant(mpfr_srcptr c, int bits, int bitsAreFraction) const;

    void invalidate();
    void setToFixed(bool isSigned, int intBits, int fracBits);
    void setToFloat(TypeClass typeClass, int significand, int exponent);
    void setToFloat(int significand, int exponent);
    void setIntBits(int intBits);
    void setFracBits(int fracBits);
    void setFixedBits(int intBits, int fracBits);
    void setSigned(bool isSigned);
    void setComplex(bool isComplex);

    void requireFixed();
    void requireFloat();
    void requireReal();
    void requireComplex();
    void requireScalar();
    // Relaxed booleans are any real fixed-point type; strict ones are one
    // integer bit and no fraction bits, of either signedness.
    void requireBool(bool relaxed);

    // Adds a new outermost dimension; len must be positive.
    void addVector(int len);
    // Removes the outermost dimension and returns its length; invalidates
    // and returns 0 on a scalar.
    int removeVector();
    void stripVectors();
    void setVectors(const NumTypeSpec& other);
    // Shapes combine when one is a prefix (innermost first) of the other;
    // the longer one wins.
    void mergeVectors(const NumTypeSpec& other);
    void mergeDecors(const NumTypeSpec& other);
    void applyOp(const NumTypeSpec& other, TypeOp op);

    void setToValue(const ValueRefBase<const Value>& typeValue, Context* ctx);
    // The type that holds the constant exactly (a number or a rolled
    // vector or complex constant); with firstOnly only the first element of
    // each tuple is looked at.
    void fromFixedValue(const ValueRefBase<const Value>& constant, bool firstOnly);

private:
    // Both widths must fit an int, else the type is made invalid.
    void setFixedChecked(bool isSigned, std::int64_t intBits, std::int64_t fracBits);

    TypeClass mClass;
    int mWidth1;  // fixed: integer bits; float: significand width
    int mWidth2;  // fixed: fraction bits; float: exponent width
    bool mComplex;
    TypeDimensions mDimensions;
};

namespace util {

// Significant bits of v, at least 1; a negative v needs one more bit for
// the sign than -v has.
std::uint32_t bitWidth(std::int32_t v);
std::uint32_t bitWidthU(std::uint32_t v);
// Address bits for n entries; 0 entries wrap to 32.
std::uint32_t addrWidth(std::uint32_t n);

}  // namespace util

// ---------------------------------------------------------- decorations
// The decorations of a type value apart from the scalar inside, which may be
// any type value.

// The vector shape of a type value.
class VectorDecorSpec {
public:
    VectorDecorSpec() : mValid(false) {}
    // One dimension n when n > 0, else a scalar.
    explicit VectorDecorSpec(int n);
    VectorDecorSpec(const PureValueRef& typeValue, Context* ctx);
    VectorDecorSpec(const PureValueRef& typeValue, PureValueRef& inner, Context* ctx);

    bool valid() const { return mValid; }
    bool isVector() const { return mValid && !mDimensions.empty(); }
    std::size_t vectorDepth() const { return mValid ? mDimensions.size() : 0; }
    int vectorLength(std::size_t i) const;
    int vectorLengthRev(std::size_t i) const;
    // The product of all lengths (1 for a scalar, 0 when invalid),
    // saturated to the 64-bit range.
    std::int64_t elementCount() const;
    // The flat number of an element, the innermost index varying fastest;
    // `index` holds at least one entry per dimension.
    std::int64_t elementIndex(const std::vector<int>& index) const;

    void invalidate();
    void setVector(int n);
    void addVector(int len);
    int removeVector();
    void stripVectors() { mDimensions.clear(); }
    void mergeVectors(const VectorDecorSpec& other);

    // inner wrapped once per dimension; inner itself for a scalar or an
    // invalid decoration.
    PureValueRef toValue(PureValueRef inner, Context* ctx) const;
    void setToValue(const PureValueRef& typeValue, Context* ctx);
    // Also gives the type under all vector wrappers.
    void setToValue(const PureValueRef& typeValue, PureValueRef& inner, Context* ctx);
    // The shape of a rolled vector constant, read along first elements.
    void fromRolledValue(const ValueRefBase<const Value>& constant);

private:
    bool mValid;
    TypeDimensions mDimensions;
};

// Whether the scalar under the vector wrappers of a type value is complex.
class ComplexDecorSpec {
public:
    ComplexDecorSpec() : mState(Invalid) {}
    explicit ComplexDecorSpec(bool isComplex) : mState(isComplex ? Complex : Real) {}
    ComplexDecorSpec(const PureValueRef& typeValue, Context* ctx);
    ComplexDecorSpec(const PureValueRef& typeValue, PureValueRef& rest, Context* ctx);
    ComplexDecorSpec(const ComplexDecorSpec&) = default;
    ComplexDecorSpec& operator=(const ComplexDecorSpec&) = default;

    bool valid() const { return mState != Invalid; }
    bool isComplex() const { return mState == Complex; }
    void invalidate() { mState = Invalid; }
    void setToComplex(bool isComplex) { mState = isComplex ? Complex : Real; }
    void setComplex(bool isComplex);

    void setToValue(const PureValueRef& typeValue, Context* ctx);
    // rest: the type value with the complex wrapper taken from under its
    // vector wrappers.
    void setToValue(const PureValueRef& typeValue, PureValueRef& rest, Context* ctx);
    // Re-applies the decoration, the complex wrapper going inside the
    // vector wrappers of inner.
    PureValueRef toValue(PureValueRef inner, Context* ctx) const;

private:
    enum State : std::int32_t { Invalid = 0, Real = 1, Complex = 2 };
    void decode(const PureValueRef& typeValue, PureValueRef* rest, Context* ctx);

    State mState;
};

// The member types of an aggregate; a type value that is no aggregate is
// held as a single member.
class AggregateTypeSpec {
public:
    AggregateTypeSpec() : mState(Invalid) {}
    AggregateTypeSpec(const PureValueRef& typeValue, Context* ctx);

    bool valid() const { return mState != Invalid; }
    bool isAggregate() const { return mState == Aggregate; }
    // Members of an aggregate; 0 for a single type.
    std::size_t size() const { return mState == Aggregate ? mMembers.size() : 0; }
    // Member i (member 0 of a single type); i must be below the member count.
    PureValueRef at(std::size_t i) const;

    void invalidate();
    // Collecting: beginAggregate, addType for each member, endAggregate.
    void beginAggregate();
    void addType(PureValueRef type);
    void endAggregate();

    PureValueRef toValue(Context* ctx) const;

private:
    enum State : std::int32_t { Invalid = 0, Aggregate = 1, Single = 2 };

    State mState;
    std::vector<PureValueRef> mMembers;
};

}  // namespace fsdk
