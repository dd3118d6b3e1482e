// The classes of floating-point values.
#include "check.h"
#include "opbuilder.h"
#include "unitcore/signalops.h"

// Both branches return the flags in the same order: zero, normal, infinity, NaN, fraction zero.
_ExceptionSignals getExceptions(Signal* x, Signal* en, bool flushSubnormals, bool) {
    const FloatingPoint* format = unitcore::detail::need(x, "getExceptions")->fp();
    UNITCORE_CHECK(format, ("getExceptions: signal '" + x->name() + "' is not floating point").c_str());
    const std::string& n = x->name();
    Signal* fracZero = NOrR(x->fraction(), en, n + "_fracZero");
    if (dynamic_cast<const FPLib*>(format)) {
        // An FPLib format states the class in its top two bits: 00 zero, 01 normal, 10 infinity,
        // 11 NaN. The exponent is not consulted.
        Signal* code = range(x, x->width() - 1, x->width() - 2, Unsigned(2), n + "_code");
        Signal* high = of(code, 1, n + "_codeHigh");
        Signal* low = of(code, 0, n + "_codeLow");
        return {Nor(high, low, en, n + "_isZero"), And(inv(high, en, n + "_notHigh"), low, en, n + "_isNormal"),
                And(high, inv(low, en, n + "_notLow"), en, n + "_isInf"), And(high, low, en, n + "_isNaN"), fracZero};
    }
    Signal* exponent = x->exponent();
    Signal* expZero = NOrR(exponent, en, n + "_expZero");
    Signal* expOnes = AndR(exponent, en, n + "_expOnes");
    // When flushing, a zero exponent alone means zero. Otherwise a subnormal, with zero exponent
    // and nonzero fraction, raises none of the four class flags.
    Signal* isZero = flushSubnormals ? expZero : And(expZero, fracZero, en, n + "_isZero");
    return {isZero, Nor(expZero, expOnes, en, n + "_isNormal"), And(expOnes, fracZero, en, n + "_isInf"),
            And(expOnes, inv(fracZero, en, n + "_fracNotZero"), en, n + "_isNaN"), fracZero};
}
