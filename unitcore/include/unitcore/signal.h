// Signals: a number format on a net, with a name.
//
// A signal reads its net's bit pattern in its format (unitcore/types.h).
// Several signals may view one net in different formats of the same width;
// that costs no logic. The name of a signal names what it carries; the base
// name is the name of the unit whose netlist it belongs to, under which the
// operations name the cells they add (CModel::CreateLocalName).
//
// Signals belong to the model of their net (unitcore/netlist.h).
#pragma once

#include <string>

#include "unitcore/types.h"

class CModel;
class CNet;

class Signal {
public:
    // A signal of `type` (a null type is a failed check) on `net`, which
    // takes the type's width.
    Signal(const Type* type, CNet* net, const std::string& name, const std::string& base);
    // A copy: the same format, net and names.
    explicit Signal(const Signal* other);
    Signal(const Signal& other);
    Signal& operator=(const Signal&) = delete;
    ~Signal();

    CNet* net() const { return mNet; }
    CModel* model() const;
    // The layer's shared instance of the format.
    const Type* type() const { return mType; }
    int width() const { return mType->width(); }
    // The floating-point format (IEEE or FPLib), else null.
    const FloatingPoint* fp() const;
    // The fixed-point format, else null.
    const FixedPoint* fxp() const;
    const std::string& name() const { return mName; }
    const std::string& basename() const { return mBase; }

    // The fields of a floating-point signal (of an FPLib signal, those below
    // its code bits): the sign as Unsigned(1), the biased exponent as
    // Unsigned(wE) and the fraction as Fraction(wF). Each call adds a slice
    // to the netlist. On another signal a failed check.
    Signal* sign() const;
    Signal* exponent() const;
    Signal* fraction() const;

private:
    const Type* mType;
    CNet* mNet;
    std::string mName;
    std::string mBase;
};

// A floating-point signal: FloatingPoint(wE, wF) when isIEEE, else
// FPLib(wE, wF).
Signal* buildFPSignal(bool isIEEE, int wE, int wF, CNet* net, const std::string& name, const std::string& base);
