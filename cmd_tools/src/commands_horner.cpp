// Commands of the fused Horner polynomial evaluators, whose coefficients
// follow the parameters on the command line.
#include <simulation/amath.h>

#include <opmath/framework/hw_fp_fused_horner.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The largest coefficient tables a core may have, 16 MB of memory.
constexpr int kHornerTableLog2 = 27;
constexpr long kHornerTableBits = 1L << kHornerTableLog2;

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
    t.restricted = c.integer("r") > 0;
    if (expert) {
        t.guardBits = c.integer("g", {0, 64});
        t.maxCS = c.integer("maxCS", {0, 256});
        t.positiveOutput = c.integer("pOut") > 0;
        t.positiveInput = c.integer("pIn") > 0;
        t.maxInExp = c.integer("maxInExp", {-1024, 1024});
    }
    c.input("a", fp(w));
    c.output("q", fp(w));
    const int degree = c.integer("d", {1, 16});
    // One polynomial leaves the select nothing to choose.
    const int polynomials = multi ? c.integer("m", {2, 64}) : 1;
    if (multi) c.input("s", Unsigned(static_cast<int>(simulation::bitsForAddr(polynomials))));
    std::vector<std::vector<mpfr_srcptr>> table(static_cast<size_t>(polynomials));
    for (auto& polynomial : table)
        for (int i = 0; i <= degree; ++i) {
            auto coefficient = std::make_unique<simulation::MPFR>(100);
            const std::string name = "a_{" + std::to_string(i) + "}";
            const char* text = c.text(name.c_str());
            if (mpfr_set_str(*coefficient, text, 10, MPFR_RNDN) != 0 || !mpfr_number_p(*coefficient))
                c.refuse(name + " must be a finite number, not '" + std::string(text) + "'");
            // A table is built for each index: a_{0} and a_{d} are not 0 in
            // any polynomial, the others in one at least.
            if ((i == 0 || i == degree) && mpfr_zero_p(*coefficient)) c.refuse(name + " must not be 0");
            polynomial.push_back(c.keep(std::move(coefficient)));
        }
    for (int i = 1; i < degree; ++i) {
        bool present = false;
        for (const auto& polynomial : table) present = present || !mpfr_zero_p(polynomial[static_cast<size_t>(i)]);
        if (!present) c.refuse("a_{" + std::to_string(i) + "} is 0 in every polynomial");
    }
    // The restricted variant: a positive a_{0} in every polynomial.
    if (t.restricted) {
        for (const auto& polynomial : table)
            if (mpfr_sgn(polynomial[0]) <= 0) c.refuse("the restricted range (r 1) needs a positive a_{0}");
        if (t.maxCS < 1) c.refuse("the restricted range (r 1) needs a positive maxCS");
    }
    // The tables grow with the square of the coefficients' spread and with
    // the polynomials: a core beyond any device's memory, and beyond what
    // the run itself could hold, is refused before it is built.
    const DMFloatFusedHorner sized(table, u(w.wE), u(w.wF), t.restricted, t.maxCS, t.guardBits, t.positiveOutput,
                                   t.positiveInput, t.maxInExp);
    if (!sized.tablesWithin(kHornerTableBits))
        c.refuse("the coefficient tables would hold more than 2^" + std::to_string(kHornerTableLog2) +
                 " bits: coefficients closer in size, a smaller degree or fewer polynomials");
    c.generatorUnits("fpFusedHornerTest", "fpFusedHornerTestBench",
                     make<DMFloatFusedHorner>(table, u(w.wE), u(w.wF), t.restricted, t.maxCS, t.guardBits,
                                              t.positiveOutput, t.positiveInput, t.maxInExp));
    // The core rounds a value within its stated error of p(x) once: its
    // test bench accepts that range, not Horner's rule rounded at every
    // step.
    acceptStatedRange<DMFloatFusedHorner>(c);
}

const std::vector<CommandEntry> kCommands = {
    {"FPFusedHorner", [](CommandContext& c) { horner(c, false, false); }},
    {"FPFusedHornerExpert", [](CommandContext& c) { horner(c, true, false); }},
    {"FPFusedHornerMulti", [](CommandContext& c) { horner(c, false, true); }},
};

}  // namespace

const std::vector<CommandEntry>& hornerCommands() { return kCommands; }

}  // namespace arithgen
