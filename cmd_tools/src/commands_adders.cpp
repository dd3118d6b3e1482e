// Commands of the floating-point adders, multiply-adders and accumulators,
// built on the unit library's own units.
#include <unitcore/units.h>

#include "commands_support.h"

namespace arithgen {

namespace {

// The adder variant of the expert forms: tieBreaksToEven, architecture and
// degradeAccuracy as given, or the variant the rounding choice implies.
struct AdderVariant {
    int tieBreaksToEven;
    int architecture;
    int degradeAccuracy;
};

AdderVariant readVariant(CommandContext& c, bool expert) {
    if (!expert) return {c.faithfulChoice() ? 0 : 1, 0, 0};
    AdderVariant v{};
    v.tieBreaksToEven = c.integer("tieBreaksToEven");
    v.architecture = c.integer("architecture");
    v.degradeAccuracy = c.integer("degradeAccuracy");
    return v;
}

// The expert forms round ties to even in the single-path adder alone, away
// from zero otherwise.
void requireTiesToEven(CommandContext& c, const AdderVariant& v, bool expert) {
    if (expert && (v.tieBreaksToEven != 1 || v.architecture != 0))
        c.refuseCorrectRounding("tieBreaksToEven " + std::to_string(v.tieBreaksToEven) + " and architecture " +
                                    std::to_string(v.architecture) + " round ties away from zero",
                                "tieBreaksToEven 1 and architecture 0");
}

// The weights of the accumulator's bits and of the input's highest one.
constexpr Range kAccumulatorWeights{-1024, 1024};

// FPAdd, FPSub and their expert forms: a CFloatAdd.
void adder(CommandContext& c, bool subtract, bool expert) {
    c.identify(14, subtract ? "FPSub" : "FPAdd");
    const Widths w = readWidths(c);
    const AdderVariant v = readVariant(c, expert);
    c.setMethod(v.architecture != 0 ? "dual path" : "single path");
    requireTiesToEven(c, v, expert);
    c.input("a", fp(w));
    c.input("b", fp(w));
    c.output("q", fp(w));
    const bool faithful = c.faithfulChoice();
    c.units(subtract ? "fpSubTest" : "fpAddTest", subtract ? "fpSubTestBench" : "fpAddTestBench",
            [=](CModel* model, const std::string& name) {
                return new CFloatAdd(model, name, u(w.wE), u(w.wF), 2, faithful, v.tieBreaksToEven, v.architecture,
                                     v.degradeAccuracy != 0, subtract);
            });
}

// FPAddSub and FPAddSubExpert: a CFloatAddSub, whose select adds when 1.
void adderSubtracter(CommandContext& c, bool expert) {
    c.identify(19, "FPAddSub");
    const Widths w = readWidths(c);
    const AdderVariant v = readVariant(c, expert);
    c.setMethod(v.architecture != 0 ? "dual path" : "single path");
    requireTiesToEven(c, v, expert);
    c.input(expert ? "a" : "x", fp(w));
    c.input(expert ? "b" : "y", fp(w));
    c.input(expert ? "s" : "opSel", Unsigned(1));
    c.output(expert ? "q" : "r", fp(w));
    const bool faithful = c.faithfulChoice();
    c.units("fpAddSubTest", "fpAddSubTestBench", [=](CModel* model, const std::string& name) {
        return new CFloatAddSub(model, name, w.wE, w.wF, 1, faithful, v.tieBreaksToEven, v.architecture,
                                v.degradeAccuracy);
    });
}

// FPMultAcc and FPAccHard: a CFloatMultAcc, with or without its multiplier.
void multiplyAccumulator(CommandContext& c, bool accumulatorOnly) {
    c.identify(21, accumulatorOnly ? "FPAccHard" : "FPMultAcc", "hard DSP");
    const Widths w = readWidths(c);
    c.input("acc", Unsigned(1));
    c.input("a", fp(w));
    if (!accumulatorOnly) c.input("b", fp(w));
    c.output("q", fp(w));
    c.units(accumulatorOnly ? "fpAccTest" : "fpMultAccTest", accumulatorOnly ? "fpAccTestBench" : "fpMultAccTestBench",
            [=](CModel* model, const std::string& name) {
                return new CFloatMultAcc(model, name, w.wE, w.wF, accumulatorOnly);
            });
}

// FPMultAdd and FPMultSub: a CFloatMultAdd; both name their units alike.
void multiplyAdder(CommandContext& c, bool subtract) {
    c.identify(21, subtract ? "FPMultSub" : "FPMultAdd", subtract ? "multsub" : "multadd");
    const Widths w = readWidths(c);
    for (const char* name : {"a", "b", "c"}) c.input(name, fp(w));
    c.output("q", fp(w));
    const bool faithful = c.testing().faithful;
    c.units("fpMultAddTest", "fpMultAddTestBench", [=](CModel* model, const std::string& name) {
        return new CFloatMultAdd(model, name, w.wE, w.wF, 1, faithful, subtract);
    });
}

const std::vector<CommandEntry> kCommands = {
    {"FPAdd", [](CommandContext& c) { adder(c, false, false); }},
    {"FPSub", [](CommandContext& c) { adder(c, true, false); }},
    {"FPAddExpert", [](CommandContext& c) { adder(c, false, true); }},
    {"FPSubExpert", [](CommandContext& c) { adder(c, true, true); }},
    {"FPAddSub", [](CommandContext& c) { adderSubtracter(c, false); }},
    {"FPAddSubExpert", [](CommandContext& c) { adderSubtracter(c, true); }},
    {"FPMultAcc", [](CommandContext& c) { multiplyAccumulator(c, false); }},
    {"FPAccHard", [](CommandContext& c) { multiplyAccumulator(c, true); }},
    {"FPMultAdd", [](CommandContext& c) { multiplyAdder(c, false); }},
    {"FPMultSub", [](CommandContext& c) { multiplyAdder(c, true); }},
    // An accumulator in fixed point with its overflow and underflow flags.
    {"FPAcc",
     [](CommandContext& c) {
         c.identify(13, "FPAcc");
         const Widths w = readWidths(c);
         const int lsbA = c.integer("lsbA", kAccumulatorWeights);
         const int msbA = c.integer("msbA", kAccumulatorWeights);
         const int maxMSBX = c.integer("maxMSBX", kAccumulatorWeights);
         if (lsbA > msbA || lsbA > maxMSBX) c.refuse("lsbA must not be above msbA or maxMSBX");
         c.input("x", fp(w));
         c.input("n", FixedPoint::get(1, 0, false));
         c.output("r", fp(w));
         for (const char* flag : {"xo", "xu", "ao"}) c.output(flag, FixedPoint::get(1, 0, false));
         c.units("fpAccTest", "fpAccTestBench", [=](CModel* model, const std::string& name) {
             return new CFloatAcc(model, name, u(w.wE), u(w.wF), lsbA, msbA, maxMSBX);
         });
     }},
};

}  // namespace

const std::vector<CommandEntry>& adderCommands() { return kCommands; }

}  // namespace arithgen
