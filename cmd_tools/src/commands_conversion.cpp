// Commands of the number-format conversions: fixed point to floating point,
// floating point to fixed point (rounded, truncated, chosen at run time, or
// the flag of a value not zero) and floating point to other widths.
#include <opmath/fixed/hw_fp_to_fxp.h>
#include <opmath/fixed/hw_fxp_to_fp.h>
#include <opmath/fixed/hw_ieee_to_ieee.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// What a conversion into f fraction bits with the generator's rounding
// (1 to nearest, ties away from zero; 0 toward zero; -1 either, as the
// input "s" selects) gives in each rounding mode: where the grid 2^-f holds
// the last place of the smallest normal number, every number of the
// format in range is converted exactly.
void conversionRoundings(CommandContext& c, Widths w, int fraction, int rounding) {
    const long bias = (1L << (w.wE - 1)) - 1;
    if (fraction >= bias - 1 + w.wF) {
        c.buildsEveryRounding();
    } else if (rounding == 0) {
        c.roundsTowardZero();
    } else {
        const std::string ties = "it rounds to nearest with ties away from zero";
        c.refuseCorrectRounding(rounding > 0 ? ties : ties + " or truncates, as its input s selects",
                                "faithful rounding, or FPToFXPExpert with r 0 and -roundType 3 (toward zero)");
    }
}

// wE wF w f s: the floating-point input "a" (and the rounding select "s"
// with rounding -1) to the fixed-point "q". The sign value goes to the
// generator as given; its formats take it as set when above 0.
void toFixed(CommandContext& c, bool expert, bool fused) {
    c.identify(11, "FPToFXP");
    if (expert || fused) c.requireCorrectRounding();
    const Widths w = readWidths(c);
    const int width = c.integer("w", kFixedWidths), fraction = c.integer("f", {0, width});
    const int sign = c.integer("s");
    const int rounding = expert ? c.integer("r", {0, 1}) : fused ? -1 : 1;
    conversionRoundings(c, w, fraction, rounding);
    c.input("a", fp(w));
    if (fused) c.input("s", FixedPoint::get(1, 0, false));
    c.output("q", FixedPoint::get(width, fraction, sign > 0));
    c.generatorUnits("fpToFxPTest", "fpToFxPTestBench",
                     make<DMFPToFxP>(u(w.wE), u(w.wF), width, fraction, sign, rounding));
}

const std::vector<CommandEntry> kCommands = {
    {"FXPToFP",
     [](CommandContext& c) {
         c.identify(10, "FXPToFP");
         const FixedPoint* in = readFixedFormat(c, "w", "f", "s");
         const Widths w = readWidths(c);
         // An input of more significant bits than the result rounds
         // its ties away from zero.
         const int bits = in->width() - (in->sign() ? 1 : 0);
         if (bits > w.wF + 1)
             c.refuseCorrectRounding(
                 "it rounds the input's " + std::to_string(bits) + " significant bits to " + std::to_string(w.wF + 1) +
                     ", ties away from zero",
                 "an input of at most " + std::to_string(w.wF + 1) + " significant bits, or faithful rounding");
         c.input("a", in);
         c.output("q", fp(w));
         c.generatorUnits("fxpToFPTest", "fxpToFPTestBench", make<DMFxPToFP>(u(w.wE), u(w.wF)));
     }},
    {"FPToFXP", [](CommandContext& c) { toFixed(c, false, false); }},
    {"FPToFXPExpert", [](CommandContext& c) { toFixed(c, true, false); }},
    {"FPToFXPFused", [](CommandContext& c) { toFixed(c, false, true); }},
    {"FPToBool",
     [](CommandContext& c) {
         c.identify(11, "FPToBool");
         c.requireCorrectRounding();
         // Whether the value is zero: exact.
         c.buildsEveryRounding();
         const Widths w = readWidths(c);
         c.input("a", fp(w));
         c.output("q", FixedPoint::get(1, 0, false));
         c.generatorUnits("fpToBoolTest", "fpToBoolTestBench", make<DMFPToFxP>(u(w.wE), u(w.wF), 1, 0, 0, -2));
     }},
    // The tail writes no stimulus files for this one.
    {"FPToFP",
     [](CommandContext& c) {
         c.identify(12, "FPToFP");
         const Widths in = readWidths(c, kFormats, "wEIn", "wFIn");
         const Widths out = readWidths(c, kFormats, "wEOut", "wFOut");
         c.input("a", fp(in));
         c.output("q", fp(out));
         c.generatorUnits("fpToFPTest", "fpToFPTestBench",
                          make<DMFPIEEEToFPIEEE>(u(in.wE), u(in.wF), u(out.wE), u(out.wF)));
     }},
};

}  // namespace

const std::vector<CommandEntry>& conversionCommands() { return kCommands; }

}  // namespace arithgen
