// Commands of the two-operand floating-point remainder, positive
// difference, minimum and maximum and comparisons, and the absolute value.
#include <opmath/fparith/hw_fp_compare.h>
#include <opmath/fparith/hw_fp_compare_fused.h>
#include <opmath/fparith/hw_fp_dim.h>
#include <opmath/fparith/hw_fp_fused_minmax.h>
#include <opmath/fparith/hw_fp_minmax.h>
#include <opmath/fparith/hw_fp_mod.h>

#include <unitcore/units.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// Inputs "a" and "b" (and a select "s" of `selectWidth` bits), output "q".
void binaryCore(CommandContext& c, Widths w, int selectWidth, const Type* result, const char* unitName,
                const char* testbenchUnitName, const GeneratorFactory& generator) {
    // The widths here shape only the ports. The caller has already bound its own copy into the
    // generator, so both must come from the same readWidths result.
    c.input("a", fp(w));
    c.input("b", fp(w));
    // A width of 0 declares no select port, as for the cores whose operation is fixed when they
    // are generated.
    if (selectWidth > 0) c.input("s", Unsigned(selectWidth));
    c.output("q", result);
    c.generatorUnits(unitName, testbenchUnitName, generator);
}

// The minima and maxima pass an operand: exact.
void minMax(CommandContext& c, int kind, const char* component, bool max, bool magnitude) {
    c.identify(kind, component);
    c.buildsEveryRounding();
    const Widths w = readWidths(c);
    // The unit names depend on max alone, so FPMin and FPMinAbs share fpMinTest. The magnitude
    // flag reaches only the generator.
    binaryCore(c, w, 0, fp(w), max ? "fpMaxTest" : "fpMinTest", max ? "fpMaxTestBench" : "fpMinTestBench",
               make<DMFloatMinMax>(u(w.wE), u(w.wF), max, magnitude));
}

// Both fused forms share one kind number, so the caller passes the unit names that tell them
// apart. The operation is picked at run time by the one-bit select.
void fusedMinMax(CommandContext& c, const char* component, const char* unitName, const char* testbenchUnitName,
                 bool magnitude) {
    c.identify(38, component);
    c.buildsEveryRounding();
    const Widths w = readWidths(c);
    binaryCore(c, w, 1, fp(w), unitName, testbenchUnitName, make<DMFloatFusedMinMax>(u(w.wE), u(w.wF), magnitude));
}

// Only FPMod states a method; the others leave it as it is.
const std::vector<CommandEntry> kCommands = {
    // The unit library's absolute value; the method stays as it is.
    {"FPAbs",
     [](CommandContext& c) {
         c.identify(32, "FPAbs");
         // An absolute value changes at most the sign, so no result needs rounding.
         c.buildsEveryRounding();
         const Widths w = readWidths(c);
         c.input("a", fp(w));
         c.output("q", fp(w));
         // The constructor receives no widths; in this command they serve only to declare the
         // ports.
         c.units("fpAbsTest", "fpAbsTestBench",
                 [](CModel* model, const std::string& name) { return new CFloatAbs(model, name); });
     }},
    {"FPMod",
     [](CommandContext& c) {
         c.identify(31, "FPMod", "operator assembly");
         const Widths w = readWidths(c, withFraction(8));
         binaryCore(c, w, 0, fp(w), "fpModTest", "fpModTestBench", make<DMFloatMod>(w.wE, w.wF));
     }},
    {"FPDim",
     [](CommandContext& c) {
         c.identify(33, "FPDim");
         const Widths w = readWidths(c);
         // Unlike a minimum, a difference can need rounding, so this command does not declare
         // every rounding built. With 2 fraction bits, 4 - 0.625 = 3.375 is 1.1011 times 2 in
         // binary and needs 4.
         binaryCore(c, w, 0, fp(w), "fpDimTest", "fpDimTestBench", make<DMFloatDim>(u(w.wE), u(w.wF)));
     }},
    {"FPMin", [](CommandContext& c) { minMax(c, 34, "FPMin", false, false); }},
    {"FPMax", [](CommandContext& c) { minMax(c, 35, "FPMax", true, false); }},
    {"FPMinAbs", [](CommandContext& c) { minMax(c, 36, "FPMinAbs", false, true); }},
    {"FPMaxAbs", [](CommandContext& c) { minMax(c, 37, "FPMaxAbs", true, true); }},
    {"FPMinMaxFused",
     [](CommandContext& c) { fusedMinMax(c, "FPMinMaxFused", "fpMinMaxFusedTest", "fpMinMaxFusedTestBench", false); }},
    {"FPMinMaxAbsFused",
     [](CommandContext& c) {
         fusedMinMax(c, "FPMinMaxAbsFused", "fpMinMaxAbsFusedTest", "fpMinMaxAbsFusedTestBench", true);
     }},
    // The comparisons' flags are exact.
    {"FPCompare",
     [](CommandContext& c) {
         c.identify(39, "FPCompare");
         c.buildsEveryRounding();
         const Widths w = readWidths(c);
         // The comparison is fixed at generation: the number goes to the generator as read, and
         // the core gets no select port.
         const int type = c.integer("type", {-2, 3});
         binaryCore(c, w, 0, Unsigned(1), "fpCompareTest", "fpCompareTestBench",
                    make<DMFloatCompare>(u(w.wE), u(w.wF), type));
     }},
    {"FPCompareFused",
     [](CommandContext& c) {
         c.identify(40, "FPCompareFused");
         c.buildsEveryRounding();
         const Widths w = readWidths(c);
         // Three select bits give 8 codes, enough for the six values from -2 to 3; two bits would
         // give only 4.
         binaryCore(c, w, 3, Unsigned(1), "fpCompareFusedTest", "fpCompareFusedTestBench",
                    make<DMFloatCompareFused>(u(w.wE), u(w.wF)));
     }},
};

}  // namespace

// The table is local to this file, so other files reach it through this function. It is built
// during static initialization, so another file's static initializer must not rely on it.
const std::vector<CommandEntry>& comparisonCommands() { return kCommands; }

}  // namespace arithgen
