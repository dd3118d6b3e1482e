// The single-precision exponential's netlists executed input by input in
// the functional-unit layer, the general datapath and the one on the hard
// floating-point cells, beside MPFR's e^x at 24 bits and the C library's
// expf. Each benchmark first checks its netlist against expf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench_support.h"
#include "opmath/explog/hw_fp_exp.h"
#include "quiet_stdout.h"
#include "unitcore/device.h"
#include "unitcore/generator.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signal.h"

using simbench::sideBySide;

namespace {

constexpr int kInputs = 1000;

// e^x in its own model, on the hard floating-point cells when asked.
struct ExpNetlist {
    explicit ExpNetlist(bool hard) {
        QuietStdout quiet;
        if (hard) {
            options.hardFP = true;
            options.setDevice(DeviceFactory::GetDevice("Opalon 10", "", "", ""));
        }
        input = new CNet(&model);
        output = new CNet(&model);
        auto* unit = new CMathFunc(&model, "exp", new DMFloatExpE(), true);
        unit->Connect({output}, {input}, nullptr);
        unit->getInPort(0).setIEEE(8, 23);
        unit->getOutPort(0).setIEEE(8, 23);
        unit->PropagateClocksAndWidths(nullptr);
        model.Reset();
    }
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
    CModelOptions options{true};
    CModel model{&options, "bench"};
    CNet* input = nullptr;
    CNet* output = nullptr;
    simulation::MPZ value;
};

void executeExp(benchmark::State& state, bool hard) {
    ExpNetlist n(hard);
    std::mt19937 random(29);
    std::uniform_real_distribution<float> uniform(-80.0f, 80.0f);
    std::vector<float> inputs;
    for (int i = 0; i < kInputs; ++i) inputs.push_back(uniform(random));
    for (float x : inputs)
        if (std::abs(n.run(x) - std::exp(x)) > 4 * std::abs(std::nextafter(std::exp(x), 0.0f) - std::exp(x)))
            throw std::runtime_error("the exponential netlist and expf disagree");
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

void BM_ExecuteExpSingle(benchmark::State& state) { executeExp(state, false); }
void BM_ExecuteExpSingleHardFloatingPoint(benchmark::State& state) { executeExp(state, true); }

}  // namespace

BENCHMARK(BM_ExecuteExpSingle)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExecuteExpSingleHardFloatingPoint)->UseManualTime()->Unit(benchmark::kMicrosecond);
