// Generation of the fixed-point operators:
//   - the 16-bit square root and reciprocal square root (the multipartite
//     method without the [1, 2) flag, whose error scan visits every input at
//     160 bits) and the 32-bit ones (the Newton-Raphson method, whose
//     bipartite seed tables are filled at 321 bits), each beside the bare
//     MPFR loop that computes the same values: one root per input of the
//     scan and per table entry;
//   - the CORDIC atan2 core at 12, 16, 24 and 32 bits (signed input), whose
//     parameter exploration dominates, beside the same exploration evaluated
//     plainly on 100-bit MPFR values; the chosen parameters must agree.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"
#include "fixed/cordic_reference.h"
#include "opmath/fixed/hw_fxp_atan2.h"
#include "opmath/fixed/hw_fxp_inv_sqrt.h"
#include "opmath/fixed/hw_fxp_sqrt.h"
#include "opmath_bench_support.h"
#include "unitcore/device.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

using opmathbench::QuietStdout;
using simbench::sideBySide;

namespace {

struct RootConfig {
    bool inverse;
    int wIn, fIn, wOut, fOut;
    int method;
};

const RootConfig kSqrt16{false, 16, 8, 16, 12, 0}, kInvSqrt16{true, 16, 8, 16, 14, 0};
const RootConfig kSqrt32{false, 32, 16, 32, 24, 0}, kInvSqrt32{true, 32, 16, 32, 30, 0};

// One decomposition of the root in a model of its own; returns its cells.
int generate(const RootConfig& c) {
    QuietStdout quiet;
    CModelOptions options(true);
    CModel model(&options, "bench");
    const FixedPoint in(c.wIn, c.fIn, false), out(c.wOut, c.fOut, false);
    DecomposeMathFunc* g = c.inverse ? static_cast<DecomposeMathFunc*>(new DMFxPInvSQRT(in, out, false, c.method))
                                     : new DMFxPSQRT(in, out, false, c.method);
    auto* unit = new CMathFunc(&model, "root", g, true);
    unit->getInPort(0).setFixedPoint(false, c.wIn, c.fIn);
    unit->getOutPort(0).setFixedPoint(false, c.wOut, c.fOut);
    unit->Connect({new CNet(&model)}, {new CNet(&model)}, nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    model.Reset();
    return static_cast<int>(model.getUnits().size());
}

void root(mpfr_ptr out, mpfr_srcptr x, bool inverse) {
    if (inverse)
        mpfr_rec_sqrt(out, x, MPFR_RNDN);
    else
        mpfr_sqrt(out, x, MPFR_RNDN);
}

// The 16-bit values: the exact root of every input at 10 wIn bits, and the
// root and slope at each of the 2^(a + b) table points.
void mpfrScan16(const RootConfig& c) {
    const mpfr_prec_t prec = 10 * c.wIn;
    simulation::MPFR x(prec), r(prec), s(prec);
    for (long n = (1L << c.wIn) - 1; n >= 0; --n) {
        mpfr_set_si_2exp(x, n, -c.fIn, MPFR_RNDN);
        root(r, x, c.inverse);
    }
    const int a = c.wIn / 3, b = (c.wIn - a) / 2;
    for (long p = 0; p < (1L << (a + b)); ++p) {
        mpfr_set_si_2exp(x, 2 * p + 1, -(c.fIn - (c.wIn - a - b) + 1), MPFR_RNDN);
        root(r, x, c.inverse);
        mpfr_pow_ui(s, x, 3, MPFR_RNDN);
        mpfr_rec_sqrt(s, s, MPFR_RNDN);
    }
}

// The 32-bit values: the seed tables' entries, a 1/sqrt each at 10 W + 1
// bits (a0: 2^(a + b), a1: one per x0 index).
void mpfrSeed32(const RootConfig& c) {
    const int n = c.wIn / 2, a = (n + 3) / 3, b = (n - a + 2) / 2;
    simulation::MPFR x(10 * c.wIn + 1), r(10 * c.wIn + 1);
    for (long i = 0; i < (1L << (a + b)); ++i) {
        mpfr_set_si_2exp(x, (1L << (a + b)) + i, -(a + b), MPFR_RNDN);
        mpfr_rec_sqrt(r, x, MPFR_RNDN);
    }
    for (long i = 0; i < (1L << a); ++i) {
        mpfr_set_si_2exp(x, (1L << a) + i, -a, MPFR_RNDN);
        mpfr_pow_ui(r, x, 3, MPFR_RNDN);
        mpfr_rec_sqrt(r, r, MPFR_RNDN);
    }
}

void generation(benchmark::State& state, const RootConfig& c, void (*reference)(const RootConfig&)) {
    int cells = 0;
    sideBySide(
        state, [&] { cells = generate(c); }, {{"mpfr_values", [&] { reference(c); }}}, 1);
    state.counters["cells"] = cells;
}

void BM_GenerateFxpSqrt16(benchmark::State& state) { generation(state, kSqrt16, mpfrScan16); }
void BM_GenerateFxpInvSqrt16(benchmark::State& state) { generation(state, kInvSqrt16, mpfrScan16); }
void BM_GenerateFxpSqrt32(benchmark::State& state) { generation(state, kSqrt32, mpfrSeed32); }
void BM_GenerateFxpInvSqrt32(benchmark::State& state) { generation(state, kInvSqrt32, mpfrSeed32); }

// One atan2 core of E bits (signed input and output, F = E - 3) in a model
// of its own; returns the parameters it chose.
cordicStruct generateAtan2(int E) {
    QuietStdout quiet;
    CModelOptions options(true);
    options.setDevice(DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto"));
    CModel model(&options, "bench");
    constructConfigStruct config;
    auto* g = new DMFxPAtan2(FixedPoint(E, 0, true), FixedPoint(E, E - 3, true), config);
    auto* unit = new CMathFunc(&model, "atan2", g, true);
    for (int i = 0; i < 2; ++i) unit->getInPort(i).setFixedPoint(true, E, 0);
    unit->getOutPort(0).setFixedPoint(true, E, E - 3);
    unit->Connect({new CNet(&model)}, {new CNet(&model), new CNet(&model)}, nullptr);
    unit->PropagateClocksAndWidths(nullptr);
    model.Reset();
    return {g->getP(), 0, g->getIterations(), E - 1};
}

// The same exploration on the plain evaluation, from the generator's start
// values (a from the device's 6-input LUTs).
optest::PlainSearch plainAtan2(int E) {
    const int W = E;
    return optest::plainCordicSearch({E - 1, E - 3, true, false, 6}, 2 - E - W, (E - 1) / 6 + 3, E - 1, true);
}

void BM_GenerateFxpAtan2(benchmark::State& state) {
    const int E = static_cast<int>(state.range(0));
    const cordicStruct chosen = generateAtan2(E);
    const optest::PlainSearch plain = plainAtan2(E);
    if (chosen.p != plain.p || chosen.n != plain.n) {
        state.SkipWithError("the exploration's parameters differ from the plain evaluation's");
        return;
    }
    sideBySide(
        state, [&] { generateAtan2(E); }, {{"plain_mpfr", [&] { plainAtan2(E); }}}, 1);
    state.counters["p"] = chosen.p;
    state.counters["n"] = chosen.n;
    state.counters["params_equal"] = 1;
}

}  // namespace

BENCHMARK(BM_GenerateFxpAtan2)
    ->Arg(12)
    ->Arg(16)
    ->Arg(24)
    ->Arg(32)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_GenerateFxpSqrt16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFxpInvSqrt16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFxpSqrt32)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateFxpInvSqrt32)->UseManualTime()->Unit(benchmark::kMillisecond);
