// The unit factories on blocks made here: what each reads from the block's
// parameters into the generator it builds, the inputs and outputs it
// takes and names, the enable tied high, the polynomial's coefficients
// taken at full precision and let go once the unit holds them, and the
// kinds that a native builder serves in fixed point.
#include <gmpxx.h>
#include <mpfr.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/block_rows.h"
#include "modelgen_support.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_loge.h"
#include "opmath/fixed/hw_fp_to_fxp.h"
#include "opmath/fixed/hw_fxp_div.h"
#include "opmath/fixed/hw_fxp_inv_sqrt.h"
#include "opmath/fixed/hw_fxp_reciprocal.h"
#include "opmath/fixed/hw_fxp_sincospi.h"
#include "opmath/fixed/hw_fxp_sqrt.h"
#include "opmath/fixed/hw_fxp_to_fp.h"
#include "opmath/fixed/hw_ieee_to_ieee.h"
#include "opmath/fparith/hw_fp_compare.h"
#include "opmath/fparith/hw_fp_div.h"
#include "opmath/fparith/hw_fp_fused_addsub.h"
#include "opmath/fparith/hw_fp_inverse.h"
#include "opmath/fparith/hw_fp_inverse_sqrt.h"
#include "opmath/fparith/hw_fp_minmax.h"
#include "opmath/fparith/hw_fp_sqrt.h"
#include "opmath/fparith/hw_fpc_adder_tree.h"
#include "opmath/fparith/hw_fpc_dot_product.h"
#include "opmath/fparith/hw_fpc_ieee_adder_tree.h"
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "opmath/framework/unit_factories.h"
#include "opmath/trig/hw_fp_cosx.h"
#include "opmath/trig/hw_fp_sinx.h"

namespace {

using namespace fsdk;
using FuncUnitInfo = CModelGenPass::UnitFactory::FuncUnitInfo;
using Check = std::function<::testing::AssertionResult(const DecomposeMathFunc&, const FuncUnitInfo&)>;

::testing::AssertionResult verdict(bool holds, const std::string& why = "") {
    // The reason is streamed into a failed result alone; a success drops it, so callers can pass
    // the text without testing the condition first.
    return holds ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << why;
}

// A generator of class T whose property holds.
template <class T>
Check is(std::function<bool(const T&)> holds = nullptr) {
    // The returned check outlives this call and sits in a case table, so it captures the predicate
    // by value.
    return [holds](const DecomposeMathFunc& g, const FuncUnitInfo&) {
        // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which
        // lets the next line name the class actually found. A class derived from T passes as well.
        const auto* t = dynamic_cast<const T*>(&g);
        if (!t) return verdict(false, std::string("a generator of another class: ") + typeid(g).name());
        // An empty predicate, which is what the nullptr default becomes, is tested before it is
        // called, because calling an empty std::function throws. Such a check settles for the
        // class alone.
        return verdict(!holds || holds(*t), "the generator's parameter");
    };
}

// One parameter to put on the block. The key stays a StaticString until the loop resolves it,
// since a context exists only once that case's DesignBuilder is made.
struct Setting {
    const StaticString* key;
    std::string text;  // a string value; a number when `number` is set
    bool number = false;
};

// One row of the first test. The loop uses the fields in this order: the factory is made, the
// settings go on the block, isFloat goes to initParam, `filled` prepares the description,
// setupParam completes it, and `check` sees the finished generator together with the description.
struct ParamCase {
    const char* label;
    std::function<std::unique_ptr<CVarMathFuncInterface>()> factory;
    std::vector<Setting> settings;
    bool isFloat;
    // Runs before setupParam, so the factory may overwrite what is set here. The fixed reciprocal
    // rows rely on that: they start from mode 7 and look at what becomes of it.
    std::function<void(FuncUnitInfo&)> filled;  // what the pass puts in
    Check check;
};

// Gives a maker rather than a factory, so each case that calls it starts with a new object and
// carries over no state from an earlier row. The default constructor is used; a factory that needs
// an argument has its own lambda in the table.
template <class F>
std::function<std::unique_ptr<CVarMathFuncInterface>()> make() {
    return [] { return std::make_unique<F>(); };
}

const FixedPoint* u12 = FixedPoint::get(12, 8, false);

// A single-precision description with three fixed-point port formats.
void single(FuncUnitInfo& info) {
    info.wE = 8;
    info.wF = 23;
    // This flag matters apart from the 8 and 23 bits above: a cast row below clears it while
    // keeping the same layout, and then expects another rounding from the generator.
    info.hostFloat = true;
    info.portFormats = {u12, u12, u12};
}

// The factory's unit for a block with the settings: the generator, the
// enable tied to the model's constant one.
TEST(UnitFactories, BuildTheGeneratorTheBlocksParametersAsk) {
    using Sqrt = CVarMathFlFiFactory<CVarMathFuncRoundingFactory<DMFloatSqrt>, DMFxPSQRT>;
    using Recip = CVarMathFlFiFactory<CVarMathFuncRoundingFactory<DMFloatInverse>, DMFxPReciprocal>;
    using RecipSqrt = CVarMathFlFiFactory<CVarMathFuncFactory<DMFloatInverseSqrt>, DMFxPInvSQRT>;
    const auto correct = [](const DMFloatDiv& g) { return g.getCorrectRounding(); };
    const auto faithful = [](const DMFloatDiv& g) { return !g.getCorrectRounding(); };
    // The getter reports the absence of the reduction, hence the negation. Taking the base class
    // lets the same lambda serve the sin and the cos rows.
    const auto reduced = [](const DMFloatTrigXBase& g) { return !g.getNoRangeReduction(); };
    // The description the pass fills: single precision, the mode and the
    // integer parameters.
    const auto with = [](int m, std::vector<int> params = {}) {
        // Both arguments are captured by value because the closure is stored in the table after
        // `with` has returned. It runs `single` first and then sets the mode and the integer
        // parameters on top.
        return [m, params](FuncUnitInfo& info) {
            single(info);
            info.mode = m;
            info.intParams = params;
        };
    };
    const Setting faithfulRounding{&A_FLOAT_ROUNDING, "faithfulRounding"};
    // The divide rows pin down the default: a missing rounding, "correctRounding", an unknown word
    // and a number in place of a word all give correct rounding, and just "faithfulRounding" turns
    // it off. Rows with isFloat false expect a fixed-point generator although `single` still
    // describes a floating-point format, so the flag decides and not the widths.
    const std::vector<ParamCase> cases = {
        {"divide without a rounding", make<CVarDivideFactory>(), {}, true, single, is<DMFloatDiv>(correct)},
        {"divide, faithful", make<CVarDivideFactory>(), {faithfulRounding}, true, single, is<DMFloatDiv>(faithful)},
        {"divide, correct",
         make<CVarDivideFactory>(),
         {{&A_FLOAT_ROUNDING, "correctRounding"}},
         true,
         single,
         is<DMFloatDiv>(correct)},
        {"divide, another rounding word",
         make<CVarDivideFactory>(),
         {{&A_FLOAT_ROUNDING, "roundToZero"}},
         true,
         single,
         is<DMFloatDiv>(correct)},
        {"divide, a number for the rounding",
         make<CVarDivideFactory>(),
         {{&A_FLOAT_ROUNDING, "0", true}},
         true,
         single,
         is<DMFloatDiv>(correct)},
        {"divide in fixed point despite a floating-point format",
         make<CVarDivideFactory>(),
         {},
         false,
         single,
         is<DMFxPDiv>()},
        {"sqrt, faithful", make<Sqrt>(), {faithfulRounding}, true, single, is<DMFloatSqrt>([](const DMFloatSqrt& g) {
             // Tests that the word reaches the generator. The next row keeps the same setting but
             // passes isFloat as false, and there the class alone is checked.
             return !g.isCorrectlyRounded();
         })},
        {"sqrt in fixed point", make<Sqrt>(), {faithfulRounding}, false, single, is<DMFxPSQRT>()},
        {"reciprocal", make<Recip>(), {}, true, single, is<DMFloatInverse>([](const DMFloatInverse& g) {
             return g.isCorrectlyRounded();
         })},
        {"reciprocal, faithful",
         make<Recip>(),
         {faithfulRounding},
         true,
         single,
         is<DMFloatInverse>([](const DMFloatInverse& g) { return !g.isCorrectlyRounded(); })},
        {"fixed reciprocal on [1, 2) by method 2",
         make<Recip>(),
         {{&A_MATH_INPUT_INTERVAL_1TO2, "true"}, {&A_MATH_METHOD, "2", true}},
         false,
         with(7),
         [](const DecomposeMathFunc& g, const FuncUnitInfo& info) {
             // The description is checked too, because setupParam writes the block's parameters
             // into it: the number 2 replaces the mode 7 that `with` had put in, and the text
             // "true" sets the interval flag.
             return verdict(dynamic_cast<const DMFxPReciprocal*>(&g) && info.inputInterval1To2 && info.mode == 2);
         }},
        {"fixed reciprocal, no interval word and a method that is no number",
         make<Recip>(),
         {{&A_MATH_INPUT_INTERVAL_1TO2, "yes"}, {&A_MATH_METHOD, "2"}},
         false,
         with(7),
         [](const DecomposeMathFunc& g, const FuncUnitInfo& info) {
             // Counterpart of the row above with unusable values: "yes" leaves the interval flag
             // false, and "2" given as text instead of a number leaves the mode at 7. Neither is
             // refused.
             return verdict(dynamic_cast<const DMFxPReciprocal*>(&g) && !info.inputInterval1To2 && info.mode == 7);
         }},
        {"reciprocal square root in fixed point", make<RecipSqrt>(), {}, false, single, is<DMFxPInvSQRT>()},
        {"reciprocal square root", make<RecipSqrt>(), {}, true, single, is<DMFloatInverseSqrt>()},
        {"sin without the reduction word",
         make<CVarTrigFuncFactory<DMFloatSinX>>(),
         {},
         true,
         single,
         is<DMFloatSinX>(reduced)},
        {"sin, reduction off",
         make<CVarTrigFuncFactory<DMFloatSinX>>(),
         {{&A_TRIG_RANGE_REDUCTION, "false"}},
         true,
         single,
         is<DMFloatSinX>([](const DMFloatSinX& g) { return g.getNoRangeReduction(); })},
        {"cos, reduction \"off\"",
         make<CVarTrigFuncFactory<DMFloatCosX>>(),
         {{&A_TRIG_RANGE_REDUCTION, "off"}},
         true,
         single,
         is<DMFloatCosX>(reduced)},
        {"exp", make<CVarMathFuncFactory<DMFloatExpE>>(), {}, true, single, is<DMFloatExpE>([](const DMFloatExpE& g) {
             return g.getFlag();
         })},
        {"log", make<CVarMathFuncFactory<DMFloatLoge>>(), {}, true, single, is<DMFloatLoge>([](const DMFloatLoge& g) {
             return g.getFlag();
         })},
        {"cast fixed to float", make<CVarCastFactory>(), {}, true, with(0), is<DMFxPToFP>()},
        {"cast float to fixed",
         make<CVarCastFactory>(),
         {},
         true,
         with(1, {16, 8, 1}),
         is<DMFPToFxP>([](const DMFPToFxP& g) { return g.getRounding() == 1; })},
        {"cast float to fixed from a float precision of single's layout",
         make<CVarCastFactory>(),
         {},
         true,
         [&](FuncUnitInfo& info) {
             // This must come before the flag is cleared, because it calls `single`, which sets
             // hostFloat to true. Mode and parameters equal those of the row above, so the change
             // from rounding 1 to 2 comes from the flag.
             with(1, {16, 8, 1})(info);
             info.hostFloat = false;
         },
         is<DMFPToFxP>([](const DMFPToFxP& g) { return g.getRounding() == 2; })},
        {"cast, mode 5", make<CVarCastFactory>(), {}, true, with(5, {5, 10}), is<DMFPIEEEToFPIEEE>()},
        {"adder tree, mode 0", make<CVarAdderTreeFactory>(), {}, true, with(0, {2, 0}), is<DMFloatFPCIEEEAdderTree>()},
        {"adder tree, mode -1",
         make<CVarAdderTreeFactory>(),
         {},
         true,
         with(-1, {2, 0}),
         is<DMFloatFPCIEEEAdderTree>()},
        {"adder tree, mode 2", make<CVarAdderTreeFactory>(), {}, true, with(2, {2, 0}), is<DMFloatFPCAdderTree>()},
        {"scalar product, mode 0",
         make<CVarScalarProductFactory>(),
         {},
         true,
         with(0, {4, 0}),
         is<DMFloatFPCIEEEDotProduct>()},
        {"scalar product, mode 1",
         make<CVarScalarProductFactory>(),
         {},
         true,
         with(1, {4, 0}),
         is<DMFloatFPCDotProduct>()},
        {"comparison by mode", make<CVarPrecCompareFactory>(), {}, true, with(3), is<DMFloatCompare>()},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.label);
        mgtest::DesignBuilder d;
        Model& model = *Model::create(d.design, "m");
        // Every row gets a divide block, even those for sin, casts or adder trees. What differs
        // between rows is thus the factory, the settings, the float flag and the description, not
        // the kind of the block.
        Block* b = d.block(model, "b", A_DIVIDE_BLOCK);
        // Settings must be on the block before initParam and setupParam are handed it. The
        // `number` flag decides between a numeric and a text value, which lets a row give the same
        // digits either way.
        for (const Setting& s : c.settings)
            b->setParam(s.key->get(d.ctx), s.number ? d.num(std::stoi(s.text)) : d.str(s.text));
        const std::unique_ptr<CVarMathFuncInterface> factory = c.factory();
        factory->initParam(*b, c.isFloat);
        FuncUnitInfo info;
        c.filled(info);
        factory->setupParam(info, *b);
        CModelOptions options(false);
        CModel cmodel(&options, "c");
        // createUnit returns a more general type, so the cast also tests that a generator unit
        // came back. The pointer is not deleted here. The assertion after it ends the whole test
        // on null, leaving later rows unrun.
        auto* unit = dynamic_cast<CMathFunc*>(factory->createUnit(&cmodel, "u", info));
        ASSERT_NE(nullptr, unit);
        EXPECT_TRUE(c.check(*unit->getDecompose(), info));
        // The enable is the generator's last input, so its index is one less than the input count.
        // In the single-bank polynomial test further down, x is port 0 and the enable is port 1.
        const int enable = unit->getDecompose()->countInputs() - 1;
        EXPECT_EQ(cmodel.GetVCC(), unit->getInPort(enable).getNet()) << "the enable";
        // The factory ties the enable and nothing else; the operand ports must come back without a
        // net.
        for (int k = 0; k < enable; ++k) EXPECT_EQ(nullptr, unit->getInPort(k).getNet()) << "input " << k;
    }
}

// The inputs and outputs the factories take: by the block's ports, by the
// polynomial's bank count, fixed by the kind.
TEST(UnitFactories, TakeTheirBlocksInputsAndOutputs) {
    struct CountCase {
        const char* label;
        std::function<std::unique_ptr<CModelGenPass::UnitFactory>()> factory;
        int ports;
        // Held as text so that null can mean that the parameter is absent, which differs from a
        // count of "0" that is really set on the block.
        const char* banks;  // "polynomialBanks", a number; null when absent
        int inputs, outputs;
    };
    const auto banks = make<CFusedHornerFactory>();
    // In the polynomial rows a second input appears with more than one bank and does not grow with
    // the count: 2 and 4 banks both give two inputs, while an absent count, 1, 0 and -3 give one.
    // The adder trees and the scalar product take as many inputs as the block has connected ports.
    const std::vector<CountCase> cases = {
        {"adder tree of three", make<CVarAdderTreeFactory>(), 3, nullptr, 3, 1},
        {"adder tree of five", make<CVarAdderTreeFactory>(), 5, nullptr, 5, 1},
        {"scalar product of four", make<CVarScalarProductFactory>(), 4, nullptr, 4, 1},
        {"polynomial without a bank count", banks, 1, nullptr, 1, 1},
        {"polynomial of one bank", banks, 1, "1", 1, 1},
        {"polynomial of two banks", banks, 2, "2", 2, 1},
        {"polynomial of four banks", banks, 2, "4", 2, 1},
        {"polynomial of no bank", banks, 1, "0", 1, 1},
        {"polynomial of -3 banks", banks, 1, "-3", 1, 1},
        {"min", make<CVarPrecMinMaxFactory<0>>(), 2, nullptr, 2, 1},
        {"min or max", make<CVarMinMaxCtrlFactory>(), 3, nullptr, 3, 1},
        {"fixed multi-function", make<CVarFusedMfuncFixedFactory>(), 5, nullptr, 5, 2},
        {"float multi-function", make<CVarFusedMfuncFloatFactory>(), 5, nullptr, 5, 2},
        {"fused sin and cos of pi x", make<CVarFixedSinCosFactory>(), 1, nullptr, 1, 2},
        {"fused add and subtract",
         [] { return std::make_unique<CVarPrecIn2Out2RoundFactory<DMFloatFusedAddSub>>(true); }, 2, nullptr, 2, 2},
        {"magnitude maximum", make<CVarMathInOutFactory<DMFloatMagMax, 2, 1>>(), 2, nullptr, 2, 1},
        {"square root", make<CVarMathFlFiFactory<CVarMathFuncRoundingFactory<DMFloatSqrt>, DMFxPSQRT>>(), 1, nullptr, 1,
         1},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.label);
        mgtest::DesignBuilder d;
        Model& model = *Model::create(d.design, "m");
        Block* in = d.block(model, "in", A_INPUT_BLOCK);
        Block* b = d.block(model, "b", A_ADD_BLOCK);
        // Port k of the block is fed by output k of the input block. The wiring has to exist
        // before initParam, since the adder trees of three and five differ in nothing but these
        // connections.
        for (int k = 0; k < c.ports; ++k) d.connect(d.wire(*in, d.num(k)), *b, d.num(k));
        if (c.banks) b->setParam(A_POLYNOMIAL_BANKS.get(d.ctx), d.num(std::stoi(c.banks)));
        const auto factory = c.factory();
        factory->initParam(*b, true);
        EXPECT_EQ(c.inputs, factory->numInputs());
        EXPECT_EQ(c.outputs, factory->numOutputs());
        // Inputs map to operands one to one, with no reordering: input 2 of a three-input unit is
        // operand 2.
        for (int k = 0; k < c.inputs; ++k) EXPECT_EQ(k, factory->inputIndex(k));
    }
}

// The ports and wires the factories name; without a name, the pass takes
// the operand or wire by number.
TEST(UnitFactories, NameTheirControlPortsAndResultWires) {
    mgtest::DesignBuilder d;
    // Flattens the pair into one string, the name or "-" when there is none, then the number, so
    // that "comparePortSelect -1" checks both halves at once.
    const auto port = [&](CModelGenPass::UnitFactory& f, int i) {
        const std::pair<ValueRefBase<const Value>, int> p = f.portMap(i);
        return (p.first.valid() ? p.first->toString() : std::string("-")) + " " + std::to_string(p.second);
    };
    const auto wire = [&](CModelGenPass::UnitFactory& f, int i) {
        const ValueRefBase<const Value> w = f.wireMap(i);
        return w.valid() ? w->toString() : std::string("-");
    };
    // None of these factories is given a block: the names are asked for without initParam or
    // setupParam, so they may not depend on either call.
    CVarCompareCtrlFactory compare;
    CVarMinMaxCtrlFactory minMax;
    CVarFusedMfuncFloatFactory floatUnit;
    CVarFusedMfuncFixedFactory fixedUnit;
    CVarFixedSinCosFactory sinCos;
    CVarMathFuncFactory<DMFloatSinX> plain;
    struct NameCase {
        std::string got, expected;
    };
    // Two patterns show up. The compare and min/max factories give -1 for each port asked, named
    // or not. The multi-function units and the plain factory give 0 for unnamed operands, and the
    // multi-function units give -1 for their named control ports.
    const std::vector<NameCase> cases = {
        {port(compare, 0), "- -1"},
        {port(compare, 1), "- -1"},
        {port(compare, 2), "comparePortSelect -1"},
        {port(minMax, 0), "- -1"},
        {port(minMax, 2), "minMaxPortSelect -1"},
        {port(floatUnit, 0), "- 0"},
        {port(floatUnit, 2), "- 0"},
        {port(floatUnit, 3), "floatMFuncPortS -1"},
        {port(floatUnit, 4), "floatMFuncPortOpcode -1"},
        {wire(floatUnit, 0), "floatMFuncWireOut"},
        {wire(floatUnit, 1), "floatMFuncWireFlag"},
        {port(fixedUnit, 1), "- 0"},
        {port(fixedUnit, 3), "fixedMFuncPortS -1"},
        {port(fixedUnit, 4), "fixedMFuncPortOpcode -1"},
        {wire(fixedUnit, 0), "fixedMFuncWireOut"},
        {wire(fixedUnit, 1), "fixedMFuncWireFlag"},
        {wire(sinCos, 0), "primWireOut"},
        {wire(sinCos, 1), "primWireAux"},
        {port(plain, 0), "- 0"},
        {wire(plain, 0), "-"},
    };
    // The rows have no label, so a failure reports the position in the table, counted from 0.
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(cases[k].expected, cases[k].got) << "case " << k;
}

// The table argument of the fixed-point sin and cos of pi x: the input's
// fraction bits less 2, at most 10.
TEST(UnitFactories, SinCosPiTableArgument) {
    // Pairs of fraction bits and expected result. 14 gives 12, cut to 10; 12 gives exactly 10; 11
    // gives 9, just under the cap. There is no lower bound: a single fraction bit gives -1.
    const std::vector<std::pair<int, int>> cases = {{14, 10}, {12, 10}, {11, 9}, {8, 6}, {1, -1}};
    for (const auto& [fraction, bits] : cases)
        EXPECT_EQ(bits, opmath::sinCosPiTableBits(FixedPoint(fraction + 2, fraction, true))) << fraction;
}

// A polynomial block whose coefficients need more than a double's 53
// bits: the unit's generator evaluates with them exactly, and the factory
// holds none of its values once the unit is made, block after block.
TEST(FusedHornerFactory, TakesCoefficientsAtFullPrecisionAndLetsThemGo) {
    mgtest::DesignBuilder d;
    Model& model = *Model::create(d.design, "m");
    // a0 = 1 + 2^-60, a1 = 1/2, a2 = -3 2^-70.
    mpz_class a0 = (mpz_class(1) << 60) + 1, a2 = -3;
    TupleValue::Elements bank = {NumberValue::fromMPZ(a0.get_mpz_t(), 60, d.ctx), NumberValue::get(0.5, d.ctx),
                                 NumberValue::fromMPZ(a2.get_mpz_t(), 70, d.ctx)};
    // One factory serves all twenty blocks, unlike the other tests, so values left over from one
    // block would show in the counts of the next.
    CFusedHornerFactory factory;
    CModelOptions options(false);
    CModel cmodel(&options, "c");
    for (int block = 0; block < 20; ++block) {
        Block* b = d.block(model, "p" + std::to_string(block), A_POLYNOMIAL_BLOCK);
        // The data is a tuple of banks, each a tuple of coefficients from the constant term
        // upwards. Here one bank holds a0, a1 and a2, and no bank count is set on the block.
        b->setParam(A_POLYNOMIAL_DATA.get(d.ctx),
                    TupleValue::get(TupleValue::Elements{TupleValue::get(bank, d.ctx)}, d.ctx));
        factory.initParam(*b, true);
        FuncUnitInfo info;
        info.wE = 8;
        info.wF = 23;
        factory.setupParam(info, *b);
        ASSERT_EQ(1u, info.coefficientBanks.size());
        ASSERT_EQ(3u, info.coefficientBanks[0].size());
        // Between setupParam and createUnit the factory holds one value per coefficient. A count
        // of 6 in the second round would mean that the first block's values had stayed.
        EXPECT_EQ(3u, factory.heldValues());
        auto* unit = dynamic_cast<CMathFunc*>(factory.createUnit(&cmodel, "u", info));
        ASSERT_NE(nullptr, unit);
        // Checked before the evaluation below on purpose: the generator then computes after the
        // factory has let go, so it must have coefficients of its own.
        EXPECT_EQ(0u, factory.heldValues()) << "block " << block;
        EXPECT_EQ(cmodel.GetVCC(), unit->getInPort(1).getNet());

        // p(0) = a0 and p(1) = a0 + a1 + a2, exactly at 100 bits.
        for (int x : {0, 1}) {
            std::vector<NumValue> in, out;
            // Just x is passed, not the enable, and `out` starts empty for Function to fill.
            in.emplace_back(100);
            mpfr_set_si(in[0].mpfr(), x, MPFR_RNDN);
            unit->getDecompose()->Function(out, in, {100}, {MPFR_RNDN});
            optest::Mpfr exact(100);
            // 100 bits leave room to spare: p(1) runs from 2^0 down to 2^-70, which is 71 bits, so
            // no step of the reference value rounds and the result can be compared for equality.
            mpfr_set_z_2exp(exact, a0.get_mpz_t(), -60, MPFR_RNDN);
            if (x == 1) {
                mpfr_add_d(exact, exact, 0.5, MPFR_RNDN);
                mpfr_sub_d(exact, exact, std::ldexp(3.0, -70), MPFR_RNDN);
            }
            ASSERT_EQ(1u, out.size());
            // Equality is exact, with no tolerance. The message shows the result as a double, so a
            // wrong value that differs in the low bits may still print as the expected one.
            EXPECT_TRUE(mpfr_equal_p(exact, out[0].mpfr()))
                << "p(" << x << ") = " << mpfr_get_d(out[0].mpfr(), MPFR_RNDN);
        }
    }
}

// Polynomial data the factory cannot use is refused, naming the block.
TEST(FusedHornerFactory, RefusesDataWithoutUsableBanks) {
    struct DataCase {
        const char* label;
        // A function of the builder rather than a ready value, because values belong to a context
        // and each row makes its own.
        std::function<ValueRefBase<Value>(mgtest::DesignBuilder&)> data;  // null: absent
        int banks;                                                        // 0: no bank count
    };
    // Returns the common reference type so that a tuple can itself be an element of another tuple,
    // as banks inside the data require.
    const auto tuple = [](mgtest::DesignBuilder& d, TupleValue::Elements e) {
        return ValueRefBase<Value>(TupleValue::get(e, d.ctx));
    };
    const std::vector<DataCase> cases = {
        {"no data", nullptr, 0},
        {"a number", [](mgtest::DesignBuilder& d) { return ValueRefBase<Value>(d.num(1)); }, 0},
        {"no bank", [&](mgtest::DesignBuilder& d) { return tuple(d, {}); }, 0},
        {"numbers for banks",
         [&](mgtest::DesignBuilder& d) {
             return tuple(d, {d.num(1), d.num(2)});
         },
         0},
        {"an empty bank", [&](mgtest::DesignBuilder& d) { return tuple(d, {tuple(d, {})}); }, 0},
        {"a coefficient that is text",
         [&](mgtest::DesignBuilder& d) {
             // The first coefficient is a proper number; a single bad one is enough to refuse the
             // whole block.
             return tuple(d, {tuple(d, {d.num(1), d.str("half")})});
         },
         0},
        {"one bank where two are counted",
         [&](mgtest::DesignBuilder& d) {
             return tuple(d, {tuple(d, {d.num(1), d.num(2)})});
         },
         2},
        {"two banks where one is counted",
         [&](mgtest::DesignBuilder& d) {
             // With the row above this shows that the count must match the data in both
             // directions: too few banks and too many are both refused.
             return tuple(d, {tuple(d, {d.num(1), d.num(2)}), tuple(d, {d.num(3), d.num(4)})});
         },
         1},
    };
    for (const DataCase& c : cases) {
        mgtest::DesignBuilder d;
        Model& model = *Model::create(d.design, "m");
        Block* b = d.block(model, "poly", A_POLYNOMIAL_BLOCK);
        // An empty function leaves the parameter off the block altogether, which is a separate
        // case from data that is present but an empty tuple.
        if (c.data) b->setParam(A_POLYNOMIAL_DATA.get(d.ctx), c.data(d));
        if (c.banks) b->setParam(A_POLYNOMIAL_BANKS.get(d.ctx), d.num(c.banks));
        CFusedHornerFactory factory;
        // Stands outside the try block, so the refusal has to come from setupParam; an exception
        // thrown here would fail the test.
        factory.initParam(*b, true);
        FuncUnitInfo info;
        try {
            factory.setupParam(info, *b);
            // Reached when setupParam returns normally. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const FENBAException& e) {
            EXPECT_EQ("MODELGEN_BAD_PARAMETER", e.getKey()) << c.label;
            // The block is named by its path, model "m" and then block "poly", so the message must
            // identify it within the design and not just by its own name.
            EXPECT_NE(std::string::npos, e.getMessage().find("m/poly")) << c.label << ": " << e.getMessage();
        }
    }
}

// The kinds registered to prefer a native builder get it for fixed-point
// blocks; the others go to their factory whatever the format.
TEST(Registration, NativeBuildersServeTheFixedPointKindsThatPreferThem) {
    requireMathematicalFunctions();
    struct KindCase {
        const StaticString* kind;
        int operands;
        const StaticString* control;
        bool native;
    };
    // Reciprocal and square root are the two rows that expect a factory unit although their
    // operands are in fixed point; the other kinds expect the native builder.
    const std::vector<KindCase> cases = {
        {&A_MIN_BLOCK, 2, nullptr, true},
        {&A_MAX_BLOCK, 2, nullptr, true},
        {&A_CMP_LT_BLOCK, 2, nullptr, true},
        {&A_CMP_GE_BLOCK, 2, nullptr, true},
        {&A_CMP_EQ_BLOCK, 2, nullptr, true},
        {&A_CMP_NE_BLOCK, 2, nullptr, true},
        {&A_CAST_BLOCK, 1, nullptr, true},
        {&A_ABS_BLOCK, 1, nullptr, true},
        {&A_ADD_BLOCK, 2, nullptr, true},
        {&A_SCALAR_PRODUCT_BLOCK, 2, nullptr, true},
        {&A_MINMAX_BLOCK, 2, &A_MINMAX_PORT_SELECT, true},
        {&A_COMPARECTRL_BLOCK, 2, &A_COMPARE_PORT_SELECT, true},
        {&A_RECIPROCAL_BLOCK, 1, nullptr, false},
        {&A_SQRT_BLOCK, 1, nullptr, false},
        {&A_DIVIDE_BLOCK, 2, nullptr, true},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind->getString());
        mgtest::DesignBuilder d;
        Model& top = *Model::create(d.design, "top");
        Block* in = d.block(top, "in", A_INPUT_BLOCK);
        Block* b = d.block(top, "op", *c.kind);
        const NumTypeSpec operand = NumTypeSpec::ufixed(4, 8);
        for (int k = 0; k < c.operands; ++k) d.connect(d.typedInput(top, *in, k, operand), *b, d.num(k));
        // The control signal takes the next free input number after the operands, 2 for the
        // two-operand kinds, and is connected to a port known by name instead of by number.
        if (c.control)
            d.connect(d.typedInput(top, *in, c.operands, NumTypeSpec::ufixed(1, 0)), *b, c.control->get(d.ctx));
        Block* out = d.block(top, "out", A_OUTPUT_BLOCK);
        d.connect(d.wire(*b, A_PRIM_WIRE_OUT.get(d.ctx)), *out, d.num(0));
        mgtest::Generated generated(d.design);
        // Detects the route by its product: a CMathFunc among the model's units, the class that
        // createUnit's result is cast to in the tests above, means that a factory was used. All
        // units are scanned, since the model may hold others.
        bool factoryUnit = false;
        for (const auto& unit : generated.model("top").getUnits())
            factoryUnit = factoryUnit || dynamic_cast<const CMathFunc*>(unit.get()) != nullptr;
        // Tests both directions: a native kind must leave no generator unit in the model, and the
        // others must leave at least one.
        EXPECT_EQ(!c.native, factoryUnit);
    }
}

}  // namespace
