// The core generator at `-testbench 100000 -randomTests FPSqrt 8 23`:
//   - stimulus generation: populateStmFilesFP writing 100000 random vectors
//     with their accepted results (the square root rounded down and up,
//     brought into the format and packed) into the stimulus and response
//     files, beside one MPFR loop that draws as many random singles, takes
//     both roundings of their roots and prints the same binary columns;
//   - accuracy evaluation: evaluateAccuracy of those stimuli against
//     responses holding the rounded-down roots, beside one MPFR loop that
//     reads the same files, computes each root at 1000 bits and its
//     relative error.
// Both report vectors per second (items_per_second) and the ratio to their
// loop.
#include <benchmark/benchmark.h>
#include <mpfr.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <opmath/fparith/hw_fp_sqrt.h>
#include <testsupport/tempdir.h>
#include <unitcore/device.h>
#include <unitcore/entity.h>
#include <unitcore/modeloptions.h>

#include "arithgen/accuracy.h"
#include "arithgen/testbench.h"
#include "bench_support.h"
#include "opmath_bench_support.h"

namespace {

constexpr int kVectors = 100000;

// The square-root core as the command builds it, generated into `root`.
struct Core {
    explicit Core(const std::string& root) {
        options.setDevice(DeviceFactory::GetDevice("Opalon V", "", "fast", "Auto"));
        const FloatingPoint* fp = FloatingPoint::get(8, 23);
        const PortSpecList in = {{"a", fp}}, out = {{"q", fp}};
        model = std::make_unique<CSynthSingleEntity>(&options, "core", in, out, false);
        model->setDestRootDirectory(root);
        testbench = std::make_unique<CSynthSingleEntity>(&options, "coreTest", in, out, false);
        // The models own their units.
        auto* unit = new CMathFunc(model.get(), "fpSqrtTest", new DMFloatSqrt(8, 23, false), true);
        unit->getInPort(0).setIEEE(8, 23);
        unit->getOutPort(0).setIEEE(8, 23);
        reference = new CMathFunc(testbench.get(), "fpSqrtTestBench", new DMFloatSqrt(8, 23, false), true);
        model->setHasValidAndChannel(true);
        model->setEntity(unit);
        opmathbench::QuietStdout quiet;
        model->Make("");
        latency = model->inputToOutputLatency(true);
        testing.testCount = kVectors;
        testing.randomTests = true;
        testing.faithful = true;
        testing.maxErrors = {1.0f};
    }
    CModelOptions options{true};
    std::unique_ptr<CSynthSingleEntity> model, testbench;
    CMathFunc* reference;
    int latency = 0;
    arithgen::TestingOptions testing;
};

std::string bits(mpfr_srcptr v) {
    const float f = mpfr_get_flt(v, MPFR_RNDN);
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    std::string text(32, '0');
    for (int k = 0; k < 32; ++k)
        if ((b >> (31 - k)) & 1) text[static_cast<size_t>(k)] = '1';
    return text;
}

// The plain loop of the stimulus generation.
void mpfrStimuli(const std::string& path) {
    std::FILE* in = std::fopen((path + "_in").c_str(), "w");
    std::FILE* out = std::fopen((path + "_out").c_str(), "w");
    gmp_randstate_t random;
    gmp_randinit_mt(random);
    gmp_randseed_ui(random, kVectors);
    simulation::MPFR x(24), down(24), up(24);
    for (int n = 0; n < kVectors; ++n) {
        mpfr_urandomb(x, random);
        mpfr_set_exp(x, static_cast<mpfr_exp_t>(n % 254 - 125));
        mpfr_sqrt(down, x, MPFR_RNDD);
        mpfr_sqrt(up, x, MPFR_RNDU);
        std::fprintf(in, " 1  %s  %s \n", "00000000", bits(x).c_str());
        std::fprintf(out, " 1  %s  %s  %s \n", "00000000", bits(down).c_str(), bits(up).c_str());
    }
    gmp_randclear(random);
    std::fclose(in);
    std::fclose(out);
}

void StimulusGeneration(benchmark::State& state) {
    testsupport::TempDir dir;
    Core core(dir.path());
    std::int64_t written = 0;
    simbench::sideBySide(
        state,
        [&] {
            opmathbench::QuietStdout quiet;
            written = arithgen::populateStmFilesFP(*core.reference, *core.model, core.model->getInputs(),
                                                   core.model->getOutputs(), core.latency, core.testing);
        },
        {{"mpfr_loop", [&] { mpfrStimuli(dir.file("plain")); }}}, kVectors);
    if (written != kVectors) state.SkipWithError("not every vector was written");
}

// Responses of a hardware that rounds down: the first accepted column.
void responsesRoundedDown(const std::string& accepted, const std::string& path) {
    std::ifstream in(accepted);
    std::ofstream out(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string valid, channel, down;
        words >> valid >> channel >> down;
        out << " " << valid << "  " << channel << "  " << down << " \n";
    }
}

// The plain loop of the evaluation: tokens read, each root at 1000 bits and
// its relative error to the response.
void mpfrEvaluation(const std::string& stimuli, const std::string& responses, int latency) {
    std::ifstream in(stimuli), out(responses);
    simulation::MPFR x(24), h(24), r(1000), d(1000), worst(1000);
    mpfr_set_zero(worst, 1);
    std::string valid, channel, value;
    for (int k = 0; k < latency; ++k) out >> valid >> channel >> value;
    while (in >> valid >> channel >> value) {
        std::uint32_t b = static_cast<std::uint32_t>(std::stoul(value, nullptr, 2));
        float f;
        std::memcpy(&f, &b, 4);
        mpfr_set_flt(x, f, MPFR_RNDN);
        if (!(out >> valid >> channel >> value)) break;
        b = static_cast<std::uint32_t>(std::stoul(value, nullptr, 2));
        std::memcpy(&f, &b, 4);
        mpfr_set_flt(h, f, MPFR_RNDN);
        mpfr_sqrt(r, x, MPFR_RNDN);
        mpfr_sub(d, r, h, MPFR_RNDN);
        mpfr_div(d, d, r, MPFR_RNDN);
        mpfr_abs(d, d, MPFR_RNDN);
        if (mpfr_number_p(d)) mpfr_max(worst, worst, d, MPFR_RNDN);
    }
}

void AccuracyEvaluation(benchmark::State& state) {
    testsupport::TempDir dir;
    Core core(dir.path());
    {
        opmathbench::QuietStdout quiet;
        arithgen::populateStmFilesFP(*core.reference, *core.model, core.model->getInputs(), core.model->getOutputs(),
                                     core.latency, core.testing);
    }
    const std::string stimuli = dir.file("core/core_xIn.stm"), responses = dir.file("responses.sim");
    responsesRoundedDown(dir.file("core/core_xOut.stm"), responses);
    simbench::sideBySide(
        state,
        [&] {
            opmathbench::QuietStdout quiet;
            arithgen::evaluateAccuracy(*core.reference, core.model->getInputs(), core.model->getOutputs(), core.latency,
                                       core.testing, stimuli, responses);
        },
        {{"mpfr_loop", [&] { mpfrEvaluation(stimuli, responses, core.latency); }}}, kVectors);
}

}  // namespace

BENCHMARK(StimulusGeneration)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(AccuracyEvaluation)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
