// Commands of the fixed-point dividers.
#include <opmath/fixed/hw_fxp_div.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The fractions of the dividers' formats, which may lie beyond their widths.
constexpr Range kFractions{-kFixedWidths.hi, 2 * kFixedWidths.hi};

// Inputs "x" and "y", output "r", around a divider of these formats.
void divider(CommandContext& c, const FixedPoint* x, const FixedPoint* y, const FixedPoint* r,
             DMFxPDiv::Quotient quotient) {
    c.roundsFaithfully();
    c.input("x", x);
    c.input("y", y);
    c.output("r", r);
    c.generatorUnits("fxpDivTest", "fxpDivTestBench", [=] { return std::make_unique<DMFxPDiv>(*x, *y, *r, quotient); });
}

// wX fX wY fY wR fR, all of one signedness: x / y in the format of r.
void formats(CommandContext& c, bool isSigned) {
    c.identify(71, "FXPDiv", "polynomial approximation");
    // The unsigned datapath needs a divisor of two bits at least.
    const int wX = c.integer("wX", kFixedWidths), fX = c.integer("fX", kFractions);
    const int wY = c.integer("wY", {isSigned ? 1 : 2, kFixedWidths.hi}), fY = c.integer("fY", kFractions);
    const int wR = c.integer("wR", kFixedWidths), fR = c.integer("fR", kFractions);
    // A divisor of more than 12 bits reads its reciprocal from the
    // coefficient cache, which holds up to 64 bits; the quotient's value
    // takes two more than its own.
    if (wY > 12 && wR > 62)
        c.refuse("a divisor of more than 12 bits (wY " + std::to_string(wY) +
                 ") takes a quotient of at most 62 bits, not wR " + std::to_string(wR));
    divider(c, FixedPoint::get(wX, fX, isSigned), FixedPoint::get(wY, fY, isSigned), FixedPoint::get(wR, fR, isSigned),
            DMFxPDiv::Quotient::Value);
}

const std::vector<CommandEntry> kCommands = {
    {"FXPDivUI",
     [](CommandContext& c) {
         c.identify(71, "FXPDiv", "polynomial approximation");
         // The coefficient cache holds the dividers' tables of up to 64
         // quotient bits; the quotient has 2w.
         const int w = c.integer("w", {2, 32});
         // Both readings give x / y here: the raw one, the divide block's.
         divider(c, Unsigned(w), Unsigned(w), FixedPoint::get(2 * w, w, false), DMFxPDiv::Quotient::Raw);
     }},
    {"FXPDivU", [](CommandContext& c) { formats(c, false); }},
    {"FXPDivS", [](CommandContext& c) { formats(c, true); }},
};

}  // namespace

const std::vector<CommandEntry>& fixedDividerCommands() { return kCommands; }

}  // namespace arithgen
