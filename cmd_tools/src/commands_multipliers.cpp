// Commands of the multipliers and the shifter, built on the unit library's
// own units: floating-point products, products by a constant, truncated
// fixed-point products and the right shift without sticky bit.
#include <algorithm>

#include <simulation/amath.h>
#include <unitcore/units.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// FPMul: one format; FPMulExpert: a format per port, the unit's own widths
// left to them.
void floatMultiplier(CommandContext& c, bool expert) {
    c.identify(expert ? 16 : 15, "FPMul");
    Widths a = expert ? readWidths(c, kFormats, "wEA", "wFA") : readWidths(c), b = a, r = a;
    if (expert) {
        b = readWidths(c, kFormats, "wEB", "wFB");
        r = readWidths(c, kFormats, "wER", "wFR");
    }
    const bool faithful = c.testing().faithful;
    const int tieBreakRule = expert ? c.integer("ieeeTieBreakRule") : 0;
    const bool tiesToEven = expert ? tieBreakRule > 0 : !faithful;
    if (expert && !tiesToEven)
        c.refuseCorrectRounding("ieeeTieBreakRule " + std::to_string(tieBreakRule) + " rounds ties away from zero",
                                "ieeeTieBreakRule 1");
    c.input("a", fp(a));
    c.input("b", fp(b));
    c.output("q", fp(r));
    const Widths unitWidths = expert ? Widths{-1, -1} : a;
    c.units("fpMulTest", "fpMulTestBench", [=](CModel* model, const std::string& name) {
        return new CFloatMult(model, name, unitWidths.wE, unitWidths.wF, 1, tiesToEven, faithful);
    });
}

// The truncated product a * b of fixed-point formats into q; the unit types
// its ports itself.
void truncatedMultiplier(CommandContext& c, const FixedPoint* a, const FixedPoint* b, const FixedPoint* q) {
    const int productFraction = FixedPoint::mul(*a, *b)->fraction();
    if (q->fraction() < productFraction) {
        c.refuseCorrectRounding("it truncates the product's " + std::to_string(productFraction) + " fraction bits to " +
                                    std::to_string(q->fraction()),
                                "an output of every fraction bit of the product, or faithful rounding");
    } else {
        c.buildsEveryRounding();  // the exact product
    }
    c.input("a", a);
    c.input("b", b);
    c.output("q", q);
    c.units(
        "truncMultTest", "truncMultTestBench",
        [=](CModel* model, const std::string& name) { return new CFxPTruncMult(model, name, *a, *b, *q, false); },
        [](CFuncUnit&) {});
}

// The product keeps its precOut most significant bits; of two signed
// operands one more at the bottom, since the top bit only carries the
// product of the two lowest values.
const FixedPoint* truncatedProductFormat(const FixedPoint& a, const FixedPoint& b, int precOut) {
    const FixedPoint* p = FixedPoint::mul(a, b);
    if (precOut == p->width()) return p;
    const int d = a.sign() && b.sign() ? 1 : 0;
    return FixedPoint::get(precOut, precOut + d - p->width() + p->fraction(), p->sign());
}

// The fixed-point product by a constant: the unit gives its result format,
// which becomes the output "q" once both units are built.
void constantMultiplier(CommandContext& c, const FixedPoint* x, bool expert2) {
    c.input("a", x);
    const double constantValue = c.real("constant");
    const int precOut = c.integer("precOut", kFixedWidths);
    const bool architecture = expert2 ? c.integer("architecture") > 0 : false;
    const int stages = expert2 ? c.integer("stages") : -1;
    auto constant = std::make_unique<simulation::MPFR>(54);
    mpfr_set_d(*constant, constantValue, MPFR_RNDN);
    const mpfr_srcptr k = c.keep(std::move(constant));
    c.units(
        "constMult", "constMultTest",
        [=](CModel* model, const std::string& name) {
            return new CFxPConstMult(model, name, *x, precOut, k, architecture, stages);
        },
        [=](CFuncUnit& unit) {
            const FixedPoint* r = static_cast<CFxPConstMult&>(unit).getOutputFormat();
            unit.getInPort(CFxPConstMult::I_X).setFixedPoint(x->sign(), x->width(), x->fraction());
            unit.getOutPort(CFxPConstMult::O_R).setFixedPoint(r->sign(), r->width(), r->fraction());
        });
    const FixedPoint* r = static_cast<CFxPConstMult*>(c.unitUnderTest())->getOutputFormat();
    c.output("q", r);
    c.completeOutputs();
    // The product is truncated onto r: exact where r holds the fraction
    // bits of x and of the constant.
    int constantFraction = 0;
    if (mpfr_regular_p(k)) {
        simulation::MPZ m;
        const long e = mpfr_get_z_2exp(m.value, k);
        constantFraction = static_cast<int>(std::max(0L, -(e + static_cast<long>(mpz_scan1(m.value, 0)))));
    }
    const int productFraction = x->fraction() + constantFraction;
    if (r->fraction() < productFraction) {
        c.refuseCorrectRounding("it truncates the product's " + std::to_string(productFraction) + " fraction bits to " +
                                    std::to_string(r->fraction()),
                                "a precOut that keeps every fraction bit of the product, or faithful rounding");
    } else {
        c.buildsEveryRounding();  // the exact product
    }
}

void identifyConstantMultiplier(CommandContext& c) { c.identify(8, "FXPConstMult", "KCM"); }

// The widths of the shifter's data.
constexpr Range kShifterWidths{1, 2048};

const std::vector<CommandEntry> kCommands = {
    {"FPMul", [](CommandContext& c) { floatMultiplier(c, false); }},
    {"FPMulExpert", [](CommandContext& c) { floatMultiplier(c, true); }},
    {"RightShiftNoSticky",
     [](CommandContext& c) {
         c.identify(1, "RightShiftNoSticky", "na");
         // The shift drops the bits it shifts out: its result is defined
         // bit for bit, whatever the mode.
         c.buildsEveryRounding();
         const int wIn = c.integer("wIn", kShifterWidths);
         const int maxShift = c.integer("maxShift");
         const bool isSigned = c.integer("sIn") > 0;
         const int shiftBits = static_cast<int>(simulation::bitsForValue(wIn));
         c.input("a", FixedPoint::get(wIn, 0, isSigned));
         c.input("s", Unsigned(shiftBits));
         c.output("q", FixedPoint::get(wIn, 0, isSigned));
         c.units(
             "rightShiftTest", "rightShiftTestBench",
             [=](CModel* model, const std::string& name) { return new CBarrelShift(model, name, 0, maxShift, 2); },
             // The data ports carry the sign flag: untyped, a width alone
             // would make them unsigned and the shift logical.
             [=](CFuncUnit& unit) {
                 unit.getInPort(CBarrelShift::I_A).setFixedPoint(isSigned, wIn, 0);
                 unit.getInPort(CBarrelShift::I_B).setFxPWidth(shiftBits);
                 unit.getOutPort(CBarrelShift::O_Q).setFixedPoint(isSigned, wIn, 0);
             });
     }},
    {"FXPTruncMult",
     [](CommandContext& c) {
         c.identify(7, "FXPTruncMult");
         const int x = c.integer("precInX", kFixedWidths), y = c.integer("precInY", kFixedWidths);
         const int out = c.integer("precOut", kFixedWidths);
         truncatedMultiplier(c, Fraction(x), Fraction(y), Fraction(out));
     }},
    {"FXPTruncMultSigned",
     [](CommandContext& c) {
         c.identify(7, "FXPTruncMult");
         const int x = c.integer("precInX", kFixedWidths), y = c.integer("precInY", kFixedWidths);
         const int out = c.integer("precOut", kFixedWidths);
         truncatedMultiplier(c, SignedFraction(x - 1), SignedFraction(y - 1), SignedFraction(out - 1));
     }},
    {"FXPTruncMultExpert",
     [](CommandContext& c) {
         c.identify(7, "FXPTruncMult");
         const FixedPoint* a = readFixedFormat(c, "wA", "fA", "sA");
         const FixedPoint* b = readFixedFormat(c, "wB", "fB", "sB");
         const int precOut = c.integer("precOut", {1, a->width() + b->width()});
         truncatedMultiplier(c, a, b, truncatedProductFormat(*a, *b, precOut));
     }},
    {"FXPConstMult",
     [](CommandContext& c) {
         identifyConstantMultiplier(c);
         constantMultiplier(c, Unsigned(c.integer("precInX", kFixedWidths)), false);
     }},
    {"FXPConstMultSigned",
     [](CommandContext& c) {
         identifyConstantMultiplier(c);
         constantMultiplier(c, Signed(c.integer("precInX", kFixedWidths)), false);
     }},
    {"FXPConstMultExpert",
     [](CommandContext& c) {
         identifyConstantMultiplier(c);
         constantMultiplier(c, readFixedFormat(c, "w", "f", "s"), false);
     }},
    {"FXPConstMultExpert2",
     [](CommandContext& c) {
         identifyConstantMultiplier(c);
         constantMultiplier(c, readFixedFormat(c, "w", "f", "s"), true);
     }},
    // The constant is held at the format's precision: rounded to it first.
    {"FPConstMult",
     [](CommandContext& c) {
         c.identify(9, "FPConstMult", "KCM");
         const Widths w = readWidths(c);
         auto constant = std::make_unique<simulation::MPFR>(w.wF + 1);
         mpfr_set_d(*constant, c.real("constant"), MPFR_RNDN);
         const mpfr_srcptr k = c.keep(std::move(constant));
         c.input("a", fp(w));
         c.output("q", fp(w));
         c.units("constMult", "constMultTest", [=](CModel* model, const std::string& name) {
             return new CFPConstMult(model, name, u(w.wE), u(w.wF), k);
         });
     }},
};

}  // namespace

const std::vector<CommandEntry>& multiplierCommands() { return kCommands; }

}  // namespace arithgen
