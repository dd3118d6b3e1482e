// Commands of rounding to integral values and of the fractional part.
#include <type_traits>

#include <opmath/fparith/hw_fp_frac.h>
#include <opmath/fparith/hw_fp_rounding.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// These commands leave the method as it is. Their results are exact, the
// same in every rounding mode, but for FPRint's, which rounds to nearest
// whatever the mode.
template <class G>
void rounding(CommandContext& c, int kind, const char* component, const char* output, const char* unitName,
              const char* testbenchUnitName, FormatLimits limits = kFormats) {
    c.identify(kind, component);
    if (!std::is_same_v<G, DMFloatRint>) c.buildsEveryRounding();
    const Widths w = readWidths(c, limits);
    unaryCore(c, w, output, unitName, testbenchUnitName, make<G>(w.wE, w.wF));
}

const std::vector<CommandEntry> kCommands = {
    {"FPFloor",
     [](CommandContext& c) { rounding<DMFloatFloor>(c, 26, "FPFloor", "q", "fpFloorTest", "fpFloorTestBench"); }},
    {"FPCeil", [](CommandContext& c) { rounding<DMFloatCeil>(c, 27, "FPCeil", "q", "fpCeilTest", "fpCeilTestBench"); }},
    {"FPRound",
     [](CommandContext& c) { rounding<DMFloatRound>(c, 28, "FPRound", "q", "fpRoundTest", "fpRoundTestBench"); }},
    {"FPRint", [](CommandContext& c) { rounding<DMFloatRint>(c, 29, "FPRint", "b", "fpRintTest", "fpRintTestBench"); }},
    {"FPFrac",
     [](CommandContext& c) {
         rounding<DMFloatFrac>(c, 30, "FPFrac", "b", "fpFracTest", "fpFracTestBench", withFraction(2));
     }},
};

}  // namespace

const std::vector<CommandEntry>& roundingCommands() { return kCommands; }

}  // namespace arithgen
