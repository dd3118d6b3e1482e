// The operator framework's generation and its netlists' execution:
//   - generating a single-precision fused Horner unit of degree 3 and the
//     double-precision fixed-point reciprocal (unit, decomposition and
//     elaboration), beside building and elaborating a chain of as many
//     adder cells, the layer's own cost per cell;
//   - executing those netlists input by input in the functional-unit layer,
//     beside their references: the fused Horner operator's MPFR model and a
//     native float Horner loop, the reciprocal in MPFR at 53 bits.
// Each benchmark first checks the netlist against its reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "opmath/framework/builder_fp.h"
#include "opmath/framework/hw_fp_fused_horner.h"
#include "opmath_bench_support.h"
#include "unitcore/cells.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

using opmathbench::adderChain;
using opmathbench::QuietStdout;
using simbench::sideBySide;

namespace {

constexpr int kInputs = 1000;
// Index i is the coefficient of x^i: 1 + x + x^2/2 + x^3/6, the start of the series of e^x. The
// netlist and the native loop both take 1/6 as rounded to float, so that rounding cannot make them
// differ.
const float kCoefficients[] = {1.0f, 1.0f, 0.5f, 1.0f / 6};

struct Coefficients {
    Coefficients() {
        // 100 bits hold each float exactly, so no coefficient is rounded again.
        for (float c : kCoefficients) mpfr_set_flt(values.emplace_back(100), c, MPFR_RNDN);
    }
    // Returns one coefficient list, lowest power first. The pointers lead into `values`, so they
    // hold only while this object lives and its vector does not grow; the benchmarks declare the
    // Coefficients before the netlists made from it.
    std::vector<std::vector<mpfr_srcptr>> refs() const {
        std::vector<mpfr_srcptr> p;
        for (const simulation::MPFR& v : values) p.push_back(v.value);
        return {p};
    }
    std::vector<simulation::MPFR> values;
};

// A netlist in its own model.
struct Netlist {
    // The model is given the address of the options, so the options come first. The builders keep
    // the whole struct on the heap and pass on only the pointer, so these addresses do not move.
    CModelOptions options{true};
    CModel model{&options, "bench"};
    Signal* input = nullptr;
    CNet* output = nullptr;

    int cells() const { return static_cast<int>(model.getUnits().size()); }
    // The bits go in and out uninterpreted; the caller must know the format, an IEEE pattern for
    // the Horner and floating-point reciprocal units and a scaled integer for the fixed-point one.
    // `input` and `output` are null until a builder has set them.
    unsigned long run(unsigned long x) {
        simulation::MPZ v;
        mpz_set_ui(v, x);
        model.setNetValue(input->net(), v);
        model.Execute();
        model.getNetValue(output, v);
        return mpz_get_ui(v);
    }
};

std::unique_ptr<Netlist> fusedHorner(const Coefficients& c) {
    QuietStdout quiet;
    auto n = std::make_unique<Netlist>();
    n->input = new Signal(FloatingPoint::get(8, 23), new CNet(&n->model), "x", "");
    // The generator's arguments are repeated in BM_ExecuteFusedHornerSingle for the MPFR model;
    // change both together, or the two sides compute different operators.
    auto* unit = new CMathFunc(&n->model, "horner",
                               new DMFloatFusedHorner(c.refs(), 8, 23, false, 32, 0, false, false, -8), true);
    unit->getInPort(0).setIEEE(8, 23);
    unit->getOutPort(0).setIEEE(8, 23);
    n->output = new CNet(&n->model);
    unit->Connect({n->output}, {n->input->net()}, nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    n->model.Reset();
    return n;
}

std::unique_ptr<Netlist> reciprocal() {
    QuietStdout quiet;
    auto n = std::make_unique<Netlist>();
    // The input is a 52-bit fraction y, and the unit yields 1/(1 + y) scaled by 2^53. For y = 0.5
    // the input is 2^51 and the output about 0.6667 * 2^53.
    n->input = new Signal(Fraction(52), new CNet(&n->model), "y", "");
    n->output = fxpRecip(n->input, nullptr, "r")->net();
    n->model.Reset();
    return n;
}

// Returns the floats as bit patterns widened to unsigned long, ready for run(); floatOf turns them
// back for the references.
std::vector<unsigned long> randomFloats() {
    std::mt19937 random(23);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::vector<unsigned long> out;
    for (int i = 0; i < kInputs; ++i) {
        const float v = value(random);
        unsigned int bits;
        std::memcpy(&bits, &v, sizeof bits);
        out.push_back(bits);
    }
    return out;
}

float floatOf(unsigned long bits) {
    const unsigned int b = static_cast<unsigned int>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// For x = 2, r goes from 1/6 to 0.8333, 2.6667 and 6.3333, which is 1 + 2 + 2 + 8/6.
float nativeHorner(float x) {
    float r = kCoefficients[3];
    for (int i = 2; i >= 0; --i) r = r * x + kCoefficients[i];
    return r;
}

// Making a netlist beside an adder chain of as many cells.
void generation(benchmark::State& state, const std::function<std::unique_ptr<Netlist>()>& make) {
    // The cell count is known only once a unit has been built, so one is made before the
    // comparison to size the adder chain.
    const int cells = make()->cells();
    sideBySide(
        state, [&] { make(); }, {{"adder_cells", [&] { adderChain(cells); }}}, 1);
    state.counters["cells"] = cells;
}

void BM_GenerateFusedHornerSingle(benchmark::State& state) {
    const Coefficients c;
    generation(state, [&] { return fusedHorner(c); });
}

void BM_GenerateReciprocalDouble(benchmark::State& state) { generation(state, reciprocal); }

void BM_ExecuteFusedHornerSingle(benchmark::State& state) {
    const Coefficients c;
    std::unique_ptr<Netlist> n = fusedHorner(c);
    const std::vector<unsigned long> inputs = randomFloats();
    // The two sides may round differently, so they need not match bit for bit. The limit is
    // relative for large results, about 2.5e-4 at x = 4 where the value is 23.67, and the added 1
    // keeps it at 1e-5 or more near the polynomial's root at about -1.6.
    for (unsigned long x : inputs)
        if (std::abs(floatOf(n->run(x)) - nativeHorner(floatOf(x))) > 1e-5f * (1 + std::abs(nativeHorner(floatOf(x)))))
            throw std::runtime_error("the fused Horner netlist and the float loop disagree");

    // This second generator is not attached to a unit; only its Function is called, as the
    // reference.
    DMFloatFusedHorner model(c.refs(), 8, 23, false, 32, 0, false, false, -8);
    std::vector<NumValue> in(1), out;
    in[0] = NumValue(24);
    volatile float sink = 0;
    sideBySide(
        state,
        [&] {
            for (unsigned long x : inputs) n->run(x);
        },
        {{"mpfr_model",
          [&] {
              for (unsigned long x : inputs) {
                  mpfr_set_flt(in[0].mpfr(), floatOf(x), MPFR_RNDN);
                  // `out` is reused between calls, so it is emptied to start each one without the
                  // previous result.
                  out.clear();
                  model.Function(out, in, {24}, {MPFR_RNDN});
              }
          }},
         {"native_float",
          [&] {
              for (unsigned long x : inputs) sink = sink + nativeHorner(floatOf(x));
          }}},
        kInputs);
    state.counters["cells"] = n->cells();
}

void BM_ExecuteReciprocalDouble(benchmark::State& state) {
    std::unique_ptr<Netlist> n = reciprocal();
    std::mt19937_64 random(52);
    std::vector<unsigned long> inputs;
    // The shift leaves 52 random bits. Setting the lowest makes y nonzero, so 1/(1 + y) lies
    // strictly between 0.5 and 1.
    for (int i = 0; i < kInputs; ++i) inputs.push_back((random() >> 12) | 1);
    simulation::MPFR y(64), r(53);
    // Leaves the reference in r. 1 + v/2^52 needs at most 53 bits and is exact in the 64-bit y, so
    // only the division rounds.
    const auto exact = [&](unsigned long v) {
        mpfr_set_ui_2exp(y, v, -52, MPFR_RNDN);
        mpfr_add_ui(y, y, 1, MPFR_RNDN);
        mpfr_ui_div(r, 1, y, MPFR_RNDN);
    };
    for (unsigned long v : inputs) {
        exact(v);
        // exact(v) has to run first, as r holds only the latest reference. The output is scaled
        // back by 2^-53, so the limit of 2^-52 allows two units in its last place.
        if (std::abs(std::ldexp(static_cast<double>(n->run(v)), -53) - mpfr_get_d(r, MPFR_RNDN)) > 0x1p-52)
            throw std::runtime_error("the reciprocal netlist and MPFR disagree");
    }
    sideBySide(
        state,
        [&] {
            for (unsigned long v : inputs) n->run(v);
        },
        {{"mpfr_53",
          [&] {
              for (unsigned long v : inputs) exact(v);
          }}},
        kInputs);
    state.counters["cells"] = n->cells();
}

// The IEEE double-precision reciprocal, correctly rounded: its unit made by
// the builder, decomposed and elaborated, beside an adder chain of as many
// cells; its netlist executed beside MPFR's 1/x at 53 bits and the native
// division.
std::unique_ptr<Netlist> floatReciprocal() {
    QuietStdout quiet;
    auto n = std::make_unique<Netlist>();
    n->input = new Signal(FloatingPoint::get(11, 52), new CNet(&n->model), "x", "");
    n->output = fpRecip(n->input, nullptr, "r", true)->net();
    n->model.Reset();
    return n;
}

void BM_GenerateFloatReciprocalDouble(benchmark::State& state) { generation(state, floatReciprocal); }

void BM_ExecuteFloatReciprocalDouble(benchmark::State& state) {
    std::unique_ptr<Netlist> n = floatReciprocal();
    std::mt19937_64 random(116);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    std::vector<unsigned long> inputs;
    std::vector<double> values;
    // `values` and `inputs` hold the same number at the same index, once as a double and once as
    // its pattern.
    for (int i = 0; i < kInputs; ++i) {
        values.push_back(value(random));
        unsigned long bits;
        std::memcpy(&bits, &values.back(), sizeof bits);
        inputs.push_back(bits);
    }
    // IEEE division is correctly rounded, so just one pattern is right and an error of a single
    // unit fails. For x = 4 the expected 0.25 is 0x3FD0000000000000.
    for (int i = 0; i < kInputs; ++i) {
        const double expected = 1.0 / values[static_cast<std::size_t>(i)];
        unsigned long bits;
        std::memcpy(&bits, &expected, sizeof bits);
        if (n->run(inputs[static_cast<std::size_t>(i)]) != bits)
            throw std::runtime_error("the floating-point reciprocal netlist and the division disagree");
    }
    // At 53 bits a double loads exactly, and the single rounded step is the division, as in the
    // native loop.
    simulation::MPFR x(53), r(53);
    volatile double sink = 0;
    sideBySide(
        state,
        [&] {
            for (unsigned long v : inputs) n->run(v);
        },
        {{"mpfr_53",
          [&] {
              for (double v : values) {
                  mpfr_set_d(x, v, MPFR_RNDN);
                  mpfr_ui_div(r, 1, x, MPFR_RNDN);
              }
          }},
         {"native_double",
          [&] {
              for (double v : values) sink = sink + 1.0 / v;
          }}},
        kInputs);
    state.counters["cells"] = n->cells();
}
}  // namespace

// Generation is reported in milliseconds and execution, a pass over 1,000 inputs, in microseconds.
BENCHMARK(BM_GenerateFusedHornerSingle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateReciprocalDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteFusedHornerSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteReciprocalDouble)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateFloatReciprocalDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteFloatReciprocalDouble)->UseManualTime()->Unit(benchmark::kMicrosecond);
