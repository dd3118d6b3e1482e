// What the four rounding-to-integral netlists share: the input step (the
// format check, the signals on the taken-over nets, the fields and classes
// of x) and the gating of a word by a flag.
#pragma once

#include <string>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

namespace opmath {

struct IntegralRoundingInputs {
    CModel* model;
    std::string base;  // the unit's name
    bool ieee;         // x's port is IEEE, else FPLib
    int wE;
    int wF;
    Signal* x;
    Signal* enable;
    Signal* sign;               // "signX", Unsigned(1)
    Signal* exponent;           // "expX", Unsigned(wE)
    Signal* fraction;           // "fracX", Unsigned(wF)
    _ExceptionSignals classes;  // subnormals count as zeros
    SINT bias;                  // 2^(wE - 1) - 1

    // An Unsigned(width) constant of the unit.
    Signal* constant(int width, SINT value, const char* name) const;
};

// The input step: x checked (IEEE, or also FPLib when `acceptFPLib`,
// else "<className> : unsupported data type" from `sourceFile` at `line`)
// and taken over with the enable; its widths, fields and classes.
IntegralRoundingInputs takeIntegralRoundingInputs(CMathFunc* unit, const char* className, const char* sourceFile,
                                                  bool acceptFPLib, unsigned line);

// `word` where `flag` is 1, zero where it is 0: the flag as a signed bit
// spreads over the word.
Signal* gated(Signal* word, Signal* flag, Signal* en, const std::string& name);

// The lines the rounding and fractional-part sources report their checks
// from.
constexpr unsigned kIntegralRoundingCheckLine = 81;
constexpr unsigned kFracCheckLine = 80;
constexpr unsigned kRintOutputCheckLine = 283;

}  // namespace opmath
