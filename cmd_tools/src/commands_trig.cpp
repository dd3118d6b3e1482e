// Commands of the trigonometric functions and their inverses.
#include <opmath/trig/hw_fp_arccosx.h>
#include <opmath/trig/hw_fp_arcsinx.h>
#include <opmath/trig/hw_fp_arctanx.h>
#include <opmath/trig/hw_fp_cospix.h>
#include <opmath/trig/hw_fp_cosx.h>
#include <opmath/trig/hw_fp_range_reduction.h>
#include <opmath/trig/hw_fp_sinpix.h>
#include <opmath/trig/hw_fp_sinx.h>

#include "commands_support.h"

namespace arithgen {

namespace {

const char* const kPolynomial = "polynomial approximation";

// A sine or cosine of x: reduction skipped by the NoRR forms, memory blocks
// by the third parameter of the expert forms.
template <class G>
void trigX(CommandContext& c, int kind, const char* component, const char* unitName, const char* testbenchUnitName,
           bool skipReduction, bool expert) {
    c.identify(kind, component, kPolynomial);
    const Widths w = readWidths(c);
    const bool memory = expert && c.integer() > 0;
    unaryCore(c, w, "q", unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF), skipReduction, memory));
}

template <class G>
void unaryTrig(CommandContext& c, int kind, const char* component, const char* unitName,
               const char* testbenchUnitName) {
    c.identify(kind, component, kPolynomial);
    const Widths w = readWidths(c);
    unaryCore(c, w, "q", unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF)));
}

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
    {"FPArcsinX",
     [](CommandContext& c) { unaryTrig<DMFloatArcSinX>(c, 46, "FPArcsinX", "fpArcsinXTest", "fpArcsinXTestBench"); }},
    {"FPArccosX",
     [](CommandContext& c) { unaryTrig<DMFloatArcCosX>(c, 48, "FPArccosX", "fpArccosXTest", "fpArccosXTestBench"); }},
    {"FPArctanX",
     [](CommandContext& c) { unaryTrig<DMFloatArcTanX>(c, 50, "FPArctanX", "fpArctanXTest", "fpArctanXTestBench"); }},
    {"FPSinPiX",
     [](CommandContext& c) { unaryTrig<DMFloatSinPiX>(c, 52, "FPSinPiX", "fpSinPiTest", "fpSinPiTestBench"); }},
    {"FPCosPiX",
     [](CommandContext& c) { unaryTrig<DMFloatCosPiX>(c, 53, "FPCosPiX", "fpCosPiTest", "fpCosPiTestBench"); }},
    {"FPRangeReduction",
     [](CommandContext& c) {
         c.identify(56, "FPRangeReduction", "mult and shift");
         const Widths w = readWidths(c);
         c.input("a", fp(w));
         c.output("q", fp({w.wE, w.wF + 7}));
         c.generatorUnits("fpRangeReductionTest", "fpRangeReductionTestBench",
                          make<DMFloatRangeReduction>(u(w.wE), u(w.wF)));
     }},
};

}  // namespace

const std::vector<CommandEntry>& trigCommands() { return kCommands; }

}  // namespace arithgen
