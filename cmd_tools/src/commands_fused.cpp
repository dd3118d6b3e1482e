// Commands of the fused add-subtract and the multi-function units: several
// results of one set of inputs.
#include <opmath/fixed/hw_fxp_fused_multifunction.h>
#include <opmath/fparith/hw_fp_fused_addsub.h>
#include <opmath/fparith/hw_fp_fused_multifunction.h>

#include "commands_support.h"

namespace arithgen {

namespace {

const std::vector<CommandEntry> kCommands = {
    {"FPFusedAddSub",
     [](CommandContext& c) {
         // The number and name are set first, then the widths are read, since the port formats
         // depend on them; the generator comes last. The other entries keep this order.
         c.identify(20, "FPFusedAddSub", "single path");
         const Widths w = readWidths(c);
         c.input("a", fp(w));
         c.input("b", fp(w));
         c.output("s", fp(w));
         c.output("d", fp(w));
         // The faithful setting is read while this line runs, so it has to be settled before the
         // command is called.
         c.generatorUnits("fpFusedAddSubTest", "fpFusedAddSubTestBench",
                          make<DMFloatFusedAddSub>(u(w.wE), u(w.wF), c.testing().faithful));
     }},
    {"FPFusedMultiFunction",
     [](CommandContext& c) {
         c.identify(59, "FPFusedMultiFunction");
         const Widths w = readWidths(c);
         c.input("x", fp(w));
         c.input("y", fp(w));
         c.input("z", fp(w));
         // Two bits give s the values 0 to 3, and four bits give sOp 0 to 15.
         c.input("s", Unsigned(2));
         c.input("sOp", Unsigned(4));
         c.output("r", fp(w));
         c.output("c", Unsigned(1));
         c.generatorUnits("fpMultiFunctionFusedTest", "fpMultiFunctionFusedTestBench",
                          make<DMFloatFusedMultiFunction>(u(w.wE), u(w.wF)));
     }},
    {"FXPFusedMultiFunction",
     [](CommandContext& c) {
         // Same kind as the floating-point unit above; only the component name differs.
         c.identify(59, "FXPFusedMultiFunction");
         // Integer and logic operations: exact.
         c.buildsEveryRounding();
         const int w = c.integer("w", kFixedWidths);
         // Declares x, y and z in the order of the floating-point entry, but as signed integers of
         // one common width.
         for (const char* name : {"x", "y", "z"}) c.input(name, Signed(w));
         c.input("s", Unsigned(2));
         // One bit wider than the floating-point unit's sOp: codes run from 0 to 31.
         c.input("sOp", Unsigned(5));
         c.output("r", Signed(w));
         c.output("c", Unsigned(1));
         c.generatorUnits("fxpMultiFunctionFusedTest", "fxpMultiFunctionFusedTestBench",
                          make<DMFxPFusedMultiFunction>(w));
     }},
};

}  // namespace

const std::vector<CommandEntry>& fusedCommands() { return kCommands; }

}  // namespace arithgen
