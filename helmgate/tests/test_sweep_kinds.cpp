// Every primitive kind of the block set alone between a GPIn and a GPOut,
// for each number type it takes: generated through the control block, its
// test bench run in GHDL on 40 steps of edge-biased random stimuli, and its
// recorded responses equal to the same model's simulation without the
// control block the reported latency later. Fixed-point results are also
// held to their definitions in exact integers.
//
// The kinds come from the table of primitive types; a kind of it that the
// sweep does not run is listed with its reason, so that a new kind cannot
// go unswept. Each kind is a test of its own, so the sweep runs in
// parallel.
#include "helmgate_fixture.h"
#include "sweep_math.h"
#include "sweep_run.h"

#include <sfuncbase/primtypes.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

using namespace sweep;

// The number types of the sweep: fixed point of 9, 32 and 62 to 65 bits,
// signed and unsigned, with and without fraction bits; IEEE single and
// double and two narrower float precisions.
const std::vector<std::string> kFixedTypes = {"sfix9_En3",   "ufix9",      "sfix32_En16", "ufix32",
                                              "sfix62_En30", "ufix63_En5", "sfix64",      "sfix65_En3"};
const std::vector<std::string> kFloatTypes = {"single", "double", "float16_m10", "float26_m17"};
// The types of vectors and complex signals: a fixed-point type a double
// holds exactly (complex stimuli are numbers), and single.
const char* const kShapeFixed = "sfix32_En16";
const char* const kShapeFloat = "single";

// The types a kind takes, as primsim's input type rules say: fixed point,
// floats (or single alone), vectors and complex signals; kNoType: a kind
// whose ports have types of their own, swept once.
enum Takes : unsigned { kFixed = 1, kFloat = 2, kVector = 4, kComplex = 8, kSingle = 16, kNoType = 32 };

// An input of a case: a signal, edge-biased random unless `lo` <= `hi`,
// then drawn from the stored integers lo to hi (select and shift inputs).
struct Input {
    Signal signal;
    long lo = 0, hi = -1;
};

struct Case {
    Block block;
    std::vector<Input> inputs;
    std::vector<Tolerance> tolerances;
    MathCheck math;
};

// A kind's case for a data signal (its type and shape).
using Maker = std::function<Case(const Signal&)>;

enum class Family { Arithmetic, Comparison, Bits, Routing, Math, Trigonometry, Control };

// A kind with no hardware names the refusal its cases must end with,
// before anything is written.
struct Kind {
    std::string name;
    Family family;
    unsigned takes;
    Maker make;
    const char* refusal = nullptr;
};

Signal scalar(const std::string& type) { return Signal{numType(type)}; }
Signal boolean() { return scalar("boolean"); }

Block block(const std::string& primitive, int inputs, int outputs = 1, const std::string& value = "[]",
            const std::string& extra = "") {
    return Block{"B", primitive, inputs, outputs, "4", "''", value, extra};
}

// Kinds of one shape: n data inputs of the signal.
Maker nary(const std::string& primitive, int n, int outputs = 1, MathCheck math = nullptr) {
    return [=](const Signal& s) {
        Case c{block(primitive, n, outputs), {}, {}, math};
        for (int k = 0; k < n; ++k) c.inputs.push_back({s});
        return c;
    };
}

// A boolean select input first, then n data inputs.
Maker selected(const std::string& primitive, int n, MathCheck math = nullptr, const std::string& value = "[]",
               const std::string& extra = "") {
    return [=](const Signal& s) {
        Case c{block(primitive, n + 1, 1, value, extra), {{boolean(), 0, 1}}, {}, math};
        for (int k = 0; k < n; ++k) c.inputs.push_back({s});
        return c;
    };
}

// An adder of two inputs, its dialog's input count in "nInputs" and
// "value".
Maker adder(const std::string& primitive) {
    return [=](const Signal& s) {
        return Case{block(primitive, 2, 1, "[2 1]", "nInputs='2' value='[2 1]'"), {{s}, {s}}, {}, exactly(sumOf)};
    };
}

bool machineFloat(const NumType& t) { return t.name == "single" || t.name == "double"; }

// How far a function unit's response may lie from the simulation's, in
// ulps: the accuracy its operator's header states (against the exact
// value) plus the simulation's, half an ulp where MPFR rounds the exact
// value (the float precisions), one for the C library and Boost.Math
// functions of single and double.
double functionUlps(double stated, const NumType& t) { return std::floor(stated + (machineFloat(t) ? 1.0 : 0.5)); }

// A float function of a multi-function group, written as the block set
// writes it (the group's name, the member in "functionExpr"), with the
// stated accuracy of its operator in ulps (0: exact, or correctly rounded
// as the simulation is). `simulated` is the simulation's own error on
// single and double where it is worse than the C library's.
Maker member(const std::string& primitive, int n, int outputs = 1, double stated = 0, double simulated = 0) {
    return [=](const Signal& s) {
        const PrimTypeInfo& info = *primTypeInfo(LookupBlockType(primitive));
        const std::string name = info.group ? info.group : primitive;
        Case c{Block{"B", name, n, outputs, "4", "''", "[]", "functionExpr='" + primitive + "'"}, {}, {}, nullptr};
        for (int k = 0; k < n; ++k) c.inputs.push_back({s});
        const double ulps = stated == 0                             ? 0
                            : machineFloat(s.type) && simulated > 0 ? stated + simulated
                                                                    : functionUlps(stated, s.type);
        for (int j = 0; j < outputs; ++j) c.tolerances.push_back({ulps});
        return c;
    };
}

Maker shift(const std::string& primitive, MathCheck math) {
    return [=](const Signal& s) { return Case{block(primitive, 2), {{s}, {scalar("uint8"), 0, 8}}, {}, math}; };
}

// A flag input and a data input, passed through after the flag output.
Maker stallBoundary(const std::string& primitive) {
    return [=](const Signal& s) { return Case{block(primitive, 2, 2), {{boolean(), 0, 1}, {s}}, {}, nullptr}; };
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        // Arithmetic.
        {"Add", Family::Arithmetic, kFixed | kFloat | kVector | kComplex, adder("Add")},
        {"AddAlt", Family::Arithmetic, kFixed | kFloat, adder("AddAlt")},
        {"Sub", Family::Arithmetic, kFixed | kFloat | kVector | kComplex, nary("Sub", 2, 1, exactly(differenceOf))},
        {"AddSub", Family::Arithmetic, kFixed | kFloat, selected("AddSub", 2, exactly(addSubOf))},
        {"Mult", Family::Arithmetic, kFixed | kFloat | kVector | kComplex, nary("Mult", 2, 1, exactly(productOf))},
        {"ConstMult", Family::Arithmetic, kFixed | kFloat,
         [](const Signal& s) { return Case{block("ConstMult", 1, 1, "-1.75", "value='-1.75'"), {{s}}, {}, nullptr}; }},
        {"ScalarProduct", Family::Arithmetic, kFixed | kFloat,
         [](const Signal& s) {
             Signal v = s;
             v.width = 3;
             return Case{block("ScalarProduct", 2), {{v}, {v}}, {}, exactly(scalarProductOf)};
         }},
        {"Neg", Family::Arithmetic, kFixed | kFloat | kVector | kComplex, nary("Neg", 1, 1, exactly(negationOf))},
        {"Abs", Family::Arithmetic, kFixed | kFloat | kVector, nary("Abs", 1, 1, exactly(absoluteOf))},
        {"Minimum", Family::Arithmetic, kFixed | kFloat | kVector, nary("Minimum", 2, 1, exactly(minimumOf))},
        {"Maximum", Family::Arithmetic, kFixed | kFloat | kVector, nary("Maximum", 2, 1, exactly(maximumOf))},
        {"MinMaxCtrl", Family::Arithmetic, kFixed | kFloat, selected("MinMaxCtrl", 2)},
        {"Saturate", Family::Arithmetic, kFixed | kFloat, nary("Saturate", 3)},
        {"Div", Family::Arithmetic, kFixed | kFloat, nary("Div", 2)},
        {"AddSLoad", Family::Arithmetic, kFixed | kFloat,
         [](const Signal& s) {
             return Case{block("AddSLoad", 4), {{s}, {s}, {boolean(), 0, 1}, {s}}, {}, nullptr};
         }},
        {"AddSubFused", Family::Arithmetic, kFloat, member("AddSubFused", 2, 2)},
        {"Dim", Family::Arithmetic, kFloat, member("Dim", 2)},
        {"Mod", Family::Arithmetic, kFloat, member("Mod", 2)},
        {"MagMin", Family::Arithmetic, kFloat, member("MagMin", 2)},
        {"MagMax", Family::Arithmetic, kFloat, member("MagMax", 2)},
        {"LdExp", Family::Arithmetic, kFloat,
         [](const Signal& s) {
             Case c = member("LdExp", 1)(s);
             c.block.inputs = 2;
             c.inputs.push_back({scalar("int8"), -20, 20});
             return c;
         }},
        {"ILogB", Family::Arithmetic, kFloat, member("ILogB", 1)},
        {"FloatMultAcc", Family::Arithmetic, kSingle,
         [](const Signal& s) {
             return Case{block("FloatMultAcc", 3), {{boolean(), 0, 1}, {s}, {s}}, {}, nullptr};
         }},
        {"FloatAcc", Family::Arithmetic, kSingle,
         [](const Signal& s) { return Case{block("FloatAcc", 2), {{boolean(), 0, 1}, {s}}, {}, nullptr}; }},
        {"Accumulator", Family::Arithmetic, kFloat,
         [](const Signal& s) {
             return Case{block("Accumulator", 2, 4, "[0 20 10]", "value='[0 20 10]'"), {{s}, {boolean(), 0, 1}}, {},
                         nullptr};
         }},
        {"FloatClassifier", Family::Arithmetic, kFloat, nary("FloatClassifier", 1, 4)},
        {"Conjugate", Family::Arithmetic, kFixed | kFloat | kComplex, nary("Conjugate", 1, 1, exactly(conjugateOf))},
        // Comparison and logic.
        {"CmpGE", Family::Comparison, kFixed | kFloat | kVector, nary("CmpGE", 2, 1, exactly(compareOf(">=")))},
        {"CmpLT", Family::Comparison, kFixed | kFloat | kVector, nary("CmpLT", 2, 1, exactly(compareOf("<")))},
        {"CmpEQ", Family::Comparison, kFixed | kFloat | kVector, nary("CmpEQ", 2, 1, exactly(compareOf("==")))},
        {"CmpNE", Family::Comparison, kFixed | kFloat | kVector, nary("CmpNE", 2, 1, exactly(compareOf("!=")))},
        {"CmpCtrl", Family::Comparison, kFloat,
         [](const Signal& s) {
             return Case{block("CmpCtrl", 3), {{scalar("ufix3"), 0, 5}, {s}, {s}}, {}, nullptr};
         }},
        {"And", Family::Comparison, kFixed | kVector, nary("And", 2, 1, exactly(bitwiseOf('&')))},
        {"Or", Family::Comparison, kFixed | kVector, nary("Or", 2, 1, exactly(bitwiseOf('|')))},
        {"Xor", Family::Comparison, kFixed | kVector, nary("Xor", 2, 1, exactly(bitwiseOf('^')))},
        {"Nand", Family::Comparison, kFixed, nary("Nand", 2, 1, exactly(bitwiseOf('&', true)))},
        {"Nor", Family::Comparison, kFixed, nary("Nor", 2, 1, exactly(bitwiseOf('|', true)))},
        {"Xnor", Family::Comparison, kFixed, nary("Xnor", 2, 1, exactly(bitwiseOf('^', true)))},
        {"Not", Family::Comparison, kFixed | kVector, nary("Not", 1, 1, exactly(bitwiseOf('~')))},
        // Bit-level kinds.
        {"RShift", Family::Bits, kFixed, shift("RShift", exactly(shiftOf(false)))},
        {"LShift", Family::Bits, kFixed, shift("LShift", exactly(shiftOf(true)))},
        {"BitExtract", Family::Bits, kFixed,
         [](const Signal& s) {
             Case c{block("BitExtract", 1, 1, "[2]", "value='[2]'"), {{s}}, {}, exactly(bitExtractOf(2))};
             c.block.mode = "0";
             c.block.type = "'ufix5'";
             return c;
         }},
        {"ChooseBits", Family::Bits, kFixed,
         [](const Signal& s) {
             const std::string positions = "[0 " + std::to_string(s.type.bits - 1) + " 1]";
             return Case{block("ChooseBits", 1, 1, positions, "value='" + positions + "'"), {{s}}, {},
                         exactly(chooseBitsOf({0, s.type.bits - 1, 1}))};
         }},
        {"BitCombine", Family::Bits, kFixed, nary("BitCombine", 2, 1, exactly(bitCombineOf))},
        {"BitReverse", Family::Bits, kFixed, nary("BitReverse", 1, 1, exactly(bitReverseOf))},
        {"CountLeading", Family::Bits, kFixed,
         [](const Signal& s) {
             return Case{block("CountLeading", 1, 1, "'Count Leading Zeroes'", "value='Count Leading Zeroes'"),
                         {{s}},
                         {},
                         exactly(countLeadingZeroesOf)};
         }},
        // Routing: selection, conversion, delays, memories and constants.
        {"Mux", Family::Routing, kFixed | kFloat | kVector | kComplex,
         [](const Signal& s) {
             return Case{block("Mux", 3, 1, "[2 1]", "value='[2 1]'"), {{scalar("ufix1"), 0, 1}, {s}, {s}}, {},
                         exactly(muxOf)};
         }},
        {"Selector", Family::Routing, kFixed | kFloat,
         [](const Signal& s) {
             return Case{block("Selector", 3, 1, "1", "value='1'"), {{s}, {boolean(), 0, 1}, {s}}, {}, nullptr};
         }},
        {"Demux", Family::Routing, kFixed,
         [](const Signal& s) {
             // Two channels, output 1 holding channel 1 and output 2 channel
             // 0; the selection is the shift_vec mask parameter.
             Case c{block("Demux", 3, 2, "2", "value='2' shift_vec='[1 0]'"),
                    {{s}, {boolean(), 0, 1}, {scalar("uint8"), 0, 2}},
                    {},
                    nullptr};
             c.block.selection = "[1 0]";
             return c;
         }},
        {"Convert", Family::Routing, kFixed | kFloat | kVector,
         [](const Signal& s) {
             Case c{block("Convert", 1), {{s}}, {}, nullptr};
             c.block.mode = "0";
             c.block.type = s.type.isFloat() ? "'sfix20_En8'" : "'sfix12_En2'";
             if (!s.type.isFloat()) c.math = exactly(convertOf);
             return c;
         }},
        {"Wrap", Family::Routing, kFixed,
         [](const Signal& s) {
             Case c{block("Wrap", 1), {{s}}, {}, nullptr};
             c.block.mode = "0";
             c.block.type = "'sfix7_En3'";
             return c;
         }},
        {"SampleDelay", Family::Routing, kFixed | kFloat | kVector | kComplex,
         [](const Signal& s) {
             return Case{block("SampleDelay", 1, 1, "2", "value='2' flexible='off'"), {{s}}, {}, delayOf(2)};
         }},
        {"Delay", Family::Routing, kFixed | kFloat,
         [](const Signal& s) {
             return Case{block("Delay", 1, 1, "3", "value='3' flexible='off'"), {{s}}, {}, delayOf(3)};
         }},
        {"Const", Family::Routing, kFixed | kFloat,
         [](const Signal& s) {
             Case c{block("Const", 0, 1, "[-1.25 0.5 3]", "value='[-1.25 0.5 3]'"), {}, {}, nullptr};
             c.block.mode = "0";
             c.block.type = "'" + s.type.name + "'";
             return c;
         }},
        {"ConstAlt", Family::Routing, kNoType,
         [](const Signal&) {
             Case c{block("ConstAlt", 0, 1, "[1 0 1]", "value='[1 0 1]'"), {}, {}, nullptr};
             c.block.mode = "3";
             return c;
         }},
        {"LUT", Family::Routing, kFixed,
         [](const Signal& s) {
             Case c{block("LUT", 1, 1, "[1 -2 3 -4 5 6 7 -8]", "Value='[1 -2 3 -4 5 6 7 -8]'"),
                    {{scalar("ufix3"), 0, 7}},
                    {},
                    nullptr};
             c.block.mode = "0";
             c.block.type = "'" + s.type.name + "'";
             return c;
         }},
        {"DualMem", Family::Routing, kFixed | kFloat,
         [](const Signal& s) {
             return Case{block("DualMem", 4, 2, "[0 0 0 0 0 0 0 0]", "Value='[0 0 0 0 0 0 0 0]'"),
                         {{s}, {scalar("ufix3"), 0, 7}, {boolean(), 0, 1}, {scalar("ufix3"), 0, 7}},
                         {},
                         nullptr};
         }},
        {"FIFO", Family::Routing, kFixed,
         [](const Signal& s) {
             // Queues of 4, the low indication from 1 entry, the high one
             // from 3.
             return Case{block("FIFO", 3, 4, "[4 1 3]", "value='[4 1 3]'"),
                         {{boolean(), 0, 1}, {s}, {boolean(), 0, 1}},
                         {},
                         nullptr};
         }},
        // Float functions, with their operators' stated accuracy (the
        // reciprocal, square root and divider are correctly rounded unless
        // the block asks for faithful rounding).
        {"Reciprocal", Family::Math, kFloat, member("Reciprocal", 1)},
        {"Sqrt", Family::Math, kFloat, member("Sqrt", 1)},
        {"RecipSqrt", Family::Math, kFloat, member("RecipSqrt", 1, 1, 1)},
        {"Cbrt", Family::Math, kFloat, member("Cbrt", 1, 1, 1)},
        {"Log", Family::Math, kFloat, member("Log", 1, 1, 2.5)},
        {"Log2", Family::Math, kFloat, member("Log2", 1, 1, 1.5)},
        {"Log10", Family::Math, kFloat, member("Log10", 1, 1, 1.5)},
        {"Log1p", Family::Math, kFloat, member("Log1p", 1, 1, 2)},
        {"Exp", Family::Math, kFloat, member("Exp", 1, 1, 2.5)},
        // The simulation's 2^x and 10^x of single and double are e^(y),
        // y = x ln b with ln b and the product rounded to the format: off by
        // up to |x ln b| ulps, 23 and 74 for the stimuli's magnitudes below
        // 32.
        {"Exp2", Family::Math, kFloat, member("Exp2", 1, 1, 2.5, 24)},
        {"Exp10", Family::Math, kFloat, member("Exp10", 1, 1, 3.5, 75)},
        {"Expm1", Family::Math, kFloat, member("Expm1", 1, 1, 2.5)},
        {"Pow", Family::Math, kFloat, member("Pow", 2, 1, 3)},
        {"Powr", Family::Math, kFloat, member("Powr", 2, 1, 3)},
        {"Rint", Family::Math, kFloat, member("Rint", 1)},
        {"Round", Family::Math, kFloat, member("Round", 1)},
        {"Floor", Family::Math, kFloat, member("Floor", 1)},
        {"Ceil", Family::Math, kFloat, member("Ceil", 1)},
        {"Frac", Family::Math, kFloat, member("Frac", 1)},
        {"Hypot", Family::Math, kFloat, member("Hypot", 2, 1, 2)},
        {"Hypot3D", Family::Math, kFloat, member("Hypot3D", 3, 1, 2)},
        // The simulation rounds each step of Horner's scheme, the generated
        // polynomial once: 1 + x/2 + x^2/4 has no real roots, and its terms
        // add to at most 3 |p(x)|, so the simulation's four roundings stay
        // within 4 u 3 |p(x)| < 12 ulps (u the unit roundoff, u |p| below an
        // ulp) and the operator's stated bound within 4.5 ulps.
        {"Polynomial", Family::Math, kFloat,
         [](const Signal& s) {
             return Case{block("Polynomial", 1, 1, "[1 0.5 0.25]", "Value='[1 0.5 0.25]' banks='1'"), {{s}}, {{17}},
                         nullptr};
         }},
        // Trigonometric functions: the sines and cosines are also off by an
        // absolute error that rules near their zeros, which random operands
        // of moderate magnitude do not come near.
        {"Sin", Family::Trigonometry, kFloat, member("Sin", 1, 1, 2)},
        {"Cos", Family::Trigonometry, kFloat, member("Cos", 1, 1, 2)},
        {"Tan", Family::Trigonometry, kFloat, member("Tan", 1, 1, 3)},
        {"Cot", Family::Trigonometry, kFloat, member("Cot", 1, 1, 3)},
        {"SinPi", Family::Trigonometry, kFloat, member("SinPi", 1, 1, 2)},
        {"CosPi", Family::Trigonometry, kFloat, member("CosPi", 1, 1, 2)},
        {"TanPi", Family::Trigonometry, kFloat, member("TanPi", 1, 1, 3.6)},
        {"CotPi", Family::Trigonometry, kFloat, member("CotPi", 1, 1, 3.8)},
        {"ASin", Family::Trigonometry, kFloat, member("ASin", 1, 1, 2)},
        {"ACos", Family::Trigonometry, kFloat, member("ACos", 1, 1, 3.5)},
        {"ATan", Family::Trigonometry, kFloat, member("ATan", 1, 1, 2.5)},
        {"ASinPi", Family::Trigonometry, kFloat, member("ASinPi", 1, 1, 3.1)},
        {"ACosPi", Family::Trigonometry, kFloat, member("ACosPi", 1, 1, 5.3)},
        {"ATanPi", Family::Trigonometry, kFloat, member("ATanPi", 1, 1, 3.0)},
        {"ATan2", Family::Trigonometry, kFloat, member("ATan2", 2, 1, 3)},
        {"SinCos", Family::Trigonometry, kFloat, member("SinCos", 1, 2, 2)},
        {"SinCosPi", Family::Trigonometry, kFixed, member("SinCosPi", 1, 2, 1)},
        {"Cordic", Family::Trigonometry, kFixed,
         [](const Signal& s) {
             return Case{block("Cordic", 4, 3), {{s}, {s}, {s}, {boolean(), 0, 1}}, {}, nullptr};
         }},
        // Counters, loops and stall boundaries.
        {"Counter", Family::Control, kNoType,
         [](const Signal&) {
             return Case{block("Counter", 1, 1, "[0 7 2]", "value='[0 7 2]'"), {{boolean(), 0, 1}}, {}, nullptr};
         }},
        {"LoadableCounter", Family::Control, kNoType,
         [](const Signal&) {
             Case c{block("LoadableCounter", 5, 1, "[0 10 1]", "value='[0 10 1]'"),
                    {{boolean(), 0, 1}, {boolean(), 0, 1}, {scalar("int32"), 0, 9}, {scalar("int32"), 1, 3},
                     {scalar("int32"), 5, 12}},
                    {},
                    nullptr};
             c.block.mode = "0";
             c.block.type = "'int32'";
             return c;
         }},
        {"Sequencer", Family::Control, kNoType,
         [](const Signal&) {
             return Case{block("Sequencer", 1, 1, "[0 3 5]", "value='[0 3 5]'"), {{boolean(), 0, 1}}, {}, nullptr};
         }},
        {"ForLoopA", Family::Control, kNoType,
         [](const Signal&) {
             return Case{block("ForLoopA", 3, 2), {{boolean(), 0, 1}, {boolean(), 0, 1}, {boolean(), 0, 1}}, {},
                         nullptr};
         }},
        {"ForLoopB", Family::Control, kNoType,
         [](const Signal&) {
             return Case{block("ForLoopB", 6, 6, "'<'"),
                         {{boolean(), 0, 1},
                          {boolean(), 0, 1},
                          {scalar("uint8"), 0, 3},
                          {scalar("uint8"), 5, 9},
                          {scalar("uint8"), 1, 2},
                          {boolean(), 0, 1}},
                         {},
                         nullptr};
         },
         "top/Control: Block 'top/DUT/B': a ForLoopB block has no hardware to generate, so the model's hardware is "
         "not generated."},
        {"NestedLoops", Family::Control, kNoType,
         [](const Signal&) {
             Signal limits = scalar("uint8");
             limits.width = 2;
             return Case{block("NestedLoops", 3, 4), {{boolean(), 0, 1}, {limits, 1, 4}, {boolean(), 0, 1}}, {},
                         nullptr};
         }},
        {"StallBoundary0", Family::Control, kFixed | kFloat, stallBoundary("StallBoundary0")},
        {"StallBoundary1", Family::Control, kFixed | kFloat, stallBoundary("StallBoundary1")},
    };
    return all;
}

// Kinds of the table the sweep does not run alone between the boundary
// blocks, and why.
const std::map<std::string, const char*> kNotSwept = {
    {"GPIn", "the general-purpose input itself, in every case"},
    {"GPOut", "the general-purpose output itself, in every case"},
    {"ChannelIn", "a channel boundary of its own, for folded subsystems"},
    {"ChannelOut", "a channel boundary of its own, for folded subsystems"},
    {"SynthInfo", "subsystem settings, no signal"},
    {"ForLoop", "the for-loop array block, which stands for a whole subsystem"},
    {"AddSLoadValid", "no primitive S-function work: its outputs are never computed"},
};

// The data signals a kind's cases take: each of its number types as a
// scalar, and a vector and a complex signal where the kind takes them.
std::vector<Signal> signalsOf(const Kind& kind) {
    std::vector<Signal> signals;
    if (kind.takes & kNoType) return {boolean()};
    if (kind.takes & kFixed)
        for (const std::string& t : kFixedTypes) signals.push_back(scalar(t));
    if (kind.takes & kFloat)
        for (const std::string& t : kFloatTypes) signals.push_back(scalar(t));
    if (kind.takes & kSingle) signals.push_back(scalar("single"));
    const std::string shapeType = kind.takes & kFixed ? kShapeFixed : kShapeFloat;
    if (kind.takes & kVector) signals.push_back(Signal{numType(shapeType), 3, false});
    if (kind.takes & kComplex) signals.push_back(Signal{numType(shapeType), 1, true});
    return signals;
}

std::string labelOf(const Kind& kind, const Signal& s) {
    if (kind.takes & kNoType) return kind.name;
    return kind.name + " " + s.type.name + (s.width > 1 ? "[" + std::to_string(s.width) + "]" : "") +
           (s.complex ? " complex" : "");
}

// Each case's stimuli come from its own label, whichever cases run.
std::uint64_t seedOf(const std::string& label) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : label) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The stimuli of a case's inputs, from its label.
std::vector<Stream> stimuliOf(const Case& c, const std::string& label, int steps) {
    std::mt19937_64 random(seedOf(label));
    std::vector<Stream> stimuli;
    for (const Input& in : c.inputs)
        stimuli.push_back(in.lo <= in.hi ? drawnStream(in.signal, in.lo, in.hi, steps, random)
                                         : randomStream(in.signal, steps, random));
    return stimuli;
}

// The kinds whose first output is a fixed-point number for a fixed-point
// case (not a comparison's flag): the blocks it feeds read its word, so its
// hardware word must be its simulated type's.
bool givesFixedWord(const Kind& kind) {
    if (kind.name == "Counter" || kind.name == "LoadableCounter") return true;
    const bool flag = kind.family == Family::Comparison && kind.name.compare(0, 3, "Cmp") == 0;
    return (kind.takes & kFixed) && !flag && !kind.refusal;
}

class KindSweep : public ControlBlockTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(KindSweep, GeneratesAsItSimulates) {
    const Kind& kind = kinds()[GetParam()];
    for (const Signal& s : signalsOf(kind)) {
        const std::string label = labelOf(kind, s);
        const Case c = kind.make(s);
        Design d;
        for (const Input& in : c.inputs) d.inputs.push_back(in.signal);
        d.blocks = {c.block};
        d.outputs = c.block.outputs;
        for (int k = 1; k <= c.block.inputs; ++k) d.lines.push_back({{"GPIn", k}, {"B", k}});
        for (int j = 1; j <= c.block.outputs; ++j) d.lines.push_back({{"B", j}, {"GPOut", j}});
        const std::vector<Stream> stimuli = stimuliOf(c, label, d.steps);
        if (kind.refusal)
            expectRefused(host, d, stimuli, label, kind.refusal);
        else
            expectGeneratedAsSimulated(host, d, stimuli, label, c.tolerances, c.math);
    }
}

// The kind's first output of a signed fixed-point case read by blocks that
// see its word: a reversal (its width), a conversion into a wider type (its
// sign) and a quotient by itself (whose scaling follows the dividend's
// width); the further outputs go out as they are.
TEST_P(KindSweep, FeedsItsSimulatedWord) {
    const Kind& kind = kinds()[GetParam()];
    if (!givesFixedWord(kind)) GTEST_SKIP() << kind.name << " gives no fixed-point word";
    const Signal s = kind.takes & kNoType ? boolean() : scalar(kFixedTypes[0]);
    const std::string label = labelOf(kind, s) + " into a reversal, a conversion and a quotient";
    const Case c = kind.make(s);
    if (!c.tolerances.empty()) GTEST_SKIP() << kind.name << " is compared within a tolerance";
    Design d;
    for (const Input& in : c.inputs) d.inputs.push_back(in.signal);
    Block widened = block("Convert", 1);
    widened.mode = "0";
    widened.type = "'sfix200_En60'";
    d.blocks = {c.block, block("BitReverse", 1), widened, block("Div", 2)};
    d.blocks[1].name = "R", d.blocks[2].name = "W", d.blocks[3].name = "Q";
    for (int k = 1; k <= c.block.inputs; ++k) d.lines.push_back({{"GPIn", k}, {"B", k}});
    for (const char* follower : {"R", "W", "Q"}) d.lines.push_back({{"B", 1}, {follower, 1}});
    d.lines.insert(
        d.lines.end(),
        {{{"B", 1}, {"Q", 2}}, {{"R", 1}, {"GPOut", 1}}, {{"W", 1}, {"GPOut", 2}}, {{"Q", 1}, {"GPOut", 3}}});
    d.outputs = 3;
    for (int j = 2; j <= c.block.outputs; ++j) d.lines.push_back({{"B", j}, {"GPOut", ++d.outputs}});
    expectGeneratedAsSimulated(host, d, stimuliOf(c, label, d.steps), label);
}

// Datapaths of constants alone: no input reaches the outputs, whose
// responses are compared with the simulation step by step, a delayed
// constant's first steps (its initial value) included.
class ConstantDatapaths : public ControlBlockTest {};

TEST_F(ConstantDatapaths, GenerateAsTheySimulateStepByStep) {
    const auto constant = [](const std::string& name, const std::string& type, const std::string& value) {
        Block c{name, "Const", 0, 1, "0", "'" + type + "'", value, "value='" + value + "'"};
        return c;
    };
    const Block delay{"D", "SampleDelay", 1, 1, "4", "''", "2", "value='2' flexible='off'"};
    const Block add{"A", "Add", 2, 1, "4", "''", "[2 1]", "nInputs='2' value='[2 1]'"};
    struct Row {
        const char* label;
        std::vector<Block> blocks;
        std::vector<Line> lines;
    };
    const Row rows[] = {
        {"a constant vector into a sample delay",
         {constant("C", "sfix32_En16", "[-1.25 0.5 3]"), delay},
         {{{"C", 1}, {"D", 1}}, {{"D", 1}, {"GPOut", 1}}}},
        {"a float constant into a sample delay",
         {constant("C", "single", "-1.25"), delay},
         {{{"C", 1}, {"D", 1}}, {{"D", 1}, {"GPOut", 1}}}},
        {"two constants added",
         {constant("C", "sfix32_En16", "-1.25"), constant("E", "sfix32_En16", "3"), add},
         {{{"C", 1}, {"A", 1}}, {{"E", 1}, {"A", 2}}, {{"A", 1}, {"GPOut", 1}}}},
    };
    for (const Row& r : rows) {
        Design d;
        d.blocks = r.blocks;
        d.lines = r.lines;
        expectGeneratedAsSimulated(host, d, {}, r.label);
    }
}

// Complex products into an explicit fixed-point type: the exact product put
// into the type once, whether the type has fewer fraction bits than the
// product or more, held to its definition in exact integers; a dot product
// of complex vectors the same way.
class TypedComplexProducts : public ControlBlockTest {};

TEST_F(TypedComplexProducts, RoundOnceIntoTheirType) {
    struct Row {
        const char* kind;
        const char* type;
        bool realB;
        int width;
    };
    const Row rows[] = {{"Mult", "sfix12_En4", false, 1},
                        {"Mult", "sfix12_En4", true, 1},
                        {"Mult", "sfix20_En10", false, 1},
                        {"Mult", "ufix8", false, 1},
                        {"ScalarProduct", "sfix12_En4", false, 2}};
    for (const Row& r : rows) {
        const std::string label = std::string(r.kind) + " of sfix8_En4[" + std::to_string(r.width) +
                                  "] complex times " + (r.realB ? "real" : "complex") + " into " + r.type;
        std::mt19937_64 random(seedOf(label));
        Design d;
        d.inputs = {Signal{numType("sfix8_En4"), r.width, true}, Signal{numType("sfix8_En4"), r.width, !r.realB}};
        Block product = block(r.kind, 2);
        product.mode = "0";
        product.type = std::string("'") + r.type + "'";
        d.blocks = {product};
        d.lines = {{{"GPIn", 1}, {"B", 1}}, {{"GPIn", 2}, {"B", 2}}, {{"B", 1}, {"GPOut", 1}}};
        std::vector<Stream> stimuli;
        for (const Signal& s : d.inputs) stimuli.push_back(randomStream(s, d.steps, random));
        expectGeneratedAsSimulated(host, d, stimuli, label, {}, r.width == 1 ? exactly(productOf) : MathCheck(nullptr));
    }
}

// Products by constants that a short binary fraction does not hold (1.3)
// or that are complex, exact ones included: the input times the constant
// as a double, put into the output's type once, as fixed-point results
// held to that definition in exact integers, and floats as they simulate.
class ConstantProducts : public ControlBlockTest {};

TEST_F(ConstantProducts, RoundOnceIntoTheirType) {
    struct Row {
        const char* constant;
        double re, im;
        const char* input;
        bool complexInput;
        const char* type;  // an explicit output type, or "" for the input's
    };
    const Row rows[] = {
        {"1.3", 1.3, 0, "sfix16_En8", false, ""},
        {"1.3", 1.3, 0, "sfix32_En16", false, ""},
        {"1.3", 1.3, 0, "sfix16_En8", false, "sfix20_En6"},
        {"-0.3", -0.3, 0, "ufix9", false, "sfix24_En12"},
        {"1.3", 1.3, 0, "sfix16_En8", true, ""},
        {"1.25-0.75i", 1.25, -0.75, "sfix16_En8", false, ""},
        {"1.25-0.75i", 1.25, -0.75, "sfix16_En8", true, ""},
        {"1.25-0.75i", 1.25, -0.75, "sfix16_En8", true, "sfix20_En6"},
        {"1.3+0.7i", 1.3, 0.7, "sfix16_En8", true, ""},
        {"1.3+0.7i", 1.3, 0.7, "sfix32_En16", true, ""},
        {"1.3", 1.3, 0, "single", false, ""},
        {"1.3", 1.3, 0, "double", false, ""},
        {"1.3", 1.3, 0, "float16_m10", false, ""},
        {"1.25-0.75i", 1.25, -0.75, "single", true, ""},
        {"1.3+0.7i", 1.3, 0.7, "float26_m17", true, ""},
    };
    for (const Row& r : rows) {
        const std::string label = std::string(r.input) + (r.complexInput ? " complex" : "") + " times " + r.constant +
                                  (*r.type ? std::string(" into ") + r.type : std::string());
        std::mt19937_64 random(seedOf(label));
        Design d;
        d.inputs = {Signal{numType(r.input), 1, r.complexInput}};
        Block product = block("ConstMult", 1, 1, r.constant, std::string("value='") + r.constant + "'");
        if (*r.type) {
            product.mode = "0";
            product.type = std::string("'") + r.type + "'";
        }
        d.blocks = {product};
        d.lines = {{{"GPIn", 1}, {"B", 1}}, {{"B", 1}, {"GPOut", 1}}};
        d.steps = 200;
        expectGeneratedAsSimulated(host, d, {randomStream(d.inputs[0], d.steps, random)}, label, {},
                                   exactly(constantProductOf(r.re, r.im)));
    }
}

// A feedback loop of scalars (y = x + y delayed, the sum converted) beside
// a vector on another output: no neighbour settles the loop's shape, so it
// is left to the defaults, and the vector must not widen it; its output
// carries one scalar in the simulation and in the hardware alike.
class FeedbackBesideVectors : public ControlBlockTest {};

TEST_F(FeedbackBesideVectors, KeepTheLoopScalar) {
    const Block add{"A", "Add", 2, 1, "4", "''", "[2 1]", "nInputs='2' value='[2 1]'"};
    const Block convert{"C", "Convert", 1, 1, "0", "'sfix40_En20'", "[]", ""};
    const Block delay{"D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'"};
    const Block vectorConvert{"V", "Convert", 1, 1, "0", "'ufix16_En15'", "[]", ""};
    const std::vector<Line> loop = {
        {{"GPIn", 2}, {"A", 1}}, {{"D", 1}, {"A", 2}}, {{"A", 1}, {"C", 1}}, {{"C", 1}, {"D", 1}}};
    struct Row {
        const char* label;
        std::vector<Block> blocks;
        std::vector<Line> outputs;
    };
    const Row rows[] = {
        {"a vector passed to output 1, the loop to output 2",
         {add, convert, delay},
         {{{"GPIn", 1}, {"GPOut", 1}}, {{"C", 1}, {"GPOut", 2}}}},
        {"the loop to output 1, a converted vector to output 2",
         {add, convert, delay, vectorConvert},
         {{{"C", 1}, {"GPOut", 1}}, {{"GPIn", 1}, {"V", 1}}, {{"V", 1}, {"GPOut", 2}}}},
    };
    std::mt19937_64 random(7);
    for (const Row& r : rows) {
        Design d;
        d.inputs = {Signal{numType("ufix32"), 3}, Signal{numType("ufix32"), 1}};
        d.blocks = r.blocks;
        d.lines = loop;
        d.lines.insert(d.lines.end(), r.outputs.begin(), r.outputs.end());
        d.outputs = 2;
        std::vector<Stream> stimuli;
        for (const Signal& s : d.inputs) stimuli.push_back(randomStream(s, d.steps, random));
        expectGeneratedAsSimulated(host, d, stimuli, r.label);
    }
}

std::vector<std::size_t> kindsOf(Family family) {
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < kinds().size(); ++k)
        if (kinds()[k].family == family) found.push_back(k);
    return found;
}

std::string kindName(const ::testing::TestParamInfo<std::size_t>& info) { return kinds()[info.param].name; }

INSTANTIATE_TEST_SUITE_P(Arithmetic, KindSweep, ::testing::ValuesIn(kindsOf(Family::Arithmetic)), kindName);
INSTANTIATE_TEST_SUITE_P(Comparison, KindSweep, ::testing::ValuesIn(kindsOf(Family::Comparison)), kindName);
INSTANTIATE_TEST_SUITE_P(Bits, KindSweep, ::testing::ValuesIn(kindsOf(Family::Bits)), kindName);
INSTANTIATE_TEST_SUITE_P(Routing, KindSweep, ::testing::ValuesIn(kindsOf(Family::Routing)), kindName);
INSTANTIATE_TEST_SUITE_P(Math, KindSweep, ::testing::ValuesIn(kindsOf(Family::Math)), kindName);
INSTANTIATE_TEST_SUITE_P(Trigonometry, KindSweep, ::testing::ValuesIn(kindsOf(Family::Trigonometry)), kindName);
INSTANTIATE_TEST_SUITE_P(Control, KindSweep, ::testing::ValuesIn(kindsOf(Family::Control)), kindName);

TEST(KindSweepTable, EveryPrimitiveOfTheTableIsSweptOrSaysWhyNot) {
    std::set<std::string> swept;
    for (const Kind& k : kinds()) {
        EXPECT_NE(LookupBlockType(k.name), P_INVALID) << k.name << " is no primitive of the table";
        EXPECT_TRUE(swept.insert(k.name).second) << k.name << " is swept twice";
    }
    for (const PrimTypeInfo& info : primTypeTable())
        EXPECT_TRUE(swept.count(info.name) + kNotSwept.count(info.name) == 1)
            << info.name << " is neither swept nor said why not (or both)";
}

}  // namespace
