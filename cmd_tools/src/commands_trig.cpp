// Commands of the trigonometric functions and their inverses.
#include <opmath/trig/hw_fp_arccospi.h>
#include <opmath/trig/hw_fp_arccosx.h>
#include <opmath/trig/hw_fp_arcsinpi.h>
#include <opmath/trig/hw_fp_arcsinx.h>
#include <opmath/trig/hw_fp_arctan2.h>
#include <opmath/trig/hw_fp_arctanpi.h>
#include <opmath/trig/hw_fp_arctanx.h>
#include <opmath/trig/hw_fp_cospix.h>
#include <opmath/trig/hw_fp_cosx.h>
#include <opmath/trig/hw_fp_cotpix.h>
#include <opmath/trig/hw_fp_cotx.h>
#include <opmath/trig/hw_fp_hypot.h>
#include <opmath/trig/hw_fp_hypot3d.h>
#include <opmath/trig/hw_fp_range_reduction.h>
#include <opmath/trig/hw_fp_sincosx.h>
#include <opmath/trig/hw_fp_sinpix.h>
#include <opmath/trig/hw_fp_sinx.h>
#include <opmath/trig/hw_fp_tanpix.h>
#include <opmath/trig/hw_fp_tanx.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The method named by the sine, cosine, tangent and inverse commands; the hypotenuses and the
// range reduction pass their own.
const char* const kPolynomial = "polynomial approximation";
// What the operators on a faithful divider or reciprocal lack.
const char* const kFaithfulDivider = "it divides on a faithful divider, which has none";
const char* const kFaithfulReciprocal = "it takes a faithful reciprocal, which has none";
// Tangent and cotangent of x: a quotient of the reduced sine and cosine.
constexpr FormatLimits kQuotientOfReduced = onTables(withExponent(kReducedExponents, 8));

// A sine or cosine of x: reduction skipped by the NoRR forms, memory blocks
// by the third parameter of the expert forms.
template <class G>
void trigX(CommandContext& c, int kind, const char* component, const char* unitName, const char* testbenchUnitName,
           bool skipReduction, bool expert) {
    c.identify(kind, component, kPolynomial);
    c.roundsFaithfully();
    // The exponent stops at 20 bits because reduction modulo the period needs tables that grow
    // with 2^wE. The NoRR forms keep the same limits although they skip that reduction.
    const Widths w = readWidths(c, onTables(withExponent(kReducedExponents, 4)));
    // The short circuit matters: useMemoryBlocks is read only for the expert forms, so the plain
    // ones take wE and wF alone. The read has to follow readWidths, since it is the third
    // parameter.
    const bool memory = expert && c.integer("useMemoryBlocks") > 0;
    unaryCore(c, w, "q", unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF), skipReduction, memory));
}

// Inputs a0, a1, ... as `inputs` names them, output "q", all of one format.
template <class G>
void multiInput(CommandContext& c, int kind, const char* component, const char* method,
                const std::vector<const char*>& inputs, const char* unitName, const char* testbenchUnitName,
                FormatLimits limits) {
    c.identify(kind, component, method);
    c.roundsFaithfully();
    const Widths w = readWidths(c, limits);
    // The ports are declared in the order of the list, so that order is part of the core's
    // interface. For {"a", "b", "c"} the core gets three inputs of the format (wE, wF) before its
    // output.
    for (const char* name : inputs) c.input(name, fp(w));
    c.output("q", fp(w));
    c.generatorUnits(unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF)));
}

template <class G>
void unaryTrig(CommandContext& c, int kind, const char* component, const char* unitName, const char* testbenchUnitName,
               FormatLimits limits) {
    // Serves the generators whose constructor takes just the two widths; the sines and cosines of
    // x need two flags more and go through trigX. Whatever sets this command apart, such as a
    // refusal of subnormals, is done by the caller beforehand.
    c.identify(kind, component, kPolynomial);
    c.roundsFaithfully();
    const Widths w = readWidths(c, limits);
    unaryCore(c, w, "q", unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF)));
}

// Most entries only choose a generator, limits and names for one of the helpers above. The names
// are not unique: the expert forms identify themselves as their NoRR component, and FPSinX shares
// the unit name fpSinPiTest with FPSinPiX, as FPCosX shares fpCosPiTest with FPCosPiX; their test
// bench names differ.
const std::vector<CommandEntry> kCommands = {
    {"FPSinX",
     [](CommandContext& c) { trigX<DMFloatSinX>(c, 41, "FPSinX", "fpSinPiTest", "fpSinXTestBench", false, false); }},
    {"FPSinXNoRR",
     [](CommandContext& c) { trigX<DMFloatSinX>(c, 41, "FPSinXNoRR", "fpSinPiTest", "fpSinXTestBench", true, false); }},
    {"FPSinXNoRRExpert",
     [](CommandContext& c) { trigX<DMFloatSinX>(c, 41, "FPSinXNoRR", "fpSinPiTest", "fpSinXTestBench", true, true); }},
    {"FPCosX",
     [](CommandContext& c) { trigX<DMFloatCosX>(c, 42, "FPCosX", "fpCosPiTest", "fpCosXTestBench", false, false); }},
    {"FPCosXNoRR",
     [](CommandContext& c) { trigX<DMFloatCosX>(c, 42, "FPCosXNoRR", "fpCosPiTest", "fpCosXTestBench", true, false); }},
    {"FPCosXNoRRExpert",
     [](CommandContext& c) { trigX<DMFloatCosX>(c, 42, "FPCosXNoRR", "fpCosPiTest", "fpCosXTestBench", true, true); }},
    {"FPSinCosX",
     [](CommandContext& c) {
         c.identify(43, "FPSinCosX", kPolynomial);
         c.roundsFaithfully();
         // The limits match trigX, so a format accepted by the separate sine and cosine is
         // accepted by the combined core too. There is no parameter here to skip the reduction or
         // to choose memory blocks.
         const Widths w = readWidths(c, onTables(withExponent(kReducedExponents, 4)));
         c.input("a", fp(w));
         c.output("s", fp(w));
         c.output("c", fp(w));
         c.generatorUnits("fpSinCosXTest", "fpSinCosXTestBench", make<DMFloatSinCosX>(u(w.wE), u(w.wF)));
     }},
    {"FPTanX",
     [](CommandContext& c) {
         // The operators built on a faithful divider or reciprocal refuse subnormals before
         // anything else, with the reason as text. The sines, cosines, arcsines and arccosines
         // make no such call.
         c.refuseSubnormals(kFaithfulDivider);
         unaryTrig<DMFloatTanX>(c, 44, "FPTanX", "fpTanTest", "fpTanTestBench", kQuotientOfReduced);
     }},
    {"FPCotX",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulDivider);
         unaryTrig<DMFloatCotX>(c, 45, "FPCotX", "fpCotTest", "fpCotTestBench", kQuotientOfReduced);
     }},
    {"FPArcsinPi",
     [](CommandContext& c) {
         // An arcsine has no period to reduce by, so the exponent keeps the full 2 to 28 bits;
         // only the fraction is limited, from 6 bits up to what the tables serve.
         unaryTrig<DMFloatArcSinPi>(c, 47, "FPArcsinPi", "fpArcsinPiTest", "fpArcsinPiTestBench",
                                    onTables(withFraction(6)));
     }},
    {"FPArccosPi",
     [](CommandContext& c) {
         unaryTrig<DMFloatArcCosPi>(c, 49, "FPArccosPi", "fpArccosPiTest", "fpArccosPiTestBench",
                                    onTables(withFraction(7)));
     }},
    {"FPArctanPi",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulReciprocal);
         unaryTrig<DMFloatArcTanPi>(c, 51, "FPArctanPi", "fpArctanPiTest", "fpArctanPiTestBench",
                                    onTables(withFraction(7)));
     }},
    {"FPTanPiX",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulDivider);
         // Tan(pi x) repeats at every integer, so the exponent is not held to the 20 bits of
         // FPTanX and may reach 28. The least fraction, 8 bits, is the same for both.
         unaryTrig<DMFloatTanPiX>(c, 54, "FPTanPiX", "fpTanPiTest", "fpTanPiTestBench", onTables(withFraction(8)));
     }},
    {"FPCotPiX",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulDivider);
         unaryTrig<DMFloatCotPiX>(c, 55, "FPCotPiX", "fpCotPiTest", "fpCotPiTestBench", onTables(withFraction(8)));
     }},
    {"FPArctan2",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulDivider);
         multiInput<DMFloatArcTan2>(c, 50, "FPArctan2", kPolynomial, {"a", "b"}, "fpArctan2Test", "fpArctan2TestBench",
                                    onTables(withFraction(8)));
     }},
    // The hypotenuses and the range reduction settle the adders' rounding
    // choice on faithful for the rest of the line.
    {"FPHypot",
     [](CommandContext& c) {
         // The choice applies to what follows, so it has to be made before multiInput asks for the
         // generator's units.
         c.setFaithfulChoice(true);
         multiInput<DMFloatHypot>(c, 56, "FPHypot", "operator assembly", {"a", "b"}, "fpHypotTest", "fpHypotTestBench",
                                  onTables(withFraction(6)));
     }},
    {"FPHypot3d",
     [](CommandContext& c) {
         c.setFaithfulChoice(true);
         // The three-input form reports the same kind and component as FPHypot; the inputs, the
         // generator and the unit names tell them apart.
         multiInput<DMFloatHypot3d>(c, 56, "FPHypot", "operator assembly", {"a", "b", "c"}, "fpHypot3dTest",
                                    "fpHypot3dTestBench", onTables(withFraction(6)));
     }},
    {"FPArcsinX",
     [](CommandContext& c) {
         unaryTrig<DMFloatArcSinX>(c, 46, "FPArcsinX", "fpArcsinXTest", "fpArcsinXTestBench",
                                   onTables(withFraction(6)));
     }},
    {"FPArccosX",
     [](CommandContext& c) {
         unaryTrig<DMFloatArcCosX>(c, 48, "FPArccosX", "fpArccosXTest", "fpArccosXTestBench",
                                   onTables(withFraction(7)));
     }},
    {"FPArctanX",
     [](CommandContext& c) {
         c.refuseSubnormals(kFaithfulReciprocal);
         unaryTrig<DMFloatArcTanX>(c, 50, "FPArctanX", "fpArctanXTest", "fpArctanXTestBench",
                                   onTables(withFraction(7)));
     }},
    {"FPSinPiX",
     [](CommandContext& c) {
         // The limits start from kFormats itself, so fractions from 1 bit are accepted, where the
         // sine of x needs 4; onTables lowers only the upper end.
         unaryTrig<DMFloatSinPiX>(c, 52, "FPSinPiX", "fpSinPiTest", "fpSinPiTestBench", onTables(kFormats));
     }},
    {"FPCosPiX",
     [](CommandContext& c) {
         unaryTrig<DMFloatCosPiX>(c, 53, "FPCosPiX", "fpCosPiTest", "fpCosPiTestBench", onTables(kFormats));
     }},
    {"FPRangeReduction",
     [](CommandContext& c) {
         c.identify(56, "FPRangeReduction", "mult and shift");
         c.setFaithfulChoice(true);
         c.roundsFaithfully();
         // Turns below the normal range come out subnormal.
         c.requireSubnormals();
         // No onTables here: the method is a multiplication and a shift, so the fraction may use
         // the whole range of 1 to 112 bits. The exponent still stops at 20.
         const Widths w = readWidths(c, withExponent(kReducedExponents));
         c.input("a", fp(w));
         // The result carries 7 fraction bits more than the input: wF 23 gives an output of 30,
         // and the largest input, 112, one of 119. This is why the command declares its ports
         // itself instead of using unaryCore, which gives both the same format.
         c.output("q", fp({w.wE, w.wF + 7}));
         // The generator is given the input's widths, not the output's, so the 7 extra bits must
         // not be added here as well.
         c.generatorUnits("fpRangeReductionTest", "fpRangeReductionTestBench",
                          make<DMFloatRangeReduction>(u(w.wE), u(w.wF)));
     }},
};

}  // namespace

// Hands out a reference to the file's own table, without a copy; it is valid once static
// initialisation has built the table.
const std::vector<CommandEntry>& trigCommands() { return kCommands; }

}  // namespace arithgen
