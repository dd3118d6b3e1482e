// Model steps per second of a FIFO, a dual-port RAM and a 64-tap shift
// register, driven through the framework as the block set S-functions drive
// them (port values in, outputs(), update()), beside a plain C++ loop doing
// the same queue or array work on bytes. Counter "vs_reference": model time
// per step / plain loop time per step.
#include "StorageBlock.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <deque>
#include <random>

using namespace storagetest;

namespace {

// The clock is read twice an iteration, so a batch of 1000 steps spreads that cost thinly over the
// steps.
constexpr int kStepsPerIteration = 1000;
// Longer than one iteration, so the step count runs on from iteration to iteration: the fifth
// iteration starts at request 4000 and wraps to request 0 after 96 steps.
constexpr std::size_t kPattern = 4096;  // a fixed stream of requests, repeated
constexpr std::size_t kFifoWords = 16;
// Must stay at 256 or more while addresses are bytes: PlainRam indexes its array with them
// unchecked, so with 128 words address 200 would fall past the end.
constexpr std::size_t kRamWords = 256;
constexpr std::size_t kTaps = 64;

struct Request {
    std::uint8_t data, read, write, read_address, write_address;
};

std::vector<Request> const& requests() {
    // Built on the first call and shared from then on. The fixed seed gives the model, the check
    // and the plain loop the same requests in every run.
    static std::vector<Request> const stream = [] {
        std::mt19937 random(31);
        std::vector<Request> r(kPattern);
        for (Request& q : r)
            q = Request{std::uint8_t(random()), std::uint8_t(random() % 2), std::uint8_t(random() % 2),
                        std::uint8_t(random()), std::uint8_t(random())};
        return r;
    }();
    return stream;
}

// One host for the process, made on the first call.
mexhost::Host& host() {
    static mexhost::Host h;
    return h;
}

// The plain loops: what each block computes, on bytes.
struct PlainFifo {
    std::deque<std::uint8_t> words;
    std::uint8_t q = 0;
    // Returns the word read by an earlier step, so a read shows one step later: write 7 into the
    // empty queue at step 0, read at step 1, and step 2 returns 7. Without a read q keeps its
    // word.
    std::uint8_t step(Request const& r) {
        std::uint8_t const shown = q;
        // Both conditions are taken before the queue changes. On a full queue a read and write
        // together drop the write, though the read frees a place; on an empty one the read is
        // ignored and the write kept.
        bool const read = r.read && !words.empty(), write = r.write && words.size() < kFifoWords;
        if (read) {
            q = words.front();
            words.pop_front();
        }
        if (write) words.push_back(r.data);
        return shown;
    }
};

struct PlainRam {
    std::array<std::uint8_t, kRamWords> memory{};
    std::uint8_t pending = 0;
    std::uint8_t step(Request const& r) {
        std::uint8_t const shown = pending;
        // The read comes before the write, so a step that reads and writes one address picks up
        // the old word, and returns it on the next step.
        pending = memory[r.read_address];
        if (r.write) memory[r.write_address] = r.data;
        return shown;
    }
};

struct PlainTaps {
    std::array<std::uint8_t, kTaps> ring{};
    std::array<std::uint8_t, kTaps> taps{};
    std::size_t newest = 0;
    std::uint8_t step(Request const& r) {
        // The taps are taken before the new sample is stored. Adding kTaps keeps the index from
        // going below zero: with newest 0, tap 63 is ring[1], the oldest sample and the next slot
        // to be overwritten. The sample of step 0 is stored there, so step 64 returns it.
        for (std::size_t i = 0; i < kTaps; ++i) taps[i] = ring[(newest + kTaps - i) % kTaps];
        newest = (newest + 1) % kTaps;
        ring[newest] = r.data;
        return taps[kTaps - 1];
    }
};

// The blocks, with the inputs of one request and the output compared.
struct FifoBlock {
    FifoBlock() : block("FIFO", {ufix(8), ufix(1), ufix(1)}, {ufix(8), ufix(1), ufix(1), ufix(5)}, {ufix(8)}) {
        // These settings have to describe the same queue as PlainFifo, or the check in model_run
        // stops the benchmark; the depth comes from the constant both use.
        block.number("numwords", kFifoWords).flag("showahead_mode", false).flag("use_les_only", false);
        block.flag("use_sclr", false);
    }
    void set(Request const& r) {
        *block.inputs[0] = double(r.data);
        *block.inputs[1] = double(r.read);
        *block.inputs[2] = double(r.write);
    }
    Block block;
};

struct RamBlock {
    RamBlock() : block("RAM", {ufix(8), ufix(8), ufix(8), ufix(1)}, {ufix(8)}, {ufix(8), ufix(8)}) {
        block.text("ram_type", "DualRAM").number("numwords", kRamWords).text("memory_type", "AUTO");
        block.text("initialization", "Blank").flag("use_ena", false).flag("register_outputs", false);
        block.flag("dont_care", false).text("ClockPhase", "");
    }
    // The inputs go in port order, which differs from the order of the fields in Request; the read
    // flag is not used here, as PlainRam reads on every step.
    void set(Request const& r) {
        *block.inputs[0] = double(r.data);
        *block.inputs[1] = double(r.read_address);
        *block.inputs[2] = double(r.write_address);
        *block.inputs[3] = double(r.write);
    }
    Block block;
};

struct TapsBlock {
    TapsBlock() : block("ShiftTaps", {ufix(8)}, std::vector<Port>(kTaps, ufix(8)), {ufix(8)}) {
        block.number("number_of_taps", kTaps).number("tap_distance", 1).flag("use_ena", false);
        block.flag("use_sclr", false).flag("use_dedicated_circuitry", false).flag("use_shiftout", false);
    }
    void set(Request const& r) { *block.inputs[0] = double(r.data); }
    Block block;
};

// One step as the S-function makes it; returns the output compared.
template <class B>
double model_step(B& b, Model& model, Request const& r, std::size_t output) {
    b.set(r);
    // Outputs are taken before update(), matching the plain loops, which return what they held
    // before the step. The result is a reference into the model's values, so the number is copied
    // out before update() runs.
    PortValues const& shown = model.outputs(b.block.inputs, b.block.outputs);
    double const value = shown[output]->toDouble();
    model.update(b.block.inputs);
    return value;
}

// Times one pass from a fresh state. The requests are fetched before the clock starts, so building
// them is not counted, and the sum is handed to DoNotOptimize so that the loop is not removed.
template <class Plain>
double plain_seconds(int64_t steps) {
    Plain plain;
    auto const& r = requests();
    unsigned sum = 0;
    auto start = std::chrono::steady_clock::now();
    for (int64_t s = 0; s < steps; ++s) sum += plain.step(r[s % kPattern]);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class B, class Plain>
void model_run(benchmark::State& state, std::size_t output) {
    // Called for its effect alone: the host exists before the first block is built.
    host();
    B b;
    Model& model = b.block.start();
    auto const& r = requests();
    // The model must agree with the plain loop before its speed means anything.
    {
        Plain plain;
        // A second block and model for the check, so the timed one still starts from its initial
        // state. Outputs are compared over the whole pattern, and a mismatch returns before any
        // timing.
        B check;
        Model& m = check.block.start();
        for (std::size_t s = 0; s < kPattern; ++s)
            if (model_step(check, m, r[s], output) != plain.step(r[s])) {
                state.SkipWithError("model and plain loop disagree");
                return;
            }
    }
    int64_t steps = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double sum = 0;
        for (int i = 0; i < kStepsPerIteration; ++i, ++steps) sum += model_step(b, model, r[steps % kPattern], output);
        benchmark::DoNotOptimize(sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    // The plain loop repeats exactly the number of steps the model made, so the totals divide
    // directly: 20 ms against 1 ms gives 20, and larger means a slower model.
    state.counters["vs_reference"] = seconds / plain_seconds<Plain>(steps);
}

template <class Plain>
void plain_run(benchmark::State& state) {
    Plain plain;
    auto const& r = requests();
    int64_t steps = 0;
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 0; i < kStepsPerIteration; ++i, ++steps) sum += plain.step(r[steps % kPattern]);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}

void BM_Fifo(benchmark::State& s) { model_run<FifoBlock, PlainFifo>(s, 0); }
void BM_FifoReference(benchmark::State& s) { plain_run<PlainFifo>(s); }
void BM_DualPortRam(benchmark::State& s) { model_run<RamBlock, PlainRam>(s, 0); }
void BM_DualPortRamReference(benchmark::State& s) { plain_run<PlainRam>(s); }
// Port 63 is the last tap, the value PlainTaps returns; the other 63 ports are not compared.
void BM_ShiftTaps64(benchmark::State& s) { model_run<TapsBlock, PlainTaps>(s, kTaps - 1); }
void BM_ShiftTaps64Reference(benchmark::State& s) { plain_run<PlainTaps>(s); }

BENCHMARK(BM_Fifo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifoReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualPortRam)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DualPortRamReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShiftTaps64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShiftTaps64Reference)->Unit(benchmark::kMicrosecond);

}  // namespace
