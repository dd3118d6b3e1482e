// Commands of the fused Horner polynomial evaluators, whose coefficients
// follow the parameters on the command line.
#include <simulation/amath.h>

#include <opmath/framework/hw_fp_fused_horner.h>
#include <unitcore/messages.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The words without tuning values promise the restricted range x <= 1:
// inputs of exponent 0 and below.
struct Tuning {
    bool restricted;
    int maxCS = 32;
    int guardBits = 0;
    bool positiveOutput = false;
    bool positiveInput = false;
    int maxInExp = 0;
};

// wE, wF and r (and, for the expert form, the tuning values), then the degree
// (and for several polynomials their number) and the coefficients; builds
// both units.
void horner(CommandContext& c, bool expert, bool multi) {
    c.identify(58, "FPFusedHorner", "fused datapath");
    const Widths w = readWidths(c);
    Tuning t;
    t.restricted = c.integer() > 0;
    if (expert) {
        t.guardBits = c.integer();
        t.maxCS = c.integer();
        t.positiveOutput = c.integer() > 0;
        t.positiveInput = c.integer() > 0;
        t.maxInExp = c.integer();
    }
    c.input("a", fp(w));
    c.output("q", fp(w));
    const int degree = c.integer();
    const int polynomials = multi ? c.integer() : 1;
    if (degree < 1)
        umbrel_assert_handler("d>=1", __FILE__, __LINE__, __func__,
                              "Error in FPFusedHorner builder. Poynomial degree must be >= 1");
    // One polynomial leaves the select nothing to choose.
    if (multi && polynomials < 2)
        umbrel_assert_handler("m>=2", __FILE__, __LINE__, __func__,
                              "Error in FPFusedHornerMulti builder. The number of polynomials must be >= 2");
    if (multi) c.input("s", Unsigned(static_cast<int>(simulation::bitsForAddr(polynomials))));
    std::vector<std::vector<mpfr_srcptr>> table(static_cast<size_t>(polynomials));
    for (auto& polynomial : table)
        for (int i = 0; i <= degree; ++i) {
            auto coefficient = std::make_unique<simulation::MPFR>(100);
            if (mpfr_set_str(*coefficient, c.text(), 10, MPFR_RNDN) != 0) mpfr_set_zero(*coefficient, 1);
            polynomial.push_back(c.keep(std::move(coefficient)));
        }
    c.generatorUnits("fpFusedHornerTest", "fpFusedHornerTestBench",
                     make<DMFloatFusedHorner>(table, u(w.wE), u(w.wF), t.restricted, t.maxCS, t.guardBits,
                                              t.positiveOutput, t.positiveInput, t.maxInExp));
}

const std::vector<CommandEntry> kCommands = {
    {"FPFusedHorner", [](CommandContext& c) { horner(c, false, false); }},
    {"FPFusedHornerExpert", [](CommandContext& c) { horner(c, true, false); }},
    {"FPFusedHornerMulti", [](CommandContext& c) { horner(c, false, true); }},
};

}  // namespace

const std::vector<CommandEntry>& hornerCommands() { return kCommands; }

}  // namespace arithgen
