// Number formats of ports, nets and signals, and the port lists of entities.
//
// Formats are immutable values. Each distinct format also exists once as a
// shared instance owned by the layer for the life of the process: the
// shorthands, get() and the format arithmetic return those instances, so
// callers hold plain pointers and never free a format.
//
// Fixed point: a value is the word, read in two's complement when signed,
// times 2^-fraction. The fraction may be negative or exceed the width; the
// integer bits I = width - fraction may then be negative or exceed the width.
//
// Floating point: the IEEE layout of (wE, wF) from the top: sign, biased
// exponent (wE bits), fraction (wF bits). FPLib is the same layout with two
// code bits above the sign (0 zero, 1 normal, 2 infinity, 3 NaN).
#pragma once

#include <string>
#include <vector>

class Type {
public:
    virtual int width() const = 0;
    virtual ~Type();
};

class FixedPoint : public Type {
public:
    // A width below 1 is a failed check.
    FixedPoint(int width, int fraction, bool isSigned);
    FixedPoint(const FixedPoint&) = default;
    FixedPoint& operator=(const FixedPoint&) = default;

    int width() const override { return mWidth; }
    int fraction() const { return mFraction; }
    bool sign() const { return mSigned; }
    int intBits() const { return mWidth - mFraction; }

    bool operator==(const FixedPoint& o) const {
        return mWidth == o.mWidth && mFraction == o.mFraction && mSigned == o.mSigned;
    }
    bool operator!=(const FixedPoint& o) const { return !(*this == o); }

    // The shared instance of this format.
    static const FixedPoint* get(int width, int fraction, bool isSigned);

    // The exact product: (wa + wb, fa + fb, sa or sb).
    static const FixedPoint* mul(const FixedPoint& a, const FixedPoint& b);
    // The exact sum: the finer fraction, signed when either is; integer bits
    // one more than the larger of the operands', an unsigned operand of a
    // signed sum counting one bit more.
    static const FixedPoint* add(const FixedPoint& a, const FixedPoint& b);
    // Drops low bits. Type 0 drops n bits: (w - n, f - n). Type 1 moves the
    // lowest bit to weight 2^n: (w - (f + n), -n). A format that would lose
    // nothing comes back unchanged; one that would lose every bit, or another
    // type, is a failed check.
    static const FixedPoint* trunc(const FixedPoint& format, int type, int n);

private:
    int mWidth;
    int mFraction;
    bool mSigned;
};

// Integers and pure fractions.
const FixedPoint* Unsigned(int width);
const FixedPoint* Signed(int width);
// All bits below the binary point: (width, width, isSigned).
const FixedPoint* Fraction(int width, bool isSigned = false);
// A sign bit above n fraction bits: (n + 1, n, signed).
const FixedPoint* SignedFraction(int n);
// One unsigned bit.
const FixedPoint* Boolean();

class FloatingPoint : public Type {
public:
    // wE and wF below 1 are a failed check.
    FloatingPoint(int wE, int wF);
    FloatingPoint(const FloatingPoint&) = default;
    FloatingPoint& operator=(const FloatingPoint&) = default;

    int width() const override { return mWE + mWF + 1; }
    int exp() const { return mWE; }
    int frac() const { return mWF; }

    static const FloatingPoint* get(int wE, int wF);

    // Whether the layout is that of the host's single (8, 23) or double
    // (11, 52), in whose arithmetic the simulation reads and writes them.
    static bool isHostLayout(int wE, int wF) { return (wE == 8 && wF == 23) || (wE == 11 && wF == 52); }
    bool isHostLayout() const { return isHostLayout(mWE, mWF); }

private:
    int mWE;
    int mWF;
};

class FPLib : public FloatingPoint {
public:
    FPLib(int wE, int wF) : FloatingPoint(wE, wF) {}

    int width() const override { return exp() + frac() + 3; }

    static const FPLib* get(int wE, int wF);
};

// One port of an entity: its name and number format (not owned).
class PortSpec {
public:
    PortSpec(const std::string& name, const Type* type) : mName(name), mType(type) {}

    const std::string& getName() const { return mName; }
    const Type* getType() const { return mType; }

private:
    std::string mName;
    const Type* mType;
};

// An entity's ports in their order.
using PortSpecList = std::vector<PortSpec>;
