// Commands of the adder trees and dot products with a variable number of
// inputs, summed in the internal FPC format or, for the IEEE dot product,
// by a chain of fused multiply-adds.
#include <memory>
#include <vector>

#include <opmath/fparith/hw_fpc_adder_tree.h>
#include <opmath/fparith/hw_fpc_dot_product.h>
#include <opmath/fparith/hw_fpc_ieee_adder_tree.h>
#include <opmath/fparith/hw_fpc_ieee_dot_product.h>

#include <unitcore/units.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The inputs a0, a1, ... of a tree, or a0, b0, a1, b1, ... of a dot product.
void vectorInputs(CommandContext& c, Widths w, int count, bool pairs) {
    for (int i = 0; i < count; ++i) c.input((pairs && i % 2 ? "b" : "a") + std::to_string(pairs ? i / 2 : i), fp(w));
    c.output("q", fp(w));
}

// The inputs of a tree and the elements of each vector of a dot product.
constexpr Range kTreeInputs{2, 1024};
constexpr Range kElements{1, 512};

// The level count of the FPC forms between normalisations.
constexpr int kNormInterval = 4;

// wE, wF and n: the n inputs of a tree or the n pairs of a dot product,
// summed by a generator G of (wE, wF, the number of inputs, the rounding
// type, `extra`), which rounds in that mode. These commands leave the
// method as it is.
template <class G, class... Extra>
void sum(CommandContext& c, int kind, const char* component, bool pairs, const char* unitName,
         const char* testbenchUnitName, Extra... extra) {
    c.identify(kind, component);
    c.buildsEveryRounding();
    const Widths w = readWidths(c, pairs ? withFraction(3) : kFormats);
    const int n = c.integer("n", pairs ? kElements : kTreeInputs);
    const int inputs = pairs ? 2 * n : n;
    vectorInputs(c, w, inputs, pairs);
    c.generatorUnits(unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF), inputs, c.testing().roundType, extra...));
}

// The result of an adder tree and of the FPC/IEEE dot product is its
// datapath's, bit for bit, in the tree's own order and rounding (the
// generator's emulation): its test bench expects that, where the
// reference's operations rounded down and up at every step (or, in the
// explicit form, to nearest) bracket it only sometimes, up to many ulps
// apart.
template <class G>
void expectEmulation(CommandContext& c) {
    const auto own = std::make_shared<G>(generatorUnderTest<G>(c));
    c.expectExactly([own](const std::vector<NumValue>& in, std::vector<NumValue>& out) {
        out.clear();
        out.push_back(own->emulate(in));
    });
}

template <class Tree, class... Extra>
void tree(CommandContext& c, Extra... extra) {
    sum<Tree>(c, 72, "FPAddTree", false, "fpAddTest", "fpAddTestBench", extra...);
    expectEmulation<Tree>(c);
}

void dotProduct(CommandContext& c, bool ieeeForm) {
    if (ieeeForm) {
        sum<DMFloatFPCIEEEDotProduct>(c, 76, "FPDotProduct", true, "fpDotProductTest", "fpDotProductTestBench");
        expectEmulation<DMFloatFPCIEEEDotProduct>(c);
        return;
    }
    sum<DMFloatFPCDotProduct>(c, 77, "FPDotProduct", true, "fpDotProductTest", "fpDotProductTestBench", kNormInterval);
    // The explicit form is the final rounding of a value within its stated
    // error, in units of its products' last places: the test bench accepts
    // that range, the report states the error.
    acceptStatedRange<DMFloatFPCDotProduct>(c);
}

const std::vector<CommandEntry> kCommands = {
    {"FPAddTreeFPCIEEE", [](CommandContext& c) { tree<DMFloatFPCIEEEAdderTree>(c); }},
    // The explicit form's error, in units of the largest operand's last
    // place, is what its report states.
    {"FPAddTreeFPC",
     [](CommandContext& c) {
         tree<DMFloatFPCAdderTree>(c, kNormInterval);
         c.stateError(static_cast<float>(generatorUnderTest<DMFloatFPCAdderTree>(c).statedErrorUnits()));
     }},
    {"FPDotProductFPCIEEE", [](CommandContext& c) { dotProduct(c, true); }},
    {"FPDotProductFPC", [](CommandContext& c) { dotProduct(c, false); }},
    // The unit library's chain of fused multiply-adds, rounded to nearest
    // whatever the rounding type.
    {"FPDotProductIEEE",
     [](CommandContext& c) {
         c.identify(77, "FPDotProductIEEE");
         const Widths w = readWidths(c);
         const int n = c.integer("n", kElements);
         vectorInputs(c, w, 2 * n, true);
         c.units("fpScalarProduct", "fpScalarProductTest", [=](CModel* model, const std::string& name) {
             return new CFloatScalarProduct(model, name, n, false, w.wE, w.wF);
         });
     }},
};

}  // namespace

const std::vector<CommandEntry>& sumCommands() { return kCommands; }

}  // namespace arithgen
