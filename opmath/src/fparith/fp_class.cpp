// The class code and the fields it selects.
#include "fparith/fp_class.h"

#include <vector>

#include <unitcore/signalops.h>

namespace opmath {

// Converts between one-bit class flags, the two-bit class code and the packed IEEE and FPLib
// formats. The code is both the top field of an FPLib word and the select of the muxes that build
// IEEE fields, so the table entries here and the order of the mux inputs in fieldsOfClass must
// change together.
Signal* classCode(Signal* nan, Signal* infinity, Signal* zero, Signal* en, const std::string& concName,
                  const std::string& name) {
    return table(conc(nan, infinity, zero, concName), std::vector<SINT>{1, 0, 2, 0, 3, 0, 0, 0}, Unsigned(2), en, name);
}

std::pair<Signal*, Signal*> fieldsOfClass(CModel* model, const std::string& base, int wE, int wF, Signal* code,
                                          Signal* exponent, Signal* fraction, Signal* en,
                                          const std::string& exponentName, const std::string& fractionName) {
    const auto cst = [&](int width, SINT value, const char* name) {
        return constant(model, Unsigned(width), value, name, base);
    };
    Signal* zeroF = cst(wF, 0, "zeroFracRPostExc");
    // The inputs stand in code order 0 to 3, so the given fraction passes for code 1 alone and may
    // hold anything otherwise.
    Signal* f = mux(zeroF, fraction, zeroF, cst(wF, 1, "oneFracRPostExc2"), code, en, fractionName);
    Signal* onesE = cst(wE, (SINT(1) << wE) - 1, "oneExpRPostExc2");
    Signal* e = mux(cst(wE, 0, "zeroExpRPostExc"), exponent, onesE, onesE, code, en, exponentName);
    return {e, f};
}

Signal* ieeeOfFPLib(CModel* model, const std::string& base, Signal* x, Signal* en, const std::string& name) {
    const int wE = x->fp()->exp(), wF = x->fp()->frac();
    // With wE = 8 and wF = 23 the code is bits 33 to 32, the sign bit 31, the exponent bits 30 to
    // 23.
    Signal* code = range(x, wE + wF + 2, wE + wF + 1, Unsigned(2), name + "Exc");
    const auto [e, f] =
        fieldsOfClass(model, base, wE, wF, code, range(x, wE + wF - 1, wF, Unsigned(wE), name + "Exp"),
                      range(x, wF - 1, 0, Unsigned(wF), name + "Frac"), en, name + "ExpIEEE", name + "FracIEEE");
    return conc(of(x, wE + wF, name + "Sign"), e, f, name, FloatingPoint::get(wE, wF));
}

Signal* fplibOfIEEE(Signal* x, Signal* en, const std::string& name) {
    const int wE = x->fp()->exp(), wF = x->fp()->frac();
    const _ExceptionSignals c = getExceptions(x, en, true, false);
    // x goes in unchanged below the code, so a subnormal keeps its nonzero fraction under class 0.
    return conc(classCode(c.nan, c.infinity, c.zero, en, name + "ConcExc", name + "Exc"), x, name, FPLib::get(wE, wF));
}

}  // namespace opmath
