// Commands of the floating-point roots, reciprocals and dividers, and the
// folded unit of one such operation at a time.
#include <opmath/explog/hw_fp_cbrt.h>
#include <opmath/explog/hw_fp_div_exp_ln.h>
#include <opmath/fparith/hw_fp_div.h>
#include <opmath/fparith/hw_fp_div_sqrt.h>
#include <opmath/fparith/hw_fp_inverse.h>
#include <opmath/fparith/hw_fp_inverse_sqrt.h>
#include <opmath/fparith/hw_fp_sqrt.h>

#include <unitcore/units.h>

#include "commands_support.h"

namespace arithgen {

namespace {

const char* const kPolynomial = "polynomial approximation";

// Each entry pairs a command's name with a lambda that identifies the core, reads its parameters,
// declares the ports and then asks for the units. wE and wF are read first and extras such as
// version, Fr and Sp after them, the parameter order the floating-point commands share.
const std::vector<CommandEntry> kCommands = {
    {"FPSqrt",
     [](CommandContext& c) {
         c.identify(23, "FPSqrt", kPolynomial);
         const Widths w = readWidths(c, onTables(withFraction(6)));
         // The last generator argument asks for correct rounding when the faithful mode is off.
         // This command therefore serves both modes and does not call roundsFaithfully, unlike the
         // reciprocal square root and the cube root below.
         unaryCore(c, w, "q", "fpSqrtTest", "fpSqrtTestBench",
                   make<DMFloatSqrt>(u(w.wE), u(w.wF), !c.testing().faithful));
     }},
    {"FPRecipSqrt",
     [](CommandContext& c) {
         c.identify(22, "FPRecipSqrt", kPolynomial);
         c.roundsFaithfully();
         // Exponents start at 3 here instead of 2, up to 28, and fractions run from 6 bits to the
         // largest the tables serve.
         const Widths w = readWidths(c, onTables(withExponent({3, kFormats.wE.hi}, 6)));
         unaryCore(c, w, "q", "fpInvSqrtTest", "fpInvSqrtTestBench", make<DMFloatInverseSqrt>(u(w.wE), u(w.wF)));
     }},
    {"FPCbrt",
     [](CommandContext& c) {
         c.identify(24, "FPCbrt", kPolynomial);
         c.roundsFaithfully();
         // The exponent is held to 2 to 20 bits, the range of the operators that reduce their
         // argument, not the general 2 to 28.
         const Widths w = readWidths(c, onTables(withExponent(kReducedExponents, 6)));
         unaryCore(c, w, "q", "fpCbrtTest", "fpCbrtTestBench", make<DMFloatCbrt>(u(w.wE), u(w.wF)));
     }},
    {"FPInverse",
     [](CommandContext& c) {
         c.identify(22, "FPInverse", kPolynomial);
         const Widths w = readWidths(c, onTables(withFraction(7)));
         // The refusal depends on the same flag as the generator's last argument below; the two
         // must stay in step, since the correctly rounded reciprocal does have subnormals.
         if (c.testing().faithful)
             c.refuseSubnormals("the faithful reciprocal has none (-correctRounding builds one that has)");
         unaryCore(c, w, "q", "fpInverseTest", "fpInverseTestBench",
                   make<DMFloatInverse>(u(w.wE), u(w.wF), !c.testing().faithful));
     }},
    {"FPDiv",
     [](CommandContext& c) {
         c.identify(17, "FPDiv");
         const Widths w = readWidths(c, onTables(withFraction(8)));
         // Version 2 is announced, not built; the Newton-Raphson step of
         // version 1 exists for double precision only.
         const int version = c.integer("version", {0, 1});
         // Version 1 with wE 8 and wF 23 is refused here, while version 0 takes that format and
         // every other within the limits read above.
         if (version == 1 && (w.wE != 11 || w.wF != 52)) c.refuse("version 1 takes only wE 11 and wF 52");
         c.setMethod(version == 1 && w.wE == 11 && w.wF == 52 ? "polynomial approximation + newton-raphson"
                                                              : kPolynomial);
         // The faithful flag comes from modelOptions here and in the generator's arguments, so the
         // refusal and the divider that is built follow one setting.
         if (c.modelOptions().faithful)
             c.refuseSubnormals("the faithful divider has none (-correctRounding builds one that has)");
         c.input("a", fp(w));
         c.input("b", fp(w));
         c.output("q", fp(w));
         c.generatorUnits("fpDivTest", "fpDivTestBench",
                          make<DMFloatDiv>(u(w.wE), u(w.wF), !c.modelOptions().faithful, version));
     }},
    {"FPDivSqrt",
     [](CommandContext& c) {
         c.identify(18, "FPDivSqrt", kPolynomial);
         c.roundsFaithfully();
         const Widths w = readWidths(c, onTables(withFraction(8)));
         c.input("a", fp(w));
         c.input("b", fp(w));
         c.input("s", Boolean());
         c.output("q", fp(w));
         c.generatorUnits("fpDivSqrtTest", "fpDivSqrtTestBench", make<DMFloatDivSqrt>(u(w.wE), u(w.wF)));
     }},
    // exp(a), ln(a) or a / b by the select, or all three on split outputs.
    {"FPDivExpLn",
     [](CommandContext& c) {
         c.identify(18, "FPDivExpLn", kPolynomial);
         c.roundsFaithfully();
         const Widths w = readWidths(c, onTables(withFraction(8)));
         // The natural logarithm is one of the three operations, so the format must hold its
         // smallest results. With wE 5 the bias is 15: wF 13 passes, as 15 exceeds 14, and wF 14
         // is refused, as 15 does not exceed 15.
         requireLogarithmRange(c, w, 1);
         const int faithfulDivision = c.integer("Fr");
         const int split = c.integer("Sp");
         c.input("a", fp(w));
         c.input("b", fp(w));
         c.input("s", Unsigned(2));
         // Any nonzero Sp gives three outputs, zero gives one. The same value goes to the
         // generator below, so the declared ports and the generated ones depend on one parameter.
         for (const char* name :
              split != 0 ? std::vector<const char*>{"q0", "q1", "q2"} : std::vector<const char*>{"q"})
             c.output(name, fp(w));
         c.generatorUnits("fpDivExpLnTest", "fpDivExpLnTestBench",
                          make<DMFloatDivExpLn>(u(w.wE), u(w.wF), faithfulDivision, split));
     }},
    {"FPFoldedALUNR",
     [](CommandContext& c) {
         c.identify(57, "FPFoldedALUNR", "NewtonRaphson");
         // Its cells carry two exponent bits more than the operands.
         const Widths w = readWidths(c, withExponent({2, kFormats.wE.hi - 2}));
         c.input("x", fp(w));
         c.input("y", fp(w));
         c.input("op", Unsigned(3));
         c.input("n", Unsigned(1));
         c.output("r", fp(w));
         // The constructor receives no widths: the format read above stands only in the port types
         // declared for the unit.
         c.units("fpFoldedALUTest", "fpFoldedALUTestBench",
                 [](CModel* model, const std::string& name) { return new CFPFoldedALUNR(model, name); });
     }},
};

}  // namespace

// The table is a namespace-scope object built during static initialisation, so this must not be
// called from another file's static initialiser, which could run before the table exists.
const std::vector<CommandEntry>& rootCommands() { return kCommands; }

}  // namespace arithgen
