// The native units built, made and run between boundary units, with their
// ports typed as the callers type them: the floating-point ones against MPFR
// and the host's float arithmetic, the fixed-point ones against GMP, and
// each one's Function against its netlist.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <random>

#include "float_support.h"
#include "unitcore/boundary.h"
#include "unitcore/modeloptions.h"
#include "unitcore/units.h"

namespace {

using namespace uctest;

// A unit fed by an input unit (one port per data input) and read by an
// output unit per output, their buffers bound.
struct UnitBench {
    // Declared ahead of model, which is built from its address: members are constructed in this
    // order and destroyed in reverse, so the options outlive the model.
    CModelOptions options{true};
    CModel model{&options, "unit"};
    // The input unit reads these words through a raw pointer taken once in attach. Later
    // assignments must keep the number of inputs that attach set, so that the vector reuses its
    // storage and the pointer stays valid.
    std::vector<std::int64_t> in;
    // Each output unit writes through a pointer to its own element, so this vector must not be
    // resized after attach.
    std::vector<std::int64_t> out;
    std::vector<CNet*> inNets, outNets;
    // Cycles from input to output, known only after make(); until then evaluate would run a single
    // cycle.
    int latency = 0;

    // Set before a test constructs its unit in the model, so the clock is in place by the time
    // Make runs.
    UnitBench() { options.clockMHz = 200; }

    // Nets of these formats on the unit's first input ports and its outputs
    // (connect = false leaves the connection to the unit's own Connect).
    void attach(CFuncUnit* unit, const std::vector<const Type*>& inputs, const std::vector<const Type*>& outputs,
                bool connect = true) {
        // Input k is named "x" plus k and has index k, which is also its position in `in`. Callers
        // therefore list the types in the order of the unit's port numbers.
        std::vector<BoundaryPort> ports;
        for (size_t k = 0; k < inputs.size(); ++k) ports.push_back({"x" + std::to_string(k), static_cast<int>(k)});
        auto* source = new CGPIn(&model, "in", ports);
        for (size_t k = 0; k < inputs.size(); ++k) {
            inNets.push_back(new CNet(&model));
            // The Signal is created for its effect on the net alone: it gives the net its type and
            // name, and the bench keeps no pointer to it.
            new Signal(inputs[k], inNets.back(), ports[k].name, "t");
            source->getOutPort(static_cast<int>(k)).connect(inNets.back());
            if (connect) unit->getInPort(static_cast<int>(k)).connect(inNets.back());
        }
        // Both vectors get their final size before any address into them is handed out below;
        // sizing them later could move the storage away from the boundary units.
        in.assign(inputs.size(), 0);
        out.assign(outputs.size(), 0);
        source->SetValuePtr(in.data());
        for (size_t j = 0; j < outputs.size(); ++j) {
            outNets.push_back(new CNet(&model));
            new Signal(outputs[j], outNets.back(), "y" + std::to_string(j), "t");
            if (connect) unit->getOutPort(static_cast<int>(j)).connect(outNets.back());
            // One output unit per result, each with a single port 0 that writes one word, so
            // results of different formats can be typed separately.
            auto* sink = new CGPOut(&model, "out" + std::to_string(j), {{"y", static_cast<int>(j)}});
            sink->getInPort(0).connect(outNets.back());
            sink->getInPort(0).setType(outputs[j]);
            sink->SetValuePtr(&out[j]);
        }
    }
    // To be called once, after the unit's ports are typed and attach has run. The latency is asked
    // of the model after Make and Reset, and evaluate and the streaming tests all count cycles by
    // it.
    void make() {
        model.Make();
        model.Reset();
        latency = model.inputToOutputLatency(true);
    }
    // The outputs for inputs held through the pipeline.
    const std::vector<std::int64_t>& evaluate(const std::vector<std::int64_t>& values) {
        in = values;
        // One cycle more than the latency: with a latency of 3 the model executes 4 times, and the
        // last execution shows the result of the held inputs. The returned reference is to `out`,
        // so the next call overwrites it.
        for (int n = 0; n <= latency; ++n) model.Execute();
        return out;
    }
};

// mpz_get_ui gives the low bits of the magnitude, so this is meant for nonnegative bit patterns of
// at most 64 bits. A double with its sign bit set comes out as a negative word with the same bits.
std::int64_t wordOf(mpz_srcptr v) { return static_cast<std::int64_t>(mpz_get_ui(v)); }

// The way back from a word. A negative word turns into a large positive integer, -1 into 2^64 - 1,
// so callers cut the result to the width of the format before comparing it.
void setWord(mpz_ptr v, std::int64_t word) { mpz_set_ui(v, static_cast<unsigned long>(word)); }

// A floating-point unit of two or three operands against the definition.
struct FloatCase {
    const char* name;
    // Formats in the order of the unit's input ports; their number also decides how many samplers
    // and nets the test makes.
    std::vector<IeeeFormat> operands;
    IeeeFormat result;
    Op op;
    // True for units that don't round ties to even. It selects the reference's tie rule and also
    // leaves out the comparison with Function, which is asked for MPFR_RNDN.
    bool tiesAway;
    // Constructs the unit inside the given model. It runs once per case, on a fresh bench, and
    // must leave the unit's ports typed or its formats given to the constructor.
    std::function<CFuncUnit*(CModel*)> build;
};

// The build functions capture by value because they are called after this function has returned; a
// reference to the local formats or to the helper would dangle by then.
std::vector<FloatCase> floatCases() {
    const auto ieee = [](CFuncUnit* u, const std::vector<IeeeFormat>& ins, IeeeFormat out) {
        for (size_t i = 0; i < ins.size(); ++i) u->getInPort(static_cast<int>(i)).setIEEE(ins[i].wE, ins[i].wF);
        u->getOutPort(0).setIEEE(out.wE, out.wF);
        return u;
    };
    // Exponent and fraction widths. With the sign bit they make words of 32, 64 and 16 bits.
    const IeeeFormat s{8, 23}, d{11, 52}, h{5, 10};
    return {
        {"CFloatAdd correctly rounded",
         {s, s},
         s,
         Op::Add,
         false,
         [=](CModel* m) {
             return ieee(new CFloatAdd(m, "fpAddTest", 8, 23, 2, false, 1, 0, false, false), {s, s}, s);
         }},
        {"CFloatAdd faithful: ties away",
         {h, h},
         h,
         Op::Add,
         true,
         [=](CModel* m) {
             return ieee(new CFloatAdd(m, "fpAddTest", 5, 10, 2, true, 0, 0, false, false), {h, h}, h);
         }},
        {"CFloatAdd dual path: ties away",
         {h, h},
         h,
         Op::Sub,
         true,
         [=](CModel* m) {
             return ieee(new CFloatAdd(m, "fpSubTest", 5, 10, 2, false, 1, 1, true, true), {h, h}, h);
         }},
        {"CFloatAdd subtracting",
         {d, d},
         d,
         Op::Sub,
         false,
         [=](CModel* m) {
             return ieee(new CFloatAdd(m, "fpSubTest", 11, 52, 2, false, 1, 0, false, true), {d, d}, d);
         }},
        {"CFloatMult of mixed formats",
         {s, d},
         s,
         Op::Mul,
         false,
         [=](CModel* m) {
             return ieee(new CFloatMult(m, "fpMulTest", -1, -1, 1, true, false), {s, d}, s);
         }},
        {"CFloatMult without the tie rule",
         {h, h},
         h,
         Op::Mul,
         true,
         [=](CModel* m) { return new CFloatMult(m, "fpMulTest", 5, 10, 1, false, true); }},
        {"CFloatMultAdd",
         {s, s, s},
         s,
         Op::MultAdd,
         false,
         [=](CModel* m) {
             return ieee(new CFloatMultAdd(m, "fpMultAddTest", 8, 23, 1, true, false), {s, s, s}, s);
         }},
        {"CFloatMultAdd subtracting",
         {h, h, h},
         h,
         Op::MultSub,
         false,
         [=](CModel* m) { return new CFloatMultAdd(m, "fpMultAddTest", 5, 10, 1, false, true); }},
    };
}

// Keeps the order of the formats, since attach matches types to ports by position.
std::vector<const Type*> ieeeTypes(const std::vector<IeeeFormat>& formats) {
    std::vector<const Type*> types;
    for (const IeeeFormat& f : formats) types.push_back(FloatingPoint::get(f.wE, f.wF));
    return types;
}

}  // namespace

// Checks each case twice on the same operands: the built netlist against the reference bit for
// bit, then the unit's Function against the same expected value where the two are comparable.
TEST(Units, FloatingPointUnitsMatchMpfrAndTheirFunction) {
    for (const FloatCase& c : floatCases()) {
        SCOPED_TRACE(c.name);
        UnitBench bench;
        CFuncUnit* unit = c.build(&bench.model);
        bench.attach(unit, ieeeTypes(c.operands), ieeeTypes({c.result}));
        bench.make();
        EXPECT_GT(bench.latency, 0);
        Reference reference(c.operands, c.result, false, c.tiesAway);
        std::deque<IeeeSampler> samplers;
        for (size_t i = 0; i < c.operands.size(); ++i) samplers.emplace_back(c.operands[i], 40 + i);
        // Three operands even for units of two, because the reference's load takes three; the
        // unused third keeps its initial value.
        std::vector<Mpz> operands(3);
        Mpz got;
        for (int n = 0; n < 20000; ++n) {
            std::vector<std::int64_t> words;
            for (size_t i = 0; i < c.operands.size(); ++i) {
                // The pattern of operand 0 is handed to a later sampler only when both formats
                // agree, as in the mixed s by d multiplication the same bits would mean an
                // unrelated number.
                const bool sameFormat = c.operands[i].wE == c.operands[0].wE && c.operands[i].wF == c.operands[0].wF;
                samplers[i].draw(operands[i].value, i > 0 && sameFormat ? operands[0].value : nullptr);
                words.push_back(wordOf(operands[i].value));
            }
            setWord(got.value, bench.evaluate(words)[0]);
            // Keeps sign, exponent and fraction only: 5 + 10 + 1 = 16 bits for the half format,
            // all 64 for the double one. Without it, a word with bits set above the format would
            // not compare equal to a pattern.
            mpz_fdiv_r_2exp(got.value, got.value, static_cast<mp_bitcnt_t>(c.result.wE + c.result.wF + 1));
            reference.load(operands[0].value, operands[1].value, operands[2].value);
            mpfr_srcptr expected = reference.compute(c.op);
            ASSERT_EQ("", reference.mismatch(got.value, expected))
                << hex(operands[0].value) << " " << hex(operands[1].value);
            // The Function agrees wherever the format's range plays no part
            // (operands that flush to zero given as zeros).
            if (c.tiesAway || !mpfr_regular_p(expected) || mpfr_get_exp(expected) <= c.result.emin()) continue;
            std::vector<NumValue> in, out;
            for (size_t i = 0; i < c.operands.size(); ++i) {
                // One bit more than the fraction for the implied leading one, so unpacking is
                // exact. The pointer is used only within this pass, since a later emplace_back may
                // move the vector's elements.
                mpfr_ptr v = in.emplace_back(c.operands[i].wF + 1).mpfr();
                unpackIEEE(v, operands[i].value, c.operands[i].wE, c.operands[i].wF);
                // Small operands become +0 whatever their sign. The sign can't matter here,
                // because cases with a zero result have been skipped above.
                if (mpfr_regular_p(v) && mpfr_get_exp(v) <= c.operands[i].emin()) mpfr_set_zero(v, 1);
            }
            // The cases hand back the base type, so the interface is reached by a cross cast;
            // every unit in floatCases has to implement it. Function takes one precision and one
            // rounding mode per output.
            dynamic_cast<CFuncUnitCleanInterface*>(unit)->Function(out, in, {static_cast<unsigned>(c.result.wF + 1)},
                                                                   {MPFR_RNDN});
            ASSERT_TRUE(mpfr_equal_p(out[0].mpfr(), expected));
        }
    }
}

// One netlist serves both operations, and the select is changed on each evaluation, so a select
// that failed to travel with its operands or was ignored would show up at once.
TEST(Units, AddSubtracterFollowsItsSelect) {
    UnitBench bench;
    auto* unit = new CFloatAddSub(&bench.model, "fpAddSubTest", 8, 23, 1, false, 1, 0, 0);
    unit->getInPort(CFloatAddSub::I_A).setIEEE(8, 23);
    unit->getInPort(CFloatAddSub::I_B).setIEEE(8, 23);
    unit->getInPort(CFloatAddSub::I_ADD).setFixedPoint(false, 1, 0);
    unit->getOutPort(CFloatAddSub::O_Q).setIEEE(8, 23);
    // The nets go to ports 0, 1 and 2 in this order, which must be the order of I_A, I_B and
    // I_ADD; the words given to evaluate below follow it too.
    bench.attach(unit, {FloatingPoint::get(8, 23), FloatingPoint::get(8, 23), Unsigned(1)},
                 {FloatingPoint::get(8, 23)});
    bench.make();
    Reference reference(IeeeFormat{8, 23}, false);
    IeeeSampler sampler(IeeeFormat{8, 23}, 3);
    Mpz a, b, got;
    for (int n = 0; n < 20000; ++n) {
        sampler.draw(a.value);
        sampler.draw(b.value, a.value);
        const bool add = n % 2 == 0;
        setWord(got.value, bench.evaluate({wordOf(a.value), wordOf(b.value), add ? 1 : 0})[0]);
        // The third operand only fills the argument list; addition and subtraction have two.
        reference.load(a.value, b.value, b.value);
        ASSERT_EQ("", reference.mismatch(got.value, reference.compute(add ? Op::Add : Op::Sub)))
            << hex(a.value) << " " << hex(b.value);
    }
    // Function gets the select as a number among its operands: with 0 it subtracts, 1.5 - 0.25 =
    // 1.25, and all the values are exact at 24 bits.
    std::vector<NumValue> out;
    std::vector<NumValue> in(3, NumValue(24));
    mpfr_set_d(in[0].mpfr(), 1.5, MPFR_RNDN);
    mpfr_set_d(in[1].mpfr(), 0.25, MPFR_RNDN);
    mpfr_set_ui(in[2].mpfr(), 0, MPFR_RNDN);
    unit->Function(out, in, {24}, {MPFR_RNDN});
    EXPECT_EQ(1.25, mpfr_get_d(out[0].mpfr(), MPFR_RNDN));
}

TEST(Units, ConstantMultiplierRoundsTheProductOnceForTheConstantAsGiven) {
    // At 24 bits the constant fits the significand of the operand's format, at 60 it doesn't. In
    // the second case, a unit that first rounded 1/3 to 24 bits would round twice and miss some
    // products.
    for (const mpfr_prec_t precision : {24, 60}) {
        UnitBench bench;
        simulation::MPFR c(precision);
        mpfr_set_ui(c.value, 1, MPFR_RNDN);
        mpfr_div_ui(c.value, c.value, 3, MPFR_RNDN);
        auto* unit = new CFPConstMult(&bench.model, "constMult", 8, 23, c.value);
        // Overwritten before Make, so a unit that still looked at the caller's variable while
        // being built would multiply by 5 and fail the comparison below.
        mpfr_set_ui(c.value, 5, MPFR_RNDN);  // the unit keeps its own copy
        unit->getInPort(CFPConstMult::I_X).setIEEE(8, 23);
        unit->getOutPort(CFPConstMult::O_R).setIEEE(8, 23);
        bench.attach(unit, {FloatingPoint::get(8, 23)}, {FloatingPoint::get(8, 23)});
        bench.make();
        // The constant as an operand of a format that holds it.
        const IeeeFormat cf{11, static_cast<int>(precision) - 1};
        // The variable holds 5 by now, so 1/3 is computed again at the same precision and
        // rounding, giving the very value the unit was constructed with.
        mpfr_set_ui(c.value, 1, MPFR_RNDN);
        mpfr_div_ui(c.value, c.value, 3, MPFR_RNDN);
        // Kept as a big integer, as for 60 bits the format is 1 + 11 + 59 = 71 bits wide and would
        // not fit a word. The conversion is exact, since the fraction width is the precision less
        // one.
        const simulation::MPZ cBits = unitcore::packFloatingPointToMPZ(c.value, cf.wE, cf.wF, false, false);
        Reference reference({IeeeFormat{8, 23}, cf}, IeeeFormat{8, 23}, false);
        IeeeSampler sampler(IeeeFormat{8, 23}, 8);
        Mpz x, got;
        for (int n = 0; n < 20000; ++n) {
            sampler.draw(x.value);
            setWord(got.value, bench.evaluate({wordOf(x.value)})[0]);
            reference.load(x.value, cBits.value, cBits.value);
            ASSERT_EQ("", reference.mismatch(got.value, reference.compute(Op::Mul)))
                << precision << " " << hex(x.value);
        }
    }
}

// Feeds new inputs in every cycle instead of using evaluate: the unit has state, and inputs held
// through the pipeline would be accumulated several times.
TEST(Units, MultiplyAccumulatorsAccumulateAsTheHostDoes) {
    for (const bool accOnly : {false, true}) {
        SCOPED_TRACE(accOnly ? "accumulator" : "multiply-accumulator");
        UnitBench bench;
        // The expected values come from the host's float arithmetic, which keeps subnormals, so
        // the unit is built to do the same.
        bench.options.subnormals = true;
        auto* unit = new CFloatMultAcc(&bench.model, "fpMultAccTest", 8, 23, accOnly);
        unit->getInPort(CFloatMultAcc::I_ACC).setFixedPoint(false, 1, 0);
        unit->getInPort(CFloatMultAcc::I_A).setIEEE(8, 23);
        if (!accOnly) unit->getInPort(CFloatMultAcc::I_B).setIEEE(8, 23);
        unit->getOutPort(CFloatMultAcc::O_Q).setIEEE(8, 23);
        // The order of ports is the accumulate flag, A, then B. The accumulator alone has no B, so
        // neither a type nor a word is given for it.
        std::vector<const Type*> inputs = {Unsigned(1), FloatingPoint::get(8, 23)};
        if (!accOnly) inputs.push_back(FloatingPoint::get(8, 23));
        bench.attach(unit, inputs, {FloatingPoint::get(8, 23)});
        bench.make();
        // What comes ahead of the loop (decoding, the product) is pipelined,
        // the loop is not: the outputs lag by those stages.
        EXPECT_GT(bench.latency, 0);
        // Results waiting for the pipeline. One is added per cycle and one removed per cycle once
        // the latency has passed, so the front is the result of cycle n - latency.
        std::deque<float> results;
        std::mt19937 random(12);
        std::uniform_real_distribution<float> value(-4.0f, 4.0f);
        float r = 0.0f;
        NumValue accumulator(24);  // as the test bench starts it: +0, don't care
        mpfr_set_zero(accumulator.mpfr(), 1);
        accumulator.dontCare = 1;
        for (int n = 0; n < 5000; ++n) {
            // False about once in eight cycles, which restarts the sum, so that runs of different
            // lengths occur.
            const bool accumulate = random() % 8 != 0;
            const float a = value(random), b = value(random);
            bench.in = {accumulate ? 1 : 0, bitCast<std::uint32_t>(a)};
            // Stays within the storage attach sized for three inputs, so the pointer held by the
            // input unit remains valid.
            if (!accOnly) bench.in.push_back(bitCast<std::uint32_t>(b));
            bench.model.Execute();
            // The model of one step: without accumulate the sum restarts from a, or from a * b
            // rounded. With it, std::fma rounds product and sum once; r + a * b could round twice
            // and differ in the last bit.
            r = accOnly ? (accumulate ? r + a : a) : (accumulate ? std::fma(a, b, r) : a * b);
            results.push_back(r);
            // With a latency of 2 the first comparison is at n = 2, when the queue holds the
            // results of cycles 0, 1 and 2 and the front is that of cycle 0.
            if (n >= bench.latency) {
                ASSERT_EQ(bitCast<std::uint32_t>(results.front()), static_cast<std::uint32_t>(bench.out[0]))
                    << "cycle " << n;
                results.pop_front();
            }
            // The Function, fed its previous result, follows it.
            std::vector<NumValue> in(2, NumValue(24)), out;
            mpfr_set_ui(in[0].mpfr(), accumulate ? 1 : 0, MPFR_RNDN);
            mpfr_set_flt(in[1].mpfr(), a, MPFR_RNDN);
            if (!accOnly) {
                in.emplace_back(24);
                mpfr_set_flt(in.back().mpfr(), b, MPFR_RNDN);
            }
            // The running sum is the last operand, at index 2 for the accumulator and 3 for the
            // multiply-accumulator. Function gets the earlier sum from its caller here, so this
            // check needs no latency and compares cycle n with itself.
            in.push_back(accumulator);
            unit->Function(out, in, {24}, {MPFR_RNDN});
            ASSERT_EQ(r, mpfr_get_flt(out[0].mpfr(), MPFR_RNDN)) << "cycle " << n;
            // The mark survives only while nothing has restarted the sum. The first cycle without
            // accumulate clears it, and from then on accumulator.dontCare stays 0.
            EXPECT_EQ(accumulate && accumulator.dontCare, out[0].dontCare == 1);
            accumulator = out[0];
        }
    }
}

// Runs the same checks for both ways of giving the formats: as constructor arguments of
// CFloatScalarProduct, or port by port on a CFP_ScalarProduct.
TEST(Units, ScalarProductsChainFusedMultiplyAdds) {
    for (const bool typedByConstructor : {false, true}) {
        UnitBench bench;
        bench.options.subnormals = true;
        CFP_ScalarProduct* unit = typedByConstructor
                                      ? new CFloatScalarProduct(&bench.model, "fpScalarProduct", 3, false, 8, 23)
                                      : new CFP_ScalarProduct(&bench.model, "dp", 3, false);
        if (!typedByConstructor) {
            for (int k = 0; k < 3; ++k) {
                // The ports alternate A0, B0, A1, B1 and so on, hence the step of 2.
                unit->getInPort(CFP_ScalarProduct::I_A0 + 2 * k).setIEEE(8, 23);
                unit->getInPort(CFP_ScalarProduct::I_B0 + 2 * k).setIEEE(8, 23);
            }
            unit->getOutPort(CFP_ScalarProduct::O_Q).setIEEE(8, 23);
        }
        // The nets are made but left unconnected on the unit's side, so the test covers the unit's
        // own Connect.
        bench.attach(unit, std::vector<const Type*>(6, FloatingPoint::get(8, 23)), {FloatingPoint::get(8, 23)}, false);
        const std::vector<CNet*>& n = bench.inNets;
        // Even nets are the first factors and odd ones the second, matching the alternation of the
        // ports and of the words passed to evaluate.
        unit->Connect(bench.outNets[0], bench.model.GetVCC(), {n[0], n[2], n[4]}, {n[1], n[3], n[5]});
        bench.make();
        // The product and the two multiply-adds, pipelined as datapaths.
        EXPECT_GT(bench.latency, 3);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        for (int t = 0; t < 3000; ++t) {
            float x[6];
            std::vector<std::int64_t> words;
            std::vector<NumValue> in;
            for (float& v : x) {
                v = value(random);
                words.push_back(bitCast<std::uint32_t>(v));
                in.emplace_back(24);
                mpfr_set_flt(in.back().mpfr(), v, MPFR_RNDN);
            }
            // The order of rounding is part of the result: x[0] * x[1] is rounded by itself, then
            // each fma adds one exact product and rounds once. Starting from another pair could
            // change the last bit.
            const float expected = std::fma(x[4], x[5], std::fma(x[2], x[3], x[0] * x[1]));
            ASSERT_EQ(bitCast<std::uint32_t>(expected), static_cast<std::uint32_t>(bench.evaluate(words)[0])) << t;
            std::vector<NumValue> out;
            unit->Function(out, in, {24}, {MPFR_RNDN});
            ASSERT_EQ(expected, mpfr_get_flt(out[0].mpfr(), MPFR_RNDN)) << t;
        }
    }
}

// Overflows in the chain: a running sum that overflowed and a product that
// overflows the other way are infinity - infinity, NaN (the fused step alone
// keeps the sum's infinity); an overflow of one sign stays an infinity, and
// a product beyond the range that the sum brings back is a number.
TEST(Units, ScalarProductsGiveNaNForOverflowsOfBothSigns) {
    const float inf = HUGE_VALF, nan = NAN;
    // In the first row the second product is about -2.2e39 and the fourth about 1.4e61, both
    // beyond the float range of 3.4e38, so infinities of opposite sign meet. In the fifth row
    // -2e38 * 2 is out of range, but 3e38 - 4e38 = -1e38 is not, so the result is finite.
    struct Case {
        std::vector<float> pairs;  // a0, b0, a1, b1, ...
        float expected;
    } cases[] = {
        {{-4.7136200870868694e-32f, 83146.09375f, 5.1210144884391189e+35f, -4309.31787109375f, 29689776.0f,
          1.3576717874941302e-12f, 2.6725745768949337e+37f, 5.252195883767364e+23f},
         nan},
        {{1e38f, 10.0f, 1e38f, 10.0f}, inf},
        {{1e38f, -10.0f, -1e38f, 10.0f}, -inf},
        {{1e38f, 10.0f, -1e38f, 1.0f}, inf},
        {{3e38f, 1.0f, -2e38f, 2.0f}, std::fma(-2e38f, 2.0f, 3e38f)},
        {{inf, 1.0f, -1e38f, 10.0f}, nan},
        {{inf, 1.0f, 1e38f, 10.0f}, inf},
        {{-1e38f, 10.0f, inf, 1.0f}, nan},
    };
    for (const Case& c : cases) {
        // The number of products follows from the row, and each row has at least two pairs, which
        // the failure messages rely on when they print the second.
        const int n = static_cast<int>(c.pairs.size() / 2);
        UnitBench bench;
        auto* unit = new CFloatScalarProduct(&bench.model, "fpScalarProduct", n, false, 8, 23);
        bench.attach(unit, std::vector<const Type*>(2 * n, FloatingPoint::get(8, 23)), {FloatingPoint::get(8, 23)},
                     false);
        std::vector<CNet*> a, b;
        // Splits the interleaved nets into the two lists Connect takes; pair k lies at 2k and 2k +
        // 1, as in the row.
        for (int k = 0; k < n; ++k) {
            a.push_back(bench.inNets[static_cast<size_t>(2 * k)]);
            b.push_back(bench.inNets[static_cast<size_t>(2 * k + 1)]);
        }
        unit->Connect(bench.outNets[0], bench.model.GetVCC(), a, b);
        bench.make();
        std::vector<std::int64_t> words;
        std::vector<NumValue> in;
        for (float v : c.pairs) {
            words.push_back(bitCast<std::uint32_t>(v));
            in.emplace_back(24);
            mpfr_set_flt(in.back().mpfr(), v, MPFR_RNDN);
        }
        const auto got = static_cast<std::uint32_t>(bench.evaluate(words)[0]);
        std::vector<NumValue> out;
        unit->Function(out, in, {24}, {MPFR_RNDN});
        // NaN needs its own branch because it compares unequal to itself. The netlist must give
        // one fixed NaN pattern, whatever the host's NAN looks like, while Function only has to
        // return a NaN.
        if (std::isnan(c.expected)) {
            EXPECT_EQ(got, 0x7f800001u) << c.pairs[2] << " " << c.pairs[3];
            EXPECT_TRUE(mpfr_nan_p(out[0].mpfr())) << c.pairs[2] << " " << c.pairs[3];
        } else {
            // Compared as bit patterns, so the sign of an infinity counts.
            EXPECT_EQ(got, bitCast<std::uint32_t>(c.expected)) << c.pairs[2] << " " << c.pairs[3];
            EXPECT_EQ(mpfr_get_flt(out[0].mpfr(), MPFR_RNDN), c.expected) << c.pairs[2] << " " << c.pairs[3];
        }
    }
}

TEST(Units, AbsoluteValueClearsTheSignOfEveryPattern) {
    UnitBench bench;
    auto* unit = new CFloatAbs(&bench.model, "fpAbsTest");
    unit->getInPort(CFloatAbs::I_X).setIEEE(5, 10);
    unit->getOutPort(CFloatAbs::O_R).setIEEE(5, 10);
    bench.attach(unit, {FloatingPoint::get(5, 10)}, {FloatingPoint::get(5, 10)});
    bench.make();
    // All 65536 patterns of the 16-bit format, with NaNs, infinities and subnormals among them:
    // bit 15 must be cleared and the other 15 passed through, so 0x8001 gives 0x0001.
    for (std::int64_t x = 0; x < (1 << 16); ++x) ASSERT_EQ(x & 0x7FFF, bench.evaluate({x})[0]) << x;
    UnitBench untyped;
    untyped.attach(new CFloatAbs(&untyped.model, "abs"), {FloatingPoint::get(5, 10)}, {FloatingPoint::get(5, 10)});
    // Here attach types the nets but nothing types the unit's own ports, and Make must refuse
    // that. Make is called directly because the bench's make would go on to Reset.
    EXPECT_THROW(untyped.model.Make(), unitcore::AssertionFailure);
}

// Covers unsigned and signed data, with shift amounts from 0 to 31 although the data has 16 bits,
// so shifts past the width are included.
TEST(Units, BarrelShifterShiftsRightWithoutStickyBit) {
    for (const bool isSigned : {false, true}) {
        UnitBench bench;
        auto* unit = new CBarrelShift(&bench.model, "rightShiftTest", 0, 15, 2);
        if (isSigned) unit->getInPort(CBarrelShift::I_A).setFixedPoint(true, 16, 0);
        unit->getInPort(CBarrelShift::I_A).setFxPWidth(16);
        unit->getInPort(CBarrelShift::I_B).setFxPWidth(5);
        unit->getOutPort(CBarrelShift::O_Q).setFxPWidth(16);
        const Type* data = isSigned ? Signed(16) : Unsigned(16);
        bench.attach(unit, {data, Unsigned(5)}, {data});
        bench.make();
        std::mt19937 random(3);
        for (int n = 0; n < 3000; ++n) {
            const std::int64_t a = isSigned ? static_cast<std::int16_t>(random()) : random() % 65536;
            const std::int64_t s = random() % 32;
            // Past the width only the sign is left, -1 or 0. Otherwise the shift rounds toward
            // minus infinity: -5 shifted by 1 is -3, not -2.
            const std::int64_t expected = s >= 16 ? (a < 0 ? -1 : 0) : a >> s;  // floor
            std::int64_t got = bench.evaluate({a, s})[0];
            // Extends the sign from bit 15, so that the pattern 0xFFFD compares as -3 whether or
            // not the upper bits of the word are filled.
            if (isSigned) got = static_cast<std::int16_t>(got);
            ASSERT_EQ(expected, got) << a << " >> " << s;
            std::vector<NumValue> in(2, NumValue(64)), out;
            mpfr_set_si(in[0].mpfr(), static_cast<long>(a), MPFR_RNDN);
            mpfr_set_si(in[1].mpfr(), static_cast<long>(s), MPFR_RNDN);
            unit->Function(out, in, {64}, {MPFR_RNDN});
            ASSERT_EQ(expected, mpfr_get_si(out[0].mpfr(), MPFR_RNDN));
        }
    }
    CModelOptions options(true);
    CModel model(&options, "m");
    // The same arguments with 1 in place of the 0 used above: the constructor itself must refuse
    // them, before any Make.
    EXPECT_THROW(new CBarrelShift(&model, "left", 1, 15, 2), unitcore::AssertionFailure);
}

TEST(Units, FixedPointMultipliersKeepTheBitsOfTheirResultFormat) {
    // The command's expert form: both operands signed, the output one bit
    // short of the product at the top.
    const struct {
        // Width, fraction bits, signedness. In the first row, -1 * -1 = 1 is not representable:
        // scaled by 2^15 it is 32768, pattern 0x8000, which reads as -1. The wrapping below
        // expects exactly that.
        FixedPoint a, b, q;
    } truncated[] = {
        {FixedPoint(16, 15, true), FixedPoint(16, 15, true), FixedPoint(16, 15, true)},
        {FixedPoint(8, 8, false), FixedPoint(12, 12, false), FixedPoint(10, 10, false)},
        {FixedPoint(9, 3, true), FixedPoint(7, 0, false), FixedPoint(12, 1, true)},
    };
    std::mt19937_64 random(4);
    testsupport::RandomOperands operands(4);
    for (const auto& t : truncated) {
        UnitBench bench;
        auto* unit = new CFxPTruncMult(&bench.model, "truncMultTest", t.a, t.b, t.q, false);
        // The formats are passed as the nets' types by address; the table lives outside the loop,
        // so they outlast the bench.
        bench.attach(unit, {&t.a, &t.b}, {&t.q});
        bench.make();
        for (int n = 0; n < 2000; ++n) {
            Mpz a, b, p, expected, got;
            randomPattern(operands, a.value, t.a.width());
            // A raw pattern of b's width; whether its top bit is a sign is left to valueOf, which
            // gets the format.
            mpz_set_ui(b.value, random() % (1UL << t.b.width()));
            setWord(got.value, bench.evaluate({wordOf(a.value), wordOf(b.value)})[0]);
            // Drops whatever lies above the result's width, such as copies of the sign, since the
            // expected value is a nonnegative pattern of that width.
            mpz_fdiv_r_2exp(got.value, got.value, static_cast<mp_bitcnt_t>(t.q.width()));
            // The exact product of the values, floored onto q's grid and
            // wrapped into its width.
            Mpq va, vb;
            valueOf(va.value, a.value, t.a);
            valueOf(vb.value, b.value, t.b);
            mpq_mul(va.value, va.value, vb.value);
            // Scaling by 2^fraction makes one step of q's grid equal to 1, so the floored division
            // of numerator by denominator is the truncation. The count is unsigned, so this form
            // needs fractions that are not negative, as in the table above.
            mpq_mul_2exp(va.value, va.value, static_cast<mp_bitcnt_t>(t.q.fraction()));
            mpz_fdiv_q(expected.value, mpq_numref(va.value), mpq_denref(va.value));
            mpz_fdiv_r_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(t.q.width()));
            ASSERT_EQ(0, mpz_cmp(expected.value, got.value)) << hex(a.value) << " * " << hex(b.value);
        }
    }
    // The constant multiplier computes its result format first.
    simulation::MPFR c(54);
    mpfr_set_d(c.value, 0.7, MPFR_RNDN);
    // The output keeps precOut bits counted from the top of the largest product. Row one: 4095 *
    // 0.7 = 2866.5 needs 12 integer bits, so 10 bits leave a fraction of -2. Row three: 255/256 *
    // 3 is below 4, needs 2 integer bits, and 8 bits leave a fraction of 6.
    const struct {
        FixedPoint x;
        double constant;
        int precOut;
        FixedPoint expected;
    } constants[] = {
        {FixedPoint(12, 0, false), 0.7, 10, FixedPoint(10, -2, false)},
        {FixedPoint(12, 0, true), -0.7, 16, FixedPoint(16, 4, true)},
        {FixedPoint(8, 8, false), 3.0, 8, FixedPoint(8, 6, false)},
    };
    for (const auto& k : constants) {
        UnitBench bench;
        // The variable has 54 bits, enough for any double, so the unit and the expected product
        // use the same constant without a rounding between them.
        mpfr_set_d(c.value, k.constant, MPFR_RNDN);
        auto* unit = new CFxPConstMult(&bench.model, "constMult", k.x, k.precOut, c.value, false, -1);
        // Asked before attach, because the output net takes its type from this format.
        ASSERT_TRUE(k.expected == *unit->getOutputFormat()) << text(*unit->getOutputFormat());
        bench.attach(unit, {&k.x}, {unit->getOutputFormat()});
        bench.make();
        for (int n = 0; n < 2000; ++n) {
            Mpz x, expected, got;
            mpz_set_ui(x.value, random() % (1UL << k.x.width()));
            setWord(got.value, bench.evaluate({wordOf(x.value)})[0]);
            mpz_fdiv_r_2exp(got.value, got.value, static_cast<mp_bitcnt_t>(k.expected.width()));
            Mpq v;
            valueOf(v.value, x.value, k.x);
            simulation::MPFR product(200);
            mpfr_set_q(product.value, v.value, MPFR_RNDN);
            mpfr_mul(product.value, product.value, c.value, MPFR_RNDN);  // exact at 200 bits
            // The signed form of the scaling is needed here, as the fraction can be negative. With
            // -2, x = 4095 and 0.7, 2866.5 becomes 716.625 and is floored to 716.
            mpfr_mul_2si(product.value, product.value, k.expected.fraction(), MPFR_RNDN);
            mpfr_get_z(expected.value, product.value, MPFR_RNDD);
            // Turns a negative floor into its two's complement pattern, for comparison with the
            // masked output.
            mpz_fdiv_r_2exp(expected.value, expected.value, static_cast<mp_bitcnt_t>(k.expected.width()));
            ASSERT_EQ(0, mpz_cmp(expected.value, got.value)) << hex(x.value);
        }
    }
}

namespace {

// x cut toward zero onto 2^lsb, in units of 2^lsb.
void unitsOf(mpz_ptr out, float x, int lsb) {
    Mpfr v(24);
    // Exact, as 24 bits hold any float significand; the only inexact step is the final cut. With
    // lsb = -4, -0.3 is -4.8 units and gives -4, and 0.05 is 0.8 units and gives 0.
    mpfr_set_flt(v.value, x, MPFR_RNDN);
    mpfr_mul_2si(v.value, v.value, -lsb, MPFR_RNDN);
    mpfr_get_z(out, v.value, MPFR_RNDZ);
}

}  // namespace

// Keeps an exact integer model of the accumulator beside the unit and feeds one value per cycle,
// since held inputs would be added repeatedly.
TEST(Units, FixedPointAccumulatorSumsItsStreamExactlyAndFlagsItsRanges) {
    // The second range has maxMSBX above msbA, so a single accepted input can already exceed the
    // accumulator, which makes its overflow frequent.
    const struct { int lsbA, msbA, maxMSBX; } ranges[] = {{-20, 30, 20}, {-4, 6, 8}};
    int raised[3] = {0, 0, 0};  // each flag must rise somewhere
    for (const auto& g : ranges) {
        SCOPED_TRACE(std::to_string(g.lsbA) + " " + std::to_string(g.msbA) + " " + std::to_string(g.maxMSBX));
        UnitBench bench;
        auto* unit = new CFloatAcc(&bench.model, "fpAccTest", 8, 23, g.lsbA, g.msbA, g.maxMSBX);
        unit->getInPort(CFloatAcc::I_X).setIEEE(8, 23);
        unit->getInPort(CFloatAcc::I_NDS).setFixedPoint(false, 1, 0);
        unit->getOutPort(CFloatAcc::O_R).setIEEE(8, 23);
        // Outputs 1 to 3 are the one-bit flags for input overflow, input underflow and accumulator
        // overflow, in the order of `raised` and of the expected words.
        for (int j = 1; j <= 3; ++j) unit->getOutPort(j).setFixedPoint(false, 1, 0);
        bench.attach(unit, {FloatingPoint::get(8, 23), Unsigned(1)},
                     {FloatingPoint::get(8, 23), Unsigned(1), Unsigned(1), Unsigned(1)});
        bench.make();
        EXPECT_GE(bench.latency, 3);  // the rounding of the sum, pipelined
        // Bits lsbA to msbA and a sign. The second range gives 6 + 4 + 2 = 12 bits in units of
        // 1/16, so sums from -128 to 127.9375.
        const int width = g.msbA - g.lsbA + 2;
        std::mt19937 random(17);
        Mpz acc, previous, x, sum, wrapped, span;
        // 2^width, subtracted below to turn a pattern with its top bit set into a negative number.
        mpz_setbit(span.value, static_cast<mp_bitcnt_t>(width));
        std::deque<std::vector<std::int64_t>> expected;
        // The drawn exponents run from lsbA - 4 to maxMSBX + 3, so both inputs too small for the
        // last bit and inputs above the accepted range occur.
        for (int n = 0; n < 4000; ++n) {
            // Exponents around the accumulator's range, some special values.
            std::uint32_t bits = static_cast<std::uint32_t>(
                (random() & 0x807FFFFFu) | ((127 + g.lsbA - 4 + random() % (g.maxMSBX - g.lsbA + 8)) << 23));
            // Infinities and NaNs of either sign, once in 50 cycles; both must raise the input
            // overflow flag.
            if (n % 50 == 7) bits = (random() % 2 ? 0x7F800000u : 0x7FC00001u) | (random() % 2 ? 0x80000000u : 0);
            if (n % 50 == 9) bits = random() & 0x807FFFFFu;  // a subnormal, flushed
            const float value = bitCast<float>(bits);
            const bool nds = random() % 8 == 0;
            // The sum before this cycle, kept because Function takes it as an operand while acc
            // moves on.
            mpz_set(previous.value, acc.value);
            // The limit is the first power of two above bit maxMSBX: with maxMSBX = 8, magnitudes
            // from 512 on are refused.
            const bool xOverflow = !std::isfinite(value) || std::fabs(value) >= std::ldexp(1.0, g.maxMSBX + 1);
            const bool flushed = std::fabs(value) < std::ldexp(1.0, -126);
            mpz_set_ui(x.value, 0);
            // Overflowed and flushed inputs count as 0, so the sum goes on unharmed. The guard
            // also keeps infinities and NaNs, which have no integer value, away from unitsOf.
            if (!xOverflow && !flushed) unitsOf(x.value, value, g.lsbA);
            // Raised only for a normal nonzero input whose bits all lie below lsbA; zeros and
            // flushed subnormals don't count as underflow.
            const bool xUnderflow = !xOverflow && !flushed && value != 0 && mpz_sgn(x.value) == 0;
            if (nds)
                mpz_set(sum.value, x.value);
            else
                mpz_add(sum.value, acc.value, x.value);
            // Wraps the sum as a two's complement register of this width would. With 12 bits, 2050
            // has bit 11 set and becomes 2050 - 4096 = -2046.
            mpz_fdiv_r_2exp(wrapped.value, sum.value, static_cast<mp_bitcnt_t>(width));
            if (mpz_tstbit(wrapped.value, static_cast<mp_bitcnt_t>(width - 1)))
                mpz_sub(wrapped.value, wrapped.value, span.value);
            // Wrapping changed the value exactly when the sum didn't fit. The flag belongs to this
            // cycle alone, while the wrapped value is carried into the next.
            const bool accOverflow = mpz_cmp(wrapped.value, sum.value) != 0;
            raised[0] += xOverflow;
            raised[1] += xUnderflow;
            raised[2] += accOverflow;
            mpz_set(acc.value, wrapped.value);
            Mpfr r(24);
            // The exact sum is rounded once, to nearest at 24 bits, for the output only; the
            // accumulator itself keeps the unrounded value.
            mpfr_set_z_2exp(r.value, acc.value, g.lsbA, MPFR_RNDN);
            expected.push_back(
                {bitCast<std::uint32_t>(mpfr_get_flt(r.value, MPFR_RNDN)), xOverflow, xUnderflow, accOverflow});
            bench.in = {static_cast<std::int64_t>(bits), nds ? 1 : 0};
            bench.model.Execute();
            if (n < bench.latency) continue;
            // Compares the rounded sum and the three flags together, as they were for cycle n -
            // latency. The Function check below uses the inputs of cycle n itself.
            ASSERT_EQ(expected.front(), bench.out) << "cycle " << n;
            expected.pop_front();
            // The Function, fed the exact accumulator, gives the sum and
            // the flags.
            std::vector<NumValue> in(3, NumValue(64)), out;
            mpfr_set_flt(in[0].mpfr(), value, MPFR_RNDN);
            mpfr_set_ui(in[1].mpfr(), nds ? 1 : 0, MPFR_RNDN);
            mpfr_set_z_2exp(in[2].mpfr(), previous.value, g.lsbA, MPFR_RNDN);
            // At 64 bits, more than the 52 of the wider accumulator, the sum must come back
            // unrounded; two bits are plenty for the flags.
            unit->Function(out, in, {64, 2, 2, 2}, {MPFR_RNDN, MPFR_RNDN, MPFR_RNDN, MPFR_RNDN});
            Mpfr exact(64);
            mpfr_set_z_2exp(exact.value, acc.value, g.lsbA, MPFR_RNDN);
            ASSERT_TRUE(mpfr_equal_p(exact.value, out[0].mpfr())) << "cycle " << n;
            const bool flags[] = {xOverflow, xUnderflow, accOverflow};
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(flags[j] ? 1 : 0, mpfr_get_si(out[static_cast<size_t>(j) + 1].mpfr(), MPFR_RNDN));
        }
    }
    // Guards against a draw of inputs that never exercises a flag, in which case the comparisons
    // above would pass without testing it.
    for (const int count : raised) EXPECT_GT(count, 10);
}

namespace {

// The folded unit of one format, driven as a test bench drives it.
struct FoldedBench {
    UnitBench bench;
    IeeeFormat f;
    CFPFoldedALUNR* unit;
    Mpz previous;  // the result shown before the current operation

    // Types the ports, attaches and makes at once, so a FoldedBench is ready for run when
    // constructed. The port order X, Y, S, N is the order of the words in run.
    explicit FoldedBench(IeeeFormat format) : f(format) {
        unit = new CFPFoldedALUNR(&bench.model, "fpFoldedALUTest");
        unit->getInPort(CFPFoldedALUNR::I_X).setIEEE(f.wE, f.wF);
        unit->getInPort(CFPFoldedALUNR::I_Y).setIEEE(f.wE, f.wF);
        unit->getInPort(CFPFoldedALUNR::I_S).setFixedPoint(false, 3, 0);
        unit->getInPort(CFPFoldedALUNR::I_N).setFixedPoint(false, 1, 0);
        unit->getOutPort(CFPFoldedALUNR::O_R).setIEEE(f.wE, f.wF);
        const Type* fp = FloatingPoint::get(f.wE, f.wF);
        bench.attach(unit, {fp, fp, Unsigned(3), Unsigned(1)}, {fp});
        bench.make();
    }
    // Runs one operation: its result, shown exactly from its last cycle.
    std::string run(int op, mpz_srcptr x, mpz_srcptr y, mpz_ptr result) {
        // The unit keeps its own count of cycles per operation, so run drives it by that count and
        // not by the model's latency.
        const int cycles = CFPFoldedALUNR::cycles(op);
        for (int cycle = 0; cycle <= cycles; ++cycle) {
            // The start bit is up in cycle 0 only, while operands and operation are held to the
            // end. An operation of 4 cycles takes 5 executions, cycles 0 to 4.
            bench.in = {wordOf(x), wordOf(y), op, cycle == 0 ? 1 : 0};
            bench.model.Execute();
            setWord(result, bench.out[0]);
            mpz_fdiv_r_2exp(result, result, static_cast<mp_bitcnt_t>(f.wE + f.wF + 1));
            // From cycle 1 until just before the last, the output must still show the previous
            // operation's result. Cycle 0 is not compared, and in the last cycle the new result is
            // taken.
            if (cycle < cycles && cycle > 0 && mpz_cmp(result, previous.value) != 0)
                return "the output changed in cycle " + std::to_string(cycle);
        }
        // Recorded only on success, as the reference for the next call; callers therefore stop at
        // the first failing run.
        mpz_set(previous.value, result);
        return "";
    }
};

// The exact result of operation op rounded down and up at precision p.
void bounds(int op, mpfr_srcptr x, mpfr_srcptr y, mpfr_ptr low, mpfr_ptr high) {
    // A faithful result is one of these two neighbours, and both are the same number when the
    // exact result is representable.
    for (const auto& target : {std::make_pair(low, MPFR_RNDD), std::make_pair(high, MPFR_RNDU)}) {
        switch (op) {
            case 0:
                mpfr_sqrt(target.first, x, target.second);
                break;
            case 1:
                mpfr_rec_sqrt(target.first, x, target.second);
                break;
            case 2:
                mpfr_ui_div(target.first, 1, x, target.second);
                break;
            case 3:
                mpfr_div(target.first, x, y, target.second);
                break;
            case 4:
                // Rounded to nearest for both bounds, so low equals high and the caller's
                // either-or test demands the correctly rounded product.
                mpfr_mul(target.first, x, y, MPFR_RNDN);
                break;
            default:
                // Operation codes 5 to 7 fit the three-bit port but stand for no operation; they
                // must give NaN.
                mpfr_set_nan(target.first);
        }
    }
}

}  // namespace

TEST(Units, FoldedUnitIsFaithfulAtItsCycleCountsAndMultipliesCorrectly) {
    for (const IeeeFormat f : {IeeeFormat{8, 23}, IeeeFormat{5, 10}, IeeeFormat{11, 52}}) {
        SCOPED_TRACE(std::to_string(f.wE) + ", " + std::to_string(f.wF));
        FoldedBench folded(f);
        EXPECT_EQ(0, folded.bench.latency);  // its cycles are its own
        EXPECT_EQ(FU_FPFOLDEDALU, folded.unit->m_fuType);
        std::mt19937 random(23);
        Mpz x, y, got;
        Mpfr vx(f.wF + 1), vy(f.wF + 1), low(f.wF + 1), high(f.wF + 1), shown(f.wF + 1);
        for (int t = 0; t < 600; ++t) {
            // Every 97th operation, starting with the first, uses one of the codes 5 to 7; the
            // others are spread over 0 to 4.
            const int op = t % 97 == 0 ? 5 + static_cast<int>(random() % 3) : static_cast<int>(random() % 5);
            // Operands whose results stay inside the format's range.
            for (mpz_ptr v : {x.value, y.value}) {
                // The biased exponent stays within a third of the bias around it: 85 to 169 for a
                // bias of 127. Products then have fields of about 43 to 212 and quotients of 42 to
                // 211, clear of both 0 and 255.
                const long field =
                    f.bias() - f.bias() / 3 + static_cast<long>(random() % static_cast<unsigned>(2 * f.bias() / 3 + 1));
                mpz_set_ui(v, op < 2 || random() % 2 ? 0 : 1);  // roots take positive operands
                // Assembles the pattern from the top: the sign is shifted past the exponent field,
                // then both past the fraction.
                mpz_mul_2exp(v, v, static_cast<mp_bitcnt_t>(f.wE));
                mpz_add_ui(v, v, static_cast<unsigned long>(field));
                mpz_mul_2exp(v, v, static_cast<mp_bitcnt_t>(f.wF));
                Mpz fraction;
                mpz_set_ui(fraction.value, random());
                // Two 32-bit draws make 64 random bits, enough for the 52-bit fraction; the
                // reduction that follows keeps them out of the exponent field.
                mpz_mul_2exp(fraction.value, fraction.value, 32);
                mpz_add_ui(fraction.value, fraction.value, random());
                mpz_fdiv_r_2exp(fraction.value, fraction.value, static_cast<mp_bitcnt_t>(f.wF));
                mpz_ior(v, v, fraction.value);
            }
            ASSERT_EQ("", folded.run(op, x.value, y.value, got.value)) << "operation " << op;
            unpackIEEE(vx.value, x.value, f.wE, f.wF);
            unpackIEEE(vy.value, y.value, f.wE, f.wF);
            unpackIEEE(shown.value, got.value, f.wE, f.wF);
            bounds(op, vx.value, vy.value, low.value, high.value);
            // Only the NaN is checked for the unused codes; Function is not asked about them.
            if (op > 4) {
                EXPECT_TRUE(mpfr_nan_p(shown.value));
                continue;
            }
            ASSERT_TRUE(mpfr_equal_p(shown.value, low.value) || mpfr_equal_p(shown.value, high.value))
                << "operation " << op << " of " << hex(x.value) << ", " << hex(y.value) << " gave " << hex(got.value);
            // The Function gives the exact result, rounded as asked.
            std::vector<NumValue> in(4, NumValue(f.wF + 1)), out;
            mpfr_set(in[0].mpfr(), vx.value, MPFR_RNDN);
            mpfr_set(in[1].mpfr(), vy.value, MPFR_RNDN);
            mpfr_set_ui(in[2].mpfr(), static_cast<unsigned long>(op), MPFR_RNDN);
            mpfr_set_ui(in[3].mpfr(), 1, MPFR_RNDN);
            // Asked to round down, Function must return the lower bound itself, not just a
            // neighbour. The product is left out of the comparison, because its bounds were
            // rounded to nearest.
            folded.unit->Function(out, in, {static_cast<unsigned>(f.wF + 1)}, {MPFR_RNDD});
            ASSERT_TRUE(op == 4 || mpfr_equal_p(out[0].mpfr(), low.value)) << "operation " << op;
        }
    }
}

TEST(Units, FoldedUnitGivesTheSpecialResults) {
    const IeeeFormat f{8, 23};
    // One unit runs all the rows in turn, so each special result must also stay on the output
    // while the next operation works.
    FoldedBench folded(f);
    const float inf = INFINITY, nan = NAN;
    // Rows with operations 0 to 2 have one operand and give y as 0. The subnormal 1e-40 counts as
    // zero, so its root is 0 and its reciprocal infinite. The reciprocal root of -0 is +infinity,
    // while the plain reciprocal of -0 is -infinity.
    const struct {
        int op;
        float x, y, expected;
    } rows[] = {
        {0, -1.0f, 0, nan},      {0, -0.0f, 0, -0.0f},   {0, 0.0f, 0, 0.0f},     {0, inf, 0, inf},
        {0, -inf, 0, nan},       {0, nan, 0, nan},       {1, 0.0f, 0, inf},      {1, -0.0f, 0, inf},
        {1, inf, 0, 0.0f},       {1, -4.0f, 0, nan},     {1, 4.0f, 0, 0.5f},     {2, -0.0f, 0, -inf},
        {2, inf, 0, 0.0f},       {2, -inf, 0, -0.0f},    {2, 4.0f, 0, 0.25f},    {3, 0.0f, 0.0f, nan},
        {3, inf, -inf, nan},     {3, -1.0f, 0.0f, -inf}, {3, 2.0f, -inf, -0.0f}, {3, -inf, 2.0f, -inf},
        {3, 0.0f, -3.0f, -0.0f}, {3, 6.0f, 3.0f, 2.0f},  {3, 1.0f, nan, nan},    {4, inf, 0.0f, nan},
        {4, -2.0f, 3.0f, -6.0f}, {0, 1e-40f, 0, 0.0f},   {2, 1e-40f, 0, inf},
    };
    Mpz x, y, got;
    for (const auto& r : rows) {
        mpz_set_ui(x.value, bitCast<std::uint32_t>(r.x));
        mpz_set_ui(y.value, bitCast<std::uint32_t>(r.y));
        ASSERT_EQ("", folded.run(r.op, x.value, y.value, got.value));
        const float shown = bitCast<float>(static_cast<std::uint32_t>(mpz_get_ui(got.value)));
        if (std::isnan(r.expected)) {
            // The product is the engine's single-precision step, whose NaN
            // is the host's.
            if (r.op == 4)
                EXPECT_TRUE(std::isnan(shown)) << r.op << " " << r.x << " " << r.y;
            else
                EXPECT_EQ(0x7F800001u, mpz_get_ui(got.value)) << r.op << " " << r.x << " " << r.y;
            continue;
        }
        EXPECT_EQ(r.expected, shown) << r.op << " " << r.x << " " << r.y;
        // Needed beside the comparison of values, as -0.0 equals 0.0 and a wrong sign of zero
        // would pass there.
        EXPECT_EQ(std::signbit(r.expected), std::signbit(shown)) << r.op << " " << r.x << " " << r.y;
    }
}
