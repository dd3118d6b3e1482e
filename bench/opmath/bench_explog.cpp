// The exponential family's netlists in the functional-unit layer:
//   - the single-precision exponential executed input by input, the general
//     datapath and the one on the hard floating-point cells, beside MPFR's
//     e^x at 24 bits and the C library's expf;
//   - pow(x, y) at single and double precision: its unit made and
//     decomposed beside the exponential's of the same format, and executed
//     beside MPFR's pow at 24 and 53 bits and the C library's pow.
// Each execution benchmark first checks its netlist against the C library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "opmath/explog/hw_fp_exp.h"
#include "opmath/explog/hw_fp_pow.h"
#include "opmath_bench_support.h"
#include "unitcore/device.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

using simbench::sideBySide;

namespace {

// The execution benchmarks pass this to sideBySide as its last argument; the generation ones pass
// 1, since one pass makes one unit.
constexpr int kInputs = 1000;

// e^x in its own model, on the hard floating-point cells when asked.
struct ExpNetlist {
    // The members are built before this body runs, so the model already has the address of the
    // options when the hard cells are chosen. The choice still comes before the first net or unit
    // is made.
    explicit ExpNetlist(bool hard) {
        opmathbench::QuietStdout quiet;
        if (hard) {
            options.hardFP = true;
            options.setDevice(DeviceFactory::GetDevice("Opalon 10", "", "", ""));
        }
        input = new CNet(&model);
        output = new CNet(&model);
        auto* unit = new CMathFunc(&model, "exp", new DMFloatExpE(), true);
        unit->Connect({output}, {input}, nullptr);
        // 8 exponent and 23 fraction bits are the IEEE single format. Both ports get it before the
        // widths are propagated.
        unit->getInPort(0).setIEEE(8, 23);
        unit->getOutPort(0).setIEEE(8, 23);
        unit->PropagateClocksAndWidths(nullptr);
        model.Reset();
    }
    // The float travels as its bit pattern, not as a number: 1.0f enters the net as 0x3F800000.
    // The member `value` carries the input and is then overwritten by the output, so calls on one
    // netlist must not overlap.
    float run(float x) {
        unsigned int bits;
        std::memcpy(&bits, &x, sizeof bits);
        mpz_set_ui(value, bits);
        model.setNetValue(input, value);
        model.Execute();
        model.getNetValue(output, value);
        bits = static_cast<unsigned int>(mpz_get_ui(value));
        float r;
        std::memcpy(&r, &bits, sizeof r);
        return r;
    }
    // The options must stay declared before the model, whose initialiser takes their address; this
    // order also destroys the model first.
    CModelOptions options{true};
    CModel model{&options, "bench"};
    CNet* input = nullptr;
    CNet* output = nullptr;
    simulation::MPZ value;
};

void executeExp(benchmark::State& state, bool hard) {
    ExpNetlist n(hard);
    // The fixed seed repeats the same inputs on every run. Within ±80, e^x stays between about
    // 1.8e-35 and 5.5e34, so no expected result overflows or is subnormal.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> uniform(-80.0f, 80.0f);
    std::vector<float> inputs;
    for (int i = 0; i < kInputs; ++i) inputs.push_back(uniform(random));
    // The tolerance is four times the gap from the reference to the next float towards zero, so it
    // scales with the result. For a reference of 1.5 the gap is 2^-23 and an error up to 2^-21
    // passes. A failure throws before the timed comparison starts.
    for (float x : inputs)
        if (std::abs(n.run(x) - std::exp(x)) > 4 * std::abs(std::nextafter(std::exp(x), 0.0f) - std::exp(x)))
            throw std::runtime_error("the exponential netlist and expf disagree");
    // 24 bits are the 23 stored fraction bits plus the implicit leading one, so loading a float is
    // exact and only the exponential rounds. The volatile sink keeps the compiler from dropping
    // the expf loop, whose results are not otherwise read.
    simulation::MPFR xv(24), r(24);
    volatile float sink = 0;
    sideBySide(
        state,
        [&] {
            for (float x : inputs) n.run(x);
        },
        {{"mpfr_exp_24",
          [&] {
              for (float x : inputs) {
                  mpfr_set_flt(xv, x, MPFR_RNDN);
                  mpfr_exp(r, xv, MPFR_RNDN);
              }
          }},
         {"expf",
          [&] {
              for (float x : inputs) sink = sink + std::exp(x);
          }}},
        kInputs);
    state.counters["cells"] = static_cast<double>(n.model.getUnits().size());
}

// A unit of `generator` on IEEE (wE, wF) inputs in its own model.
struct FloatNetlist {
    // `inputs` is 1 for the exponential and 2 for pow. Since run() reads in[0] and in[1], only a
    // two-input netlist may be executed; the one-input form is just built.
    FloatNetlist(DecomposeMathFunc* generator, int wE, int wF, int inputs) {
        opmathbench::QuietStdout quiet;
        std::vector<CNet*> nets;
        for (int i = 0; i < inputs; ++i) nets.push_back(new CNet(&model));
        in = nets;
        out = new CNet(&model);
        auto* unit = new CMathFunc(&model, "op", generator, true);
        unit->Connect({out}, nets, nullptr);
        for (int i = 0; i < inputs; ++i) unit->getInPort(i).setIEEE(wE, wF);
        unit->getOutPort(0).setIEEE(wE, wF);
        unit->PropagateClocksAndWidths(nullptr);
        model.Reset();
    }
    // `value` holds x, y and the result in turn, so each must be handed on before the next
    // overwrites it. A double's pattern needs an unsigned long of 64 bits.
    unsigned long run(unsigned long x, unsigned long y) {
        mpz_set_ui(value, x);
        model.setNetValue(in[0], value);
        mpz_set_ui(value, y);
        model.setNetValue(in[1], value);
        model.Execute();
        model.getNetValue(out, value);
        return mpz_get_ui(value);
    }
    CModelOptions options{true};
    CModel model{&options, "bench"};
    std::vector<CNet*> in;
    CNet* out = nullptr;
    simulation::MPZ value;
};

// Float and Bits must have the same size, because sizeof(Bits) bytes are read from v.
template <typename Float, typename Bits>
Bits bitsOf(Float v) {
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Narrowing to Bits first makes the copied bytes the low ones on any byte order; copying a float
// straight out of a 64-bit value would not.
template <typename Float, typename Bits>
Float floatOf(unsigned long v) {
    const Bits b = static_cast<Bits>(v);
    Float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

template <typename Float, typename Bits>
void generatePow(benchmark::State& state, int wE, int wF) {
    sideBySide(
        state,
        [&] {
            // The netlist is local to the lambda, so each pass covers tearing it down as well as
            // building it.
            FloatNetlist n(new DMFloatPow(static_cast<unsigned>(wE), static_cast<unsigned>(wF)), wE, wF, 2);
            benchmark::DoNotOptimize(n.out);
        },
        {{"exp_generation",
          [&] {
              FloatNetlist n(new DMFloatExpE(static_cast<unsigned>(wE), static_cast<unsigned>(wF)), wE, wF, 1);
              benchmark::DoNotOptimize(n.out);
          }}},
        1);
    // One more pow unit, built outside the passes just to count its cells.
    FloatNetlist n(new DMFloatPow(static_cast<unsigned>(wE), static_cast<unsigned>(wF)), wE, wF, 2);
    state.counters["cells"] = static_cast<double>(n.model.getUnits().size());
}

template <typename Float, typename Bits>
void executePow(benchmark::State& state, int wE, int wF) {
    FloatNetlist n(new DMFloatPow(static_cast<unsigned>(wE), static_cast<unsigned>(wF)), wE, wF, 2);
    std::mt19937 random(31);
    // The extremes of the results are 10^-8 and 10^8. A positive base also keeps pow from
    // returning NaN for fractional powers.
    std::uniform_real_distribution<Float> base(Float(0.1), Float(10)),
        power(Float(-8), Float(8));  // results in the normal range
    std::vector<std::pair<Float, Float>> inputs;
    for (int i = 0; i < kInputs; ++i) inputs.emplace_back(base(random), power(random));
    // Same rule as for the exponential, in the format under test: at a double reference of 1.5 the
    // gap is 2^-52 and the limit 2^-50.
    for (const auto& [x, y] : inputs) {
        const Float r = floatOf<Float, Bits>(n.run(bitsOf<Float, Bits>(x), bitsOf<Float, Bits>(y)));
        const Float e = std::pow(x, y);
        if (std::abs(r - e) > 4 * std::abs(std::nextafter(e, Float(0)) - e))
            throw std::runtime_error("the pow netlist and the C library disagree");
    }
    simulation::MPFR xv(wF + 1), yv(wF + 1), r(wF + 1);
    volatile Float sink = 0;
    sideBySide(
        state,
        [&] {
            for (const auto& [x, y] : inputs) n.run(bitsOf<Float, Bits>(x), bitsOf<Float, Bits>(y));
        },
        {{"mpfr_pow_" + std::to_string(wF + 1),
          [&] {
              for (const auto& [x, y] : inputs) {
                  // Going through double is exact for float inputs too, so one loop serves both
                  // formats.
                  mpfr_set_d(xv, static_cast<double>(x), MPFR_RNDN);
                  mpfr_set_d(yv, static_cast<double>(y), MPFR_RNDN);
                  mpfr_pow(r, xv, yv, MPFR_RNDN);
              }
          }},
         {"libm_pow",
          [&] {
              for (const auto& [x, y] : inputs) sink = sink + std::pow(x, y);
          }}},
        kInputs);
    state.counters["cells"] = static_cast<double>(n.model.getUnits().size());
}

// The types and widths must agree, as patterns are copied unchanged between them: 1 + 8 + 23 = 32
// bits here, 1 + 11 + 52 = 64 for double.
void BM_GeneratePowSingle(benchmark::State& state) { generatePow<float, std::uint32_t>(state, 8, 23); }
void BM_GeneratePowDouble(benchmark::State& state) { generatePow<double, std::uint64_t>(state, 11, 52); }
void BM_ExecutePowSingle(benchmark::State& state) { executePow<float, std::uint32_t>(state, 8, 23); }
void BM_ExecutePowDouble(benchmark::State& state) { executePow<double, std::uint64_t>(state, 11, 52); }

void BM_ExecuteExpSingle(benchmark::State& state) { executeExp(state, false); }
void BM_ExecuteExpSingleHardFloatingPoint(benchmark::State& state) { executeExp(state, true); }

}  // namespace

// With manual time the library reports what SetIterationTime is given, so the loop run by
// sideBySide has to supply it.
BENCHMARK(BM_ExecuteExpSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteExpSingleHardFloatingPoint)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeneratePowSingle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratePowDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecutePowSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecutePowDouble)->UseManualTime()->Unit(benchmark::kMicrosecond);
