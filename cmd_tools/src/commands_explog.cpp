// Commands of the floating-point exponentials, logarithms and powers, and
// the scaling by a power of two.
#include <opmath/explog/hw_fp_exp.h>
#include <opmath/explog/hw_fp_exp10.h>
#include <opmath/explog/hw_fp_exp2.h>
#include <opmath/explog/hw_fp_expm1.h>
#include <opmath/explog/hw_fp_ldexp.h>
#include <opmath/explog/hw_fp_log10.h>
#include <opmath/explog/hw_fp_log2.h>
#include <opmath/explog/hw_fp_loge.h>
#include <opmath/explog/hw_fp_loge1px.h>
#include <opmath/explog/hw_fp_pow.h>
#include <opmath/explog/hw_fp_powr.h>

#include <type_traits>

#include "commands_support.h"

namespace arithgen {

namespace {

// Shared by every entry of the table below: unary() and power() pass it to identify() themselves,
// FPLdExp names it directly.
const char* const kPolynomial = "polynomial approximation";

// "a" to "q" by a generator G of (wE, wF, extra...).
template <class G, class... Extra>
void unary(CommandContext& c, int kind, const char* component, const char* unitName, const char* testbenchUnitName,
           FormatLimits limits, Extra... extra) {
    c.identify(kind, component, kPolynomial);
    c.roundsFaithfully();
    const Widths w = readWidths(c, limits);
    // The comparison is settled at compile time, so a generator that is none of these three gets
    // no range check at all. The check needs the widths just read and runs before unaryCore()
    // declares anything. The base 10 logarithm passes 2 where the other two pass 1.
    if constexpr (std::is_same_v<G, DMFloatLoge> || std::is_same_v<G, DMFloatLog2>) requireLogarithmRange(c, w, 1);
    if constexpr (std::is_same_v<G, DMFloatLog10>) requireLogarithmRange(c, w, 2);
    // The extra arguments follow wE and wF in the generator's constructor call; with an empty pack
    // it takes the two widths alone.
    unaryCore(c, w, "q", unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF), extra...));
}

// "x" and "y" to "r" by a power generator G.
template <class G>
void power(CommandContext& c, int kind, const char* component, const char* unitName, const char* testbenchUnitName) {
    c.identify(kind, component, kPolynomial);
    c.roundsFaithfully();
    // Unlike unary(), the limits are fixed here, so both power commands accept the same formats.
    // The ports below are built from these widths, which therefore have to be read first.
    const Widths w = readWidths(c, onTables(withFraction(7)));
    c.input("x", fp(w));
    c.input("y", fp(w));
    c.output("r", fp(w));
    c.generatorUnits(unitName, testbenchUnitName, make<G>(u(w.wE), u(w.wF)));
}

const std::vector<CommandEntry> kCommands = {
    {"FPLn",
     [](CommandContext& c) {
         // The trailing true is the pack of unary(): the constructor call becomes (wE, wF, true).
         unary<DMFloatLoge>(c, 61, "FPLn", "fpLogETest", "fpLogETestBench", onTables(withFraction(7)), true);
     }},
    {"FPLog10",
     [](CommandContext& c) {
         unary<DMFloatLog10>(c, 62, "FPLog10", "fpLog10Test", "fpLog10TestBench", onTables(withFraction(7)));
     }},
    {"FPLog2",
     [](CommandContext& c) {
         unary<DMFloatLog2>(c, 63, "FPLog2", "fpLog2Test", "fpLog2TestBench", onTables(withFraction(7)));
     }},
    {"FPLn1px",
     [](CommandContext& c) {
         // Shares kind 61 with FPLn, so the component name tells the two apart. Its generator is a
         // type of its own, which the range checks in unary() do not match.
         unary<DMFloatLoge1px>(c, 61, "FPLn1px", "fpLogE1pxTest", "fpLogE1pxTestBench", onTables(withFraction(6)));
     }},
    {"FPExp2",
     [](CommandContext& c) {
         unary<DMFloatExp2>(c, 66, "FPExp2", "fpExp2Test", "fpExp2TestBench", onTables(withFraction(6)));
     }},
    {"FPExp10",
     [](CommandContext& c) {
         unary<DMFloatExp10>(c, 67, "FPExp10", "fpExp10Test", "fpExp10TestBench", onTables(withFraction(4)));
     }},
    {"FPExp",
     [](CommandContext& c) {
         unary<DMFloatExpE>(c, 68, "FPExp", "fpExpETest", "fpExpETestBench", onTables(withFraction(4)), true);
     }},
    {"FPExpM1",
     [](CommandContext& c) {
         unary<DMFloatExpEM1>(c, 65, "FPExpM1", "fpExpEM1Test", "fpExpEM1TestBench", onTables(withFraction(4)));
     }},
    {"FPPowr", [](CommandContext& c) { power<DMFloatPowr>(c, 69, "FPPowr", "fpPowrTest", "fpPowrTestBench"); }},
    // x 2^y of a signed integer y of wI bits.
    {"FPLdExp",
     [](CommandContext& c) {
         // Kind 69 is also FPPowr's. This entry goes through neither helper, and so does not call
         // roundsFaithfully().
         c.identify(69, "FPLdExp", kPolynomial);
         const Widths w = readWidths(c);
         // Read after the widths, which puts wI behind them on the command line. With wI 8, y runs
         // from -128 to 127.
         const int wI = c.integer("wI", {1, 64});
         c.input("x", fp(w));
         c.input("y", Signed(wI));
         c.output("r", fp(w));
         c.generatorUnits("fpLdexpTest", "fpLdexpTestBench", make<DMFloatLdExp>(w.wE, w.wF, 1, wI));
     }},
    {"FPPow", [](CommandContext& c) { power<DMFloatPow>(c, 70, "FPPow", "fpPowTest", "fpPowTestBench"); }},
};

}  // namespace

// The table is a namespace-scope object built during static initialization, so initializers in
// other source files must not rely on it being filled yet.
const std::vector<CommandEntry>& explogCommands() { return kCommands; }

}  // namespace arithgen
