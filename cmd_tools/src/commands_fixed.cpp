// Commands of the fixed-point functions: the sine of a fraction, sine and
// cosine of pi x, square root, reciprocal square root and reciprocal, and
// the CORDIC cores.
#include <algorithm>
#include <type_traits>

#include <opmath/fixed/hw_fxp_atan2.h>
#include <opmath/fixed/hw_fxp_inv_sqrt.h>
#include <opmath/fixed/hw_fxp_reciprocal.h>
#include <opmath/fixed/hw_fxp_sin.h>
#include <opmath/fixed/hw_fxp_sincospi.h>
#include <opmath/fixed/hw_fxp_sqrt.h>

#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "commands_support.h"

namespace arithgen {

namespace {

const char* const kSinCosPiMethod = "trigonometric identity + tables + taylor";

// wIn fIn sIn fOut wA: sin(pi x) on "qs", cos(pi x) on "qc" as `function`
// selects (0 both, 1 the sine, 2 the cosine). A table width beyond the fIn -
// 2 bits that address it is the whole of them: the core is tables only.
void sinCosPi(CommandContext& c, const char* component, int function, const char* unitName,
              const char* testbenchUnitName) {
    c.identify(2, component, kSinCosPiMethod);
    c.roundsFaithfully();
    // A table address needs a bit of the fraction's fIn - 2; tables of up to
    // 2^16 entries.
    const int wIn = c.integer("wIn", {3, kFixedWidths.hi}), fIn = c.integer("fIn", {3, wIn});
    const bool sIn = c.integer("sIn") > 0;
    const int fOut = c.integer("fOut", {1, kFixedWidths.hi - 2});
    const int wA = std::min(c.integer("wA", {1, 16}), fIn - 2);
    // The correction's series end at the fifth degree: a table of fewer
    // bits than the precision needs for that is refused.
    const int precision = std::max(fIn, fOut + 1);
    if (wA != fIn - 2 && 6 * wA + 8 <= precision)
        c.refuse("wA " + std::to_string(wA) + " is too small for the precision of " + std::to_string(precision) +
                 " bits: at least " + std::to_string((precision - 8) / 6 + 1));
    const FixedPoint* in = FixedPoint::get(wIn, fIn, sIn);
    const FixedPoint* out = FixedPoint::get(fOut + 2, fOut, true);
    c.input("a", in);
    if (function != 2) c.output("qs", out);
    if (function != 1) c.output("qc", out);
    c.generatorUnits(unitName, testbenchUnitName,
                     [=] { return std::make_unique<DMFxPSinCosPiX>(*in, *out, wA, function); });
}

// The square root, reciprocal square root and reciprocal (generator G):
// the method is the one the generator chose for the input's width. The
// reciprocal's formats carry the sign flag, its units' ports never do.
template <class G>
void methodFunction(CommandContext& c, int kind, const char* component, bool withSign, bool expert,
                    const char* unitName, const char* testbenchUnitName) {
    c.identify(kind, component);
    // The datapaths reach 32 input bits; methods 0 to 2 (above 24 bits).
    const int w = c.integer("w", {1, 32}), fIn = c.integer("fIn", {0, w});
    const bool sIn = withSign && c.integer("sIn") > 0;
    const int fOut = c.integer("fOut", {0, w});
    const bool inputInOneTwo = expert && c.integer("inputInOneTwo") > 0;
    const int method = expert ? c.integer("method", {0, 2}) : 0;
    if (sIn && inputInOneTwo && w > 24) c.refuse("a signed input in [1, 2) (inputInOneTwo 1) takes at most 24 bits");
    const FixedPoint* in = FixedPoint::get(w, fIn, sIn);
    const FixedPoint* out = FixedPoint::get(w, fOut, sIn);
    c.input("a", in);
    c.output("q", out);
    c.generatorUnits(
        unitName, testbenchUnitName, [=] { return std::make_unique<G>(*in, *out, inputInOneTwo, method); },
        [=](CFuncUnit& unit) {
            unit.getInPort(0).setFixedPoint(false, w, fIn);
            unit.getOutPort(0).setFixedPoint(false, w, fOut);
        });
    c.setMethod(generatorUnderTest<G>(c).getMethod());
    // Only the root's and the reciprocal's single table holds the result
    // rounded once; the reciprocal square root's is rounded twice.
    if (std::is_same_v<G, DMFxPInvSQRT> || generatorUnderTest<G>(c).getMethod() != "tables") c.roundsFaithfully();
}

// w fIn sIn fOut, then for the expert form the LUT flag and input count,
// for the translation and rotation the gain-compensation flag.
struct CordicParameters {
    int w, fIn, sIn, fOut;
};

CordicParameters readCordic(CommandContext& c) {
    CordicParameters p{};
    p.w = c.integer("w", {3, kFixedWidths.hi});
    p.fIn = c.integer("fIn", {0, p.w});
    p.sIn = c.integer("sIn") > 0 ? 1 : 0;
    // The parameter exploration finds no precision for more output bits
    // (one fewer with a signed input at some widths), nor for fewer.
    p.fOut = c.integer("fOut", {p.sIn ? 4 : 5, std::min(40, p.w + 8 - p.sIn)});
    return p;
}

// The CORDIC reference with every input judged: the sine, cosine and
// rotation cores serve their whole input formats (results beyond an output
// saturate, as the expected values do), so the domain flag of the
// generator's model (an angle beyond +-pi or pi/2, a vector outside
// [-1, 1]^2) marks no undefined output here.
class EveryInputCordic : public DMFxPAtan2 {
public:
    using DMFxPAtan2::DMFxPAtan2;
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override {
        const size_t first = out.size();
        DMFxPAtan2::Function(out, std::move(in), std::move(precisions), std::move(roundings));
        for (size_t k = first; k < out.size(); ++k) out[k].dontCare = 0;
    }
};

void requireFraction(const char* word, const char* rule, int given, int read) {
    if (given != read)
        refuse(word, std::string(rule) + " (" + std::to_string(read) + "), not " + std::to_string(given));
}

// The CORDIC core of `config`; the generator names no method.
void cordic(CommandContext& c, const constructConfigStruct& config, const char* unitName,
            const char* testbenchUnitName) {
    c.roundsFaithfully();
    const FixedPoint* in = fixedFormat(c.inputs().front().getType());
    const FixedPoint* out = fixedFormat(c.outputs().front().getType());
    c.generatorUnits(unitName, testbenchUnitName,
                     [=] { return std::make_unique<EveryInputCordic>(*in, *out, config); });
    c.setMethod(generatorUnderTest<DMFxPAtan2>(c).getMethod());
}

constructConfigStruct config(int function, bool gainCompensated, bool useTables, int lutInputs) {
    constructConfigStruct k;
    k.function = function;
    k.gainCompensation = gainCompensated;
    k.useTables = useTables;
    k.lutInputs = lutInputs;
    return k;
}

// FXPAtan2 and FXPAtan2Expert: the angle of (x, y).
void atan2Core(CommandContext& c, const char* component, bool expert) {
    c.identify(6, component);
    const CordicParameters p = readCordic(c);
    const bool useTables = expert ? c.integer("useTables") > 0 : true;
    const int lutInputs = expert ? c.integer("lutInputs", {0, std::min(14, p.fOut + 2)}) : 0;
    c.input("x", FixedPoint::get(p.w, p.fIn, p.sIn));
    c.input("y", FixedPoint::get(p.w, p.fIn, p.sIn));
    c.output("q", FixedPoint::get(p.fOut + 2 + p.sIn, p.fOut, true));
    cordic(c, config(0, false, useTables, lutInputs), "atan2Test", "atan2TestBench");
}

const std::vector<CommandEntry> kCommands = {
    {"FXPSin",
     [](CommandContext& c) {
         c.identify(1, "FXPSin", "polynomial approximation");
         c.roundsFaithfully();
         // The coefficient cache holds the tables of 4 to 32 bits.
         const int precIn = c.integer("precIn", {4, 32}), precOut = c.integer("precOut", {4, 32});
         const FixedPoint* in = Fraction(precIn);
         const FixedPoint* out = Fraction(precOut);
         c.input("a", in);
         c.output("q", out);
         // The generator keeps the formats: the units' ports stay untyped.
         c.generatorUnits(
             "sintest", "sintestTestBench", [=] { return std::make_unique<DMFxPSin>(*in, *out); }, [](CFuncUnit&) {});
     }},
    {"FXPSinCosPi", [](CommandContext& c) { sinCosPi(c, "FXPSinCosPi", 0, "sincospitest", "sincospitestTestBench"); }},
    {"FXPSinPi", [](CommandContext& c) { sinCosPi(c, "FXPSinPi", 1, "sinpitest", "sinpitestTestBench"); }},
    {"FXPCosPi", [](CommandContext& c) { sinCosPi(c, "FXPCosPi", 2, "cospitest", "cospitestTestBench"); }},
    {"FXPSqrt",
     [](CommandContext& c) { methodFunction<DMFxPSQRT>(c, 4, "FXPSqrt", false, false, "sqrttest", "sqrtTestBench"); }},
    {"FXPSqrtExpert",
     [](CommandContext& c) { methodFunction<DMFxPSQRT>(c, 4, "FXPSqrt", false, true, "sqrttest", "sqrtTestBench"); }},
    {"FXPInvSqrt",
     [](CommandContext& c) {
         methodFunction<DMFxPInvSQRT>(c, 3, "FXPInvSqrt", false, false, "invsqrttest", "invsqrtTestBench");
     }},
    {"FXPInvSqrtExpert",
     [](CommandContext& c) {
         methodFunction<DMFxPInvSQRT>(c, 3, "FXPInvSqrt", false, true, "invsqrttest", "invsqrtTestBench");
     }},
    {"FXPReciprocal",
     [](CommandContext& c) {
         methodFunction<DMFxPReciprocal>(c, 5, "FXPReciprocal", true, false, "reciprocalTest", "reciprocalTestBench");
     }},
    {"FXPReciprocalExpert",
     [](CommandContext& c) {
         methodFunction<DMFxPReciprocal>(c, 5, "FXPReciprocal", true, true, "reciprocalTest", "reciprocalTestBench");
     }},
    {"FXPAtan2", [](CommandContext& c) { atan2Core(c, "FXPAtan2", false); }},
    {"FXPAtan2Expert", [](CommandContext& c) { atan2Core(c, "FXPAtan2Expert", true); }},
    // The angle and the length of (x, y); the length carries the CORDIC gain
    // unless compensated, in one more integer bit.
    {"FXPVecTranslate",
     [](CommandContext& c) {
         c.identify(6, "FXPVecTranslate");
         const CordicParameters p = readCordic(c);
         const int g = c.integer("g") > 0 ? 1 : 0;
         c.input("x", FixedPoint::get(p.w, p.fIn, p.sIn));
         c.input("y", FixedPoint::get(p.w, p.fIn, p.sIn));
         c.output("q", FixedPoint::get(p.fOut + 2 + p.sIn, p.fOut, true));
         c.output("r", FixedPoint::get(p.fOut + 3 - g, p.fOut + 1 + p.fIn - p.w + p.sIn, false));
         cordic(c, config(1, g, true, 0), "vecTranslateTest", "vecTranslateTestBench");
     }},
    // The cores read their inputs at a fraction of their own: another one
    // would compute the function of other values.
    {"FXPSinCosCordic",
     [](CommandContext& c) {
         c.identify(6, "FXPSinCosCordic");
         const CordicParameters p = readCordic(c);
         requireFraction("FXPSinCosCordic", "the angle's fraction fIn must be w - 2 sIn - 1", p.fIn,
                         p.w - 2 * p.sIn - 1);
         c.input("a", FixedPoint::get(p.w, p.fIn, p.sIn));
         for (const char* name : {"c", "s"}) c.output(name, FixedPoint::get(p.fOut + 1 + p.sIn, p.fOut, p.sIn));
         cordic(c, config(2, false, false, 0), "sincosTest", "sincosTestBench");
     }},
    // The angle input has one integer bit more than x and y.
    {"FXPVecRotate",
     [](CommandContext& c) {
         c.identify(6, "FXPVecRotate");
         const CordicParameters p = readCordic(c);
         if (p.sIn == 0) c.refuse("the rotation takes signed inputs: sIn 1");
         requireFraction("FXPVecRotate", "the fraction fIn of x, y and the angle must be w - 2", p.fIn, p.w - 2);
         const int g = c.integer("g") > 0 ? 1 : 0;
         c.input("x", FixedPoint::get(p.w, p.fIn, p.sIn));
         c.input("y", FixedPoint::get(p.w, p.fIn, p.sIn));
         c.input("a", FixedPoint::get(p.w + 1, p.fIn, p.sIn));
         for (const char* name : {"xo", "yo"}) c.output(name, FixedPoint::get(p.fOut + 3 - g, p.fOut, p.sIn));
         cordic(c, config(3, g, false, 0), "vecRotateTest", "vecRorateTestBench");
     }},
};

}  // namespace

const std::vector<CommandEntry>& fixedFunctionCommands() { return kCommands; }

}  // namespace arithgen
