// What the command tables share: the format parameters, port types and
// generator factories.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opmath/framework/tabgenparams.h>
#include <unitcore/types.h>

#include "session.h"

namespace arithgen {

// wE and wF, the first two parameters of the floating-point commands.
struct Widths {
    int wE;
    int wF;
};

// The IEEE-style formats a command's core is built for. Exponents of up to
// 28 bits are what the floating-point cells of the generated VHDL take;
// fractions of up to 112 bits reach quadruple precision. Operators built on
// tables need fraction bits beyond the tables' address bits and take no more
// than the tables serve; those that reduce their argument modulo a period
// carry tables that grow with 2^wE.
struct FormatLimits {
    Range wE{2, 28};
    Range wF{1, 112};
};
constexpr FormatLimits kFormats{};
// The exponents of operators that reduce their argument modulo a period.
constexpr Range kReducedExponents{2, 20};
constexpr FormatLimits withFraction(int minWF) { return {kFormats.wE, {minWF, kFormats.wF.hi}}; }
constexpr FormatLimits withExponent(Range wE, int minWF = 1) { return {wE, {minWF, kFormats.wF.hi}}; }
// Operators that read the coefficient tables take the fractions the tables
// serve: the limits of `limits`, the fraction capped there.
constexpr FormatLimits onTables(FormatLimits limits) {
    return {limits.wE, {limits.wF.lo, opmath::kLargestTableFraction}};
}

inline Widths readWidths(CommandContext& c, FormatLimits limits = kFormats, const char* exponent = "wE",
                         const char* fraction = "wF") {
    const int wE = c.integer(exponent, limits.wE);
    const int wF = c.integer(fraction, limits.wF);
    return {wE, wF};
}

// The widths of fixed-point formats.
constexpr Range kFixedWidths{1, 64};

// A fixed-point format from its width, fraction and sign flag (signed when
// above 0), the fraction between 0 and the width.
inline const FixedPoint* readFixedFormat(CommandContext& c, const char* width, const char* fraction, const char* sign,
                                         Range widths = kFixedWidths) {
    const int w = c.integer(width, widths);
    const int f = c.integer(fraction, {0, w});
    const bool s = c.integer(sign) > 0;
    return FixedPoint::get(w, f, s);
}

// The logarithms' results closest to zero, about 2^-(wF + extra), are
// normal numbers of the format: its bias must exceed wF + extra.
inline void requireLogarithmRange(const CommandContext& c, Widths w, int extra) {
    const long bias = (1L << (w.wE - 1)) - 1;
    if (bias <= w.wF + extra)
        c.refuse("the format (" + std::to_string(w.wE) + ", " + std::to_string(w.wF) +
                 ") has too few exponent bits: its bias " + std::to_string(bias) + " must exceed wF + " +
                 std::to_string(extra));
}

inline const Type* fp(Widths w) { return FloatingPoint::get(w.wE, w.wF); }

// A factory of generators of class G from these constructor arguments.
template <class G, class... Args>
GeneratorFactory make(Args... args) {
    return [=] { return std::unique_ptr<DecomposeMathFunc>(new G(args...)); };
}

// The most common command: input "a" and one output of the same format.
inline void unaryCore(CommandContext& c, Widths w, const char* output, const char* unitName,
                      const char* testbenchUnitName, const GeneratorFactory& generator) {
    c.input("a", fp(w));
    c.output(output, fp(w));
    c.generatorUnits(unitName, testbenchUnitName, generator);
}

// The generator of the unit under test, of class G.
template <class G>
const G& generatorUnderTest(const CommandContext& c) {
    return dynamic_cast<const G&>(*dynamic_cast<CMathFunc&>(*c.unitUnderTest()).getDecompose());
}

// A core of one output that rounds a value within its stated error of the
// exact result: the test bench accepts the range G::acceptedRange gives,
// the budget and the report take G::statedErrorUnits().
template <class G>
void acceptStatedRange(CommandContext& c) {
    const auto own = std::make_shared<G>(generatorUnderTest<G>(c));
    c.stateError(static_cast<float>(own->statedErrorUnits()));
    c.acceptWithin(
        [own](const std::vector<NumValue>& in, std::vector<NumValue>& least, std::vector<NumValue>& greatest) {
            least.resize(1);
            greatest.resize(1);
            own->acceptedRange(in, least[0], greatest[0]);
        });
}

inline unsigned u(int value) { return static_cast<unsigned>(value); }

}  // namespace arithgen
