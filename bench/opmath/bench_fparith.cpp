// The floating-point arithmetic operators' generation and execution:
//   - the double-precision divide and square-root unit and the
//     single-precision dot products of 8 inputs (FPC/IEEE form and explicit
//     form, normalisation interval 4): each unit made, decomposed and
//     elaborated, beside an adder chain of as many cells;
//   - their netlists executed input set by input set, beside the same
//     results computed with MPFR in one loop (the quotients and roots at 53
//     bits, the products and sums of the dot product at 24 bits, rounded
//     after every step).
// Each benchmark first checks the netlist against its reference.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "opmath/fparith/hw_fp_div_sqrt.h"
#include "opmath/fparith/hw_fpc_dot_product.h"
#include "opmath/fparith/hw_fpc_ieee_dot_product.h"
#include "opmath_bench_support.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

using opmathbench::adderChain;
using opmathbench::bitsOf;
using opmathbench::doubleOf;
using opmathbench::executeBeside;
using opmathbench::floatOf;
using opmathbench::makeUnit;
using opmathbench::QuietStdout;
using opmathbench::Unit;
using simbench::sideBySide;

namespace {

constexpr int kInputSets = 1000;
constexpr int kDotInputs = 8;

std::unique_ptr<Unit> divSqrtDouble() { return makeUnit(new DMFloatDivSqrt(11, 52), 11, 52, 2, 3); }
std::unique_ptr<Unit> dotProductIEEESingle() {
    return makeUnit(new DMFloatFPCIEEEDotProduct(8, 23, kDotInputs, 0), 8, 23, kDotInputs, kDotInputs);
}
std::unique_ptr<Unit> dotProductSingle() {
    return makeUnit(new DMFloatFPCDotProduct(8, 23, kDotInputs, 0, 4), 8, 23, kDotInputs, kDotInputs);
}

// Making a unit beside an adder chain of as many cells.
void generation(benchmark::State& state, const std::function<std::unique_ptr<Unit>()>& make) {
    const int cells = make()->cells();
    sideBySide(
        state, [&] { make(); }, {{"adder_cells", [&] { adderChain(cells); }}}, 1);
    state.counters["cells"] = cells;
}

void BM_GenerateDivSqrtDouble(benchmark::State& state) { generation(state, divSqrtDouble); }

void BM_ExecuteDivSqrtDouble(benchmark::State& state) {
    std::unique_ptr<Unit> u = divSqrtDouble();
    std::mt19937_64 random(120);
    std::uniform_real_distribution<double> value(1e-3, 1e6);
    struct Set {
        double x, y;
        bool root;
    };
    std::vector<Set> sets;
    std::vector<std::vector<unsigned long>> inputs;
    for (int i = 0; i < kInputSets; ++i) {
        sets.push_back({value(random), value(random), i % 2 == 1});
        inputs.push_back({bitsOf(sets.back().x), bitsOf(sets.back().y), sets.back().root ? 1ul : 0ul});
    }
    simulation::MPFR x(53), y(53), r(53);
    const auto compute = [&](const Set& s, mpfr_rnd_t mode) {
        mpfr_set_d(x, s.x, MPFR_RNDN);
        mpfr_set_d(y, s.y, MPFR_RNDN);
        if (s.root)
            mpfr_sqrt(r, x, mode);
        else
            mpfr_div(r, x, y, mode);
        return mpfr_get_d(r, MPFR_RNDN);
    };
    // Faithful: one of the two neighbours of the exact result.
    for (int i = 0; i < kInputSets; ++i) {
        const double got = doubleOf(u->run(inputs[static_cast<std::size_t>(i)]));
        const Set& s = sets[static_cast<std::size_t>(i)];
        if (got != compute(s, MPFR_RNDD) && got != compute(s, MPFR_RNDU))
            throw std::runtime_error("the divide and square-root netlist and MPFR disagree");
    }
    executeBeside(state, *u, inputs, "mpfr_53", [&] {
        for (const Set& s : sets) compute(s, MPFR_RNDN);
    });
}

void BM_GenerateDotProductIEEESingle(benchmark::State& state) { generation(state, dotProductIEEESingle); }
void BM_GenerateDotProductSingle(benchmark::State& state) { generation(state, dotProductSingle); }

// The dot product of 8 inputs at 24 bits, each product and sum rounded to
// nearest in the tree's order: (x0 x1 + x2 x3) + (x4 x5 + x6 x7).
struct DotReference {
    simulation::MPFR a{24}, b{24},
        p[4] = {simulation::MPFR(24), simulation::MPFR(24), simulation::MPFR(24), simulation::MPFR(24)};
    float operator()(const std::vector<float>& v) {
        for (int j = 0; j < 4; ++j) {
            mpfr_set_flt(a, v[static_cast<std::size_t>(2 * j)], MPFR_RNDN);
            mpfr_set_flt(b, v[static_cast<std::size_t>(2 * j + 1)], MPFR_RNDN);
            mpfr_mul(p[j], a, b, MPFR_RNDN);
        }
        mpfr_add(p[0], p[0], p[1], MPFR_RNDN);
        mpfr_add(p[2], p[2], p[3], MPFR_RNDN);
        mpfr_add(p[0], p[0], p[2], MPFR_RNDN);
        return mpfr_get_flt(p[0], MPFR_RNDN);
    }
};

void executeDotProduct(benchmark::State& state, std::unique_ptr<Unit> u, bool exact) {
    std::mt19937 random(108);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::vector<std::vector<float>> sets;
    std::vector<std::vector<unsigned long>> inputs;
    for (int i = 0; i < kInputSets; ++i) {
        sets.emplace_back();
        inputs.emplace_back();
        for (int j = 0; j < kDotInputs; ++j) {
            sets.back().push_back(value(random));
            inputs.back().push_back(bitsOf(sets.back().back()));
        }
    }
    DotReference reference;
    // The FPC/IEEE form bit for bit; the explicit form within a few units
    // of the largest product's last place.
    for (int i = 0; i < kInputSets; ++i) {
        const std::vector<float>& v = sets[static_cast<std::size_t>(i)];
        const float got = floatOf(u->run(inputs[static_cast<std::size_t>(i)]));
        float largest = 0;
        for (int j = 0; j < 4; ++j)
            largest = std::max(largest,
                               std::abs(v[static_cast<std::size_t>(2 * j)] * v[static_cast<std::size_t>(2 * j + 1)]));
        const float expected = reference(v);
        if (exact ? got != expected : std::abs(got - expected) > 8 * std::ldexp(largest, -23))
            throw std::runtime_error("the dot product netlist and MPFR disagree");
    }
    executeBeside(state, *u, inputs, "mpfr_24", [&] {
        for (const std::vector<float>& v : sets) reference(v);
    });
}

void BM_ExecuteDotProductIEEESingle(benchmark::State& state) { executeDotProduct(state, dotProductIEEESingle(), true); }
void BM_ExecuteDotProductSingle(benchmark::State& state) { executeDotProduct(state, dotProductSingle(), false); }

}  // namespace

BENCHMARK(BM_GenerateDivSqrtDouble)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteDivSqrtDouble)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateDotProductIEEESingle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteDotProductIEEESingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateDotProductSingle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecuteDotProductSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
