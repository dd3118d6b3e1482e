// The single-precision two-argument arctangent and hypotenuse of three
// values executed input set by input set, beside the same results computed
// with MPFR at 24 bits in one loop (atan2 directly; the three squares, their
// sums and the root each rounded to nearest). The hypotenuse runs on its
// general datapath and on the hard floating-point blocks of a device that
// has them. Each benchmark first checks the netlist against the host's
// double-precision result, within the operator's stated accuracy.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "opmath/trig/hw_fp_arctan2.h"
#include "opmath/trig/hw_fp_hypot3d.h"
#include "opmath_bench_support.h"
#include "unitcore/device.h"
#include "unitcore/modeloptions.h"

using opmathbench::bitsOf;
using opmathbench::executeBeside;
using opmathbench::floatOf;
using opmathbench::makeUnit;
using opmathbench::Unit;

namespace {

constexpr int kInputSets = 1000;

// |got - exact| within `ulps` units of exact's last place at single precision.
bool within(float got, double exact, double ulps) {
    int e;
    std::frexp(exact, &e);
    return std::abs(static_cast<double>(got) - exact) <= ulps * std::ldexp(1.0, e - 24);
}

// `arity` random floats per set, of magnitudes from 2^-20 to 2^20.
std::vector<std::vector<float>> inputSets(int arity, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    std::vector<std::vector<float>> sets(kInputSets);
    for (std::vector<float>& s : sets)
        for (int j = 0; j < arity; ++j) s.push_back(std::ldexp(mantissa(random), exponent(random)));
    return sets;
}

void execute(benchmark::State& state, std::unique_ptr<Unit> u, int arity, double ulps,
             const std::function<double(const std::vector<float>&)>& host,
             const std::function<void(const std::vector<float>&)>& mpfr24) {
    const std::vector<std::vector<float>> sets = inputSets(arity, 121 + static_cast<unsigned>(arity));
    std::vector<std::vector<unsigned long>> inputs;
    for (const std::vector<float>& s : sets) {
        inputs.emplace_back();
        for (float v : s) inputs.back().push_back(bitsOf(v));
    }
    for (int i = 0; i < kInputSets; ++i)
        if (!within(floatOf(u->run(inputs[static_cast<std::size_t>(i)])), host(sets[static_cast<std::size_t>(i)]),
                    ulps))
            throw std::runtime_error("the netlist and the host's result disagree");
    executeBeside(state, *u, inputs, "mpfr_24", [&] {
        for (const std::vector<float>& s : sets) mpfr24(s);
    });
}

struct Mpfr24 {
    simulation::MPFR a{24}, b{24}, c{24}, r{24};
};

void BM_ExecuteArcTan2Single(benchmark::State& state) {
    Mpfr24 m;
    execute(
        state, makeUnit(new DMFloatArcTan2(8, 23), 8, 23, 2, 2), 2, 3.0,
        [](const std::vector<float>& s) { return std::atan2(static_cast<double>(s[0]), static_cast<double>(s[1])); },
        [&](const std::vector<float>& s) {
            mpfr_set_flt(m.a, s[0], MPFR_RNDN);
            mpfr_set_flt(m.b, s[1], MPFR_RNDN);
            mpfr_atan2(m.r, m.a, m.b, MPFR_RNDN);
        });
}

double hostHypot3(const std::vector<float>& s) {
    const double x = s[0], y = s[1], z = s[2];
    return std::sqrt(x * x + y * y + z * z);
}

void hypot3Mpfr(Mpfr24& m, const std::vector<float>& s) {
    mpfr_set_flt(m.a, s[0], MPFR_RNDN);
    mpfr_sqr(m.r, m.a, MPFR_RNDN);
    for (std::size_t j = 1; j < 3; ++j) {
        mpfr_set_flt(m.b, s[j], MPFR_RNDN);
        mpfr_sqr(m.c, m.b, MPFR_RNDN);
        mpfr_add(m.r, m.r, m.c, MPFR_RNDN);
    }
    mpfr_sqrt(m.r, m.r, MPFR_RNDN);
}

void BM_ExecuteHypot3dSingle(benchmark::State& state) {
    Mpfr24 m;
    execute(state, makeUnit(new DMFloatHypot3d(8, 23), 8, 23, 3, 3), 3, 2.0, hostHypot3,
            [&](const std::vector<float>& s) { hypot3Mpfr(m, s); });
}

void BM_ExecuteHypot3dSingleHardBlocks(benchmark::State& state) {
    Mpfr24 m;
    const auto hard = [](CModelOptions& o) {
        o.hardFP = true;
        o.setDevice(DeviceFactory::GetDevice("Opalon 10", "", "", ""));
    };
    execute(state, makeUnit(new DMFloatHypot3d(8, 23), 8, 23, 3, 3, hard), 3, 2.5, hostHypot3,
            [&](const std::vector<float>& s) { hypot3Mpfr(m, s); });
}

}  // namespace

BENCHMARK(BM_ExecuteArcTan2Single)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteHypot3dSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteHypot3dSingleHardBlocks)->UseManualTime()->Unit(benchmark::kMicrosecond);
