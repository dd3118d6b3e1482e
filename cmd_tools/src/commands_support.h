// What the command tables share: the format parameters, port types and
// generator factories.
#pragma once

#include <memory>

#include <unitcore/types.h>

#include "session.h"

namespace arithgen {

// wE and wF, the first two parameters of the floating-point commands.
struct Widths {
    int wE;
    int wF;
};

inline Widths readWidths(CommandContext& c) {
    const int wE = c.integer();
    const int wF = c.integer();
    return {wE, wF};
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

inline unsigned u(int value) { return static_cast<unsigned>(value); }

}  // namespace arithgen
