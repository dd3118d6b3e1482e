// Commands of the fixed-point dividers.
#include <opmath/fixed/hw_fxp_div.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// Inputs "x" and "y", output "r", around a divider of these formats.
void divider(CommandContext& c, const FixedPoint* x, const FixedPoint* y, const FixedPoint* r,
             DMFxPDiv::Quotient quotient) {
    c.input("x", x);
    c.input("y", y);
    c.output("r", r);
    c.generatorUnits("fxpDivTest", "fxpDivTestBench", [=] { return std::make_unique<DMFxPDiv>(*x, *y, *r, quotient); });
}

// wX fX wY fY wR fR, all of one signedness: x / y in the format of r.
void formats(CommandContext& c, bool isSigned) {
    c.identify(71, "FXPDiv", "polynomial approximation");
    int w[6];
    for (int& v : w) v = c.integer();
    divider(c, FixedPoint::get(w[0], w[1], isSigned), FixedPoint::get(w[2], w[3], isSigned),
            FixedPoint::get(w[4], w[5], isSigned), DMFxPDiv::Quotient::Value);
}

const std::vector<CommandEntry> kCommands = {
    {"FXPDivUI",
     [](CommandContext& c) {
         c.identify(71, "FXPDiv", "polynomial approximation");
         const int w = c.integer();
         // Both readings give x / y here: the raw one, the divide block's.
         divider(c, Unsigned(w), Unsigned(w), FixedPoint::get(2 * w, w, false), DMFxPDiv::Quotient::Raw);
     }},
    {"FXPDivU", [](CommandContext& c) { formats(c, false); }},
    {"FXPDivS", [](CommandContext& c) { formats(c, true); }},
};

}  // namespace

const std::vector<CommandEntry>& fixedDividerCommands() { return kCommands; }

}  // namespace arithgen
