// Commands of the adder trees and dot products with a variable number of
// inputs, summed in the internal FPC format.
#include <opmath/fparith/hw_fpc_adder_tree.h>
#include <opmath/fparith/hw_fpc_dot_product.h>
#include <opmath/fparith/hw_fpc_ieee_adder_tree.h>
#include <opmath/fparith/hw_fpc_ieee_dot_product.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The inputs a0, a1, ... of a tree, or a0, b0, a1, b1, ... of a dot product.
void vectorInputs(CommandContext& c, Widths w, int count, bool pairs) {
    for (int i = 0; i < count; ++i) c.input((pairs && i % 2 ? "b" : "a") + std::to_string(pairs ? i / 2 : i), fp(w));
    c.output("q", fp(w));
}

// The level count of the FPC forms between normalisations.
constexpr int kNormInterval = 4;

// These commands leave the method as it is.
const std::vector<CommandEntry> kCommands = {
    {"FPAddTreeFPCIEEE",
     [](CommandContext& c) {
         c.identify(72, "FPAddTree");
         const Widths w = readWidths(c);
         const int n = c.integer();
         vectorInputs(c, w, n, false);
         c.generatorUnits("fpAddTest", "fpAddTestBench",
                          make<DMFloatFPCIEEEAdderTree>(u(w.wE), u(w.wF), n, c.testing().roundType));
     }},
    {"FPAddTreeFPC",
     [](CommandContext& c) {
         c.identify(72, "FPAddTree");
         const Widths w = readWidths(c);
         const int n = c.integer();
         vectorInputs(c, w, n, false);
         c.generatorUnits("fpAddTest", "fpAddTestBench",
                          make<DMFloatFPCAdderTree>(u(w.wE), u(w.wF), n, c.testing().roundType, kNormInterval));
     }},
    {"FPDotProductFPCIEEE",
     [](CommandContext& c) {
         c.identify(76, "FPDotProduct");
         const Widths w = readWidths(c);
         const int n = c.integer();
         vectorInputs(c, w, 2 * n, true);
         c.generatorUnits("fpDotProductTest", "fpDotProductTestBench",
                          make<DMFloatFPCIEEEDotProduct>(u(w.wE), u(w.wF), 2 * n, c.testing().roundType));
     }},
    {"FPDotProductFPC",
     [](CommandContext& c) {
         c.identify(77, "FPDotProduct");
         const Widths w = readWidths(c);
         const int n = c.integer();
         vectorInputs(c, w, 2 * n, true);
         c.generatorUnits("fpDotProductTest", "fpDotProductTestBench",
                          make<DMFloatFPCDotProduct>(u(w.wE), u(w.wF), 2 * n, c.testing().roundType, kNormInterval));
     }},
};

}  // namespace

const std::vector<CommandEntry>& sumCommands() { return kCommands; }

}  // namespace arithgen
